/*
 * Builds a small valid invoice, runs the layout 4.00 writer over it with a fixed clock and reads
 * the resulting text back through XPath. Executa drives the rule tables: it makes a model for each
 * case, lets the case change it, writes it, compares that text with a second run on an equal
 * model, and then checks paths, schema and final model in that order. The signing certificate is
 * shared by the whole process, while serializers and parsed documents live for one call. Since
 * writing may change the model, what a case inspects afterwards is the model as the writer left
 * it.
 */
#include "tests/fiscal/EscritaNFe400.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "fiscal/binding/nfe400/nfe400.h"
#include "fiscal/serializer/NFeUtil.h"
#include "tests/fiscal/PacoteEsquemas.h"

namespace escrita400 {

using runtime::EncodeDateTime;

// Constructed on the first call and reused by later ones, so all signatures in a run come from the
// same certificate. A failure to prepare it shows in Erro, which AssinaEValida looks at before
// signing.
const testsupport::CertificadoTeste &Cert() {
  static const testsupport::CertificadoTeste cert;
  return cert;
}

namespace {
// Issuer and buyer differ just in state and street. The municipality stays São Paulo's 3550308
// even when a test later moves the buyer to another state.
void Endereco(TEndereco &e, const QString &uf, const QString &rua) {
  e.SetxLgr(rua);
  e.Setnro(QStringLiteral("100"));
  e.SetxBairro(QStringLiteral("Centro"));
  e.cMun = 3550308;
  e.SetxMun(QStringLiteral("Sao Paulo"));
  e.SetUF(uf);
  e.CEP = 1001000;
  e.cPais = 1058;
  e.SetxPais(QStringLiteral("Brasil"));
  e.fone = QStringLiteral("1133334444");
}

}  // namespace

// Totals and payment are typed in, not summed: the 100 matches the single item that NovoItem
// appends. A test that adds items has to adjust them itself, as NotaDeItens does.
std::unique_ptr<TNotaFiscalEletronica> NotaBase() {
  auto n = std::make_unique<TNotaFiscalEletronica>();
  n->Versao = tv400;
  n->TimeZone = -3;
  TIde &ide = n->Identificacao;
  ide.cUF = 35;
  ide.cNF = 12345678;
  ide.SetnatOp(QStringLiteral("Venda de mercadoria"));
  ide.modNF = QStringLiteral("55");
  ide.serie = 1;
  ide.nNF = 1001;
  ide.dhEmi = EncodeDateTime(2025, 3, 10, 10, 0, 0, 0);
  ide.dhSaiEnt = EncodeDateTime(2025, 3, 10, 11, 0, 0, 0);
  ide.tpNF = tnSaida;
  ide.cMunFG = 3550308;
  ide.indFinal = QStringLiteral("0");
  ide.indPres = QStringLiteral("1");
  ide.verProc = QStringLiteral("Qelvadi 1.0");
  n->Emitente.SetCNPJ(QStringLiteral("12345678000195"));
  n->Emitente.SetxNome(QStringLiteral("Revenda de Veiculos Ltda"));
  n->Emitente.SetxFant(QStringLiteral("Revenda"));
  Endereco(n->Emitente.enderEmit, QStringLiteral("SP"), QStringLiteral("Avenida Brasil"));
  n->Emitente.IE = QStringLiteral("111222333444");
  n->Emitente.CRT = QStringLiteral("3");
  n->Destinatario.SetCNPJCPF(QStringLiteral("98765432000198"));
  n->Destinatario.SetxNome(QStringLiteral("Oficina Sao Jose Ltda"));
  Endereco(n->Destinatario.enderDest, QStringLiteral("SP"), QStringLiteral("Rua das Flores"));
  n->Destinatario.SetIE(QStringLiteral("123.456.789.012"));
  NovoItem(*n);
  n->TotalICMS.vProd = 100;
  n->TotalICMS.vNF = 100;
  n->Frete.modFrete = pcSemFrete;
  TTPag &pag = Novo(n->Pag);
  pag.tPag = 1;
  pag.vPag = 100;
  n->RespTecnico.CNPJ = QStringLiteral("11222333000181");
  n->RespTecnico.XContato = QStringLiteral("Suporte Tecnico");
  n->RespTecnico.Email = QStringLiteral("suporte@example.com");
  n->RespTecnico.Fone = QStringLiteral("1144445555");
  return n;
}

TProduto &NovoItem(TNotaFiscalEletronica &n) {
  TProduto &p = Novo(n.Produtos);
  p.SetcProd(QStringLiteral("PECA-1"));
  p.SetxProd(QStringLiteral("Filtro de oleo"));
  p.SetNCM(QStringLiteral("84212300"));
  p.CFOP = QStringLiteral("5102");
  p.cEAN = p.cEANTrib = QStringLiteral("SEM GTIN");
  p.uCom = p.uTrib = QStringLiteral("UN");
  p.qCom = p.qTrib = 1;
  p.vUnCom = p.vUnTrib = p.vProd = 100;
  p.indTot = 1;
  p.Imposto.ICMS.orig = QStringLiteral("0");
  p.Imposto.ICMS.SetCST(QStringLiteral("40"));
  p.Imposto.Pis.CST = p.Imposto.Cofins.CST = QStringLiteral("07");
  return p;
}

void Veiculo(TProduto &p, const QString &chassi) {
  p.SetcProd(QStringLiteral("VEI-1"));
  p.SetxProd(QStringLiteral("Automovel 2.0 Flex"));
  p.SetNCM(QStringLiteral("87032310"));
  TVeiculos &v = p.veicProd;
  v.tpOp = toVendaConcessionaria;
  v.chassi = chassi;
  v.cCor = QStringLiteral("0001");
  v.SetxCor(QStringLiteral("Prata"));
  v.pot = QStringLiteral("150");
  // CM3 and CMKG reach the text under other names, cilin and CMT; the Produto test checks both.
  v.CM3 = QStringLiteral("1998");
  v.pesoL = QStringLiteral("1.2500");
  v.pesoB = QStringLiteral("1.3500");
  v.nSerie = QStringLiteral("123456789");
  v.tpComb = QStringLiteral("16");
  v.nMotor = QStringLiteral("MOT123456");
  v.CMKG = QStringLiteral("1.8000");
  v.dist = QStringLiteral("2.65");
  v.anoMod = v.anoFab = 2025;
  v.tpPint = QStringLiteral("M");
  v.tpVeic = 6;
  v.espVeic = 1;
  v.VIN = QStringLiteral("N");
  v.condVeic = 1;
  v.cMod = QStringLiteral("123456");
  v.cCorDENATRAN = QStringLiteral("10");
  v.lota = 5;
}

// The returned function keeps a reference to n, so it must not be called after the model is gone.
// The index i counts from zero and picks the model item whose code, description, NCM and CFOP are
// copied.
TNFeSerializer::TEscritorItem ItemFixo(TNotaFiscalEletronica &n) {
  return [&n](const fiscal::xml::Node &no, int i) {
    const TProduto &m = *n.Produtos[i];
    procNFe_v400::IXMLDet det(no.OwnerDocument(), no.Element());
    procNFe_v400::IXMLProd p = det.prod();
    p.SetcProd(m.cProd());
    p.SetcEAN(QStringLiteral("SEM GTIN"));
    p.SetxProd(m.xProd());
    p.SetNCM(m.NCM());
    p.SetCFOP(m.CFOP);
    p.SetuCom(QStringLiteral("UN"));
    p.SetqCom(QStringLiteral("1.0000"));
    p.SetvUnCom(QStringLiteral("100.00"));
    p.SetvProd(QStringLiteral("100.00"));
    p.SetcEANTrib(QStringLiteral("SEM GTIN"));
    p.SetuTrib(QStringLiteral("UN"));
    p.SetqTrib(QStringLiteral("1.0000"));
    p.SetvUnTrib(QStringLiteral("100.00"));
    p.SetindTot(QStringLiteral("1"));
    procNFe_v400::IXMLImposto imp = det.imposto();
    imp.ICMS().ICMS40().Setorig(QStringLiteral("0"));
    imp.ICMS().ICMS40().SetCST(QStringLiteral("40"));
    imp.PIS().PISNT().SetCST(QStringLiteral("07"));
    imp.COFINS().COFINSNT().SetCST(QStringLiteral("07"));
  };
}

extern const TDateTime kAgora;
// Half an hour before the issue time of NotaBase, on the same day.
const TDateTime kAgora = EncodeDateTime(2025, 3, 10, 9, 30, 0, 0);

namespace {
// A new serializer for each call keeps the options of one run from reaching the next. The text is
// returned even when ok is false, because some errors still leave one to check.
Escrito Escreve(TNotaFiscalEletronica &n, bool ItemReal, bool ItemPorItem) {
  TNFeSerializer s;
  s.Relogio = [] { return kAgora; };
  if (!ItemReal) s.EscritorItemV400 = ItemFixo(n);
  s.ItemPorItemV400 = ItemPorItem;
  Escrito e;
  e.ok = s.NotaToXML(n, e.xml, e.erro);
  return e;
}
}  // namespace

Escrito Escreve(TNotaFiscalEletronica &n, bool ItemReal) { return Escreve(n, ItemReal, true); }

namespace {
// XPath 1.0 takes a name without prefix as being in no namespace, so unprefixed steps would match
// nothing here. "det[3]/@nItem" becomes "//n:det[3]/@nItem"; attributes and steps with a
// parenthesis stay as they are.
QByteArray Qualifica(const QString &caminho) {
  QStringList passos = caminho.split(u'/');
  for (QString &p : passos)
    if (!p.isEmpty() && !p.startsWith(u'@') && !p.contains(u'(')) p = QStringLiteral("n:") + p;
  return (QStringLiteral("//") + passos.join(u'/')).toUtf8();
}
}  // namespace

// Text that is not well-formed XML raises a runtime::Exception here, before any path is asked for.
Xp::Xp(const QString &xml) : doc_(fiscal::xml::LoadXMLText(xml)) {}

QString Xp::operator()(const QString &caminho) const {
  // The mark for absence differs from an empty string, so a test can tell a missing element from
  // an empty one.
  QString valor = QStringLiteral("∅");
  Avalia(caminho, [&](xmlNodeSetPtr nos) {
    if (nos && nos->nodeNr > 0) {
      // libxml2 hands over an allocated copy, which has to be released with xmlFree.
      xmlChar *t = xmlNodeGetContent(nos->nodeTab[0]);
      valor = QString::fromUtf8(reinterpret_cast<const char *>(t));
      xmlFree(t);
    }
  });
  return valor;
}

int Xp::Conta(const QString &caminho) const {
  int n = 0;
  Avalia(caminho, [&](xmlNodeSetPtr nos) { n = nos ? nos->nodeNr : 0; });
  return n;
}

QStringList Xp::Filhos(const QString &caminho) const {
  QStringList nomes;
  Avalia(caminho, [&](xmlNodeSetPtr nos) {
    if (!nos || nos->nodeNr == 0) return;
    for (xmlNode *c = nos->nodeTab[0]->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) nomes << QString::fromUtf8(reinterpret_cast<const char *>(c->name));
  });
  return nomes;
}

void Xp::Avalia(const QString &caminho, const std::function<void(xmlNodeSetPtr)> &f) const {
  xmlXPathContextPtr ctx = xmlXPathNewContext(doc_->Raw());
  xmlXPathRegisterNs(ctx, BAD_CAST "n", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
  const QByteArray expr = Qualifica(caminho);
  xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST expr.constData(), ctx);
  // The node set belongs to r and is freed just below, so f must copy what it wants to keep. It
  // gets null when the expression fails.
  f(r ? r->nodesetval : nullptr);
  xmlXPathFreeObject(r);
  xmlXPathFreeContext(ctx);
}

QString AssinaEValida(const QString &xml, QString *assinadoSaida, const QString &Esquema) {
  if (!Cert().Erro.isEmpty()) return Cert().Erro;
  // Without the package the test is skipped (or failed, under CI) and the text taken as valid.
  const QString pasta = esquemas::PastaOuPula(Esquema);
  if (pasta.isEmpty()) return QString();
  NFeUtil::TNFeUtil util;
  QString assinado, msg;
  if (!util.AssinaXml(NFeUtil::svnfeRecepcaoLote, xml, {}, assinado, msg, Cert().PFXModerno, Cert().Senha))
    return msg;
  // Handed out before validation, so the caller has the signed text even when the schema refuses
  // it.
  if (assinadoSaida) *assinadoSaida = assinado;
  if (!util.ValidaXML(pasta + u'/' + Esquema, assinado, msg)) return msg;
  return QString();
}

void Executa(const std::vector<Caso> &casos, bool ItemReal,
             const std::function<std::unique_ptr<TNotaFiscalEletronica>()> &Base, const QString &Esquema) {
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    auto n = Base();
    // The same change is applied to two models from Base, so ajusta must give the same result each
    // time it is called.
    c.ajusta(*n);
    const Escrito e = Escreve(*n, ItemReal);
    {
      // The same invoice (a run changes its model) through the whole tree dumped at the end:
      // the dets written one by one as they are built give the same text, byte for byte.
      auto m = Base();
      c.ajusta(*m);
      const Escrito todo = Escreve(*m, ItemReal, false);
      EXPECT_EQ(todo.ok, e.ok);
      EXPECT_EQ(todo.erro, e.erro);
      EXPECT_EQ(todo.xml, e.xml);
    }
    if (c.erro) {
      EXPECT_FALSE(e.ok);
      EXPECT_EQ(e.erro, QString::fromUtf8(c.erro));
    } else {
      // ASSERT leaves Executa at once: after a case that should have been written and was not, the
      // remaining rows do not run.
      ASSERT_TRUE(e.ok) << e.erro.toStdString();
      EXPECT_TRUE(e.erro.isEmpty());
    }
    // Cases with an expected error come here too, so their text must still parse.
    const Xp x(e.xml);
    for (const auto &[caminho, valor] : c.esperado)
      EXPECT_EQ(x(caminho), valor) << caminho.toStdString();
    if (c.valido) { EXPECT_EQ(AssinaEValida(e.xml, nullptr, Esquema), QString()) << e.xml.toStdString(); }
    if (c.confere) c.confere(*n);
    if (c.confereTexto) c.confereTexto(*n, e.xml);
  }
}

}  // namespace escrita400
