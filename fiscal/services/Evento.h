#pragma once
// One event about an NF-e or NFC-e (correction letter, cancellation, EPEC, interested party,
// payment reconciliation, recipient manifestation, the IBS/CBS events...). The envEvento is built
// here without signature, its versions left as "@Versao@" for the connector to fill.

#include "fiscal/services/uNfeDMSServer.h"

namespace uNfeDMSServer {

// The domain that marks an address of the national event service (cOrgao "91"): its hosts in
// production (www.) and in homologation (hom1., hom.) all lie under it.
inline const QString kDominioEventoNacional = QStringLiteral("nfe.fazenda.gov.br");

class TEvento : public TNfeObjeto {
 public:
  int Sequencia = 0;
  int FusoLocal = 0;  // minutes behind UTC (or 1 to 5 hours); below 1: the system's own zone
  TDateTime DtHrRequisicao = 0;
  QString WebServiceEnvio;  // carried, not used
  int cCredPres = 0;
  QString TipoEvento;
  QString ChaveNfe;
  QString Ordem;
  QString Unidade;
  QString MotivoOUCorrecao;
  QString ProtAutNFe;
  QString Protocolo;
  double Lote = 0;
  QString UrlEvento;
  QString OrgaoRecepcaoEve;
  TDateTime DhEmissao = 0;
  double vICMS = 0, vNF = 0;
  QString UF;
  double vST = 0;
  QString IECliente;
  int TipoNota = 0;
  QString IEEmitente;
  QString XmlCompactado, Danfe;
  QString TpAutorizacao;
  QString IndPag, CNPJPag, UFPag, CNPJIF, tBand, cAut, CNPJReceb, UFReceb, TPag;
  double vBC = 0, vIBS = 0, vCBS = 0, vQUANTIDADE = 0, vCRED_IBS = 0, vCRED_CBS = 0, pCRED_IBS = 0, pCRED_CBS = 0,
         VPag = 0;
  TDateTime DPag = 0;

  // Recipient (EPEC) and party authorised to download: 11 characters when shorter than 12, else 14.
  const QString &CpfCnpj() const { return FCpfCnpj; }
  void SetCpfCnpj(const QString &Valor);
  const QString &CpfCnpjAutorizado() const { return FCpfCnpjAutorizado; }
  void SetCpfCnpjAutorizado(const QString &Valor);

  const QString &ProtocoloEvento() const { return FProtocoloEvento; }
  const QString &XmlEnvioEvento() const { return FXmlEnvioEvento; }
  TDateTime DtHrRecebimento() const { return FDtHrRecebimento; }

  // True when the authority registered the event (135, 136, 155; a lot, 128, only when it
  // registered every event of it); Status, Motivo and XmlRetorno say why not.
  bool Executa();
  // The connector went through and the answer carries a status not beginning with "9" (registered
  // or refused): its answer and protocol are the caller's to keep.
  bool Respondido() const { return Sucesso(); }
  // The envEvento that Executa sends (public for the schema tests).
  QString MontaXmlEvento() const;

  // Folder of the copies of every event sent; empty: "work" beside the program.
  static QString PastaCopias;

 private:
  // Minutes behind UTC of the system's time zone now; negative when ahead of UTC.
  static int LeFusoRegistro();
  QString Offset() const;
  void GravaCopia() const;

  QString FCpfCnpj, FCpfCnpjAutorizado, FProtocoloEvento, FXmlEnvioEvento;
  TDateTime FDtHrRecebimento = 0;
};

}  // namespace uNfeDMSServer
