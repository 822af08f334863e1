// The layout 4.00 chain both ways on every reader fixture: read, give the model what the writer
// needs and the reader does not fill, write, sign, validate, read again and compare every field
// both directions carry; and write -> read -> write gives the same text.
#include <gtest/gtest.h>

#include <QDir>

#include "fiscal/serializer/uNFeSerializer.h"
#include "tests/fiscal/DespejaNota.h"
#include "tests/fiscal/EscritaNFe400.h"
#include "tests/fiscal/IdaEVolta.h"

using namespace uNotaFiscalEletronicaObj;
using uNFeSerializer::TNFeSerializer;

namespace {

QString Escreve(TNotaFiscalEletronica &n, QString &erro) {
  TNFeSerializer s;
  s.Relogio = [] { return escrita400::kAgora; };
  QString xml;
  EXPECT_TRUE(s.NotaToXML(n, xml, erro)) << erro.toStdString();
  // The same text from the whole tree dumped at the end as from the dets written one by one.
  s.ItemPorItemV400 = false;
  QString inteiro, erroInteiro;
  EXPECT_TRUE(s.NotaToXML(n, inteiro, erroInteiro));
  EXPECT_EQ(inteiro, xml);
  return xml;
}

}  // namespace

TEST(IdaEVoltaNFe400, CadaDocumentoDeTeste) {
  const QStringList arquivos =
      QDir(despejo::CaminhoFixture(QStringLiteral("fixtures"))).entryList({QStringLiteral("*.xml")}, QDir::Files);
  ASSERT_FALSE(arquivos.isEmpty());
  for (const QString &arquivo : arquivos) {
    SCOPED_TRACE(arquivo.toStdString());
    const QString entrada = despejo::LeFixture(QStringLiteral("fixtures/") + arquivo);
    TNotaFiscalEletronica lida;
    QString erro;
    ASSERT_FALSE(TNFeSerializer().XMLToNota(entrada, lida, erro)) << erro.toStdString();
    idaevolta::Completa(lida, entrada);

    const QString escrito = Escreve(lida, erro);
    EXPECT_EQ(escrita400::AssinaEValida(escrito), QString());

    TNotaFiscalEletronica relida;
    ASSERT_FALSE(TNFeSerializer().XMLToNota(escrito, relida, erro)) << erro.toStdString();
    idaevolta::Completa(relida, escrito);
    QStringList intencionais;
    const QStringList fora =
        idaevolta::Diferencas(despejo::DespejaNota(lida), despejo::DespejaNota(relida), intencionais,
                                                      idaevolta::DiferencasDoDocumento(entrada));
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

// A document that shares its ICMS (ICMSPart) is written back in that group with the share and the
// state of destination its issuer declared, although the installation's switch is off and the
// share is not the ratio of the bases: the first item a share of four decimals, the second a state
// other than the recipient's. (An item built here goes to ICMS10 or ICMS90 while the switch is off.)
TEST(IdaEVoltaNFe400, PartilhaLidaVoltaComoVeio) {
  QString entrada = despejo::LeFixture(QStringLiteral("fixtures/itens-icms-partilha.xml"));
  const QString original = QStringLiteral("<pBCOp>75.1900</pBCOp><UFST>RJ</UFST>");
  ASSERT_EQ(entrada.count(original), 2);
  entrada.replace(entrada.indexOf(original), original.size(), QStringLiteral("<pBCOp>45.0833</pBCOp><UFST>RJ</UFST>"));
  entrada.replace(original, QStringLiteral("<pBCOp>60.00</pBCOp><UFST>MG</UFST>"));
  TNotaFiscalEletronica lida;
  QString erro;
  ASSERT_FALSE(TNFeSerializer().XMLToNota(entrada, lida, erro)) << erro.toStdString();
  idaevolta::Completa(lida, entrada);
  lida.GeraICMSPART = false;

  const QString escrito = Escreve(lida, erro);
  EXPECT_EQ(escrito.count(QStringLiteral("<ICMSPart>")), 2);
  EXPECT_TRUE(escrito.contains(QStringLiteral("<CST>10</CST><modBC>3</modBC>")));
  EXPECT_TRUE(escrito.contains(QStringLiteral("<pBCOp>45.0833</pBCOp><UFST>RJ</UFST>"))) << escrito.toStdString();
  EXPECT_TRUE(escrito.contains(QStringLiteral("<pBCOp>60.00</pBCOp><UFST>MG</UFST>")));
  EXPECT_FALSE(escrito.contains(QStringLiteral("<ICMS10>")));
  EXPECT_FALSE(escrito.contains(QStringLiteral("<ICMS90>")));

  TNotaFiscalEletronica relida;
  ASSERT_FALSE(TNFeSerializer().XMLToNota(escrito, relida, erro)) << erro.toStdString();
  EXPECT_DOUBLE_EQ(relida.Produtos[0]->Imposto.ICMS.pBCOp, 45.0833);
  EXPECT_EQ(relida.Produtos[1]->Imposto.ICMS.UFST, QStringLiteral("MG"));
  EXPECT_EQ(relida.Produtos[1]->Imposto.ICMS.CST(), QStringLiteral("90"));
}

// The converse: with the installation's switch on (an invoice built here in CST 10 or 90 goes to
// ICMSPart), a document read whose items came in ICMS10 and ICMS90 is written back in those groups,
// with their fund, relief and ST; in ICMSPart they took a state and a share the issuer never wrote
// and lost the fund and the relief, which that group has no place for. (An item built here still
// goes to ICMSPart: EscritorItensNFe400.)
TEST(IdaEVoltaNFe400, PartilhaLigadaNaoMudaICMS10E90Lidos) {
  const QString entrada = despejo::LeFixture(QStringLiteral("fixtures/nfe400/tributos-itens.xml"));
  TNotaFiscalEletronica lida;
  QString erro;
  ASSERT_FALSE(TNFeSerializer().XMLToNota(entrada, lida, erro)) << erro.toStdString();
  idaevolta::Completa(lida, entrada);
  lida.GeraICMSPART = true;
  ASSERT_EQ(lida.Produtos[7]->Imposto.ICMS.CST(), QStringLiteral("10"));
  ASSERT_EQ(lida.Produtos[4]->Imposto.ICMS.CST(), QStringLiteral("90"));
  const QString escrito = Escreve(lida, erro);
  EXPECT_EQ(escrita400::AssinaEValida(escrito), QString());
  EXPECT_TRUE(escrito.contains(QStringLiteral(
      "<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>45.90</vBC><pICMS>18.00</pICMS>")))
      << escrito.toStdString();
  EXPECT_TRUE(escrito.contains(QStringLiteral("<vFCP>0.46</vFCP><modBCST>5</modBCST>")));
  EXPECT_TRUE(escrito.contains(QStringLiteral("<vICMSDeson>1.00</vICMSDeson><motDesICMS>9</motDesICMS>"
                                              "<indDeduzDeson>1</indDeduzDeson></ICMS90>")));
  EXPECT_FALSE(escrito.contains(QStringLiteral("<ICMSPart>")));

  TNotaFiscalEletronica relida;
  ASSERT_FALSE(TNFeSerializer().XMLToNota(escrito, relida, erro)) << erro.toStdString();
  for (int i : {4, 7}) {
    const TIcms &c = relida.Produtos[i]->Imposto.ICMS;
    EXPECT_FALSE(c.PartilhaLida) << i;
    EXPECT_TRUE(c.UFST.isEmpty()) << i;
  }
  EXPECT_DOUBLE_EQ(relida.Produtos[4]->Imposto.ICMS.vFCP, 0.46);
  EXPECT_DOUBLE_EQ(relida.Produtos[4]->Imposto.ICMS.vICMSDeson, 1.00);
}
