// The 4.00 reader takes the items it read as the text was parsed (each det as it closed) in place
// of reading them from the whole tree: both ways give the same model, field for field, on every
// document of the tests and on the shapes of real documents (prefixes, comments, CDATA, a bare
// NFe, a wrapper, an item in another namespace, a text that breaks after its items).
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include "fiscal/serializer/uNFeSerializer.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/EscritaNFe400.h"

using namespace uNotaFiscalEletronicaObj;
using uNFeSerializer::TNFeSerializer;

namespace {

class Leitor : public TNFeSerializer {
 public:
  using TNFeSerializer::FItensAoLer;
  // XMLToNota with the items read from the whole tree, as before they were read as parsed.
  QString LeInteiro(const QString &Xml, TNotaFiscalEletronica &Nota) {
    FNota = &Nota;
    FErroXML.clear();
    XMLToNotaV400(Xml);
    try {
      Nota.GeraChave();
    } catch (const runtime::Exception &) {
      if (FErroXML.isEmpty()) throw;
    }
    return FErroXML;
  }
};

struct Leituras {
  bool aoLer = false;  // the items were taken as parsed
  int itens = 0;
};

// Reads Xml both ways and compares; what the reading as parsed did.
Leituras Compara(const QString &Xml) {
  TNotaFiscalEletronica fluxo, inteira;
  Leitor a, b;
  QString erroFluxo;
  a.XMLToNota(Xml, fluxo, erroFluxo);
  const QString erroInteiro = b.LeInteiro(Xml, inteira);
  EXPECT_EQ(erroFluxo, erroInteiro);
  EXPECT_EQ(fluxo.Versao, tv400);
  const QString da = despejo::DespejaNota(fluxo), db = despejo::DespejaNota(inteira);
  if (da != db) {
    const QStringList la = da.split(u'\n'), lb = db.split(u'\n');
    qsizetype i = 0;
    while (i < la.size() && i < lb.size() && la[i] == lb[i]) ++i;
    ADD_FAILURE() << "primeira diferença: " << la.value(i).toStdString() << " | " << lb.value(i).toStdString();
  }
  return {a.FItensAoLer, static_cast<int>(fluxo.Produtos.size())};
}

// The tests' base invoice with Itens items, one car in ten, written by the real item writer.
QString NotaDeItens(int Itens) {
  auto n = escrita400::NotaBase();
  n->GeraTagsReforma = n->DeveGerarTotaisCBSIBS = n->DeveGerarIBSeCBSNosTotais = true;
  n->Produtos.clear();
  for (int i = 0; i < Itens; ++i) {
    TProduto &p = escrita400::NovoItem(*n);
    if (i % 10 == 0) escrita400::Veiculo(p, QStringLiteral("9BWZZZ377VT%1").arg(i, 6, 10, QLatin1Char('0')));
    p.SetcProd(QStringLiteral("COD-%1").arg(i));
    p.vUnCom = p.vUnTrib = p.vProd = 150 + i;
    p.Imposto.ICMS.SetCST(QStringLiteral("00"));
    p.Imposto.ICMS.vBC = 150 + i;
    p.Imposto.ICMS.pICMS = 18;
    p.Imposto.Pis.CST = p.Imposto.Cofins.CST = QStringLiteral("01");
  }
  const escrita400::Escrito e = escrita400::Escreve(*n, true);
  EXPECT_TRUE(e.ok) << e.erro.toStdString();
  return e.xml;
}

}  // namespace

TEST(ItensAoLerNFe400, DocumentosDosTestes) {
  for (const QString &pasta : {QStringLiteral("fixtures"), QStringLiteral("fixtures/nfe400")}) {
    const QStringList arquivos =
        QDir(despejo::CaminhoFixture(pasta)).entryList({QStringLiteral("*.xml")}, QDir::Files);
    ASSERT_FALSE(arquivos.isEmpty()) << pasta.toStdString();
    for (const QString &arquivo : arquivos) {
      SCOPED_TRACE((pasta + u'/' + arquivo).toStdString());
      const Leituras l = Compara(despejo::LeFixture(pasta + u'/' + arquivo));
      // A B2B wrapper is written out of its tree and read again: read whole.
      EXPECT_EQ(l.aoLer, !arquivo.contains(QStringLiteral("b2b")));
    }
  }
}

TEST(ItensAoLerNFe400, NotasGeradas) {
  for (const int itens : {1, 99, 990, 5000}) {
    SCOPED_TRACE(itens);
    const Leituras l = Compara(NotaDeItens(itens));
    EXPECT_TRUE(l.aoLer);
    EXPECT_EQ(l.itens, itens);
  }
}

// The shapes real documents come in, made from one written invoice.
TEST(ItensAoLerNFe400, FormasDoTexto) {
  const QString base = NotaDeItens(3);
  ASSERT_TRUE(base.contains(QStringLiteral("<det ")));
  const QString ns = QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
  QString prefixado = base;
  prefixado.replace(QRegularExpression(QStringLiteral("<(/?)([A-Za-z])")), QStringLiteral("<\\1nfe:\\2"));
  prefixado.replace(ns, QStringLiteral("xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\""));
  QString cdata = base;
  cdata.replace(QStringLiteral("<xProd>"), QStringLiteral("<xProd><![CDATA[")).replace(QStringLiteral("</xProd>"), QStringLiteral("]]></xProd>"));
  const QString semNfeProc = base.contains(QStringLiteral("<nfeProc"))
                                 ? base.section(QStringLiteral("<NFe "), 1).prepend(QStringLiteral("<NFe ")).section(QStringLiteral("</NFe>"), 0, 0) + QStringLiteral("</NFe>")
                                 : base;
  QString outroNs = base;
  outroNs.replace(outroNs.indexOf(QStringLiteral("<det ")), 5, QStringLiteral("<det xmlns=\"urn:outro\" "));
  QString cProdVazio = base;
  cProdVazio.replace(QStringLiteral("<cProd>COD-1</cProd>"), QStringLiteral("<cProd> </cProd>"));
  const QString quebrado = QString(base).replace(QStringLiteral("</total>"), QStringLiteral("</totl>"));
  const QString duasNFe = QStringLiteral("<nfeProc versao=\"4.00\" %1>%2%2</nfeProc>").arg(ns, QString(semNfeProc).replace(ns, QString()));
  const QString lote = QStringLiteral("<enviNFe versao=\"4.00\" %1><idLote>1</idLote><indSinc>0</indSinc>%2%2</enviNFe>")
                           .arg(ns, QString(semNfeProc).replace(ns, QString()));
  const QString embrulhado = QStringLiteral("<XmlB2B>%1<NFeB2B>x</NFeB2B></XmlB2B>").arg(semNfeProc);
  const struct {
    const char *nome;
    QString texto;
    bool aoLer;
    int itens;
  } casos[] = {
      {"como escrito", base, true, 3},
      {"indentado", QString(base).replace(QStringLiteral("<det "), QStringLiteral("\n  <det ")).replace(QStringLiteral("</det>"), QStringLiteral("</det>\n  ")), true, 3},
      {"com prefixo", prefixado, true, 3},
      {"comentários entre os itens", QString(base).replace(QStringLiteral("</det>"), QStringLiteral("</det><!-- item -->")), true, 3},
      {"CDATA", cdata, true, 3},
      {"espaço não separável entre os itens", QString(base).replace(QStringLiteral("</det>"), QStringLiteral("</det>") + QChar(0xA0)), true, 3},
      {"xmlns repetido no det", QString(base).replace(QStringLiteral("<det "), QStringLiteral("<det ") + ns + u' '), true, 3},
      {"prefixo só no det", QString(base).replace(QStringLiteral("<det "), QStringLiteral("<n:det xmlns:n=\"http://www.portalfiscal.inf.br/nfe\" ")).replace(QStringLiteral("</det>"), QStringLiteral("</n:det>")), true, 3},
      {"um det dentro de prod", QString(base).replace(QStringLiteral("<prod>"), QStringLiteral("<prod><det/>")), true, 3},
      {"nfeProc de duas NFe", duasNFe, true, 3},
      {"lote de duas NFe", lote, false, 3},
      {"primeiro item que não se lê", QString(base).replace(QStringLiteral("<cProd>COD-0</cProd>"), QStringLiteral("<cProd><b/></cProd>")), false, 0},
      {"item que não se lê no meio", QString(base).replace(QStringLiteral("<cProd>COD-1</cProd>"), QStringLiteral("<cProd><b/></cProd>")), false, 1},
      {"texto entre os itens", QString(base).replace(QStringLiteral("</det>"), QStringLiteral("</det>x")), true, 3},
      {"NFe sem nfeProc", semNfeProc, true, 3},
      {"embrulhado", embrulhado, false, 3},
      {"item em outro namespace", outroNs, true, 2},
      {"cProd em branco", cProdVazio, true, 2},
      {"quebrado depois dos itens", quebrado, false, 0},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    const Leituras l = Compara(c.texto);
    EXPECT_EQ(l.aoLer, c.aoLer);
    EXPECT_EQ(l.itens, c.itens);
  }
}
