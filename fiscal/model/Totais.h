#pragma once
// The totals, transport, instalment and payment parts of an invoice. The document holds one of
// each totals class and one TFrete; instalments and payment details sit in its lists.

#include <QString>
#include <QStringList>
#include <vector>

#include "fiscal/model/Tipos.h"
#include "platform/runtime/DateTime.h"

namespace uNotaFiscalEletronicaObj {

class TTotalICMS {  // total/ICMSTot
 public:
  double vFrete = 0;
  double vDesc = 0;
  double vOutro = 0;
  double vIPI = 0;
  double vBCST = 0;
  double vII = 0;
  double vProd = 0;
  double vBC = 0;
  double vNF = 0;
  double vICMS = 0;
  double vSeg = 0;
  double vST = 0;
  double vCOFINS = 0;
  double vPIS = 0;
  double vICMSDeson = 0;
  double vFCPUFDest = 0;
  double vICMSUFRemet = 0;
  double vICMSUFDest = 0;
  double vFCP = 0;
  double vIPIDevol = 0;
  double vFCPST = 0;
  double vFCPSTRet = 0;
  double vBCFCPUFDest = 0;
  double vTotTrib = 0;  // approximate total of taxes (3.10 and 4.00)
  // Single-phase ICMS of fuels: own, withheld for later stages, withheld earlier.
  double qBCMono = 0;
  double vICMSMono = 0;
  double qBCMonoReten = 0;
  double vICMSMonoReten = 0;
  double qBCMonoRet = 0;
  double vICMSMonoRet = 0;
};

class TTotalISSQN {  // total/ISSQNtot
 public:
  double vCOFINS = 0;
  double vServ = 0;
  double vPIS = 0;
  double vBC = 0;
  double vISS = 0;
  TDateTime dCompet = 0;
  double vISSRet = 0;
  double vDescCond = 0;
  double vOutro = 0;
  QString cRegTrib;
  double vDescIncond = 0;
  double vDeducao = 0;
};

class TTotalRetencaoTributos {  // total/retTrib
 public:
  double vRetCOFINS = 0;
  double vRetPrev = 0;
  double vIRRF = 0;
  double vRetPIS = 0;
  double vBCRetPrev = 0;
  double vBCIRRF = 0;
  double vRetCSLL = 0;
};

class TTotalISeletivo {  // total/ISTot
 public:
  double vIS = 0;
};

class TTotalIBSCBSTot {  // total/IBSCBSTot and total/vNFTot
 public:
  double vIS = 0;
  double vBCIBSCBS = 0;
  double vNFTot = 0;
  double vDif_IBSUF = 0;  // gIBS/gIBSUF
  double vDevTrib_IBSUF = 0;
  double vIBSUF = 0;
  double vDif_IBSMun = 0;  // gIBS/gIBSMun
  double vDevTrib_IBSMun = 0;
  double vIBSMun = 0;
  double vIBS = 0;  // gIBS
  double vCredPresIBS = 0;
  double vCredPresCondSusIBS = 0;
  double vDif_CBS = 0;  // gCBS
  double vDevTrib_CBS = 0;
  double vCBS = 0;
  double vCredPresCBS = 0;
  double vCredPresCondSusCBS = 0;
  double vIBSEstCred = 0;  // gEstornoCred
  double vCBSEstCred = 0;
  // Of a document read: the single-phase totals (gMono), written back as read and only then.
  bool MonoLido = false;
  double vIBSMono = 0;
  double vCBSMono = 0;
  double vIBSMonoReten = 0;
  double vCBSMonoReten = 0;
  double vIBSMonoRet = 0;
  double vCBSMonoRet = 0;
  // Of a document read: its vNFTot, written back also where the installation's switch of the
  // reform is off.
  bool vNFTotLido = false;
};

// One transp/vol after the first.
class TVolume {
 public:
  int qVol = 0;
  QString esp;
  QString marca;
  QString nVol;
  double pesoL = 0;
  double pesoB = 0;
  QStringList Lacres;  // nLacre of each lacres, in order
};

class TReboque {  // transp/reboque
 public:
  QString placa;
  QString UF;
  QString RNTC;
};

// transp: one carrier and one vehicle; the first volume line in its own fields, as the invoice
// builders fill it, and a document's further volumes in OutrosVolumes.
class TFrete {
 public:
  double pesoL = 0;
  double pesoB = 0;
  double vServ = 0;
  double vBCRet = 0;
  double pICMSRet = 0;
  double vICMSRet = 0;
  int cMunFG = 0;
  int qVol = 0;
  const QString &xMun() const { return FxMun; }
  void SetxMun(const QString &Valor);  // cleaned
  const QString &xEnder() const { return FxEnder; }
  void SetxEnder(const QString &Valor);  // cleaned
  QString placa;
  QString marca;
  // The carrier's CNPJ or CPF: blanks only are ignored; otherwise padded by the TipoPessoa in
  // force when it is set.
  const QString &CNPFCPF() const { return FCNPFCPF; }
  void SetCNPFCPF(const QString &Valor);
  QString esp;
  QString nVol;
  QString UFPlaca;
  QString RNTC;
  QString UF;
  const QString &IE() const { return FIE; }
  void SetIE(const QString &Valor);  // every blank removed
  QString CFOP;
  const QString &xNome() const { return FxNome; }
  void SetxNome(const QString &Valor);  // cleaned
  TModalidadeFrete modFrete = pcEmitente;
  TTipoPessoa TipoPessoa = tpPessoaJuridica;
  QStringList Lacres;  // the first volume's seals
  std::vector<TVolume> OutrosVolumes;
  // The trailers of the vehicle, in order; or instead of the road vehicle a wagon or a ferry.
  std::vector<TReboque> Reboques;
  QString vagao;
  QString balsa;

 private:
  QString FxMun, FxEnder, FCNPFCPF, FIE, FxNome;
};

class TTitulo {  // one cobr/dup
 public:
  double vDup = 0;
  QString nDup;
  TDateTime dVenc = 0;
};

class Tcard {  // detPag/card
 public:
  QString CNPJ;
  QString cAut;
  int tBand = 0;      // card brand code
  int tpIntegra = 0;  // integration type
  QString CNPJReceb;
  QString idTermPag;
};

class TTPag {  // one pag/detPag
 public:
  double vPag = 0;
  int tPag = 0;  // means of payment code
  Tcard card;
  QString xPag;
  QString CNPJPag;
  QString UFPag;
  TDateTime dPag = 0;
  // indPag as read: "0" at sight, "1" on credit; empty when the payment has none.
  QString indPag;
};

}  // namespace uNotaFiscalEletronicaObj
