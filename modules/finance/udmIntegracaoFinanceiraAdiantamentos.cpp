// The routines of the condition loop that find what a condition settles: the advance of a
// workshop or proposal payment, the proposal's check and card titles and the titles they move to
// the invoice's operation, the customer of a vehicle under lien, and the move of an earlier
// operation's titles to a card condition's operation.
#include <QScopeGuard>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ConsultaValor.h"
#include "core/conexao/TabelaParametro.h"
#include "modules/finance/udmIntegracaoFinanceira.h"

namespace {

// The payment type's first letter among Letras ("AB"): types are read by their first letter.
QString TipoPagtoEntre(const QString &Apelido, const QString &Letras) {
  QStringList l;
  // Each letter becomes a quoted literal of its own: "AB" with the alias CP ends as
  // SUBSTR(CP.TIPO_PAGTO, 1, 1) in ('A', 'B'), and a single letter as a list of one.
  for (QChar c : Letras) l << QStringLiteral("'%1'").arg(c);
  return QStringLiteral("SUBSTR(%1.TIPO_PAGTO, 1, 1) in (%2)").arg(Apelido, l.join(QStringLiteral(", ")));
}

// Open balance of a title: its value less its payments and less its refunds (FIN_DEVOLUCAO); null
// when the title does not exist, so that no comparison holds. A refund settles a title as a
// payment does (a title is paid, 'PT', once its payments and refunds reach its value, and the
// refunds of a cancelled operation are written on open titles to absorb what they owe), so what
// is left of an advance is what neither took. Every balance of an advance is this one: the search
// of the proposal's advance, the balance of the found advance and the look for the next advance.
QString SaldoAberto(int Empresa, const QString &Revenda, const QString &Titulo, const QString &Duplicata,
                    const QString &Cliente, const QString &Tipo) {
  // Only Empresa is a number here. The other parts go in as SQL text, so a caller may pass a
  // column of its outer query, such as PA.TITULO, or a quoted literal such as 'AD'. With columns,
  // the three subselects are correlated and the balance is worked out per outer row.
  const QString chave = QStringLiteral("%6.EMPRESA = %1 and %6.REVENDA = %2 and %6.TITULO = %3 and %6.DUPLICATA = %4 "
                                       "and %6.CLIENTE = %5 and %6.TIPO = %7");
  const auto de = [&](const char *a) {
    return chave.arg(QString::number(Empresa), Revenda, Titulo, Duplicata, Cliente, QString::fromLatin1(a), Tipo);
  };
  // The two sums are coalesced to 0 because a title without payments or refunds would otherwise
  // give null; the title's value is left bare, which is what makes the balance of a missing title
  // null. A title of 1000 with 300 paid and 200 refunded has 500 open.
  return QStringLiteral("((select ST.VAL_TITULO from FIN_TITULO ST where %1) - coalesce((select sum(SP.VAL_PAGAMENTO) "
                        "from FIN_TITULO_PAGAMENTO SP where %2), 0) - coalesce((select sum(SD.VAL_DEVOLUCAO) from "
                        "FIN_DEVOLUCAO SD where %3), 0))")
      .arg(de("ST"), de("SP"), de("SD"));
}

// The payment number of the current condition as the proposal tables hold it: -1 when blank.
int NumeroPagamento(const QVariant &v) {
  // Text that is no whole number gives -1 just as a blank does, while spaces around a number are
  // dropped, so " 2 " is 2.
  bool ok = false;
  const int n = v.toString().trimmed().toInt(&ok);
  return ok ? n : -1;
}

}  // namespace

// Builds the statement and runs nothing. It takes the titles whose OPERACAO_ANT is the earlier
// operation, puts them on the new one and appends Texto to their history on a new line.
// OPERACAO_ANT is cleared in the same update, so running the statement again finds no title to
// move and adds no second note.
QString TdmIntegracaoFinanceiraServer::ComandoMoveOperacaoAnterior(const QString &BancoDados, int Empresa, int Revenda,
                                                                   int Operacao, int AOperacaoAnterior,
                                                                   const QString &Texto) {
  // Trimmed and upper-cased so that " Oracle " is still recognised. Each dialect has its own null
  // function, concatenation and character function; a name that is neither of the two tested gets
  // the ISNULL and + form.
  const QString banco = BancoDados.trimmed().toUpper();
  QString historico;
  if (banco == u"ORACLE")
    historico = QStringLiteral("NVL(HISTORICO, '') || CHR(13) || CHR(10) || %1");
  else if (banco == u"INTERBASE")
    historico = QStringLiteral("COALESCE(HISTORICO, '') || ASCII_CHAR(13) || ASCII_CHAR(10) || %1");
  else
    historico = QStringLiteral("ISNULL(HISTORICO, '') + CHAR(13) + CHAR(10) + %1");
  // The history text is filled into its own expression first, and the five values then go in with
  // one arg call. That call replaces the markers in a single pass, so a percent sign followed by a
  // digit inside Texto stays text and is not taken for a marker.
  return QStringLiteral("UPDATE FIN_TITULO SET OPERACAO = %1, OPERACAO_ANT = NULL, HISTORICO = %2 WHERE EMPRESA = %3 "
                        "AND REVENDA = %4 AND OPERACAO_ANT = %5")
      .arg(QString::number(Operacao), historico.arg(TextoSQL(Texto)), QString::number(Empresa),
           QString::number(Revenda), QString::number(AOperacaoAnterior));
}

// Returns the customer to use for a vehicle under lien, or 0 when there is no parameter row or the
// contact has no proposal whose final negotiation has ALIENACAO = 'S'. FATURAMENTO_LEASING steers
// it twice: 'C' narrows the proposals searched, and 'F' can change which column of the found row
// is returned.
int TdmIntegracaoFinanceiraServer::BuscaClienteAlienacao(int Empresa, int Revenda, int Contato) {
  UTabelaParametro::Abre(sdsAux, QStringLiteral("VEI_PARAMETRO"),
                         QStringLiteral("FATURAMENTO_LEASING, CONDICAO_FINANCIAMENTO"), Empresa, Revenda);
  if (sdsAux.Dados().IsEmpty()) {
    sdsAux.Close();
    return 0;
  }
  // Both parameters are copied out before the close, because the same sdsAux is about to run the
  // proposal query.
  const QString leasing = sdsAux.Dados().FieldValues(QStringLiteral("FATURAMENTO_LEASING")).toString();
  const QVariant condicaoFinanciamento = sdsAux.Dados().FieldValues(QStringLiteral("CONDICAO_FINANCIAMENTO"));
  sdsAux.Close();
  // Only the negotiation named by NEGOCIACAO_FINAL is joined, so a lien on another negotiation of
  // the proposal does not count. The last marker is either empty or the extra test for leasing
  // 'C'.
  sdsAux.SetCommandText(
      QStringLiteral("select CC.CLIENTE, NG.FINANCEIRA from VEI_PROPOSTA VP join VEI_NEGOCIACAO NG on NG.EMPRESA = "
                     "VP.EMPRESA and NG.REVENDA = VP.REVENDA and NG.PROPOSTA = VP.PROPOSTA and NG.NEGOCIACAO = "
                     "VP.NEGOCIACAO_FINAL join CAC_CONTATO CC on CC.EMPRESA = VP.EMPRESA and CC.REVENDA = VP.REVENDA "
                     "and CC.CONTATO = VP.CONTATO where VP.EMPRESA = %1 and VP.REVENDA = %2 and VP.CONTATO = %3 and "
                     "NG.ALIENACAO = 'S'%4")
          .arg(Empresa)
          .arg(Revenda)
          .arg(Contato)
          .arg(leasing == u"C" ? QStringLiteral(" and VP.FATURAMENTO_LEASING = 'C'") : QString()));
  sdsAux.Open();
  // The guard closes sdsAux on both returns below. The returned number is computed before the
  // guard runs, so the row is still open when it is read.
  const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
  if (sdsAux.Dados().IsEmpty()) return 0;
  // The conditions dataset may be closed or lack the CONDICAO field; the pointer is then null and
  // the result falls back to CLIENTE.
  const data::Field *condicao = cdsCondicoesNota.Active() ? cdsCondicoesNota.FindField(QStringLiteral("CONDICAO"))
                                                          : nullptr;
  // With leasing 'F' and CONDICAO_FINANCIAMENTO 12, a current condition of 12 returns FINANCEIRA
  // and one of 13 returns CLIENTE. The null test matters because a null parameter would convert to
  // 0 and could match a condition of 0.
  const bool financeira = leasing == u"F" && !condicaoFinanciamento.isNull() && condicao &&
                          condicao->Value().toInt() == condicaoFinanciamento.toInt();
  return sdsAux.Dados().FieldValues(financeira ? QStringLiteral("FINANCEIRA") : QStringLiteral("CLIENTE")).toInt();
}

// Moves the titles of the proposal payment behind the current condition to the invoice's
// operation, then moves the CTB_LANCAMENTO entries of each title's former operation after them.
// cdsCondicoesNota must stand on the condition being settled. Failures are reported through Erro,
// which this method sets but does not reset.
void TdmIntegracaoFinanceiraServer::AtualizaOperacaoTitulosProposta(int Empresa, int Revenda, int Contato,
                                                                    int Operacao, int NumeroNota, QChar TipoPagto,
                                                                    TDBXCallback *cbPfMensagem) {
  const auto cond = [this](const char *c) { return cdsCondicoesNota.FieldValues(QString::fromLatin1(c)); };
  sdsVeiPagamento.Close();
  // The payment is matched by number, condition, exact amount, description and first letter of the
  // type together, within the final negotiation. The inner join to FIN_TITULO leaves out payments
  // that have no title. The description goes in with the last arg call, where a percent sign and
  // digit inside it cannot be taken for a marker.
  sdsVeiPagamento.SetCommandText(
      QStringLiteral("select PA.TITULO, PA.DUPLICATA, PA.TIPO, PA.CLIENTE, FT.OPERACAO, FT.HISTORICO, FT.STATUS from "
                     "VEI_PROPOSTA PR join VEI_PAGAMENTO PA on PA.EMPRESA = PR.EMPRESA and PA.REVENDA = PR.REVENDA and "
                     "PA.PROPOSTA = PR.PROPOSTA and PA.NEGOCIACAO = PR.NEGOCIACAO_FINAL join FAT_CONDICAO_PAGAMENTO "
                     "CP on CP.EMPRESA = PA.EMPRESA and CP.CONDICAO = PA.CONDICAO join FIN_TITULO FT on FT.EMPRESA = "
                     "PA.EMPRESA and FT.REVENDA = PA.REVENDA and FT.TITULO = PA.TITULO and FT.DUPLICATA = "
                     "PA.DUPLICATA and FT.CLIENTE = PA.CLIENTE and FT.TIPO = PA.TIPO where PR.EMPRESA = %1 and "
                     "PR.REVENDA = %2 and PR.CONTATO = %3 and PA.NUMERO_PAGAMENTO = %4 and PA.CONDICAO = %5 and "
                     "PA.VAL_PAGAMENTO = %6 and %7 and %8")
          .arg(Empresa)
          .arg(Revenda)
          .arg(Contato)
          .arg(NumeroPagamento(cond("NUMERO_PAGAMENTO")))
          .arg(cond("CONDICAO").toInt())
          // A payment without description is found by its missing one: compared with "= null" it was
          // found by nothing, so its title stayed on the proposal's operation and a paid advance
          // passed without [Erro 2605].
          .arg(ValorSQL(cond("VAL_OPERACAO_CONDICAO").toDouble()),
               cond("DES_PAGAMENTO").isNull() ? QStringLiteral("PA.DES_PAGAMENTO is null")
                                              : QStringLiteral("PA.DES_PAGAMENTO = ") + TextoSQL(cond("DES_PAGAMENTO")),
               TipoPagtoEntre(QStringLiteral("CP"), QString(TipoPagto))));
  // The rows are held in a local dataset because they are walked twice, once for the check and
  // once for the move, and because OPERACAO and HISTORICO must keep the values they had before the
  // updates.
  data::ClientDataSet titulos(QStringLiteral("cdsTitulosProposta"));
  CopiaPara(sdsVeiPagamento, titulos);

  // Only type B is checked. The whole check runs ahead of the first update, and each paid advance
  // sends its own message, so two of them send two. Erro is a flag here: nothing in this method
  // tests it before the updates.
  if (TipoPagto == u'B') {
    for (titulos.First(); !titulos.Eof(); titulos.Next()) {
      if (titulos.FieldValues(QStringLiteral("TIPO")).toString() == u"AD" &&
          titulos.FieldValues(QStringLiteral("STATUS")).toString() == u"PT") {
        Erro = true;
        UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("[Erro 2605] A proposta possui adiantamento de contas a "
                                                          "receber com pagamentos.\r\nÉ preciso estornar os "
                                                          "pagamentos antes de emitir a nota fiscal."));
      }
    }
  }
  // A database error is caught for the single statement and kept as Erro, so one failed title or
  // entry does not stop those after it. Code that calls this has to look at Erro, as no exception
  // from a failed update reaches it.
  const auto executa = [this](const QString &sql) {
    try {
      sdsIntegraFinanceiro.SetCommandText(sql);
      sdsIntegraFinanceiro.ExecSQL(true);
    } catch (const std::exception &) {
      Erro = true;
    }
  };
  // The leading blank and the "nf: " spelling must agree with the search pattern built further
  // down, which recognises entries already noted by this text.
  const QString nf = QStringLiteral(" nf: ") + QString::number(NumeroNota);
  // For invoice 96 and new operation 500, a history of "abc" becomes "abc nf: 96 Nova Operacao:
  // 500". A null history reads as empty text, so the note then stands alone. The update names the
  // full title key, so titles that share a number are not touched.
  for (titulos.First(); !titulos.Eof(); titulos.Next()) {
    const auto t = [&titulos](const char *c) { return titulos.FieldValues(QString::fromLatin1(c)); };
    // Stored histories go back through the literal builder: an apostrophe in them is kept.
    executa(QStringLiteral("update FIN_TITULO set OPERACAO = %1, HISTORICO = %2 where EMPRESA = %3 and REVENDA = %4 "
                           "and TITULO = %5 and CLIENTE = %6 and DUPLICATA = %7 and TIPO = %8")
                .arg(QString::number(Operacao),
                     TextoSQL(t("HISTORICO").toString() + nf + QStringLiteral(" Nova Operacao: ") +
                              QString::number(Operacao)),
                     QString::number(Empresa), QString::number(Revenda), QString::number(t("TITULO").toInt()),
                     QString::number(t("CLIENTE").toInt()), TextoSQL(t("DUPLICATA")), TextoSQL(t("TIPO"))));
    // Read from the local copy, this is still the operation from before the update just made.
    // Without one there are no entries to follow, and going on would turn the null into operation
    // 0.
    const QVariant antiga = t("OPERACAO");
    if (antiga.isNull()) continue;
    sdsAux.Close();
    // An entry without complementary history moves too; an empty text would be null on Oracle.
    // The invoice number is matched whole: an entry noted with invoice 961 is not one of 96's.
    const QString anotada = QStringLiteral("%nf: ") + QString::number(NumeroNota);
    // The first pattern finds the note at the end of the text, the second finds it followed by a
    // blank, as after a later note has been added. An entry that holds either is left out, so a
    // second title of the same former operation, or a repeated run, does not add the note twice.
    // The null test is needed because a not like on null is never true.
    sdsAux.SetCommandText(QStringLiteral("select REVENDA, LANCAMENTO, HIS_COMPLEMENTAR from CTB_LANCAMENTO where "
                                         "EMPRESA = %1 and REVENDA_OPERACAO = %2 and OPERACAO = %3 and "
                                         "(HIS_COMPLEMENTAR is null or (HIS_COMPLEMENTAR not like %4 and "
                                         "HIS_COMPLEMENTAR not like %5))")
                              .arg(Empresa)
                              .arg(Revenda)
                              .arg(antiga.toInt())
                              .arg(TextoSQL(anotada), TextoSQL(anotada + QStringLiteral(" %"))));
    // The loop changes OPERACAO and HIS_COMPLEMENTAR, the very columns the search filters on, so
    // it walks a list copied beforehand.
    data::ClientDataSet lancamentos(QStringLiteral("cdsLancamentosProposta"));
    CopiaPara(sdsAux, lancamentos);
    for (lancamentos.First(); !lancamentos.Eof(); lancamentos.Next()) {
      const auto l = [&lancamentos](const char *c) { return lancamentos.FieldValues(QString::fromLatin1(c)); };
      // The entry's own REVENDA goes into the key. The search went by REVENDA_OPERACAO, and the
      // two columns can differ.
      executa(QStringLiteral("update CTB_LANCAMENTO set OPERACAO = %1, HIS_COMPLEMENTAR = %2 where EMPRESA = %3 and "
                             "REVENDA = %4 and LANCAMENTO = %5")
                  .arg(QString::number(Operacao), TextoSQL(l("HIS_COMPLEMENTAR").toString() + nf),
                       QString::number(Empresa), QString::number(l("REVENDA").toInt()),
                       QString::number(l("LANCAMENTO").toInt())));
    }
  }
}

// First of the searches used by ProcessaAdiantamentosOS: an advance tied to a payment form of the
// work order itself, matched on condition, days and the exact amount of the current condition. The
// title must be an 'AD' with status EM or PP. The row found stays in cdsFormaPagamento, from which
// retornaSaldoAd and VerificaProxAdiantamento take the title.
bool TdmIntegracaoFinanceiraServer::BuscaAdiantamentoOS(int Empresa, int Revenda, int Contato, int Condicao,
                                                        int NroDias, const QString &TipoOS) {
  // A blank type leaves before any query, so cdsFormaPagamento keeps whatever it held.
  if (TipoOS.trimmed().isEmpty()) return false;
  // Type F is tied to the invoice through the customer of the title; the other types are tied
  // through the contact of the work order. The flag therefore drops the OFI_ATENDIMENTO join at
  // one end of the query and adds the customer test at the other.
  const bool franquia = TipoOS == u"F";
  sdsFormaPagamento.Close();
  sdsFormaPagamento.SetCommandText(
      QStringLiteral("select FPO.TITULO, FPO.DUPLICATA, FPO.REVENDA_TITULO, FPO.CLIENTE_TITULO as CLIENTE from "
                     "OFI_FORMA_PAGAMENTO_OS FPO join OFI_ORDEM_SERVICO OS on OS.EMPRESA = FPO.EMPRESA and OS.REVENDA "
                     "= FPO.REVENDA and OS.NRO_OS = FPO.NRO_OS%1 join FIN_TITULO FT on FT.EMPRESA = FPO.EMPRESA and "
                     "FT.REVENDA = FPO.REVENDA_TITULO and FT.TITULO = FPO.TITULO and FT.DUPLICATA = FPO.DUPLICATA and "
                     "FT.CLIENTE = FPO.CLIENTE_TITULO and FT.TIPO = 'AD' and FT.STATUS in ('EM', 'PP') where "
                     "FPO.EMPRESA = %2 and FPO.REVENDA = %3 and FPO.TIPO_SERVICO_OS = %4 and FPO.CONDICAO = %5 and "
                     "FPO.NRO_DIAS = %6 and FPO.ORIGEM = 'G' and FPO.VALOR = %7%8")
          .arg(franquia ? QString()
                        : QStringLiteral(" join OFI_ATENDIMENTO OA on OA.EMPRESA = OS.EMPRESA and OA.REVENDA = "
                                         "OS.REVENDA and OA.CONTATO = OS.CONTATO and OA.CONTATO = %1")
                              .arg(Contato))
          .arg(Empresa)
          .arg(Revenda)
          .arg(TextoSQL(TipoOS))
          .arg(Condicao)
          .arg(NroDias)
          .arg(ValorSQL(cdsCondicoesNota.FieldValues(QStringLiteral("VAL_OPERACAO_CONDICAO")).toDouble()),
               franquia ? QStringLiteral(" and FPO.CLIENTE_TITULO = %1")
                              .arg(cdsInformacaoNota.FieldValues(QStringLiteral("CLIENTE")).toInt())
                        : QString()));
  CopiaPara(sdsFormaPagamento, cdsFormaPagamento);
  return !cdsFormaPagamento.IsEmpty() && !cdsFormaPagamento.FieldValues(QStringLiteral("TITULO")).isNull();
}

// Tries five sources in a fixed order and stops at the first that names a title, so the order
// decides which advance wins when several fit. The result is left in cdsFormaPagamento, and each
// search gives the same columns TITULO, DUPLICATA, REVENDA_TITULO and CLIENTE. Every search
// replaces the rows of the one before, so after false the dataset holds only what the last one
// brought. Both cdsInformacaoNota and cdsCondicoesNota must stand on the right row beforehand.
bool TdmIntegracaoFinanceiraServer::ProcessaAdiantamentosOS(int Empresa, int Revenda, int Contato, int Condicao,
                                                            int NroDias, TDBXCallback *cbPfMensagem) {
  if (BuscaAdiantamentoOS(Empresa, Revenda, Contato, Condicao, NroDias,
                          cdsInformacaoNota.FieldValues(QStringLiteral("TIPO_OS")).toString()))
    return true;
  const auto cond = [this](const char *c) { return cdsCondicoesNota.FieldValues(QString::fromLatin1(c)); };
  const QString valor = ValorSQL(cond("VAL_OPERACAO_CONDICAO").toDouble());
  // A row counts only when it names a title: a workshop payment without one settles nothing.
  const auto busca = [this](const QString &sql) {
    sdsFormaPagamento.Close();
    sdsFormaPagamento.SetCommandText(sql);
    CopiaPara(sdsFormaPagamento, cdsFormaPagamento);
    return !cdsFormaPagamento.IsEmpty() && !cdsFormaPagamento.FieldValues(QStringLiteral("TITULO")).isNull();
  };
  // Shared by the second and the fifth search. The left join keeps a contact that has no
  // OFI_ATENDIMENTO row; with an inner join its payment form would not be found.
  const QString doContato =
      QStringLiteral("from OFI_FORMA_PAGAMENTO FP join CAC_CONTATO CC on CC.EMPRESA = FP.EMPRESA and CC.REVENDA = "
                     "FP.REVENDA and CC.CONTATO = FP.CONTATO left join OFI_ATENDIMENTO OA on OA.EMPRESA = CC.EMPRESA "
                     "and OA.REVENDA = CC.REVENDA and OA.CONTATO = CC.CONTATO ");
  // A null or zero CLIENTE_FATURAMENTO fails the comparison and falls to the contact's customer.
  // With CLIENTE_FATURAMENTO 70 and CLIENTE 50 the result is 70; with 0 or no OFI_ATENDIMENTO row
  // it is 50.
  const QString clienteDoContato =
      QStringLiteral("case when OA.CLIENTE_FATURAMENTO > 0 then OA.CLIENTE_FATURAMENTO else CC.CLIENTE end");

  // 2. The contact's own payment form.
  if (busca(QStringLiteral("select FP.TITULO, FP.DUPLICATA, FP.REVENDA_TITULO, case when FP.CLIENTE_TITULO > 0 then "
                           "FP.CLIENTE_TITULO else %1 end as CLIENTE %2where FP.EMPRESA = %3 and FP.REVENDA = %4 and "
                           "FP.CONTATO = %5 and FP.CONDICAO = %6 and FP.CONTADOR = 1 and FP.NRO_DIAS = %7")
                .arg(clienteDoContato, doContato)
                .arg(Empresa)
                .arg(Revenda)
                .arg(Contato)
                .arg(Condicao)
                .arg(NroDias)))
    return true;

  // 3. The vehicle proposal's advance payments; one whose advance has less left than it pays is
  // an error, whatever the search then finds.
  const QString proposta =
      QStringLiteral("select PA.TITULO, PA.DUPLICATA, PA.REVENDA_TITULO, PA.CLIENTE from VEI_PROPOSTA PR join "
                     "VEI_PAGAMENTO PA on PA.EMPRESA = PR.EMPRESA and PA.REVENDA = PR.REVENDA and PA.PROPOSTA = "
                     "PR.PROPOSTA and PA.NEGOCIACAO = PR.NEGOCIACAO_FINAL join FAT_CONDICAO_PAGAMENTO CP on "
                     "CP.EMPRESA = PA.EMPRESA and CP.CONDICAO = PA.CONDICAO where PR.EMPRESA = %1 and PR.REVENDA = %2 "
                     "and PR.CONTATO = %3 and %4 and PA.NUMERO_PAGAMENTO = %5 and PA.VAL_PAGAMENTO = %6 and %7 %8 "
                     "PA.VAL_PAGAMENTO")
          .arg(Empresa)
          .arg(Revenda)
          .arg(Contato)
          .arg(TipoPagtoEntre(QStringLiteral("CP"), QStringLiteral("AB")))
          .arg(NumeroPagamento(cond("NUMERO_PAGAMENTO")))
          .arg(valor, SaldoAberto(Empresa, QStringLiteral("PA.REVENDA_TITULO"), QStringLiteral("PA.TITULO"),
                                  QStringLiteral("PA.DUPLICATA"), QStringLiteral("PA.CLIENTE"), QStringLiteral("'AD'")));
  // The proposal query still has one open marker, the comparison between balance and payment, so
  // both searches differ in nothing else. An advance of 1000 with 600 paid leaves 400; for a
  // payment of 500 it is caught here. A payment whose title does not exist has a null balance and
  // appears in neither search.
  if (busca(proposta.arg(QStringLiteral("<")))) {
    Erro = true;
    UEnviaCallback::Erro(cbPfMensagem,
                         QStringLiteral("[Erro 2639] Adiantamento possui saldo menor que o valor do pagamento."));
  }
  // This search also replaces the short advance that the one above may have left in
  // cdsFormaPagamento, so a hit here stands for an advance that covers the payment.
  if (busca(proposta.arg(QStringLiteral(">=")))) return true;

  // 4. The contact's payment form through the work order's.
  if (busca(QStringLiteral("select FO.TITULO, FO.DUPLICATA, FO.REVENDA_TITULO, FO.CLIENTE_TITULO as CLIENTE from "
                           "OFI_FORMA_PAGAMENTO PA join OFI_ORDEM_SERVICO OS on OS.EMPRESA = PA.EMPRESA and OS.REVENDA "
                           "= PA.REVENDA and OS.CONTATO = PA.CONTATO join OFI_FORMA_PAGAMENTO_OS FO on FO.EMPRESA = "
                           "PA.EMPRESA and FO.REVENDA = PA.REVENDA and FO.NRO_OS = OS.NRO_OS and FO.CONDICAO = "
                           "PA.CONDICAO and FO.NRO_DIAS = PA.NRO_DIAS join FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = "
                           "PA.EMPRESA and CP.CONDICAO = PA.CONDICAO where PA.EMPRESA = %1 and PA.REVENDA = %2 and "
                           "PA.CONTATO = %3 and PA.CONDICAO = %4 and PA.NRO_DIAS = 1 and PA.VALOR = %5 and %6 and %7 "
                           ">= PA.VALOR")
                .arg(Empresa)
                .arg(Revenda)
                .arg(Contato)
                .arg(Condicao)
                .arg(valor, TipoPagtoEntre(QStringLiteral("CP"), QStringLiteral("AB")),
                     SaldoAberto(Empresa, QStringLiteral("FO.REVENDA_TITULO"), QStringLiteral("FO.TITULO"),
                                 QStringLiteral("FO.DUPLICATA"), QStringLiteral("FO.CLIENTE_TITULO"),
                                 QStringLiteral("'AD'")))))
    return true;

  // 5. The contact's payment form naming an advance of the contact's customer.
  return busca(QStringLiteral("select FP.TITULO, FP.DUPLICATA, FT.REVENDA as REVENDA_TITULO, %1 as CLIENTE %2join "
                              "FIN_TITULO FT on FT.EMPRESA = FP.EMPRESA and FT.REVENDA = FP.REVENDA and FT.TITULO = "
                              "FP.TITULO and FT.DUPLICATA = FP.DUPLICATA and FT.CLIENTE = CC.CLIENTE where FP.EMPRESA = "
                              "%3 and FP.REVENDA = %4 and FP.CONTATO = %5 and FP.CONDICAO = %6 and FP.VALOR = %7 and "
                              "FT.TIPO = 'AD'")
                   .arg(clienteDoContato, doContato)
                   .arg(Empresa)
                   .arg(Revenda)
                   .arg(Contato)
                   .arg(Condicao)
                   .arg(valor));
}

// Finds the check or card title of the proposal payment that has the current condition's amount,
// and leaves it in cdsFormaPagamento. Unlike the advance searches it returns no REVENDA_TITULO:
// the title is looked for in the payment's own REVENDA.
bool TdmIntegracaoFinanceiraServer::CarregaTitulosPagamentoProposta(int Empresa, int Revenda, int Contato, int Tipo) {
  // Tipo 1 means a check; any other value is handled as a card. The flag must pick both halves
  // together, payment letter H with title type CH or letter R with CT, as a mixed pair would
  // measure the balance of the wrong kind of title.
  const bool cheque = Tipo == 1;
  sdsFormaPagamento.Close();
  sdsFormaPagamento.SetCommandText(
      QStringLiteral("select PA.TITULO, PA.DUPLICATA, PA.CLIENTE from VEI_PROPOSTA PR join VEI_PAGAMENTO PA on "
                     "PA.EMPRESA = PR.EMPRESA and PA.REVENDA = PR.REVENDA and PA.PROPOSTA = PR.PROPOSTA and "
                     "PA.NEGOCIACAO = PR.NEGOCIACAO_FINAL join FAT_CONDICAO_PAGAMENTO CP on CP.EMPRESA = PA.EMPRESA "
                     "and CP.CONDICAO = PA.CONDICAO where PR.EMPRESA = %1 and PR.REVENDA = %2 and PR.CONTATO = %3 and "
                     "%4 and PA.VAL_PAGAMENTO = %5 and %6 >= PA.VAL_PAGAMENTO "
                     // Of several payments of the amount, the condition's own comes first: two
                     // cards of one amount otherwise both named the first card at the gate.
                     "order by case when PA.NUMERO_PAGAMENTO = %7 then 0 else 1 end")
          .arg(Empresa)
          .arg(Revenda)
          .arg(Contato)
          .arg(TipoPagtoEntre(QStringLiteral("CP"), cheque ? QStringLiteral("H") : QStringLiteral("R")),
               ValorSQL(cdsCondicoesNota.FieldValues(QStringLiteral("VAL_OPERACAO_CONDICAO")).toDouble()),
               SaldoAberto(Empresa, QStringLiteral("PA.REVENDA"), QStringLiteral("PA.TITULO"),
                           QStringLiteral("PA.DUPLICATA"), QStringLiteral("PA.CLIENTE"),
                           cheque ? QStringLiteral("'CH'") : QStringLiteral("'CT'")))
          .arg(NumeroPagamento(cdsCondicoesNota.FieldValues(QStringLiteral("NUMERO_PAGAMENTO")))));
  CopiaPara(sdsFormaPagamento, cdsFormaPagamento);
  // No test of TITULO is needed as in the advance searches: a payment without an existing title
  // has a null balance, and the query has already dropped it.
  return !cdsFormaPagamento.IsEmpty();
}

// Gives what is left of the advance that the preceding search put in cdsFormaPagamento, so it has
// to be called while that row is current. TITULO, DUPLICATA and CLIENTE come from the row, but the
// REVENDA comes from the parameters: Revenda_Origem when it is above zero, otherwise Revenda.
double TdmIntegracaoFinanceiraServer::retornaSaldoAd(int Empresa, int Revenda, int Revenda_Origem) {
  const auto fp = [this](const char *c) { return cdsFormaPagamento.FieldValues(QString::fromLatin1(c)); };
  // The selected balance is marker 6 although it stands first in the text, because arg fills the
  // lowest number first and the balance is handed over last.
  const UConsultaValor::TValor saldo = UConsultaValor::Primeiro(
      sdsAux,
      QStringLiteral("select %6 from FIN_TITULO FT where FT.EMPRESA = %1 and FT.REVENDA = %2 and FT.TITULO = %3 and "
                     "FT.DUPLICATA = %4 and FT.CLIENTE = %5 and FT.TIPO = 'AD'")
          .arg(Empresa)
          .arg(Revenda_Origem > 0 ? Revenda_Origem : Revenda)
          .arg(fp("TITULO").toInt())
          .arg(TextoSQL(fp("DUPLICATA")))
          .arg(fp("CLIENTE").toInt())
          .arg(SaldoAberto(Empresa, QStringLiteral("FT.REVENDA"), QStringLiteral("FT.TITULO"),
                           QStringLiteral("FT.DUPLICATA"), QStringLiteral("FT.CLIENTE"), QStringLiteral("FT.TIPO"))));
  // A title that is not there counts as having nothing left, so the caller cannot tell it from an
  // advance that is used up.
  if (!saldo.TemLinha()) return 0;
  return ZynUtils::CortaDecimais(2, saldo.Numero());
}

// Tells whether the contact of the invoice has another advance whose open balance equals the
// current condition's amount. It answers yes or no only and leaves cdsFormaPagamento on the
// advance already found, whose TITULO it needs in order to leave that one out.
bool TdmIntegracaoFinanceiraServer::VerificaProxAdiantamento(int Empresa, int Revenda, int Revenda_Origem) {
  sdsAux.Close();
  sdsAux.SetCommandText(
      QStringLiteral("select %5 from FIN_TITULO FT join OFI_FORMA_PAGAMENTO FP on FP.EMPRESA = FT.EMPRESA and "
                     "FP.REVENDA = FT.REVENDA and FP.TITULO = FT.TITULO where FT.EMPRESA = %1 and FT.REVENDA = %2 and "
                     "FT.TIPO = 'AD' and FP.CONTATO = %3 and FT.TITULO <> %4")
          .arg(Empresa)
          .arg(Revenda_Origem > 0 ? Revenda_Origem : Revenda)
          .arg(cdsInformacaoNota.FieldValues(QStringLiteral("CONTATO")).toInt())
          .arg(cdsFormaPagamento.FieldValues(QStringLiteral("TITULO")).toInt())
          .arg(SaldoAberto(Empresa, QStringLiteral("FT.REVENDA"), QStringLiteral("FT.TITULO"),
                           QStringLiteral("FT.DUPLICATA"), QStringLiteral("FT.CLIENTE"), QStringLiteral("FT.TIPO"))));
  sdsAux.Open();
  // The loop below can return from its middle, and the guard makes sure sdsAux is closed on that
  // path too.
  const auto fecha = qScopeGuard([this] { sdsAux.Close(); });
  const double valor = cdsCondicoesNota.FieldValues(QStringLiteral("VAL_OPERACAO_CONDICAO")).toDouble();
  const data::ClientDataSet &saldos = sdsAux.Dados();
  // Amounts are doubles, so equality is taken within 0.001: for a condition of 500.00 a balance of
  // 500.00 fits, while 500.01 and 600.00 do not. A larger balance is not enough here, unlike in
  // the proposal searches. The balance is an unnamed expression and the only column, hence the
  // read by position.
  for (int i = 0; i < saldos.RecordCount(); ++i)
    if (std::abs(ZynUtils::CortaDecimais(2, saldos.ValueAt(i, 0).toDouble()) - valor) <= 0.001) return true;
  return false;
}

// Works in two steps: the proposal's first payment leads to the advance title and its operation,
// then that title is loaded into cdsTitulosLancados, where a paid advance may be replaced by its
// receivable. True means the dataset holds at least one row and stands on the first.
bool TdmIntegracaoFinanceiraServer::CarregaTitulosAdiantamentoProposta(int Empresa, int Revenda, int Contato) {
  sdsAux.Close();
  // The lowest CONTADOR is taken over all payments of the proposal, whatever their type, and that
  // payment must itself be 'AD'. If CONTADOR 1 is a card and 2 an advance, no row comes back. The
  // left join keeps a payment whose title is missing; its OPERACAO is then null.
  sdsAux.SetCommandText(
      QStringLiteral("select FT.OPERACAO, PA.REVENDA_TITULO, PA.TITULO, PA.DUPLICATA, PR.PROPOSTA from VEI_PROPOSTA PR join VEI_PAGAMENTO PA on "
                     "PA.EMPRESA = PR.EMPRESA and PA.REVENDA = PR.REVENDA and PA.PROPOSTA = PR.PROPOSTA left join "
                     "FIN_TITULO FT on FT.EMPRESA = PA.EMPRESA and FT.REVENDA = PA.REVENDA_TITULO and FT.TITULO = "
                     "PA.TITULO and FT.DUPLICATA = PA.DUPLICATA and FT.CLIENTE = PA.CLIENTE and FT.TIPO = PA.TIPO "
                     "where PR.EMPRESA = %1 and PR.REVENDA = %2 and PR.CONTATO = %3 and PA.TIPO = 'AD' and "
                     "PA.CONTADOR = (select min(P2.CONTADOR) from VEI_PAGAMENTO P2 where P2.EMPRESA = PA.EMPRESA and "
                     "P2.REVENDA = PA.REVENDA and P2.PROPOSTA = PA.PROPOSTA)")
          .arg(Empresa)
          .arg(Revenda)
          .arg(Contato));
  sdsAux.Open();
  // All values are copied out before the close, with zeros when there is no payment, because
  // sdsAux is used again for the receivables.
  const bool temPagamento = !sdsAux.Dados().IsEmpty();
  const int operacao = temPagamento ? sdsAux.Dados().FieldValues(QStringLiteral("OPERACAO")).toInt() : 0;
  const auto pagamento = [this](const char *c) { return sdsAux.Dados().FieldValues(QString::fromLatin1(c)); };
  const int revendaTitulo = temPagamento ? pagamento("REVENDA_TITULO").toInt() : 0;
  const int titulo = temPagamento ? pagamento("TITULO").toInt() : 0;
  const QVariant duplicata = temPagamento ? pagamento("DUPLICATA") : QVariant();
  const int proposta = temPagamento ? pagamento("PROPOSTA").toInt() : 0;
  sdsAux.Close();
  // One test covers no payment, no title and a title without an operation, since each of them ends
  // as 0. cdsTitulosLancados has not been touched at this point and keeps its earlier rows.
  if (operacao <= 0) return false;

  // The columns of a loaded title; Filtro picks the rows.
  const auto titulos = [&](const QString &Filtro) {
    // The advance and the receivable are both read through this one column list, because the
    // replacement below copies field by field by name. A column added for only one of them would
    // break that match. The left joins keep titles without a known customer or condition, and
    // DEVOLUCAO_AUTOMATICA then counts as 'S'.
    return QStringLiteral(
               "select FT.TIPO, FT.VAL_TITULO, FT.PAGAR_RECEBER, FT.STATUS, FT.TITULO, FT.DUPLICATA, FT.CLIENTE, "
               "FC.NOME, FT.GRUPO, FT.TRANSACAO, FT.EMPRESA, FT.REVENDA, FT.OPERACAO, FT.TIPO_COBRANCA, FT.CAIXA, "
               "FT.BANCO, FT.DEPARTAMENTO, FT.USUARIO, FT.ORIGEM, FT.DTA_VENCIMENTO, FT.HISTORICO, '0' as NRO_CHEQUE, "
               "FT.NUMERO_CHEQUE, FT.ORIGEM_FORMULA_CUSTEIO, FT.EXCLUI_TITULO_NA_DEVOLUCAO, "
               "coalesce(CP.DEVOLUCAO_AUTOMATICA, 'S') as DEVOLUCAO_AUTOMATICA, FT.PROPOSTA from FIN_TITULO FT "
               "left join FAT_CLIENTE FC on FC.CLIENTE = FT.CLIENTE left join FAT_CONDICAO_PAGAMENTO CP on "
               "CP.EMPRESA = FT.EMPRESA and CP.CONDICAO = FT.CONDICAO_PAGAMENTO where ") +
           Filtro;
  };
  sdsTitulosLancados.Close();
  // The title is looked up under the payment's REVENDA_TITULO, which may differ from the Revenda
  // of the proposal passed in.
  sdsTitulosLancados.SetCommandText(
      titulos(QStringLiteral("FT.EMPRESA = %1 and FT.REVENDA = %2 and FT.OPERACAO = %3 and FT.TITULO = %4 and "
                             "FT.DUPLICATA = %5 and FT.TIPO = 'AD' order by FT.TIPO")
                  .arg(Empresa)
                  .arg(revendaTitulo)
                  .arg(operacao)
                  .arg(titulo)
                  .arg(TextoSQL(duplicata))));
  CopiaPara(sdsTitulosLancados, cdsTitulosLancados);
  if (cdsTitulosLancados.IsEmpty()) return false;

  // A paid advance stands for the receivable of the same proposal and title, when there is one.
  data::ClientDataSet &c = cdsTitulosLancados;
  for (c.First(); !c.Eof(); c.Next()) {
    const auto v = [&c](const char *n) { return c.FieldValues(QString::fromLatin1(n)); };
    // An advance that is still open keeps its own row; only one with status PT goes on to the
    // search for a receivable.
    if (v("TIPO").toString() != u"AD" || v("STATUS").toString() != u"PT") continue;
    sdsAux.Close();
    // The key is that of the advance row, with the type changed to 'CR' and the proposal number
    // from the first query added, so a receivable of the same number from another proposal is not
    // taken.
    sdsAux.SetCommandText(titulos(QStringLiteral("FT.EMPRESA = %1 and FT.REVENDA = %2 and FT.PROPOSTA = %3 and "
                                                 "FT.TITULO = %4 and FT.DUPLICATA = %5 and FT.CLIENTE = %6 and "
                                                 "FT.TIPO = 'CR'")
                                      .arg(v("EMPRESA").toInt())
                                      .arg(v("REVENDA").toInt())
                                      .arg(proposta)
                                      .arg(v("TITULO").toInt())
                                      .arg(TextoSQL(v("DUPLICATA")))
                                      .arg(v("CLIENTE").toInt())));
    sdsAux.Open();
    // Without a receivable the paid advance stays in the dataset as it is, so the method still
    // returns true.
    if (!sdsAux.Dados().IsEmpty()) {
      c.Edit();
      // Every column of the row is overwritten, TIPO, STATUS and VAL_TITULO among them, so the
      // dataset keeps its row count and the receivable takes the place of the advance. Edit must
      // come before the first assignment and Post after the last for the row to take the values.
      for (int i = 0; i < sdsAux.Dados().FieldCount(); ++i) {
        const QString nome = sdsAux.Dados().Fields(i).FieldName();
        c.SetFieldValues(nome, sdsAux.Dados().FieldValues(nome));
      }
      c.Post();
    }
    sdsAux.Close();
  }
  // The loop ends past the last row, so the cursor is put back for callers that read the current
  // title straight away.
  c.First();
  return true;
}
