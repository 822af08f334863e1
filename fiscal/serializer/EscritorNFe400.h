#pragma once
// Inside the layout 4.00 writer of TNFeSerializer: one run of the writer and the number and text
// conventions its group writers share. Not for use outside fiscal/serializer.
#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>

#include "common/zynutils/QDUtils01.h"
#include "fiscal/binding/nfe400/nfe400.h"
#include "fiscal/model/NotaFiscalEletronica.h"
#include "fiscal/model/Rotinas.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Strings.h"

namespace uNFeSerializer::escritor400 {

using namespace procNFe_v400;
using namespace uNotaFiscalEletronicaObj;

QString Num(const char *Padrao, double Valor);
inline QString V2(double Valor) { return Num("0.00", Valor); }
inline QString V4(double Valor) { return Num("0.0000", Valor); }
inline QString Int(int Valor) { return QString::number(Valor); }
// A rate of the item taxes (pICMS, pRedBC, pMVAST, pCredSN, pIPI, pPIS...): layout 4.00 takes up
// to four decimals, and a document read may carry them (a reduction of 41.6667 %, a simple
// national credit of 2.9472 %), which two decimals changed on the way back. Written "0.00" with
// the third and fourth decimals only when they are not zero, during a 4.00 or 3.10 run
// (TaxasDoLeiaute400, whose schemas take them alike); the 2.00 writer, which shares these
// helpers, keeps two. A rate under 0.005 keeps its decimals too (a margin of 0.0040 % is
// "0.004"); only one that rounds to zero at four places is "0.00", which the document writer's
// replacements remove from pMVAST.
QString Taxa(double Valor);
// A unit value (vUnCom, vUnTrib) by the pattern Padrao ("0.0000000000"), whose fixed decimals
// are filled with zeros: from the text a document had (TProduto::vUnComLido) while Valor is still
// the number read from it, so that digits past what a double holds come back; else from the
// shortest decimal that gives Valor back, so that the binary value's own digits past it do not
// reach the tenth decimal. Valor by the pattern for a decimal of more than 11 whole digits or of
// more decimals than the pattern writes, and for a negative one.
QString Unitario(double Valor, const QString &Lido, const char *Padrao);
class TaxasDoLeiaute400 {
 public:
  TaxasDoLeiaute400();
  ~TaxasDoLeiaute400();
  TaxasDoLeiaute400(const TaxasDoLeiaute400 &) = delete;
  TaxasDoLeiaute400 &operator=(const TaxasDoLeiaute400 &) = delete;

 private:
  bool anterior_;
};
QString Data(TDateTime Valor);
// The free-text cleaner of fiscal fields ("&" becomes "e"), with extra characters kept.
QString TTX(const QString &Texto, const QString &Extras = QString());
// Amounts of the document groups count as zero within a thousandth (0.001 is zero)...
inline bool NaoZero(double Valor) { return std::fabs(Valor) > 0.001; }
inline bool Positivo(double Valor) { return Valor > 0.001; }
// An optional amount is written when it is positive to the cent: the schemas' optional amounts
// refuse "0.00", so a value that rounds to it (a freight of 0.004) is left out as 0 is.
inline bool EmCentavos(double Valor) { return Valor > 0 && V2(Valor) != QLatin1String("0.00"); }
// ...those of the item taxes from a thousandth on (0.001 is not zero).
inline bool Difere(double Valor) { return std::fabs(static_cast<long double>(Valor)) >= 0.001L; }
// modFrete of every freight mode.
QString CodigoFrete(TModalidadeFrete Modalidade);
inline bool EhNFCe(const QString &Modelo) { return Modelo == u"65" || Modelo == u"59"; }

// A foreign buyer's identification of 5 to 20 characters is written as it is ("EXTERIOR" or a
// passport number stays itself); a shorter one, which the schemas of 3.10 and 4.00 refuse, and an
// empty one are filled with zeros on the left to 20. A longer one keeps its first 20.
QString IdEstrangeiro(const QString &Texto);

// The parties as every layout's writer sees them.
// An NFC-e whose consumer has neither document (a CPF of zeros is what the readers leave), nor
// foreign id, nor name: written, it would be an invented CPF with an empty name, which the
// schemas refuse. 3.10 and 4.00 leave dest out; 2.00, which has no NFC-e, cannot.
bool ConsumidorNaoIdentificado(const TNotaFiscalEletronica &n);
// The recipient is identified by idEstrangeiro: its UF is "EX", or it has no document but a
// foreign id (a tourist on an NFC-e, no address).
bool DestinatarioEstrangeiro(const TDestinatario &d);
// The issuer has a CPF and no CNPJ (all zeros): emit gets CPF.
bool EmitentePorCPF(const TEmitente &e);
// dest/indIEDest of 3.10 and 4.00: 9 on an NFC-e and for a foreign recipient; else the
// recipient's own indicator when given, or one from the IE (ISENTO 2, none 9, a number 1) that a
// final consumer turns into 9.
QString IndicadorIEDest(const TDestinatario &d, const QString &Modelo, bool Estrangeiro, const QString &indFinal);
// emit's IM and CNAE: the schemas place CNAE only after an IM (the sequence of both is
// optional, CNAE alone is refused); in 2.00 the pair goes together or not at all.
template <class G>
void InscricaoMunicipal(const G &emit, const TEmitente &e, bool CNAEObrigatorio) {
  if (e.IM.isEmpty() || (CNAEObrigatorio && e.CNAE.isEmpty())) return;
  emit.SetIM(e.IM);
  if (!e.CNAE.isEmpty()) emit.SetCNAE(e.CNAE);
}
// ISSQN's indISS and indIncentivo: the model's indISS, or for none "3" under CRT "1" and "1"
// otherwise; indIncentivo is required beside it in 3.10 and 4.00: the model's 1 (incentive),
// else "2".
// Between them, the service's own code, the municipality and country where the tax is due and
// the suspending process, each when the item has it.
template <class G>
void IndicadoresISS(const G &iss, const TISSQN &s, const QString &CRT) {
  if (s.indISS == 0)
    iss.SetindISS(CRT == u"1" ? QStringLiteral("3") : QStringLiteral("1"));
  else
    iss.SetindISS(Int(s.indISS));
  if (!s.cServico.isEmpty()) iss.SetcServico(s.cServico);
  if (!s.cMun.isEmpty()) iss.SetcMun(s.cMun);
  if (!s.cPais.isEmpty()) iss.SetcPais(s.cPais);
  if (!s.nProcesso.isEmpty()) iss.SetnProcesso(s.nProcesso);
  iss.SetindIncentivo(s.indIncentivo == 1 ? QStringLiteral("1") : QStringLiteral("2"));
}

// The service's other retentions, its discounts and the ISS withheld, each when not zero
// (3.10 and 4.00, after the deduction).
template <class G>
void RetencoesEDescontosISS(const G &iss, const TISSQN &s) {
  if (Difere(s.vOutro)) iss.SetvOutro(V2(s.vOutro));
  if (Difere(s.vDescIncond)) iss.SetvDescIncond(V2(s.vDescIncond));
  if (Difere(s.vDescCond)) iss.SetvDescCond(V2(s.vDescCond));
  if (Difere(s.vISSRet)) iss.SetvISSRet(V2(s.vISSRet));
}

// The same of ISSQNtot, and the special tax regime, after the deduction (3.10 and 4.00).
template <class G>
void RetencoesEDescontosISSTot(const G &iss, const TTotalISSQN &s) {
  if (NaoZero(s.vOutro)) iss.SetvOutro(V2(s.vOutro));
  if (NaoZero(s.vDescIncond)) iss.SetvDescIncond(V2(s.vDescIncond));
  if (NaoZero(s.vDescCond)) iss.SetvDescCond(V2(s.vDescCond));
  if (NaoZero(s.vISSRet)) iss.SetvISSRet(V2(s.vISSRet));
  if (!s.cRegTrib.isEmpty()) iss.SetcRegTrib(s.cRegTrib);
}

// How many payment lines go into obsCont: nine at most, and fewer when the options entry and
// the DPEC registration take their places, so that the ten the layouts take are never passed.
inline int LinhasDePagamento(bool ComOpcoes, bool ComDpec) { return std::min(9, 10 - ComOpcoes - ComDpec); }

// The places a payment line may take: the nine lines are the program's own rule for the lines
// it makes (named PAG); the numbered lines of a document read take every place the options entry
// and the registration leave (its tenth line was lost).
inline int LugaresDePagamento(const QString &xCampo, bool ComOpcoes, bool ComDpec) {
  return xCampo == u"PAG" ? LinhasDePagamento(ComOpcoes, ComDpec) : 10 - int(ComOpcoes) - int(ComDpec);
}

// The entries of a list (ObsContDeOutros, ObsFisco) after the Escritas already in the group, up
// to the ten the layouts take. Those left out make the document an error, the text still
// written: an eleventh entry makes a document the schema refuses.
template <class L, class O>
void Observacoes(const L &Grupo, const TLista<O> &Entradas, int Escritas, const QString &Nome, QString &Erro) {
  int fora = 0;
  for (const auto &o : Entradas) {
    if (Escritas >= 10) {
      ++fora;
      continue;
    }
    auto e = Grupo.Add();
    e.SetxCampo(o->xCampo);
    e.SetxTexto(o->xTexto);
    ++Escritas;
  }
  if (fora > 0) Erro += QStringLiteral("\n\r%1 %2 além das 10 do leiaute não escritos").arg(fora).arg(Nome);
}

// The contingency justification that ide/xJust carries.
extern const QString kJustificativaContingencia;
// The written NFe text corrected: the "-" placeholders emptied, a zero pMVAST dropped, and for
// the contingencies that carry it the dhCont kept from the writer (tpEmis as written) put back
// before xJust when the text lacks one.
QString CorrigeTexto(QString Texto, const QString &tpEmis, const QString &dhCont);

// The groups both writers build the same way over their own layout's binding types.
// enderEmit and enderDest share their rows. CEPOpcional: the group may go without a postal code
// (enderDest of every layout), and one of zero, which no place has, is left out instead of written as
// "00000000".
template <class E>
void Endereco(const E &e, const TEndereco &end, bool CEPOpcional = false) {
  e.SetxLgr(TTX(end.xLgr()));
  e.Setnro(end.nro());
  if (!TTX(end.xCpl()).isEmpty()) e.SetxCpl(TTX(end.xCpl()));
  e.SetxBairro(TTX(end.xBairro()));
  e.SetcMun(Int(end.cMun));
  e.SetxMun(TTX(end.xMun()));
  e.SetUF(end.UF());
  if (end.CEP != 0 || !CEPOpcional) e.SetCEP(Num("00000000", end.CEP));
  // Country and phone are optional in the schema, and a zero code or an empty text is refused.
  if (end.cPais != 0) e.SetcPais(Int(end.cPais));
  if (!end.xPais().isEmpty()) e.SetxPais(end.xPais());
  if (!end.fone.isEmpty()) e.Setfone(end.fone);
}

// retTrib (reached through Grupo only when some retention is not zero), each retention when not
// zero.
template <class G>
void RetencoesTributos(const G &Grupo, const TTotalRetencaoTributos &r) {
  const double valores[] = {r.vRetPIS, r.vRetCOFINS, r.vRetCSLL, r.vBCIRRF, r.vIRRF, r.vBCRetPrev, r.vRetPrev};
  bool alguma = false;
  for (double v : valores) alguma = alguma || NaoZero(v);
  if (!alguma) return;
  const auto ret = Grupo();
  if (NaoZero(r.vRetPIS)) ret.SetvRetPIS(V2(r.vRetPIS));
  if (NaoZero(r.vRetCOFINS)) ret.SetvRetCOFINS(V2(r.vRetCOFINS));
  if (NaoZero(r.vRetCSLL)) ret.SetvRetCSLL(V2(r.vRetCSLL));
  if (NaoZero(r.vBCIRRF)) ret.SetvBCIRRF(V2(r.vBCIRRF));
  if (NaoZero(r.vIRRF)) ret.SetvIRRF(V2(r.vIRRF));
  if (NaoZero(r.vBCRetPrev)) ret.SetvBCRetPrev(V2(r.vBCRetPrev));
  if (NaoZero(r.vRetPrev)) ret.SetvRetPrev(V2(r.vRetPrev));
}

// The MVA and the reduction of an ST base, each when the item has one.
template <class G>
void MVAEReducaoST(const G &g, const TIcms &c) {
  if (c.pMVAST > 0) g.SetpMVAST(Taxa(c.pMVAST));
  if (c.pRedBCST > 0) g.SetpRedBCST(Taxa(c.pRedBCST));
}

// The tax returned on an item (impostoDevol), when it has a share returned.
template <class D>
void ImpostoDevolvido(const D &det, const TProduto &p) {
  if (p.ImpostoDevolvido.pDevol <= 0) return;
  auto devol = det.impostoDevol();
  devol.SetpDevol(V2(p.ImpostoDevolvido.pDevol));
  devol.IPI().SetvIPIDevol(V2(p.ImpostoDevolvido.vIPIDevol));
}

// One vol from a TFrete (its first volume) or a TVolume, which name the same fields; each seal
// in its lacres, in order.
template <class G, class V>
void Volume(const G &vol, const V &v) {
  if (v.qVol > 0) vol.SetqVol(Num("##############0", v.qVol));
  if (!v.esp.isEmpty()) vol.Setesp(TTX(v.esp));
  if (!v.marca.isEmpty()) vol.Setmarca(TTX(v.marca));
  if (!v.nVol.isEmpty()) vol.SetnVol(v.nVol);
  if (v.pesoL > 0) vol.SetpesoL(Num("0.000", v.pesoL));
  if (v.pesoB > 0) vol.SetpesoB(Num("0.000", v.pesoB));
  for (const QString &lacre : v.Lacres) vol.lacres().Add().SetnLacre(lacre);
}

// The trailers, or the wagon or the ferry, after the vehicle and before the volumes.
template <class T>
void Reboques(const T &transp, const TFrete &f) {
  for (const TReboque &r : f.Reboques) {
    auto g = transp.reboque().Add();
    g.Setplaca(r.placa);
    if (!r.UF.isEmpty()) g.SetUF(r.UF);
    if (!r.RNTC.isEmpty()) g.SetRNTC(r.RNTC);
  }
  if (!f.vagao.isEmpty()) transp.Setvagao(f.vagao);
  if (!f.balsa.isEmpty()) transp.Setbalsa(f.balsa);
}

// What follows modFrete in transp: the carrier, its retained ICMS, its vehicle, the trailers
// (or the wagon or the ferry) and its volumes.
template <class T>
void Transportador(const T &transp, const TFrete &f) {
  if (!f.CNPFCPF().isEmpty() || !f.xNome().isEmpty() || !f.xEnder().isEmpty() || !f.xMun().isEmpty() ||
      !f.UF.isEmpty() || !f.IE().isEmpty()) {
    auto t = transp.transporta();
    if (!f.CNPFCPF().isEmpty()) {
      if (f.TipoPessoa == tpPessoaJuridica)
        t.SetCNPJ(f.CNPFCPF());
      else if (f.TipoPessoa == tpPessoaFisica)
        t.SetCPF(f.CNPFCPF());
    }
    if (!f.xNome().isEmpty()) t.SetxNome(TTX(f.xNome()));
    if (!f.IE().isEmpty()) t.SetIE(f.IE());
    if (!f.xEnder().isEmpty()) t.SetxEnder(TTX(f.xEnder()));
    if (!f.xMun().isEmpty()) t.SetxMun(TTX(f.xMun()));
    if (!f.UF.isEmpty()) t.SetUF(f.UF);
  }
  if (NaoZero(f.vServ)) {
    auto r = transp.retTransp();
    r.SetvServ(V2(f.vServ));
    r.SetvBCRet(V2(f.vBCRet));
    r.SetpICMSRet(Taxa(f.pICMSRet));
    r.SetvICMSRet(V2(f.vICMSRet));
    r.SetCFOP(f.CFOP);
    r.SetcMunFG(Num("0000000", f.cMunFG));
  }
  if (!f.placa.trimmed().isEmpty()) {
    auto v = transp.veicTransp();
    v.Setplaca(f.placa);
    // The plate's state is optional, and refused empty.
    if (!f.UFPlaca.isEmpty()) v.SetUF(f.UFPlaca);
    if (!f.RNTC.isEmpty()) v.SetRNTC(f.RNTC);
  }
  Reboques(transp, f);
  // The first volume when it says anything, or when others follow it and would take its place.
  if (f.qVol > 0 || !f.esp.isEmpty() || !f.marca.isEmpty() || !f.nVol.isEmpty() || f.pesoL > 0 ||
      f.pesoB > 0 || !f.Lacres.isEmpty() || !f.OutrosVolumes.empty())
    Volume(transp.vol().Add(), f);
  for (const TVolume &v : f.OutrosVolumes) Volume(transp.vol().Add(), v);
}

// One adi from a TDI (its first addition) or a TAdicao, which name the same fields. Layouts 3.10
// and 4.00 leave out a number of 0, refused there (an import declared by DUIMP numbers no
// additions); 2.00 requires one and writes it whatever it is.
template <class G, class A>
void Adicao(const G &adi, const A &a) {
  constexpr bool temDrawback = requires { adi.SetnDraw(QString()); };
  if (a.nAdicao > 0 || !temDrawback) adi.SetnAdicao(Int(a.nAdicao));
  adi.SetnSeqAdic(Int(a.nSeqAdic));
  adi.SetcFabricante(a.cFabricante);
  if (EmCentavos(a.vDescDI)) adi.SetvDescDI(V2(a.vDescDI));
  if constexpr (temDrawback) {
    if (!a.nDraw.isEmpty()) adi.SetnDraw(a.nDraw);
  }
}

// One import declaration with its additions in order, when its number, place and UF are known;
// from 3.10 on the importer named in one built here is the issuer itself (CNPJ and UF as written
// in emit), and one read is written as it came (TDI::ComoLido).
inline bool DIEscrita(const TDI &di) { return !di.nDI.isEmpty() && !di.xLocDesemb.isEmpty() && !di.UFDesemb.isEmpty(); }

template <class P>
void DeclaracaoImportacao(const P &prod, const TDI &di, const QString &CNPJ, const QString &UF) {
  if (!DIEscrita(di)) return;
  auto d = prod.DI().Add();
  d.SetnDI(di.nDI);
  d.SetdDI(Data(di.dDI));
  d.SetxLocDesemb(TTX(di.xLocDesemb));
  d.SetUFDesemb(di.UFDesemb);
  d.SetdDesemb(Data(di.dDesemb));
  if constexpr (requires { d.SettpViaTransp(QString()); }) {
    d.SettpViaTransp(di.tpViaTransp);
    if (di.ComoLido ? di.TemAFRMM : d.tpViaTransp() == u"1") d.SetvAFRMM(V2(di.vAFRMM));
    // The way of import the model says (1 own account, 2 on behalf of, 3 to order); an import
    // that says none is written as made to order for the issuer itself.
    const QString &tp = di.tpIntermedio;
    d.SettpIntermedio(tp == u"1" || tp == u"2" || tp == u"3" ? tp : QStringLiteral("3"));
    if (!di.ComoLido) {
      d.SetCNPJ(CNPJ);
      d.SetUFTerceiro(UF);
    } else {
      // The acquirer as the document named it, or none where it had none.
      if (!di.CNPJ.isEmpty()) {
        d.SetCNPJ(di.CNPJ);
      } else if constexpr (requires { d.SetCPF(QString()); }) {
        if (!di.CPF.isEmpty()) d.SetCPF(di.CPF);
      }
      if (!di.UFTerceiro.isEmpty()) d.SetUFTerceiro(di.UFTerceiro);
    }
  }
  d.SetcExportador(di.cExportador);
  Adicao(d.adi().Add(), di);
  for (const TAdicao &a : di.OutrasAdicoes) Adicao(d.adi().Add(), a);
}

// Every declaration of the item, in order.
template <class P>
void DeclaracoesImportacao(const P &prod, const TProduto &p, const QString &CNPJ = {}, const QString &UF = {}) {
  DeclaracaoImportacao(prod, p.DI, CNPJ, UF);
  for (const TDI &di : p.OutrasDI) DeclaracaoImportacao(prod, di, CNPJ, UF);
}

// The errors of the item's declarations, once each for the item. A declaration written whose
// addition has no number: 4.00 leaves nAdicao out (a DUIMP numbers none), while 2.00 and 3.10
// require one from 1, so there (NumeroObrigatorio) the item is an error, the text still written,
// instead of a success the schema refuses. A declaration written whose dates were never set
// carries the zero of the model's dates, 1899-12-30, which no layout accepts: the item is an
// error, the text still written, and not a success the authority refuses. Empty when the item is
// sound. Item from 0.
inline QString ErrosDI(const TProduto &p, int Item, bool NumeroObrigatorio) {
  bool semNumero = false, semData = false;
  const auto confere = [&](const TDI &di) {
    if (!DIEscrita(di)) return;
    const auto semNumeroNa = [](const TAdicao &a) { return a.nAdicao <= 0; };
    semNumero = semNumero || di.nAdicao <= 0 ||
                std::any_of(di.OutrasAdicoes.begin(), di.OutrasAdicoes.end(), semNumeroNa);
    semData = semData || di.dDI < 1 || di.dDesemb < 1;
  };
  confere(p.DI);
  for (const TDI &di : p.OutrasDI) confere(di);
  QString erro;
  if (NumeroObrigatorio && semNumero)
    erro += QStringLiteral("\n\rItem %1: DI sem número de adição (nAdicao) neste leiaute").arg(Item + 1);
  if (semData)
    erro += QStringLiteral("\n\rItem %1: DI sem data de registro (dDI) ou de desembaraço (dDesemb)").arg(Item + 1);
  return erro;
}

// A recipient of this country written with no CNPJ or CPF (the model pads an empty one with
// zeros; homologation puts the test CNPJ in place of a CPF, not of a CNPJ): the layouts want a
// number there, and one made of zeros names nobody. An error, the text still written.
inline QString ErroDestinatarioSemDocumento(const TDestinatario &d, bool Estrangeiro, bool Homologacao) {
  const QString numero = d.CNPJCPF().trimmed();
  const bool semNumero = std::all_of(numero.begin(), numero.end(), [](QChar c) { return c == u'0'; });
  const bool trocado = Homologacao && numero.size() < 12;
  return !Estrangeiro && semNumero && !trocado ? QStringLiteral("\n\rDestinatário sem CNPJ ou CPF") : QString();
}

// A foreign identification longer than the layouts' twenty characters is written cut to them,
// which names another document: an error, the text still written. Blanks past the twentieth
// character cut nothing.
inline QString ErroIdEstrangeiroLongo(const QString &Texto) {
  return Texto.mid(20).trimmed().isEmpty()
             ? QString()
             : QStringLiteral("\n\rIdentificação do destinatário estrangeiro com mais de 20 caracteres");
}

// veicProd, every element after tpOp written even when empty.
template <class G>
void Veiculo(const G &g, const TVeiculos &v) {
  static const char *const tpOp[] = {"1", "2", "3", "0"};
  g.SettpOp(QString::fromLatin1(tpOp[v.tpOp]));
  g.Setchassi(v.chassi);
  g.SetcCor(v.cCor);
  g.SetxCor(v.xCor());
  g.Setpot(v.pot);
  g.Setcilin(v.CM3);
  g.SetpesoL(v.pesoL);
  g.SetpesoB(v.pesoB);
  g.SetnSerie(v.nSerie);
  g.SettpComb(v.tpComb);
  g.SetnMotor(v.nMotor);
  g.SetCMT(v.CMKG);
  g.Setdist(v.dist);
  g.SetanoMod(Num("0000", v.anoMod));
  g.SetanoFab(Num("0000", v.anoFab));
  g.SettpPint(v.tpPint);
  g.SettpVeic(Int(v.tpVeic));
  g.SetespVeic(Int(v.espVeic));
  g.SetVIN(v.VIN);
  g.SetcondVeic(Int(v.condVeic));
  g.SetcMod(v.cMod);
  g.SetcCorDENATRAN(v.cCorDENATRAN);
  g.Setlota(Int(v.lota));
  g.SettpRest(Int(v.tpRest));
}

// The NVE codes, which follow NCM (layouts 3.10 and 4.00), in order.
template <class P>
void Nomenclaturas(const P &prod, const TProduto &p) {
  for (const QString &codigo : p.NVE) prod.NVE().Add(codigo);
}

// Every detExport, after the import declarations (layouts 3.10 and 4.00): each part as read.
template <class P>
void DetalhesDeExportacao(const P &prod, const TProduto &p) {
  for (const TDetExport &d : p.DetExport) {
    auto g = prod.detExport().Add();
    if (!d.nDraw.isEmpty()) g.SetnDraw(d.nDraw);
    if (d.exportInd) {
      auto ind = g.exportInd();
      ind.SetnRE(d.exportInd->nRE);
      ind.SetchNFe(d.exportInd->chNFe);
      ind.SetqExport(V4(d.exportInd->qExport));
    }
  }
}

// rastro, infProdNFF and infProdEmb, which layout 4.00 places between nFCI and the vehicle; the
// older layouts have none of them (their batches go in med).
template <class P>
void LotesEEmbalagem(const P &prod, const TProduto &p) {
  if constexpr (requires { prod.rastro(); }) {
    for (const TRastro &r : p.Rastro) {
      auto g = prod.rastro().Add();
      g.SetnLote(r.nLote);
      g.SetqLote(Num("0.000", r.qLote));
      g.SetdFab(Data(r.dFab));
      g.SetdVal(Data(r.dVal));
      if (!r.cAgreg.isEmpty()) g.SetcAgreg(r.cAgreg);
    }
    if (!p.infProdNFF.cProdFisco.isEmpty()) {
      auto g = prod.infProdNFF();
      g.SetcProdFisco(p.infProdNFF.cProdFisco);
      g.SetcOperNFF(p.infProdNFF.cOperNFF);
    }
    if (!p.infProdEmb.xEmb.isEmpty()) {
      auto g = prod.infProdEmb();
      g.SetxEmb(p.infProdEmb.xEmb);
      g.SetqVolEmb(Num("0.000", p.infProdEmb.qVolEmb));
      g.SetuEmb(p.infProdEmb.uEmb);
    }
  }
}

// med and arma, after the vehicle and before the fuel. Layout 4.00 has one med, written with its
// ANVISA code; 2.00 and 3.10 a med per batch, with the batch's price or else the medicine's.
template <class P>
void MedicamentoEArmas(const P &prod, const TProduto &p) {
  if (p.Med.Informado) {
    if constexpr (requires { prod.rastro(); }) {
      if (!p.Med.cProdANVISA.isEmpty()) {
        auto m = prod.med();
        m.SetcProdANVISA(p.Med.cProdANVISA);
        if (!p.Med.xMotivoIsencao.isEmpty()) m.SetxMotivoIsencao(p.Med.xMotivoIsencao);
        m.SetvPMC(V2(p.Med.vPMC));
      }
    } else {
      for (const TRastro &r : p.Rastro) {
        auto m = prod.med().Add();
        m.SetnLote(r.nLote);
        m.SetqLote(Num("0.000", r.qLote));
        m.SetdFab(Data(r.dFab));
        m.SetdVal(Data(r.dVal));
        m.SetvPMC(V2(r.vPMC > 0 ? r.vPMC : p.Med.vPMC));
      }
    }
  }
  for (const TArma &a : p.Armas) {
    auto g = prod.arma().Add();
    g.SettpArma(a.tpArma);
    g.SetnSerie(a.nSerie);
    g.SetnCano(a.nCano);
    g.Setdescr(a.descr);
  }
}

// What follows the code (and the description) in comb, in the layout's order: each optional
// element as read, UFCons as read or else the one given.
template <class C>
void Combustivel(const C &comb, const TCombustivel &c, const QString &UFCons) {
  if constexpr (requires { comb.SetpGLP(QString()); }) {
    if (c.pGLP) comb.SetpGLP(V4(*c.pGLP));
    if (c.pGNn) comb.SetpGNn(V4(*c.pGNn));
    if (c.pGNi) comb.SetpGNi(V4(*c.pGNi));
    if (c.vPart) comb.SetvPart(V2(*c.vPart));
  }
  if constexpr (requires { comb.SetpMixGN(QString()); }) {
    if (c.pMixGN) comb.SetpMixGN(V4(*c.pMixGN));
  }
  if (!c.CODIF.isEmpty()) comb.SetCODIF(c.CODIF);
  if (c.qTemp) comb.SetqTemp(V4(*c.qTemp));
  comb.SetUFCons(c.UFCons.isEmpty() ? UFCons : c.UFCons);
  if (c.CIDE) {
    auto g = comb.CIDE();
    g.SetqBCProd(V4(c.CIDE->qBCProd));
    g.SetvAliqProd(V4(c.CIDE->vAliqProd));
    g.SetvCIDE(V2(c.CIDE->vCIDE));
  }
  if constexpr (requires { comb.encerrante(); }) {
    if (c.encerrante) {
      const TEncerrante &e = *c.encerrante;
      auto g = comb.encerrante();
      g.SetnBico(e.nBico);
      if (!e.nBomba.isEmpty()) g.SetnBomba(e.nBomba);
      g.SetnTanque(e.nTanque);
      g.SetvEncIni(Num("0.000", e.vEncIni));
      g.SetvEncFin(Num("0.000", e.vEncFin));
    }
  }
  if constexpr (requires { comb.origComb(); }) {
    if (c.pBio) comb.SetpBio(V4(*c.pBio));
    for (const TOrigComb &o : c.origComb) {
      auto g = comb.origComb().Add();
      g.SetindImport(o.indImport);
      g.SetcUFOrig(o.cUFOrig);
      g.SetpOrig(V4(o.pOrig));
    }
  }
}

// Every procRef: the document's first one, then the others in order. A process number the
// element holds (up to 60 characters) goes whole: cut at 55, a valid one was sent as two and read
// back as its last piece. A longer text is spread over several, 55 characters each.
template <class A>
void ProcessosReferenciados(const A &adic, const TNotaFiscalEletronica &n) {
  const auto escreve = [&adic](const QString &nProc, int indProc, const QString &tpAto) {
    const qsizetype pedaco = nProc.size() <= 60 ? 60 : 55;
    for (qsizetype i = 0; i < nProc.size(); i += pedaco) {
      auto ref = adic.procRef().Add();
      ref.SetnProc(nProc.mid(i, pedaco));
      ref.SetindProc(Int(indProc));
      if constexpr (requires { ref.SettpAto(QString()); }) {
        if (!tpAto.isEmpty()) ref.SettpAto(tpAto);
      }
    }
  };
  escreve(n.NProc, n.IndProc, n.TpAto);
  for (const TProcRef &r : n.OutrosProcRef) escreve(r.nProc, r.indProc, r.tpAto);
}

// The CPF or the CNPJ of a party, chosen by the length of the number.
template <class G>
void Documento(const G &g, const QString &CNPJCPF) {
  if (CNPJCPF.size() < 12)
    g.SetCPF(CNPJCPF);
  else
    g.SetCNPJ(CNPJCPF);
}

// A pickup or delivery place (retirada, entrega) from the model, with the name, postcode,
// country, phone, e-mail and IE where the layout has them (4.00; 3.10 has the address alone).
template <class L>
void Local(const L &l, const TLocal &m) {
  Documento(l, m.CpfCnpj);
  if constexpr (requires { l.SetxNome(QString()); }) {
    if (!m.Nome().isEmpty()) l.SetxNome(m.Nome());
  }
  l.SetxLgr(m.Logradouro());
  l.Setnro(m.Numero);
  if (!TTX(m.Complemento()).isEmpty()) l.SetxCpl(TTX(m.Complemento()));
  l.SetxBairro(m.Bairro());
  l.SetcMun(m.CodMunicipio);
  l.SetxMun(m.NomeMunicipio());
  l.SetUF(m.UF);
  if constexpr (requires { l.SetCEP(QString()); }) {
    const QString cep = m.CEP.trimmed();
    if (!m.CEP.isEmpty() && ZynUtils::IsNumber(cep)) {
      bool ok = false;
      const int valor = cep.toInt(&ok);
      l.SetCEP(Num("00000000", ok ? valor : 0));
    }
    if (!m.CodPais.isEmpty()) l.SetcPais(m.CodPais);
    if (!m.NomePais.isEmpty()) l.SetxPais(m.NomePais);
    if (!m.Telefone.isEmpty()) l.Setfone(m.Telefone);
    // Only a document read holds the place's e-mail; left out, it was lost on the way back.
    if (!m.Email.trimmed().isEmpty()) l.Setemail(m.Email.trimmed());
    if (!m.IE.isEmpty()) l.SetIE(m.IE);
  }
}

// emit's document and name in every layout. An issuer known by its CPF (a rural producer) has
// fourteen zeros in the CNPJ: written, the document named an issuer of zeros.
template <class G>
void IdentificaEmitente(const G &emit, const TEmitente &e) {
  if (EmitentePorCPF(e))
    emit.SetCPF(e.CPF());
  else
    emit.SetCNPJ(e.CNPJ());
  emit.SetxNome(TTX(e.xNome()));
}

// exporta of 3.10 and 4.00 (after infAdic in the schema): the place of shipment, each part only
// when given.
template <class I>
void Exportacao(const I &inf, const TNotaFiscalEletronica &n) {
  if (n.Exporta.UFEmbarq.isEmpty() && n.Exporta.xLocEmbarq.isEmpty()) return;
  const auto exp = inf.exporta();
  if (!n.Exporta.UFEmbarq.isEmpty()) exp.SetUFSaidaPais(n.Exporta.UFEmbarq);
  if (!n.Exporta.xLocEmbarq.isEmpty()) exp.SetxLocExporta(n.Exporta.xLocEmbarq);
  if (!n.Exporta.xLocDespacho.isEmpty()) exp.SetxLocDespacho(n.Exporta.xLocDespacho);
}

// cobr/dup of 2.00 and 3.10: one per instalment with a value, under the instalment's own number.
// An instalment without a due date or a number has none: a date of 0 would be written
// 1899-12-30, and an empty number, which the schemas refuse as they do the date.
template <class I>
void Duplicatas(const I &inf, const TNotaFiscalEletronica &n) {
  for (const auto &t : n.Titulos) {
    if (t->vDup == 0) continue;
    auto dup = inf.cobr().dup().Add();
    if (!runtime::Trim(t->nDup).isEmpty()) dup.SetnDup(t->nDup);
    if (t->dVenc != 0) dup.SetdVenc(Data(t->dVenc));
    dup.SetvDup(V2(t->vDup));
  }
}

// cobr/fat as a document read had it (an invoice built here has none); before the instalments,
// as the schemas place it. Layouts 2.00 and 3.10 refuse a value of zero; 4.00 takes one
// (ZeroAceito), so a discount of 0.00 read goes back as it came.
template <class I>
void FaturaLida(const I &inf, const TFatura &f, bool ZeroAceito = false) {
  if (!f.Lida) return;
  const auto fat = inf.cobr().fat();
  if (!f.nFat.isEmpty()) fat.SetnFat(f.nFat);
  const auto valor = [ZeroAceito](const std::optional<double> &v) {
    return v && (ZeroAceito || V2(*v) != QLatin1String("0.00"));
  };
  if (valor(f.vOrig)) fat.SetvOrig(V2(*f.vOrig));
  if (valor(f.vDesc)) fat.SetvDesc(V2(*f.vDesc));
  if (valor(f.vLiq)) fat.SetvLiq(V2(*f.vLiq));
}

// One payment read from a document (4.00's detPag, 3.10's pag), each element it had as it came,
// in the schema's order; the card when the payment had one.
template <class G>
void PagamentoComoLido(const G &g, const TTPag &p) {
  if constexpr (requires { g.SetindPag(QString()); }) {
    if (!p.indPag.isEmpty()) g.SetindPag(p.indPag);
  }
  g.SettPag(Num("00", p.tPag));
  if constexpr (requires { g.SetxPag(QString()); }) {
    if (!p.xPag.isEmpty()) g.SetxPag(p.xPag);
  }
  g.SetvPag(V2(p.vPag));
  if constexpr (requires { g.SetdPag(QString()); }) {
    if (p.dPag != 0) g.SetdPag(Data(p.dPag));
    if (!p.CNPJPag.isEmpty() || !p.UFPag.isEmpty()) {
      g.SetCNPJPag(p.CNPJPag);
      g.SetUFPag(p.UFPag);
    }
  }
  const Tcard &c = p.card;
  if (c.tpIntegra == 0 && c.CNPJ.isEmpty() && c.tBand == 0 && c.cAut.isEmpty() && c.CNPJReceb.isEmpty() &&
      c.idTermPag.isEmpty())
    return;
  const auto card = g.card();
  if (c.tpIntegra != 0) card.SettpIntegra(Int(c.tpIntegra));
  if (!c.CNPJ.isEmpty()) card.SetCNPJ(c.CNPJ);
  if (c.tBand != 0) card.SettBand(Num("00", c.tBand));
  if (!c.cAut.isEmpty()) card.SetcAut(c.cAut);
  if constexpr (requires { card.SetCNPJReceb(QString()); }) {
    if (!c.CNPJReceb.isEmpty()) card.SetCNPJReceb(c.CNPJReceb);
    if (!c.idTermPag.isEmpty()) card.SetidTermPag(c.idTermPag);
  }
}

// One NFref: the referenced key, and each kind of referenced document that is filled in.
template <class R>
void Referencia(const R &ref, const TNFref &r) {
  if (!r.refNFe.isEmpty()) ref.SetrefNFe(r.refNFe);
  if (r.RefNF.cUF != 0) {
    auto nf = ref.refNF();
    nf.SetcUF(Int(r.RefNF.cUF));
    nf.SetAAMM(r.RefNF.AAMM);
    nf.SetCNPJ(r.RefNF.CNPJ);
    nf.Setmod(r.RefNF.modelo);
    nf.Setserie(Int(r.RefNF.serie));
    nf.SetnNF(Int(r.RefNF.nNF));
  }
  if (r.RefNFP.cUF != 0) {
    auto p = ref.refNFP();
    p.SetcUF(Int(r.RefNFP.cUF));
    p.SetAAMM(r.RefNFP.AAMM);
    Documento(p, r.RefNFP.CNPJCPF);
    p.SetIE(r.RefNFP.IE);
    p.Setmod(r.RefNFP.modelo);
    p.Setserie(Int(r.RefNFP.serie));
    p.SetnNF(Int(r.RefNFP.nNF));
  }
  // A referenced CT-e (every layout has it): left out, its NFref would stand empty, which the
  // schema refuses, and the reference would be lost.
  if (!r.refCTe.isEmpty()) ref.SetrefCTe(r.refCTe);
  if (!r.RefECF.modelo.isEmpty()) {
    auto ecf = ref.refECF();
    ecf.Setmod(r.RefECF.modelo);
    ecf.SetnECF(r.RefECF.nECF);
    ecf.SetnCOO(r.RefECF.nCOO);
  }
  // Only layouts that have it carry the signed reference.
  if constexpr (requires { ref.SetrefNFeSig(QString()); })
    if (!r.RefNFeSig.isEmpty()) ref.SetrefNFeSig(r.RefNFeSig);
}

// Every NFref of an entry: the layout's NFref holds one referenced document, so an entry that
// names several (a key and its signed key, say) gives each its own NFref, in the entry's order; an
// entry that names none writes none. The signed key goes only where the layout has it.
template <class L>
void Referencias(const L &lista, const TNFref &r) {
  std::vector<TNFref> partes;
  const auto parte = [&partes](auto preenche) { preenche(partes.emplace_back()); };
  if (!r.refNFe.isEmpty()) parte([&](TNFref &p) { p.refNFe = r.refNFe; });
  if (r.RefNF.cUF != 0) parte([&](TNFref &p) { p.RefNF = r.RefNF; });
  if (r.RefNFP.cUF != 0) parte([&](TNFref &p) { p.RefNFP = r.RefNFP; });
  if (!r.refCTe.isEmpty()) parte([&](TNFref &p) { p.refCTe = r.refCTe; });
  if (!r.RefECF.modelo.isEmpty()) parte([&](TNFref &p) { p.RefECF = r.RefECF; });
  if constexpr (requires { lista.Add().SetrefNFeSig(QString()); })
    if (!r.RefNFeSig.isEmpty()) parte([&](TNFref &p) { p.RefNFeSig = r.RefNFeSig; });
  for (const TNFref &p : partes) Referencia(lista.Add(), p);
}

// The ICMS element runs both writers' groups share (a group type has the members a run writes).
inline QString CodigoModBC(TModDetBaseCalculoICMS m) { return Int(static_cast<int>(m)); }
// The codes of ICMSSN202: 202, and 203 (exempt for the gross-revenue band, with ST), which the
// schemas of every layout put in the same group and the readers take from it; with no group of
// its own an item of 203 could not be written at all, read or built.
inline bool CSOSNDoGrupo202(const QString &CSOSN) { return CSOSN == u"202" || CSOSN == u"203"; }
// The ST modality of ICMSSN201 and ICMSSN202. Callers fill modBC for these groups, and the
// readers keep the code read in both; modBC stops at code 3, so a modBCST holding the margin, the
// guideline price or (in a layout that has it, up to Ultimo) the operation value is written from
// modBCST: taken from modBC, a read MVA came back as the neutral list.
inline QString CodigoModBCSTSimples(const TIcms &c, TModDetBaseCalculoICMSST Ultimo) {
  if (c.modBCST >= msMargemValorAgregado && c.modBCST <= Ultimo) return Int(static_cast<int>(c.modBCST));
  return CodigoModBC(c.modBC);
}
// ICMSSN101's credit: the invoices this system builds carry it as the item's ICMS rate and
// value; a document read has those at zero and the credit where its reader put it (pCredSN,
// vCredICMSSN), which was written back as "0.00": the buyer's credit was lost on the way back.
template <class G>
void CreditoSimples101(const G &g, const TIcms &c) {
  const bool lido = c.pICMS == 0 && c.vICMS == 0;
  g.SetpCredSN(Taxa(lido ? c.pCredSN : c.pICMS));
  g.SetvCredICMSSN(V2(lido ? c.vCredICMSSN : c.vICMS));
}
// The simple-national credit of ICMSSN201 and ICMSSN900, as the item holds it: the invoices
// this system builds leave it at 0 and so write "0.00"; a document read keeps the credit its
// issuer granted (written as "0.00" whatever it was, the buyer's credit was lost on the way back).
template <class G>
void CreditoSimples(const G &g, const TIcms &c) {
  g.SetpCredSN(Taxa(c.pCredSN));
  g.SetvCredICMSSN(V2(c.vCredICMSSN));
}
template <class G>
void Cabecalho(const G &g, const TIcms &c) {
  g.Setorig(c.orig);
  g.SetCST(c.CST());
}
template <bool ComReducao, class G>
void Operacao(const G &g, const TIcms &c) {
  g.SetmodBC(CodigoModBC(c.modBC));
  if constexpr (ComReducao) g.SetpRedBC(Taxa(c.pRedBC));
  g.SetvBC(V2(c.vBC));
  g.SetpICMS(Taxa(c.pICMS));
  g.SetvICMS(V2(c.vICMS));
}
// The own operation of the groups whose reduction of the base is optional and follows the base
// (ICMSPart, ICMS90, ICMSSN900): the mode, the base, the reduction when there is one, the rate and
// the amount.
template <class G>
void OperacaoReducaoOpcional(const G &g, const TIcms &c) {
  g.SetmodBC(CodigoModBC(c.modBC));
  g.SetvBC(V2(c.vBC));
  if (c.pRedBC > 0) g.SetpRedBC(Taxa(c.pRedBC));
  g.SetpICMS(Taxa(c.pICMS));
  g.SetvICMS(V2(c.vICMS));
}
// The relief pair, written when there is a reason and a relieved amount, or a relief of zero
// as a document read had it.
template <class G>
bool RunDesoneracao(const G &g, const TIcms &c) {
  if (c.motDesICMS.isEmpty() || !(c.vICMSDeson > 0 || c.DesoneracaoZeroLida)) return false;
  g.SetvICMSDeson(V2(c.vICMSDeson));
  g.SetmotDesICMS(c.motDesICMS);
  return true;
}

// The amount of an item's IPITrib: "0.00" under CST 99 for the invoices this system builds, the
// amount held for a document read (its issuer's, which its total adds up).
inline QString ValorIPI(const TIPI &ipi, bool ComoLido) {
  return ipi.CST() == u"99" && !ComoLido ? QStringLiteral("0.00") : V2(ipi.vIPI);
}

// The base of IPITrib: the quantity and the value per unit of a document read taxed by the
// unit, otherwise the base and the rate.
template <class T>
void BaseDoIPI(const T &trib, const TIPI &ipi) {
  if (ipi.PorUnidade) {
    trib.SetqUnid(V4(ipi.qUnid));
    trib.SetvUnid(V4(ipi.vUnid));
  } else {
    trib.SetvBC(V2(ipi.vBC));
    trib.SetpIPI(Taxa(ipi.pIPI));
  }
}

// The IPI group of the older layouts with its subgroup: IPITrib for a taxed CST, IPINT otherwise.
template <class G>
void GrupoIPI(const G &g, const TIPI &ipi, const QString &cst, bool Tributado, bool ComoLido) {
  if (!ipi.clEnq.isEmpty()) g.SetclEnq(ipi.clEnq);
  if (!ipi.CNPJProd.isEmpty()) g.SetCNPJProd(ipi.CNPJProd);
  if (!ipi.cSelo.isEmpty()) g.SetcSelo(ipi.cSelo);
  if (ipi.qSelo > 0) g.SetqSelo(Num("0", ipi.qSelo));
  g.SetcEnq(ipi.cEnq.isEmpty() ? QStringLiteral("999") : ipi.cEnq);
  if (Tributado) {
    const auto trib = g.IPITrib();
    trib.SetCST(cst);
    BaseDoIPI(trib, ipi);
    trib.SetvIPI(ValorIPI(ipi, ComoLido));
  } else {
    g.IPINT().SetCST(cst);
  }
}

// The error of an item whose ICMS has no group: the authority refuses an item without one, so
// the caller must not take the document for a success. Item counts from 0.
inline QString ErroSemGrupoICMS(int Item, const QString &CST) {
  return CST.trimmed().isEmpty() ? QStringLiteral("\n\rItem %1: sem CST/CSOSN de ICMS").arg(Item + 1)
                                 : QStringLiteral("\n\rItem %1: CST/CSOSN %2 sem grupo de ICMS").arg(Item + 1).arg(CST);
}

// Whether an older layout's ICMS group carries a substitution block without its modBCST: a base
// taken from the operation's value (msValorOperacao) has no code in 2.00 and 3.10, and the block
// of ICMS30, ICMS70, ICMS90 and ICMSSN900 is refused without one (ICMS10 gets the code below).
inline bool SubstituicaoSemCodigo(bool RegimeNormal, const TIcms &c) {
  if (c.modBCST != msValorOperacao) return false;
  const QString cst = c.CST();
  if (RegimeNormal) return cst == u"30" || cst == u"70" || cst == u"90";
  return cst == u"900" && (c.vBC <= 0 || c.vBCST > 0);
}
// ICMS10's modBCST in 2.00 and 3.10, where the element is required. The operation's value is the
// base of a margin of 0%, so it goes as the margin code "4" (with no pMVAST); "0" declared a
// price-list base the invoice never had.
inline QString CodigoModBCSTICMS10(TModDetBaseCalculoICMSST Mod) {
  return Int(static_cast<int>(Mod == msValorOperacao ? msMargemValorAgregado : Mod));
}
inline QString ErroSubstituicaoSemCodigo(int Item) {
  return QStringLiteral("\n\rItem %1: modBCST pelo valor da operação sem código neste leiaute").arg(Item + 1);
}

// What an item of the older layouts is, for its IPI and II: its position (from 0), whether it is
// a service (ISSQN) and whether the layout lets a service carry an IPI (3.10 does, 2.00 does not).
struct TItemIPI {
  int Indice = 0;
  bool Servico = false;
  bool IPINoServico = true;
  bool ComoLido = false;  // TNotaFiscalEletronica::IPIComoLido
};

// An item's IPI, then its II: IPI when its CST has an amount, the item is an import, or the CST
// is one the layouts always declare (taxed "00", "49", "50", "99" with their values, not taxed "01"
// to "05" and "51" to "55" with the code alone); II when it has an amount or the item is an import.
// Imposto gives the item's imposto, asked for only when a group is written. A group the schema
// would refuse is not written and its reason goes to Erro instead: an IPI whose CST has no
// subgroup (the header alone), an II on a service, an IPI on a service where the layout has none.
template <class F>
void IPIeII(const F &Imposto, const TImposto &t, bool Importacao, const TItemIPI &Item, QString &Erro) {
  const auto em = [](const QString &v, std::initializer_list<QStringView> lista) {
    for (QStringView c : lista)
      if (v == c) return true;
    return false;
  };
  const TIPI &ipi = t.IPI;
  const QString cst = ipi.CST();
  const int numero = Item.Indice + 1;
  const bool naoTributado = em(cst, {u"01", u"02", u"03", u"04", u"51", u"52", u"53", u"54", u"55"});
  const bool tributado = em(cst, {u"00", u"49", u"50", u"99"});
  // A document read keeps every IPI it had, a taxed one of no amount and a "05" outside an import
  // too: left out by the rule for an invoice built here, its group was lost.
  const bool lido = Item.ComoLido && (tributado || cst == u"05");
  if ((!cst.trimmed().isEmpty() && ipi.vIPI != 0) || Importacao || naoTributado || cst == u"50" || lido) {
    if (Item.Servico && !Item.IPINoServico) {
      Erro += QStringLiteral("\n\rItem %1: IPI em item de serviço (ISSQN)").arg(numero);
    } else if (!tributado && !naoTributado && cst != u"05") {
      Erro += cst.trimmed().isEmpty() ? QStringLiteral("\n\rItem %1: IPI sem CST").arg(numero)
                                      : QStringLiteral("\n\rItem %1: CST %2 sem grupo de IPI").arg(numero).arg(cst);
    } else {
      GrupoIPI(Imposto().IPI(), ipi, cst, tributado, Item.ComoLido);
    }
  }
  if (t.II.vII != 0 || Importacao) {
    if (Item.Servico) {
      Erro += QStringLiteral("\n\rItem %1: II em item de serviço (ISSQN)").arg(numero);
      return;
    }
    const auto ii = Imposto().II();
    ii.SetvBC(V2(t.II.vBC));
    ii.SetvDespAdu(V2(t.II.vDespAdu));
    ii.SetvII(V2(t.II.vII));
    ii.SetvIOF(V2(t.II.vIOF));
  }
}

// The PIS or COFINS group of a CST, and the CST it carries: none for a blank CST, the quantity
// group for "03", the rate group for "01" and "02" with a base, not taxed for "04" to "09", the
// other operations' group for a CST found in their list, the rate group for "01" and "02"
// without a base, and not taxed with "04" for any other CST.
enum class GrupoPIS { Nenhum, Aliq, Qtde, NT, Outr };
GrupoPIS EscolhePIS(const QString &CST, double vBC, QString &Escrito);

// Taxed by quantity (M is any of the PIS and COFINS slots): the other-operations and the
// substitution groups then carry the quantity and the value per unit in place of base and rate.
template <class M>
bool PorQuantidade(const M &m) {
  return Difere(m.qBCProd) || Difere(m.vAliqProd);
}

// PISQtde or COFINSQtde, or PISOutr or COFINSOutr by quantity: the CST, the quantity sold, the
// value per unit and the amount.
template <class G>
void GrupoPorQuantidade(const G &g, const QString &CST, double qBCProd, double vAliqProd, double Valor) {
  g.SetCST(CST);
  g.SetqBCProd(V4(qBCProd));
  g.SetvAliqProd(V4(vAliqProd));
  if constexpr (requires { g.SetvPIS(QString()); })
    g.SetvPIS(V2(Valor));
  else
    g.SetvCOFINS(V2(Valor));
}

// The base of a PISST or COFINSST (M is TPISST or TCOFINSST): the quantity and the value per unit
// of one taxed by quantity, the base and the rate of any other; then its amount. Whether the group
// is written at all is SubstituicaoEscrita's call.
template <class G, class M>
void BaseDaSubstituicao(const G &g, const M &m) {
  constexpr bool pis = requires { m.pPIS; };
  if (PorQuantidade(m)) {
    g.SetqBCProd(V4(m.qBCProd));
    g.SetvAliqProd(V4(m.vAliqProd));
  } else {
    g.SetvBC(V2(m.vBC));
    if constexpr (pis) g.SetpPIS(Taxa(m.pPIS));
    else g.SetpCOFINS(Taxa(m.pCOFINS));
  }
  if constexpr (pis) g.SetvPIS(V2(m.vPIS));
  else g.SetvCOFINS(V2(m.vCOFINS));
}
template <class M>
bool SubstituicaoEscrita(const M &m) {
  if constexpr (requires { m.pPIS; })
    return NaoZero(m.vBC) || NaoZero(m.pPIS) || NaoZero(m.vPIS) || PorQuantidade(m);
  else
    return NaoZero(m.vBC) || NaoZero(m.pCOFINS) || NaoZero(m.vCOFINS) || PorQuantidade(m);
}

// An item's PIS, PISST, COFINS and COFINSST (the substitution groups when a value is not zero);
// Imposto gives the item's imposto, asked for only when a group is written.
template <class F>
void PisCofins(const F &Imposto, const TImposto &t) {
  // A rate or other-operations group: its CST, base, rate and amount.
  const auto grupo = [](const auto &g, const QString &cst, double vBC, double aliquota, double valor) {
    g.SetCST(cst);
    g.SetvBC(V2(vBC));
    if constexpr (requires { g.SetpPIS(QString()); }) {
      g.SetpPIS(Taxa(aliquota));
      g.SetvPIS(V2(valor));
    } else {
      g.SetpCOFINS(Taxa(aliquota));
      g.SetvCOFINS(V2(valor));
    }
  };
  QString cst;
  switch (EscolhePIS(t.Pis.CST, t.Pis.vBC, cst)) {
    case GrupoPIS::Nenhum: break;
    case GrupoPIS::NT: Imposto().PIS().PISNT().SetCST(cst); break;
    case GrupoPIS::Aliq: grupo(Imposto().PIS().PISAliq(), cst, t.Pis.vBC, t.Pis.pPIS, t.Pis.vPIS); break;
    case GrupoPIS::Qtde:
      GrupoPorQuantidade(Imposto().PIS().PISQtde(), cst, t.Pis.qBCProd, t.Pis.vAliqProd, t.Pis.vPIS);
      break;
    case GrupoPIS::Outr:
      if (PorQuantidade(t.Pis))
        GrupoPorQuantidade(Imposto().PIS().PISOutr(), cst, t.Pis.qBCProd, t.Pis.vAliqProd, t.Pis.vPIS);
      else
        grupo(Imposto().PIS().PISOutr(), cst, t.Pis.vBC, t.Pis.pPIS, t.Pis.vPIS);
      break;
  }
  if (SubstituicaoEscrita(t.PisST)) BaseDaSubstituicao(Imposto().PISST(), t.PisST);
  switch (EscolhePIS(t.Cofins.CST, t.Cofins.vBC, cst)) {
    case GrupoPIS::Nenhum: break;
    case GrupoPIS::NT: Imposto().COFINS().COFINSNT().SetCST(cst); break;
    case GrupoPIS::Aliq:
      grupo(Imposto().COFINS().COFINSAliq(), cst, t.Cofins.vBC, t.Cofins.pCOFINS, t.Cofins.vCOFINS);
      break;
    case GrupoPIS::Qtde:
      GrupoPorQuantidade(Imposto().COFINS().COFINSQtde(), cst, t.Cofins.qBCProd, t.Cofins.vAliqProd,
                         t.Cofins.vCOFINS);
      break;
    case GrupoPIS::Outr:
      if (PorQuantidade(t.Cofins))
        GrupoPorQuantidade(Imposto().COFINS().COFINSOutr(), cst, t.Cofins.qBCProd, t.Cofins.vAliqProd,
                           t.Cofins.vCOFINS);
      else
        grupo(Imposto().COFINS().COFINSOutr(), cst, t.Cofins.vBC, t.Cofins.pCOFINS, t.Cofins.vCOFINS);
      break;
  }
  if (SubstituicaoEscrita(t.CofinsST)) BaseDaSubstituicao(Imposto().COFINSST(), t.CofinsST);
}

// The invoice's IPI total, which must be the sum of what the items write. A document read keeps
// its own, TotalICMS.vIPI. An invoice this system builds with an item of IPI CST "99", written
// "0.00", has the sum of the other items' IPITrib amounts ("0.00" when they have none): the
// model's total may hold the CST 99 amounts, and copied it made the authority refuse the invoice.
// Without such an item it is TotalICMS.vIPI.
inline QString TotalIPI(const TNotaFiscalEletronica &n) {
  if (n.IPIComoLido) return V2(n.TotalICMS.vIPI);
  bool cst99 = false;
  double soma = 0;
  for (const auto &p : n.Produtos) {
    const QString cst = p->Imposto.IPI.CST();
    cst99 = cst99 || cst == u"99";
    if (cst == u"00" || cst == u"49" || cst == u"50") soma += V2(p->Imposto.IPI.vIPI).toDouble();
  }
  return cst99 ? V2(soma) : V2(n.TotalICMS.vIPI);
}

// total of the 2.00 and 3.10 writers: ICMSTot (vIPI by TotalIPI; the
// relief and the destination shares where the layout has them), ISSQNtot when there is a service
// (the competence date, the deduction, the retentions and discounts where the layout has them) and retTrib.
template <class F>
void TotaisNFe(const F &Total, const TNotaFiscalEletronica &n) {
  const TTotalICMS &t = n.TotalICMS;
  const auto tot = Total().ICMSTot();
  tot.SetvBC(V2(t.vBC));
  tot.SetvICMS(V2(t.vICMS));
  if constexpr (requires { tot.SetvICMSDeson(QString()); }) {
    tot.SetvICMSDeson(V2(t.vICMSDeson));
    if (NaoZero(t.vFCPUFDest)) tot.SetvFCPUFDest(V2(t.vFCPUFDest));
    if (NaoZero(t.vICMSUFDest)) tot.SetvICMSUFDest(V2(t.vICMSUFDest));
    if (NaoZero(t.vICMSUFRemet)) tot.SetvICMSUFRemet(V2(t.vICMSUFRemet));
  }
  tot.SetvBCST(V2(t.vBCST));
  tot.SetvST(V2(t.vST));
  tot.SetvProd(V2(t.vProd));
  tot.SetvFrete(V2(t.vFrete));
  tot.SetvSeg(V2(t.vSeg));
  tot.SetvDesc(V2(t.vDesc));
  tot.SetvII(V2(t.vII));
  tot.SetvIPI(TotalIPI(n));
  tot.SetvPIS(V2(t.vPIS));
  tot.SetvCOFINS(V2(t.vCOFINS));
  tot.SetvOutro(V2(t.vOutro));
  tot.SetvNF(V2(t.vNF));
  if constexpr (requires { tot.SetvTotTrib(QString()); })
    if (EmCentavos(t.vTotTrib)) tot.SetvTotTrib(V2(t.vTotTrib));

  const TTotalISSQN &s = n.TotalISSQN;
  if (NaoZero(s.vServ)) {
    const auto iss = Total().ISSQNtot();
    iss.SetvServ(V2(s.vServ));
    if (NaoZero(s.vBC)) iss.SetvBC(V2(s.vBC));
    if (NaoZero(s.vISS)) iss.SetvISS(V2(s.vISS));
    if (NaoZero(s.vPIS)) iss.SetvPIS(V2(s.vPIS));
    if (NaoZero(s.vCOFINS)) iss.SetvCOFINS(V2(s.vCOFINS));
    if constexpr (requires { iss.SetdCompet(QString()); }) {
      // The date of the services as the model holds it (a document read keeps its own), else the
      // date of issue.
      iss.SetdCompet(Data(s.dCompet != 0 ? s.dCompet : n.Identificacao.dhEmi));
      if (Positivo(s.vDeducao)) iss.SetvDeducao(V2(s.vDeducao));
      RetencoesEDescontosISSTot(iss, s);
    }
  }
  RetencoesTributos([&Total] { return Total().retTrib(); }, n.TotalRetencaoTributos);
}

struct TServicosEscritor {
  std::function<TDateTime()> Relogio;
  std::function<void(const fiscal::xml::Node &Det, int Indice)> Item;  // replaces GeraItem when set
  bool ItemPorItem = true;  // each det written ahead as soon as it is built (see GeraItens)
  std::function<QString(TDateTime)> DataHoraUTC;
  std::function<QString(const QString &CFOP, const QString &NCM, const QString &Default)> UnidadeExportacao;
};

// One run of the writer: the model, the document and what the steps share.
class Escritor {
 public:
  Escritor(TNotaFiscalEletronica &Nota, QString &ErroXML, const TServicosEscritor &Servicos)
      : n(Nota), erro(ErroXML), servicos(Servicos) {}

  QString Executa();

 private:
  // Document, header and parties.
  void GeraIde();
  void GeraEmitente();
  void GeraIdentificacaoDestinatario();
  void GeraRestoEmitente();
  void GeraDestinatario();
  void GeraLocais();
  void GeraNFref();
  void GeraPagAntecipado();
  void GeraAutXML();
  // Totals, transport, billing and payment.
  void GeraTotais();
  void GeraTotaisReforma();
  void GeraTransporte();
  void GeraCobrancaPagamento();
  void GeraDetPag(const TTPag &p);
  // Closing groups.
  void GeraInfIntermed();
  void GeraInfAdic();
  void GeraCompra();
  void GeraRespTec();
  void GeraSolicNFFEAgropecuario();
  void GeraCana();
  void GeraAvulsa();
  QString PrimeiroDigitoCFOP() const;
  bool DeveGerarDataPrevEntrega() const;
  bool Homologacao() const { return n.Identificacao.tpAmb == taHomologacao; }
  QString UFDest() const { return n.Destinatario.enderDest.UF(); }
  bool SemDestinatario() const { return ConsumidorNaoIdentificado(n); }
  // dest/indIEDest as written; empty without dest (reading it would make one).
  QString IndIEDestEscrito() const;
  bool Estrangeiro() const { return DestinatarioEstrangeiro(n.Destinatario); }
  bool EmitentePorCPF() const { return escritor400::EmitentePorCPF(n.Emitente); }

  // Items (EscritorItensNFe400.cpp).
  void GeraItens();
  void GeraItem(const IXMLDet &det, const TProduto &p, int i);
  void GeraProduto(const IXMLProd &prod, const TProduto &p);
  bool DeveGerarFCP() const;
  void GeraISSQN(const IXMLImposto &imp, const TProduto &p);
  void GeraICMSNormal(const IXMLImposto &imp, const TProduto &p, int i);
  void GeraICMSSimples(const IXMLImposto &imp, const TProduto &p, int i);
  void GeraIPI(const IXMLImposto &imp, const TProduto &p);
  void GeraII(const IXMLImposto &imp, const TProduto &p);
  void GeraPISCOFINS(const IXMLImposto &imp, const TProduto &p);
  void GeraICMSUFDest(const IXMLImposto &imp, const TProduto &p);
  void GeraReforma(const IXMLImposto &imp, const TProduto &p);
  void SemGrupoICMS(int i, const QString &CST);

  TNotaFiscalEletronica &n;
  QString &erro;
  const TServicosEscritor &servicos;
  IXMLTNfeProc proc;
  IXMLInfNFe inf;
  QString dhCont;  // the contingency date-time as written
  // False for a credit or debit note of the tax reform: those carry no classic item taxes.
  bool geraImpostosItem = true;
  bool temDest = true;  // the document has a dest
  // Some item's ICMSUFDest carries the destination state's fund: the total then says its sum.
  bool fundoUFDestNosItens = false;
};

}  // namespace uNFeSerializer::escritor400
