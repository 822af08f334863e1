#pragma once
// TNotaFiscalEletronica: one NF-e (model 55) or NFC-e (model 65) in memory, whatever its layout.
// The document owns every part and every list item; the readers fill it, the writers read it.
// It validates nothing: its logic is the setters' normalising and the access key it builds.

#include <QString>

#include "fiscal/model/Itens.h"
#include "fiscal/model/Partes.h"
#include "fiscal/model/Tipos.h"
#include "fiscal/model/Totais.h"

namespace uNotaFiscalEletronicaObj {

class TNotaFiscalEletronica {
 public:
  TNotaFiscalEletronica() = default;
  TNotaFiscalEletronica(const TNotaFiscalEletronica &) = delete;
  TNotaFiscalEletronica &operator=(const TNotaFiscalEletronica &) = delete;

  TIde Identificacao;
  // The 44-digit key; reading it while empty builds it first (GeraChave). Setting stores the
  // text as it is, so an empty one makes the next read build the key again.
  QString ChaveDeAcesso();
  void SetChaveDeAcesso(const QString &Valor) { FChaveDeAcesso = Valor; }
  // The 36-digit contingency code, built from the current data on every read.
  QString DadosAdicionais();
  TEmitente Emitente;
  TDestinatario Destinatario;
  TTotalICMS TotalICMS;
  TTotalISSQN TotalISSQN;
  TExporta Exporta;
  TTotalRetencaoTributos TotalRetencaoTributos;
  TTotalISeletivo TotalISeletivo;
  TTotalIBSCBSTot TotalIBSCBSTot;
  TFrete Frete;
  // Cleaned ("&" kept in infAdFisco only), then every line feed and carriage return a blank.
  const QString &infAdFisco() const { return FinfAdFisco; }
  void SetinfAdFisco(const QString &Valor);
  const QString &infCpl() const { return FinfCpl; }
  void SetinfCpl(const QString &Valor);
  TLista<TTitulo> Titulos;
  TLista<TProduto> Produtos;
  TProtocolo Protocolo;
  TLista<TObsCont> ObsCont;
  // The obsCont entries of other programs, as read: written after this system's own, in order.
  TLista<TObsCont> ObsContDeOutros;
  // Program options that travel in the "OBSZYN" obsCont entry.
  bool ImpValDesc = false;     // VDESC
  bool ImpTotDesc = false;     // TDESC
  bool ImpPerDesc = false;     // PDESC
  bool NaoImpIPIItem = false;  // SEMIPI
  bool PreencherXPag = true;
  TVersao Versao = tv110;  // set by the readers, chooses the writer
  QString TranspBranco;        // VTRANSP
  bool ImpDtHrSaida = false;   // IDHSAIDA
  QString ImpCRT = QStringLiteral("N");  // IMPCRT
  QString RegDpec;             // travels in the "REGDPEC" obsCont entry
  // Set by the 3.10 and 2.00 readers when they took the registration by its place in a DPEC
  // contingency from an entry of another name: the writers give it back under that name. Empty
  // for "REGDPEC".
  QString RegDpecCampo;
  // Set by the readers: an item's IPI of CST 99 is written with the amount it holds, and the
  // IPI total as held, where an invoice built here writes "0.00" for such an item.
  bool IPIComoLido = false;
  TLista<TautXML> AutXML;
  TLista<TTPag> Pag;
  TLista<TInfIntermed> InfIntermed;
  int TimeZone = 0;  // offset from UTC in whole hours, negative west of Greenwich
  QString xNEmp;
  QString xPedEmp;
  QString xCont;
  double vTroco = 0;
  // Set by the readers when the document has its payment group: Pag (every payment in order,
  // with every element it had) and vTroco hold it as read, and the writers write it back as it
  // came. Otherwise the writers build pag from Pag, Titulos and their change rule.
  bool PagComoLido = false;
  TRespTec RespTecnico;
  TLocal LocalEntrega;
  TLocal LocalRetirada;
  // Set by the layout 3.10 reader: the places are the document's, none included, and the 3.10
  // writer writes them as they are instead of building one from the issuer's address.
  bool LocaisComoLidos = false;
  TCompra Compra;
  bool GeraIndSomaPISCOFINSST = false;
  bool GeraCBarra = false;
  bool GeraICMSPART = false;
  bool Vigencia_NT2021_004 = false;
  bool Vigencia_NT2019_001 = false;
  bool Vigencia_NT2023_004 = false;
  bool UsaQuorTef = false;
  bool MeioPOSConnect = false;
  QString NProc;  // infAdic/procRef: the first one
  int IndProc = 0;
  QString TpAto;
  std::vector<TProcRef> OutrosProcRef;  // a document's further procRef, in order
  TLista<TObsFisco> ObsFisco;
  bool GeraTagsReforma = false;  // the IBS, CBS and IS groups
  QString Modalidade;            // "F" with GeraTagsReforma: no ICMS, IPI, II, PIS, COFINS
  bool DeveGerarTotaisCBSIBS = false;
  bool DeveGerarTotaisEstCred = false;
  bool DeveGerarTotaisIS = false;
  bool EhOrgaoPublico = false;
  bool DeveGerarIBSeCBSNosTotais = false;
  TFatura Fatura;  // cobr/fat of a document read
  // Set by the 4.00 reader when the document has its billing group: Fatura and Titulos hold it as
  // read (each instalment's own number), and the writer writes it back as it came. Otherwise the
  // 4.00 writer builds cobr from the payments on credit and Titulos by its instalment rule.
  bool CobrComoLida = false;
  // The request of the NFF (infSolicNFF/xSolic) and the agricultural inputs (agropecuario) of a
  // 4.00 document read, which the 4.00 writer writes back; an invoice built here has neither.
  QString xSolicNFF;
  TAgropecuario Agropecuario;
  // The sugar-cane group (cana) of a 4.00 document read, which the 4.00 writer writes back; an
  // invoice built here has none (an empty safra).
  TCana Cana;
  // The issuing tax office (avulsa) of a 4.00 document read, which the 4.00 writer writes back; an
  // invoice built here has none (an empty xOrgao).
  TAvulsa Avulsa;
  // Set by the 4.00 reader: the delivery forecast (Identificacao.dtPrevEntrega) of a document read
  // goes back as read, outside the freight and purpose rule an invoice built here follows.
  bool PrevEntregaComoLida = false;
  // The supplementary information of an NFC-e read (infNFeSupl: its QR code and the address of the
  // query by key), which the 3.10 and 4.00 writers write back as read; an invoice built here has none.
  QString QrCode;
  QString UrlChave;

  // Builds the access key into ChaveDeAcesso and sets Identificacao.cDV, unless a key is set.
  // A field wider than its slot raises runtime::Exception; a non-digit, runtime::EConvertError.
  void GeraChave();

 private:
  QString FChaveDeAcesso;
  QString FDadosAdicionais;
  QString FinfAdFisco;
  QString FinfCpl;
};

}  // namespace uNotaFiscalEletronicaObj
