#pragma once
// The groups of a vehicle sale that read alike in every NF-e layout, filled through whichever
// binding's types are passed in (the layouts name these members the same). Each fills its group
// in schema order, since the bindings place elements in the order they are first asked for.

#include <QString>

namespace venda {

inline const QString kBase64 = "c2VtIHZhbG9y";  // a placeholder: the schemas only ask for base64

void Endereco(auto e, const QString &rua) {
  e.SetxLgr(rua);
  e.Setnro("100");
  e.SetxBairro("Centro");
  e.SetcMun("3550308");
  e.SetxMun("Sao Paulo");
  e.SetUF("SP");
  e.SetCEP("01001000");
  e.SetcPais("1058");
  e.SetxPais("Brasil");
  e.Setfone("1133334444");
}

// A sale to a final consumer in the state, referring to an earlier invoice.
void Identificacao(auto ide, const QString &nfeReferida) {
  ide.SetcUF("35");
  ide.SetcNF("12345678");
  ide.SetnatOp("Venda de veiculo novo");
  if constexpr (requires { ide.SetindPag(QString()); })
    ide.SetindPag("1");  // a layout that still has it
  ide.Setmod("55");
  ide.Setserie("1");
  ide.SetnNF("1001");
  ide.SetdhEmi("2025-03-10T10:00:00-03:00");
  ide.SettpNF("1");
  ide.SetidDest("1");
  ide.SetcMunFG("3550308");
  ide.SettpImp("1");
  ide.SettpEmis("1");
  ide.SetcDV("0");
  ide.SettpAmb("2");
  ide.SetfinNFe("1");
  ide.SetindFinal("1");
  ide.SetindPres("1");
  ide.SetprocEmi("0");
  ide.SetverProc("Qelvadi 0.1");
  ide.NFref().Add().SetrefNFe(nfeReferida);
}

// A company issuing, a person buying.
void Partes(auto inf) {
  auto emit = inf.emit();
  emit.SetCNPJ("12345678000195");
  emit.SetxNome("Revenda de Veiculos Ltda");
  Endereco(emit.enderEmit(), "Avenida Brasil");
  emit.SetIE("111222333444");
  emit.SetCRT("3");
  auto dest = inf.dest();
  dest.SetCPF("12345678909");
  dest.SetxNome("Maria da Silva");
  Endereco(dest.enderDest(), "Rua das Flores");
  dest.SetindIEDest("9");
  dest.Setemail("maria@example.com");
}

// gtin: what the layout takes for a product without one.
void Produto(auto p, const QString &codigo, const QString &valor, const QString &gtin) {
  p.SetcProd(codigo);
  p.SetcEAN(gtin);
  p.SetxProd("Automovel 2.0 Flex");
  p.SetNCM("87032310");
  p.SetCFOP("5102");
  p.SetuCom("UN");
  p.SetqCom("1.0000");
  p.SetvUnCom(valor);
  p.SetvProd(valor);
  p.SetcEANTrib(gtin);
  p.SetuTrib("UN");
  p.SetqTrib("1.0000");
  p.SetvUnTrib(valor);
  p.SetindTot("1");
}

void Veiculo(auto v) {
  v.SettpOp("1");
  v.Setchassi("9BWZZZ377VT004251");
  v.SetcCor("0001");
  v.SetxCor("Prata");
  v.Setpot("150");
  v.Setcilin("1998");
  v.SetpesoL("1.2500");
  v.SetpesoB("1.3500");
  v.SetnSerie("123456789");
  v.SettpComb("16");
  v.SetnMotor("MOT123456");
  v.SetCMT("1.8000");
  v.Setdist("2.65");
  v.SetanoMod("2025");
  v.SetanoFab("2025");
  v.SettpPint("M");
  v.SettpVeic("06");
  v.SetespVeic("1");
  v.SetVIN("N");
  v.SetcondVeic("1");
  v.SetcMod("123456");
  v.SetcCorDENATRAN("10");
  v.Setlota("5");
  v.SettpRest("0");
}

void Icms00(auto imposto, const QString &base) {
  auto icms = imposto.ICMS().ICMS00();
  icms.Setorig("0");
  icms.SetCST("00");
  icms.SetmodBC("3");
  icms.SetvBC(base);
  icms.SetpICMS("12.0000");
  icms.SetvICMS("12000.00");
}

void PisCofins(auto imposto, const QString &base) {
  auto pis = imposto.PIS().PISAliq();
  pis.SetCST("01");
  pis.SetvBC(base);
  pis.SetpPIS("1.6500");
  pis.SetvPIS("1650.00");
  auto cofins = imposto.COFINS().COFINSAliq();
  cofins.SetCST("01");
  cofins.SetvBC(base);
  cofins.SetpCOFINS("7.6000");
  cofins.SetvCOFINS("7600.00");
}

void Volume(auto vol) {
  vol.SetqVol("1");
  vol.Setesp("Veiculo");
  vol.SetpesoL("1250.000");
  vol.SetpesoB("1350.000");
}

// One invoice due in a month.
void Cobranca(auto cobr, const QString &valor) {
  cobr.fat().SetnFat("1001");
  cobr.fat().SetvOrig(valor);
  cobr.fat().SetvLiq(valor);
  auto dup = cobr.dup().Add();
  dup.SetnDup("001");
  dup.SetdVenc("2025-04-10");
  dup.SetvDup(valor);
}

// Paid by credit card.
void Pagamento(auto pag, const QString &valor) {
  pag.SettPag("03");
  pag.SetvPag(valor);
  pag.card().SettpIntegra("2");
  pag.card().SetCNPJ("98765432000198");
  pag.card().SettBand("01");
  pag.card().SetcAut("AUT123");
}

void Observacoes(auto adic) {
  adic.SetinfCpl("Veiculo novo, garantia de fabrica");
  auto obs = adic.obsCont().Add();
  obs.SetxCampo("Vendedor");
  obs.SetxTexto("Joao");
}

// A signature of the right shape with placeholder values, for the element uri names.
void Assinatura(auto sig, const QString &uri) {
  auto si = sig.SignedInfo();
  si.CanonicalizationMethod().SetAlgorithm("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
  si.SignatureMethod().SetAlgorithm("http://www.w3.org/2000/09/xmldsig#rsa-sha1");
  auto ref = si.Reference();
  ref.SetURI(uri);
  ref.Transforms().Add().SetAlgorithm("http://www.w3.org/2000/09/xmldsig#enveloped-signature");
  ref.Transforms().Add().SetAlgorithm("http://www.w3.org/TR/2001/REC-xml-c14n-20010315");
  ref.DigestMethod().SetAlgorithm("http://www.w3.org/2000/09/xmldsig#sha1");
  ref.SetDigestValue(kBase64);
  sig.SignatureValue().SetText(kBase64);
  sig.KeyInfo().X509Data().SetX509Certificate(kBase64);
}

// The authorisation of the invoice whose access key is chave.
void Protocolo(auto prot, const QString &versao, const QString &chave) {
  prot.Setversao(versao);
  auto info = prot.infProt();
  info.SettpAmb("2");
  info.SetverAplic("SP_NFE_PL009_V4");
  info.SetchNFe(chave);
  info.SetdhRecbto("2025-03-10T10:01:00-03:00");
  info.SetnProt("135250000000001");
  info.SetdigVal(kBase64);
  info.SetcStat("100");
  info.SetxMotivo("Autorizado o uso da NF-e");
}

}  // namespace venda
