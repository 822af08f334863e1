// Receivable instalment titles and the lookups the title writers share, and the ties between
// titles and the payments of a vehicle proposal: the link of a receivable (or of the trade-in's
// payable) to its proposal payment, the compensation of a trade-in, the settlement of aggregated
// discounts and of a used-vehicle credit.
#include <QScopeGuard>
#include <algorithm>
#include <cmath>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Numeros.h"
#include "common/zynutils/SqlBuilders.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/finance/udmIntegracaoFinanceira.h"
#include "modules/finance/udmIntegracaoFinanceiraConsultas.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"

using namespace UIntegracaoFinanceira::Consultas;

namespace {

// A day of Data's month; a day the month lacks becomes its last.
TDateTime ComDia(TDateTime Data, int Dia) {
  // The first of the month is never assumed: year and month come from Data and only the day is
  // replaced, so 10 February 2023 with Dia 31 gives 28 February 2023. Nothing raises a day below
  // 1, so callers pass a decoded day or one already tested as positive.
  int a, m, d;
  runtime::DecodeDate(Data, a, m, d);
  return runtime::EncodeDate(a, m, std::min(Dia, runtime::DaysInAMonth(a, m)));
}

// "col = value", or "col is null" for a null value; texts through the literal builder.
QString IgualA(const QString &Coluna, const QVariant &Valor, bool Texto) {
  // In SQL a comparison with null is not true, so "= null" would find no row. A null field of the
  // invoice has to become "is null" to match a row stored with the same gap, as the cash-regime
  // lookup needs for NRO_OS or TIPO.
  if (Valor.isNull()) return Coluna + QStringLiteral(" is null");
  return Coluna + QStringLiteral(" = ") +
         (Texto ? TdmIntegracaoFinanceiraServer::TextoSQL(Valor) : QString::number(Valor.toLongLong()));
}

}  // namespace

// Moves to the next month through its first day, because encoding day 31 directly could name a
// date that does not exist: 31 March goes to 1 April and then to 30 April. December also steps the
// year, and a January date comes back as 1 February whatever its day. CalculaVencimento replaces
// the day of the result, so there only month and year count.
TDateTime TdmIntegracaoFinanceiraServer::SomaMesNaData(TDateTime pData) {
  int a, m, d;
  runtime::DecodeDate(pData, a, m, d);
  if (m == 12) return ComDia(runtime::EncodeDate(a + 1, 1, 1), d);
  if (m == 1) return runtime::EncodeDate(a, 2, 1);
  return ComDia(runtime::EncodeDate(a, m + 1, 1), d);
}

// The first instalment falls on the entry date itself and QtdDias is ignored for it. For the
// others the whole number is added to the date, which counts in days: 5 May with 30 gives 4 June.
TDateTime TdmIntegracaoFinanceiraServer::RetornaDataSePrimeiraParcela(bool bPrimeiraParcela, TDateTime DtaEntradaSaida,
                                                                      int QtdDias) {
  return bPrimeiraParcela ? DtaEntradaSaida : DtaEntradaSaida + QtdDias;
}

// Resultado is SQL text, not a value: either the number as typed or the word null. InsercaoTitulo
// places it unquoted among the insert's values, so an origin that is not registered for the
// company and branch is written as null instead of being carried into the title.
void TdmIntegracaoFinanceiraServer::VerificaOrigem(int Empresa, int Revenda, QString &Resultado,
                                                   const QString &Origem) {
  Resultado = QStringLiteral("null");
  const QString origem = Origem.trimmed();
  bool numero = false;
  origem.toLongLong(&numero);
  if (!numero) return;  // the column is a number: no other text can name a row
  if (!Linha(sdsAuxiliar, QStringLiteral("select ORIGEM from FIN_ORIGEM where EMPRESA = %1 and REVENDA = %2 and "
                                         "ORIGEM = %3")
                              .arg(Empresa)
                              .arg(Revenda)
                              .arg(origem))
           .isEmpty())
    Resultado = origem;
}

// "N" is the answer for a customer that is not a number or has no row. When the row exists its
// column is handed over as it is, so a null there gives an empty text; LetraPrevisaoPagar
// therefore compares with "S" and treats anything else as a no.
void TdmIntegracaoFinanceiraServer::BuscaTituloPrevisaoCliente(const QString &Cliente, QString &Resultado) {
  Resultado = QStringLiteral("N");
  bool numero = false;
  const qint64 cliente = Cliente.trimmed().toLongLong(&numero);
  if (!numero) return;
  const QVariantMap r =
      Linha(sdsAuxiliar, QStringLiteral("select TITULO_PREVISAO from FAT_CLIENTE where CLIENTE = %1").arg(cliente));
  if (!r.isEmpty()) Resultado = r.value(QStringLiteral("TITULO_PREVISAO")).toString();
}

// Works as the customer lookup does, but by origin within one company and branch.
// LetraPrevisaoPagar keeps the invoice's forecast letter only when the result is "S", so a missing
// origin, a null column and "N" all end in no forecast.
void TdmIntegracaoFinanceiraServer::BuscaGerarPrevisaoPagar(int Empresa, int Revenda, QString &Resultado,
                                                            const QString &Origem) {
  Resultado = QStringLiteral("N");
  bool numero = false;
  const qint64 origem = Origem.trimmed().toLongLong(&numero);
  if (!numero) return;
  const QVariantMap r = Linha(sdsAuxiliar, QStringLiteral("select GERAR_PREVISAO_PAGAR from FIN_ORIGEM where EMPRESA "
                                                          "= %1 and REVENDA = %2 and ORIGEM = %3")
                                               .arg(Empresa)
                                               .arg(Revenda)
                                               .arg(origem));
  if (!r.isEmpty()) Resultado = r.value(QStringLiteral("GERAR_PREVISAO_PAGAR")).toString();
}

// The fee has to pass three gates before the bank's rate is read: a bank, a department that
// charges and a customer that may be charged. Each failed gate gives 0, and so does a bank without
// a row or with a null rate. A null BANCO reaches this method as 0, which is why 0 means no bank.
double TdmIntegracaoFinanceiraServer::BuscaTaxaCobranca(int Empresa, int Revenda, int Departamento, int Cliente,
                                                        int Banco) {
  if (Banco == 0) return 0;
  const QVariantMap dep = Linha(sdsAuxiliarA, QStringLiteral("select COBRA_TAXA from GER_DEPARTAMENTO where EMPRESA "
                                                             "= %1 and REVENDA = %2 and DEPARTAMENTO = %3")
                                                  .arg(Empresa)
                                                  .arg(Revenda)
                                                  .arg(Departamento));
  if (dep.value(QStringLiteral("COBRA_TAXA")).toString() != u"S") return 0;
  const QVariantMap cli =
      Linha(sdsAuxiliarA, QStringLiteral("select COBRA_TAXA from FAT_CLIENTE where CLIENTE = %1").arg(Cliente));
  if (cli.value(QStringLiteral("COBRA_TAXA")).toString() != u"S") return 0;
  const QVariantMap banco = Linha(sdsAuxiliarA, QStringLiteral("select TAXA_COBRANCA from FIN_BANCO where EMPRESA = "
                                                               "%1 and REVENDA = %2 and BANCO = %3")
                                                    .arg(Empresa)
                                                    .arg(Revenda)
                                                    .arg(Banco));
  return banco.value(QStringLiteral("TAXA_COBRANCA")).toDouble();
}

// Gives the customer for a proposal whose final negotiation has ALIENACAO 'N', or 0 when the
// contact has no such proposal. EscolheCliente reads 0 as "not found" and goes on to the billed
// customer, so 0 must stay reserved for that.
int TdmIntegracaoFinanceiraServer::BuscaClienteFinanciamento(int Empresa, int Revenda, int Contato) {
  const QVariantMap par = LinhaParametro(sdsAuxiliarA, QStringLiteral("VEI_PARAMETRO"),
                                         QStringLiteral("FATURAMENTO_CDC, CONDICAO_FINANCIAMENTO"), Empresa, Revenda);
  const QVariantMap r = Linha(
      sdsAuxiliarA,
      QStringLiteral("select CC.CLIENTE, NG.FINANCEIRA from VEI_PROPOSTA VP join VEI_NEGOCIACAO NG on "
                     "NG.EMPRESA = VP.EMPRESA and NG.REVENDA = VP.REVENDA and NG.PROPOSTA = VP.PROPOSTA and "
                     "NG.NEGOCIACAO = VP.NEGOCIACAO_FINAL join CAC_CONTATO CC on CC.EMPRESA = VP.EMPRESA and "
                     "CC.REVENDA = VP.REVENDA and CC.CONTATO = VP.CONTATO where VP.EMPRESA = %1 and VP.REVENDA = %2 "
                     "and VP.CONTATO = %3 and NG.ALIENACAO = 'N'")
          .arg(Empresa)
          .arg(Revenda)
          .arg(Contato));
  if (r.isEmpty()) return 0;
  // The financing company replaces the contact's customer only when the current condition is the
  // financing one and FATURAMENTO_CDC is "F". Both conditions are tested for null first, since two
  // nulls would both convert to 0 and look equal.
  const QVariant condicaoFinanciamento = par.value(QStringLiteral("CONDICAO_FINANCIAMENTO"));
  const QVariant condicao = Campo(cdsCondicoesNota, "CONDICAO");
  if (!condicaoFinanciamento.isNull() && !condicao.isNull() && condicao.toInt() == condicaoFinanciamento.toInt() &&
      par.value(QStringLiteral("FATURAMENTO_CDC")).toString() == u"F")
    return r.value(QStringLiteral("FINANCEIRA")).toInt();
  return r.value(QStringLiteral("CLIENTE")).toInt();
}

// Each withholding is shared by the title's part of the invoice total: a title of 300.00 in an
// invoice of 1000.00 bears 3.00 of a CSLL of 10.00. TotalNota must not be zero, which
// CalculaRetencoes checks before the call. The shares are rounded one by one, so their sum can
// miss the invoice by a cent; the caller lets the last title absorb it.
void TdmIntegracaoFinanceiraServer::RateiaRetencoes(double Csll, double PisSt, double CofinsSt, double ValorTitulo,
                                                    double TotalNota, double &ParteCsll, double &PartePis,
                                                    double &ParteCofins) {
  const double parte = ValorTitulo * 100 / TotalNota / 100;
  ParteCsll = ZynUtils::ArredondaSimples(-2, Csll * parte);
  PartePis = ZynUtils::ArredondaSimples(-2, PisSt * parte);
  ParteCofins = ZynUtils::ArredondaSimples(-2, CofinsSt * parte);
}

// Marks the receivables whose base was already counted with this one by storing Contato in
// CONTATO_SERVIU_BASE_PCC. Entries are separated by "#", and an entry that does not parse is
// skipped without affecting the rest of the list.
void TdmIntegracaoFinanceiraServer::MarcaTitulosBasePCC(int Empresa, int Revenda, int Contato, int Cliente,
                                                        const QString &TitulosSomados) {
  // The list is written outside this system: only a whole title number and a two-digit duplicate
  // reach the statement.
  const QStringList entradas = TitulosSomados.split(u'#', Qt::SkipEmptyParts);
  for (const QString &entrada : entradas) {
    const QString titulo = entrada.section(u'-', 0, 0).trimmed();
    // Anything after ";" is cut first, then the part after "-" is the duplicate. The entry
    // "1234-01;9" gives title 1234 from the text before the dash and duplicate "01".
    QString duplicata = entrada.section(u';', 0, 0);
    if (duplicata.contains(u'-')) duplicata = duplicata.section(u'-', 1, 1);
    duplicata = duplicata.trimmed();
    bool numero = false;
    const qint64 t = titulo.toLongLong(&numero);
    // The size test stands before the two digit tests because at(1) on a shorter text would read
    // past its end.
    if (!numero || duplicata.size() != 2 || !duplicata.at(0).isDigit() || !duplicata.at(1).isDigit()) continue;
    try {
      sdsIntegraFinanceiro.SetCommandText(
          QStringLiteral("update FIN_TITULO set CONTATO_SERVIU_BASE_PCC = %1 where EMPRESA = %2 and REVENDA = %3 and "
                         "TITULO = %4 and DUPLICATA = %5 and CLIENTE = %6 and TIPO = 'CR'")
              .arg(Contato)
              .arg(Empresa)
              .arg(Revenda)
              .arg(t)
              .arg(TextoSQL(duplicata))
              .arg(Cliente));
      sdsIntegraFinanceiro.ExecSQL(true);
    } catch (const std::exception &) {
      // A mark that cannot be written does not stop the title.
    }
  }
}

namespace {

// One receivable title in the writing: the call, the rows it reads and what each step decides.
// The steps run in the order of GeraTitulosReceber; each reads what the earlier ones left.
struct TTituloReceber {
  TTituloReceber(TdmIntegracaoFinanceiraServer &Modulo, int E, int R, int F, const QString &B, TDBXCallback *cb)
      : M(Modulo), Empresa(E), Revenda(R), FatOperacao(F), BancoDados(B), cbPfMensagem(cb) {}
  // The module outlives this object. The running counters and totals (ParcelasProcessadas,
  // ValorTotal, tot_csll and the like) are kept there because they pass from one title to the
  // next, while the fields below start afresh for each title.
  TdmIntegracaoFinanceiraServer &M;
  const int Empresa, Revenda, FatOperacao;
  // Held by reference, so the string must outlive this object. GeraTitulosReceber keeps the object
  // as a local and passes its own parameter, which satisfies that.
  const QString &BancoDados;
  TDBXCallback *cbPfMensagem;
  int Contato = 0;
  QString TipoPagto;  // first letter of the condition's TIPO_PAGTO
  // Settings.
  bool RegimeCaixa = false;
  QString Canal;  // of the contact's market-place order
  // Both stay 0 unless the contact has a market-place order, so EscolheCliente has to check the
  // channel before it gives them a meaning.
  int ClientePresente = 0, CondicaoPresente = 0;
  // Duplicate, vehicle, customer and title number.
  int ClienteNota = 0;
  qint64 NumeroNota = 0;
  QString Duplicata;
  // These two hold SQL text ready for the insert, quotes included. The word null is the default
  // because they are joined to the statement without passing through the literal builder again.
  QString TipoItem = QStringLiteral("null"), Categoria = QStringLiteral("null");
  int Cliente = 0;
  QString Titulo;
  // Dates and amounts.
  TDateTime Emissao = 0, Vencimento = 0;
  bool Ultima = false;  // the last instalment of the condition, or its single title
  double Valor = 0, TaxaCobranca = 0;
  // Withholdings and the cash-regime reference row.
  double TotalNota = 0;
  // The row may be found and still not apply to this title. DaRef looks at RefAplica, not at
  // whether Ref has content, so an amount of the reference row must be read through it to come out
  // as 0 when the row does not count.
  QVariantMap Ref;
  bool RefAplica = false;
  // SQL text again. A title without withholdings keeps null in these columns, which differs from a
  // withholding that was worked out and came to "0.00".
  QString Pis = QStringLiteral("null"), Cofins = QStringLiteral("null"), Csll = QStringLiteral("null");

  QVariant Nota(const char *c) const { return Campo(M.cdsInformacaoNota, c); }
  QVariant Cond(const char *c) const { return Campo(M.cdsCondicoesNota, c); }
  QVariant Dia(const char *c) const { return Campo(M.cdsCondicaoDias, c); }
  double DaRef(const char *c) const { return RefAplica ? Ref.value(QString::fromLatin1(c)).toDouble() : 0.0; }

  // 1. Settings: withholdings on a cash basis, the gift payment of a market-place order.
  void LeConfiguracoes() {
    // A branch without a row gives an empty text and so no cash regime. Contato must already be
    // set when this method runs, because the order lookup that follows searches by it.
    RegimeCaixa = Linha(M.sdsAuxiliar, QStringLiteral("select PCC_REGIME_CAIXA from GER_REVENDA where EMPRESA "
                                                      "= %1 and REVENDA = %2")
                                           .arg(Empresa)
                                           .arg(Revenda))
                      .value(QStringLiteral("PCC_REGIME_CAIXA"))
                      .toString() == u"S";
    Canal = Linha(M.sdsAuxiliarA, QStringLiteral("select CANAL from PEC_PEDIDO_ECOMMERCE where "
                                                 "EMPRESA = %1 and REVENDA = %2 and CONTATO = %3")
                                      .arg(Empresa)
                                      .arg(Revenda)
                                      .arg(Contato))
                .value(QStringLiteral("CANAL"))
                .toString()
                .trimmed();
    // The gift settings are read only for a contact that came with an order channel. For any other
    // sale the two lookups are spared and the billed customer stands.
    if (!Canal.isEmpty()) {
      ClientePresente = LinhaParametro(M.sdsAuxiliarA, QStringLiteral("PEC_PARAMETRO"),
                                       QStringLiteral("CLIENTE_PGTO_QUORIO"), Empresa, Revenda)
                            .value(QStringLiteral("CLIENTE_PGTO_QUORIO"))
                            .toInt();
      CondicaoPresente = Linha(M.sdsAuxiliarA, QStringLiteral("select CONDICAO from PEC_PAGTO_QUORIO where EMPRESA = "
                                                              "%1 and REVENDA = %2 and CONDICAO_QUORIO = 'GIFT_PAYMENT'")
                                                   .arg(Empresa)
                                                   .arg(Revenda))
                             .value(QStringLiteral("CONDICAO"))
                             .toInt();
    }
  }

  // 2. Duplicate: past every one in use for the invoice number and the billed customer, and for
  // the title's own customer (a lien or financing company, a gift payer) whose key it takes.
  void NumeraDuplicata() {
    // Runs after EscolheCliente, since the search needs both ClienteNota and Cliente. NumeroNota
    // is taken here and is later used by NumeraTitulo and by the error message of
    // CalculaRetencoes.
    NumeroNota = Nota("NUMERO_NOTA_FISCAL").toLongLong();
    const QString clientes = Cliente == ClienteNota ? QString::number(ClienteNota)
                                                    : QStringLiteral("%1, %2").arg(ClienteNota).arg(Cliente);
    // The counter belongs to the module and keeps its new value. If it stands at 1 and duplicates
    // 01 and 02 are taken, the loop leaves it at 3, this title gets "03" and the search for the
    // next title does not begin at 1 again. NumeraTitulo and the cash-regime lookup see the moved
    // counter too.
    for (;;) {
      const QVariantMap r = Linha(M.sdsAuxiliarA, QStringLiteral("select count(*) as QTD from FIN_TITULO where EMPRESA = "
                                                                 "%1 and REVENDA = %2 and TITULO = %3 and DUPLICATA = %4 "
                                                                 "and CLIENTE in (%5) and TIPO = 'CR'")
                                                      .arg(Empresa)
                                                      .arg(Revenda)
                                                      .arg(NumeroNota)
                                                      .arg(M.TextoSQL(M.PreencheZerosEsquerda(M.ParcelasProcessadas, 2)))
                                                      .arg(clientes));
      if (r.value(QStringLiteral("QTD")).toInt() == 0) break;
      ++M.ParcelasProcessadas;
    }
    Duplicata = M.PreencheZerosEsquerda(M.ParcelasProcessadas, 2);
  }

  // 4. Customer: the lien's, the financing's, the billed one (or the gift payment's).
  void EscolheCliente() {
    // ClienteNota is filled even when another customer takes the title, because the duplicate
    // search covers both. The order of the choice is lien, financing, then billed customer, and
    // each lookup says "none" with 0.
    const QVariant clienteFaturamento = Nota("CLIENTE_FATURAMENTO");
    ClienteNota = clienteFaturamento.isNull() ? Nota("CLIENTE").toInt() : clienteFaturamento.toInt();
    Cliente = Contato != 0 ? M.BuscaClienteAlienacao(Empresa, Revenda, Contato) : 0;
    if (Cliente == 0) Cliente = M.BuscaClienteFinanciamento(Empresa, Revenda, Contato);
    if (Cliente == 0) {
      Cliente = ClienteNota;
      // The null test matters here: a null condition converts to 0, and CondicaoPresente is also 0
      // when no gift condition is registered. Without the test such a title would go to customer 0
      // or to the gift payer by accident.
      if (Canal == u"BEES" && !Cond("CONDICAO").isNull() && Cond("CONDICAO").toInt() == CondicaoPresente)
        Cliente = ClientePresente;
    }
  }

  // 5. Title number: the invoice's, or one "FATURA" number for the whole operation. False when
  // no number could be drawn (Erro is set).
  bool NumeraTitulo() {
    // With NotaFiscalFatura "S" the invoice number serves as title number and no sequence is
    // touched. The duplicate was chosen against that same invoice number.
    if (M.NotaFiscalFatura == u'S') {
      Titulo = QString::number(NumeroNota);
      return true;
    }
    // A first title whose duplicate was pushed past 1 still needs its number.
    if (M.ParcelasProcessadas == 1 || M.sPvFatura.isEmpty()) {
      // The number is kept in sPvFatura so that the later titles of the operation share it. It is
      // drawn when the counter is at 1 or when none is held yet. An exception from the sequence
      // becomes Erro plus a false return, and GeraTitulosReceber stops before anything is
      // inserted.
      try {
        M.sPvFatura = QString::number(M.ProximoNumeroTran(Empresa, Revenda, QStringLiteral("FIN_TITULO"),
                                                          QStringLiteral("FATURA")));
      } catch (const std::exception &) {
        M.Erro = true;
        return false;
      }
    }
    Titulo = M.sPvFatura;
    return true;
  }

  // 6. Due date; false (Erro set) when the calendar gives no day to fall due on.
  bool CalculaVencimento() {
    // Emissao is set before the branches because each due date that is computed starts from it,
    // and InsercaoTitulo writes it as both the issue and the accounting date. Taking the date part
    // keeps a time of day out of both.
    Emissao = runtime::DateOf(CampoData(M.cdsInformacaoNota, "DTA_ENTRADA_SAIDA"));
    const int qtdDias = Dia("QUANTIDADE_DIAS").toInt();
    // Null, blank, zero, negative and non-numeric settings all count as not set. The special terms
    // below can then be absent one by one without moving the date.
    const auto positivo = [](const QVariant &v) { return !v.isNull() && !v.toString().trimmed().isEmpty() && v.toInt() > 0; };
    // For a special customer the terms build on one another in this order: days of the instalment,
    // grace days, fixed day of the month, day of the week. A later step works on the date left by
    // the earlier one, so changing the order changes the result.
    if (M.bClienteEspecial && TipoPagto == u"F") {
      Vencimento = M.RetornaDataSePrimeiraParcela(Dia("PARCELA").toInt() == 1, Emissao, qtdDias);
      if (positivo(Cond("CARENCIA_ESPECIAL"))) Vencimento += Cond("CARENCIA_ESPECIAL").toInt();
      if (positivo(Cond("DIA_ESPECIFICO_ESPEC"))) {
        const int diaEspecifico = Cond("DIA_ESPECIFICO_ESPEC").toInt();
        // A fixed day that has already gone by in the month moves to the next month. From 20
        // March, day 10 gives 10 April and day 25 gives 25 March. From 30 April, day 31 is not
        // earlier, so the date stays in April and is cut to the 30th.
        Vencimento = diaEspecifico < runtime::DayOf(Vencimento) ? ComDia(M.SomaMesNaData(Vencimento), diaEspecifico)
                                                                : ComDia(Vencimento, diaEspecifico);
      }
      if (positivo(Cond("DIA_SEMANA_ESPECIAL"))) {
        const int alvo = Cond("DIA_SEMANA_ESPECIAL").toInt(), atual = runtime::DayOfWeek(Vencimento);
        // Moves forward to the wanted weekday and never back. From weekday 2 to 5 adds 3 days;
        // from 5 to 2 adds 2 + 7 - 5 = 4. As the last step it may leave the fixed day of the month
        // chosen just above.
        if (alvo != atual) Vencimento += alvo > atual ? alvo - atual : alvo + 7 - atual;
      }
    } else if (TipoPagto == u"F") {
      Vencimento = Emissao + qtdDias;
      // The calendar helper changes Vencimento in place and its answer becomes this method's
      // answer. A false return ends the title, so no receivable is written with a date the
      // calendar could not settle.
      if (Cond("DESCONSIDERA_VENCTO_FERFIMSEM").toString() == u"S")
        return M.PulaDiasNaoUteis(BancoDados, Vencimento, cbPfMensagem);
    } else if (TipoPagto == u"O") {
      // Type "O" brings its own date in the condition, so the days of the instalment play no part.
      // The remaining types, "N" among them, fall due on the entry date.
      Vencimento = runtime::DateOf(CampoData(M.cdsCondicoesNota, "DTA_VENCIMENTO_CHEQUE"));
    } else {
      Vencimento = Emissao;
    }
    return true;
  }

  // 7. Value: ValorFixo, less the fee, or the instalment's share of the condition.
  void CalculaValor(double ValorFixo) {
    // The flag leaves the administration fee out of the title's value; M.Taxa is still written in
    // its own column by InsercaoTitulo.
    const bool semTaxa = Cond("DESCONTAR_TAXA_ADMIN_PAGTO_TR").toString() == u"S";
    // The title is the last when the count of receivable instalments reaches the number of rows in
    // the condition's days, or when type "N" makes it a single title. CalculaRetencoes and the
    // remainder below both rely on this flag.
    Ultima = M.cdsCondicaoDias.RecordCount() == M.ParcelasProcessadasCR || TipoPagto == u"N";
    if (ValorFixo != 0) {
      // Taxa is a percentage: a fixed value of 200.00 at 3 gives a fee of 6.00 and a title of
      // 194.00. A fixed value skips the instalment split and the ISS altogether.
      const double taxa = semTaxa ? 0 : ZynUtils::Arredonda(-2, ValorFixo * M.Taxa / 100);
      Valor = ValorFixo - taxa;
    } else {
      const double total = Cond("VAL_OPERACAO_CONDICAO").toDouble();
      const double taxa = semTaxa ? 0 : ZynUtils::Arredonda(-2, total * M.Taxa / 100);
      const double iss = Cond("DESCONTA_ISS_1A_PARCELA").toString() == u"S" ? Cond("VAL_ISS_RETIDO").toDouble() : 0;
      // The percentages apply to the net plus the ISS, because the ISS is taken off afterwards.
      // With 1000.00, a fee of 20.00, an ISS of 50.00 and shares of 33.33, 33.33 and 33.34, the
      // base is 1030.00: the titles come to 343.30 - 50.00 = 293.30, then 343.30, then 980.00 -
      // 636.60 = 343.40, which add up to 980.00.
      const double liquido = ZynUtils::ArredondaSimples(-2, total - taxa);
      const double bruto = liquido + iss;
      // The last title is the net less ValorTotal, so rounding differences of the earlier ones end
      // up in it. This holds as long as ValorTotal contains just the earlier titles of the same
      // condition; GeraTitulosReceber adds each value after it is computed.
      Valor = Ultima ? liquido - M.ValorTotal
                     : ZynUtils::ArredondaSimples(-2, Dia("PERAMORTIZA").toDouble() * bruto / 100);
      // The retained ISS comes off the first instalment; what that instalment cannot give up
      // (an ISS above its share) comes off the next ones in their order, so no title goes below
      // zero and the titles still add up to the net. The last one takes what is left anyway.
      if (M.cdsCondicaoDias.RecNo() == 1) M.IssADescontar = M.cdsCondicaoDias.RecordCount() > 1 ? iss : 0;
      if (!Ultima && M.IssADescontar > 0) {
        // The discount is limited by what the title has and by what is still owed. An ISS of 80.00
        // against shares of 50.00 takes 50.00 from the first title, leaving it at 0.00, and the
        // remaining 30.00 from the second, leaving 20.00.
        const double desconto = ZynUtils::ArredondaSimples(-2, std::min(M.IssADescontar, std::max(Valor, 0.0)));
        Valor -= desconto;
        M.IssADescontar = ZynUtils::ArredondaSimples(-2, M.IssADescontar - desconto);
      }
      // Clearing the rest at the last title keeps it from reaching the next condition, whose own
      // titles use the same module field.
      if (Ultima) M.IssADescontar = 0;
    }
    // Subtracting doubles can leave a tiny residue, so the value is brought back to cents before
    // it is added to the totals, compared with the proposal's payment and written.
    Valor = ZynUtils::ArredondaSimples(-2, Valor);
  }

  // 9. Withholdings. False when the invoice has withholdings and no total to share them by
  // (Erro is set and the user told).
  bool CalculaRetencoes() {
    // Needs Valor, Ultima and the counter from the earlier steps. Besides filling the three
    // withholding texts it leaves Base_PCC_NF and TotalNota for GeraTitulosReceber, which works
    // out the title's own base from them.
    TotalNota = Nota("TOT_NOTA_FISCAL").toDouble();
    const double hCsll = Nota("VAL_CSLL").toDouble(), hPis = Nota("VAL_PIS_SUBST_TRIBUTARIA").toDouble(),
                 hCofins = Nota("VAL_COFINS_SUBST_TRIBUTA").toDouble();
    const bool retencoes = hCsll > 0 || hPis > 0 || hCofins > 0;
    // Both bases are module fields and would otherwise still hold the previous title's amounts. An
    // invoice on which none of the three taxes is levied, or with no positive base, must leave
    // here with zero.
    M.Base_PCC_NF = M.Base_PCC_Titulo = 0;
    if ((M.incide_pis_st == u"S" || M.incide_cofins_st == u"S" || M.incide_csll == u"S") &&
        Nota("VAL_BASE_PCC").toDouble() > 0)
      M.Base_PCC_NF = Nota("VAL_BASE_PCC").toDouble();
    // The total divides twice later on, in RateiaRetencoes and in the base calculation of
    // GeraTitulosReceber. The check covers either need, and compares with a thousandth because an
    // exact zero test on a double could miss a residue.
    if ((retencoes || M.Base_PCC_NF > 0) && std::abs(TotalNota) < 0.001) {
      // Nothing to apportion the withholdings by: the title would carry made-up shares.
      M.Erro = true;
      UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("Nota fiscal %1 com retenções e valor total zero: as "
                                                        "retenções não podem ser rateadas entre os títulos.")
                                             .arg(NumeroNota));
      return false;
    }
    if (RegimeCaixa) {
      // The reference row is found by the invoice's customer, service order and type, the
      // condition and the instalment number. The number is the module's counter, which
      // NumeraDuplicata may have moved forward.
      Ref = Linha(M.sdsAuxiliarA,
                  QStringLiteral("select VAL_BASE_PISCOFINS_ST, VAL_PIS_ST, VAL_COFINS_ST, VAL_BASE_CSLL, "
                                 "VAL_PECAS, VAL_SERVICOS, VAL_CSLL, TITULOS_SOMADOS from FIN_REF_REGIME_CAIXA where "
                                 "EMPRESA = %1 and REVENDA = %2 and CONTATO = %3 and %4 and %5 and %6 and %7 and "
                                 "PARCELA = %8")
                      .arg(Empresa)
                      .arg(Revenda)
                      .arg(Contato)
                      .arg(IgualA(QStringLiteral("CLIENTE"), Nota("CLIENTE"), false),
                           IgualA(QStringLiteral("NRO_OS"), Nota("NRO_OS"), false),
                           IgualA(QStringLiteral("TIPO"), Nota("TIPO_OS"), true),
                           IgualA(QStringLiteral("COND_PAGTO"), Cond("CONDICAO"), false))
                      .arg(M.ParcelasProcessadas));
      if (!Ref.isEmpty()) {
        const auto acima = [this](const char *c) { return Ref.value(QString::fromLatin1(c)).toDouble() > 0; };
        // With separate titles the row counts only if the invoice is of parts or of services and
        // the matching amount in the row is positive. With "N" any row found counts. Any other
        // setting leaves RefAplica false, and the reference columns are then given zero.
        RefAplica = (Nota("NOTA_PECAS").toString() == u"S" && acima("VAL_PECAS") && M.sPvTituloSeparado == u"S") ||
                    (Nota("NOTA_SERVICOS").toString() == u"S" && acima("VAL_SERVICOS") && M.sPvTituloSeparado == u"S") ||
                    M.sPvTituloSeparado == u"N";
      }
    }
    const double csllRegime = DaRef("VAL_CSLL");
    if (RefAplica) {
      // The titles named in the row are marked only when the row applies to this title. The list
      // may hold the word null as text, which is treated as an empty list.
      const QString somados = Ref.value(QStringLiteral("TITULOS_SOMADOS")).toString().trimmed();
      if (!somados.isEmpty() && somados != u"null")
        M.MarcaTitulosBasePCC(Empresa, Revenda, Contato, Nota("CLIENTE").toInt(), somados);
    }
    const auto retencao = [](double v) { return ZynUtils::FormataNumeroSQL(QStringLiteral("0.00"), v); };
    if (!retencoes) {
      // An invoice without withholdings of its own can still take CSLL from the reference row,
      // while PIS and COFINS stay null. When the row does not apply csllRegime is 0 and CSLL stays
      // null as well.
      if (RefAplica && csllRegime > 0) Csll = retencao(csllRegime);
    } else {
      double pCsll, pPis, pCofins;
      M.RateiaRetencoes(hCsll, hPis, hCofins, Valor, TotalNota, pCsll, pPis, pCofins);
      // The last title of the last condition takes what is left instead of its own share. A CSLL
      // of 10.00 over three equal titles gives 3.33 and 3.33, then 10.00 - 6.66 = 3.34, so the
      // titles match the invoice.
      if (Ultima && M.bPvUltimaCondicaoReceber) {
        pCsll = hCsll - M.tot_csll;
        pPis = hPis - M.tot_pis;
        pCofins = hCofins - M.tot_cofins;
      }
      // The totals are increased before the cash-regime value replaces pCsll. They have to add up
      // the proportional shares, because the remainder of the last title is measured against the
      // invoice's amount and not against the reference row.
      M.tot_csll += pCsll;
      M.tot_pis += pPis;
      M.tot_cofins += pCofins;
      // Under the cash regime the CSLL comes from the reference row alone. If no row applies this
      // is 0 and the column receives "0.00", not the proportional share.
      if (RegimeCaixa) pCsll = csllRegime;
      Pis = retencao(pPis);
      Cofins = retencao(pCofins);
      Csll = retencao(pCsll);
    }
    return true;
  }

  // 11. The title's insert, every column in its order.
  QString InsercaoTitulo() {
    // These two wrap a field for the insert so that a null field is written as null and not as an
    // empty text or a 0.
    const auto texto = [](const QVariant &v) { return v.isNull() ? QStringLiteral("null") : TdmIntegracaoFinanceiraServer::TextoSQL(v); };
    const auto inteiro = [](const QVariant &v) { return v.isNull() ? QStringLiteral("null") : QString::number(v.toLongLong()); };
    QString origem;
    // VerificaOrigem answers with the number or the word null, so the result goes into the values
    // as it is. Quoting it again would turn null into a text.
    M.VerificaOrigem(Empresa, Revenda, origem, Cond("ORIGEM").toString());
    const QVariantMap os = Linha(M.sdsAuxiliarA, QStringLiteral("select RG_GARANTIA from OFI_ORDEM_SERVICO "
                                                                "where EMPRESA = %1 and REVENDA = %2 and CONTATO = %3")
                                                     .arg(Empresa)
                                                     .arg(Revenda)
                                                     .arg(Contato));
    const QString solicitacao = Nota("SOLICITACAO_SERVICO").toString().trimmed();
    QString reagendado = QStringLiteral("null");
    // The rescheduled date counts from Vencimento, so the due date must be final by now: due on 10
    // March with 15 days gives 25 March. Without the flag or with fewer than 1 day the column
    // stays null.
    if (Cond("FINAME").toString() == u"S" && Cond("NRO_DIAS_CONDICAO_FINAME").toInt() >= 1)
      reagendado = M.DataSQL(BancoDados, Vencimento + Cond("NRO_DIAS_CONDICAO_FINAME").toInt());
    const QVariant tipoCobranca = Nota("TIPO_COBRANCA");

    // Columns and values are matched by position alone. A new column needs its value at the same
    // place in the list below; a shift would either break the insert or put an amount in a
    // neighbouring column.
    const QStringList colunas{
        "EMPRESA", "REVENDA", "FATOPERACAO", "TIPO", "TIPO_COBRANCA", "AUTORIZACAO", "STATUS", "RG_GARANTIA",
        "REVENDA_COMPROMISSO", "TITULO", "DUPLICATA", "CLIENTE", "OPERACAO", "DEPARTAMENTO", "USUARIO", "IMPRESSAO",
        "DTA_EMISSAO", "DTA_CONTABIL", "DTA_VENCIMENTO", "PAGAR_RECEBER", "HISTORICO", "VAL_TITULO", "BANCO", "VAL_PIS",
        "VAL_COFINS", "VAL_CSLL", "DTA_ULTIMA_ALTERACAO", "TAXA_COBRANCA", "ORIGEM", "BASE_PCC", "CONTRA_APRESENTACAO",
        "IDENTIFICACAO", "NRO_PAC", "DES_PAGAMENTO", "CONDICAO", "TAXA_ADMINISTRADORA", "CONTADOR_OPERACAO_CONDICAO",
        "VAL_BASE_PISCOFINS_ST", "VAL_PIS_ST", "VAL_COFINS_ST", "VAL_BASE_CSLL", "VAL_PECAS", "VAL_SERVICOS",
        "CONTATO_SERVIU_BASE_PCC", "TIPO_ITEM", "SOLICITACAO_SERVICO", "CATEGORIA", "DTA_VENCIMENTO_REAGENDADO"};
    // Every entry must already be valid SQL: numbers as text, texts through TextoSQL, dates
    // through DataSQL. Base_PCC_Titulo is read from the module here, so the caller has to compute
    // it before asking for the statement.
    const QStringList valores{
        QString::number(Empresa), QString::number(Revenda), QString::number(FatOperacao), QStringLiteral("'CR'"),
        tipoCobranca.isNull() ? QStringLiteral("'S'") : M.TextoSQL(tipoCobranca), QStringLiteral("'S'"),
        QStringLiteral("'EM'"), texto(os.value(QStringLiteral("RG_GARANTIA"))), inteiro(Nota("REVENDA_COMPROMISSO")),
        Titulo, M.TextoSQL(Duplicata), QString::number(Cliente), inteiro(Nota("OPERACAO")), inteiro(Nota("DEPARTAMENTO")),
        inteiro(Nota("USUARIO")), QStringLiteral("'N'"), M.DataSQL(BancoDados, Emissao), M.DataSQL(BancoDados, Emissao),
        M.DataSQL(BancoDados, Vencimento), QStringLiteral("'R'"),
        M.TextoSQL(QStringLiteral("LANCAMENTO REF. PEDIDO: ") + Nota("CONTATO").toString()), M.ValorSQL(Valor),
        inteiro(Cond("BANCO")), Pis, Cofins, Csll, M.DataSQL(BancoDados, M.DataAtual), M.ValorSQL(TaxaCobranca), origem,
        M.ValorSQL(M.Base_PCC_Titulo), texto(Cond("CONTRA_APRESENTACAO")), texto(Cond("IDENTIFICACAO")),
        texto(Cond("NRO_PAC")), texto(Cond("DES_PAGAMENTO")), inteiro(Cond("CONDICAO")), ZynUtils::FloatSQL(M.Taxa),
        inteiro(Cond("CONTADOR")), M.ValorSQL(DaRef("VAL_BASE_PISCOFINS_ST")), M.ValorSQL(DaRef("VAL_PIS_ST")),
        M.ValorSQL(DaRef("VAL_COFINS_ST")), M.ValorSQL(DaRef("VAL_BASE_CSLL")), M.ValorSQL(DaRef("VAL_PECAS")),
        M.ValorSQL(DaRef("VAL_SERVICOS")), RefAplica ? QString::number(Contato) : QStringLiteral("null"), TipoItem,
        solicitacao.isEmpty() ? QStringLiteral("null") : M.TextoSQL(solicitacao), Categoria, reagendado};
    // Both lists are put in by a single arg call, so a percent sign followed by a digit inside a
    // stored text is not taken for a marker.
    return QStringLiteral("insert into FIN_TITULO (%1) values (%2)")
        .arg(colunas.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")));
  }
};

}  // namespace

// Writes one receivable per call and depends on the order of its steps: the customer decides the
// duplicate search, the duplicate search moves the counter used for the title number, the value
// feeds the withholdings, and the base goes into the insert. A failure before the insert returns
// with no title written, though the module's counters may already have moved.
void TdmIntegracaoFinanceiraServer::GeraTitulosReceber(int Empresa, int Revenda, int FatOperacao,
                                                       const QString &BancoDados, double Valor,
                                                       TDBXCallback *cbPfMensagem) {
  TTituloReceber T(*this, Empresa, Revenda, FatOperacao, BancoDados, cbPfMensagem);
  T.Contato = T.Nota("CONTATO").toInt();
  T.TipoPagto = T.Cond("TIPO_PAGTO").toString().left(1);
  T.LeConfiguracoes();
  T.EscolheCliente();
  T.NumeraDuplicata();
  // 3. Vehicle of the operation.
  if (T.Nota("NOTA_VEICULO").toString() == u"S")
    TipoItemCategoriaVeiculo(Empresa, Revenda, FatOperacao, T.TipoItem, T.Categoria);
  if (!T.NumeraTitulo()) return;
  if (!T.CalculaVencimento()) return;
  T.CalculaValor(Valor);

  // 8. Collection fee.
  if ((T.TipoPagto == u"F" || T.TipoPagto == u"N") && T.Cond("UTILIZA_TAXA_ACESSORIOS").toString() != u"S")
    T.TaxaCobranca = BuscaTaxaCobranca(Empresa, Revenda, T.Nota("DEPARTAMENTO").toInt(), T.Cliente,
                                       T.Cond("BANCO").toInt());

  if (!T.CalculaRetencoes()) return;
  // 10. Withholding base of the title.
  // Each title's share rounded on its own lost or added a cent of the invoice's base (a base of
  // 10.00 over three titles of 15.30 bore 3.33 each, 9.99): the share is taken of the value written
  // so far, and the title bears what it grows by (3.33, 3.34, 3.33).
  if (ValorBasePCCOperacao != FatOperacao) {
    // The sum belongs to one invoice operation. The method runs once per title, so a change of
    // FatOperacao is the sign that a new invoice has started and that the earlier sum must not
    // count.
    ValorBasePCC = 0;
    ValorBasePCCOperacao = FatOperacao;
  }
  if (Base_PCC_NF > 0) {
    const auto parte = [&](double Valor) { return ZynUtils::ArredondaSimples(-2, Valor / T.TotalNota * Base_PCC_NF); };
    // The share is measured before and after adding this title. With a base of 10.00 and three
    // titles of 15.30 the running shares are 3.33, 6.67 and 10.00, and each title takes the
    // difference. The division relies on CalculaRetencoes having refused a zero total.
    const double antes = parte(ValorBasePCC);
    ValorBasePCC += T.Valor;
    Base_PCC_Titulo = ZynUtils::ArredondaSimples(-2, parte(ValorBasePCC) - antes);
  }

  // The statement is built once value, withholdings and base are known, and it also reads the
  // origin and the service order. ValorTotal grows right after it, so that the next CalculaValor
  // can give the last instalment the remainder.
  const QString insercao = T.InsercaoTitulo();
  ValorTotal += T.Valor;
  // 11. The title; a failure ends the writer quietly.
  if (!ExecutaGravacao(insercao)) return;

  // 12. Proposal link, then the gate pass.
  AtualizaPagamentoProposta(Empresa, Revenda, T.Contato, T.Nota("OPERACAO").toInt(), T.Titulo.toDouble(), T.Cliente,
                            T.Cond("CONDICAO").toInt(), T.Duplicata, QStringLiteral("CR"), BancoDados, T.Valor,
                            T.Vencimento, u'N', cbPfMensagem);
  // The gate pass is written only when no error is pending. AtualizaPagamentoProposta puts back an
  // error that existed before it, so that one holds the pass back too.
  if (!Erro)
    GravaPortaria(Empresa, Revenda, T.Titulo.toDouble(), FatOperacao, T.Cliente, T.Nota("DEPARTAMENTO").toInt(),
                  T.Duplicata, QStringLiteral("null"), QStringLiteral("CR"), QStringLiteral("N"), T.Valor, 0);
}

void TdmIntegracaoFinanceiraServer::TipoItemCategoriaVeiculo(int Empresa, int Revenda, int FatOperacao,
                                                             QString &TipoItem, QString &Categoria) {
  // Both outputs are SQL text. They are reset first because the method may leave early, and a type
  // without its vehicle must not remain in the title.
  TipoItem = Categoria = QStringLiteral("null");
  const QVariantMap v = Linha(
      sdsAuxiliarA,
      QStringLiteral("select VV.CATEGORIA_VEICULO from FAT_MOVIMENTO_CAPA MC join FAT_MOVIMENTO_VEICULO MV "
                     "on MV.EMPRESA = MC.EMPRESA and MV.REVENDA = MC.REVENDA and MV.NUMERO_NOTA_FISCAL = "
                     "MC.NUMERO_NOTA_FISCAL and MV.SERIE_NOTA_FISCAL = MC.SERIE_NOTA_FISCAL and MV.TIPO_TRANSACAO = "
                     "MC.TIPO_TRANSACAO and MV.CONTADOR = MC.CONTADOR join VEI_VEICULO VV on VV.EMPRESA = MV.EMPRESA "
                     "and VV.VEICULO = MV.VEICULO where MC.EMPRESA = %1 and MC.REVENDA = %2 and MC.FATOPERACAO = %3")
          .arg(Empresa)
          .arg(Revenda)
          .arg(FatOperacao));
  if (v.isEmpty()) return;
  TipoItem = QStringLiteral("'V'");
  const QVariant c = v.value(QStringLiteral("CATEGORIA_VEICULO"));
  // A category that is null or below 1 stays null while the item type is still 'V'. The number is
  // passed as a text because it is written as a quoted literal.
  if (!c.isNull() && c.toInt() >= 1) Categoria = TextoSQL(c.toString());
}

// --- vehicle-proposal payments ------------------------------------------------------------------

bool TdmIntegracaoFinanceiraServer::AtualizaPagamentoProposta(int Empresa, int Revenda, int Contato, int Operacao,
                                                              double Titulo, int Cliente, int Condicao,
                                                              const QString &Duplicata, const QString &Tipo,
                                                              const QString &BancoDados, double Valor,
                                                              TDateTime Vencimento, QChar Modo,
                                                              TDBXCallback *cbPfMensagem) {
  Q_UNUSED(Condicao);
  // An error set before the call stays; the steps below look only at their own.
  const bool erroAnterior = Erro;
  // With the flag cleared, the tests below react to what happens in this call. The closing lambda
  // joins the old error back in, so the method also returns false when all its own steps worked
  // but an error was pending before.
  Erro = false;
  const auto fim = [this, erroAnterior] {
    Erro = Erro || erroAnterior;
    return !Erro;
  };
  // The trade-in's payable is tied to the proposal payment first, because the compensation further
  // down finds its pairs through the USADO_CP columns this call fills.
  VinculaTituloPagarUsado(Empresa, Revenda);
  if (Erro) return fim();

  // A payment is recognised by its amount within the proposal's final negotiation, so Valor must
  // be the value written in the title. The conditions added below narrow the match when the
  // condition carries an identification or a payment number.
  QString sql = QStringLiteral(
                    "select PG.PROPOSTA, PG.CONTADOR, PG.DESCONTO_AGREGADO from VEI_PAGAMENTO PG join "
                    "VEI_PROPOSTA VP on VP.EMPRESA = PG.EMPRESA and VP.REVENDA = PG.REVENDA and VP.PROPOSTA = "
                    "PG.PROPOSTA and VP.NEGOCIACAO_FINAL = PG.NEGOCIACAO where VP.EMPRESA = %1 and VP.REVENDA = %2 "
                    "and VP.CONTATO = %3 and PG.VAL_PAGAMENTO = %4")
                    .arg(Empresa)
                    .arg(Revenda)
                    .arg(Contato)
                    .arg(ValorSQL(Valor));
  const QVariant identificacao = Campo(cdsCondicoesNota, "IDENTIFICACAO");
  if (!identificacao.isNull() && !identificacao.toString().trimmed().isEmpty())
    sql += QStringLiteral(" and PG.IDENTIFICACAO = ") + TextoSQL(identificacao);
  bool numerico = false;
  // A valid payment number is the stricter key and is used alone. Without one the due date serves,
  // except on an "F" condition, where the instalments are told apart by the ordering below and not
  // by date.
  const int numeroPagamento = Campo(cdsCondicoesNota, "NUMERO_PAGAMENTO").toString().trimmed().toInt(&numerico);
  if (numerico && numeroPagamento >= 1)
    sql += QStringLiteral(" and PG.NUMERO_PAGAMENTO = %1").arg(numeroPagamento);
  else if (Campo(cdsCondicoesNota, "TIPO_PAGTO").toString().left(1) != u"F")
    sql += QStringLiteral(" and PG.DTA_VENCIMENTO = ") + DataSQL(BancoDados, Vencimento);
  // Several payments may match (instalments of one value on an "F" condition): a link goes to one
  // not linked yet, or each title of the sale would overwrite the previous one's; an unlink goes
  // to the payment of this title, not to a sibling's.
  const QString desteTitulo = QStringLiteral("PG.TITULO = %1 and PG.DUPLICATA = %2")
                                  .arg(QString::number(Titulo, 'f', 0), TextoSQL(Duplicata));
  sql += QStringLiteral(" order by case when %1 then 0 else 1 end")
             .arg(Modo == u'N' ? QStringLiteral("PG.TITULO is null") : desteTitulo);
  // No match is an ordinary outcome: the map is empty, Erro is untouched and the method carries
  // on.
  const QVariantMap pagamento = Linha(sdsVeiPagamento, sql);

  // The trade-in compensation below runs for the sale's operation whether or not this title
  // matched a payment; only the link needs one.
  if (!pagamento.isEmpty()) {
    // Linking and unlinking touch the same five columns, so an unlink leaves no part of the old
    // title's key behind. PagamentosDaOperacao joins on these columns, and a half-cleared key
    // could no longer find a title but would still look linked.
    const QString vinculo =
        Modo == u'N'
            ? QStringLiteral("REVENDA_TITULO = %1, TITULO = %2, DUPLICATA = %3, CLIENTE = %4, TIPO = %5")
                  .arg(Revenda)
                  .arg(QString::number(Titulo, 'f', 0), TextoSQL(Duplicata))
                  .arg(Cliente)
                  .arg(TextoSQL(Tipo))
            : QStringLiteral("REVENDA_TITULO = null, TITULO = null, DUPLICATA = null, CLIENTE = null, TIPO = null");
    // The link has to be in the table before the compensation and the discount settlement run,
    // since both reach the receivable through the payment's title columns.
    if (!ExecutaGravacao(QStringLiteral("update VEI_PAGAMENTO set %1 where EMPRESA = %2 and REVENDA = %3 and "
                                        "PROPOSTA = %4 and CONTADOR = %5")
                             .arg(vinculo)
                             .arg(Empresa)
                             .arg(Revenda)
                             .arg(pagamento.value(QStringLiteral("PROPOSTA")).toInt())
                             .arg(pagamento.value(QStringLiteral("CONTADOR")).toInt())))
      return fim();
  }

  // Only a link on an invoice of type "S" and subtype "N" goes on to settle titles; an unlink
  // stops at the payment. The discount step needs a matched payment marked "S" and a compensation
  // that left no error.
  if (Modo == u'N' && Campo(cdsInformacaoNota, "TIPO").toString() == u"S" &&
      Campo(cdsInformacaoNota, "SUBTIPO_TRANSACAO").toString() == u"N") {
    CompensaAvaliacaoUsado(Empresa, Revenda, Operacao, BancoDados, cbPfMensagem);
    if (!Erro && pagamento.value(QStringLiteral("DESCONTO_AGREGADO")).toString() == u"S")
      BaixaDescontoAgregado(Empresa, Revenda, Operacao, BancoDados, cbPfMensagem);
  }
  return fim();
}

void TdmIntegracaoFinanceiraServer::VinculaTituloPagarUsado(int Empresa, int Revenda) {
  // Ties the payable of a used vehicle to the proposal payment the invoice names. It is called
  // after the payable is written and again for each receivable; the repeat does no harm because
  // the update takes only a payment whose payable columns are all null.
  const auto nota = [this](const char *c) { return Campo(cdsInformacaoNota, c); };
  if (nota("VEIPAGTO_NUMERO_PAGAMENTO").isNull()) return;
  // The payable is looked up by the billing customer when there is one, otherwise by the invoice's
  // customer, together with the invoice number.
  const QVariant faturamento = nota("CLIENTE_FATURAMENTO");
  const int cliente = faturamento.isNull() ? nota("CLIENTE").toInt() : faturamento.toInt();
  const QVariantMap cp = Linha(sdsAuxiliarA, QStringLiteral("select EMPRESA, REVENDA, TITULO, DUPLICATA, "
                                                            "CLIENTE, TIPO from FIN_TITULO where EMPRESA = %1 and "
                                                            "REVENDA = %2 and CLIENTE = %3 and TITULO = %4 and TIPO = "
                                                            "'CP'")
                                                 .arg(Empresa)
                                                 .arg(Revenda)
                                                 .arg(cliente)
                                                 .arg(nota("NUMERO_NOTA_FISCAL").toLongLong()));
  // A payable that does not exist is no error here: the method leaves and Erro keeps its state.
  if (cp.isEmpty()) return;
  const auto v = [&cp](const char *c) { return cp.value(QString::fromLatin1(c)); };
  // Only a payment whose payable link is still empty takes this one.
  ExecutaGravacao(
      QStringLiteral("update VEI_PAGAMENTO set USADO_CP_EMPRESA = %1, USADO_CP_REVENDA = %2, USADO_CP_TITULO = %3, "
                     "USADO_CP_DUPLICATA = %4, USADO_CP_CLIENTE = %5, USADO_CP_TIPO = %6 where EMPRESA = %7 and "
                     "REVENDA = %8 and PROPOSTA = %9 and NEGOCIACAO = %10 and NUMERO_PAGAMENTO = %11 and "
                     "USADO_CP_EMPRESA is null and USADO_CP_REVENDA is null and USADO_CP_TITULO is null and "
                     "USADO_CP_DUPLICATA is null and USADO_CP_CLIENTE is null and USADO_CP_TIPO is null")
          .arg(v("EMPRESA").toInt())
          .arg(v("REVENDA").toInt())
          .arg(v("TITULO").toLongLong())
          .arg(TextoSQL(v("DUPLICATA")))
          .arg(v("CLIENTE").toInt())
          .arg(TextoSQL(v("TIPO")))
          .arg(nota("VEIPAGTO_EMPRESA").toInt())
          .arg(nota("VEIPAGTO_REVENDA").toInt())
          .arg(nota("VEIPAGTO_PROPOSTA").toInt())
          .arg(nota("VEIPAGTO_NEGOCIACAO").toInt())
          .arg(nota("VEIPAGTO_NUMERO_PAGAMENTO").toInt()));
}

namespace {

// The key of a title as the settlement statements need it.
struct TChave {
  // ChaveDe fills these fields by position, so their order of declaration is part of the contract.
  // Reordering them without changing ChaveDe would swap values of compatible types without a
  // compile error.
  int Empresa = 0, Revenda = 0, Cliente = 0;
  qint64 Titulo = 0;
  QString Duplicata, Tipo;
  // Kept as a variant so that a title without an origin stays distinct from origin 0;
  // OrigemOuMenosUm turns the null into -1 for the cross reference.
  QVariant Origem;
  int Operacao = 0;
};

// The prefix lets one row carry two titles, as in the compensation, where CR_TITULO and CP_TITULO
// stand side by side. An empty prefix reads a row selected with plain column names.
TChave ChaveDe(const QVariantMap &r, const QString &Prefixo) {
  const auto v = [&](const char *c) { return r.value(Prefixo + QString::fromLatin1(c)); };
  return {v("EMPRESA").toInt(), v("REVENDA").toInt(), v("CLIENTE").toInt(), v("TITULO").toLongLong(),
          v("DUPLICATA").toString(), v("TIPO").toString(), v("ORIGEM"), v("OPERACAO").toInt()};
}

// The columns carry no table alias because the same condition is used on the titles, on their
// payments and on their refunds. It names the full key of six columns, so a statement with it
// cannot reach another duplicate or another customer's title.
QString OndeTitulo(const TChave &c) {
  // One pass: a stored text never meets a marker.
  return QStringLiteral("EMPRESA = %1 and REVENDA = %2 and TITULO = %3 and DUPLICATA = %4 and CLIENTE = %5 and "
                        "TIPO = %6")
      .arg(QString::number(c.Empresa), QString::number(c.Revenda), QString::number(c.Titulo),
           TdmIntegracaoFinanceiraServer::TextoSQL(c.Duplicata), QString::number(c.Cliente),
           TdmIntegracaoFinanceiraServer::TextoSQL(c.Tipo));
}

// Writes entries such as "CR.TITULO as CR_TITULO". The list must cover what ChaveDe reads: a
// column missing here would not fail there, it would arrive as 0 or as an empty text.
QString ColunasTitulo(const QString &Apelido, const QString &Prefixo) {
  QStringList l;
  for (const char *c : {"EMPRESA", "REVENDA", "TITULO", "DUPLICATA", "CLIENTE", "TIPO", "ORIGEM", "OPERACAO"})
    l << QStringLiteral("%1.%2 as %3%2").arg(Apelido, QString::fromLatin1(c), Prefixo);
  return l.join(QStringLiteral(", "));
}

// The final negotiation's payments of the proposal of the invoice operation's contact.
QString PagamentosDaOperacao(int Empresa, int Revenda, int Operacao) {
  // The text starts at "from" and ends inside the where clause, so callers put a select before it
  // and further conditions after it. CompensaAvaliacaoUsado also inserts a join by searching for
  // "where VP.EMPRESA", so that wording must stay and occur once. Taking only receivables with
  // status 'EM' keeps a title settled in one call from being settled again when the sale's next
  // title runs the same steps.
  return QStringLiteral(
             "from VEI_PAGAMENTO PG join VEI_PROPOSTA VP on VP.EMPRESA = PG.EMPRESA and VP.REVENDA = PG.REVENDA and "
             "VP.PROPOSTA = PG.PROPOSTA and VP.NEGOCIACAO_FINAL = PG.NEGOCIACAO join FIN_TITULO CR on CR.EMPRESA = "
             "PG.EMPRESA and CR.REVENDA = coalesce(PG.REVENDA_TITULO, PG.REVENDA) and CR.TITULO = PG.TITULO and "
             "CR.DUPLICATA = PG.DUPLICATA and CR.CLIENTE = PG.CLIENTE and CR.TIPO = PG.TIPO ")
         + QStringLiteral("where VP.EMPRESA = %1 and VP.REVENDA = %2 and VP.CONTATO in (select MC.CONTATO from "
                          "FAT_MOVIMENTO_CAPA MC where MC.EMPRESA = %1 and MC.REVENDA = %2 and MC.OPERACAO = %3) and "
                          "CR.TIPO = 'CR' and CR.STATUS = 'EM'")
               .arg(Empresa)
               .arg(Revenda)
               .arg(Operacao);
}

}  // namespace

// A title without payments gives a null maximum, which converts to 0 and makes the first number 1.
// The number is not reserved, so the payment has to be inserted before the same title is asked
// about again.
int TdmIntegracaoFinanceiraServer::ProximoPagamento(const QString &OndeTitulo) {
  return Linha(sdsAuxiliarA,
               QStringLiteral("select max(NRO_PAGAMENTO) as ULTIMO from FIN_TITULO_PAGAMENTO where ") + OndeTitulo)
             .value(QStringLiteral("ULTIMO"))
             .toInt() +
         1;
}

// The margin is under half a cent and absorbs the residue of adding doubles. For a title of
// 100.00, 99.99 is still "PP" because it is below 99.996, while 99.998 counts as paid and gives
// "PT". An excess also gives "PT".
QString TdmIntegracaoFinanceiraServer::StatusPelosPagamentos(double Pago, double ValorTitulo) {
  return Pago < ValorTitulo - 0.004 ? QStringLiteral("PP") : QStringLiteral("PT");
}

QString TdmIntegracaoFinanceiraServer::StatusComPagamento(const QString &OndeTitulo, double Valor) {
  const double pago = Linha(sdsAuxiliarA, QStringLiteral("select sum(VAL_PAGAMENTO) as PAGO from FIN_TITULO_PAGAMENTO "
                                                         "where ") +
                                              OndeTitulo)
                          .value(QStringLiteral("PAGO"))
                          .toDouble();
  // A refund settles its part of the title as a payment does: a title paid up to what a return
  // devolved of it owes nothing more.
  const double devolvido = Linha(sdsAuxiliarA, QStringLiteral("select sum(VAL_DEVOLUCAO) as DEVOLVIDO from "
                                                              "FIN_DEVOLUCAO where ") +
                                                   OndeTitulo)
                               .value(QStringLiteral("DEVOLVIDO"))
                               .toDouble();
  const double valorTitulo =
      Linha(sdsAuxiliarA, QStringLiteral("select VAL_TITULO from FIN_TITULO where ") + OndeTitulo)
          .value(QStringLiteral("VAL_TITULO"))
          .toDouble();
  return StatusPelosPagamentos(pago + devolvido + Valor, valorTitulo);
}

// Builds the insert shared by the three settlements. Extras and ValoresExtras are appended as they
// come, so both must begin with a comma and hold the same number of entries, or both be empty.
QString TdmIntegracaoFinanceiraServer::ComandoPagamento(const QString &ColunasChave, const QString &ValoresChave,
                                                        int NroPagamento, int Departamento, double Valor, int Revenda,
                                                        int Operacao, const QString &BancoDados,
                                                        const QString &Extras, const QString &ValoresExtras) {
  // The invoice's entry date is used as payment date and as accounting date, so the settlement
  // falls on the day of the invoice and not on the day it is processed.
  const QString data = DataSQL(BancoDados, runtime::DateOf(CampoData(cdsInformacaoNota, "DTA_ENTRADA_SAIDA")));
  const QVariant usuario = Campo(cdsInformacaoNota, "USUARIO");
  const QString zero = QStringLiteral("0.00");
  // The first entry is already the six key values joined by commas, which is why the list is
  // shorter than the column list. The seven zeros fill the columns from VAL_ACRESCIMO to VAL_BONUS
  // in the order written below.
  const QStringList valores{ValoresChave, QString::number(NroPagamento), QStringLiteral("'P'"),
                            QString::number(Departamento), data, data, ValorSQL(Valor), zero, zero, zero, zero, zero,
                            zero, zero, QString::number(Revenda), QString::number(Operacao),
                            usuario.isNull() ? QStringLiteral("null") : QString::number(usuario.toInt())};
  // The parts are joined by plain concatenation, so a stored text with a percent sign is not read
  // as a marker.
  return QStringLiteral("insert into FIN_TITULO_PAGAMENTO (") + ColunasChave +
         QStringLiteral(", NRO_PAGAMENTO, TIPO_COBRANCA, DEPARTAMENTO, DTA_PAGAMENTO, DTA_CONTABIL, VAL_PAGAMENTO, "
                        "VAL_ACRESCIMO, VAL_DESCONTO, VAL_MULTA, VAL_HOLD_BACK, VAL_CONTRIBUICAO, VAL_FLOOR_PLAN, "
                        "VAL_BONUS, REVENDA_PAGAMENTO, OPERACAO, USUARIO") +
         Extras + QStringLiteral(") values (") + valores.join(QStringLiteral(", ")) + ValoresExtras + u')';
}

namespace {

// The order here is the order of ValoresChave, and CompensaAvaliacaoUsado repeats it in the
// columns ending in _PGTO. The three have to change together.
const QString kColunasChave = QStringLiteral("EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO");

QString ValoresChave(const TChave &c) {
  return QStringList{QString::number(c.Empresa), QString::number(c.Revenda), QString::number(c.Titulo),
                     TdmIntegracaoFinanceiraServer::TextoSQL(c.Duplicata), QString::number(c.Cliente),
                     TdmIntegracaoFinanceiraServer::TextoSQL(c.Tipo)}
      .join(QStringLiteral(", "));
}

// Origin 0 is passed on as 0, and only a null becomes -1, the value the cross-reference calls here
// also pass for the criteria they do not set.
int OrigemOuMenosUm(const QVariant &v) { return v.isNull() ? -1 : v.toInt(); }

}  // namespace

// Settles the receivable and the payable of a trade-in against each other for the amount of the
// proposal payment. No money moves: each title receives a payment row that points at the other
// title's row.
void TdmIntegracaoFinanceiraServer::CompensaAvaliacaoUsado(int Empresa, int Revenda, int Operacao,
                                                           const QString &BancoDados, TDBXCallback *cbPfMensagem) {
  const QList<QVariantMap> pares = Linhas(
      sdsAuxiliar,
      QStringLiteral("select PG.VAL_PAGAMENTO, %1, %2 ")
              .arg(ColunasTitulo(QStringLiteral("CR"), QStringLiteral("CR_")),
                   ColunasTitulo(QStringLiteral("CP"), QStringLiteral("CP_"))) +
          PagamentosDaOperacao(Empresa, Revenda, Operacao)
              .replace(QStringLiteral("where VP.EMPRESA"),
                       QStringLiteral("join FIN_TITULO CP on CP.EMPRESA = PG.USADO_CP_EMPRESA and CP.REVENDA = "
                                      "PG.USADO_CP_REVENDA and CP.TITULO = PG.USADO_CP_TITULO and CP.DUPLICATA = "
                                      "PG.USADO_CP_DUPLICATA and CP.CLIENTE = PG.USADO_CP_CLIENTE and CP.TIPO = "
                                      "PG.USADO_CP_TIPO where VP.EMPRESA")) +
          QStringLiteral(" and PG.AVALIACAO is not null and CP.TIPO = 'CP' and CP.STATUS = 'EM'"));
  // Leaving before the financial operation is generated avoids creating one for a sale without a
  // pair to settle. All pairs found share the one operation created below.
  if (pares.isEmpty()) return;
  const int usuario = Campo(cdsInformacaoNota, "USUARIO").toInt();
  const int departamento = Campo(cdsInformacaoNota, "DEPARTAMENTO").toInt();
  const int operacaoFinanceira = GeraOperacaoFinanceira(Empresa, Revenda, BancoDados, usuario, DataAtual, cbPfMensagem);
  for (const QVariantMap &par : pares) {
    const TChave cr = ChaveDe(par, QStringLiteral("CR_")), cp = ChaveDe(par, QStringLiteral("CP_"));
    const double valor = par.value(QStringLiteral("VAL_PAGAMENTO")).toDouble();
    // Both numbers are taken before either insert because each payment row records the number of
    // its counterpart. The statuses are worked out here for the same reason: after the inserts the
    // sums would already contain this amount.
    const int nroCR = ProximoPagamento(OndeTitulo(cr)), nroCP = ProximoPagamento(OndeTitulo(cp));
    // A title worth more than the trade-in keeps its balance open.
    const QString statusCR = StatusComPagamento(OndeTitulo(cr), valor), statusCP = StatusComPagamento(OndeTitulo(cp), valor);
    int revendaRef = 0;
    QString texto;
    // The two cross references are looked up before the first write, so a pair that lacks one
    // leaves both titles untouched. Erro is raised and the other pairs are still tried.
    const int refCR = dmIntegracaoContabil.BuscaRefCruzada(cr.Empresa, cr.Revenda, -1, -1, OrigemOuMenosUm(cr.Origem),
                                                           QStringLiteral("CR"), QStringLiteral("PG"),
                                                           QStringLiteral("P"), revendaRef, texto, cbPfMensagem, true,
                                                           QStringLiteral("R"));
    const int refCP = dmIntegracaoContabil.BuscaRefCruzada(cp.Empresa, cp.Revenda, -1, -1, OrigemOuMenosUm(cp.Origem),
                                                           QStringLiteral("CP"), QStringLiteral("PG"),
                                                           QStringLiteral("P"), revendaRef, texto, cbPfMensagem, true,
                                                           QStringLiteral("P"));
    // A pair without its cross references is not written at all.
    if (refCR == -1 || refCP == -1) {
      Erro = true;
      continue;
    }
    // The names cover the cross reference, the six key columns of the other title and its payment
    // number. The lambda below supplies the values in this same order and starts with a comma, as
    // ComandoPagamento expects.
    const QString extras = QStringLiteral(", REFCRUZADA, EMPRESA_PGTO, REVENDA_PGTO, TITULO_PGTO, DUPLICATA_PGTO, "
                                          "CLIENTE_PGTO, TIPO_PGTO, NRO_PAGAMENTO_PGTO");
    const auto outroLado = [](int ref, const TChave &c, int nro) {
      return QStringLiteral(", ") + QString::number(ref) + QStringLiteral(", ") + ValoresChave(c) +
             QStringLiteral(", ") + QString::number(nro);
    };
    // The writes go receivable payment, receivable status, payable payment, payable status. A
    // failed write skips the rest of the pair, so a status is not changed without its payment and
    // the accounting is not called for an incomplete pair.
    if (!ExecutaGravacao(ComandoPagamento(kColunasChave, ValoresChave(cr), nroCR, departamento, valor, Revenda,
                                          operacaoFinanceira, BancoDados, extras, outroLado(refCR, cp, nroCP))))
      continue;
    if (!ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = %1, DTA_ULTIMA_ALTERACAO = %2 where ")
                             .arg(TextoSQL(statusCR), DataSQL(BancoDados, DataAtual)) +
                         OndeTitulo(cr)))
      continue;
    if (!ExecutaGravacao(ComandoPagamento(kColunasChave, ValoresChave(cp), nroCP, departamento, valor, Revenda,
                                          operacaoFinanceira, BancoDados, extras, outroLado(refCP, cr, nroCR))))
      continue;
    if (!ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = %1, DTA_ULTIMA_ALTERACAO = %2 where ")
                             .arg(TextoSQL(statusCP), DataSQL(BancoDados, DataAtual)) +
                         OndeTitulo(cp)))
      continue;
    // Called once per pair, after both sides are written, with the payable's company and operation
    // and the new financial operation. A refusal raises Erro but does not stop the remaining
    // pairs.
    if (!dmIntegracaoContabil.LancaContabilidade(QStringLiteral("P"), *sdsIntegraFinanceiro.SQLConnection, cp.Empresa,
                                                 Revenda, cp.Operacao, operacaoFinanceira, usuario, cbPfMensagem,
                                                 QStringLiteral("null"), QStringLiteral("0"), 0, QString(), 0,
                                                 QString()))
      Erro = true;
  }
}

// Pays off the receivables whose proposal payment is marked as an aggregated discount. It has one
// side only, so the payment rows carry a cross reference but no counterpart title.
void TdmIntegracaoFinanceiraServer::BaixaDescontoAgregado(int Empresa, int Revenda, int Operacao,
                                                          const QString &BancoDados, TDBXCallback *cbPfMensagem) {
  const QList<QVariantMap> pagamentos =
      Linhas(sdsAuxiliar, QStringLiteral("select PG.VAL_PAGAMENTO, PG.DES_PAGAMENTO, %1 ")
                                  .arg(ColunasTitulo(QStringLiteral("CR"), QStringLiteral("CR_"))) +
                              PagamentosDaOperacao(Empresa, Revenda, Operacao) +
                              QStringLiteral(" and PG.DESCONTO_AGREGADO = 'S'"));
  // As in the compensation, nothing to settle means no financial operation. A receivable the
  // compensation has just settled is no longer 'EM' and does not appear in this list.
  if (pagamentos.isEmpty()) return;
  const int usuario = Campo(cdsInformacaoNota, "USUARIO").toInt();
  const int departamento = Campo(cdsInformacaoNota, "DEPARTAMENTO").toInt();
  const int operacaoFinanceira = GeraOperacaoFinanceira(Empresa, Revenda, BancoDados, usuario, DataAtual, cbPfMensagem);
  for (const QVariantMap &p : pagamentos) {
    const TChave cr = ChaveDe(p, QStringLiteral("CR_"));
    int revendaRef = 0;
    QString texto;
    const int ref = dmIntegracaoContabil.BuscaRefCruzada(cr.Empresa, cr.Revenda, -1, -1, OrigemOuMenosUm(cr.Origem),
                                                         QStringLiteral("CR"), QStringLiteral("PG"), QStringLiteral("P"),
                                                         revendaRef, texto, cbPfMensagem, true, QStringLiteral("R"));
    if (ref == -1) {
      Erro = true;
      continue;
    }
    const double valor = p.value(QStringLiteral("VAL_PAGAMENTO")).toDouble();
    // The status is taken before the insert on the next line, since StatusComPagamento adds the
    // amount to what the table already holds.
    const QString status = StatusComPagamento(OndeTitulo(cr), valor);
    if (!ExecutaGravacao(ComandoPagamento(kColunasChave, ValoresChave(cr), ProximoPagamento(OndeTitulo(cr)),
                                          departamento, valor, Revenda, operacaoFinanceira, BancoDados,
                                          QStringLiteral(", REFCRUZADA"), QStringLiteral(", %1").arg(ref))))
      continue;
    // The payment's description takes the history's place; a payment without one leaves the history
    // as it was (written over, the title lost the order it came from).
    const QString descricao = p.value(QStringLiteral("DES_PAGAMENTO")).toString();
    // The fragment brings its own comma and column name, so an empty one leaves the update valid
    // and the history untouched. All three texts enter the statement in one arg call, which keeps
    // a description with a percent sign intact.
    const QString historico =
        descricao.trimmed().isEmpty() ? QString() : QStringLiteral(", HISTORICO = %1").arg(TextoSQL(descricao));
    if (!ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = %1, DTA_ULTIMA_ALTERACAO = %2%3 where ")
                             .arg(TextoSQL(status), DataSQL(BancoDados, DataAtual), historico) +
                         OndeTitulo(cr)))
      continue;
    // Reached only when payment and status are both written. The receivable's own company and
    // operation identify the entry, together with the financial operation created for the whole
    // list.
    if (!dmIntegracaoContabil.LancaContabilidade(QStringLiteral("P"), *sdsIntegraFinanceiro.SQLConnection, cr.Empresa,
                                                 Revenda, cr.Operacao, operacaoFinanceira, usuario, cbPfMensagem,
                                                 QStringLiteral("null"), QStringLiteral("0"), 0, QString(), 0,
                                                 QString()))
      Erro = true;
  }
}

// Writes the value of a used vehicle as a payment of one receivable: the one the invoice names or,
// if it names none, an open one of the same value. Both searches select the same columns, so the
// settlement after them does not depend on how the title was found.
void TdmIntegracaoFinanceiraServer::BaixaCreditoVeiculoUsado(int Empresa, int Revenda, const QString &BancoDados,
                                                             TDBXCallback *cbPfMensagem) {
  const auto nota = [this](const char *c) { return Campo(cdsInformacaoNota, c); };
  const QString colunas = QStringLiteral("select EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, ORIGEM, "
                                         "OPERACAO, DEPARTAMENTO from FIN_TITULO where ");
  QVariantMap titulo;
  // A null title number converts to 0 and leads to the search by customer. A named title is looked
  // up by its full key and does not fall back to that search when it is missing.
  if (nota("USADO_CR_TITULO").toLongLong() != 0) {
    // The named receivable takes the credit while it has a balance: one partly paid (an earlier
    // used vehicle, or a payment of its own) still owes the rest.
    titulo = Linha(sdsAuxiliarA, colunas + QStringLiteral("EMPRESA = %1 and REVENDA = %2 and TITULO = %3 and "
                                                          "DUPLICATA = %4 and CLIENTE = %5 and TIPO = %6 and STATUS in "
                                                          "('EM', 'PP')")
                                               .arg(nota("USADO_CR_EMPRESA").toInt())
                                               .arg(nota("USADO_CR_REVENDA").toInt())
                                               .arg(nota("USADO_CR_TITULO").toLongLong())
                                               .arg(TextoSQL(nota("USADO_CR_DUPLICATA")))
                                               .arg(nota("USADO_CR_CLIENTE").toInt())
                                               .arg(TextoSQL(nota("USADO_CR_TIPO"))));
    // The invoice names where the credit goes: a receivable already paid, cancelled or gone would
    // leave the vehicle bought with nothing written for what the customer was given.
    if (titulo.isEmpty()) {
      Erro = true;
      UEnviaCallback::Erro(cbPfMensagem,
                           QStringLiteral("O título a receber %1/%2 indicado para o crédito do veículo usado não está "
                                          "em aberto. O crédito não foi baixado.")
                               .arg(nota("USADO_CR_TITULO").toLongLong())
                               .arg(nota("USADO_CR_DUPLICATA").toString().trimmed()));
      return;
    }
  } else {
    // The customer of the lien comes first, because EscolheCliente gives the receivable to that
    // customer. Without a contact or a lien the invoice's customer is used.
    const int contato = nota("CONTATO").toInt();
    int cliente = contato != 0 ? BuscaClienteAlienacao(Empresa, Revenda, contato) : 0;
    if (cliente == 0) cliente = nota("CLIENTE").toInt();
    // This search is stricter than the one by name: the title must have status 'EM', be worth
    // exactly the condition's amount and have the same origin, a null origin matching only a null
    // one. A partly paid title can be reached only when the invoice names it.
    titulo = Linha(sdsAuxiliarA, colunas + QStringLiteral("EMPRESA = %1 and REVENDA = %2 and CLIENTE = %3 and TIPO = "
                                                          "'CR' and STATUS = 'EM' and VAL_TITULO = %4 and %5")
                                               .arg(Empresa)
                                               .arg(Revenda)
                                               .arg(cliente)
                                               .arg(ValorSQL(Campo(cdsCondicoesNota, "VAL_OPERACAO_CONDICAO").toDouble()),
                                                    IgualA(QStringLiteral("ORIGEM"), Campo(cdsCondicoesNota, "ORIGEM"),
                                                           false)));
    // No open receivable of the credit's value for the customer: the vehicle would be bought with
    // nothing written for what the customer was given, as with a named one no longer open.
    if (titulo.isEmpty()) {
      Erro = true;
      UEnviaCallback::Erro(cbPfMensagem,
                           QStringLiteral("Nenhum título a receber em aberto de %1 do cliente %2 para o crédito do "
                                          "veículo usado. O crédito não foi baixado.")
                               .arg(runtime::FormatFloat(QStringLiteral("#,##0.00"),
                                                Campo(cdsCondicoesNota, "VAL_OPERACAO_CONDICAO").toDouble()))
                               .arg(cliente));
      return;
    }
  }
  // The columns were selected without a prefix, so the key is read with an empty one.
  const TChave t = ChaveDe(titulo, QString());
  const double valor = Campo(cdsCondicoesNota, "VAL_OPERACAO_CONDICAO").toDouble();
  // A credit smaller than the named receivable leaves the rest of it open; a larger one is written
  // whole, so the payment keeps what the vehicle was worth and the title shows the excess.
  const QString status = StatusComPagamento(OndeTitulo(t), valor);
  // The payment uses the title's own department and the invoice's operation; no financial
  // operation is generated and no extra columns are passed. If the insert fails the method returns
  // before the update, so the title does not show a payment that is not there.
  if (!ExecutaGravacao(ComandoPagamento(kColunasChave, ValoresChave(t), ProximoPagamento(OndeTitulo(t)),
                                        titulo.value(QStringLiteral("DEPARTAMENTO")).toInt(), valor, Revenda,
                                        nota("OPERACAO").toInt(), BancoDados, QString(), QString())))
    return;
  // The status was worked out before the insert and is written after it. A credit of 400.00 on an
  // unpaid title of 1000.00 leaves it "PP", and one of 1000.00 or more gives "PT".
  ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = %1, DTA_ULTIMA_ALTERACAO = %2 where ")
                      .arg(TextoSQL(status), DataSQL(BancoDados, DataAtual)) +
                  OndeTitulo(t));
}
