#pragma once
// The fiscal document services the general functions facade reaches (NF-e status, consultation,
// events, cancellation, invalidation, DF-e and CT-e download, SAT/MFE, fiscal printers), as one
// replaceable object. The fiscal services subsystem installs its own; until then every call
// answers false (or nothing) and fills its status text with kNaoDisponivel, except the DF-e and
// CT-e downloads, which run here through the NF-e connector, and the fiscal printer checks, which
// need no service (ImpressoraFiscal.h). The object is owned
// here. Texts are Unicode; the facade converts the 8-bit texts of its own signatures. Time-zone
// offsets are minutes (UTC minus local time); organs are the two-digit codes of the receiving
// tax authority, both chosen by the facade.

#include <QString>
#include <memory>

#include "platform/remote/Callback.h"

namespace ServicosFiscais {

inline const QString kNaoDisponivel =
    QStringLiteral("Serviços de documentos fiscais não disponíveis nesta instalação.");

class TServicosFiscais {
 public:
  virtual ~TServicosFiscais() = default;

  // --- status, parameters, consultation, download
  virtual void CarregaParamNfeRevenda(int pEmpresa, int pRevenda, const QString &pTipoNota);
  virtual bool VerificaServidoNFeZyn(int pEmpresa, int pRevenda, QString &PDescrStatusNFE, QString &PStatusNFE,
                                     bool pEmissaoNfe, const QString &pTipoNota);
  // pDtHrProcessamento: the date-time in the default format, or empty.
  virtual void ConsultaNfe(const QString &pChaveNFe, QString &pStatus, QString &pMotivo, QString &pProtoco,
                           QString &pDtHrProcessamento, TDBXCallback *cbPfMensagem, int pRequisicao);
  virtual void VerificaCertificados();
  virtual bool DistribuicaoCTe(int pEmpresa, int pRevenda, int pNSU, TDBXCallback *cbPfMensagem, QString &pStatus,
                               QString &pMotivo, const QString &pCNPJ);
  virtual bool DistribuicaoDFe(int pEmpresa, int pRevenda, int pNSU, TDBXCallback *cbPfMensagem, QString &pStatus,
                               QString &pMotivo, const QString &pCNPJ);
  virtual bool ConciliarCFeMFE(int pEmpresa, int pRevenda, int pOperacao, const QString &pChave,
                               TDBXCallback *cbPfMensagem);
  virtual bool IniciaVendaSatVek(int pEmpresa, int pRevenda, const QString &pEstabelecimento,
                                 const QString &pSerialPos, const QString &pCnpj, double pIcmsBaseSAT,
                                 double pValorTotalVenda, QString &pReferenciaClient, QString &pIdPagamento,
                                 const QString &pGuidPOS);
  // The DANFE printing object of the key: its logo and watermark texts and the integration kind.
  virtual void CriaImprimeDanfe(int pEmpresa, int pRevenda, const QString &pChaveNFe, int &pTipoIntegracao,
                                QString &pLogotipo, QString &pMarcaDagua, bool PUtiliza4DecimaisPecas);

  // --- events, cancellation, invalidation: true when the authority registered the request
  virtual bool EventoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                         const QString &pChaveAcesso, const QString &pWebService, const QString &MotivoEvento,
                         double PNrRequisicao, QString &pDescrStatus, QString &pProtocoloEvento, int &pStatus,
                         QString &pXmlEvento, QString &pXmlEnvioEvento, const QString &pCNPJ, int pFusoLocal,
                         const QString &POrgao);
  virtual bool EventoAtorInteressado(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                                     const QString &pChaveAcesso, const QString &pWebService,
                                     const QString &MotivoEvento, double PNrRequisicao, QString &pDescrStatus,
                                     QString &pProtocoloEvento, int &pStatus, QString &pXmlEvento,
                                     QString &pXmlEnvioEvento, int pFusoLocal, const QString &POrgao,
                                     const QString &pCNPJ, const QString &pCNPJAutorizado,
                                     const QString &pTpAutorizacao);
  virtual bool EventoCBSIBS(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                            const QString &pChaveAcesso, const QString &pOrdem, const QString &pWebService,
                            const QString &sPfMotivoEvento, const QString &sPfProtAutNFe, double PNrRequisicao,
                            QString &pDescrStatus, QString &pProtEnvioEvento, int &pStatus, QString &pXmlEvento,
                            QString &pXmlEnvioEvento, const QString &pCNPJ, const QString &pUNIDADE, double pIBS,
                            double pCBS, double pQUANTIDADE, double pCRED_IBS, double pCRED_CBS,
                            const QString &dtPfData, double pBC, double pPCRED_IBS, double pPCRED_CBS,
                            int pCCredPres, int pFusoLocal, const QString &POrgao);
  virtual bool EventoECONF(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                           const QString &pChaveAcesso, const QString &pWebService, const QString &sPfMotivoEvento,
                           double PNrRequisicao, QString &pDescrStatus, QString &pProtocoloEvento, int &pStatus,
                           QString &pXmlEvento, QString &pXmlEnvioEvento, const QString &pCNPJ,
                           const QString &sPfTPAG, const QString &sPfIndPag, const QString &sPfCNPJPag,
                           const QString &sPfUFPag, const QString &sPfCNPJIF, const QString &sPftBand,
                           const QString &sPfcAut, const QString &sPfCNPJReceb, const QString &sPfUFReceb,
                           double dPfValor, const QString &dtPfDataRec, int pFusoLocal, const QString &POrgao);
  virtual bool EventoProrrogSuspICMS(int pEmpresa, int pRevenda, int pSequencia, const QString &pTipoEvento,
                                     const QString &pChaveAcesso, const QString &pWebService,
                                     const QString &sPfMotivoEvento, const QString &sPfProtAutNFe,
                                     double PNrRequisicao, QString &pDescrStatus, QString &pProtEnvioEvento,
                                     int &pStatus, QString &pXmlEvento, QString &pXmlEnvioEvento,
                                     const QString &pCNPJ, int pFusoLocal, const QString &POrgao);
  virtual bool CartaCorrecaoNFe(int pEmpresa, int pRevenda, int pSequencia, const QString &pChaveAcesso,
                                const QString &MotivoCC, double PNrRequisicao, QString &pDescrStatus,
                                QString &pProtocoloEvento, int &pStatus, QString &pXmlEvento,
                                QString &pXmlEnvioEvento, int pFusoLocal, const QString &POrgao);
  // The organ of a cancellation is the service's own choice.
  virtual bool CancelaNFe(int pEmpresa, int pRevenda, const QString &pChaveAcesso, const QString &pProtocoloEmissao,
                          const QString &pJustificativa, const QString &pWebService, const QString &pVersao,
                          double PNrRequisicao, QString &pDescrStatusNFE, QString &pProtocoloCancel, int &pStatus,
                          QString &pXmlCancel, int pFusoLocal, QString &pDanfe, const QString &sPfTipoEvento,
                          int iPfSequencia);
  virtual bool InutilizaNFE(int pAno, int pModelo, int pSerie, const QString &pJustificativa, double pNroInicial,
                            double pNroFinal, QString &pStatus, QString &pMotivo, QString &pProtocolo,
                            QString &pXmlInutilizacao);
  // pPasswordCertificado is the caller's; nothing here keeps or shows it.
  virtual bool InutilizaNFEServer(int pAno, int pModelo, int pSerie, const QString &pJustificativa,
                                  double pNroInicial, double pNroFinal, int pNfeCodigoUf, int pNfeAmbiente,
                                  const QString &pWsNfeInutilizacao, const QString &pNfeTipoUtilizacao,
                                  const QString &pWsIntegracaoNfe, const QString &pCNPJ,
                                  const QString &pNfeCertificado, const QString &pPathCertificado,
                                  const QString &pPasswordCertificado, QString &pStatus, QString &pMotivo,
                                  QString &pProtocolo, QString &pXmlInutilizacao);

  // --- fiscal printers (ECF)
  virtual bool ImpressoraFiscalOK(const QString &PCaixa, TDBXCallback *cbPfMensagem);
  virtual void AtualizaVendaBrutaEcf(const QString &PPastaArqCriptECF, const QString &PSerieECF,
                                     double PGrandeTotal);
  // PDataReducao: the date-time in the default format, both ways.
  virtual void RetornaDadosUltimaRedZVeltra(const QString &Pimpressora, QString &PDataReducao,
                                            QString &PUltimaContadorReducaoZ, QString &PUltimaContadorCOO,
                                            QString &PUltimaContadorCRO, QString &PUltimaVendaBruta);
  virtual bool PodeRecomporArquivoEcfSC(int PContadorReducaoZ, int PContadorCRO, double PVendaBruta,
                                        const QString &PConteudo, const QString &PSerieOuValor,
                                        const QString &PImpressora);
};

// The installed services, or the default.
TServicosFiscais &Servicos();
void Instala(std::unique_ptr<TServicosFiscais> pServicos);  // null: back to the default

}  // namespace ServicosFiscais
