// The return plan: the builders that read the source invoice's titles for one return condition
// and the writers that apply the plan. Amounts compare with a tolerance of 0.001.
#include "modules/finance/uNotaFiscalDevolucao.h"

#include <QSet>
#include <cmath>

#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/finance/udmIntegracaoFinanceira.h"
#include "modules/finance/udmIntegracaoFinanceiraConsultas.h"
#include "platform/runtime/DateFormat.h"

using namespace UIntegracaoFinanceira::Consultas;

namespace UNotaFiscalDevolucao {

// The plan being built or applied. The writers below reach the module and the application through
// it without a null check, so it must be set before any of them runs; LancaDevolucaoNota is the
// one that tests it.
TNotaFiscalDevolucao *NotaFiscalDevolucao = nullptr;

namespace {

using Srv = TdmIntegracaoFinanceiraServer;
// Less than a cent, so that the rounding noise of summed doubles is not taken for money still
// owed.
constexpr double kTolerancia = 0.001;

// The limit itself counts as equal, and Positivo is strict, so an amount is never both equal to
// zero and positive.
bool Igual(double a, double b) { return std::abs(a - b) <= kTolerancia; }
bool Positivo(double v) { return v > kTolerancia; }

const QString kHistoricoDevolucao = QStringLiteral("Devolução efetuada no processo de devolução automática.");

// The key of a title under the alias A ("" for none).
QString OndeTitulo(const QString &A, int Empresa, int Revenda, int Titulo, const QString &Duplicata, int Cliente,
                   const QString &Tipo) {
  // The alias becomes a prefix with its dot: FT gives FT.EMPRESA, and an empty alias gives plain
  // EMPRESA, as the update commands need. The values go in through a single arg call, so a percent
  // sign inside a duplicate is not taken for a marker.
  const QString p = A.isEmpty() ? QString() : A + u'.';
  return QStringLiteral("%1EMPRESA = %2 and %1REVENDA = %3 and %1TITULO = %4 and %1DUPLICATA = %5 and %1CLIENTE = %6 "
                        "and %1TIPO = %7")
      .arg(p, QString::number(Empresa), QString::number(Revenda), QString::number(Titulo), Srv::TextoSQL(Duplicata),
           QString::number(Cliente), Srv::TextoSQL(Tipo));
}

// The same key of another table's rows against the title FT.
QString MesmoTitulo(const QString &A) {
  // The other side is fixed as FT, so a query that uses this text must give FIN_TITULO that alias.
  return QStringLiteral("%1.EMPRESA = FT.EMPRESA and %1.REVENDA = FT.REVENDA and %1.TITULO = FT.TITULO and "
                        "%1.DUPLICATA = FT.DUPLICATA and %1.CLIENTE = FT.CLIENTE and %1.TIPO = FT.TIPO")
      .arg(A);
}

// The open value of FT: its value less payments and, unless left out, devolutions.
QString ValorDevolver(bool ComDevolucoes) {
  // Payments are summed in a subquery, not joined, so that several of them do not multiply the
  // title's row; coalesce keeps a title without payments from becoming null. A title of 100 with
  // 30 paid and 20 devolved gives 50 here, or 70 when devolutions are left out.
  QString v = QStringLiteral("FT.VAL_TITULO - coalesce((select sum(P.VAL_PAGAMENTO) from FIN_TITULO_PAGAMENTO P where "
                             "%1), 0)")
                  .arg(MesmoTitulo(QStringLiteral("P")));
  if (ComDevolucoes)
    v += QStringLiteral(" - coalesce((select sum(D.VAL_DEVOLUCAO) from FIN_DEVOLUCAO D where %1), 0)")
             .arg(MesmoTitulo(QStringLiteral("D")));
  return v;
}

// The source invoice (billed, 'F') of the application's company and dealership.
QString CapaOrigem(int Empresa, int Revenda, int FatOperacao) {
  return QStringLiteral("MC.EMPRESA = %1 and MC.REVENDA = %2 and MC.FATOPERACAO = %3 and MC.STATUS = 'F'")
      .arg(Empresa)
      .arg(Revenda)
      .arg(FatOperacao);
}

// Conditions of the source operation, except those typed for services.
const QString kCondicaoNaoServico = QStringLiteral("(OC.TIPO_OPERACAO is null or OC.TIPO_OPERACAO <> 'S')");

// A stored number as an integer argument: -1 when empty or not a number.
int NumeroOuMenosUm(const QVariant &v) {
  // The plan keeps absent cash desks and banks as the text "null", which fails the conversion and
  // so becomes -1 for the cross-reference search. " 12 " gives 12.
  bool ok = false;
  const int n = v.toString().trimmed().toInt(&ok);
  return ok ? n : -1;
}

// A number or the literal null, never any other text.
QString NumeroOuNulo(const QString &v) {
  // The parsed number is printed again instead of passing the text through, so that what reaches
  // the SQL command is digits or null.
  bool ok = false;
  const qint64 n = v.trimmed().toLongLong(&ok);
  return ok ? QString::number(n) : QStringLiteral("null");
}

// Zero counts as absent, like empty text. The result is text for the plan; GravaTituloDiferenca
// still puts it through NumeroOuNulo before writing it.
QString TextoOuNulo(const QVariant &v) {
  const QString t = v.toString().trimmed();
  return t.isEmpty() || t == u"0" ? QStringLiteral("null") : t;
}

// Duplicates are compared and sorted as text, so their numbers need a fixed width.
QString Dois(int n) { return TdmIntegracaoFinanceiraServer::PreencheZerosEsquerda(n, 2); }

// Reads the columns that the builders' queries have in common. The return's own fields (condition,
// amounts, new status, flags) are left for the builder to fill. Tipo is trimmed because it is
// later compared with literals such as CR; a column that a query lacks comes out as zero or empty
// text.
TTituloOrigem OrigemDe(const QVariantMap &r) {
  const auto v = [&r](const char *c) { return r.value(QString::fromLatin1(c)); };
  TTituloOrigem o;
  o.Empresa = v("EMPRESA").toInt();
  o.Revenda = v("REVENDA").toInt();
  o.Titulo = v("TITULO").toInt();
  o.Duplicata = v("DUPLICATA").toString();
  o.Cliente = v("CLIENTE").toInt();
  o.Tipo = v("TIPO").toString().trimmed();
  o.Status = v("STATUS").toString();
  o.Operacao = v("OPERACAO").toInt();
  o.TipoCobranca = v("TIPO_COBRANCA").toString();
  o.Departamento = v("DEPARTAMENTO").toInt();
  o.Banco = v("BANCO").toString();
  o.Caixa = v("CAIXA").toString();
  o.Origem = v("ORIGEM").toString();
  return o;
}

// Compares the same six columns that OndeTitulo puts in its condition, so two rows with equal keys
// lead to the same stored title.
bool MesmaChave(const TTituloOrigem &a, const TTituloOrigem &b) {
  return a.Empresa == b.Empresa && a.Revenda == b.Revenda && a.Titulo == b.Titulo && a.Duplicata == b.Duplicata &&
         a.Cliente == b.Cliente && a.Tipo == b.Tipo;
}

}  // namespace

// --- building ------------------------------------------------------------------------------------

void TNotaFiscalDevolucao::MontaTitulosDevolucao(const QString &Tipo, int FatOperacao, TDBXCallback *cbPfMensagem) {
  // One call handles one return condition, chosen by its payment kind; a kind not listed adds
  // nothing. Advances feed the balance m.ValorAdTroco, which the billed titles draw on, so an F or
  // N condition profits only from ADT conditions built before it.
  if (Tipo == u"ADT") MontaAdiantamentosTroco(FatOperacao, cbPfMensagem);
  if (Tipo == u"F" || Tipo == u"N") MontaTitulosFaturados(FatOperacao, cbPfMensagem);
  if (Tipo == u"P") MontaDiferencaCheque();
  if (Tipo == u"T") MontaTitulosCartao(FatOperacao);
  if (Tipo == u"FC") MontaTitulosFormulaCusteio(FatOperacao, cbPfMensagem);
  if (Tipo == u"DIF") MontaDiferencaCondicao(cbPfMensagem);
}

// Plans the settlement of the advances given as change in the sale. An advance is recognised by
// its amount: a type A condition of -500 matches an AD title of exactly 500. Titles with a
// proposal, or with a CR title under the same number, duplicate and customer, are left out.
void TNotaFiscalDevolucao::MontaAdiantamentosTroco(int FatOperacao, TDBXCallback *) {
  Srv &m = *dmIntegracaoFinanceiraServer;
  const QList<QVariantMap> linhas = Linhas(
      m.sdsAuxiliar,
      QStringLiteral(
          "select distinct FT.EMPRESA, FT.REVENDA, FT.TITULO, FT.DUPLICATA, FT.CLIENTE, FT.TIPO, FT.STATUS, "
          "FT.OPERACAO, FT.TIPO_COBRANCA, FT.DEPARTAMENTO, FT.BANCO, FT.CAIXA, FT.ORIGEM, OC.CONDICAO, "
          "CP.DES_CONDICAO, CP.DEVOLUCAO_AUTOMATICA, %1 as VALOR_DEVOLVER from FAT_MOVIMENTO_CAPA MC "
          "join FIN_TITULO FT on FT.EMPRESA = MC.EMPRESA and FT.REVENDA = MC.REVENDA and FT.OPERACAO = MC.OPERACAO "
          "join (select EMPRESA, REVENDA, OPERACAO, VAL_OPERACAO_CONDICAO, TIPO_OPERACAO, max(CONDICAO) as CONDICAO "
          "from FAT_OPERACAO_CONDICAO group by EMPRESA, REVENDA, OPERACAO, VAL_OPERACAO_CONDICAO, TIPO_OPERACAO) OC "
          "on OC.EMPRESA = MC.EMPRESA and OC.REVENDA = MC.REVENDA and OC.OPERACAO = MC.FATOPERACAO "
          "join FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = OC.EMPRESA and CP.CONDICAO = OC.CONDICAO "
          "where %2 and %3 and FT.TIPO = 'AD' and FT.STATUS <> 'CA' and FT.PROPOSTA is null and not exists (select 1 "
          "from FIN_TITULO T2 where T2.EMPRESA = FT.EMPRESA and T2.REVENDA = FT.REVENDA and T2.TITULO = FT.TITULO and "
          "T2.DUPLICATA = FT.DUPLICATA and T2.CLIENTE = FT.CLIENTE and T2.TIPO = 'CR') and OC.VAL_OPERACAO_CONDICAO "
          "< 0 and OC.VAL_OPERACAO_CONDICAO = -FT.VAL_TITULO and CP.TIPO_PAGTO = 'A' order by 6")
          .arg(ValorDevolver(false), CapaOrigem(Aplicacao->Empresa(), Aplicacao->Revenda(), FatOperacao),
               kCondicaoNaoServico));
  // Taken from the return condition being processed, not from the sale's condition that the rows
  // bring.
  const bool integraPeloTitulo = Campo(m.cdsCondicoesNota, "INT_CONTABIL_DEV").toString() == u"T";
  for (const QVariantMap &r : linhas) {
    TTituloOrigem o = OrigemDe(r);
    o.Condicao = r.value(QStringLiteral("CONDICAO")).toInt();
    o.DescricaoCondicao = r.value(QStringLiteral("DES_CONDICAO")).toString();
    o.DevolucaoAutomatica = r.value(QStringLiteral("DEVOLUCAO_AUTOMATICA")).toString() == u"S";
    // An advance is settled by a payment, not a devolution, so its open value goes into
    // ValorPagamento alone.
    o.ValorDevolucao = 0;
    o.ValorPagamento = r.value(QStringLiteral("VALOR_DEVOLVER")).toDouble();
    o.IntegraPeloTitulo = integraPeloTitulo;
    // Advances that do not refund automatically are added to the balance as well;
    // BaixaAdiantamentoTroco takes them out again before it turns the rest into a payable.
    m.ValorAdTroco += o.ValorPagamento;
    AdiantamentosTrocoNaTroca.Add(o);
  }
}

// Spreads one return condition over the sale's billed titles. After reading the parameters and the
// titles it makes two passes: aggregated discounts are reopened and devolved whole, then the other
// titles are drawn on in order until the condition's amount is used up. What no title could absorb
// becomes a new difference title. TitulosPagoOuDevolvido carries what was taken over to later
// conditions.
void TNotaFiscalDevolucao::MontaTitulosFaturados(int FatOperacao, TDBXCallback *cbPfMensagem) {
  Srv &m = *dmIntegracaoFinanceiraServer;
  const int empresa = Aplicacao->Empresa(), revenda = Aplicacao->Revenda();
  const QVariantMap parametro =
      LinhaParametro(m.sdsParametro, QStringLiteral("FIN_PARAMETRO"),
                     QStringLiteral("DEVOLUCAO_AUTOMATICA_ABERTOS, TIPO_DEVOLUCAO_AUTOMATICA"), empresa, revenda);
  // Takes effect only together with type 2: CR titles are then left untouched and the amount
  // returned goes to the difference.
  const bool abertos = parametro.value(QStringLiteral("DEVOLUCAO_AUTOMATICA_ABERTOS")).toString() == u"S";
  const QVariant tipoParametro = parametro.value(QStringLiteral("TIPO_DEVOLUCAO_AUTOMATICA"));
  // A parameter that was never filled in counts as type 1.
  const int tipoDevolucao = tipoParametro.isNull() ? 1 : tipoParametro.toInt();
  const QVariantMap veiculos =
      LinhaParametro(m.sdsParametro, QStringLiteral("VEI_PARAMETRO"),
                     QStringLiteral("DESC_AGREGADO_CON_PAG_NOVOS, DESC_AGREGADO_CON_PAG_USADOS"), empresa, revenda);
  // The condition codes that mark an aggregated discount, for new and for used vehicles. An unset
  // parameter is skipped, because as a number it would add code 0 to the list.
  QList<int> agregados;
  for (const char *c : {"DESC_AGREGADO_CON_PAG_NOVOS", "DESC_AGREGADO_CON_PAG_USADOS"})
    if (!veiculos.value(QString::fromLatin1(c)).isNull()) agregados << veiculos.value(QString::fromLatin1(c)).toInt();

  // C draws on the lowest duplicate first and D on the highest; any other value means the
  // customer's titles are not abated. Null is turned into C by the query, and a customer without a
  // row by the default of value().
  const QString ordem = Linha(m.sdsAuxiliar, QStringLiteral("select coalesce(COMO_ABATER_TITULOS_DEVOLUCAO, 'C') as "
                                                            "ORDEM from FAT_CLIENTE where CLIENTE = %1")
                                                 .arg(Campo(m.cdsInformacaoNota, "CLIENTE").toInt()))
                            .value(QStringLiteral("ORDEM"), QStringLiteral("C"))
                            .toString()
                            .trimmed();
  if (ordem != u"C" && ordem != u"D") {
    // A customer whose titles are not abated by a return is still owed what the condition
    // returns: without titles to draw on, all of it is the difference, as for a sale that left no
    // titles of the kind.
    const double valor = Campo(m.cdsCondicoesNota, "VAL_OPERACAO_CONDICAO").toDouble();
    if (Positivo(valor)) AdicionaDiferenca(Coluna::Faturado, valor, cbPfMensagem);
    return;
  }

  // The title is the source invoice's number: that of its vehicle line, else of any of its lines.
  const QString numeroNota = QStringLiteral(
      "coalesce((select max(M2.NUMERO_NOTA_FISCAL) from FAT_MOVIMENTO_CAPA M2 where M2.EMPRESA = MC.EMPRESA and "
      "M2.REVENDA = MC.REVENDA and M2.FATOPERACAO = MC.FATOPERACAO and exists (select 1 from FAT_MOVIMENTO_VEICULO V "
      "where V.EMPRESA = M2.EMPRESA and V.REVENDA = M2.REVENDA and V.NUMERO_NOTA_FISCAL = M2.NUMERO_NOTA_FISCAL and "
      "V.SERIE_NOTA_FISCAL = M2.SERIE_NOTA_FISCAL and V.TIPO_TRANSACAO = M2.TIPO_TRANSACAO and V.CONTADOR = "
      "M2.CONTADOR)), MC.NUMERO_NOTA_FISCAL)");
  // Both halves of the union below use this same list, which keeps their columns equal in number
  // and order.
  const QString colunas = QStringLiteral(
      "FT.EMPRESA, FT.REVENDA, FT.TITULO, FT.DUPLICATA, FT.TIPO, FT.CLIENTE, FT.DEPARTAMENTO, FT.TIPO_COBRANCA, "
      "OC.CONDICAO, CP.DES_CONDICAO as DESCRICAO_CONDICAO, OC.VAL_OPERACAO_CONDICAO as VALOR_CONDICAO, %1 as "
      "VALOR_DEVOLVER, FT.STATUS, FT.CAIXA, FT.BANCO, FT.ORIGEM, FT.OPERACAO")
                              .arg(ValorDevolver(true));
  const QString junta = QStringLiteral(
      " from FAT_MOVIMENTO_CAPA MC join FAT_OPERACAO_CONDICAO OC on OC.EMPRESA = MC.EMPRESA and OC.REVENDA = "
      "MC.REVENDA and OC.OPERACAO = MC.FATOPERACAO join FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = OC.EMPRESA and "
      "CP.CONDICAO = OC.CONDICAO ");
  const QString capa = CapaOrigem(empresa, revenda, FatOperacao);
  // Titles of the sale itself: they share its operation and were made by the same payment
  // condition.
  const QString proprios =
      QStringLiteral("select distinct ") + colunas + junta +
      QStringLiteral("join FIN_TITULO FT on FT.EMPRESA = MC.EMPRESA and FT.REVENDA = MC.REVENDA and FT.OPERACAO = "
                     "MC.OPERACAO and FT.CONDICAO = OC.CONDICAO where %1 and %2 and FT.STATUS <> 'CA' and "
                     "FT.ORIGEM_FORMULA_CUSTEIO is null and CP.TIPO_PAGTO in ('F', 'N') and FT.TITULO = %3")
          .arg(capa, kCondicaoNaoServico, numeroNota);
  // Titles reached by way of an advance: the sale's AD title leads to CR titles of the same
  // customer and proposal, for conditions of type B. They do not carry the sale's operation, so
  // the first query misses them.
  const QString proposta =
      QStringLiteral("select distinct ") + colunas + junta +
      QStringLiteral("join FIN_TITULO AD on AD.EMPRESA = MC.EMPRESA and AD.REVENDA = MC.REVENDA and AD.OPERACAO = "
                     "MC.OPERACAO and AD.TIPO = 'AD' and AD.STATUS <> 'CA' join FIN_TITULO FT on FT.EMPRESA = "
                     "AD.EMPRESA and FT.REVENDA = AD.REVENDA and FT.CLIENTE = AD.CLIENTE and FT.PROPOSTA = "
                     "AD.PROPOSTA and FT.TIPO = 'CR' and FT.STATUS <> 'CA' where %1 and %2 and CP.TIPO_PAGTO = 'B' "
                     "and FT.TITULO = %3")
          .arg(capa, kCondicaoNaoServico, numeroNota);
  // The sort decides which instalment is drawn on first: returning 90 against duplicates 01 and 02
  // of 100 each takes it from 01, or from 02 under D. It also brings rows of one title together,
  // which the comparison with the previous title relies on.
  const QList<QVariantMap> linhas =
      Linhas(m.sdsAuxiliar, QStringLiteral("select * from (") + proprios + QStringLiteral(" union ") + proposta +
                                (ordem == u"D" ? QStringLiteral(") X order by X.TIPO, X.TITULO, X.DUPLICATA DESC")
                                               : QStringLiteral(") X order by X.TIPO, X.TITULO, X.DUPLICATA")));

  const auto cond = [&m](const char *c) { return Campo(m.cdsCondicoesNota, c); };
  // What this condition still has to return; it shrinks as titles give their part.
  double R = cond("VAL_OPERACAO_CONDICAO").toDouble();
  // The return condition's amount used up: a flag of its own, so no amount stands for it.
  bool esgotado = false;
  const bool integraPeloTitulo = cond("INT_CONTABIL_DEV").toString() == u"T";
  // Replaces the sale's condition with the return's own on the planned title. The automatic flag
  // is set here because LancaDevolucaoNota skips titles without it.
  const auto daCondicao = [&](TTituloOrigem &o, const QVariantMap &r) {
    o.Condicao = cond("CONDICAO").toInt();
    o.DescricaoCondicao = cond("DES_CONDICAO").toString();
    o.DevolucaoAutomatica = true;
    o.IntegraPeloTitulo = integraPeloTitulo;
    Q_UNUSED(r);
  };

  // What earlier return conditions already took of a title: the sum of its entries.
  const auto tomadoDe = [this](const TTituloOrigem &o, bool &jaTomado) {
    jaTomado = false;
    double tomado = 0;
    for (int i = 0; i < TitulosPagoOuDevolvido.Count(); ++i) {
      const TTituloPagoOuDevolvido &e = TitulosPagoOuDevolvido.Get(i);
      if (e.Empresa == o.Empresa && e.Revenda == o.Revenda && e.Tipo == o.Tipo && e.Titulo == o.Titulo &&
          e.Duplicata == o.Duplicata && e.Cliente == o.Cliente) {
        jaTomado = true;
        tomado += e.ValorPago + e.ValorDevolvido;
      }
    }
    return tomado;
  };
  // What the title gave under this condition, so that a later one only takes what is left.
  const auto registraTomado = [this](const TTituloOrigem &o) {
    TTituloPagoOuDevolvido e;
    e.Empresa = o.Empresa;
    e.Revenda = o.Revenda;
    e.Tipo = o.Tipo;
    e.Titulo = o.Titulo;
    e.Duplicata = o.Duplicata;
    e.Cliente = o.Cliente;
    e.ValorDevolvido = o.ValorDevolucao;
    e.ValorPago = o.ValorPagamento;
    TitulosPagoOuDevolvido.Add(e);
  };

  bool temAnterior = false;
  TTituloOrigem anterior;
  // Aggregated discounts first: their payments are reversed now and the whole title devolved.
  // Whole is the title's own open value once its payments are reversed, less what an earlier
  // return condition took of it: the condition's value, devolved on each of its instalments,
  // devolved a condition of two instalments twice, and a second return condition devolved the
  // title again. A title met on two condition rows of the sale is the same title.
  for (const QVariantMap &r : linhas) {
    // This pass takes the aggregated discounts; the second one skips exactly these rows.
    if (!agregados.contains(r.value(QStringLiteral("CONDICAO")).toInt())) continue;
    TTituloOrigem o = OrigemDe(r);
    if (temAnterior && MesmaChave(o, anterior)) continue;
    // Unlike the rest of the building, this writes to the database at once. It gives back the sum
    // of the payments reversed, or 0 when there was nothing to reverse or the reference was
    // refused.
    const double estornado =
        EstornaPagamentosTitulo(o.Empresa, o.Revenda, o.Tipo, o.Titulo, o.Cliente, o.Duplicata, cbPfMensagem);
    // The reversed payments count against what the condition has to return.
    R -= estornado;
    daCondicao(o, r);
    o.Status = QStringLiteral("EM");
    o.StatusDevolucao = QStringLiteral("DE");
    bool jaTomado = false;
    // The row was read before the reversal, so its open value does not yet include the payments
    // given back. With 40 open, 60 reversed and nothing taken earlier, 100 is devolved; had an
    // earlier condition taken 30, it would be 70.
    const double aberto = r.value(QStringLiteral("VALOR_DEVOLVER")).toDouble() + estornado - tomadoDe(o, jaTomado);
    // With nothing left the title still enters the plan with zero, and the writer passes over it.
    o.ValorDevolucao = Positivo(aberto) ? aberto : 0;
    o.ValorPagamento = 0;
    registraTomado(o);
    TitulosFatDupFinanADCR.Add(o);
    anterior = o;
    temAnterior = true;
  }

  for (const QVariantMap &r : linhas) {
    if (agregados.contains(r.value(QStringLiteral("CONDICAO")).toInt())) continue;
    TTituloOrigem o = OrigemDe(r);
    // The same title can come once per condition row of the sale; the second row is dropped, or
    // the title would give its value twice.
    if (temAnterior && MesmaChave(o, anterior)) continue;
    const double valorDevolver = r.value(QStringLiteral("VALOR_DEVOLVER")).toDouble();
    bool jaTomado = false;
    const double tomado = tomadoDe(o, jaTomado);
    double resto = 0;
    if (jaTomado) {
      // Nothing is left of this title. The amount taken may exceed the row's value when the first
      // pass also counted payments it had just reversed, which this row, read earlier, does not
      // show.
      if (Igual(valorDevolver, tomado) || tomado > valorDevolver) continue;
      // With 100 open and 60 taken by earlier conditions, 40 is left; the check above guarantees
      // that this is more than the tolerance.
      resto = valorDevolver - tomado;
    }
    daCondicao(o, r);
    // A starting value; the branches below replace it with what the title really gives.
    o.ValorDevolucao = valorDevolver;
    anterior = o;
    temAnterior = true;

    // Three reasons to take nothing: the condition is used up, the title has no open value, or the
    // parameters ask for CR titles to stay open. In the last case a return of 100 passes by a CR
    // title of 100 and ends up in the difference.
    const bool semParte = esgotado || valorDevolver <= kTolerancia ||
                          (tipoDevolucao == 2 && abertos && o.Tipo == u"CR");
    if (semParte) {
      // The title is not dropped here, because a condition of zero may still devolve it further
      // down.
      o.ValorDevolucao = 0;
    } else {
      // Splits the amount taken between the change-in-trade balance, recorded as payment, and the
      // devolution. From 100 with a balance of 30, 30 is paid and 70 devolved, leaving no balance;
      // with a balance of 150 the whole 100 is paid, nothing is devolved and 50 stays for the next
      // title.
      const auto divide = [&](double base) {
        if (m.ValorAdTroco - base > kTolerancia) {
          o.ValorPagamento = base;
          o.ValorDevolucao = 0;
        } else {
          o.ValorDevolucao = base - m.ValorAdTroco;
          o.ValorPagamento = m.ValorAdTroco;
        }
        m.ValorAdTroco -= o.ValorPagamento;
      };
      // The condition covers the title's whole open value, with the tolerance letting 100 cover
      // 100. The amount taken is what earlier conditions left, or everything when none touched the
      // title.
      if (R > valorDevolver - kTolerancia) {
        divide(Positivo(resto) ? resto : valorDevolver);
        // PT when the balance alone settled the title, DE as soon as part of it is devolved.
        o.StatusDevolucao = Positivo(o.ValorPagamento) && !Positivo(o.ValorDevolucao) ? QStringLiteral("PT")
                                                                                        : QStringLiteral("DE");
      } else {
        if (Positivo(resto)) {
          // Never more than this condition still returns.
          divide(std::min(resto, R));
        } else if (m.ValorAdTroco - R > kTolerancia) {
          // The balance covers all that the condition would take, so the title is paid from it and
          // nothing is devolved.
          o.ValorPagamento = R;
          o.ValorDevolucao = 0;
          m.ValorAdTroco -= o.ValorPagamento;
        } else {
          o.ValorDevolucao = R;
          o.ValorPagamento = m.ValorAdTroco;
          m.ValorAdTroco -= o.ValorPagamento;
        }
        const double tomadoAgora = o.ValorDevolucao + o.ValorPagamento;
        // Taking all that was left closes the title as devolved even when the condition is smaller
        // than its open value: with 100 open, 60 taken earlier and 50 to return, 40 is taken,
        // which equals the rest, so the status is DE.
        if ((jaTomado && Igual(tomadoAgora, resto)) || Igual(tomadoAgora, valorDevolver))
          o.StatusDevolucao = QStringLiteral("DE");
        else if (Positivo(o.ValorPagamento))
          o.StatusDevolucao = QStringLiteral("PP");
        else if (Igual(o.ValorDevolucao, SaldoTitulo(o.Empresa, o.Revenda, o.Tipo, o.Titulo, o.Cliente, o.Duplicata)))
          o.StatusDevolucao = QStringLiteral("EM");
        else
          o.StatusDevolucao = QStringLiteral("PP");
      }
      o.HistoricoDevolucao = kHistoricoDevolucao;
      // Only the devolved part is used up. What the balance paid remains to be returned: 100 to
      // return on a title of 100 with a balance of 30 devolves 70 and leaves 30 for the next title
      // or the difference.
      R -= o.ValorDevolucao;
      // From here on the remaining titles get no share, and no difference is planned after the
      // loop.
      if (Igual(R, 0)) esgotado = true;
    }
    // A return condition of nothing at all devolves every open title whole: what earlier
    // conditions left of it (never its open value again). Taken whole, the title is devolved
    // ('DE'). The change-in-trade balance is not added to the first title: devolved past its
    // value, the title held the dealership's debt as a negative balance, and counted it twice
    // while the advance stayed open. The balance is left to the advance's own settlement, which
    // writes what is left of it as a payable.
    if (cond("VAL_OPERACAO_CONDICAO").toDouble() == 0 && tipoDevolucao == 1) {
      // Gives back to the balance what was just drawn for this title, since its payment is cleared
      // below.
      m.ValorAdTroco += o.ValorPagamento;
      if (cond("DEVOLUCAO_AUTOMATICA").toString() == u"S") {
        const bool aberto = o.Status == u"EM" || o.Status == u"PP";
        // Only titles stored as EM or PP are devolved. For a condition of zero, a title with 100
        // open gets 0 from the split above and 100 here; if an earlier condition had taken 60 of
        // it, it gets 40.
        o.ValorDevolucao = aberto ? (jaTomado ? resto : valorDevolver) : 0;
        if (Positivo(o.ValorDevolucao)) {
          o.StatusDevolucao = QStringLiteral("DE");
          o.HistoricoDevolucao = kHistoricoDevolucao;
        }
      }
      o.ValorPagamento = 0;
    }
    // A title that had no share and gave nothing is not recorded, so a later condition meets it as
    // untouched.
    if (!semParte || Positivo(o.ValorDevolucao)) registraTomado(o);
    // Titles that gave nothing are listed too; the writer tests the amounts and skips them.
    TitulosFatDupFinanADCR.Add(o);
  }
  // Returning 150 against a single open title of 100 leaves 50, which becomes a new title.
  if (!esgotado && Positivo(R)) AdicionaDiferenca(Coluna::Faturado, R, cbPfMensagem);
}

// No stored cheque is looked up: the condition's whole amount becomes one new title, due on the
// cheque date that the condition carries.
void TNotaFiscalDevolucao::MontaDiferencaCheque() {
  AdicionaDiferenca(Coluna::Cheque, Campo(dmIntegracaoFinanceiraServer->cdsCondicoesNota, "VAL_OPERACAO_CONDICAO").toDouble(),
                    nullptr);
}

// Plans the whole amount as one title without drawing on existing ones. It goes in under the card
// column, so it falls due on the return's entry date.
void TNotaFiscalDevolucao::MontaDiferencaCondicao(TDBXCallback *cbPfMensagem) {
  const double valor = Campo(dmIntegracaoFinanceiraServer->cdsCondicoesNota, "VAL_OPERACAO_CONDICAO").toDouble();
  if (Positivo(valor)) AdicionaDiferenca(Coluna::Cartao, valor, cbPfMensagem);
}

// Devolves the sale's CT titles up to the condition's amount. Unlike the billed titles it draws on
// no advance balance, and it remembers earlier conditions through the TitulosCartao list itself.
// The query sorts by column position (kind, then duplicate), so moving columns in the select would
// change which instalment is taken first.
void TNotaFiscalDevolucao::MontaTitulosCartao(int FatOperacao) {
  Srv &m = *dmIntegracaoFinanceiraServer;
  const QList<QVariantMap> linhas = Linhas(
      m.sdsAuxiliar,
      QStringLiteral("select distinct FT.EMPRESA, FT.REVENDA, FT.TITULO, FT.DUPLICATA, FT.CLIENTE, FT.TIPO, FT.STATUS, "
                     "FT.OPERACAO, FT.TIPO_COBRANCA, FT.DEPARTAMENTO, FT.BANCO, FT.CAIXA, FT.ORIGEM, %1 as "
                     "VALOR_DEVOLVER from FAT_MOVIMENTO_CAPA MC join FIN_TITULO FT on FT.EMPRESA = MC.EMPRESA and "
                     "FT.REVENDA = MC.REVENDA and FT.OPERACAO = MC.OPERACAO join FAT_OPERACAO_CONDICAO OC on "
                     "OC.EMPRESA = MC.EMPRESA and OC.REVENDA = MC.REVENDA and OC.OPERACAO = MC.FATOPERACAO and "
                     "OC.CONDICAO = FT.CONDICAO join FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = OC.EMPRESA and "
                     "CP.CONDICAO = OC.CONDICAO where %2 and %3 and FT.TIPO = 'CT' and FT.STATUS <> 'CA' and "
                     "FT.ORIGEM_FORMULA_CUSTEIO is null and CP.TIPO_PAGTO in ('T', 'Q') and CP.TIPO_CARTAO = 'C' "
                     "order by 6, 4")
          .arg(ValorDevolver(true), CapaOrigem(Aplicacao->Empresa(), Aplicacao->Revenda(), FatOperacao),
               kCondicaoNaoServico));
  // Without card titles nothing is planned, not even a difference for the amount.
  if (linhas.isEmpty()) return;
  const auto cond = [&m](const char *c) { return Campo(m.cdsCondicoesNota, c); };
  double R = cond("VAL_OPERACAO_CONDICAO").toDouble();
  bool esgotado = false;
  for (const QVariantMap &r : linhas) {
    TTituloOrigem o = OrigemDe(r);
    o.Condicao = cond("CONDICAO").toInt();
    o.DescricaoCondicao = cond("DES_CONDICAO").toString();
    o.DevolucaoAutomatica = true;
    // A later return condition meets the same card titles again: what an earlier one of this
    // return already devolved of a title is not open any more, or the title would give it twice.
    double valorDevolver = r.value(QStringLiteral("VALOR_DEVOLVER")).toDouble();
    for (int i = 0; i < TitulosCartao.Count(); ++i) {
      const TTituloOrigem &antes = TitulosCartao.Get(i);
      // Only entries marked to be devolved count. A title of 100 that gave 60 to an earlier
      // condition has 40 open here.
      if (antes.Devolver && MesmaChave(antes, o)) valorDevolver -= antes.ValorDevolucao;
    }
    if (!esgotado && Positivo(valorDevolver)) {
      o.Devolver = true;
      // The condition ends inside this title. Returning 50 on a title of 80 devolves 50 and keeps
      // the stored status; the flag, not R, then records that nothing is left.
      if (R < valorDevolver - kTolerancia) {
        o.ValorDevolucao = R;
        o.StatusDevolucao = o.Status;
        esgotado = true;
      } else {
        o.ValorDevolucao = valorDevolver;
        // An untouched title (EM) becomes devolved; one that already had movements is closed as
        // PT.
        o.StatusDevolucao = o.Status == u"EM" ? QStringLiteral("DE") : QStringLiteral("PT");
        R -= valorDevolver;
        if (Igual(R, 0)) esgotado = true;
      }
      o.HistoricoDevolucao = kHistoricoDevolucao;
    } else {
      // Listed for completeness but not written: LancaDevolucaoNota asks for Devolver.
      o.Devolver = false;
    }
    TitulosCartao.Add(o);
  }
  // With 100 to return and titles worth 80 in all, the last 20 becomes a difference title.
  if (!esgotado && Positivo(R)) AdicionaDiferenca(Coluna::Cartao, R, nullptr);
}

// Handles the titles that the costing formula created for the sale. They are found by the sale's
// FATOPERACAO, not through its conditions, and the amount of the return condition plays no part: a
// marked title is devolved for its full open value.
void TNotaFiscalDevolucao::MontaTitulosFormulaCusteio(int FatOperacao, TDBXCallback *cbPfMensagem) {
  Srv &m = *dmIntegracaoFinanceiraServer;
  const QList<QVariantMap> linhas = Linhas(
      m.sdsAuxiliar,
      QStringLiteral("select FT.EMPRESA, FT.REVENDA, FT.TITULO, FT.DUPLICATA, FT.CLIENTE, FT.TIPO, FT.STATUS, "
                     "FT.OPERACAO, FT.TIPO_COBRANCA, FT.DEPARTAMENTO, FT.BANCO, FT.CAIXA, FT.ORIGEM, FT.VAL_TITULO, "
                     "FT.EXCLUI_TITULO_NA_DEVOLUCAO, %1 as VALOR_DEVOLVER, coalesce((select sum(P.VAL_PAGAMENTO) "
                     "from FIN_TITULO_PAGAMENTO P where %5), 0) as RECEBIDO from FIN_TITULO FT where FT.EMPRESA = %2 "
                     "and FT.REVENDA = %3 and FT.FATOPERACAO = %4 and FT.STATUS <> 'CA' and FT.ORIGEM_FORMULA_CUSTEIO "
                     "is not null order by FT.TIPO, FT.TITULO, FT.DUPLICATA")
          .arg(ValorDevolver(true))
          .arg(Aplicacao->Empresa())
          .arg(Aplicacao->Revenda())
          .arg(FatOperacao)
          .arg(MesmoTitulo(QStringLiteral("P"))));
  for (const QVariantMap &r : linhas) {
    // The formula line decided at the sale whether its title comes back; unmarked ones stay as
    // they are.
    if (r.value(QStringLiteral("EXCLUI_TITULO_NA_DEVOLUCAO")).toString() != u"S") continue;
    TTituloOrigem o = OrigemDe(r);
    o.DevolucaoAutomatica = true;
    o.ValorDevolucao = r.value(QStringLiteral("VALOR_DEVOLVER")).toDouble();
    o.StatusDevolucao = o.Status == u"EM" ? QStringLiteral("DE") : QStringLiteral("PT");
    // A title with nothing open is listed but not marked, so the writer passes over it; its
    // payments may still come back below.
    if (Positivo(o.ValorDevolucao)) {
      o.Devolver = true;
      o.HistoricoDevolucao = QStringLiteral(
          "Devolução efetuada devido ao fato de ter sido gerado pela fórmula de custeio e a linha da fórmula que gerou "
          "o mesmo, estava com a opção <Devolver título na devolução do veículo> marcada.");
    }
    TitulosFormulaCusteio.Add(o);
    // What was received of the title comes back as a payable: its payments. The value less what
    // is devolved now also counted what an earlier devolution had taken off, which nobody received.
    const double recebido = r.value(QStringLiteral("RECEBIDO")).toDouble();
    // A title of 100 with 40 received is devolved for 60 and gives a payable of 40. The row goes
    // along because the payable takes its customer and origin from it.
    if (Positivo(recebido)) AdicionaDiferenca(Coluna::Formula, recebido, cbPfMensagem, &r);
  }
}

// Plans one new title of the given value; nothing is stored until GravaTituloDiferenca. Col
// decides kind, due date, history and posting. TituloFormula must be given for Coluna::Formula,
// where it is read without a check, and a non-empty Historico replaces the standard text. Returns
// false, with Erro set, when a needed cross reference is refused.
bool TNotaFiscalDevolucao::AdicionaDiferenca(Coluna Col, double Valor, TDBXCallback *cbPfMensagem,
                                             const QVariantMap *TituloFormula, const QString &Historico) {
  Srv &m = *dmIntegracaoFinanceiraServer;
  const auto nota = [&m](const char *c) { return Campo(m.cdsInformacaoNota, c); };
  const auto cond = [&m](const char *c) { return Campo(m.cdsCondicoesNota, c); };
  const bool formula = Col == Coluna::Formula;
  const int empresa = Aplicacao->Empresa(), revenda = Aplicacao->Revenda();
  const TDateTime entradaSaida = CampoData(m.cdsInformacaoNota, "DTA_ENTRADA_SAIDA");

  TTituloDiferenca t;
  t.Empresa = empresa;
  t.Revenda = revenda;
  t.FatOperacao = nota("FATOPERACAO").toInt();
  t.Status = QStringLiteral("EM");
  t.Autorizacao = QStringLiteral("S");
  // A costing title may belong to someone other than the invoice's customer, so its payable goes
  // to the title's own customer.
  t.Cliente = formula ? TituloFormula->value(QStringLiteral("CLIENTE")).toInt() : nota("CLIENTE").toInt();
  t.Operacao = nota("OPERACAO").toInt();
  t.Departamento = nota("DEPARTAMENTO").toInt();
  t.Usuario = nota("USUARIO").toInt();
  t.DataEmissao = t.DataContabil = entradaSaida;
  t.ValorTitulo = Valor;

  // Kind, and the origin the kind brings.
  QString origemDoTipo;
  const int tipoDevolucao = m.TipoDevolucaoAutomatica(empresa, revenda);
  // Costing titles come back as payables. Otherwise an invoice not of type E gives a receivable,
  // except for the change in trade, which follows the parameter like the E invoices: an advance
  // for type 2, a payable for the rest.
  if (formula)
    t.Tipo = QStringLiteral("CP");
  else if (Col != Coluna::Troco && nota("TIPO").toString() != u"E")
    t.Tipo = QStringLiteral("CR");
  else
    t.Tipo = tipoDevolucao == 2 ? QStringLiteral("AD") : QStringLiteral("CP");
  if (Col == Coluna::Cartao || Col == Coluna::Faturado || Col == Coluna::Troco) {
    if (t.Tipo != u"CR") {
      const QString coluna = t.Tipo == u"AD" ? QStringLiteral("ORIGEM_AD") : QStringLiteral("ORIGEM_CP");
      // Advances and payables have an origin of their own in the parameters. When it is null, or
      // the kind is CR, the condition's origin is used further down.
      const QVariant o = LinhaParametro(m.sdsParametro, QStringLiteral("FIN_PARAMETRO"), coluna, empresa, revenda)
                             .value(coluna);
      if (!o.isNull()) origemDoTipo = o.toString();
    }
  }

  // Number.
  if (t.Tipo == u"AD") {
    // Advances are numbered per customer, not by the invoice: the highest AD title plus one, so 41
    // gives 42 and a customer without advances starts at 1.
    t.PagarReceber = QStringLiteral("P");
    t.Titulo = Linha(m.sdsAuxiliarA, QStringLiteral("select max(TITULO) as ULTIMO from FIN_TITULO where EMPRESA = %1 and "
                                                    "REVENDA = %2 and CLIENTE = %3 and TIPO = 'AD'")
                                         .arg(empresa)
                                         .arg(revenda)
                                         .arg(t.Cliente))
                   .value(QStringLiteral("ULTIMO"))
                   .toInt() +
               1;
    t.Duplicata = QStringLiteral("00");
  } else {
    // The other kinds take the invoice's number, and the duplicate tells the titles of one invoice
    // apart.
    t.PagarReceber = t.Tipo == u"CR" ? QStringLiteral("R") : QStringLiteral("P");
    t.Titulo = nota("NUMERO_NOTA_FISCAL").toInt();
    t.Duplicata = ProximaDuplicataDiferenca(t, t.Tipo);
  }

  // Collection type.
  const bool temCaixa = cond("CAIXA").toInt() != 0, temBanco = cond("BANCO").toInt() != 0;
  // The order of the tests matters: the costing title has a fixed type, a cheque keeps the
  // invoice's type if it has one, and an advance looks at the bank while the rest look at the cash
  // desk.
  if (formula)
    t.TipoCobranca = QStringLiteral("S");
  else if (Col == Coluna::Cheque && !nota("TIPO_COBRANCA").toString().trimmed().isEmpty())
    t.TipoCobranca = nota("TIPO_COBRANCA").toString().trimmed();
  else if (t.Tipo == u"AD")
    t.TipoCobranca = temBanco ? QStringLiteral("S") : QStringLiteral("C");
  else
    t.TipoCobranca = temCaixa ? QStringLiteral("C") : QStringLiteral("S");

  if (formula) {
    t.DataVencimento = t.DataUltimaAtualizacao = m.DataAtual;
    t.Historico = QStringLiteral(
        "Título gerado porque na nota fiscal de venda tiveram títulos de bônus e a linha da fórmula que gerou o título "
        "estava com a opção <Devolver título na devolução do veículo> marcada.");
    // The text "null" serves twice: it goes into the insert as it stands, and the reference search
    // reads it as -1.
    t.Banco = t.Caixa = t.Condicao = QStringLiteral("null");
    t.Previsao = QStringLiteral("N");
    t.Origem = TextoOuNulo(TituloFormula->value(QStringLiteral("ORIGEM")));
    t.BasePCC = 0;
  } else {
    if (Col == Coluna::Cheque)
      t.DataVencimento = CampoData(m.cdsCondicoesNota, "DTA_VENCIMENTO_CHEQUE");
    else if (Col == Coluna::Cartao)
      t.DataVencimento = entradaSaida;
    else  // a return without a document date counts from its entry date (not from 30/12/1899)
      t.DataVencimento = runtime::DateOf(nota("DTA_DOCUMENTO").isNull()
                                             ? entradaSaida
                                             : CampoData(m.cdsInformacaoNota, "DTA_DOCUMENTO")) +
                         Campo(m.cdsCondicaoDias, "QUANTIDADE_DIAS").toInt();
    // A history given by the caller wins; the change-in-trade payable uses this to name its
    // advance.
    if (!Historico.isEmpty())
      t.Historico = Historico;
    else if (Col == Coluna::Faturado)
      t.Historico = QStringLiteral("Título gerado no processo de devolução automática da Nota Fiscal %1 operação %2. ")
                        .arg(nota("NUMERO_NOTA_FISCAL").toString(), nota("FATOPERACAO").toString());
    else
      t.Historico = QStringLiteral("Título gerado no processo de devolução automática.");
    t.Banco = temBanco ? QString::number(cond("BANCO").toInt()) : QStringLiteral("null");
    t.Caixa = temCaixa ? QString::number(cond("CAIXA").toInt()) : QStringLiteral("null");
    const QString previsao = nota("PREVISAO").toString().trimmed();
    t.Previsao = previsao.isEmpty() ? QStringLiteral("N") : previsao;
    // The origin found for the kind goes before the condition's own.
    t.Origem = !origemDoTipo.isEmpty() ? origemDoTipo : TextoOuNulo(cond("ORIGEM"));
    t.DataUltimaAtualizacao = entradaSaida;
    t.Condicao = cond("CONDICAO").isNull() ? QStringLiteral("null") : QString::number(cond("CONDICAO").toInt());
    // The withholding base in the title's share of the invoice.
    if (m.incide_pis_st == u"S" || m.incide_cofins_st == u"S" || m.incide_csll == u"S") {
      double base = nota("VAL_BASE_PIS_SUBTRIBUTA").toDouble();
      // The COFINS base stands in when the invoice has no PIS base.
      if (base <= 0) base = nota("VAL_BASE_COFINS_SUBTRIBUTA").toDouble();
      const double total = nota("TOT_NOTA_FISCAL").toDouble();
      // The title carries its share of the base: a title of 500 on an invoice of 1000 with a base
      // of 800 gets 400. The test on the total also keeps the division from zero.
      if (base > 0 && total > 0) t.BasePCC = ZynUtils::ArredondaSimples(-2, t.ValorTitulo / total * base);
    }
  }
  // Only billed and change-in-trade differences follow the condition's posting flag; card and
  // cheque differences are stored without a posting.
  t.IntegraPeloTitulo = (Col == Coluna::Faturado || Col == Coluna::Troco) &&
                        cond("INT_CONTABIL_DEV").toString() == u"T";
  // This value makes GravaTituloDiferenca leave the reference columns out and skip the posting.
  t.RefCruzada = QStringLiteral("null");
  if (formula || t.IntegraPeloTitulo) {
    int revendaRef = 0;
    QString texto;
    // The reference is looked up while planning, so a refusal shows before the title is in the
    // list. A costing title is searched with fixed type and collection code and without cash desk
    // or bank.
    const int ref = m.dmIntegracaoContabil.BuscaRefCruzada(
        t.Empresa, t.Revenda, formula ? -1 : NumeroOuMenosUm(t.Caixa), formula ? -1 : NumeroOuMenosUm(t.Banco),
        NumeroOuMenosUm(t.Origem), formula ? QStringLiteral("CP") : t.Tipo, QStringLiteral("LC"),
        formula ? QStringLiteral("S") : t.TipoCobranca, revendaRef, texto, cbPfMensagem, true, t.PagarReceber);
    // A title that could not be posted is not planned.
    if (ref == -1) {
      m.Erro = true;
      return false;
    }
    t.RefCruzada = QString::number(ref);
    t.RevendaRefCruzada = revendaRef;
  }
  TitulosDiferenca.Add(t);
  return true;
}

// Gives the first free duplicate, filling gaps: with 01 and 03 stored the answer is 02. Only
// stored titles are seen, so two differences planned in a row can get the same number;
// LancaDevolucaoNota moves the second one on.
QString TNotaFiscalDevolucao::ProximaDuplicataDiferenca(const TTituloDiferenca &Titulo, const QString &Tipo) {
  Srv &m = *dmIntegracaoFinanceiraServer;
  const int numero = Campo(m.cdsInformacaoNota, "NUMERO_NOTA_FISCAL").toInt();
  const int cliente = Campo(m.cdsInformacaoNota, "CLIENTE").toInt();
  Q_UNUSED(Titulo);
  // The numbers in use, read once.
  QSet<QString> usadas;
  for (const QVariantMap &r :
       Linhas(m.sdsAuxiliarA, QStringLiteral("select DUPLICATA from FIN_TITULO where EMPRESA = %1 and REVENDA = %2 and "
                                             "TITULO = %3 and TIPO = %4 and CLIENTE = %5")
                                  .arg(Aplicacao->Empresa())
                                  .arg(Aplicacao->Revenda())
                                  .arg(numero)
                                  .arg(Srv::TextoSQL(Tipo))
                                  .arg(cliente)))
    usadas.insert(r.value(QStringLiteral("DUPLICATA")).toString().trimmed());
  // Counting starts at 1, so 00, the duplicate planned for advances, is not given here.
  int n = 1;
  while (usadas.contains(Dois(n))) ++n;
  return Dois(n);
}

// The title's balance as stored at this moment: value less payments and devolutions. What the plan
// has taken but not yet written is not part of it.
double TNotaFiscalDevolucao::SaldoTitulo(int Empresa, int Revenda, const QString &Tipo, int Titulo, int Cliente,
                                         const QString &Duplicata) {
  static const QStringList kTipos{QStringLiteral("CR"), QStringLiteral("CP"), QStringLiteral("CH"),
                                  QStringLiteral("AD"), QStringLiteral("CT")};
  // Kinds outside this list have no balance, and no query is run for them.
  if (!kTipos.contains(Tipo)) return 0;
  QString sql = QStringLiteral("select coalesce(FT.VAL_TITULO, 0) - coalesce((select sum(P.VAL_PAGAMENTO) from "
                               "FIN_TITULO_PAGAMENTO P where %1), 0) - coalesce((select sum(D.VAL_DEVOLUCAO) from "
                               "FIN_DEVOLUCAO D where %2), 0)")
                    .arg(MesmoTitulo(QStringLiteral("P")), MesmoTitulo(QStringLiteral("D")));
  // Cheques have a second devolution table, which must be taken off as well.
  if (Tipo == u"CH")
    sql += QStringLiteral(" - coalesce((select sum(DC.VAL_DEVOLUCAO) from FIN_DEVOLUCAO_CHEQUE DC where %1), 0)")
               .arg(MesmoTitulo(QStringLiteral("DC")));
  sql += QStringLiteral(" as SALDO from FIN_TITULO FT where ") +
         OndeTitulo(QStringLiteral("FT"), Empresa, Revenda, Titulo, Duplicata, Cliente, Tipo);
  return Linha(dmIntegracaoFinanceiraServer->sdsAuxiliarA, sql).value(QStringLiteral("SALDO")).toDouble();
}

// Reopens a paid title with one counter-entry instead of deleting its payments: payments of 40 and
// 20 get a further entry of -60, so they sum to zero and the full value is open again. The steps
// are reference, new operation, payment, status, posting. Returns the amount reversed.
double TNotaFiscalDevolucao::EstornaPagamentosTitulo(int Empresa, int Revenda, const QString &Tipo, int Titulo,
                                                     int Cliente, const QString &Duplicata,
                                                     TDBXCallback *cbPfMensagem) {
  Srv &m = *dmIntegracaoFinanceiraServer;
  const QString onde = OndeTitulo(QString(), Empresa, Revenda, Titulo, Duplicata, Cliente, Tipo);
  const QVariantMap titulo =
      Linha(m.sdsAuxiliarA, QStringLiteral("select STATUS, OPERACAO, ORIGEM from FIN_TITULO where ") + onde);
  const QString status = titulo.value(QStringLiteral("STATUS")).toString();
  // Only titles paid in full or in part have something to reverse; for any other status nothing is
  // written.
  if (status != u"PT" && status != u"PP") return 0;
  // One row gives the total to reverse, the last payment number, which the new entry continues,
  // and a department to file it under.
  const QVariantMap pagos = Linha(m.sdsAuxiliarA, QStringLiteral("select sum(VAL_PAGAMENTO) as SOMA, max(NRO_PAGAMENTO) "
                                                                 "as ULTIMO, max(DEPARTAMENTO) as DEPARTAMENTO from "
                                                                 "FIN_TITULO_PAGAMENTO where ") +
                                                      onde);
  const double soma = pagos.value(QStringLiteral("SOMA")).toDouble();
  int revendaRef = 0;
  QString texto;
  const int ref = m.dmIntegracaoContabil.BuscaRefCruzada(
      Empresa, Revenda, -1, -1, NumeroOuMenosUm(titulo.value(QStringLiteral("ORIGEM"))), QStringLiteral("CR"),
      QStringLiteral("ES"), QStringLiteral("P"), revendaRef, texto, cbPfMensagem, true, QString());
  // No reference, no reversal: nothing is written for the title.
  if (ref == -1) {
    m.Erro = true;
    return 0;
  }
  const int usuario = Aplicacao->Usuario();
  const TDateTime data = Aplicacao->DataProcessamento();
  // The name chooses how dates are written in SQL, so an unset one needs a default.
  const QString bancoDados = Aplicacao->BancoDados().isEmpty() ? QStringLiteral("INTERBASE") : Aplicacao->BancoDados();
  const int operacao = int(m.ProximoNumeroTran(Empresa, Revenda, QStringLiteral("GER_OPERACAO"), QStringLiteral("OPERACAO")));
  // Runs the command directly, not through ExecutaGravacao, so an exception from the database goes
  // on to the caller.
  const auto executa = [&m](const QString &Comando) {
    m.sdsIntegraFinanceiro.SetCommandText(Comando);
    m.sdsIntegraFinanceiro.ExecSQL(true);
  };
  // The operation is stored before the payment that refers to it.
  executa(QStringLiteral("insert into GER_OPERACAO (EMPRESA, REVENDA, OPERACAO, DTA_OPERACAO, DES_OPERACAO, USUARIO) "
                         "values (%1, %2, %3, %4, 'Operacao Financeira', %5)")
              .arg(Empresa)
              .arg(Revenda)
              .arg(operacao)
              .arg(Srv::DataSQL(bancoDados, data))
              .arg(usuario));
  const QString dia = Srv::DataSQL(bancoDados, data);
  const QVariant departamento = pagos.value(QStringLiteral("DEPARTAMENTO"));
  // The values follow the column list of the insert below by position; a change to one needs the
  // same change in the other.
  const QStringList valores{QString::number(Empresa), QString::number(Revenda), QString::number(Titulo),
                            Srv::TextoSQL(Duplicata), QString::number(Cliente), Srv::TextoSQL(Tipo),
                            QString::number(pagos.value(QStringLiteral("ULTIMO")).toInt() + 1),
                            departamento.isNull() ? QStringLiteral("null") : QString::number(departamento.toInt()),
                            QString::number(usuario), QStringLiteral("'P'"), dia, dia, Srv::ValorSQL(-soma),
                            QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                            QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                            QStringLiteral("0.00"), QString::number(Revenda), QStringLiteral("'EN'"),
                            QString::number(operacao), QString::number(revendaRef), QString::number(ref),
                            QStringLiteral("1")};
  executa(QStringLiteral("insert into FIN_TITULO_PAGAMENTO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, "
                         "NRO_PAGAMENTO, DEPARTAMENTO, USUARIO, TIPO_COBRANCA, DTA_PAGAMENTO, DTA_CONTABIL, "
                         "VAL_PAGAMENTO, VAL_ACRESCIMO, VAL_DESCONTO, VAL_MULTA, VAL_CONTRIBUICAO, VAL_FLOOR_PLAN, "
                         "VAL_HOLD_BACK, VAL_BONUS, REVENDA_PAGAMENTO, TIPO_TRANSACAO, OPERACAO, REVENDA_REFCRUZADA, "
                         "REFCRUZADA, LCTO_ESTORNO) values (") +
          valores.join(QStringLiteral(", ")) + u')');
  // With the payments cancelled out the title counts as open again, which the first pass of
  // MontaTitulosFaturados assumes for its plan.
  executa(QStringLiteral("update FIN_TITULO set STATUS = 'EM' where ") + onde);
  // Links the new operation with the one that created the title. A refusal sets Erro, but the
  // reversed sum is still returned because the entry has been written.
  if (!m.dmIntegracaoContabil.LancaContabilidade(QStringLiteral("EP"), *m.sdsIntegraFinanceiro.SQLConnection, Empresa,
                                                 Revenda, operacao, titulo.value(QStringLiteral("OPERACAO")).toInt(),
                                                 usuario, cbPfMensagem, QStringLiteral("null"), QStringLiteral("0"), 0,
                                                 QString(), 0, QString()))
    m.Erro = true;
  return soma;
}

// --- writing -------------------------------------------------------------------------------------

namespace {

// Shorthand for the writers; it needs the plan to be set.
Srv &Modulo() { return *NotaFiscalDevolucao->dmIntegracaoFinanceiraServer; }

// A payment on account of the origin on the return's date and user, marked with the return that
// wrote it (its cancellation takes back its own payments, not another return's of the same day);
// Operacao -1 and RefCruzada -1 leave their columns out.
QString ComandoPagamentoOrigem(const TTituloOrigem &o, double Valor, const QString &BancoDados, int Operacao,
                               int RevendaRefCruzada, int RefCruzada) {
  // Builds the text only and leaves running it to the caller. The payment number is read here, so
  // the command should be executed before another one is built for the same title.
  Srv &m = Modulo();
  const QString onde = OndeTitulo(QString(), o.Empresa, o.Revenda, o.Titulo, o.Duplicata, o.Cliente, o.Tipo);
  const int nro = m.ProximoPagamento(onde);
  const QString data = Srv::DataSQL(BancoDados, runtime::DateOf(m.DataDevolucao));
  const QVariant usuario = Campo(m.cdsInformacaoNota, "USUARIO");
  QString colunas = QStringLiteral(
      "EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, TIPO_COBRANCA, USUARIO, NRO_PAGAMENTO, DEPARTAMENTO, "
      "DTA_PAGAMENTO, DTA_CONTABIL, VAL_PAGAMENTO, VAL_ACRESCIMO, VAL_DESCONTO, VAL_MULTA, VAL_HOLD_BACK, "
      "VAL_CONTRIBUICAO, VAL_FLOOR_PLAN, VAL_BONUS, REVENDA_PAGAMENTO, FATOPERACAO_DEVOLUCAO");
  QStringList valores{QString::number(o.Empresa), QString::number(o.Revenda), QString::number(o.Titulo),
                      Srv::TextoSQL(o.Duplicata), QString::number(o.Cliente), Srv::TextoSQL(o.Tipo),
                      QStringLiteral("'P'"), usuario.isNull() ? QStringLiteral("null") : QString::number(usuario.toInt()),
                      QString::number(nro), QString::number(o.Departamento), data, data, Srv::ValorSQL(Valor)};
  // Seven zeros for the amounts from VAL_ACRESCIMO to VAL_BONUS; adding or removing such a column
  // changes this count.
  for (int i = 0; i < 7; ++i) valores << QStringLiteral("0.00");
  const QVariant devolucao = Campo(m.cdsInformacaoNota, "FATOPERACAO");
  valores << QString::number(o.Revenda)
          << (devolucao.isNull() ? QStringLiteral("null") : QString::number(devolucao.toInt()));
  // Each optional column is added together with its value, which keeps the two lists in step.
  if (Operacao != -1) {
    colunas += QStringLiteral(", OPERACAO");
    valores << QString::number(Operacao);
  }
  if (RefCruzada != -1) {
    colunas += QStringLiteral(", REVENDA_REFCRUZADA, REFCRUZADA");
    valores << QString::number(RevendaRefCruzada) << QString::number(RefCruzada);
  }
  return QStringLiteral("insert into FIN_TITULO_PAGAMENTO (%1) values (%2)").arg(colunas, valores.join(QStringLiteral(", ")));
}

// Failure shows in the module's Erro, not in the number returned, so the callers test Erro before
// using it.
int NovaOperacao(int Empresa, int Revenda, const QString &BancoDados, TDBXCallback *cbPfMensagem) {
  UAplicacao::TAplicacao *a = NotaFiscalDevolucao->Aplicacao;
  return Modulo().GeraOperacaoFinanceira(Empresa, Revenda, BancoDados, a->Usuario(), a->DataProcessamento(),
                                         cbPfMensagem);
}

// The posting of a payment ("P") or devolution ("D", "DN") of an origin title; a refused posting
// sets Erro.
void LancaOrigem(const QString &Tipo, const TTituloOrigem &o, int Operacao, int RefCruzada, TDBXCallback *cbPfMensagem) {
  Srv &m = Modulo();
  if (!m.dmIntegracaoContabil.LancaContabilidade(Tipo, *m.sdsIntegraFinanceiro.SQLConnection, o.Empresa, o.Revenda,
                                                 Operacao, o.Operacao, NotaFiscalDevolucao->Aplicacao->Usuario(),
                                                 cbPfMensagem, QStringLiteral("null"), QStringLiteral("0"), 0,
                                                 o.Duplicata, RefCruzada, QString::number(o.Titulo)))
    m.Erro = true;
}

// The payment of an origin posted per title: its cross reference ("PG", code "P") first, then a
// new operation, the payment under both and the posting "P". False when the reference was
// refused or Erro was already set: nothing is written then.
bool PagamentoContabil(const TTituloOrigem &o, const QString &BancoDados, TDBXCallback *cbPfMensagem,
                       const QString &PagarReceber) {
  Srv &m = Modulo();
  int revendaRef = 0;
  QString texto;
  const int ref = m.dmIntegracaoContabil.BuscaRefCruzada(o.Empresa, o.Revenda, -1, -1, NumeroOuMenosUm(o.Origem),
                                                         o.Tipo, QStringLiteral("PG"), QStringLiteral("P"), revendaRef,
                                                         texto, cbPfMensagem, true, PagarReceber);
  if (ref == -1 || m.Erro) {
    m.Erro = true;
    return false;
  }
  const int operacao = NovaOperacao(o.Empresa, o.Revenda, BancoDados, cbPfMensagem);
  // The posting follows only when the payment was written.
  if (!m.Erro &&
      m.ExecutaGravacao(ComandoPagamentoOrigem(o, o.ValorPagamento, BancoDados, operacao, revendaRef, ref)))
    LancaOrigem(QStringLiteral("P"), o, operacao, ref, cbPfMensagem);
  // True says that the reference was found and the write was tried; whether it worked is told by
  // Erro.
  return true;
}

}  // namespace

// Pays off one advance with its full open value and marks it PT. On the call with Ultimo set, what
// the sale's titles did not use of the pooled balance becomes a payable to the customer.
void TTituloOrigem::BaixaAdiantamentoTroco(const QString &BancoDados, TDBXCallback *cbPfMensagem, bool Ultimo) {
  Srv &m = Modulo();
  const QString onde = OndeTitulo(QString(), Empresa, Revenda, Titulo, Duplicata, Cliente, Tipo);
  if (Positivo(ValorPagamento)) {
    if (IntegraPeloTitulo) {
      // After a refusal the status stays as it was, and the balance is not turned into a title.
      if (!PagamentoContabil(*this, BancoDados, cbPfMensagem, QStringLiteral("P"))) return;
    } else {
      // Even without a posting the payment gets an operation of its own; the -1 leaves the
      // reference columns out.
      const int operacao = NovaOperacao(Empresa, Revenda, BancoDados, cbPfMensagem);
      if (!m.Erro) m.ExecutaGravacao(ComandoPagamentoOrigem(*this, ValorPagamento, BancoDados, operacao, 0, -1));
    }
    if (!m.Erro)
      m.ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = 'PT', DTA_ULTIMA_ALTERACAO = %1 where ")
                            .arg(Srv::DataSQL(BancoDados, m.DataAtual)) +
                        onde);
  }
  if (m.Erro || !Ultimo) return;
  // The balance pools every advance of the sale, but one that does not refund automatically stays
  // open and still owes its value: only what is left beyond it comes back as the payable.
  double sobra = m.ValorAdTroco;
  const TListaTitulosOrigem &adiantamentos = NotaFiscalDevolucao->AdiantamentosTrocoNaTroca;
  // Two advances of 200 and 100 pool 300. If the one of 100 does not refund automatically and no
  // title drew on the balance, 200 comes back as a payable; if titles had used 250, nothing would
  // be left to pay.
  for (int i = 0; i < adiantamentos.Count(); ++i)
    if (!adiantamentos.Get(i).DevolucaoAutomatica) sobra -= adiantamentos.Get(i).ValorPagamento;
  // The new title joins TitulosDiferenca during the writing, which is why that list is worked
  // through last.
  if (Positivo(sobra))
    NotaFiscalDevolucao->AdicionaDiferenca(
        TNotaFiscalDevolucao::Coluna::Troco, sobra, cbPfMensagem, nullptr,
        QStringLiteral("Título gerado no processo de devolução automática referente ao adiantamento de troco na troca "
                       "%1 - %2")
            .arg(QString::number(Titulo), Duplicata));
}

// Records the part of a billed title that the change-in-trade balance pays and stores the status
// chosen while planning. If the title is also devolved, GravaDevolucao runs after this and stores
// the same status.
void TTituloOrigem::GravaPagamento(const QString &BancoDados, TDBXCallback *cbPfMensagem) {
  Srv &m = Modulo();
  const QString onde = OndeTitulo(QString(), Empresa, Revenda, Titulo, Duplicata, Cliente, Tipo);
  if (IntegraPeloTitulo) {
    if (!PagamentoContabil(*this, BancoDados, cbPfMensagem, QString())) return;
  } else {
    // Without a posting the payment carries neither operation nor reference.
    m.ExecutaGravacao(ComandoPagamentoOrigem(*this, ValorPagamento, BancoDados, -1, 0, -1));
  }
  if (!m.Erro)
    m.ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = %1, DTA_ULTIMA_ALTERACAO = %2 where ")
                          .arg(Srv::TextoSQL(StatusDevolucao), Srv::DataSQL(BancoDados, m.DataAtual)) +
                      onde);
}

// Stores a devolution, posts it when asked, updates the title and removes the return's link to the
// source operation. PorFormula forces the posting whatever IntegraPeloTitulo says. Operacao -1
// means that the caller has no operation to use. Once Erro is set, the remaining steps are
// skipped.
void TTituloOrigem::GravaDevolucao(const QString &BancoDados, TDBXCallback *cbPfMensagem, bool PorFormula,
                                   int Operacao) {
  Srv &m = Modulo();
  const QString onde = OndeTitulo(QString(), Empresa, Revenda, Titulo, Duplicata, Cliente, Tipo);
  // Devolutions are numbered within the title; the first one finds no maximum and gets 1.
  const int nro = Linha(m.sdsAuxiliarA, QStringLiteral("select max(NRO_DEVOLUCAO) as ULTIMO from FIN_DEVOLUCAO where ") +
                                            onde)
                      .value(QStringLiteral("ULTIMO"))
                      .toInt() +
                  1;
  const QVariant usuario = Campo(m.cdsInformacaoNota, "USUARIO");
  // A function, because the operation number is known only after the reference has been accepted.
  const auto devolucao = [&](const QString &OperacaoTexto) {
    return QStringLiteral("insert into FIN_DEVOLUCAO (EMPRESA, REVENDA, TITULO, DUPLICATA, CLIENTE, TIPO, USUARIO, "
                          "NRO_DEVOLUCAO, DTA_DEVOLUCAO, VAL_DEVOLUCAO, HISTORICO, OPERACAO) values (%1, %2, %3, %4, "
                          "%5, %6, %7, %8, %9, %10, %11, %12)")
        .arg(QString::number(Empresa), QString::number(Revenda), QString::number(Titulo), Srv::TextoSQL(Duplicata),
             QString::number(Cliente), Srv::TextoSQL(Tipo),
             usuario.isNull() ? QStringLiteral("null") : QString::number(usuario.toInt()), QString::number(nro),
             Srv::DataSQL(BancoDados, runtime::DateOf(m.DataDevolucao)))
        .arg(Srv::ValorSQL(ValorDevolucao),
             Srv::TextoSQL(QStringLiteral("Nota Fiscal Devolução: %1\r\n%2")
                               .arg(QString::number(m.NotaDevolucao), HistoricoDevolucao)),
             OperacaoTexto);
  };
  if (PorFormula || IntegraPeloTitulo) {
    int revendaRef = 0;
    QString texto;
    const int ref = m.dmIntegracaoContabil.BuscaRefCruzada(
        Empresa, Revenda, NumeroOuMenosUm(Caixa), NumeroOuMenosUm(Banco), NumeroOuMenosUm(Origem), Tipo,
        QStringLiteral("DV"), TipoCobranca, revendaRef, texto, cbPfMensagem, true, QString());
    // The search comes before the insert, so a refusal leaves the title as it was.
    if (ref == -1 || m.Erro) {
      m.Erro = true;
      return;
    }
    // A given operation is reused and posted as DN; otherwise a new one is made and posted as D.
    const int operacao = Operacao == -1 ? NovaOperacao(Empresa, Revenda, BancoDados, cbPfMensagem) : Operacao;
    if (!m.Erro && m.ExecutaGravacao(devolucao(QString::number(operacao))))
      LancaOrigem(Operacao == -1 ? QStringLiteral("D") : QStringLiteral("DN"), *this, operacao, ref, cbPfMensagem);
  } else {
    // Without a posting no operation is created: the column takes the caller's number or null.
    m.ExecutaGravacao(devolucao(Operacao == -1 ? QStringLiteral("null") : QString::number(Operacao)));
  }
  if (m.Erro) return;
  if (!m.ExecutaGravacao(QStringLiteral("update FIN_TITULO set STATUS = %1, DTA_ULTIMA_ALTERACAO = %2 where ")
                             .arg(Srv::TextoSQL(StatusDevolucao), Srv::DataSQL(BancoDados, m.DataAtual)) +
                         onde))
    return;
  UAplicacao::TAplicacao *a = NotaFiscalDevolucao->Aplicacao;
  // The return knows its source invoice by FATOPERACAO_ORIGINAL, while the link table is keyed by
  // the operation, so that has to be looked up.
  const QVariant operacaoOrigem =
      Linha(m.sdsAuxiliarA, QStringLiteral("select OPERACAO from FAT_MOVIMENTO_CAPA where EMPRESA = %1 and "
                                           "REVENDA = %2 and FATOPERACAO = %3")
                                .arg(a->Empresa())
                                .arg(a->Revenda())
                                .arg(Campo(m.cdsInformacaoNota, "FATOPERACAO_ORIGINAL").toInt()))
          .value(QStringLiteral("OPERACAO"));
  // Without a source operation there is no link to remove; the devolution itself is already
  // complete.
  if (operacaoOrigem.isNull()) return;
  // The condition names the return and the source operation, not the title, so repeating it for
  // the next title of the same return does no harm.
  m.ExecutaGravacao(QStringLiteral("delete from FIN_TITULO_ORIGEM where EMPRESA = %1 and REVENDA = %2 and FATOPERACAO "
                                   "= %3 and OPERACAO = %4")
                        .arg(a->Empresa())
                        .arg(a->Revenda())
                        .arg(Campo(m.cdsInformacaoNota, "FATOPERACAO").toInt())
                        .arg(operacaoOrigem.toInt()));
}

// Takes the highest stored duplicate plus one and leaves gaps alone: 01 and 03 give 04, and no
// title gives 01. The maximum is taken over text, which works because of the leading zero: 09
// sorts before 10.
QString TNotaFiscalDevolucao::ProximaDuplicataTitulo(const TTituloDiferenca &Titulo) {
  const QString maior =
          Linha(dmIntegracaoFinanceiraServer->sdsAuxiliarA,
                  QStringLiteral("select max(DUPLICATA) as MAIOR from FIN_TITULO where EMPRESA = %1 and REVENDA = %2 "
                                 "and TITULO = %3 and TIPO = %4 and CLIENTE = %5")
                      .arg(Titulo.Empresa)
                      .arg(Titulo.Revenda)
                      .arg(Titulo.Titulo)
                      .arg(Srv::TextoSQL(Titulo.Tipo.trimmed()))
                      .arg(Titulo.Cliente))
                .value(QStringLiteral("MAIOR"))
                .toString()
                .trimmed();
  return Dois((maior.isEmpty() ? 0 : maior.toInt()) + 1);
}

// Stores one planned title and, when it has a cross reference, posts it. Bank and cash desk are
// written as null even if the plan holds them, since they served the reference search.
void TNotaFiscalDevolucao::GravaTituloDiferenca(const TTituloDiferenca &Titulo, const QString &BancoDados,
                                                TDBXCallback *cbPfMensagem) {
  Srv &m = *dmIntegracaoFinanceiraServer;
  const TTituloDiferenca &t = Titulo;
  // Read again at the moment of writing, because titles stored since the planning, earlier ones of
  // this same list included, may have used the planned number.
  const QString duplicata = ProximaDuplicataTitulo(t);
  // Decides two things together: whether the reference columns are written and whether the title
  // is posted.
  const bool comRef = NumeroOuNulo(t.RefCruzada) != u"null";
  QString colunas = QStringLiteral(
      "EMPRESA, REVENDA, FATOPERACAO, TIPO, PAGAR_RECEBER, TITULO, DUPLICATA, VAL_TITULO, TIPO_COBRANCA, AUTORIZACAO, "
      "STATUS, CLIENTE, OPERACAO, DEPARTAMENTO, USUARIO, DTA_EMISSAO, DTA_CONTABIL, DTA_VENCIMENTO, HISTORICO, BANCO, "
      "CAIXA, PREVISAO, ORIGEM, CONDICAO, BASE_PCC, DTA_ULTIMA_ALTERACAO");
  QStringList valores{QString::number(t.Empresa), QString::number(t.Revenda), QString::number(t.FatOperacao),
                      Srv::TextoSQL(t.Tipo.trimmed()), Srv::TextoSQL(t.PagarReceber), QString::number(t.Titulo),
                      // The plan's collection type serves only its cross reference: the title is
                      // written on account.
                      Srv::TextoSQL(duplicata), Srv::ValorSQL(t.ValorTitulo), QStringLiteral("'P'"),
                      Srv::TextoSQL(t.Autorizacao), Srv::TextoSQL(t.Status), QString::number(t.Cliente),
                      QString::number(t.Operacao), QString::number(t.Departamento), QString::number(t.Usuario),
                      Srv::DataSQL(BancoDados, t.DataEmissao), Srv::DataSQL(BancoDados, t.DataContabil),
                      Srv::DataSQL(BancoDados, t.DataVencimento), Srv::TextoSQL(t.Historico), QStringLiteral("null"),
                      QStringLiteral("null"), Srv::TextoSQL(t.Previsao), NumeroOuNulo(t.Origem),
                      NumeroOuNulo(t.Condicao), Srv::ValorSQL(t.BasePCC),
                      Srv::DataSQL(BancoDados, t.DataUltimaAtualizacao)};
  if (comRef) {
    colunas += QStringLiteral(", REFCRUZADA, REVENDA_REFCRUZADA");
    valores << NumeroOuNulo(t.RefCruzada) << QString::number(t.RevendaRefCruzada);
  }
  // Not guarded: a title that cannot be written ends the application of the plan.
  m.sdsIntegraFinanceiro.SetCommandText(
      QStringLiteral("insert into FIN_TITULO (%1) values (%2)").arg(colunas, valores.join(QStringLiteral(", "))));
  m.sdsIntegraFinanceiro.ExecSQL(true);
  // A title without a reference has nothing to post; being stored is enough.
  if (!comRef) return;
  // The posting names the duplicate written, which may differ from the planned one when the
  // stored numbers have gaps.
  if (!m.dmIntegracaoContabil.LancaContabilidade(t.Tipo == u"AD" ? QStringLiteral("A") : QStringLiteral("L"),
                                                 *m.sdsIntegraFinanceiro.SQLConnection, t.Empresa, t.Revenda,
                                                 t.Operacao, t.Operacao, Aplicacao->Usuario(), cbPfMensagem,
                                                 QStringLiteral("null"), runtime::DateTimeToStr(t.DataContabil), 0,
                                                 duplicata, 0, QString()))
    m.Erro = true;
}

}  // namespace UNotaFiscalDevolucao

// --- the module's door ---------------------------------------------------------------------------

void TdmIntegracaoFinanceiraServer::LancaDevolucaoNota(int, int, int, int Operacao, const QString &BancoDados,
                                                       const QString &, TDBXCallback *cbPfMensagem) {
  using namespace UNotaFiscalDevolucao;
  // Applies the plan in a fixed order: advances, billed titles, card titles, costing titles,
  // differences. The advances come first because settling the last one may add a difference.
  // Without a plan there is nothing to do.
  TNotaFiscalDevolucao *plano = NotaFiscalDevolucao;
  if (!plano) return;
  try {
    // The balance's payable is written once, with the last advance settled: the list's last may
    // be one that does not refund automatically and is never settled here.
    TListaTitulosOrigem &troco = plano->AdiantamentosTrocoNaTroca;
    // Stays -1 when no advance refunds automatically; the loop below then does not run and no
    // balance payable arises.
    int ultimo = -1;
    for (int i = 0; i < troco.Count(); ++i)
      if (troco.Get(i).DevolucaoAutomatica) ultimo = i;
    for (int i = 0; i <= ultimo; ++i)
      if (troco.Get(i).DevolucaoAutomatica) troco.Get(i).BaixaAdiantamentoTroco(BancoDados, cbPfMensagem, i == ultimo);
    TListaTitulosOrigem &faturados = plano->TitulosFatDupFinanADCR;
    for (int i = 0; i < faturados.Count(); ++i) {
      TTituloOrigem &o = faturados.Get(i);
      if (!o.DevolucaoAutomatica) continue;
      // A title can need both steps: of 100, 30 may be paid from the balance and 70 devolved.
      // Titles planned with zero amounts need neither.
      if (Positivo(o.ValorPagamento)) o.GravaPagamento(BancoDados, cbPfMensagem);
      // Only the billed titles use the caller's operation; card and costing titles pass -1.
      if (Positivo(o.ValorDevolucao)) o.GravaDevolucao(BancoDados, cbPfMensagem, false, Operacao);
    }
    for (int i = 0; i < plano->TitulosCartao.Count(); ++i) {
      TTituloOrigem &o = plano->TitulosCartao.Get(i);
      if (o.DevolucaoAutomatica && o.Devolver) o.GravaDevolucao(BancoDados, cbPfMensagem, false, -1);
    }
    for (int i = 0; i < plano->TitulosFormulaCusteio.Count(); ++i) {
      TTituloOrigem &o = plano->TitulosFormulaCusteio.Get(i);
      // Costing titles are posted in any case, hence the true.
      if (o.DevolucaoAutomatica && o.Devolver) o.GravaDevolucao(BancoDados, cbPfMensagem, true, -1);
    }
    // BaixaAdiantamentoTroco may have added the balance's title: the list is read as it stands now.
    TListaTitulosDiferenca &diferencas = plano->TitulosDiferenca;
    for (int i = 0; i < diferencas.Count(); ++i) {
      TTituloDiferenca &t = diferencas.Get(i);
      // Neighbours with the same key were numbered from the stored titles alone, so both may hold
      // 02; the second is moved to 03. This corrects the plan, while the number finally stored is
      // found by ProximaDuplicataTitulo.
      if (i > 0) {
        const TTituloDiferenca &a = diferencas.Get(i - 1);
        if (a.Empresa == t.Empresa && a.Revenda == t.Revenda && a.Titulo == t.Titulo && a.Cliente == t.Cliente &&
            a.Tipo == t.Tipo)
          t.Duplicata = PreencheZerosEsquerda(a.Duplicata.toInt() + 1, 2);
      }
      plano->GravaTituloDiferenca(t, BancoDados, cbPfMensagem);
    }
  } catch (const std::exception &) {
    // An exception ends the remaining steps and is reported through Erro alone. Commands that
    // already ran are not undone here, so the caller must test Erro before it commits.
    Erro = true;
  }
}
