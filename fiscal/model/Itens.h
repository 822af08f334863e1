#pragma once
// One item of an invoice (det) with its product detail groups and its taxes, as the readers fill
// it and the item writers read it. Parts are members by value, owned by the item; `TImposto::Red`
// alone is absent until a caller assigns one.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "fiscal/model/Tipos.h"
#include "platform/runtime/DateTime.h"

namespace uNotaFiscalEletronicaObj {

class TVeiculos {  // prod/veicProd; weights, power and displacement are texts
 public:
  double RENAVAM = 0;
  int anoMod = 0;
  int anoFab = 0;
  QString nSerie;
  QString tpComb;
  QString pot;
  const QString &xCor() const { return FxCor; }
  void SetxCor(const QString &Valor);  // cleaned
  QString CMKG;
  QString tpPint;
  QString chassi;
  QString CM3;
  QString dist;
  QString nMotor;
  QString pesoB;
  QString cCor;
  QString pesoL;
  TTipoOperacaoVeic tpOp = toVendaConcessionaria;
  int espVeic = 0;
  QString cMod;
  int condVeic = 0;
  int tpVeic = 0;
  QString VIN;
  QString cCorDENATRAN;
  int tpRest = 0;
  int lota = 0;

 private:
  QString FxCor;
};

class TAdicao {  // one adi of a DI
 public:
  int nAdicao = 0;
  int nSeqAdic = 0;
  QString cFabricante;
  double vDescDI = 0;
  QString nDraw;
};

// prod/DI: the declaration with its first adi in the fields below, as every caller has known it;
// a document's further additions follow in OutrasAdicoes, in their order.
class TDI {
 public:
  QString cExportador;
  QString xLocDesemb;
  QString nDI;
  QString UFDesemb;
  TDateTime dDesemb = 0;
  TDateTime dDI = 0;
  int nSeqAdic = 0;
  int nAdicao = 0;
  QString cFabricante;
  double vDescDI = 0;
  QString CNPJ;  // of the acquirer or orderer, with CPF and UFTerceiro: see ComoLido
  QString CPF;
  QString tpIntermedio;
  QString tpViaTransp;
  double vAFRMM = 0;
  QString UFTerceiro;
  QString nDraw;  // of the first adi
  // Set by the reading: the declaration is written back as the document had it (its AFRMM only
  // when it had one, and the acquirer's CNPJ or CPF and state, a third party's in an import on
  // its behalf). A declaration built here names the issuer, and carries the AFRMM of a sea import.
  bool ComoLido = false;
  bool TemAFRMM = false;
  std::vector<TAdicao> OutrasAdicoes;
};

class TCIDE {  // comb/CIDE
 public:
  double qBCProd = 0;
  double vAliqProd = 0;
  double vCIDE = 0;
};

class TEncerrante {  // comb/encerrante: the pump's meter readings
 public:
  QString nBico;
  QString nBomba;  // optional: blank when the document has none
  QString nTanque;
  double vEncIni = 0;
  double vEncFin = 0;
};

class TOrigComb {  // comb/origComb
 public:
  QString indImport;
  QString cUFOrig;
  double pOrig = 0;
};

// Besides the amounts that feed the ICMS, what a document's comb carries beyond the ANP code
// (TProduto::cProdANP, descANP): each optional element is kept only when the document had it,
// so the writers give back what they read. UFCons blank: the writers take it from the CFOP.
class TCombustivel {
 public:
  double vBCICMS = 0;
  double vICMSST = 0;
  double vICMS = 0;
  double vBCICMSST = 0;
  std::optional<double> pGLP;
  std::optional<double> pGNn;
  std::optional<double> pGNi;
  std::optional<double> vPart;
  std::optional<double> pMixGN;  // layout 3.10
  QString CODIF;
  std::optional<double> qTemp;
  QString UFCons;
  std::optional<TCIDE> CIDE;
  std::optional<TEncerrante> encerrante;
  std::optional<double> pBio;
  std::vector<TOrigComb> origComb;
};

// prod/rastro: one batch of the product. Layouts 2.00 and 3.10 carry the batches of a medicine
// in its med entries, each with the maximum consumer price: vPMC keeps that entry's price (0 for
// a batch read from 4.00, where the price is the medicine's, TMedicamento::vPMC).
class TRastro {
 public:
  QString nLote;
  double qLote = 0;
  TDateTime dFab = 0;
  TDateTime dVal = 0;
  QString cAgreg;
  double vPMC = 0;
};

// prod/med. Informado: the item is a medicine (set by the readers when the document has med);
// layout 4.00 writes the group when it has its ANVISA code, 2.00 and 3.10 one med per batch.
class TMedicamento {
 public:
  bool Informado = false;
  QString cProdANVISA;
  QString xMotivoIsencao;
  double vPMC = 0;
};

class TArma {  // prod/arma
 public:
  QString tpArma;
  QString nSerie;
  QString nCano;
  QString descr;
};

class TInfProdNFF {  // prod/infProdNFF, written when cProdFisco is given
 public:
  QString cProdFisco;
  QString cOperNFF;
};

class TInfProdEmb {  // prod/infProdEmb, written when xEmb is given
 public:
  QString xEmb;
  double qVolEmb = 0;
  QString uEmb;
};

class TObsItem {  // det/obsItem: one entry of each kind, written when it has a field name
 public:
  QString ContCampo;
  QString ContTexto;
  QString FiscoCampo;
  QString FiscoTexto;
};

class TImpostoDevolvido {  // impostoDevol
 public:
  double vIPIDevol = 0;
  double pDevol = 0;
};

class TDFeReferenciado {  // the item's referenced document
 public:
  QString ChaveAcesso;
  int NItem = 0;
  // Set by the reading: the document had the group, which is then written back with or without
  // the reform's groups; an invoice built here writes it with them only.
  bool Lido = false;
};

class TCredPresumido {  // prod/gCred
 public:
  QString cCredPresumido;
  double pCredPresumido = 0;
  double vCredPresumido = 0;
};

class TExportInd {  // detExport/exportInd: the indirect export
 public:
  QString nRE;
  QString chNFe;
  double qExport = 0;
};

class TDetExport {  // prod/detExport: the drawback act and the indirect export, each optional
 public:
  QString nDraw;
  std::optional<TExportInd> exportInd;
};

// One ICMS group of the schema, whichever CST or CSOSN.
class TIcms {
 public:
  double vICMSST = 0;
  double pICMSST = 0;
  double pMVAST = 0;
  double vBCST = 0;
  double pRedBC = 0;
  double pRedBCST = 0;
  double vICMS = 0;
  double pICMS = 0;
  double vBC = 0;
  TModDetBaseCalculoICMSST modBCST = msPrecoTabelado;
  TModDetBaseCalculoICMS modBC = miMargemValorAgregado;
  // Left-padded with "0" to 2 characters; a longer value (a CSOSN, or a wrong code) is kept whole.
  const QString &CST() const { return FCST; }
  void SetCST(const QString &Valor);
  QString orig;
  double vBCSTRet = 0;
  QString motDesICMS;
  QString indDeduzDeson;
  // Set by the reading when the document gave a relief of zero with its reason (vICMSDeson
  // 0.00): it is written back as read; an invoice built here writes a relief only when there is
  // a relieved amount.
  bool DesoneracaoZeroLida = false;
  // The relief of the ST (ICMS10, ICMS70, ICMS90), written when the reason is given.
  double vICMSSTDeson = 0;
  QString motDesICMSST;
  double pBCOp = 0;
  // Set by the reading when the item came in ICMSPart: it is written back there, with the share
  // (pBCOp) and the state (UFST) its issuer declared, whatever the document's GeraICMSPART says.
  bool PartilhaLida = false;
  // Set by the reading when the item came in ICMS10 or ICMS90: it is written back there, not in
  // ICMSPart, whatever the document's GeraICMSPART says (the switch is for the invoices built here).
  bool ForaDaPartilhaLido = false;
  // Set by the reading when the item came in ICMSST (the ST withheld earlier passed on to the
  // state of destination): it is written back there with its values, whatever the product.
  bool RepasseLido = false;
  double vICMSSTDest = 0;
  double pCredSN = 0;
  double vBCSTDest = 0;
  double vCredICMSSN = 0;
  double vICMSSTRet = 0;
  QString UFST;
  double vICMSDeson = 0;
  double vICMSOp = 0;
  double pDif = 0;
  double vICMSDif = 0;
  double pFCPDif = 0;
  double vFCPDif = 0;
  double vFCPEfet = 0;
  double pFCP = 0;
  double vFCP = 0;
  double vBCFCPST = 0;
  double vBCFCPSTRet = 0;
  double pST = 0;
  double vBCFCP = 0;
  double pFCPST = 0;
  double pFCPSTRet = 0;
  double vFCPST = 0;
  double vFCPSTRet = 0;
  double pICMSEfet = 0;
  double vICMSEfet = 0;
  double vBCEfet = 0;
  double pRedBCEfet = 0;
  double vICMSSubstituto = 0;
  // Set by the reading: the document had the effective values (pRedBCEfet to vICMSEfet) of an
  // ICMS60, ICMSST or ICMSSN500, which are then written back whoever the buyer is; an invoice
  // built here writes them to a final consumer only.
  bool EfetivoLido = false;
  // Set by the reading: the group had the fund of the operation (vFCP, with vBCFCP and pFCP
  // where the group has them), and an ICMS51 its deferred fund (pFCPDif, vFCPDif) and its
  // effective fund (vFCPEfet). Each is written back as read, a fund of zero too and whoever the
  // buyer is; an invoice built here writes the fund when there is one and the FCP test holds,
  // and in ICMS51 the deferred and effective fund inside it when there is a deferral.
  bool FCPLido = false;
  bool FCPDiferidoLido = false;
  bool FCPEfetivoLido = false;
  // Set by the reading: the runs of the group that the document left out where the schema lets
  // it (ICMS51 without its own tax, ICMS90 without its own tax or without ST, ICMS60 and
  // ICMSSN500 without the ST withheld earlier, ICMSSN900 without ST or without the credit). They
  // are written back left out, instead of made up of zeros and a modality the issuer never gave;
  // an invoice built here writes them by its rules.
  bool SemOperacaoLida = false;
  bool SemSTLida = false;
  bool SemRetidoLido = false;
  bool SemCreditoLido = false;
  bool CreditoLido = false;  // an ICMSSN900 read with its credit, with or without ST
  // Set by the reading: an ICMS60, ICMSST or ICMSSN500 with the ST withheld earlier but without
  // the substitute's own ICMS (vICMSSubstituto, optional there): written back without it, instead
  // of with the effective ICMS in its place as the invoices built here have it.
  bool SemSubstitutoLido = false;
  // Set by the reading: an ICMSSN900 that had its own tax run or its ST run, of zeros as they
  // may be. Written back as read; an invoice built here writes each only with a base.
  bool OperacaoLida = false;
  bool STLida = false;
  // Set by the reading: elements a group left out one by one where the schema lets it, the rate
  // of the ST withheld earlier of an ICMSST (pST), and the modality, reduction or tax due of an
  // ICMS51 that has the rest of its own tax. Written back left out, instead of as zeros and a
  // modality its issuer never gave, unless the model has since been given a value for them.
  bool SemPSTLido = false;
  bool SemModBCLido = false;
  bool SemPRedBCLido = false;
  bool SemVICMSLido = false;
  // Single-phase ICMS of fuels (CST 02, 15, 53 and 61): quantities and ad rem rates (money per
  // unit) beside the values. Own tax, the tax withheld for later stages and its rate's
  // reduction, the tax withheld earlier, and the deferred part of a CST 53 (with pDif above).
  double qBCMono = 0;
  double adRemICMS = 0;
  double vICMSMono = 0;
  double qBCMonoReten = 0;
  double adRemICMSReten = 0;
  double vICMSMonoReten = 0;
  double pRedAdRem = 0;
  QString motRedAdRem;
  double qBCMonoRet = 0;
  double adRemICMSRet = 0;
  double vICMSMonoRet = 0;
  double vICMSMonoOp = 0;
  double vICMSMonoDif = 0;
  double qBCMonoDif = 0;
  double adRemICMSDif = 0;

  // Set by the 3.10 and 2.00 reading when an ICMS51 or ICMSSN900 held nothing but its origin and
  // its code (4.00 marks the runs left out above): the group is written back so, with none of the
  // values, modalities and credits an invoice built here writes in it, while the model has no
  // value for them (a caller that fills in a tax gets it written).
  bool SoCodigoLido = false;
  bool SoCodigo() const {
    return SoCodigoLido && vBC == 0 && vICMS == 0 && vBCST == 0 && vICMSST == 0 && vCredICMSSN == 0 &&
           vICMSOp == 0 && vICMSDif == 0;
  }

 private:
  QString FCST;
};

class TIPI {
 public:
  double pIPI = 0;
  double vIPI = 0;
  double vBC = 0;
  // The tax by the unit (beverages, cigarettes) of a document read: its quantity and the value
  // per unit, written in place of the base and the rate.
  bool PorUnidade = false;
  double qUnid = 0;
  double vUnid = 0;
  double qSelo = 0;
  QString clEnq;
  const QString &CST() const { return FCST; }
  void SetCST(const QString &Valor);  // left-padded with "0" to 2; a longer value kept whole
  QString CNPJProd;
  QString cEnq;
  QString cSelo;

 private:
  QString FCST;
};

class TII {
 public:
  double vDespAdu = 0;
  double vII = 0;
  double vBC = 0;
  double vIOF = 0;
};

class TPIS {
 public:
  double pPIS = 0;
  double vPIS = 0;
  double vBC = 0;
  QString CST;
  // Taxed by quantity (CST 03): the quantity sold and the value per unit.
  double qBCProd = 0;
  double vAliqProd = 0;
};

class TPISST {
 public:
  double vPIS = 0;
  double pPIS = 0;
  double vBC = 0;
  QString indSomaPISST;
  // Substitution by quantity: the quantity sold and the value per unit, in place of vBC and
  // the rate.
  double qBCProd = 0;
  double vAliqProd = 0;
};

class TCOFINS {
 public:
  double pCOFINS = 0;
  double vCOFINS = 0;
  double vBC = 0;
  QString CST;
  // Taxed by quantity (CST 03): the quantity sold and the value per unit.
  double qBCProd = 0;
  double vAliqProd = 0;
};

class TCOFINSST {
 public:
  double vCOFINS = 0;
  double pCOFINS = 0;
  double vBC = 0;
  QString indSomaCOFINSST;
  // Substitution by quantity: the quantity sold and the value per unit, in place of vBC and
  // the rate.
  double qBCProd = 0;
  double vAliqProd = 0;
};

class TISSQN {
 public:
  double vISSQN = 0;
  double vBC = 0;
  double vAliq = 0;
  QString cListServ;
  int cMunFG = 0;
  QString cSitTrib;
  QString nProcesso;
  int indISS = 0;
  QString cPais;
  int indISSRet = 0;
  int indIncentivo = 0;
  QString cServico;  // municipal service code
  QString cMun;      // municipality of incidence
  double vISSRet = 0;
  double vDescCond = 0;
  double vOutro = 0;
  double vDescIncond = 0;
  double vDeducao = 0;
};

class TICMSUFDest {
 public:
  double vFCPUFDest = 0;
  double vICMSUFRemet = 0;
  double vBCUFDest = 0;
  double pICMSInter = 0;
  double pICMSUFDest = 0;
  double vICMSUFDest = 0;
  double pFCPUFDest = 0;
  double pICMSInterPart = 0;
  double vBCFCPUFDest = 0;
};

// Groups of the tax reform (IBS, CBS and the selective tax IS).

class TDif {  // deferral
 public:
  double PDifIBSUF = 0;
  double VDifIBSUF = 0;
  double pDifIBSMun = 0;
  double vDifIBSMun = 0;
  double PDifCBS = 0;
  double VDifCBS = 0;
};

class TRed {  // rate reduction
 public:
  double pRedAliqUF = 0;
  double pAliqEfetUF = 0;
  double pRedAliqMun = 0;
  double pAliqEfetMun = 0;
  double PRedAliqCBS = 0;
  double PAliqEfetCBS = 0;
};

class TIBSUF {  // gIBSUF
 public:
  double pIBSUF = 0;
  TDif Dif;
  TRed Red;
  double vIBSUF = 0;
};

class TIBSMun {  // gIBSMun
 public:
  double pIBSMun = 0;
  TDif Dif;
  TRed Red;
  double vIBSMun = 0;
};

class TCBS {  // gCBS
 public:
  double pCBS = 0;
  TDif Dif;
  TRed Red;
  double vCBS = 0;
};

class TTribRegular {  // gTribRegular
 public:
  QString CSTReg;
  QString cClassTribReg;
  double pAliqEfetRegIBSUF = 0;
  double vTribRegIBSUF = 0;
  double pAliqEfetRegIBSMun = 0;
  double vTribRegIBSMun = 0;
  double pAliqEfetRegCBS = 0;
  double vTribRegCBS = 0;
};

class TTribCompraGov {  // gTribCompraGov
 public:
  double pAliqIBSUF = 0;
  double vTribIBSUF = 0;
  double pAliqIBSMun = 0;
  double vTribIBSMun = 0;
  double pAliqCBS = 0;
  double vTribCBS = 0;
};

class TIBSCBS {  // gIBSCBS
 public:
  double vBC = 0;
  TIBSUF IBSUF;
  TIBSMun IBSMun;
  double vIBS = 0;
  double vIBSEstCred = 0;
  double vCBSEstCred = 0;
  TCBS CBS;
  TTribRegular TribRegular;
  TTribCompraGov TribCompraGov;
};

class TTribNFe {  // IBS/CBS header of the item
 public:
  QString CST;
  QString cClassTrib;
  QString IndDoacao;
  double vIsento = 0;
  double vIBS = 0;
  TIBSCBS GIBSCBS;  // an object of its own, apart from TImposto::IBSCBS
};

class TCredPres {  // gIBSCredPres, gCBSCredPres
 public:
  double pCredPres = 0;
  double vCredPres = 0;
  double vCredPresCondSus = 0;
};

class TCredPresOper {  // gCredPresOper
 public:
  double vBCCredPres = 0;
  int cCredPres = 0;
  TCredPres IBSCredPres;
  TCredPres CBSCredPres;
};

class TIS {  // IS, the selective tax
 public:
  QString CSTIS;
  QString CClassTribIS;
  double vBCIS = 0;
  double pIS = 0;
  double pISEspec = 0;
  QString uTrib;
  double qTrib = 0;
  double vIS = 0;
};

// The subgroups of IBSCBS as a document read carries them, each written back as read and only
// when read: the invoices built here fill the indicators and values above instead.

class TMonofasiaLida {  // gIBSCBSMono: single-phase IBS and CBS of a fuel
 public:
  bool Lido = false;
  bool Padrao = false;  // gMonoPadrao
  double qBCMono = 0;
  double adRemIBS = 0;
  double adRemCBS = 0;
  double vIBSMono = 0;
  double vCBSMono = 0;
  bool Reten = false;  // gMonoReten
  double qBCMonoReten = 0;
  double adRemIBSReten = 0;
  double vIBSMonoReten = 0;
  double adRemCBSReten = 0;
  double vCBSMonoReten = 0;
  bool Ret = false;  // gMonoRet
  double qBCMonoRet = 0;
  double adRemIBSRet = 0;
  double vIBSMonoRet = 0;
  double adRemCBSRet = 0;
  double vCBSMonoRet = 0;
  bool Dif = false;  // gMonoDif
  double pDifIBS = 0;
  double vIBSMonoDif = 0;
  double pDifCBS = 0;
  double vCBSMonoDif = 0;
  double vTotIBSMonoItem = 0;
  double vTotCBSMonoItem = 0;
};

class TCredPresLido {  // gIBSCredPres, gCBSCredPres
 public:
  bool Lido = false;
  double pCredPres = 0;
  bool CondSus = false;  // the amount came as vCredPresCondSus
  double vCredPres = 0;
};

class TCredPresOperLida {  // gCredPresOper
 public:
  bool Lido = false;
  double vBCCredPres = 0;
  QString cCredPres;  // two digits, as read
  TCredPresLido IBS;
  TCredPresLido CBS;
};

class TTransfCredLida {  // gTransfCred
 public:
  bool Lido = false;
  double vIBS = 0;
  double vCBS = 0;
};

class TEstornoCredLido {  // gEstornoCred
 public:
  bool Lido = false;
  double vIBSEstCred = 0;
  double vCBSEstCred = 0;
};

class TAjusteCompetLido {  // gAjusteCompet
 public:
  bool Lido = false;
  QString competApur;  // year and month, as read
  double vIBS = 0;
  double vCBS = 0;
};

class TCredPresIBSZFMLido {  // gCredPresIBSZFM: the Manaus free zone's presumed IBS credit
 public:
  bool Lido = false;
  QString competApur;        // year and month, as read
  QString tpCredPresIBSZFM;  // one digit, as read
  double vCredPresIBSZFM = 0;
};

class TDevTribLida {  // gDevTrib of gIBSUF, gIBSMun and gCBS under gIBSCBS: the tax returned
 public:
  bool IBSUF = false;
  double vDevTribIBSUF = 0;
  bool IBSMun = false;
  double vDevTribIBSMun = 0;
  bool CBS = false;
  double vDevTribCBS = 0;
};

class TDifRedLida {  // gDif and gRed of gIBSUF, gIBSMun and gCBS under gIBSCBS, each where it stood
 public:
  // The item's gIBSCBS was read: the marks below, not IND_GDIF and IND_GRED, say what it had.
  bool Lido = false;
  bool DifIBSUF = false;
  bool DifIBSMun = false;
  bool DifCBS = false;
  bool RedIBSUF = false;
  bool RedIBSMun = false;
  bool RedCBS = false;
};

class TReformaLida {
 public:
  TDevTribLida DevTrib;
  TDifRedLida DifRed;
  bool ISSemValores = false;  // an IS read with its codes alone, without base, rate and amount
  // The item came from a document read: the ICMS, PIS and COFINS it carried are written back
  // also in a credit or debit note of the reform, whose items built here go without them, and
  // its vItem also where the installation's switch of the reform is off.
  bool ItemLido = false;
  TMonofasiaLida Monofasia;
  TCredPresOperLida CredPresOper;
  TTransfCredLida TransfCred;
  TEstornoCredLido EstornoCred;
  TAjusteCompetLido AjusteCompet;
  TCredPresIBSZFMLido CredPresIBSZFM;
};

class TImposto {  // det/imposto
 public:
  TIcms ICMS;
  TIPI IPI;
  TII II;
  TCOFINS Cofins;
  TCOFINSST CofinsST;
  TISSQN ISSQN;
  TPIS Pis;
  TPISST PisST;
  double vTotTrib = 0;  // approximate total of taxes
  QString competApur;
  TICMSUFDest ICMSUFDest;
  TIS ISel;
  TTribNFe TribNFe;
  TIBSCBS IBSCBS;
  TTribRegular TribRegular;      // apart from those inside either TIBSCBS
  TTribCompraGov TribCompraGov;  // likewise
  std::unique_ptr<TRed> Red;     // null until a caller assigns one
  TCredPresOper CredPresOper;
  // Group indicators of the tax reform, set by the caller (1: the group applies).
  int IND_GCREDPRESIBSZFM = 0;
  int IND_GRED = 0;
  int IND_CRED_PRES = 0;
  int IND_GIBSCBSMONO = 0;
  int IND_G_TRIB_REGULAR = 0;
  int IND_GDIF = 0;
  int IND_GTRANSFCRED = 0;
  int IND_GESTORNOCRED = 0;
  int IND_GAJUSTECOMPET = 0;
  int IND_GIBSCBS = 0;
  TReformaLida Lida;  // of a document read
};

class TProduto {  // det/prod and the item-level groups
 public:
  double vUnCom = 0;
  double vSeg = 0;
  double qTrib = 0;
  double vDesc = 0;
  double vFrete = 0;
  double vProd = 0;
  double vUnTrib = 0;
  double qCom = 0;
  QString uTrib;
  QString EXTIPI;
  const QString &xProd() const { return FxProd; }
  void SetxProd(const QString &Valor);  // cleaned
  QString genero;
  QString cEAN;
  QString cEANTrib;
  QString cBarra;
  QString cBarraTrib;
  const QString &cProd() const { return FcProd; }
  void SetcProd(const QString &Valor);  // cleaned
  const QString &NCM() const { return FNCM; }
  void SetNCM(const QString &Valor);  // as given, never cut
  QString CFOP;
  QString uCom;
  TCombustivel Combustivel;
  TImposto Imposto;
  const QString &infAdProd() const { return FinfAdProd; }
  void SetinfAdProd(const QString &Valor);  // cleaned, ".", "," and "%" kept
  double vItem = 0;
  TVeiculos veicProd;
  TDI DI;  // the first declaration
  std::vector<TDI> OutrasDI;  // the declarations after the first, in the document's order
  QString nFCI;
  int indTot = 0;
  QString indBemMovelUsado;
  double vOutro = 0;
  const QString &xPed() const { return FxPed; }
  void SetxPed(const QString &Valor);  // cleaned
  QString nItemPed;
  QString cProdANP;
  QString CEST;
  QStringList NVE;
  bool IndicadorEscala = true;
  QString CodBeneficioFiscal;
  // Of a document read: the presumed-credit type of the Manaus free zone (4.00) and the paper's
  // RECOPI number (3.10 and 4.00), written back as read.
  QString tpCredPresIBSZFM;
  QString nRECOPI;
  QString CCredPresumido;  // the first gCred
  double PCredPresumido = 0;
  double VCredPresumido = 0;
  std::vector<TCredPresumido> OutrosCred;  // a document's further gCred, in order
  QString CodBenefFiscalRBC;
  QString CNPJFab;
  QString descANP;
  TImpostoDevolvido ImpostoDevolvido;
  TDFeReferenciado DFeReferenciado;
  // The product's batches, medicine, weapons and NFF data, and the item's observations.
  std::vector<TRastro> Rastro;
  TInfProdNFF infProdNFF;
  TInfProdEmb infProdEmb;
  TMedicamento Med;
  std::vector<TArma> Armas;
  TObsItem ObsItem;
  std::vector<TDetExport> DetExport;  // the item's export details, in order
  // The scale indicator as a document read had it ("S", "N" or none at all): written back so,
  // with the maker's CNPJ it named, instead of by the rule for the invoices built here.
  bool EscalaComoLida = false;
  QString indEscalaLido;
  // The unit values as a document read wrote them. The layouts take up to 21 digits (11 whole,
  // 10 decimal), more than vUnCom and vUnTrib hold: while a value is still the one read from its
  // text, the writers give the text back.
  QString vUnComLido;
  QString vUnTribLido;

 private:
  QString FxProd, FcProd, FNCM, FinfAdProd, FxPed;
};

}  // namespace uNotaFiscalEletronicaObj
