/*
 * Tests the computed costs and then closes the invoice in a single database transaction. Finaliza
 * marks the header, picks the posting module by the attendance type, posts, and goes on to the
 * financial integration only after a successful posting. Refusals by those modules are rolled back
 * and reported through messages and pNotaEntradaErro, while database failures raise, so a caller
 * must handle both. The flag is only ever raised here, never cleared, so it must be reset before a
 * run.
 */
#include "modules/stock/consolidation/Finalizacao.h"

#include <QScopeGuard>

#include "common/callback/EnviaCallback.h"
#include "common/zynutils/Numeros.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/udmConexao.h"
#include "modules/IntegracaoFinanceira.h"
#include "modules/ModulosServidor.h"
#include "modules/stock/parts/udmOficinaServer.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"

namespace consolidacao {

using UConsultaValor::TParam;

bool TesteCustoMedio(const TModuloConsolidacao &Modulo, int Contato, const std::vector<double> &CustosCentavos,
                     bool &pNotaEntradaErro, TDBXCallback *cbPfMensagem) {
  // Every item is tested, not only the last one computed: an earlier negative cost would otherwise
  // enter stock. The exemption depends on the contact only, so it is asked once.
  int bloqueia = -1;
  for (const double c : CustosCentavos) {
    // Zero passes; only a cost strictly below zero goes on to the exemption test.
    if (!(c < 0)) continue;
    // The value -1 means not asked yet, so a list without negative costs never calls the module.
    // Once the contact proves exempt, the whole list is accepted and later items need no test.
    if (bloqueia < 0) bloqueia = Modulo.BloqueiaCondicaoZerada(Contato) ? 1 : 0;
    if (!bloqueia) return true;
    // The list is in cents and the message in currency units: -1250 is shown as -12.5 with two
    // decimals.
    const QString valor = runtime::FormatFloat(QStringLiteral("###,##0.00"), ZynUtils::ArredondaParaPar(-2, c / 100));
    UEnviaCallback::Erro(cbPfMensagem,
                           QStringLiteral("A Nota Fiscal gerou custo médio negativo [%1].\r\nA operação não será efetuada.")
                               .arg(valor));
    pNotaEntradaErro = true;
    return false;
  }
  return true;
}

// Only whether a value comes back matters, not which title it is.
bool ExisteTituloFatFabricaAberto(const TModuloConsolidacao &Modulo, int Empresa, int Revenda, int Operacao) {
  return UConsultaValor::PrimeiroValor(Modulo.sdsAux,
                                 QStringLiteral("select TITULO from FIN_TITULO where EMPRESA = :EMPRESA and "
                                                "REVENDA = :REVENDA and OPERACAO = :OPERACAO and "
                                                "SITUACAO_FAT_FABRICA = 'A'"),
                                 {TParam("EMPRESA", Empresa), TParam("REVENDA", Revenda), TParam("OPERACAO", Operacao)})
      .isValid();
}

void Finaliza(const TContextoUnidade &Ctx, const TModuloConsolidacao &Modulo, bool &pNotaEntradaErro,
              TDBXCallback *cbPfMensagem) {
  const TAplicacao &apl = Ctx.Contexto();
  TdmConexao &conexao = Ctx.Modulo();
  data::Connection &sql = conexao.SQLConnection;
  data::ClientDataSet &nota = Modulo.cdsNota;
  const auto inteiro = [&nota](const char *c) {
    return UConsultaUnidade::NumeroCampo(nota.FieldByName(QString::fromLatin1(c)));
  };
  const auto texto = [&nota](const char *c) {
    return UConsultaUnidade::TextoCampo(nota.FieldByName(QString::fromLatin1(c)));
  };
  // The number stays a double and is bound as Float below, while the other numeric keys are cut to
  // int. OPERACAO and FATOPERACAO are read from cdsNota only after the posting, so the dataset
  // must stay on this invoice until the end.
  const double numero = inteiro("NUMERO_NOTA_FISCAL");
  const QString serie = texto("SERIE_NOTA_FISCAL"), tipo = texto("TIPO_TRANSACAO");
  const int contador = int(inteiro("CONTADOR")), contato = int(inteiro("CONTATO"));
  const int empresaNota = int(inteiro("EMPRESA")), revendaNota = int(inteiro("REVENDA"));

  // The rollback guard is created after this test, so a transaction that failed to start is not
  // rolled back.
  if (!conexao.IniciaTransacao()) throw runtime::Exception(conexao.GetMensagemErro());
  // Whatever raises below leaves no transaction open.
  auto desfaz = qScopeGuard([&conexao] {
    // The test makes the guard do nothing after a commit or an explicit rollback. It still acts
    // when the final commit is refused and raises with the transaction open.
    if (conexao.EmTransacao()) conexao.RollbackTransacao();
  });

  // This runs inside the transaction, so the status "F" disappears again if posting or integration
  // fails.
  UConsultaUnidade::Executa(
      Modulo.sdsAux,
      QStringLiteral("update FAT_MOVIMENTO_CAPA set STATUS = 'F' where EMPRESA = :EMPRESA and "
                     "REVENDA = :REVENDA and TIPO_TRANSACAO = :TIPO and NUMERO_NOTA_FISCAL = :NUMERO "
                     "and SERIE_NOTA_FISCAL = :SERIE and CONTADOR = :CONTADOR"),
      {TParam("EMPRESA", apl.Empresa()), TParam("REVENDA", apl.Revenda()), TParam("TIPO", tipo),
       TParam("NUMERO", QVariant(numero), data::FieldType::Float), TParam("SERIE", serie),
       TParam("CONTADOR", contador)});
  // Without an attendance row the text is empty, and the invoice takes the parts posting in the
  // else branch below.
  const QString atendimento =
      UConsultaValor::PrimeiroValor(Modulo.sdsConsultaLoc1,
                              QStringLiteral("select TIPO_ATENDIMENTO from OFI_ATENDIMENTO where EMPRESA = :EMPRESA "
                                             "and REVENDA = :REVENDA and CONTATO = :CONTATO"),
                              {TParam("EMPRESA", empresaNota), TParam("REVENDA", revendaNota),
                               TParam("CONTATO", contato)})
          .toString()
          .trimmed();

  // Read once, so whichever module posts the invoice gets the same kind of timestamp from the
  // database.
  const QString dataHora = Modulo.DataHoraBD(false, true);
  bool postada = false;
  QString motivo;
  if (atendimento == u"R") {
    postada = ModulosServidor::Oficina().TransacionaNotaRemessaRetorno(
        sql, apl.Empresa(), apl.Revenda(), contato, numero, contador, serie, tipo, QStringLiteral("D"),
        apl.BancoDados(), dataHora, motivo, QString());
  } else {
    TdmPecaServer &peca = ModulosServidor::Peca();
    // The two modules report differently: the workshop one returns true on success and fills
    // motivo, this one returns 0 on success and leaves its text in MsgErroTransacao.
    postada = peca.TransacionaNota(sql, apl.Empresa(), apl.Revenda(), numero, serie, tipo, contador, apl.BancoDados(),
                                   QStringLiteral("N"), dataHora, cbPfMensagem, QStringLiteral("null"), true) == 0;
    if (!postada) motivo = peca.MsgErroTransacao;
  }

  // Stays false when the posting fails; the commit at the end needs both flags.
  bool integrada = false;
  if (postada) {
    // The order matters: an open factory-billing title counts as integrated by itself, and
    // IntegraFinanceiro is then not called at all.
    integrada = ExisteTituloFatFabricaAberto(Modulo, empresaNota, revendaNota, int(inteiro("OPERACAO"))) ||
                ModulosServidor::IntegracaoFinanceira().IntegraFinanceiro(
                    sql, apl.Empresa(), apl.Revenda(), int(inteiro("FATOPERACAO")), apl.BancoDados(),
                    QStringLiteral("S"), QStringLiteral("N"), runtime::DateTimeToStr(apl.DataProcessamento()),
                    cbPfMensagem, -1, QString(), QString(), -1);
    if (!integrada) {
      // The rollback comes before the message, so the transaction is already closed when the
      // callback runs.
      conexao.RollbackTransacao();
      UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("[Erro 2114] Erro na Chamada à Integração Financeira."));
      pNotaEntradaErro = true;
    }
  } else {
    conexao.RollbackTransacao();
    // The module's own reason, if it gave one, goes out before the general message.
    if (!motivo.isEmpty()) UEnviaCallback::Erro(cbPfMensagem, motivo);
    UEnviaCallback::Erro(cbPfMensagem, QStringLiteral("[Erro 2113] Erro na Chamada à Transaciona Nota."));
    pNotaEntradaErro = true;
  }

  // A commit the database refuses must not pass for a consolidated invoice.
  if (postada && integrada && !conexao.ComitaTransacao()) throw runtime::Exception(conexao.GetMensagemErro());
}

}  // namespace consolidacao
