// The conversion entry points: XMLToNota picks the reader by the version markers of the first NFe
// element and builds the key the reader left empty.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "fiscal/serializer/uNFeSerializer.h"
#include "tests/fiscal/DespejaNota.h"

using namespace uNFeSerializer;
using namespace uNotaFiscalEletronicaObj;

namespace {

const QString kChave = QStringLiteral("35250312345678000195550010000010011123456780");

QString Fixture(const QString &Nome) { return despejo::LeFixture(QStringLiteral("fixtures/") + Nome); }

QString NFeVersao(const char *versao) {
  return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"%1\" "
                        "Id=\"NFe%2\"><ide><cUF>35</cUF></ide></infNFe></NFe>")
      .arg(QString::fromLatin1(versao), kChave);
}

}  // namespace

TEST(ConversaoNFe, LeitorPelaVersaoDoTexto) {
  // Layout 4.00: an nfeProc, read whole.
  {
    TNotaFiscalEletronica nota;
    QString erro = QStringLiteral("velho");
    TNFeSerializer s;
    EXPECT_FALSE(s.XMLToNota(Fixture(QStringLiteral("venda-veiculo-proc.xml")), nota, erro));
    EXPECT_EQ(erro, QString());
    EXPECT_EQ(nota.Versao, tv400);
    EXPECT_EQ(nota.ChaveDeAcesso(), kChave);
    EXPECT_FALSE(nota.Protocolo.nProt.isEmpty());
  }
  // The older layouts by their markers; 1.10 is read by the 2.00 reader and ends as tv110.
  const struct {
    const char *versao;
    TVersao final;
  } casos[] = {{"3.10", tv310}, {"2.00", tv200}, {"1.10", tv110}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.versao);
    TNotaFiscalEletronica nota;
    QString erro = QStringLiteral("velho");
    TNFeSerializer s;
    EXPECT_FALSE(s.XMLToNota(NFeVersao(c.versao), nota, erro));
    EXPECT_EQ(erro, QString());
    EXPECT_EQ(nota.Versao, c.final);
    EXPECT_EQ(nota.Identificacao.cUF, 35);
    EXPECT_EQ(nota.ChaveDeAcesso(), kChave);
  }
  // No NFe element at all goes to the 2.00 reader, which finds nothing to read.
  TNotaFiscalEletronica nota;
  QString erro;
  EXPECT_TRUE(XMLToNotaFiscal(QStringLiteral("<outro/>"), nota, erro));
  EXPECT_EQ(erro, QStringLiteral("Erro ao montar Nota"));
  EXPECT_EQ(nota.Versao, tv200);
}

// The layout comes from the document, not from its text: a 4.00 invoice whose elements carry a
// prefix holds no "<NFe" nor "versao=" at the NFe, and must still read as 4.00; an NFe of another
// namespace is no invoice, and fails as a reading, with no key built from nothing.
TEST(ConversaoNFe, LayoutPeloDocumento) {
  QString prefixado = Fixture(QStringLiteral("venda-veiculo-proc.xml"));
  // Every element in the nfe: prefix, declared where the fixture declares the namespace (the
  // signature, of its own namespace, is left out).
  prefixado.remove(QRegularExpression(QStringLiteral("(?s)<Signature .*</Signature>")));
  prefixado.replace(QRegularExpression(QStringLiteral("<(/?)(?![?!])([A-Za-z])")), QStringLiteral("<\\1nfe:\\2"));
  prefixado.replace(QStringLiteral(" xmlns=\"http://www.portalfiscal.inf.br/nfe\""),
                    QStringLiteral(" xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\""));
  ASSERT_TRUE(prefixado.contains(QStringLiteral("<nfe:NFe"))) << prefixado.left(300).toStdString();
  TNotaFiscalEletronica lida, esperada;
  QString erro;
  EXPECT_FALSE(XMLToNotaFiscal(prefixado, lida, erro)) << erro.toStdString();
  EXPECT_EQ(lida.Versao, tv400);
  ASSERT_FALSE(XMLToNotaFiscal(Fixture(QStringLiteral("venda-veiculo-proc.xml")), esperada, erro));
  EXPECT_EQ(despejo::DespejaNota(lida), despejo::DespejaNota(esperada));

  for (const QString &texto :
       {QStringLiteral("<NFe xmlns=\"urn:outro\"><infNFe versao=\"4.00\"><ide><cUF>35</cUF></ide></infNFe></NFe>"),
        QStringLiteral("<outro xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"3.10\"/></outro>")}) {
    SCOPED_TRACE(texto.toStdString());
    TNotaFiscalEletronica nota;
    QString e;
    EXPECT_TRUE(XMLToNotaFiscal(texto, nota, e));  // no exception of the key
    EXPECT_EQ(e, QStringLiteral("Erro ao montar Nota"));
    EXPECT_EQ(nota.Identificacao.cUF, 0);
  }
}

TEST(ConversaoNFe, FalhaDeLeituraEChaveConstruida) {
  // A failed reading returns True with the reader's text.
  TNotaFiscalEletronica ruim;
  QString erro;
  EXPECT_TRUE(XMLToNotaFiscal(QStringLiteral("<NFe versao=\"4.00\"><infNFe versao=\"4.00\">"), ruim, erro));
  EXPECT_FALSE(erro.isEmpty());

  // A document without Id gets its key from the data read.
  QString semId = Fixture(QStringLiteral("venda-veiculo-proc.xml"));
  ASSERT_TRUE(semId.contains(QStringLiteral(" Id=\"NFe") + kChave + u'"'));
  semId.remove(QStringLiteral(" Id=\"NFe") + kChave + u'"');
  TNotaFiscalEletronica nota;
  EXPECT_FALSE(XMLToNotaFiscal(semId, nota, erro)) << erro.toStdString();
  // The fixture's Id carries another check digit: this one was computed.
  EXPECT_EQ(nota.ChaveDeAcesso(), kChave.left(43) + u'2');
}
