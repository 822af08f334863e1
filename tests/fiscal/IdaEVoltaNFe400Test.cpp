// The layout 4.00 chain both ways on every reader fixture: read, give the model what the writer
// needs and the reader does not fill, write, sign, validate, read again and compare every field
// both directions carry; and write -> read -> write gives the same text.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <libxml/tree.h>

#include "fiscal/binding/nfe400/nfe400.h"
#include "fiscal/serializer/uNFeSerializer.h"
#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/EscritaNFe400.h"

using namespace uNotaFiscalEletronicaObj;
using namespace procNFe_v400;
using uNFeSerializer::TNFeSerializer;

namespace {

// Fields that differ by design after a write and a read, as path patterns of the dump:
const QStringList kDiferencasIntencionais = {
    // the protocol, which the writer does not write;
    QStringLiteral("^Protocolo\\."),
    // values the writer forces or derives: the print form, the contingency date and text, and
    // the key and check digit it builds when the text carried another;
    QStringLiteral("^Identificacao\\.(tpImp|dhCont|xJust|cDV) "),
    QStringLiteral("^ChaveDeAcesso "),
    // the recipient in homologation: the fixed name, and a CPF replaced by the fixed CNPJ;
    QStringLiteral("^Destinatario\\.xNome "),
    QStringLiteral("^Destinatario\\.(TipoPessoa|CNPJCPF) "),
    // what the writer takes from elsewhere or leaves out: the delivery forecast under its freight
    // rule, the places' e-mail, the purchase group (written from the document's xNEmp);
    QStringLiteral("^Identificacao\\.dtPrevEntrega "),
    QStringLiteral("^Local(Retirada|Entrega)\\.Email "),
    QStringLiteral("^Compra\\."),
    // the print options the reader turns into switches, which the writer carries only as ObsCont
    // entries given by the caller (a document without OBSZYN reads as ImpTotDesc).
    QStringLiteral("^(ImpTotDesc|ImpValDesc|ImpPerDesc|ImpDtHrSaida|ImpCRT|NaoImpIPIItem|TranspBranco) "),
};
// Reader fixtures the writer cannot write back by design: this one holds the groups of both tax
// regimes in one document, and the writer chooses the groups by the issuer's regime.
const QStringList kNaoGravaveis = {QStringLiteral("itens-icms.xml")};

xmlNode *AchaNFe(xmlNode *n) {
  for (; n; n = n->next) {
    if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "NFe")) return n;
    if (xmlNode *achado = AchaNFe(n->children)) return achado;
  }
  return nullptr;
}

// What the reader leaves out and the writer needs, taken from the same input: the time zone of
// dhEmi, the payments, the technician, and the reform switches by the groups present.
void Completa(TNotaFiscalEletronica &n, const QString &xml) {
  const fiscal::xml::DocumentPtr doc = fiscal::xml::LoadXMLText(xml);
  const IXMLTNFe nfe(doc, AchaNFe(xmlDocGetRootElement(doc->Raw())));
  const IXMLInfNFe inf = nfe.infNFe();
  const QString dhEmi = inf.ide().dhEmi();
  n.TimeZone = dhEmi.right(6).left(3).toInt();
  const IXMLDetPagList pags = inf.pag().detPag();
  for (int i = 0; i < pags.Count(); ++i) {
    TTPag &p = escrita400::Novo(n.Pag);
    p.tPag = pags[i].tPag().toInt();
    p.vPag = pags[i].vPag().toDouble();
    p.xPag = pags[i].xPag();
    p.card.tBand = pags[i].card().tBand().toInt();
    p.card.cAut = pags[i].card().cAut();
    p.card.CNPJ = pags[i].card().CNPJ();
    p.card.tpIntegra = pags[i].card().tpIntegra().toInt();
  }
  n.PreencherXPag = true;
  // The reader names the payment texts PAG1 to PAG9; the writer numbers entries named PAG.
  for (auto &o : n.ObsCont)
    if (QRegularExpression(QStringLiteral("^PAG[1-9]$")).match(o->xCampo).hasMatch()) o->xCampo = QStringLiteral("PAG");
  // The technician of the input, or the tests' one when the input has none.
  const bool temResp = xml.contains(QStringLiteral("<infRespTec>"));
  const IXMLTInfRespTec resp = inf.infRespTec();
  n.RespTecnico.CNPJ = temResp ? resp.CNPJ() : QStringLiteral("11222333000181");
  n.RespTecnico.XContato = temResp ? resp.xContato() : QStringLiteral("Suporte Tecnico");
  n.RespTecnico.Email = temResp ? resp.email() : QStringLiteral("suporte@example.com");
  n.RespTecnico.Fone = temResp ? resp.fone() : QStringLiteral("1144445555");
  n.EhOrgaoPublico = xml.contains(QStringLiteral("<gCompraGov>")) || xml.contains(QStringLiteral("<gTribCompraGov>"));
  const IXMLTotal total = inf.total();
  n.GeraTagsReforma = xml.contains(QStringLiteral("<IBSCBS>")) || xml.contains(QStringLiteral("<IS>"));
  n.DeveGerarTotaisIS = xml.contains(QStringLiteral("<ISTot>"));
  n.DeveGerarTotaisCBSIBS = xml.contains(QStringLiteral("<IBSCBSTot>"));
  n.DeveGerarIBSeCBSNosTotais = xml.contains(QStringLiteral("<gIBS>"));
  n.DeveGerarTotaisEstCred = xml.contains(QStringLiteral("<IBSCBSTot>")) && xml.contains(QStringLiteral("<gEstornoCred>"));
  const IXMLDetList dets = inf.det();
  for (int i = 0; i < dets.Count() && i < int(n.Produtos.size()); ++i) {
    TImposto &t = n.Produtos[i]->Imposto;
    const QString det = dets[i].XML();
    // What the reader leaves out of the items: ICMSST's substitute value and the import's way.
    if (det.contains(QStringLiteral("<ICMSST>")))
      t.ICMS.vICMSSubstituto = dets[i].imposto().ICMS().ICMSST().vICMSSubstituto().toDouble();
    if (det.contains(QStringLiteral("<comb>"))) n.Produtos[i]->descANP = dets[i].prod().comb().descANP();
    if (det.contains(QStringLiteral("<DI>")))
      n.Produtos[i]->DI.tpViaTransp = dets[i].prod().DI()[0].tpViaTransp();
    t.IND_GIBSCBS = det.contains(QStringLiteral("<gIBSCBS>"));
    t.IND_GDIF = det.contains(QStringLiteral("<gDif>"));
    t.IND_GRED = det.contains(QStringLiteral("<gRed>"));
    t.IND_G_TRIB_REGULAR = det.contains(QStringLiteral("<gTribRegular>"));
    t.IND_GTRANSFCRED = det.contains(QStringLiteral("<gTransfCred>"));
    t.IND_GAJUSTECOMPET = det.contains(QStringLiteral("<gAjusteCompet>"));
    t.IND_GESTORNOCRED = det.contains(QStringLiteral("<gEstornoCred>"));
    // The reader keeps the IBS/CBS values under TribNFe; the writer takes them from IBSCBS.
    const TIBSCBS &lido = t.TribNFe.GIBSCBS;
    t.IBSCBS.IBSUF = lido.IBSUF;
    t.IBSCBS.IBSMun = lido.IBSMun;
    t.IBSCBS.CBS = lido.CBS;
    t.TribNFe.GIBSCBS.vBC = t.IBSCBS.vBC;
  }
}

QString Escreve(TNotaFiscalEletronica &n, QString &erro) {
  TNFeSerializer s;
  s.Relogio = [] { return escrita400::kAgora; };
  QString xml;
  EXPECT_TRUE(s.NotaToXML(n, xml, erro)) << erro.toStdString();
  return xml;
}

// The dump lines that differ, outside the intended differences, and the intended ones seen.
QStringList Diferencas(const QString &a, const QString &b, QStringList &intencionais) {
  const QStringList la = a.split(u'\n'), lb = b.split(u'\n');
  QStringList fora;
  const auto intencional = [](const QString &linha) {
    for (const QString &p : kDiferencasIntencionais)
      if (QRegularExpression(p).match(linha).hasMatch()) return true;
    return false;
  };
  const QSet<QString> sa(la.begin(), la.end()), sb(lb.begin(), lb.end());
  for (const QString &l : la)
    if (!sb.contains(l)) (intencional(l) ? intencionais : fora) << QStringLiteral("- ") + l;
  for (const QString &l : lb)
    if (!sa.contains(l)) (intencional(l) ? intencionais : fora) << QStringLiteral("+ ") + l;
  return fora;
}

}  // namespace

TEST(IdaEVoltaNFe400, CadaDocumentoDeTeste) {
  const QStringList arquivos =
      QDir(despejo::CaminhoFixture(QStringLiteral("fixtures"))).entryList({QStringLiteral("*.xml")}, QDir::Files);
  ASSERT_FALSE(arquivos.isEmpty());
  for (const QString &arquivo : arquivos) {
    if (kNaoGravaveis.contains(arquivo)) continue;
    SCOPED_TRACE(arquivo.toStdString());
    const QString entrada = despejo::LeFixture(QStringLiteral("fixtures/") + arquivo);
    TNotaFiscalEletronica lida;
    QString erro;
    ASSERT_FALSE(TNFeSerializer().XMLToNota(entrada, lida, erro)) << erro.toStdString();
    Completa(lida, entrada);

    const QString escrito = Escreve(lida, erro);
    EXPECT_EQ(escrita400::AssinaEValida(escrito), QString());

    TNotaFiscalEletronica relida;
    ASSERT_FALSE(TNFeSerializer().XMLToNota(escrito, relida, erro)) << erro.toStdString();
    Completa(relida, escrito);
    QStringList intencionais;
    const QStringList fora = Diferencas(despejo::DespejaNota(lida), despejo::DespejaNota(relida), intencionais);
    EXPECT_EQ(fora, QStringList()) << fora.join(u'\n').toStdString();
    // The intended differences, written out for whoever reads the run.
    for (const QString &l : intencionais) std::printf("  %s: %s\n", qPrintable(arquivo), qPrintable(l));

    // Write -> read -> write with the same clock and settings gives the same text.
    const QString reescrito = Escreve(relida, erro);
    if (reescrito != escrito) {
      qsizetype i = 0;
      while (i < reescrito.size() && i < escrito.size() && reescrito[i] == escrito[i]) ++i;
      ADD_FAILURE() << "o texto reescrito difere a partir de: " << escrito.mid(i - 80, 200).toStdString()
                    << "\n  reescrito: " << reescrito.mid(i - 80, 200).toStdString();
    }
  }
}
