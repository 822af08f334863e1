// Cash titles with the register checks and the shift of later daily balances, the customer's
// advance titles and their settlement, the new financial operation, and the module's numbering and
// permission doors to the general module.
#include <QScopeGuard>
#include <cmath>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "modules/finance/udmIntegracaoFinanceira.h"
#include "modules/finance/udmIntegracaoFinanceiraConsultas.h"
#include "modules/general/udmGeral.h"
#include "platform/runtime/DateFormat.h"
#include "platform/siblings/QDFinanceiro01.h"

using namespace UIntegracaoFinanceira::Consultas;
using UIntegracaoFinanceira::TLancamentoContabil;
using UIntegracaoFinanceira::TPedidoRefCruzada;

namespace {

// Tested in DiaCaixaAberto after the day is known to be closed and the register has OPERACIONAL
// 'N'. Holding this function does not open a closed day of an operational register.
constexpr int kFuncaoCaixaEncerrado = 270;  // books on a closed day of a non-operational register

// The title's dealership kept for the writers: the advance's own when given, else the call's.
int RevendaDoTitulo(int RevendaTitulo, int Revenda) { return RevendaTitulo >= 1 ? RevendaTitulo : Revenda; }

// The cross reference of a title written ("LC", code "C"): the origin as a number, else -1.
TPedidoRefCruzada PedidoTituloLancado(const QString &TipoTitulo, const QString &Origem, const QString &PagarReceber,
                                      int Caixa) {
  // The origin arrives as the text that goes into the insert, so it need not be a number. toInt
  // reports that through the flag: "12" gives 12, while "null" or an empty text gives -1 instead
  // of passing for origin 0.
  bool numero = false;
  const int origem = Origem.toInt(&numero);
  // Banco is not filled here and keeps the default of TPedidoRefCruzada, as a title written
  // through this helper carries no bank.
  TPedidoRefCruzada pedido;
  pedido.Caixa = Caixa;
  pedido.Origem = numero ? origem : -1;
  pedido.TipoTitulo = TipoTitulo;
  pedido.Movimento = QStringLiteral("LC");
  pedido.Codigo = QStringLiteral("C");
  pedido.PagarReceber = PagarReceber;
  return pedido;
}

}  // namespace

// The number is asked for on the connection of sdsIntegraFinanceiro, the dataset that also runs
// this module's writes. dmGeral is preferred and dmGeralServer is the fallback. With neither
// created it throws, so a caller has to catch: GeraOperacaoFinanceira and GeraTituloCaixa turn the
// exception into Erro and stop before they insert.
qint64 TdmIntegracaoFinanceiraServer::ProximoNumeroTran(int Empresa, int Revenda, const QString &Tabela,
                                                        const QString &Campo) {
  data::Connection &c = *sdsIntegraFinanceiro.SQLConnection;
  if (udmGeral::dmGeral) return udmGeral::dmGeral->BuscaProximoNumeroTran(c, Empresa, Revenda, Tabela, Campo, 1);
  if (udmGeral::dmGeralServer)
    return udmGeral::dmGeralServer->BuscaProximoNumeroTran(c, Empresa, Revenda, Tabela, Campo, 1);
  throw data::DataError(QStringLiteral("Módulo geral não criado"));
}

// Same preference between the two general modules as in ProximoNumeroTran, but the absence of both
// is answered with a plain refusal, not an exception. DiaCaixaAberto then treats a closed day as
// closed.
bool TdmIntegracaoFinanceiraServer::UsuarioPossuiFuncao(int Usuario, int Funcao) {
  if (udmGeral::dmGeral) return udmGeral::dmGeral->PermissaoFuncao(Usuario, Funcao);
  if (udmGeral::dmGeralServer) return udmGeral::dmGeralServer->PermissaoFuncao(Usuario, Funcao);
  return false;
}

// Turns a database exception into Erro plus a false result. Erro is never cleared here, so true
// means that this command ran, not that the whole operation is free of error. Callers that depend
// on both test both, as BaixaAdiantamento does after writing the payment.
bool TdmIntegracaoFinanceiraServer::ExecutaGravacao(const QString &Comando) {
  try {
    sdsIntegraFinanceiro.SetCommandText(Comando);
    sdsIntegraFinanceiro.ExecSQL(true);
    return true;
  } catch (const std::exception &) {
    Erro = true;
    return false;
  }
}

// Both a missing parameter row and a null column give 1: the first through the isEmpty test, the
// second through the COALESCE. GeraTituloCaixa compares the result with 2 to choose the posting
// type "AD", and any other value posts as "L".
int TdmIntegracaoFinanceiraServer::TipoDevolucaoAutomatica(int Empresa, int Revenda) {
  const QVariantMap r = Linha(sdsParametro, QStringLiteral("select COALESCE(TIPO_DEVOLUCAO_AUTOMATICA, '1') as TIPO from "
                                                           "FIN_PARAMETRO where EMPRESA = %1 and REVENDA = %2")
                                                .arg(Empresa)
                                                .arg(Revenda));
  return r.isEmpty() ? 1 : r.value(QStringLiteral("TIPO")).toInt();
}

// Returns 0 when no number could be obtained. When the number was obtained but the insert failed,
// the number is still returned, and Erro is what tells the two outcomes apart, so a caller must
// look at Erro and not just at a nonzero result.
int TdmIntegracaoFinanceiraServer::GeraOperacaoFinanceira(int Empresa, int Revenda, const QString &BancoDados,
                                                          int Usuario, TDateTime Data, TDBXCallback *) {
  int operacao = 0;
  try {
    operacao = int(ProximoNumeroTran(Empresa, Revenda, QStringLiteral("GER_OPERACAO"), QStringLiteral("OPERACAO")));
  } catch (const std::exception &) {
    Erro = true;
    return operacao;
  }
  // The result of ExecutaGravacao is not needed here because a failure has already been recorded
  // in Erro.
  ExecutaGravacao(QStringLiteral("insert into GER_OPERACAO (EMPRESA, REVENDA, OPERACAO, DTA_OPERACAO, DES_OPERACAO, "
                                 "USUARIO) values (%1, %2, %3, %4, 'Operacao Financeira', %5)")
                      .arg(Empresa)
                      .arg(Revenda)
                      .arg(operacao)
                      .arg(DataSQL(BancoDados, Data))
                      .arg(Usuario));
  return operacao;
}

bool TdmIntegracaoFinanceiraServer::LancaCaixaBancos(data::Connection *Conexao, int Empresa, int Revenda,
                                                     int RevendaTitulo, int Operacao, int OperacaoPagamento,
                                                     int NrPagamento, const QString &BancoDados,
                                                     const QString &TipoIntegracao, const QString &DataLancamento,
                                                     TDBXCallback *cbPfMensagem, int pUsuario, double pTitulo,
                                                     const QString &pDuplicata, const QString &pTipo) {
  siblings::QDFinanceiro01 &dll = siblings::CurrentQDFinanceiro01();
  // The library object is shared through CurrentQDFinanceiro01, so it receives this module's
  // application object and the caller's connection before each launch. Keep this ahead of
  // LancaCaixaBancos, which relies on the context set here.
  dll.AtualizaTAplicacaoFinanceiro01(Aplicacao, Conexao, 0);
  return dll.LancaCaixaBancos(Conexao, Empresa, Revenda, RevendaTitulo, Operacao, OperacaoPagamento, NrPagamento,
                              BancoDados, TipoIntegracao, DataLancamento, cbPfMensagem, pUsuario, pTitulo, pDuplicata,
                              pTipo, 0);
}

// --- cash registers ----------------------------------------------------------------------------

bool TdmIntegracaoFinanceiraServer::CaixaInativo(int Empresa, int Revenda) {
  // A condition without a register is searched as -1. It is then reported as inactive only if such
  // a row exists, and the missing register is dealt with later by CaixaAberto.
  const QVariant caixa = Campo(cdsCondicoesNota, "CAIXA");
  return !Linha(sdsSaldoCaixa, QStringLiteral("select CAIXA from FIN_CAIXA where EMPRESA = %1 and REVENDA = %2 and "
                                              "CAIXA = %3 and CAIXA_INATIVO = 'S'")
                                   .arg(Empresa)
                                   .arg(Revenda)
                                   .arg(caixa.isNull() ? -1 : caixa.toInt()))
              .isEmpty();
}

// Chooses the day to test and leaves the verdict to DiaCaixaAberto. Data is an output as well:
// GeraTituloCaixa reuses it as the day after which balances are shifted, so it is filled even when
// the answer is false.
bool TdmIntegracaoFinanceiraServer::CaixaAberto(int Empresa, int Revenda, TDateTime &Data, bool &AjustaSaldos,
                                                QChar TipoIntegracao, const QString &BancoDados) {
  AjustaSaldos = false;
  const QVariant caixa = Campo(cdsCondicoesNota, "CAIXA");
  if (caixa.isNull()) {
    Data = runtime::DateOf(DataAtual);
    return false;
  }
  // A cancellation moves cash today, whatever the date of the invoice. Other integrations are
  // tested on the invoice's entry or exit day: an invoice of the 10th processed on the 15th needs
  // the register open on the 10th, and its cancellation needs it open on the 15th.
  Data = TipoIntegracao == u'C' ? runtime::DateOf(DataAtual)
                                : runtime::DateOf(CampoData(cdsInformacaoNota, "DTA_ENTRADA_SAIDA"));
  return DiaCaixaAberto(Empresa, Revenda, AjustaSaldos, Data, BancoDados, caixa.toInt());
}

// The balance row of the exact day decides. No row means not open, a row whose DIA_ENCERRADO is
// anything but 'S' (null included) means open, and 'S' is accepted just for a register with
// OPERACIONAL 'N' and a user holding the function. AjustaSaldos becomes true in that last case
// alone, telling the caller that later balances must be corrected.
bool TdmIntegracaoFinanceiraServer::DiaCaixaAberto(int Empresa, int Revenda, bool &AjustaSaldos, TDateTime Data,
                                                   const QString &BancoDados, int Caixa) {
  AjustaSaldos = false;
  // The left join keeps the balance row when the register itself is not found. OPERACIONAL is then
  // null, which differs from 'N', so a closed day stays closed.
  const QVariantMap r = Linha(sdsSaldoCaixa,
                              QStringLiteral("select S.DIA_ENCERRADO, C.OPERACIONAL from FIN_SALDO_CAIXA S left join "
                                             "FIN_CAIXA C on C.EMPRESA = S.EMPRESA and C.REVENDA = S.REVENDA and "
                                             "C.CAIXA = S.CAIXA where S.EMPRESA = %1 and S.REVENDA = %2 and S.CAIXA = "
                                             "%3 and S.DTA_SALDO = %4")
                                  .arg(Empresa)
                                  .arg(Revenda)
                                  .arg(Caixa)
                                  .arg(DataSQL(BancoDados, Data)));
  if (r.isEmpty()) return false;
  if (r.value(QStringLiteral("DIA_ENCERRADO")).toString() != u"S") return true;
  // Without an application object the permission is asked for user 0. The register test comes
  // first, so an operational register never reaches the permission query.
  if (r.value(QStringLiteral("OPERACIONAL")).toString() == u"N" &&
      UsuarioPossuiFuncao(Aplicacao ? Aplicacao->Usuario() : 0, kFuncaoCaixaEncerrado)) {
    AjustaSaldos = true;
    return true;
  }
  return false;
}

// Adds a signed amount to each balance dated after Data. The day itself is excluded by the strict
// comparison: with -50 on the 10th, the rows of the 11th and 12th fall by 50 and the row of the
// 10th stays. The caller gives the sign, negative for a payable title and positive for a
// receivable one.
bool TdmIntegracaoFinanceiraServer::AtualizaSaldosCaixa(int Empresa, int Revenda, double Valor, TDateTime Data,
                                                        int Caixa) {
  try {
    sdsIntegraFinanceiro.SetCommandText(
        QStringLiteral("update FIN_SALDO_CAIXA set VAL_SALDO = VAL_SALDO + %1 where EMPRESA = %2 and REVENDA = %3 and "
                       "CAIXA = %4 and DTA_SALDO > %5")
            .arg(ValorSQL(Valor))
            .arg(Empresa)
            .arg(Revenda)
            .arg(Caixa)
            .arg(DataSQL(Aplicacao ? Aplicacao->BancoDados() : QStringLiteral("INTERBASE"), Data)));
    sdsIntegraFinanceiro.ExecSQL(true);
    return true;
  } catch (const std::exception &) {
    // Unlike ExecutaGravacao, a failure is reported just by the result and Erro is left alone.
    // GeraTituloCaixa sets it from the false returned here.
    return false;
  }
}

// Works on the current rows of cdsInformacaoNota and cdsCondicoesNota, and for a cancellation
// ('C') also of cdsTitulosLancados. Outcome is signalled through Erro, which is not cleared on
// entry, so an error left from an earlier step has the same effect as an inactive register: no
// accounting entry, gate pass or balance shift.
void TdmIntegracaoFinanceiraServer::GeraTituloCaixa(int Empresa, int Revenda, int FatOperacao,
                                                    const QString &BancoDados, QChar TipoIntegracao,
                                                    TDBXCallback *cbPfMensagem, bool IntegraContabil,
                                                    const QString &TestaCaixaAberto) {
  // These helpers read the dataset at the moment of the call, not a copy taken here. Their answers
  // therefore change whenever the cursor of cdsInformacaoNota moves, as it does in the loop that
  // builds the history text.
  const auto nota = [this](const char *c) { return Campo(cdsInformacaoNota, c); };
  const auto cond = [this](const char *c) { return Campo(cdsCondicoesNota, c); };
  const QVariant caixa = cond("CAIXA");
  const QString nomeCaixa = caixa.isNull() ? QString() : caixa.toString();
  const bool cancelamento = TipoIntegracao == u'C';

  // 1. An inactive register is an error, but the title is still written.
  if (CaixaInativo(Empresa, Revenda)) {
    Erro = true;
    UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("[Erro 2638] Caixa [%1] está desativado.").arg(nomeCaixa));
  }

  // 2. The register must be open for the day unless the test is off.
  const QString modalidade = Linha(sdsAux, QStringLiteral("select MODALIDADE from FAT_MOVIMENTO_CAPA where "
                                                          "EMPRESA = %1 and REVENDA = %2 and FATOPERACAO = %3")
                                               .arg(Empresa)
                                               .arg(Revenda)
                                               .arg(FatOperacao))
                                 .value(QStringLiteral("MODALIDADE"))
                                 .toString();
  // These starting values survive when the open test is skipped, because the condition below stops
  // before calling CaixaAberto. With modality "U" or TestaCaixaAberto "N", ajustaSaldos therefore
  // stays false and no later balance is moved.
  TDateTime dataCaixa = runtime::DateOf(DataAtual);
  bool ajustaSaldos = false;
  if (modalidade != u"U" && TestaCaixaAberto != u"N" &&
      !CaixaAberto(Empresa, Revenda, dataCaixa, ajustaSaldos, TipoIntegracao, BancoDados)) {
    // Returning before the number is requested means that a refused register consumes no title
    // number.
    Erro = true;
    UEnviaCallback::Erro(cbPfMensagem,
             QStringLiteral("[Erro 2069] Operação que envolve Caixa. Caixa [%1] tem que estar aberto.").arg(nomeCaixa));
    return;
  }

  // 3. Number.
  qint64 titulo = 0;
  try {
    titulo = ProximoNumeroTran(Empresa, Revenda, QStringLiteral("FIN_TITULO"), QStringLiteral("LANCA_CAIXA"));
  } catch (const std::exception &) {
    Erro = true;
    return;
  }

  // The same date serves as issue, due and accounting date. Switching the test off with "N" also
  // moves the title to today, while modality "U" skips the test but keeps the invoice's date.
  const TDateTime data = TestaCaixaAberto == u"N" || cancelamento
                             ? runtime::DateOf(DataAtual)
                             : runtime::DateOf(CampoData(cdsInformacaoNota, "DTA_ENTRADA_SAIDA"));
  QString pagarReceber;
  // A cancellation writes the opposite of the title already launched: a receivable 'R' is offset
  // by a payable 'P', and anything else by 'R'. A normal launch follows the invoice: an entry 'E'
  // is payable, the rest receivable.
  if (cancelamento)
    pagarReceber = Campo(cdsTitulosLancados, "PAGAR_RECEBER").toString() == u"R" ? QStringLiteral("P")
                                                                                  : QStringLiteral("R");
  else
    pagarReceber = nota("TIPO").toString() == u"E" ? QStringLiteral("P") : QStringLiteral("R");
  // A cancellation takes the amount of the launched title, not that of the payment condition, so
  // that both titles cancel out. With a launched receivable of 150.00, the result is a payable of
  // 150.00.
  const double valor = cancelamento ? Campo(cdsTitulosLancados, "VAL_TITULO").toDouble()
                                    : cond("VAL_OPERACAO_CONDICAO").toDouble();
  QString historico = cancelamento ? QStringLiteral("Ref. Cancelamento Nota(s) Fiscal(is): ")
                                   : QStringLiteral("Ref. Nota(s) Fiscal(is): ");
  // Joins CONTATO of every invoice row. Rows with 101 and 102 give "Ref. Nota(s) Fiscal(is): 101
  // 102 Cliente: " followed by the name.
  for (cdsInformacaoNota.First(); !cdsInformacaoNota.Eof(); cdsInformacaoNota.Next())
    historico += nota("CONTATO").toString() + u' ';
  // The loop ends past the last row. The name, customer, operation, department and user read below
  // must come from the first row, so the cursor has to be brought back before any of them is read.
  cdsInformacaoNota.First();
  historico += QStringLiteral("Cliente: ") + nota("NOME").toString();

  // 4. Withholding base of the title.
  CalculaBasePCCTitulo(valor);

  // VerificaOrigem fills this text, which is used twice: unquoted in the insert, and parsed back
  // to a number by PedidoTituloLancado for the cross reference.
  QString origem;
  VerificaOrigem(Empresa, Revenda, origem, cond("ORIGEM").toString());
  const QString dataSQL = DataSQL(BancoDados, data);
  const QVariant condicao = cond("CONDICAO");
  // The values match the column list of InsertTitulo by position, so a column added or moved there
  // needs the same change here. Texts read from data pass through TextoSQL, while the fixed codes
  // carry their own quotes. Base_PCC_Titulo holds the result of the CalculaBasePCCTitulo call
  // above, which must stay ahead of this list.
  const QStringList valores{QString::number(Empresa), QString::number(Revenda), QString::number(titulo),
                            QStringLiteral("'00'"), QStringLiteral("'CX'"), QStringLiteral("'C'"),
                            QStringLiteral("'S'"), QStringLiteral("'PT'"), QString::number(nota("CLIENTE").toInt()),
                            QString::number(nota("OPERACAO").toInt()), QString::number(nota("DEPARTAMENTO").toInt()),
                            QString::number(nota("USUARIO").toInt()),
                            caixa.isNull() ? QStringLiteral("null") : QString::number(caixa.toInt()), dataSQL, dataSQL,
                            dataSQL, TextoSQL(pagarReceber), TextoSQL(historico), ValorSQL(valor), origem,
                            ValorSQL(Base_PCC_Titulo), DataSQL(BancoDados, DataAtual),
                            condicao.isNull() ? QStringLiteral("null") : QString::number(condicao.toInt())};
  const QString comando = TdmIntegracaoFinanceiraServer::InsertTitulo(
      QStringLiteral("EMPRESA, REVENDA, TITULO, DUPLICATA, TIPO, TIPO_COBRANCA, AUTORIZACAO, STATUS, CLIENTE, OPERACAO, "
                     "DEPARTAMENTO, USUARIO, CAIXA, DTA_EMISSAO, DTA_VENCIMENTO, DTA_CONTABIL, PAGAR_RECEBER, "
                     "HISTORICO, VAL_TITULO, ORIGEM, BASE_PCC, DTA_ULTIMA_ALTERACAO, CONDICAO"),
      valores);

  // 5, 6 and 8. The title, under its cross reference and posted when the return posts by title.
  const TPedidoRefCruzada pedido =
      PedidoTituloLancado(QStringLiteral("CX"), origem, pagarReceber, caixa.isNull() ? -1 : caixa.toInt());
  // Tipo is filled just when accounting is integrated. The parameter query is spared otherwise,
  // because the conditional is evaluated inside that test.
  TLancamentoContabil lancamento;
  if (IntegraContabil)
    lancamento.Tipo = TipoDevolucaoAutomatica(Empresa, Revenda) == 2 ? QStringLiteral("AD") : QStringLiteral("L");
  lancamento.Operacao = lancamento.OperacaoMovimento = nota("OPERACAO").toInt();
  lancamento.Usuario = nota("USUARIO").toInt();
  lancamento.Duplicata = QStringLiteral("00");
  lancamento.Titulo = QString::number(titulo);
  // Puts the invoice dataset on its first row again before the write, since the gate pass further
  // down reads type, customer and department from it.
  cdsInformacaoNota.First();
  if (IntegraContabil && Erro) {
    // Already failed (an inactive register): the title is written under its cross reference, but
    // only a title without error is posted to the accounts.
    int revendaRef = 0;
    QString texto;
    // Looks up the reference with the same data that pedido would have carried into
    // GravaTituloContabil. The call also fills revendaRef, the dealership of the reference, which
    // goes into the insert's markers together with the number. A result of -1 means none was
    // found.
    const int ref = dmIntegracaoContabil.BuscaRefCruzada(Empresa, Revenda, pedido.Caixa, pedido.Banco, pedido.Origem,
                                                         pedido.TipoTitulo, pedido.Movimento, pedido.Codigo,
                                                         revendaRef, texto, cbPfMensagem, true, pedido.PagarReceber);
    // The markers must be replaced before execution, as the command still carries placeholders and
    // not values for the integration. Without a reference there is nothing to fill them with, and
    // no title is written.
    if (ref != -1) ExecutaGravacao(PreencheMarcadoresIntegracao(comando, revendaRef, ref));
    return;
  }
  // A null request tells the writer that there is no accounting integration, so pedido is handed
  // over just when IntegraContabil is on. A false result ends the routine before the gate pass and
  // the balances, which would otherwise refer to a title that was not written.
  if (!GravaTituloContabil(comando, Empresa, Revenda, IntegraContabil ? &pedido : nullptr, lancamento, cbPfMensagem))
    return;
  // An inactive register (step 1) keeps the gate pass and the balances back too.
  if (Erro) return;

  // 7. Gate pass of an issued invoice's cash title.
  if (nota("TIPO").toString() == u"S")
    GravaPortaria(Empresa, Revenda, double(titulo), FatOperacao, nota("CLIENTE").toInt(),
                  nota("DEPARTAMENTO").toInt(), QStringLiteral("00"), QStringLiteral("null"), QStringLiteral("CX"),
                  QStringLiteral("N"), valor, 0);

  // 9. A closed day accepted: every later balance of the register moves by the title.
  if (ajustaSaldos &&
      !AtualizaSaldosCaixa(Empresa, Revenda, pagarReceber == u"P" ? -valor : valor, dataCaixa, caixa.toInt()))
    Erro = true;
}

// --- advances ----------------------------------------------------------------------------------

void TdmIntegracaoFinanceiraServer::GeraAdiantamentoCliente(int Empresa, int Revenda, int FatOperacao,
                                                            const QString &BancoDados, double &Titulo,
                                                            QString &Duplicata, const QString &PagarReceber,
                                                            TDBXCallback *cbPfMensagem, bool IntegraContabil) {
  const auto nota = [this](const char *c) { return Campo(cdsInformacaoNota, c); };
  const auto cond = [this](const char *c) { return Campo(cdsCondicoesNota, c); };
  // Zero is the answer for failure: it stays if GravaTituloContabil returns false, so the caller
  // can recognise that no advance exists. Duplicata is "00" in either case.
  Titulo = 0;
  Duplicata = QStringLiteral("00");
  const int contato = nota("CONTATO").toInt();
  // The title's customer can differ from the invoice's contact. The proposal payment is searched
  // by contato, while the numbering and the title itself use cliente.
  const int cliente = ClienteTituloTerceiro(Empresa, Revenda);
  // The sign carries meaning. A negative amount is a credit left to the customer: it triggers the
  // search for a due date and the collection type 'P' instead of 'C', while the title stores the
  // absolute value. A condition of -200.00 becomes a title of 200.00.
  const double valorCondicao = cond("VAL_OPERACAO_CONDICAO").toDouble();
  const TDateTime emissao = CampoData(cdsInformacaoNota, "DTA_ENTRADA_SAIDA");
  // The time of day is dropped for the title's dates and for the due date comparison. The full
  // emissao is kept for DataMovimento of the accounting entry.
  const TDateTime diaEmissao = runtime::DateOf(emissao);

  // 2. A credit left to the customer falls due with its proposal payment, never before the invoice.
  // Of two payments of the same amount the first of the proposal counts, whatever order the
  // database returns them in.
  TDateTime vencimento = diaEmissao;
  if (valorCondicao < 0) {
    const QVariantMap pg = Linha(
        sdsVeiPagamento,
        QStringLiteral("select PG.DTA_VENCIMENTO from VEI_PAGAMENTO PG join VEI_PROPOSTA VP on VP.EMPRESA = "
                       "PG.EMPRESA and VP.REVENDA = PG.REVENDA and VP.PROPOSTA = PG.PROPOSTA and VP.NEGOCIACAO_FINAL "
                       "= PG.NEGOCIACAO where VP.EMPRESA = %1 and VP.REVENDA = %2 and VP.CONTATO = %3 and "
                       "PG.VAL_PAGAMENTO = %4 order by VP.PROPOSTA, PG.CONTADOR")
            .arg(Empresa)
            .arg(Revenda)
            .arg(contato)
            .arg(ValorSQL(valorCondicao)));
    const QVariant data = pg.value(QStringLiteral("DTA_VENCIMENTO"));
    // Without a matching payment or with a null date, the due date remains the issue day. For an
    // invoice of the 10th, a payment due on the 5th gives the 10th and one due on the 20th gives
    // the 20th.
    if (!data.isNull()) vencimento = std::max(diaEmissao, runtime::DateOf(data.toDouble()));
  }

  // 3. Number: the customer's highest advance plus one.
  const qint64 titulo = Linha(sdsAuxiliarA, QStringLiteral("select max(TITULO) as ULTIMO from FIN_TITULO where "
                                                           "EMPRESA = %1 and REVENDA = %2 and CLIENTE = %3 and TIPO = "
                                                           "'AD'")
                                                .arg(Empresa)
                                                .arg(Revenda)
                                                .arg(cliente))
                            .value(QStringLiteral("ULTIMO"))
                            .toLongLong() +
                        1;

  const QString historico = HistoricoNotasFiscais(Empresa, Revenda, FatOperacao);

  // The invoice's own origin wins. VerificaOrigem is consulted with the origin of the condition
  // just when the invoice has none.
  QString origem;
  if (!nota("ORIGEM").isNull())
    origem = QString::number(nota("ORIGEM").toInt());
  else
    VerificaOrigem(Empresa, Revenda, origem, cond("ORIGEM").toString());
  const QVariant compromisso = nota("REVENDA_COMPROMISSO"), condicao = cond("CONDICAO");
  // Keeps a null field as SQL null. A plain toInt would turn it into 0 and write a code that the
  // source never had.
  const auto inteiro = [](const QVariant &v) { return v.isNull() ? QStringLiteral("null") : QString::number(v.toInt()); };
  // Matched by position with the column list below, so both must change together. The issue and
  // accounting dates are the same day, and just the due date can be later.
  const QStringList valores{QString::number(Empresa), QString::number(Revenda), QString::number(FatOperacao),
                            QStringLiteral("'AD'"), valorCondicao < 0 ? QStringLiteral("'P'") : QStringLiteral("'C'"),
                            QStringLiteral("'S'"), QStringLiteral("'EM'"), inteiro(compromisso),
                            QString::number(titulo), QStringLiteral("'00'"), QString::number(cliente),
                            inteiro(nota("OPERACAO")), inteiro(nota("DEPARTAMENTO")), inteiro(nota("USUARIO")),
                            DataSQL(BancoDados, diaEmissao), DataSQL(BancoDados, diaEmissao),
                            DataSQL(BancoDados, vencimento), TextoSQL(PagarReceber), TextoSQL(historico),
                            ValorSQL(std::abs(valorCondicao)), QStringLiteral("null"), QStringLiteral("'N'"), origem,
                            DataSQL(BancoDados, DataAtual), inteiro(condicao)};
  const QString comando = TdmIntegracaoFinanceiraServer::InsertTitulo(
      QStringLiteral("EMPRESA, REVENDA, FATOPERACAO, TIPO, TIPO_COBRANCA, AUTORIZACAO, STATUS, REVENDA_COMPROMISSO, "
                     "TITULO, DUPLICATA, CLIENTE, OPERACAO, DEPARTAMENTO, USUARIO, DTA_EMISSAO, DTA_CONTABIL, "
                     "DTA_VENCIMENTO, PAGAR_RECEBER, HISTORICO, VAL_TITULO, BANCO, PREVISAO, ORIGEM, "
                     "DTA_ULTIMA_ALTERACAO, CONDICAO_PAGAMENTO"),
      valores);
  // An advance is not tied to a register, hence -1 for the register in the cross reference.
  const TPedidoRefCruzada pedido = PedidoTituloLancado(QStringLiteral("AD"), origem, PagarReceber, -1);
  TLancamentoContabil lancamento;
  lancamento.Operacao = lancamento.OperacaoMovimento = nota("OPERACAO").toInt();
  lancamento.Usuario = nota("USUARIO").toInt();
  lancamento.DataMovimento = runtime::DateTimeToStr(emissao);
  lancamento.Duplicata = QStringLiteral("00");
  lancamento.Titulo = QString::number(titulo);
  if (GravaTituloContabil(comando, Empresa, Revenda, IntegraContabil ? &pedido : nullptr, lancamento, cbPfMensagem))
    Titulo = double(titulo);
}

// Writes the payment, then updates the title's status, then posts to accounting, and each step
// runs just if the previous one succeeded. It neither commits nor rolls back, so after an error
// the fate of the earlier writes rests with whoever controls the connection, guided by Erro.
void TdmIntegracaoFinanceiraServer::BaixaAdiantamento(int Empresa, int Revenda, int Operacao,
                                                      const QString &BancoDados, TDBXCallback *cbPfMensagem,
                                                      int RevendaTitulo, int CondicaoPagamento,
                                                      bool IntegraContabil) {
  const auto nota = [this](const char *c) { return Campo(cdsInformacaoNota, c); };
  const auto forma = [this](const char *c) { return Campo(cdsFormaPagamento, c); };
  // Two dealerships are in play. This one locates the advance and goes to the accounting entry,
  // while Revenda, the one of the call, is passed to the payment command separately and used to
  // find the cross reference.
  const int revendaTitulo = RevendaDoTitulo(RevendaTitulo, Revenda);
  // One filter serves the payment, title and refund queries and the final update, so all four
  // speak of the same advance. The multi-argument arg replaces the markers in a single pass, so a
  // percent sign inside DUPLICATA is not taken for another marker.
  const QString onde = QStringLiteral("EMPRESA = %1 and REVENDA = %2 and TITULO = %3 and DUPLICATA = %4 and CLIENTE = "
                                      "%5 and TIPO = 'AD'")
                           .arg(QString::number(Empresa), QString::number(revendaTitulo),
                                QString::number(forma("TITULO").toLongLong()), TextoSQL(forma("DUPLICATA")),
                                QString::number(forma("CLIENTE").toInt()));
  // An aggregate query returns a row even without payments. Its nulls convert to 0, giving nothing
  // paid and a first payment numbered 1.
  const QVariantMap pagos = Linha(sdsAuxiliarA, QStringLiteral("select max(NRO_PAGAMENTO) as ULTIMO, "
                                                               "sum(VAL_PAGAMENTO) as PAGO from FIN_TITULO_PAGAMENTO "
                                                               "where ") +
                                                    onde);
  const QVariantMap adiantamento =
      Linha(sdsAuxiliarA, QStringLiteral("select VAL_TITULO, PAGAR_RECEBER from FIN_TITULO where ") + onde);
  // What was refunded of the advance is gone from it as what was paid is: the searches that chose
  // it measured its balance so, and without it a refunded advance took more than it held.
  const double devolvido = Linha(sdsAuxiliarA, QStringLiteral("select sum(VAL_DEVOLUCAO) as DEVOLVIDO from "
                                                              "FIN_DEVOLUCAO where ") +
                                                   onde)
                               .value(QStringLiteral("DEVOLVIDO"))
                               .toDouble();
  // Refunds count as already used. For an advance of 100.00 with 30.00 paid and 20.00 refunded,
  // this is 50.00 and the balance is 50.00, so a settlement of 50.00 passes and one of 60.00 is
  // refused.
  const double pago = pagos.value(QStringLiteral("PAGO")).toDouble() + devolvido;
  const double valorTitulo = adiantamento.value(QStringLiteral("VAL_TITULO")).toDouble();
  const double valor = Campo(cdsCondicoesNota, "VAL_OPERACAO_CONDICAO").toDouble();

  // 3. More than the open balance: nothing is written for the settlement.
  const double saldo = ZynUtils::TruncaCasasDecimais(2, valorTitulo - pago);
  // The margin absorbs floating point residue: an excess of 0.0005 is accepted, one of a cent is
  // refused. If the advance is not found its value is 0, so any settlement above the margin stops
  // here.
  if (valor - saldo > 0.001) {
    Erro = true;
    return;
  }

  // Continues the numbering of this advance's payments: after a highest number of 3 comes 4.
  const int nro = pagos.value(QStringLiteral("ULTIMO")).toInt() + 1;
  const QString comando = ComandoPagamento(
      QStringLiteral("EMPRESA, REVENDA, TIPO, TITULO, DUPLICATA, CLIENTE"),
      QStringList{QString::number(Empresa), QString::number(revendaTitulo), QStringLiteral("'AD'"),
                  QString::number(forma("TITULO").toLongLong()), TextoSQL(forma("DUPLICATA")),
                  QString::number(forma("CLIENTE").toInt())}
          .join(QStringLiteral(", ")),
      nro, nota("DEPARTAMENTO").toInt(), valor, Revenda, Operacao, BancoDados, CampoIntegracao, ValorIntegracao);

  TPedidoRefCruzada pedido;
  pedido.TipoTitulo = QStringLiteral("AD");
  pedido.Movimento = QStringLiteral("PG");
  pedido.Codigo = QStringLiteral("P");
  pedido.PagarReceber = adiantamento.value(QStringLiteral("PAGAR_RECEBER")).toString();
  // The command is built with integration markers in it and cannot run as it is. One branch fills
  // them from the cross reference and the other removes them.
  QString gravar = comando;
  if (IntegraContabil) {
    int revendaRef = 0;
    QString texto;
    // Register, bank and origin are -1 because the settlement is looked up by title type,
    // movement, code and direction. The direction is that of the advance itself, read from
    // FIN_TITULO.
    const int ref = dmIntegracaoContabil.BuscaRefCruzada(Empresa, Revenda, -1, -1, -1, pedido.TipoTitulo,
                                                         pedido.Movimento, pedido.Codigo, revendaRef, texto,
                                                         cbPfMensagem, true, pedido.PagarReceber);
    // Leaving here keeps the payment from being written without its accounting reference.
    if (ref == -1) {
      Erro = true;
      return;
    }
    gravar = PreencheMarcadoresIntegracao(comando, revendaRef, ref);
  } else {
    gravar = RemoveMarcadoresIntegracao(comando);
  }
  // Erro is tested as well as the result because it may have been set before this write, in which
  // case the status and the accounting entry are held back although the payment ran.
  if (!ExecutaGravacao(gravar) || Erro) return;

  // The status is worked out from the total after this payment, refunds included: 50.00 already
  // used plus 50.00 now against a title of 100.00.
  const QString status = StatusPelosPagamentos(pago + valor, valorTitulo);
  QString atualiza = QStringLiteral("update FIN_TITULO set STATUS = %1, DTA_ULTIMA_ALTERACAO = %2")
                         .arg(TextoSQL(status), DataSQL(BancoDados, DataAtual));
  // -1 means that no payment condition was given, and the one stored in the title is left as it
  // is.
  if (CondicaoPagamento != -1) atualiza += QStringLiteral(", CONDICAO_PAGAMENTO = %1").arg(CondicaoPagamento);
  if (!ExecutaGravacao(atualiza + QStringLiteral(" where ") + onde)) return;
  // Posted last, under "P", with the invoice's operation and the settlement's operation passed as
  // separate arguments.
  if (IntegraContabil &&
      !dmIntegracaoContabil.LancaContabilidade(QStringLiteral("P"), *sdsIntegraFinanceiro.SQLConnection, Empresa,
                                               revendaTitulo, nota("OPERACAO").toInt(), Operacao,
                                               nota("USUARIO").toInt(), cbPfMensagem, QStringLiteral("null"),
                                               QStringLiteral("0"), 0, QString(), 0, QString()))
    Erro = true;
}
