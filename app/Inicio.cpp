#include "app/Inicio.h"

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "common/zynutils/ChaveCifra.h"
#include "core/configuracao/Instalacao.h"
#include "core/conexao/udmConexao.h"
#include "fiscal/serializer/NFeUtil.h"
#include "modules/ModulosServidor.h"
#include "modules/icarros/ICarrosMetodos.h"
#include "integrations/soap/ContratosSOAP.h"
#include "modules/general/ServicosGerais.h"
#include "modules/RegrasFiscaisInstaladas.h"
#include "platform/os/HeapPolicy.h"
#include "platform/os/WriteFailure.h"
#include "platform/siblings/QDUtils01.h"

// Resources of a static library are registered by hand, outside any namespace.
static void RegistraRecursos() { Q_INIT_RESOURCE(app); }

namespace {

sigset_t Sinais() {
  sigset_t s;
  sigemptyset(&s);
  sigaddset(&s, SIGTERM);
  sigaddset(&s, SIGINT);
  return s;
}

// While the signals are blocked they are read from this descriptor; afterwards the handler only
// writes to the pipe. Both are read on the message loop.
int fdSinais = -1;
int pipeSinal[2] = {-1, -1};
bool pedido = false;

void AoSinal(int) {
  const char c = 1;
  [[maybe_unused]] const auto n = ::write(pipeSinal[1], &c, 1);
}

void Encerra() {
  pedido = true;
  // A query of the main form would keep the program waiting on the server, and a query the
  // server is running does not end with the program.
  if (udmConexao::dmConexao) udmConexao::dmConexao->CancelaConsulta();
  QCoreApplication::quit();
}

// The users module signs through the general services, which cannot reach the fiscal library
// from their layer; here both meet. One TNFeUtil per request, as the server method made it.
class TAssinadorNFe final : public ServicosGerais::TAssinadorXml {
 public:
  explicit TAssinadorNFe(NFeUtil::TOpcoesNFeUtil Opcoes) : opcoes_(std::move(Opcoes)) {}
  bool AssinaXml(const QString &pTagAssinatura, const QString &XML, const QString &pSerialCertif,
                 QString &XMLAssinado, QString &FMsg, const QString &pPathCertificado,
                 const QString &pPasswordCertificado) override {
    NFeUtil::TNFeUtil util(opcoes_);
    return util.AssinaXml(pTagAssinatura, XML, pSerialCertif, XMLAssinado, FMsg, pPathCertificado,
                          pPasswordCertificado);
  }

 private:
  NFeUtil::TOpcoesNFeUtil opcoes_;
};

// The program's icon, a PNG kept under a name without extension. Read as a PNG by name: left to
// guess the format of a file without extension, the image reader loads every image plugin
// installed (and the JPEG library with its own) to ask each whether it reads the file, and every
// start paid for it before the first window.
QIcon Icone() {
  QImageReader leitor(QStringLiteral(":/Icon_1"), "png");
  leitor.setAutoDetectImageFormat(false);
  return QIcon(QPixmap::fromImage(leitor.read()));
}

}  // namespace

namespace Inicio {

void PreparaAplicacao(QApplication &App) {
  os::KeepFreedMemory();
  RegistraRecursos();
  App.setApplicationName(QStringLiteral("Qelvadi"));
  App.setWindowIcon(Icone());
  Configuracao::LeArgumentosInstalacao(App.arguments());
  // Passwords stored by earlier runs were enciphered under this secret: an installation that
  // sets its own must keep it.
  const QString padrao = QStringLiteral("Qelvadi/QDUtils01 cifra de senhas");
  const QString chave = Configuracao::ValorInstalacao(QLatin1String(kChaveCifra), padrao);
  // The built-in secret is in the source: anyone who reads the stored passwords can decipher them.
  // What is stored under it still reads, but no new secret is stored under it.
  if (chave == padrao)
    qWarning("%s não definida: as senhas gravadas usam a chave padrão do programa e nenhuma senha nova será "
             "gravada. Defina uma chave própria (a mesma em todas as estações do banco) em qelvadi.conf, seção "
             "[Instalacao].",
             kChaveCifra);
  // A key of its own that is too short is refused the same way: what is stored under it reads.
  const bool curta = chave != padrao && chave.size() < ZynUtils::kTamanhoMinimoChaveCifra;
  if (curta)
    qWarning("%s tem menos de %d caracteres: nenhuma senha nova será gravada. Defina uma chave longa e aleatória "
             "(por exemplo a saída de \"openssl rand -base64 32\") em qelvadi.conf, seção [Instalacao].",
             kChaveCifra, int(ZynUtils::kTamanhoMinimoChaveCifra));
  siblings::SetQDUtils01CipherSecret(chave.toUtf8());
  ZynUtils::DefineChaveCifraPadrao(chave == padrao);
  ZynUtils::DefineChaveCifraCurta(curta);
  NFeUtil::TOpcoesNFeUtil fiscal;
  fiscal.PastaCertificados = Configuracao::ValorInstalacao(
      QLatin1String(kPastaCertificados), Configuracao::DiretorioExecutavel() + QStringLiteral("/certificados"));
  ServicosGerais::InstalaAssinadorXml(std::make_unique<TAssinadorNFe>(std::move(fiscal)));
  ContratosSOAP::TConfiguracao soap;
  soap.HostSMS = Configuracao::ValorInstalacao(QLatin1String(ContratosSOAP::kHostSMS), soap.HostSMS);
  soap.DominioParceiro =
      Configuracao::ValorInstalacao(QLatin1String(ContratosSOAP::kDominioParceiro), soap.DominioParceiro);
  ContratosSOAP::Registra(soap);
  ICarros::TOpcoesICarros icarros;
  icarros.DocumentoCredlineFicticio = Configuracao::ValorInstalacao(QStringLiteral("DOCUMENTO_CREDLINE_FICTICIO"),
                                                                    icarros.DocumentoCredlineFicticio);
  icarros.SenhaAdminAdesao = Configuracao::ValorInstalacao(QStringLiteral("SENHA_ADESAO_ITAU"), {});
  icarros.PastaDiagnostico = Configuracao::ValorInstalacao(QStringLiteral("PASTA_DIAGNOSTICO_ICARROS"), {});
  ServicosGerais::CriaICarrosMetodos = [icarros](bool UtilizaiCarros) {
    return std::make_unique<ICarros::TICarrosMetodosClass>(UtilizaiCarros, icarros);
  };
  RegrasFiscais::Instala();
  ModulosServidor::InstalaEstoqueNoGeral();
}

void PreparaMemoria() {
  // The main form at 100,000 rows ends with some 10 MiB of heap; past the part taken ahead the heap
  // grows in small pages, as before.
  os::HeapOfHugePages(size_t(16) << 20);
}

void ReservaSinais() {
  os::IgnoreFileSizeSignal();
  const sigset_t s = Sinais();
  pthread_sigmask(SIG_BLOCK, &s, nullptr);
}

bool TerminoPedido() { return pedido; }

void EncerraComSinais(QApplication &App) {
  if (fdSinais >= 0) return;
  const sigset_t s = Sinais();
  fdSinais = ::signalfd(-1, &s, SFD_CLOEXEC | SFD_NONBLOCK);
  if (fdSinais < 0) return;
  auto *aviso = new QSocketNotifier(fdSinais, QSocketNotifier::Read, &App);
  QObject::connect(aviso, &QSocketNotifier::activated, &App, [] {
    signalfd_siginfo info;
    while (::read(fdSinais, &info, sizeof info) == ssize_t(sizeof info)) {
    }
    Encerra();
  });
}

void LiberaSinais() {
  if (pipeSinal[0] < 0) {
    if (::pipe2(pipeSinal, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto *aviso = new QSocketNotifier(pipeSinal[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(aviso, &QSocketNotifier::activated, QCoreApplication::instance(), [] {
      char c;
      while (::read(pipeSinal[0], &c, 1) > 0) {
      }
      Encerra();
    });
  }
  struct sigaction acao {};
  acao.sa_handler = AoSinal;
  sigemptyset(&acao.sa_mask);
  acao.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &acao, nullptr);
  sigaction(SIGINT, &acao, nullptr);
  // A request still pending reaches the handler as soon as the main thread takes the signals.
  const sigset_t s = Sinais();
  pthread_sigmask(SIG_UNBLOCK, &s, nullptr);
}

}  // namespace Inicio
