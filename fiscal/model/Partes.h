#pragma once
// The header, party, place, reference and annotation parts of an invoice. Members carry the
// schema's element names; a property with a rule on the way in is a private field behind a
// getter and a `Set` setter, every other one a plain member that stores what it is given.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "fiscal/model/Tipos.h"
#include "platform/runtime/DateTime.h"

namespace uNotaFiscalEletronicaObj {

class TGCompraGov {  // ide/gCompraGov
 public:
  int tpEnteGov = 0;
  double pRedutor = 0;
  int tpOperGov = 0;
};

class TGPagAntecipado {  // ide/gPagAntecipado
 public:
  QString refNFe;
  // The invoices paid in advance after the first (the group lists up to 99), in document order.
  QStringList Demais;
};

class TRefNF {  // refNF: model 1/1A paper invoice
 public:
  int cUF = 0;
  QString AAMM;
  QString CNPJ;
  QString modelo;
  int serie = 0;
  int nNF = 0;
};

class TRefNFP {  // refNFP: rural producer's invoice
 public:
  int cUF = 0;
  QString AAMM;
  QString CNPJCPF;
  QString IE;
  QString modelo;
  int serie = 0;
  int nNF = 0;
};

class TRefECF {  // refECF: fiscal printer coupon
 public:
  QString modelo;
  QString nECF;
  QString nCOO;
};

class TNFref {  // one ide/NFref
 public:
  QString refNFe;
  QString refCTe;
  TRefNF RefNF;
  TRefECF RefECF;
  TRefNFP RefNFP;
  QString RefNFeSig;
};

class TIde {  // infNFe/ide
 public:
  double cNF = 0;  // numeric code, held as a number
  int cUF = 0;
  const QString &natOp() const { return FnatOp; }
  void SetnatOp(const QString &Valor);  // cleaned
  TFormaPagamento indPag = fpAVista;
  int serie = 0;
  QString modNF;  // element mod: "55" or "65"
  double nNF = 0;
  TDateTime dhEmi = 0;
  TDateTime dhSaiEnt = 0;
  TDateTime dtPrevEntrega = 0;
  TTipoNota tpNF = tnEntrada;
  int cMunFG = 0;
  // The municipality of the IBS/CBS event of a document read (4.00), written back as read.
  QString cMunFGIBS;
  int cDV = 0;  // set when the access key is built
  QString verProc;
  TGCompraGov gCompraGov;
  TFinalidade finNFe = fnNormal;
  TFormaEmissao tpEmis = feNormal;
  TProcessoEmissao procEmi = peAplicativoContribuinte;
  TTipoAmbiente tpAmb = taProducao;
  TTipoImpressao tpImp = tiRetrato;
  const QString &xJust() const { return FxJust; }
  void SetxJust(const QString &Valor);  // cleaned
  TDateTime dhCont = 0;
  TLista<TNFref> NFref;
  int idDest = 0;
  QString indPres;
  QString indFinal;
  int indIntermed = 0;
  QString tpNFCredito;
  QString tpNFDebito;
  TGPagAntecipado gPagAntecipado;

  // Read only, for the 2.00 layout's exit time (hSaiEnt) apart from its date: true when a document
  // read carried a time that read, so that its writer writes back a time of midnight too, which
  // dhSaiEnt alone cannot tell from no time. Never set for an invoice built here.
  bool HoraSaidaLida = false;

 private:
  QString FnatOp;
  QString FxJust;
};

class TEndereco {  // enderEmit and enderDest
 public:
  int cMun = 0;
  int CEP = 0;  // the postal code is a number here
  int cPais = 0;
  // xLgr, nro, xCpl, xBairro, xMun, UF and xPais are cleaned.
  const QString &xCpl() const { return FxCpl; }
  void SetxCpl(const QString &Valor);
  const QString &nro() const { return Fnro; }
  void Setnro(const QString &Valor);
  const QString &xLgr() const { return FxLgr; }
  void SetxLgr(const QString &Valor);
  const QString &xMun() const { return FxMun; }
  void SetxMun(const QString &Valor);
  const QString &UF() const { return FUF; }
  void SetUF(const QString &Valor);
  QString fone;
  const QString &xBairro() const { return FxBairro; }
  void SetxBairro(const QString &Valor);
  const QString &xPais() const { return FxPais; }
  void SetxPais(const QString &Valor);

 private:
  QString FxCpl, Fnro, FxLgr, FxMun, FUF, FxBairro, FxPais;
};

class TEmitente {  // emit
 public:
  const QString &xNome() const { return FxNome; }
  void SetxNome(const QString &Valor);  // cleaned
  const QString &xFant() const { return FxFant; }
  void SetxFant(const QString &Valor);  // cleaned
  const QString &CNPJ() const { return FCNPJ; }
  void SetCNPJ(const QString &Valor);  // CompletaCNPJ
  const QString &CPF() const { return FCPF; }
  void SetCPF(const QString &Valor);  // CompletaCPF
  QString IE;
  QString IM;
  QString IEST;
  TEndereco enderEmit;
  QString CNAE;
  const QString &Email() const { return FEmail; }
  void SetEmail(const QString &Valor);  // cleaned
  QString CRT;  // tax regime code

 private:
  QString FxNome, FxFant, FCNPJ, FCPF, FEmail;
};

class TDestinatario {  // dest
 public:
  // Padded as a CPF (11) or a CNPJ (14) by the TipoPessoa in force when it is set: set that first.
  const QString &CNPJCPF() const { return FCNPJCPF; }
  void SetCNPJCPF(const QString &Valor);
  const QString &IE() const { return FIE; }
  void SetIE(const QString &Valor);  // every blank removed
  const QString &xNome() const { return FxNome; }
  void SetxNome(const QString &Valor);  // cleaned, "&" kept
  QString ISUF;  // SUFRAMA registration
  TEndereco enderDest;
  TTipoPessoa TipoPessoa = tpPessoaJuridica;
  const QString &Email() const { return FEmail; }
  void SetEmail(const QString &Valor);  // cleaned
  QString idEstrangeiro;
  QString IM;
  QString indIEDest;
  bool TpFisProdRural = false;  // natural person registered as rural producer

 private:
  QString FCNPJCPF, FIE, FxNome, FEmail;
};

class TautXML {  // one autXML
 public:
  // Blanks only: ignored. Otherwise more than 11 characters is a CNPJ (14), any other a CPF (11).
  const QString &CNPJCPF() const { return FCNPJCPF; }
  void SetCNPJCPF(const QString &Valor);

 private:
  QString FCNPJCPF;
};

class TLocal {  // retirada and entrega
 public:
  const QString &Logradouro() const { return FLogradouro; }
  void SetLogradouro(const QString &Valor);  // cleaned
  QString Email;
  const QString &Bairro() const { return FBairro; }
  void SetBairro(const QString &Valor);  // cleaned
  QString UF;
  QString CodMunicipio;
  const QString &NomeMunicipio() const { return FNomeMunicipio; }
  void SetNomeMunicipio(const QString &Valor);  // cleaned
  QString CEP;
  QString CpfCnpj;
  QString IE;
  QString Numero;
  QString CodPais;
  const QString &Complemento() const { return FComplemento; }
  void SetComplemento(const QString &Valor);  // cleaned
  QString NomePais;
  const QString &Nome() const { return FNome; }
  void SetNome(const QString &Valor);  // cleaned
  QString Telefone;

 private:
  QString FLogradouro, FBairro, FNomeMunicipio, FComplemento, FNome;
};

class TCompra {  // compra
 public:
  QString xNEmp;
  const QString &xPed() const { return FxPed; }
  void SetxPed(const QString &Valor);  // cleaned
  QString xCont;

 private:
  QString FxPed;
};

// cobr/fat as a document read had it (each element optional), written back by the writer of
// its layout; an invoice built here has none.
class TFatura {
 public:
  bool Lida = false;
  QString nFat;
  std::optional<double> vOrig;
  std::optional<double> vDesc;
  std::optional<double> vLiq;
};

class TExporta {  // exporta
 public:
  QString UFEmbarq;
  QString xLocEmbarq;
  QString xLocDespacho;  // where the goods are cleared, when other than the place of departure
};

class TRespTec {  // infRespTec
 public:
  QString Fone;
  QString IdCSRT;
  QString CNPJ;
  QString Email;
  QString XContato;
  QString CSRT;
};

// agropecuario of a document read (layout 4.00): the prescriptions of the pesticides sold or,
// in their place, the animal or plant transit guide; written back as read.
class TDefensivo {  // defensivo
 public:
  QString nReceituario;
  QString CPFRespTec;
};
class TGuiaTransito {  // guiaTransito
 public:
  QString tpGuia;
  QString UFGuia;
  QString serieGuia;
  QString nGuia;
};
class TAgropecuario {
 public:
  std::vector<TDefensivo> Defensivos;
  TGuiaTransito Guia;  // read when the document has no defensivo
};

// avulsa of a document read (layout 4.00): the tax office that issued an invoice on the issuer's
// behalf, its agent and the collection document; every value kept as the document's text and
// written back as read.
class TAvulsa {
 public:
  QString CNPJ;
  QString xOrgao;
  QString matr;
  QString xAgente;
  QString fone;
  QString UF;
  QString nDAR;
  QString dEmi;
  QString vDAR;
  QString repEmi;
  QString dPag;
};

// cana of a document read (layout 4.00): the sugar cane bought in the month, its daily supplies
// and its deductions; every value kept as the document's text and written back as read.
class TForDia {  // forDia
 public:
  QString dia;  // the attribute
  QString qtde;
};
class TDeduc {  // deduc
 public:
  QString xDed;
  QString vDed;
};
class TCana {
 public:
  QString safra;
  QString ref;
  std::vector<TForDia> ForDia;
  QString qTotMes;
  QString qTotAnt;
  QString qTotGer;
  std::vector<TDeduc> Deduc;
  QString vFor;
  QString vTotDed;
  QString vLiqFor;
};

class TProtocolo {  // protNFe/infProt
 public:
  TDateTime DtHrAutorizacao = 0;  // dhRecbto
  QString nProt;
  QString CMsg;
  QString XMsg;
};

class TInfIntermed {  // infIntermed
 public:
  QString CNPJ;
  QString idCadIntTran;
};

class TObsCont {  // infAdic/obsCont
 public:
  QString xCampo;
  QString xTexto;
};

class TProcRef {  // infAdic/procRef
 public:
  QString nProc;
  int indProc = 0;
  QString tpAto;
};

class TObsFisco {  // infAdic/obsFisco
 public:
  QString xCampo;
  QString xTexto;
};

}  // namespace uNotaFiscalEletronicaObj
