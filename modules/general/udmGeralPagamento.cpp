// The online QR payment: the web front end's payment page opened in the browser, logged in and
// carrying the payment, and a wait that the user can end, bounded in time, for the payment to be
// completed there.

#include <chrono>
#include <memory>

#include <QSet>

#include "components/aguarde/EsperaCancelavel.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/configuracao/Instalacao.h"
#include "modules/general/ClassesWeb.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/os/Launcher.h"

using udmGeral::Conexao;

namespace {

constexpr std::chrono::milliseconds kIntervaloVerificacao{2000};
constexpr int kLimitePadraoSegundos = 15 * 60;

// LIMITE_PAGAMENTO_ONLINE of the installation, in seconds; a value that is no positive number
// keeps the default.
std::chrono::milliseconds LimiteEspera() {
  bool ok = false;
  const int segundos = Configuracao::ValorInstalacao(QStringLiteral("LIMITE_PAGAMENTO_ONLINE"),
                                                     QString::number(kLimitePadraoSegundos))
                           .trimmed()
                           .toInt(&ok);
  return std::chrono::seconds(ok && segundos > 0 ? segundos : kLimitePadraoSegundos);
}

// The sequences of the contact's completed QR payment items (status 3 or 5).
QSet<int> ItensQRConcluidos(int empresa, int revenda, int contato) {
  std::unique_ptr<data::ClientDataSet> itens;
  if (!Conexao().RetornaDataset(
          itens, QStringLiteral("select SEQUENCIA from FAT_PAGTO_QRQUOR_ITEM where EMPRESA = %1 "
                                "and REVENDA = %2 and CONTATO = %3 and STATUS in (3, 5)")
                     .arg(empresa)
                     .arg(revenda)
                     .arg(contato)) ||
      !itens)
    throw data::DataError(Conexao().GetMensagemErro());
  QSet<int> r;
  for (itens->First(); !itens->Eof(); itens->Next())
    r.insert(itens->FieldByName(QStringLiteral("SEQUENCIA")).AsInteger());
  return r;
}

}  // namespace

bool TdmGeral::PagamentOnline(int empresa, int revenda, int contato, int cliente, const QString &TipoAtendimento,
                              const QString &TipoServicoOS, double valorTotal, double valorCond,
                              const QString &sPfSolicitacoesOs, bool pFrenteCaixa) {
  TAplicacao &apl = ContextoAplicacao();
  udmGeral::TInicializaPagamentoQRQuor pagamento;
  pagamento.Empresa = empresa;
  pagamento.Revenda = revenda;
  pagamento.Contato = contato;
  pagamento.Cliente = cliente;
  if (!TipoAtendimento.trimmed().isEmpty()) pagamento.TipoAtendimento = TipoAtendimento.left(1);
  pagamento.TipoServicoOS = TipoServicoOS;
  pagamento.SolicitacoesOs = sPfSolicitacoesOs;
  pagamento.Valor = valorCond;
  pagamento.Usuario = apl.Usuario();
  pagamento.ValorTotal = valorTotal;
  if (pagamento.Valor < 0) {
    dialogs::Current().Warning(QStringLiteral("Valor inválido! Verifique os valores da condição do tipo Q."));
    return false;
  }
  if (contato > 0)
    pagamento.Departamento = Conexao().ExecutaSQLInteger(
        QStringLiteral("select DEPARTAMENTO from CAC_CONTATO where EMPRESA = %1 and REVENDA = %2 and CONTATO = %3")
            .arg(empresa)
            .arg(revenda)
            .arg(contato));

  // The items of the contact completed before this page opened belong to its earlier payments (a
  // second condition, a retry): counted, they would end the wait at once and answer paid for a
  // payment never made. Only an item completed on this page completes it.
  const QSet<int> concluidosAntes =
      pFrenteCaixa ? QSet<int>() : ItensQRConcluidos(empresa, revenda, contato);
  auto completo = [&]() -> bool {
    if (pFrenteCaixa)
      return CondicoesPosConnectPagamentoCompleto(empresa, revenda, contato, TipoAtendimento, TipoServicoOS);
    return !(ItensQRConcluidos(empresa, revenda, contato) - concluidosAntes).isEmpty();
  };

  const QString pagina = apl.URLQuorDMS() + QStringLiteral("/#/externallogin?token=") +
                         TokenExternalLogin(QStringLiteral("meios-de-pagamento"), false, pagamento.ToJson());
  // The token carries the user's password and the customer's payment: through a private page,
  // never on the command line. A browser that does not start has nothing to wait for.
  if (os::StartWithPrivatePage(udmGeral::Navegador(), QStringLiteral("--app="), pagina)) {
    Aguarde::TEsperaCancelavel espera(QStringLiteral("Aguardando a conclusão do pagamento no navegador..."), completo,
                                      kIntervaloVerificacao, LimiteEspera());
    espera.setWindowTitle(QStringLiteral("Pagamento online"));
    if (espera.Executa() == Aguarde::TFimEspera::Concluida) return true;
  }
  return completo();
}
