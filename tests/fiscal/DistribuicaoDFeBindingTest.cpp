// The distribution-answer and NF-e summary bindings: their declarations agree with the published
// schemas, and an answer is read as the download reads it (the lot, each docZip's attributes and
// text), with the pattern's behaviour for an absent lot, an index out of range and a namespace
// that is not the unit's.
#include "fiscal/binding/XmlDocument.h"
#include "fiscal/binding/distdfe/resNFe_v100.h"
#include "fiscal/binding/distdfe/retDistCTeInt_v100.h"
#include "fiscal/binding/distdfe/retDistDFeInt_v100.h"
#include "platform/runtime/Exceptions.h"
#include "tests/fiscal/ConfereEsquema.h"
#include "tests/fiscal/PacoteEsquemas.h"

#include <gtest/gtest.h>

using fiscal::xml::LoadXMLText;

namespace {

// The tests below read the docZip contents as plain text and never unpack them. The namespace, the
// versao and the answer time must keep these exact spellings: kRespostaCTe is derived from this
// text by replacement, and QString::replace changes nothing, without complaint, when it finds no
// match.
const QString kResposta = QStringLiteral(
    "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
    "<tpAmb>1</tpAmb><verAplic>1.4.0</verAplic><cStat>138</cStat>"
    "<xMotivo>Documento(s) localizado(s)</xMotivo><dhResp>2019-07-15T10:20:30-03:00</dhResp>"
    "<ultNSU>000000000000902</ultNSU><maxNSU>000000000000950</maxNSU><loteDistDFeInt>"
    "<docZip NSU=\"000000000000901\" schema=\"resNFe_v1.01.xsd\">H4sIAAAAAAAAAw==</docZip>"
    "<docZip NSU=\"000000000000902\" schema=\"procNFe_v4.00.xsd\">SGVsbG8=</docZip>"
    "</loteDistDFeInt></retDistDFeInt>");

// The same answer in the CT-e namespace, as the CT-e distribution's schema has it (layout 1.00,
// answer time without offset).
const QString kRespostaCTe = QString(kResposta)
                                 .replace("portalfiscal.inf.br/nfe", "portalfiscal.inf.br/cte")
                                 .replace("versao=\"1.01\"", "versao=\"1.00\"")
                                 .replace("10:20:30-03:00", "10:20:30");

}  // namespace

// Confere returns one list of disagreements per binding unit, so an empty list means agreement and
// a failing check prints the joined list.
TEST(DistribuicaoDFeBinding, DeclarationsAgreeWithThePublishedSchemas) {
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("retDistDFeInt_v1.01.xsd"));
  const QStringList tipos = {pasta + "/tiposDistDFe_v1.01.xsd"};
  QStringList d = esquemas::Confere(retDistDFeInt_v100::Layout(),
                                    QStringList{pasta + "/retDistDFeInt_v1.01.xsd"} + tipos,
                                    {{"retDistDFeInt", "retDistDFeInt"}}, {});
  EXPECT_TRUE(d.isEmpty()) << d.join("\n").toStdString();
  // The summary's schema is checked with the same shared types file as the answer's, hence the
  // separate tipos list.
  d = esquemas::Confere(resNFe_v100::Layout(), QStringList{pasta + "/resNFe_v1.01.xsd"} + tipos,
                        {{"resNFe", "resNFe"}}, {});
  EXPECT_TRUE(d.isEmpty()) << d.join("\n").toStdString();

  // The CT-e package has to be named here: its schema file and its root element are both called
  // retDistDFeInt, as in the NF-e package, and only the package and the layout number tell them
  // apart.
  QELVADI_PASTA_ESQUEMAS(cte, esquemas::Pacote::CTe, QStringLiteral("retDistDFeInt_v1.00.xsd"));
  d = esquemas::Confere(retDistCTeInt_v100::Layout(),
                        {cte + "/retDistDFeInt_v1.00.xsd", cte + "/tiposDistDFe_v1.00.xsd"},
                        {{"retDistDFeInt", "retDistDFeInt"}}, {});
  EXPECT_TRUE(d.isEmpty()) << d.join("\n").toStdString();
}

TEST(DistribuicaoDFeBinding, AnswerReadsItsLotInDocumentOrderAndValidates) {
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("retDistDFeInt_v1.01.xsd"));
  auto doc = LoadXMLText(kResposta);
  // Validation comes before any getter runs, because looking up an absent child can add an element
  // to doc.
  EXPECT_EQ(esquemas::Valida(doc, pasta + "/retDistDFeInt_v1.01.xsd"), QStringList());
  const auto resposta = retDistDFeInt_v100::GetretDistDFeInt(doc);
  EXPECT_EQ(resposta.ultNSU(), "000000000000902");  // digits as they stand, not converted
  EXPECT_EQ(resposta.cStat(), "138");
  const auto lote = resposta.loteDistDFeInt();
  // An assertion that stops the test, since the reads of items 0 and 1 below would raise on a
  // shorter lot.
  ASSERT_EQ(lote.Count(), 2);
  EXPECT_EQ(lote.Items(0).NSU(), "000000000000901");
  EXPECT_EQ(lote.Items(0).schema(), "resNFe_v1.01.xsd");
  EXPECT_EQ(lote.Items(1).Text(), "SGVsbG8=");
  // Valid indexes run from 0 to Count() - 1, so with two docZips 2 is the first one past the end.
  EXPECT_THROW(lote.Items(2), runtime::Exception);
  EXPECT_THROW(lote.Items(-1), runtime::Exception);
}

TEST(DistribuicaoDFeBinding, AbsentLotReadsEmptyAndLeavesAnEmptyElement) {
  auto doc = LoadXMLText(
      "<retDistDFeInt xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
      "<cStat>137</cStat><ultNSU>000000000000010</ultNSU></retDistDFeInt>");
  const auto resposta = retDistDFeInt_v100::GetretDistDFeInt(doc);
  // This call does the lookup that leaves the empty element in doc, so it must come before the
  // check of the XML text below.
  EXPECT_EQ(resposta.loteDistDFeInt().Count(), 0);
  EXPECT_TRUE(doc->XML().contains("<loteDistDFeInt/>")) << doc->XML().toStdString();
}

// Both answers have the root retDistDFeInt, so the namespace alone decides which unit accepts
// them.
TEST(DistribuicaoDFeBinding, EachUnitBindsOnlyItsOwnNamespace) {
  const QString cte = kRespostaCTe;
  EXPECT_THROW(retDistDFeInt_v100::GetretDistDFeInt(LoadXMLText(cte)), runtime::Exception);
  EXPECT_THROW(retDistCTeInt_v100::GetretDistDFeInt(LoadXMLText(kResposta)), runtime::Exception);
  const auto resposta = retDistCTeInt_v100::GetretDistDFeInt(LoadXMLText(cte));
  EXPECT_EQ(resposta.loteDistDFeInt().Items(1).NSU(), "000000000000902");
  // Here the namespace is the summary's own and the root name is what differs: an answer is not
  // taken for a resNFe.
  EXPECT_THROW(resNFe_v100::GetresNFe(LoadXMLText(kResposta)), runtime::Exception);
  // The CT-e answer is one its own schema takes.
  QELVADI_PASTA_ESQUEMAS(pasta, esquemas::Pacote::CTe, QStringLiteral("retDistDFeInt_v1.00.xsd"));
  EXPECT_EQ(esquemas::Valida(LoadXMLText(cte), pasta + "/retDistDFeInt_v1.00.xsd"), QStringList());
}

TEST(DistribuicaoDFeBinding, SummaryWithCpfReadsAnEmptyCnpj) {
  auto doc = LoadXMLText(
      "<resNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.01\">"
      "<chNFe>35190712345678000195550010000012341123456789</chNFe><CPF>12345678909</CPF>"
      "<xNome>PRODUTOR</xNome><IE>123456789</IE><dhEmi>2019-07-15T10:20:30-03:00</dhEmi>"
      "<tpNF>1</tpNF><vNF>1500.25</vNF><dhRecbto>2019-07-15T10:21:00-03:00</dhRecbto>"
      "<nProt>135190000000001</nProt><cSitNFe>1</cSitNFe></resNFe>");
  // The text is kept before the binding reads anything, so that the validation at the end sees the
  // summary as written, without elements a lookup may have added.
  const QString antes = doc->XML();
  const auto resumo = resNFe_v100::GetresNFe(doc);
  // The summary names its issuer by CPF only; the absent CNPJ reads as empty text instead of
  // raising, so a caller can join the two fields and get whichever is present.
  EXPECT_EQ(resumo.CNPJ(), "");
  EXPECT_EQ(resumo.CPF(), "12345678909");
  EXPECT_EQ(resumo.vNF(), "1500.25");
  EXPECT_EQ(resumo.cSitNFe(), "1");
  QELVADI_PASTA_ESQUEMAS(pasta, QStringLiteral("resNFe_v1.01.xsd"));
  EXPECT_EQ(esquemas::Valida(LoadXMLText(antes), pasta + "/resNFe_v1.01.xsd"), QStringList());
}
