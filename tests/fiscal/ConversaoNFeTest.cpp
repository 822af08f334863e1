// The conversion entry points: XMLToNota picks the reader by the version markers of the first NFe
// element and builds the key the reader left empty; the older layouts are reached through the
// registry, and an empty registry says the layout is not available; 3.10 has its own reader.
#include <gtest/gtest.h>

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

// A reader of an older layout that only says it ran, as those units will.
struct LeitorRegistrado {
  explicit LeitorRegistrado(TVersao versao) : versao_(versao) {
    TNFeSerializer::RegistraLayout(versao, {[this, versao](TNotaFiscalEletronica &n, const QString &, QString &) {
                                              ++chamadas;
                                              n.Versao = versao == tv310 ? tv310 : tv200;
                                              n.SetChaveDeAcesso(kChave);
                                            },
                                            nullptr});
  }
  ~LeitorRegistrado() { TNFeSerializer::RegistraLayout(versao_, {}); }
  int chamadas = 0;

 private:
  TVersao versao_;
};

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
  // Layout 3.10: its own reader, whatever is registered.
  {
    LeitorRegistrado outro(tv310);
    TNotaFiscalEletronica nota;
    QString erro = QStringLiteral("velho");
    TNFeSerializer s;
    EXPECT_FALSE(s.XMLToNota(NFeVersao("3.10"), nota, erro));
    EXPECT_EQ(erro, QString());
    EXPECT_EQ(outro.chamadas, 0);
    EXPECT_EQ(nota.Versao, tv310);
    EXPECT_EQ(nota.Identificacao.cUF, 35);
    EXPECT_EQ(nota.ChaveDeAcesso(), kChave);
  }
  // Layout 2.00: not available until its unit registers, then its reader runs.
  const struct {
    const char *versao;
    TVersao leitor, final;
    QString erro;
  } casos[] = {{"2.00", tv200, tv200, QStringLiteral("Layout 2.00 não disponível nesta instalação.")},
               {"1.10", tv200, tv110, QStringLiteral("Layout 2.00 não disponível nesta instalação.")}};
  for (const auto &c : casos) {
    SCOPED_TRACE(c.versao);
    TNotaFiscalEletronica nota;
    QString erro;
    TNFeSerializer s;
    EXPECT_TRUE(s.XMLToNota(NFeVersao(c.versao), nota, erro));
    EXPECT_EQ(erro, c.erro);
    LeitorRegistrado leitor(c.leitor);
    TNotaFiscalEletronica lida;
    EXPECT_FALSE(s.XMLToNota(NFeVersao(c.versao), lida, erro));
    EXPECT_EQ(erro, QString());
    EXPECT_EQ(leitor.chamadas, 1);
    EXPECT_EQ(lida.Versao, c.final);
  }
  // No NFe element at all goes to the 2.00 reader.
  LeitorRegistrado leitor(tv200);
  TNotaFiscalEletronica nota;
  QString erro;
  EXPECT_FALSE(XMLToNotaFiscal(QStringLiteral("<outro/>"), nota, erro));
  EXPECT_EQ(leitor.chamadas, 1);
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
