#pragma once
// Invalidation of a range of NF-e or NFC-e numbers. The infInut is built here without signature;
// the connector wraps, signs and sends it, and the processed document is assembled from its answer.

#include "fiscal/services/uNfeDMSServer.h"

namespace uNfeDMSServer {

class TInutilizaNfe : public TNfeObjeto {
 public:
  double nNFFin = 0;
  QString xJust;
  int modNF = 0;
  int serie = 0;
  double nNFIni = 0;
  QString urlInutilizacao;
  QString XmlInutilizacao;  // the ProcInutNFe built by Executa

  // The year's last two digits.
  const QString &ano() const { return FAno; }
  void SetAno(int Valor);
  // The body of the Id attribute: state, year, CNPJ, model, series and both numbers.
  QString ChaveDeAcesso() const;
  const QString &Protocolo() const { return FProtocolo; }
  TDateTime DtHrRecebimento() const { return FDtHrRecebimento; }

  // True when the authority invalidated the range (status 102); Status and Motivo say why not.
  bool Executa();
  // The infInut that Executa sends.
  QString MontaXmlInutilizacao() const;

 private:
  QString FAno;
  QString FProtocolo;
  TDateTime FDtHrRecebimento = 0;
};

}  // namespace uNfeDMSServer
