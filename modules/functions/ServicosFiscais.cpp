/*
 * Gives the program one replaceable object for its fiscal services. Servicos() returns the object
 * set through Instala, or a built-in default while none is set. The distribution and fiscal
 * printer methods keep no state and pass their arguments and results straight to DownloadDFe and
 * ImpressoraFiscal. VerificaCertificados is the exception: it hands the work to a library on a
 * thread of its own.
 */
#include "modules/functions/ServicosFiscais.h"

#include <thread>

#include "modules/functions/DownloadDFe.h"
#include "modules/functions/ImpressoraFiscal.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/siblings/Current.h"
#include "platform/siblings/DURarorirEruvez01.h"

namespace ServicosFiscais {

namespace {

// Holder of the installed object, created on first use, so it is ready even if called during
// static initialisation.
std::unique_ptr<TServicosFiscais> &Instalados() {
  static std::unique_ptr<TServicosFiscais> s;
  return s;
}

}  // namespace

void TServicosFiscais::VerificaCertificados() {
  // The library may take its time over the certificates: the caller goes on at once and nothing
  // reads the outcome, so a failure ends the thread without a word.
  std::thread([] {
    // An exception leaving a thread's function would end the whole program, so everything is
    // caught here.
    try {
      siblings::DURarorirEruvez01 &dll = siblings::CurrentDURarorirEruvez01();
      const int sessao = siblings::ThreadSession();  // a new thread has no server session: 0
      // The library receives the context and connection before the check. They are passed by
      // address and used on the detached thread, so both must outlive it.
      dll.AtualizaTAplicacaoFuncoesGerais01(&udmGeral::Contexto(), &udmGeral::Conexao().SQLConnection, sessao);
      dll.VerificaCertificados(sessao);
    } catch (...) {
    }
  }).detach();
}

bool TServicosFiscais::DistribuicaoCTe(int pEmpresa, int pRevenda, int pNSU, TDBXCallback *cbPfMensagem,
                                       QString &pStatus, QString &pMotivo, const QString &pCNPJ) {
  return DownloadDFe::DistribuicaoCTe(pEmpresa, pRevenda, pNSU, cbPfMensagem, pStatus, pMotivo, pCNPJ);
}

bool TServicosFiscais::DistribuicaoDFe(int pEmpresa, int pRevenda, int pNSU, TDBXCallback *cbPfMensagem,
                                       QString &pStatus, QString &pMotivo, const QString &pCNPJ) {
  return DownloadDFe::DistribuicaoDFe(pEmpresa, pRevenda, pNSU, cbPfMensagem, pStatus, pMotivo, pCNPJ);
}













bool TServicosFiscais::ImpressoraFiscalOK(const QString &PCaixa, TDBXCallback *cbPfMensagem) {
  return ImpressoraFiscal::ImpressoraFiscalOK(PCaixa, cbPfMensagem);
}

void TServicosFiscais::AtualizaVendaBrutaEcf(const QString &PPastaArqCriptECF, const QString &PSerieECF,
                                             double PGrandeTotal) {
  ImpressoraFiscal::AtualizaVendaBrutaEcf(PPastaArqCriptECF, PSerieECF, PGrandeTotal);
}

void TServicosFiscais::RetornaDadosUltimaRedZVeltra(const QString &Pimpressora, QString &PDataReducao,
                                                    QString &PUltimaContadorReducaoZ, QString &PUltimaContadorCOO,
                                                    QString &PUltimaContadorCRO, QString &PUltimaVendaBruta) {
  ImpressoraFiscal::RetornaDadosUltimaRedZVeltra(Pimpressora, PDataReducao, PUltimaContadorReducaoZ,
                                                 PUltimaContadorCOO, PUltimaContadorCRO, PUltimaVendaBruta);
}

bool TServicosFiscais::PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta,
                                                const QString &PConteudo, const QString &PSerieOuValor,
                                                const QString &PImpressora) {
  return ImpressoraFiscal::PodeRecomporArquivoEcfSC(PContadorReducaoZ, PContadorCRO, PVendaBruta, PConteudo,
                                                    PSerieOuValor, PImpressora);
}

// The reference stays valid only until the next Instala, so fetch it for each use instead of
// keeping it.
TServicosFiscais &Servicos() {
  static TServicosFiscais padrao;
  return Instalados() ? *Instalados() : padrao;
}

// Takes ownership and destroys the object installed before. A null pointer brings the default
// back.
void Instala(std::unique_ptr<TServicosFiscais> pServicos) { Instalados() = std::move(pServicos); }

}  // namespace ServicosFiscais
