// Approval requests and their status, the billing customer, payment-condition and discount
// rules, and the users' sale limits, of the general module pair.
#include <QScopeGuard>
#include <cmath>

#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Strings.h"

namespace {

using udmGeral::Abre;
using udmGeral::Conexao;
using UConsultaValor::PrimeiroValor;

// QString::number writes plain digits without group separators, so the result can be joined
// straight into the SQL text below.
QString N(int v) { return QString::number(v); }

// The approval status of an answer column: 1 waiting, 2 refused, 3 approved, 0 unknown.
int SituacaoAprovacao(const data::Field &Aprovado) {
  // The null test comes first because an unanswered request is a state of its own: read as text it
  // would match none of the letters and come out as 0, unknown, instead of 1, waiting.
  if (Aprovado.IsNull()) return 1;
  const QString a = Aprovado.AsString();
  if (a == u"N" || a == u"C") return 2;
  if (a == u"S" || a == u"B") return 3;
  return 0;
}

// The first character of an attendance type: 'B' attendance, 'O' workshop order.
QChar TipoAtendimento(const QString &pTipoAtendimento) {
  // An empty type gives a null character, which equals neither 'B' nor 'O', so the callers take
  // their branch for other types instead of reading past the end of the text.
  return pTipoAtendimento.isEmpty() ? QChar() : pTipoAtendimento.at(0);
}

// Payment forms paid through the dealership's terminal or with a card reference, of an
// attendance (alias OFP) or of an order (alias OFPO); Filtro narrows them further.
QString FormasTerminalOuCartao(bool Ordem, const QString &Colunas, const QString &Juncoes, const QString &Filtro) {
  // The alias chosen here must be the one used in Colunas, Juncoes and Filtro, which arrive as
  // finished text. Juncoes lands after the two left joins and before the where. Filtro may not be
  // empty, and a top-level "or" in it would need parentheses, or the last condition would bind to
  // its last part alone.
  const QString f = Ordem ? QStringLiteral("OFPO") : QStringLiteral("OFP");
  // Both joins are left joins so that a form matched by either of them stays; the closing "is not
  // null" pair then drops the forms matched by neither. The distinct undoes the repeats the joins
  // can bring: a form of 100.00 whose condition has two card references comes out twice and is
  // kept once. The arg call covers the middle literal alone, so a percent mark in Juncoes or
  // Filtro is left untouched.
  return QStringLiteral("select distinct ") + Colunas + QStringLiteral(" from ") +
         (Ordem ? QStringLiteral("OFI_FORMA_PAGAMENTO_OS OFPO") : QStringLiteral("OFI_FORMA_PAGAMENTO OFP")) +
         QStringLiteral(" left join GER_REVENDA GR on GR.EMPRESA = %1.EMPRESA and GR.REVENDA = %1.REVENDA"
                        " and coalesce(GR.USA_POSCONECT, 'N') = 'S'"
                        " and (GR.CONDICAO_PAGCRE_POSCONECT = %1.CONDICAO or GR.CONDICAO_PAGDEB_POSCONECT = %1.CONDICAO)"
                        " left join FIN_REF_PAGTO_CARTAO FRC on FRC.EMPRESA = %1.EMPRESA and FRC.REVENDA = %1.REVENDA"
                        " and FRC.CONDICAO = %1.CONDICAO ")
             .arg(f) +
         Juncoes + QStringLiteral(" where ") + Filtro +
         QStringLiteral(" and (GR.EMPRESA is not null or FRC.EMPRESA is not null)");
}

// The whole key of a payment form is in its distinct columns: the sales of one attendance (its
// CONTADOR) may each pay the same value on the same condition, and each is a payment of its own.
const QString kColunasAtendimento = QStringLiteral(
    "OFP.EMPRESA, OFP.REVENDA, OFP.CONTATO, OFP.CONTADOR, OFP.ORIGEM, OFP.CONDICAO, OFP.NRO_DIAS, OFP.ORDEM, "
    "OFP.VALOR");
// For an order the distinct works on these columns, so two rows equal in all of them count as one
// payment. A column added here changes what ValorCondicoesPosConnect sums.
const QString kColunasOrdem = QStringLiteral(
    "OFPO.EMPRESA, OFPO.REVENDA, OFPO.NRO_OS, OFPO.TIPO_SERVICO_OS, OFPO.ORIGEM, OFPO.CONDICAO, OFPO.NRO_DIAS, "
    "OFPO.VALOR");

// The workshop orders of a contact (several are possible).
QString OrdensDoContato(const QString &Alias, int pContato) {
  // The subquery is tied to the company and dealership of the outer row, so an order with the same
  // number in another dealership does not match. The alias must be the one the surrounding query
  // gives its payment form table.
  return QStringLiteral("%1.NRO_OS in (select OOS.NRO_OS from OFI_ORDEM_SERVICO OOS where OOS.EMPRESA = %1.EMPRESA "
                        "and OOS.REVENDA = %1.REVENDA and OOS.CONTATO = %2)")
      .arg(Alias)
      .arg(pContato);
}

}  // namespace

// Answers with the codes of SituacaoAprovacao for the newest request of the contact and function;
// 0 stands both for no request and for an answer it does not know. A negative Condicao or a
// Valor_aprovacao of 0 or less switches that filter off. The amount goes into the SQL as text, so
// a decimal comma is turned into a point: 33,3333 would be read as two items.
int TdmGeralServer::BuscaSituacaoAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int &Aprovacao,
                                           int Condicao, double Valor_aprovacao) {
  // Cleared before anything can return or throw, so the caller does not go on with the number of
  // an earlier request.
  Aprovacao = 0;
  QString sql = QStringLiteral(" Select GA.APROVACAO, GA.APROVADO   from GER_APROVACAO GA  where GA.EMPRESA = ") +
                N(Empresa) + QStringLiteral("    and GA.REVENDA = ") + N(Revenda) +
                QStringLiteral("    and GA.CONTATO = ") + N(Contato) + QStringLiteral("    and GA.FUNCAO = ") + N(Funcao);
  if (Condicao >= 0) sql += QStringLiteral("  and GA.CONDICAO = ") + N(Condicao);
  // The request stored the amount to the column's four decimals: a third of 100.00 is kept as
  // 33.3333 and its full fraction would never equal it.
  if (Valor_aprovacao > 0)
    sql += QStringLiteral("  and GA.VAL_SOLICITADO =  ") +
           runtime::FloatToStr(ZynUtils::ArredondaSimples(-4, Valor_aprovacao)).replace(u',', u'.');
  // The newest request is picked without looking at the amount. If request 10 for 100.00 was
  // approved and request 11 asks for 200.00, a search for 100.00 finds nothing, because the
  // highest number is 11 and its amount differs: an older approval does not outlive a newer
  // request.
  sql += QStringLiteral("  and GA.APROVACAO = (select max(GA2.APROVACAO) from GER_APROVACAO GA2 "
                        "where GA2.EMPRESA = GA.EMPRESA and GA2.REVENDA = GA.REVENDA and GA2.CONTATO = GA.CONTATO "
                        "and GA2.FUNCAO = GA.FUNCAO");
  // The condition has to be in the inner select as well. With request 10 for condition 5 and
  // request 11 for condition 7, a search for condition 5 must get 10 as its maximum; without this
  // line it would get 11, which the outer filter rejects, and request 10 would be lost.
  if (Condicao >= 0) sql += QStringLiteral(" and GA2.CONDICAO = GA.CONDICAO");
  sql += u')';
  int resultado = 0;
  // Declared before the query is opened, so sdsAux is closed on each way out, including an
  // exception while reading.
  const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
  data::ClientDataSet &d = Abre(sdsAux, sql);
  if (d.IsEmpty()) return 0;
  d.First();
  resultado = SituacaoAprovacao(d.FieldByName(QStringLiteral("APROVADO")));
  // The request number is handed out only with a known status; with a result of 0 it stays 0.
  if (resultado) Aprovacao = d.FieldByName(QStringLiteral("APROVACAO")).AsInteger();
  return resultado;
}

// Tells whether billing a customer other than the one of the attendance needs approval, and how
// far that approval is. 0 means nothing to approve: the customer is the same, or no payment form
// is of type 'A'. Otherwise the result is the approval status plus one: 1 no request, 2 waiting, 3
// refused, 4 approved.
int TdmGeralServer::ValidaClienteFaturamento(int Empresa, int Revenda, int Contato, int Nro_os, int ClienteFat,
                                             const QString &Tipo_Servico_os) {
  const QString ER = N(Empresa) + QStringLiteral(" and REVENDA = ") + N(Revenda);
  // An order number of 0 or less means a counter sale. This one choice decides both where the
  // customer is read from and which payment form table is counted, and Tipo_Servico_os matters for
  // orders alone.
  const bool balcao = Nro_os <= 0;
  const QVariant cliente = PrimeiroValor(
      sdsAux, balcao ? QStringLiteral("select CLIENTE_ATENDIMENTO from PEC_PECA_BALCAO where EMPRESA = ") + ER +
                           QStringLiteral(" and ATENDE_BALCAO = ") + N(Contato)
                     : QStringLiteral("select CLIENTE from CAC_CONTATO where EMPRESA = ") + ER +
                           QStringLiteral(" and CONTATO = ") + N(Contato));
  // An attendance that is not found converts to customer 0, so a ClienteFat of 0 also ends here
  // with nothing to approve.
  if (ClienteFat == cliente.toInt()) return 0;

  // The filter on TIPO_PAGTO is added below, in the where clause, so a form whose condition has no
  // row in FAT_CONDICAO_PAGAMENTO is not counted in spite of the outer join.
  const QString formas =
      balcao ? QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO F left outer join FAT_CONDICAO_PAGAMENTO FCP "
                              "on FCP.EMPRESA = F.EMPRESA and FCP.CONDICAO = F.CONDICAO where F.EMPRESA = ") +
                   N(Empresa) + QStringLiteral(" and F.REVENDA = ") + N(Revenda) + QStringLiteral(" and F.CONTATO = ") +
                   N(Contato)
             : QStringLiteral("select count(*) from OFI_FORMA_PAGAMENTO_OS F left outer join FAT_CONDICAO_PAGAMENTO "
                              "FCP on FCP.EMPRESA = F.EMPRESA and FCP.CONDICAO = F.CONDICAO where F.EMPRESA = ") +
                   N(Empresa) + QStringLiteral(" and F.REVENDA = ") + N(Revenda) + QStringLiteral(" and F.NRO_OS = ") +
                   N(Nro_os) + QStringLiteral(" and F.TIPO_SERVICO_OS = ") + runtime::QuotedStr(Tipo_Servico_os);
  if (PrimeiroValor(sdsAux, formas + QStringLiteral(" and FCP.TIPO_PAGTO = 'A'")).toInt() <= 0) return 0;

  int aprovacao = 0;
  // The -1 and the 0 switch off the condition and amount filters, so the newest request of this
  // function decides whatever it was made for.
  switch (BuscaSituacaoAprovacao(Empresa, Revenda, Contato, 368, aprovacao, -1, 0)) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    default: return 0;
  }
}

// True, meaning blocked, is the normal answer. It is lifted when the query finds a movement of the
// contact, in the dealership of the context, with type 'E' and subtype 'D', whose original has a
// net total of exactly 0 and whose dealership has BLOQUEAR_OS_ZERADA = 'N'. A null parameter does
// not equal 'N' and keeps the block.
bool TdmGeralServer::BloqueiaCondicaoZerada(int pContato) {
  const TAplicacao &apl = ContextoAplicacao();
  // The -1 keeps a missing original apart from a zero one, since the coalesced sums over no rows
  // would also give 0. An original of 150.00 with a discount of 150.00 gives 0 and lifts the
  // block; with a discount of 100.00 it gives 50.00 and the block stays.
  const QVariant devolucao = PrimeiroValor(
      sdsConsultaLoc,
      QStringLiteral("select FMC.CONTATO from FAT_MOVIMENTO_CAPA FMC "
                     "inner join FAT_TIPO_TRANSACAO FTT on FTT.TIPO_TRANSACAO = FMC.TIPO_TRANSACAO "
                     "inner join OFI_PARAMETRO OP on OP.EMPRESA = FMC.EMPRESA and OP.REVENDA = FMC.REVENDA "
                     "where FMC.EMPRESA = ") +
          N(apl.Empresa()) + QStringLiteral(" and FMC.REVENDA = ") + N(apl.Revenda()) +
          QStringLiteral(" and FMC.CONTATO = ") + N(pContato) +
          QStringLiteral(" and FTT.TIPO = 'E' and FTT.SUBTIPO_TRANSACAO = 'D' and OP.BLOQUEAR_OS_ZERADA = 'N' "
                         "and (select case when count(*) = 0 then -1 else coalesce(sum(ORI.TOT_NOTA_FISCAL), 0) - "
                         "coalesce(sum(ORI.VALDESCONTO), 0) end from FAT_MOVIMENTO_CAPA ORI "
                         "where ORI.EMPRESA = FMC.EMPRESA and ORI.REVENDA = FMC.REVENDA "
                         "and ORI.FATOPERACAO = FMC.FATOPERACAO_ORIGINAL) = 0"));
  // The test is on whether a row came back, not on the contact number in it.
  return !devolucao.isValid();
}

// A user without a row and a user without a manager both give 0, so the caller must treat 0 as
// nobody.
int TdmGeralServer::BuscaGerenteUsuario(int PUsuario) {
  return PrimeiroValor(sdsConsultaLoc,
                                    QStringLiteral("select GERENTE from GER_USUARIO where USUARIO = ") + N(PUsuario))
      .toInt();
}

// True when the newest request of this key is approved and covers the amounts and percentages
// asked for. With bPfVerificaTipoTela the user's screen type must also be "L", and a request still
// waiting is announced in a dialog and reported through bPfAguardandoAprovacao; without it a
// waiting request just gives false.
bool TdmGeral::SolicitacaoAprovada(int iPfEmpresa, int iPfRevenda, int iPfContato, int iPfFuncao, int iPfUsuario,
                                   bool &bPfAguardandoAprovacao, double dPfVlrSolicitado, double dPfVlrSolicitadoMO,
                                   double dPfPerSolicitado, double dPfPerSolicitadoMO, bool bPfVerificaTipoTela) {
  bPfAguardandoAprovacao = false;
  TdmConexao &con = Conexao();
  if (bPfVerificaTipoTela &&
      con.ExecutaSQLString(QStringLiteral("Select TIPO_TELA_SOLICITACAO from GER_USUARIO where USUARIO = ") +
                           N(iPfUsuario)) != u"L")
    return false;

  // The key is used twice in one statement, so its alias is left open: the outer select fills it
  // with "GA." and the inner one with nothing. The first column has no mark, which is why the
  // outer text ends in "where GA." before the key.
  const QString chave = QStringLiteral("EMPRESA = ") + N(iPfEmpresa) + QStringLiteral(" and %1REVENDA = ") +
                        N(iPfRevenda) + QStringLiteral(" and %1CONTATO = ") + N(iPfContato) +
                        QStringLiteral(" and %1FUNCAO = ") + N(iPfFuncao);
  std::unique_ptr<data::ClientDataSet> cds;
  if (!con.RetornaDataset(cds, QStringLiteral("select GA.APROVADO, GA.VAL_SOLICITADO, GA.VAL_SOLICITADO_MO, "
                                              "GA.PER_SOLICITADO, GA.PER_SOLICITADO_MO, GU.NOME from GER_APROVACAO GA "
                                              "left join GER_USUARIO GU on GU.USUARIO = GA.USUARIO_APROV where GA.") +
                                   chave.arg(QStringLiteral("GA.")) +
                                   QStringLiteral(" and GA.APROVACAO = (select max(APROVACAO) from GER_APROVACAO "
                                                  "where ") +
                                   chave.arg(QString()) + u')') ||
      !cds)
    return false;
  const bool existe = !cds->IsEmpty();
  if (existe) cds->First();
  // This must come before the amounts are compared: a waiting request for another amount would
  // otherwise return false without the notice, and the caller could send a second request over the
  // first.
  if (bPfVerificaTipoTela && existe && cds->FieldByName(QStringLiteral("APROVADO")).IsNull()) {
    dialogs::Current().Warning(QStringLiteral("Solicitação já enviada para o usuário:\r\n[%1].\r\nAguarde aprovação.")
                                   .arg(cds->FieldByName(QStringLiteral("NOME")).AsString()));
    bPfAguardandoAprovacao = true;
    return false;
  }
  // Pairs what the caller asks with the column that stored it; the names must be among the columns
  // of the select above.
  const std::pair<double, const char *> pedidos[] = {{dPfVlrSolicitado, "VAL_SOLICITADO"},
                                                     {dPfVlrSolicitadoMO, "VAL_SOLICITADO_MO"},
                                                     {dPfPerSolicitado, "PER_SOLICITADO"},
                                                     {dPfPerSolicitadoMO, "PER_SOLICITADO_MO"}};
  for (const auto &[pedido, campo] : pedidos) {
    // An amount of 0 or less is one the caller does not ask about, so whatever the request stored
    // there is not compared.
    if (pedido <= 0) continue;
    const double guardado = existe ? cds->FieldByName(QString::fromLatin1(campo)).AsFloat() : 0;
    // The amounts must agree both ways: with 100.00 approved, 100.0005 passes, while 100.01 and
    // 99.99 both fail and need a request of their own. Without a request the stored value counts
    // as 0, so an amount above the tolerance fails here.
    if (std::fabs(pedido - guardado) > 0.001) return false;
  }
  // With no amounts asked the loop checks nothing, so the existence of the row has to be tested
  // here again. The answer must be exactly "S"; the "B" that SituacaoAprovacao also takes as
  // approved does not pass.
  return existe && cds->FieldByName(QStringLiteral("APROVADO")).AsString() == u"S";
}

namespace {
// Fills the null key fields of the posting request row from the dataset's own parameters.
void ChaveDaAprovacao(data::ClientDataSet &DataSet) {
  // The parameters carry these names in mixed case and the fields in capitals, hence the toUpper
  // below. A field that already has a value is left alone, and a missing field, a missing
  // parameter or a null parameter is skipped, so the key may still be incomplete afterwards.
  for (const char *nome : {"Empresa", "Revenda", "Aprovacao"}) {
    const QString parametro = QString::fromLatin1(nome);
    data::Field *f = DataSet.FindField(parametro.toUpper());
    const data::Param *p = DataSet.Params().FindParam(parametro);
    if (f && p && f->IsNull() && !p->IsNull()) f->SetAsInteger(p->AsInteger());
  }
}
}  // namespace

void TdmGeral::cdsAprovacaoBeforePost(data::ClientDataSet &DataSet) {
  ChaveDaAprovacao(DataSet);
  data::Field *inclusao = DataSet.FindField(QStringLiteral("DTA_INCLUSAO"));
  // A date already in the row is kept, so editing an older request does not move it to today.
  if (inclusao && inclusao->IsNull()) inclusao->SetAsDateTime(runtime::Date());
}

void TdmGeral::cdsMntAprovacaoBeforePost(data::ClientDataSet &DataSet) { ChaveDaAprovacao(DataSet); }

// Sums the payment forms of the contact that go neither through the terminal conditions of the
// dealership nor through a card reference. Types other than 'B' and 'O' give 0, and so does a sum
// that is not positive.
double TdmGeral::ValorCondicoesNaoSaoCondicoesConnect(int pEmpresa, int pRevenda, int pContato,
                                                      const QString &pTipoAtendimento, const QString &) {
  const QChar tipo = TipoAtendimento(pTipoAtendimento);
  const bool ordem = tipo == u'O';
  if (tipo != u'B' && !ordem) return 0;
  const QString f = ordem ? QStringLiteral("OFPO") : QStringLiteral("OFP");
  // Null terminal conditions do not exclude anything (a plain <> with null would exclude all).
  const double valor = Conexao().ExecutaSQLFloat(
      QStringLiteral("select sum(%1.VALOR) from ").arg(f) +
      (ordem ? QStringLiteral("OFI_FORMA_PAGAMENTO_OS OFPO") : QStringLiteral("OFI_FORMA_PAGAMENTO OFP")) +
      QStringLiteral(" inner join GER_REVENDA GR on GR.EMPRESA = %1.EMPRESA and GR.REVENDA = %1.REVENDA "
                     "where %1.EMPRESA = %2 and %1.REVENDA = %3 and %1.ORIGEM = '%4' and ")
          .arg(f)
          .arg(pEmpresa)
          .arg(pRevenda)
          .arg(QChar(ordem ? u'G' : u'P')) +
      (ordem ? OrdensDoContato(f, pContato) : QStringLiteral("OFP.CONTATO = ") + N(pContato)) +
      QStringLiteral(" and %1.CONDICAO <> coalesce(GR.CONDICAO_PAGCRE_POSCONECT, -1) "
                     "and %1.CONDICAO <> coalesce(GR.CONDICAO_PAGDEB_POSCONECT, -1) "
                     "and not exists (select FRC.CONDICAO from FIN_REF_PAGTO_CARTAO FRC where FRC.EMPRESA = %1.EMPRESA "
                     "and FRC.REVENDA = %1.REVENDA and FRC.CONDICAO = %1.CONDICAO)")
          .arg(f));
  return valor > 0 ? valor : 0;
}

// Sums the terminal and card forms of one attendance or one order. Type 'B' uses pContato and
// ignores the order arguments; type 'O' uses pNroOS and pTipoServicoOS and ignores pContato. For
// another type the total passed in comes back unchanged, without a query.
double TdmGeral::ValorCondicoesPosConnect(int pEmpresa, int pRevenda, int pContato, double pValTorTotal,
                                          const QString &pTipoAtendimento, int pNroOS, const QString &pTipoServicoOS) {
  const QChar tipo = TipoAtendimento(pTipoAtendimento);
  QString formas;
  if (tipo == u'B')
    formas = FormasTerminalOuCartao(false, kColunasAtendimento, {},
                                    QStringLiteral("OFP.EMPRESA = %1 and OFP.REVENDA = %2 and OFP.CONTATO = %3 and "
                                                   "OFP.ORIGEM = 'P'")
                                        .arg(pEmpresa)
                                        .arg(pRevenda)
                                        .arg(pContato));
  else if (tipo == u'O')
    formas = FormasTerminalOuCartao(true, kColunasOrdem, {},
                                    QStringLiteral("OFPO.EMPRESA = %1 and OFPO.REVENDA = %2 and OFPO.NRO_OS = %3 and "
                                                   "OFPO.ORIGEM = 'G' and OFPO.TIPO_SERVICO_OS = ")
                                            .arg(pEmpresa)
                                            .arg(pRevenda)
                                            .arg(pNroOS) +
                                        runtime::QuotedStr(pTipoServicoOS));
  else
    return pValTorTotal;
  // The sum runs over the distinct rows, not over the joined ones: a form of 100.00 that matched
  // two card references adds 100.00, not 200.00. The coalesce turns a sum over no forms into 0.
  return Conexao().ExecutaSQLFloat(QStringLiteral("select coalesce(sum(FORMAS.VALOR), 0) VALOR from (") + formas +
                                   QStringLiteral(") FORMAS"));
}

// Asks for the terminal and card forms that are still pending and answers true when there are
// none. An attendance or order without any such form therefore counts as complete.
bool TdmGeral::CondicoesPosConnectPagamentoCompleto(int pEmpresa, int pRevenda, int pContato,
                                                    const QString &pTipoAtendimento, const QString &pTipoServicoOS) {
  const QChar tipo = TipoAtendimento(pTipoAtendimento);
  const QString qr = QStringLiteral(
      " left join FAT_PAGTO_QRQUOR_ITEM FPI on FPI.EMPRESA = FMT.EMP_QRQUOR and FPI.REVENDA = FMT.REV_QRQUOR "
      "and FPI.CONTATO = FMT.CONTATO_QRQUOR and FPI.SEQUENCIA = FMT.SEQUENCIA_QRQUOR");
  // The null test catches a form that has no title or no payment item yet, since the left joins
  // leave its STATUS null and "not in" would not select it. A form with several titles is pending
  // while one of them is outside 3 and 5.
  const QString pendente = QStringLiteral(" and (FPI.STATUS is null or FPI.STATUS not in (3, 5))");
  QString sql;
  if (tipo == u'B')
    sql = FormasTerminalOuCartao(
        false, kColunasAtendimento,
        QStringLiteral("left join FAT_MEIOSPAGAMENTO_TITULO FMT on FMT.EMP_FORMPAG = OFP.EMPRESA "
                       "and FMT.REV_FORMPAG = OFP.REVENDA and FMT.CONTATO_FORMPAG = OFP.CONTATO "
                       "and FMT.CONTADOR_FORMPAG = OFP.CONTADOR and FMT.CONDICAO_FORMPAG = OFP.CONDICAO "
                       "and FMT.NRO_DIAS_FORMPAG = OFP.NRO_DIAS") +
            qr,
        QStringLiteral("OFP.EMPRESA = %1 and OFP.REVENDA = %2 and OFP.CONTATO = %3 and OFP.ORIGEM = 'P'")
                .arg(pEmpresa)
                .arg(pRevenda)
                .arg(pContato) +
            pendente);
  else if (tipo == u'O')
    sql = FormasTerminalOuCartao(
        true, kColunasOrdem,
        QStringLiteral("left join FAT_MEIOSPAGAMENTO_TITULO FMT on FMT.EMP_FORMPAG_OS = OFPO.EMPRESA "
                       "and FMT.REV_FORMPAG_OS = OFPO.REVENDA and FMT.NRO_OS = OFPO.NRO_OS "
                       "and FMT.TIPO_SERVICO_OS = OFPO.TIPO_SERVICO_OS and FMT.CONDICAO_FORMPAG_OS = OFPO.CONDICAO "
                       "and FMT.ORIGEM_OS = OFPO.ORIGEM and FMT.NRO_DIAS_FORMPAG_OS = OFPO.NRO_DIAS") +
            qr,
        QStringLiteral("OFPO.EMPRESA = %1 and OFPO.REVENDA = %2 and ").arg(pEmpresa).arg(pRevenda) +
            OrdensDoContato(QStringLiteral("OFPO"), pContato) +
            QStringLiteral(" and OFPO.ORIGEM = 'G' and OFPO.TIPO_SERVICO_OS = ") + runtime::QuotedStr(pTipoServicoOS) +
            pendente);
  else
    return false;
  try {
    std::unique_ptr<data::ClientDataSet> cds;
    // A query that fails, by its result or by an exception, reports the payment as not complete,
    // so an error cannot pass for an empty list of pending forms.
    return Conexao().RetornaDataset(cds, sql) && cds && cds->IsEmpty();
  } catch (const std::exception &) {
    return false;
  }
}

// A condition numbered 0 counts as found, so the test holds as long as ExecutaSQLInteger gives a
// negative number when no row matches.
bool TdmGeral::CondicaoReferenciaPagtoCartao(int pEmpresa, int pRevenda, int pCondicao) {
  return Conexao().ExecutaSQLInteger(
             QStringLiteral("select CONDICAO from FIN_REF_PAGTO_CARTAO where EMPRESA = %1 and REVENDA = %2 and "
                            "CONDICAO = %3")
                 .arg(pEmpresa)
                 .arg(pRevenda)
                 .arg(pCondicao)) >= 0;
}

// True means that the customer is blocked, not that the check passed. A customer number of 0 or
// less is answered without a query.
bool TdmGeral::ValidaClienteBloqueadoParaDesconto(int Cliente) {
  if (Cliente <= 0) return false;
  return Conexao().ExecutaSQLString(QStringLiteral("SELECT BLOQUEADO_PARA_DESCONTO   FROM FAT_CLIENTE  WHERE CLIENTE =   ") +
                                    N(Cliente)) == u"S";
}

// Shows the notice and returns nothing: a caller that must stop the discount has to ask
// ValidaClienteBloqueadoParaDesconto itself.
void TdmGeral::ValidaClienteBloqueadoParaDescontoAviso(int Cliente) {
  if (!ValidaClienteBloqueadoParaDesconto(Cliente)) return;
  UAplicacao::MensagemDlg(QStringLiteral("Cliente Bloqueado Para Desconto!\rFaturamento > Manutenção de Clientes > Cadastro de "
                             "Clientes, aba Crédito"),
              dialogs::Kind::Warning, dialogs::Button::Ok);
}

// Compares a value with the approved amount of one request, found by its number within the
// dealership, and explains each refusal in a dialog. Without a row the approved amount stays 0, so
// a positive value is refused unless it rounds to 0.0000.
bool TdmGeral::AutorizacaoLiberada(int pEmpresa, int pRevenda, int pAprovacao, int pCondicao, double pValor) {
  std::unique_ptr<data::ClientDataSet> cds;
  Conexao().RetornaDataset(cds, QStringLiteral("select GA.VAL_APROVADO, GA.CONDICAO, FCP.DES_CONDICAO from "
                                               "GER_APROVACAO GA left join FAT_CONDICAO_PAGAMENTO FCP on FCP.EMPRESA = "
                                               "GA.EMPRESA and FCP.CONDICAO = GA.CONDICAO where GA.EMPRESA = %1 and "
                                               "GA.REVENDA = %2 and GA.APROVACAO = %3")
                                    .arg(pEmpresa)
                                    .arg(pRevenda)
                                    .arg(pAprovacao));
  double aprovado = 0;
  QString textoAprovado, condicao;
  if (cds && !cds->IsEmpty()) {
    cds->First();
    const data::Field &val = cds->FieldByName(QStringLiteral("VAL_APROVADO"));
    aprovado = val.AsFloat();
    // The text is kept beside the number so that the message shows the approved amount as the
    // field gives it.
    textoAprovado = val.AsString();
    const data::Field &condicaoAprovada = cds->FieldByName(QStringLiteral("CONDICAO"));
    condicao = condicaoAprovada.AsString() + QStringLiteral(" - ") +
               cds->FieldByName(QStringLiteral("DES_CONDICAO")).AsString();
    // An approval given for a payment condition releases that condition only: the value approved
    // for thirty days says nothing of the same value in ten instalments. An approval that names no
    // condition holds for any; a condition of -1 asks about none, as in the status lookup.
    if (pCondicao >= 0 && !condicaoAprovada.IsNull() && condicaoAprovada.AsInteger() != pCondicao) {
      dialogs::Current().Warning(QStringLiteral("A aprovação foi dada para a condição [%1], não para a condição "
                                                "selecionada [%2].")
                                     .arg(condicao, QString::number(pCondicao)));
      return false;
    }
  }
  // The approved amount is kept to the column's four decimals, so the value is compared at that
  // precision: a third of 100.00 approved as 33.3333 is not refused for the fraction it never kept.
  // Amounts equal there may still differ in their last binary digit (15.30 * 3 against a stored
  // 45.90): that difference is no value above the approved one.
  constexpr double kRuidoBinario = 1e-6;
  // The margin of 0.000001 is far below one step of the fourth decimal, so it absorbs binary noise
  // without admitting a higher value: against 45.90 approved, 45.9000 passes and 45.9001 is
  // refused.
  if (aprovado + kRuidoBinario >= ZynUtils::ArredondaSimples(-4, pValor)) return true;
  dialogs::Current().Warning(
      QStringLiteral("Valor selecionado [%1] é maior que o último valor aprovado [%2] para a condição [%3].")
          .arg(runtime::FloatToStr(pValor), textoAprovado, condicao));
  return false;
}

int TdmGeral::BuscaUsuarioAprovacao(int Empresa, int Revenda, int Contato, int Funcao, int Aprovacao) {
  // No approval row (or no approving user in it) is no user: the empty text does not convert and
  // the lookup fails rather than naming user 0 as the approver.
  return runtime::StrToInt(
      Conexao().ExecutaSQLString(QStringLiteral("select USUARIO_APROV from GER_APROVACAO where EMPRESA = %1 and REVENDA = "
                                                "%2 and CONTATO = %3 and FUNCAO = %4 and APROVACAO = %5")
                                     .arg(Empresa)
                                     .arg(Revenda)
                                     .arg(Contato)
                                     .arg(Funcao)
                                     .arg(Aprovacao)));
}

// Hands back the user's two minimum margins, with 0 meaning no minimum. A user without a row, or
// with a value of 0 or less, gets 0.
void TdmGeral::RentabilidadeMinAtacVarejPorUsuario(int iPfUsuario, double &dPfPerMargemMinRentAtacadoUsuario,
                                                   double &dPfPerMargemMinRentVarejoUsuario) {
  // Both are cleared before the read, so they are already 0 when the exception below is thrown; a
  // caller that catches it must not take them for limits.
  dPfPerMargemMinRentAtacadoUsuario = 0;
  dPfPerMargemMinRentVarejoUsuario = 0;
  std::unique_ptr<data::ClientDataSet> cds;
  // A reading that fails is no limit of 0: the user would sell at any margin. The error goes on.
  if (!Conexao().RetornaDataset(cds, QStringLiteral("select PER_MARGEM_MIN_RENT_ATACADO, PER_MARGEM_MIN_RENT_VAREJO "
                                                    "from GER_USUARIO where USUARIO = ") +
                                         N(iPfUsuario)))
    throw runtime::Exception(Conexao().GetMensagemErro());
  if (!cds || cds->IsEmpty()) return;
  cds->First();
  const double atacado = cds->FieldByName(QStringLiteral("PER_MARGEM_MIN_RENT_ATACADO")).AsFloat();
  const double varejo = cds->FieldByName(QStringLiteral("PER_MARGEM_MIN_RENT_VAREJO")).AsFloat();
  if (atacado > 0) dPfPerMargemMinRentAtacadoUsuario = atacado;
  if (varejo > 0) dPfPerMargemMinRentVarejoUsuario = varejo;
}

// Picks one of the user's two margins by the MODALIDADE of the department, looked up in the
// dealership of the context. "A" selects the first; another value, or a department that is not
// found, falls to the second. An exception from the margin read passes through to the caller.
double TdmGeral::RentabilidadeMinUsuarioDepartamento(int iPfUsuario, int iPfDepartamento) {
  double atacado = 0, varejo = 0;
  RentabilidadeMinAtacVarejPorUsuario(iPfUsuario, atacado, varejo);
  const TAplicacao &apl = ContextoAplicacao();
  const QString modalidade = Conexao().ExecutaSQLString(
      QStringLiteral("select MODALIDADE from GER_DEPARTAMENTO where EMPRESA = %1 and REVENDA = %2 and DEPARTAMENTO = %3")
          .arg(apl.Empresa())
          .arg(apl.Revenda())
          .arg(iPfDepartamento));
  return modalidade == u"A" ? atacado : varejo;
}

// The parameter is read only for a new vehicle under the brand code "RENA"; in the other cases the
// answer is false without a query. A value other than "S" also counts as no.
bool TdmGeral::UtilizaServicoAutomatico(int AEmpresa, int ARevenda, bool AVeiculoNovo) {
  if (ContextoAplicacao().Marca() != u"RENA" || !AVeiculoNovo) return false;
  return Conexao().ExecutaSQLString(
             QStringLiteral("select SN_UTILIZA_SERVICO_CONECTADO from VEI_PARAMETRO where EMPRESA = %1 and REVENDA = %2")
                 .arg(AEmpresa)
                 .arg(ARevenda)) == u"S";
}

QString TdmGeral::RetornaCNPJAPlicacao() { return ContextoAplicacao().CNPJ(); }
