// Receivables of payments that arrive through a third party: the post-dated check title and the
// card instalment titles, with the lookups the advance writer shares with them.
#include <cmath>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Numeros.h"
#include "common/zynutils/SqlBuilders.h"
#include "modules/finance/udmIntegracaoFinanceira.h"
#include "modules/finance/udmIntegracaoFinanceiraConsultas.h"
#include "platform/runtime/DateTime.h"

using namespace UIntegracaoFinanceira::Consultas;

namespace {

// Turns the current invoice row (cdsInformacaoNota) and payment condition row (cdsCondicoesNota)
// into FIN_TITULO inserts, one title per call. Both title writers follow the same path: pick the
// customer, settle number and duplicate, compute the tax base share, gather column and value
// pairs, insert, then call GravaPortaria once the insert has succeeded. The datasets must already
// stand on the right rows, and the instalment counters, amounts, running base and QR choices are
// members that carry over from one call to the next. A separate method moves the due date of a
// title tied to a used vehicle's bank guarantee.
QString Inteiro(const QVariant &v) { return v.isNull() ? QStringLiteral("null") : QString::number(v.toLongLong()); }
// A number where 0 means "not given".
QString InteiroNaoZero(const QVariant &v) { return v.isNull() || v.toLongLong() == 0 ? QStringLiteral("null") : Inteiro(v); }
// Only null becomes SQL null here. An empty text still goes through TextoSQL, which is where this
// differs from TextoNaoVazio.
QString Texto(const QVariant &v) {
  return v.isNull() ? QStringLiteral("null") : TdmIntegracaoFinanceiraServer::TextoSQL(v);
}
// For columns where an empty text means the same as no value: both null and "" are written as SQL
// null.
QString TextoNaoVazio(const QVariant &v) {
  return v.isNull() || v.toString().isEmpty() ? QStringLiteral("null") : TdmIntegracaoFinanceiraServer::TextoSQL(v);
}

}  // namespace

// The customer found by BuscaClienteAlienacao for the invoice's contact wins. A null or 0 contact
// skips that lookup, and a lookup result of 0 falls back to the invoice's own CLIENTE.
int TdmIntegracaoFinanceiraServer::ClienteTituloTerceiro(int Empresa, int Revenda) {
  const int contato = Campo(cdsInformacaoNota, "CONTATO").toInt();
  const int cliente = contato != 0 ? BuscaClienteAlienacao(Empresa, Revenda, contato) : 0;
  return cliente != 0 ? cliente : Campo(cdsInformacaoNota, "CLIENTE").toInt();
}

// Lists the numbers of all invoices in cdsInformacaoNota, not just the current one. Invoices 101
// and 102 of operation 55 give "LANCAMENTO REF. NOTA(S) FISCAL(IS) : 101 102 OPERACAO: 55",
// followed by sPvVeiculo when BuscaVeiculoNota succeeds.
QString TdmIntegracaoFinanceiraServer::HistoricoNotasFiscais(int Empresa, int Revenda, int FatOperacao) {
  QString historico = QStringLiteral("LANCAMENTO REF. NOTA(S) FISCAL(IS) : ");
  // The loop below moves the dataset's own cursor, so the position is kept here and put back
  // afterwards. Without that, callers that go on reading the current invoice, such as its
  // DEPARTAMENTO for GravaPortaria, would read from wherever the loop ended.
  const int linha = cdsInformacaoNota.RecNo();
  for (cdsInformacaoNota.First(); !cdsInformacaoNota.Eof(); cdsInformacaoNota.Next())
    historico += Campo(cdsInformacaoNota, "NUMERO_NOTA_FISCAL").toString() + u' ';
  // SetRecNo gets at least 1, even if the position read before the loop was lower.
  cdsInformacaoNota.SetRecNo(std::max(linha, 1));
  historico += QStringLiteral("OPERACAO: ") + QString::number(FatOperacao);
  if (BuscaVeiculoNota(Empresa, Revenda, FatOperacao)) historico += sPvVeiculo;
  return historico;
}

// Leaves the title's part of the invoice base in Base_PCC_Titulo, which the caller then writes as
// BASE_PCC. It must run once per title, because each call that finds a base adds Valor to the
// running total. Check and card titles of one operation share that total.
void TdmIntegracaoFinanceiraServer::CalculaBasePCCTitulo(double Valor) {
  const auto nota = [this](const char *c) { return Campo(cdsInformacaoNota, c).toDouble(); };
  // Cleared first, so that a title with no base to share is written with 0 and not with the amount
  // left by the previous title.
  Base_PCC_NF = Base_PCC_Titulo = 0;
  if (incide_pis_st == u"S" || incide_cofins_st == u"S" || incide_csll == u"S") {
    // The PIS base is preferred and the COFINS base is read only when the PIS one is not positive.
    // The two are not added together. If neither is positive, Base_PCC_NF stays 0 and the method
    // ends at the check below.
    if (nota("VAL_BASE_PIS_SUBTRIBUTA") > 0)
      Base_PCC_NF = nota("VAL_BASE_PIS_SUBTRIBUTA");
    else if (nota("VAL_BASE_COFINS_SUBTRIBUTA") > 0)
      Base_PCC_NF = nota("VAL_BASE_COFINS_SUBTRIBUTA");
  }
  // An invoice without total has no share to give.
  const double totalNota = nota("TOT_NOTA_FISCAL");
  if (!(Base_PCC_NF > 0 && std::abs(totalNota) >= 0.001)) return;
  // Each title's share rounded on its own lost or added a cent of the invoice's base (a base of
  // 10.00 over three card instalments of 15.30 bore 3.33 each, 9.99): the share is taken of the
  // value of the operation's titles written so far, and the title bears what it grows by (3.33,
  // 3.34, 3.33), as the receivables do with theirs.
  const qint64 operacao = Campo(cdsInformacaoNota, "OPERACAO").toLongLong();
  // The running total belongs to one operation. The first title of another operation starts again
  // from 0, otherwise its share would be measured from the previous operation's titles.
  if (ValorBaseDemaisOperacao != operacao) {
    ValorBaseDemais = 0;
    ValorBaseDemaisOperacao = operacao;
  }
  // Gives the rounded base for a cumulative value. With an invoice total of 45.90 and a base of
  // 10.00, 15.30 gives 3.33, 30.60 gives 6.67 and 45.90 gives 10.00, so the differences add up to
  // the full base once the titles reach the invoice total.
  const auto parte = [&](double v) { return ZynUtils::ArredondaSimples(-2, v / totalNota * Base_PCC_NF); };
  const double antes = parte(ValorBaseDemais);
  ValorBaseDemais += Valor;
  // Both operands are already in cents, but subtracting doubles can leave a tiny binary residue,
  // so the difference is rounded again.
  Base_PCC_Titulo = ZynUtils::ArredondaSimples(-2, parte(ValorBaseDemais) - antes);
}

namespace {

// Columns every check and card title shares, and their values for the current invoice and
// condition.
struct TColunasComuns {
  // Parallel lists: the value at an index belongs to the column at the same index. Adding only
  // through Adiciona keeps them in step for the two joins of the insert.
  QStringList Colunas, Valores;
  // Valor must already be SQL text, quoted or "null", because it goes into the statement as it
  // stands. A column may be added once only, since an insert does not accept the same column
  // twice.
  void Adiciona(const char *Coluna, const QString &Valor) {
    Colunas << QString::fromLatin1(Coluna);
    Valores << Valor;
  }
};

}  // namespace

// The shared part of the check and card titles: everything but the kind's own columns.
static TColunasComuns ColunasComuns(TdmIntegracaoFinanceiraServer &m, int Empresa, int Revenda, int FatOperacao,
                                    const QString &BancoDados, int Cliente) {
  const auto nota = [&m](const char *c) { return Campo(m.cdsInformacaoNota, c); };
  const auto cond = [&m](const char *c) { return Campo(m.cdsCondicoesNota, c); };
  // The time of day is dropped, and the same date serves as both issue date and accounting date.
  const QString emissao = TdmIntegracaoFinanceiraServer::DataSQL(
      BancoDados, runtime::DateOf(CampoData(m.cdsInformacaoNota, "DTA_ENTRADA_SAIDA")));
  QString origem;
  // VerificaOrigem hands its result back through origem, which is added below without quoting or
  // conversion.
  m.VerificaOrigem(Empresa, Revenda, origem, cond("ORIGEM").toString());
  TColunasComuns c;
  c.Adiciona("EMPRESA", QString::number(Empresa));
  c.Adiciona("REVENDA", QString::number(Revenda));
  c.Adiciona("FATOPERACAO", QString::number(FatOperacao));
  c.Adiciona("REVENDA_COMPROMISSO", Inteiro(nota("REVENDA_COMPROMISSO")));
  c.Adiciona("CLIENTE", QString::number(Cliente));
  c.Adiciona("OPERACAO", Inteiro(nota("OPERACAO")));
  c.Adiciona("DEPARTAMENTO", Inteiro(nota("DEPARTAMENTO")));
  c.Adiciona("USUARIO", Inteiro(nota("USUARIO")));
  c.Adiciona("DTA_EMISSAO", emissao);
  c.Adiciona("DTA_CONTABIL", emissao);
  c.Adiciona("PAGAR_RECEBER", QStringLiteral("'R'"));
  c.Adiciona("STATUS", QStringLiteral("'EM'"));
  c.Adiciona("AUTORIZACAO", QStringLiteral("'S'"));
  // This call walks the whole invoice dataset and returns it to its row, so the invoice fields
  // read later by the title writers are still those of the current invoice.
  c.Adiciona("HISTORICO", TdmIntegracaoFinanceiraServer::TextoSQL(m.HistoricoNotasFiscais(Empresa, Revenda, FatOperacao)));
  c.Adiciona("ORIGEM", origem);
  c.Adiciona("CONDICAO", Inteiro(cond("CONDICAO")));
  c.Adiciona("CONTADOR_OPERACAO_CONDICAO", Inteiro(cond("CONTADOR")));
  c.Adiciona("IDENTIFICACAO", Texto(cond("IDENTIFICACAO")));
  c.Adiciona("DES_PAGAMENTO", Texto(cond("DES_PAGAMENTO")));
  c.Adiciona("DTA_ULTIMA_ALTERACAO", TdmIntegracaoFinanceiraServer::DataSQL(BancoDados, m.DataAtual));
  return c;
}

// Writes one title for the check in the current condition. The check number becomes TITULO, and
// DUPLICATA tells apart titles of the same customer that share that number.
void TdmIntegracaoFinanceiraServer::GeraTitulosChequePre(int Empresa, int Revenda, int FatOperacao,
                                                         const QString &BancoDados, TDBXCallback *cbPfMensagem) {
  const auto cond = [this](const char *c) { return Campo(cdsCondicoesNota, c); };
  const QVariant cheque = cond("NUMERO_CHEQUE");
  // A check title without bank cannot be deposited nor sent to custody.
  if (cond("BANCO").isNull()) {
    // The error is flagged and reported before any counter, running total or table is touched, so
    // a refused check leaves nothing half done.
    Erro = true;
    UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("Cheque pré-datado %1 sem banco informado na condição de pagamento.")
                                           .arg(cheque.isNull() ? QString() : cheque.toString()));
    return;
  }
  const int cliente = ClienteTituloTerceiro(Empresa, Revenda);
  const QString titulo = Inteiro(cheque);

  // A check number already used for this customer takes the next free duplicate.
  const auto ocupada = [&] {
    // The counter is captured by reference and the query is built anew on each call, so every
    // increment in the loop tests the next duplicate. With 01 and 02 taken, the loop stops at 03.
    // The counter is a member and keeps the advanced value after this method.
    return !Linha(sdsAuxiliarA, QStringLiteral("select TITULO from FIN_TITULO where EMPRESA = %1 and REVENDA = "
                                               "%2 and TIPO = 'CH' and TITULO = %3 and DUPLICATA = %4 and CLIENTE = %5")
                                    .arg(Empresa)
                                    .arg(Revenda)
                                    .arg(titulo, TextoSQL(PreencheZerosEsquerda(ParcelasProcessadasChequePre, 2)))
                                    .arg(cliente))
                .isEmpty();
  };
  while (ocupada()) ++ParcelasProcessadasChequePre;
  const QString duplicata = PreencheZerosEsquerda(ParcelasProcessadasChequePre, 2);

  const double valor = cond("VAL_OPERACAO_CONDICAO").toDouble();
  // Must come before BASE_PCC is added below, since that column reads the member this call fills.
  CalculaBasePCCTitulo(valor);
  TColunasComuns c = ColunasComuns(*this, Empresa, Revenda, FatOperacao, BancoDados, cliente);
  c.Adiciona("BASE_PCC", ValorSQL(Base_PCC_Titulo));
  c.Adiciona("TIPO", QStringLiteral("'CH'"));
  c.Adiciona("TIPO_COBRANCA", QStringLiteral("'C'"));
  c.Adiciona("ENVIADO_CUSTODIA", QStringLiteral("0"));
  c.Adiciona("VAL_TITULO", ValorSQL(valor));
  c.Adiciona("BANCO", Inteiro(cond("BANCO")));
  c.Adiciona("TITULO", titulo);
  c.Adiciona("DUPLICATA", TextoSQL(duplicata));
  // A check without due date leaves the title without one (never the zero date).
  c.Adiciona("DTA_VENCIMENTO", cond("DTA_VENCIMENTO_CHEQUE").isNull()
                                   ? QStringLiteral("null")
                                   : DataSQL(BancoDados, runtime::DateOf(CampoData(cdsCondicoesNota,
                                                                                   "DTA_VENCIMENTO_CHEQUE"))));
  // Owner, bank and branch use 0 for "not given", so 0 is stored as null instead of as a code.
  c.Adiciona("PROPRIETARIO_CHEQUE", InteiroNaoZero(cond("PROPRIETARIO_CHEQUE")));
  c.Adiciona("BANCO_FAVORECIDO", InteiroNaoZero(cond("NRO_BANCO_CHEQUE")));
  c.Adiciona("AGENCIA_FAVORECIDO", InteiroNaoZero(cond("AGENCIA_CHEQUE")));
  c.Adiciona("CONTA_FAVORECIDO", TextoNaoVazio(cond("CONTA_CORRENTE_CHEQUE")));
  c.Adiciona("CODIGO_CMC7_CHEQUE", TextoNaoVazio(cond("CODIGO_CMC7_CHEQUE")));
  c.Adiciona("UF_COMPENSACAO", Texto(cond("UF_COMPENSACAO")));
  c.Adiciona("PRACA_COMPENSACAO", Texto(cond("PRACA_COMPENSACAO")));
  // Columns and values go into one arg call, which replaces both markers in a single pass. With
  // two chained calls, a "%2" inside a text value could be taken for a marker. If the insert
  // fails, GravaPortaria is not reached.
  if (!ExecutaGravacao(QStringLiteral("insert into FIN_TITULO (%1) values (%2)")
                           .arg(c.Colunas.join(QStringLiteral(", ")), c.Valores.join(QStringLiteral(", ")))))
    return;
  GravaPortaria(Empresa, Revenda, cheque.toDouble(), FatOperacao, cliente,
                Campo(cdsInformacaoNota, "DEPARTAMENTO").toInt(), duplicata, QStringLiteral("null"),
                QStringLiteral("CH"), QStringLiteral("N"), valor, 0);
}

// Returns the QR payment item that belongs to the current condition, or an empty map. Items are
// matched on the value of the whole condition, not of the instalment, so each instalment searches
// the same candidates.
QVariantMap TdmIntegracaoFinanceiraServer::PagamentoQR(int Empresa, int Revenda) {
  const QList<QVariantMap> itens =
      Linhas(sdsAuxiliarA, QStringLiteral("select SEQUENCIA, BANCO, CONDICAO, TAXA_ADMINISTRADORA from "
                                          "FAT_PAGTO_QRQUOR_ITEM where EMPRESA = %1 and REVENDA = %2 and CONTATO = %3 "
                                          "and VALOR = %4 and (STATUS is null or STATUS in (3, 5)) order by SEQUENCIA")
                               .arg(Empresa)
                               .arg(Revenda)
                               .arg(Campo(cdsInformacaoNota, "CONTATO").toInt())
                               .arg(ValorSQL(Campo(cdsCondicoesNota, "VAL_OPERACAO_CONDICAO").toDouble())));
  // An attempt that did not complete (a status other than 3 or 5) paid nothing. Two card
  // conditions of one value are two payments: each takes an item of its own, and every instalment
  // of a condition the item its first one took.
  const QString condicao = QStringLiteral("%1/%2/%3").arg(Campo(cdsCondicoesNota, "OPERACAO").toString(),
                                                          Campo(cdsCondicoesNota, "CONDICAO").toString(),
                                                          Campo(cdsCondicoesNota, "CONTADOR").toString());
  const auto sequencia = [](const QVariantMap &Item) { return Item.value(QStringLiteral("SEQUENCIA")).toInt(); };
  // The choice is made once per condition and remembered. For two conditions of 100.00 with items
  // 1 and 2, the first takes 1, and the second finds 1 among the taken ones and takes 2.
  if (!ItensQRCondicoes.contains(condicao)) {
    const QList<int> tomados = ItensQRCondicoes.values();
    int escolhido = -1;
    for (const QVariantMap &item : itens)
      if (!tomados.contains(sequencia(item))) {
        escolhido = sequencia(item);
        break;
      }
    // When no item is free, -1 is stored as well, so later instalments of the condition do not
    // search again and all of them go without a QR item.
    ItensQRCondicoes.insert(condicao, escolhido);
  }
  const int escolhido = ItensQRCondicoes.value(condicao);
  // The item is looked up in the list just read. If the remembered one is no longer in it, the
  // result is the empty map, as for a condition without QR payment.
  for (const QVariantMap &item : itens)
    if (sequencia(item) == escolhido) return item;
  return {};
}

// Writes one instalment per call, with ParcelasProcessadasCartao as its number counted from 1.
// Instalment 1 has to come first, because it fixes the NumeroTituloCT the others reuse. With no
// earlier 'CT' title for the customer, the maximum is null, reads as 0, and the number is 1. The
// instalment amounts and their adjustments must already be in the members.
void TdmIntegracaoFinanceiraServer::GeraTitulosCartao(int Empresa, int Revenda, int FatOperacao,
                                                      const QString &BancoDados, TDBXCallback *cbPfMensagem) {
  const auto nota = [this](const char *c) { return Campo(cdsInformacaoNota, c); };
  const auto cond = [this](const char *c) { return Campo(cdsCondicoesNota, c); };
  const int cliente = ClienteTituloTerceiro(Empresa, Revenda);

  // 2. One title number for every instalment of the condition.
  if (ParcelasProcessadasCartao == 1)
    NumeroTituloCT = Linha(sdsAuxiliarA, QStringLiteral("select max(TITULO) as ULTIMO from FIN_TITULO where EMPRESA = "
                                                        "%1 and REVENDA = %2 and CLIENTE = %3 and TIPO = 'CT'")
                                             .arg(Empresa)
                                             .arg(Revenda)
                                             .arg(cliente))
                         .value(QStringLiteral("ULTIMO"))
                         .toDouble() +
                     1;

  // 3. A QR payment of this value names its own bank, condition and fee.
  const QVariantMap qr = PagamentoQR(Empresa, Revenda);
  // An empty map or a fee of 0 leaves Taxa as it was. A positive fee replaces the member, so it
  // reaches both the title and the condition update at the end.
  if (qr.value(QStringLiteral("TAXA_ADMINISTRADORA")).toDouble() > 0)
    Taxa = qr.value(QStringLiteral("TAXA_ADMINISTRADORA")).toDouble();

  // 4. Due date.
  if (NumeroDiasCartao == 0) NumeroDiasCartao = 30;
  const TDateTime emissao = runtime::DateOf(CampoData(cdsInformacaoNota, "DTA_ENTRADA_SAIDA"));
  TDateTime vencimento;
  if (sPvVencFixo == u"S") {
    // Each instalment is counted from the issue date, not from the previous due date, so a short
    // month does not shift the later ones. From 31 January, instalment 1 lands on 28 February in a
    // common year and moves to 1 March, while instalment 2 is 31 March.
    vencimento = runtime::IncMonth(emissao, ParcelasProcessadasCartao);
    // A month shorter than the invoice's day puts the instalment on the next month's first day.
    if (runtime::DayOf(emissao) > runtime::DayOf(vencimento)) vencimento += 1;
    // The fixed-day due date then goes through AvancaDiaUtil. If that fails, the method ends
    // before totals or tables change.
    if (!AvancaDiaUtil(Empresa, Revenda, BancoDados, vencimento, cbPfMensagem)) return;
  } else {
    // Whole days after the issue date: with 30 days, instalment 2 falls due 60 days later. This
    // branch makes no working-day adjustment.
    vencimento = emissao + double(NumeroDiasCartao) * ParcelasProcessadasCartao;
  }

  // 5. Amounts: one instalment takes the rounding remainders.
  const bool resto = ParcelasProcessadasCartao == iPvParcelaResto;
  // With an instalment of 33.33 and an adjustment of 0.01, instalment number iPvParcelaResto is
  // written as 33.34 and the others as 33.33. The fee below is split in the same way.
  const double valor = resto ? dPvValorParcela + dPvAjusteValorTitulo : dPvValorParcela;
  const double taxa = resto ? dPvParcelaTaxaAdm + dPvAjusteTaxaAdm : dPvParcelaTaxaAdm;
  ValorTotal += valor;
  CalculaBasePCCTitulo(valor);

  const QString duplicata = PreencheZerosEsquerda(ParcelasProcessadasCartao, 2);
  // A QR payment item without a bank of its own leaves the condition's.
  const QVariant bancoQR = qr.value(QStringLiteral("BANCO"));
  const QVariant banco = bancoQR.isNull() ? cond("BANCO") : bancoQR;
  TColunasComuns c = ColunasComuns(*this, Empresa, Revenda, FatOperacao, BancoDados, cliente);
  c.Adiciona("BASE_PCC", ValorSQL(Base_PCC_Titulo));
  c.Adiciona("TIPO", QStringLiteral("'CT'"));
  c.Adiciona("TIPO_COBRANCA", QStringLiteral("'S'"));
  // The number is computed as a double. The cast makes it print as whole digits, where
  // QString::number on a double would turn 1234567 into 1.23457e+06.
  c.Adiciona("TITULO", QString::number(qint64(NumeroTituloCT)));
  c.Adiciona("DUPLICATA", TextoSQL(duplicata));
  c.Adiciona("DTA_VENCIMENTO", DataSQL(BancoDados, vencimento));
  c.Adiciona("VAL_TITULO", ValorSQL(valor));
  c.Adiciona("BANCO", Inteiro(banco));
  c.Adiciona("NUMERO_LOTE_CARTAO", Texto(cond("NUMERO_LOTE_CARTAO")));
  c.Adiciona("NSU", Texto(cond("NUMERO_NSU")));
  c.Adiciona("NUMERO_AUTORIZACAO_CARTAO", Texto(cond("NUMERO_AUTORIZACAO_CARTAO")));
  c.Adiciona("TAXA_ADMINISTRADORA", ZynUtils::FloatSQL(Taxa));
  // A fee amount that would round to zero cents is stored as null: 0.004 becomes null, 0.01 is
  // written.
  c.Adiciona("VAL_TAXA_ADMINISTRATIVA", std::abs(taxa) < 0.005 ? QStringLiteral("null") : ValorSQL(taxa));
  // The column is left out of the insert entirely when there is no QR condition. It is separate
  // from CONDICAO, which still holds the invoice's own condition.
  if (!qr.value(QStringLiteral("CONDICAO")).isNull())
    c.Adiciona("CONDICAO_PAGAMENTO", Inteiro(qr.value(QStringLiteral("CONDICAO"))));
  if (!ExecutaGravacao(QStringLiteral("insert into FIN_TITULO (%1) values (%2)")
                           .arg(c.Colunas.join(QStringLiteral(", ")), c.Valores.join(QStringLiteral(", ")))))
    return;

  // 8. The condition keeps the fee its titles were written with.
  if (!ExecutaGravacao(QStringLiteral("update FAT_OPERACAO_CONDICAO set TAXA_ADMINISTRADORA = %1 where EMPRESA = %2 "
                                      "and REVENDA = %3 and OPERACAO = %4 and CONDICAO = %5 and CONTADOR = %6")
                           .arg(ZynUtils::FloatSQL(Taxa), Inteiro(cond("EMPRESA")), Inteiro(cond("REVENDA")),
                                Inteiro(cond("OPERACAO")), Inteiro(cond("CONDICAO")), Inteiro(cond("CONTADOR")))))
    return;
  // Erro is a member, so a failure flagged earlier also holds this step back, even when both
  // statements above succeeded.
  if (!Erro)
    GravaPortaria(Empresa, Revenda, NumeroTituloCT, FatOperacao, cliente, nota("DEPARTAMENTO").toInt(), duplicata,
                  QStringLiteral("null"), QStringLiteral("CT"), QStringLiteral("N"), valor, 0);
}

// Sets a new due date on one 'CP' title with status 'EM', reached from the contact's proposal
// through the used vehicle and its bank guarantee to the guarantee's operation.
void TdmIntegracaoFinanceiraServer::AtualizaVencimentoGarantiaBancaria(int Empresa, int Revenda, int Contato,
                                                                       const QString &BancoDados,
                                                                       TDBXCallback *cbPfMensagem) {
  const QVariant dias = LinhaParametro(sdsParametro, QStringLiteral("FIN_PARAMETRO"),
                                       QStringLiteral("DIAS_VENCTO_VEICULO_GARANTIA"), Empresa, Revenda)
                            .value(QStringLiteral("DIAS_VENCTO_VEICULO_GARANTIA"));
  // A null parameter turns the adjustment off. A value of 0 is not null and still goes on to
  // recompute the date.
  if (dias.isNull()) return;
  const QVariantMap titulo = Linha(
      sdsAuxiliarA,
      QStringLiteral("select FT.CLIENTE, FT.TITULO, FT.DUPLICATA from VEI_PROPOSTA P join VEI_VEICULO V on "
                     "V.EMPRESA = P.EMPRESA and V.VEICULO = P.VEICULO join VEI_GARANTIA_BANCARIA GB on GB.EMPRESA = "
                     "P.EMPRESA and GB.REVENDA = P.REVENDA and GB.VEICULO = P.VEICULO join FIN_TITULO FT on "
                     "FT.EMPRESA = GB.EMPRESA and FT.REVENDA = GB.REVENDA and FT.OPERACAO = GB.OPERACAO where "
                     "P.EMPRESA = %1 and P.REVENDA = %2 and P.CONTATO = %3 and V.NOVO_USADO = 'U' and FT.TIPO = "
                     "'CP' and FT.STATUS = 'EM' order by FT.TITULO, FT.DUPLICATA")
          .arg(Empresa)
          .arg(Revenda)
          .arg(Contato));
  // No matching title is a normal outcome and ends quietly, without raising an error. When several
  // match, the ordering by TITULO and DUPLICATA decides which one is taken.
  if (titulo.isEmpty()) return;
  TDateTime vencimento = runtime::DateOf(CampoData(cdsInformacaoNota, "DTA_ENTRADA_SAIDA"));
  // Counts working days from the invoice date, not from the title's present due date, so running
  // it again with the same data gives the same date. If the count fails, the title is left as it
  // was.
  if (!SomaDiasUteis(Empresa, Revenda, BancoDados, vencimento, dias.toInt(), cbPfMensagem)) return;
  ExecutaRegistrandoFalha(
      QStringLiteral("update FIN_TITULO set DTA_VENCIMENTO = %1 where EMPRESA = %2 and REVENDA = %3 and CLIENTE = %4 "
                     "and TITULO = %5 and DUPLICATA = %6 and TIPO = 'CP'")
          .arg(DataSQL(BancoDados, vencimento), QString::number(Empresa), QString::number(Revenda),
               Inteiro(titulo.value(QStringLiteral("CLIENTE"))), Inteiro(titulo.value(QStringLiteral("TITULO"))),
               TextoSQL(titulo.value(QStringLiteral("DUPLICATA")))));
}
