/*
 * Pins down the exact results of the text and XML helpers by comparing each call with a literal.
 * The first three tests pad and cut text, split and count fields, and clean or convert values. The
 * last two read elements out of an XML string and reduce accented text to plain letters. The tests
 * share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "common/zynutils/Textos.h"
#include "common/zynutils/TextoXML.h"

using namespace ZynUtils;

TEST(ZynUtilsTextos, AlignPadAndCut) {
  EXPECT_EQ(AlinhaTexto("ab", 5, u'd'), "   ab");
  EXPECT_EQ(AlinhaTexto("ab", 5, u'R'), "   ab");
  EXPECT_EQ(AlinhaTexto("ab", 5, u'>'), "   ab");
  EXPECT_EQ(AlinhaTexto("ab", 5, u'E'), "ab   ");
  // Cutting keeps the leading characters whichever side is aligned: "abcdefg" at 3 gives "abc" for
  // both u'D' and u'E'.
  EXPECT_EQ(AlinhaTexto("abcdefg", 3, u'D'), "abc");
  // Right-aligned, the trimmed text still fills exactly Tamanho places.
  for (const char *t : {"ab ", " ab", " ab  ", "ab   xyz"}) EXPECT_EQ(AlinhaTexto(t, 5, u'D'), "   ab") << t;
  EXPECT_EQ(AlinhaTexto("ab", -1, u'D'), "");
  EXPECT_EQ(AlinhaTexto("abcdefg", 3, u'E'), "abc");
  EXPECT_EQ(AlinhaTexto("ab", -1, u'E'), "");
  // A null QChar fills with blanks. The flag picks the side: true fills on the left, false on the
  // right.
  EXPECT_EQ(PreencheTexto("123", 5, true, QChar()), "  123");
  EXPECT_EQ(PreencheTexto("123", 5, false, u'0'), "12300");
  EXPECT_EQ(PreencheTexto("1234567", 5, true, u'0'), "12345");
  EXPECT_EQ(PreencheTexto("191", 14, true, u'0'), "00000000000191");
  EXPECT_EQ(PreencheTexto("x", -3, true, u'0'), "");
  EXPECT_EQ(PreencheCampo("ab", "A", 4), "ab  ");
  EXPECT_EQ(PreencheCampo("12", "N", 4), "0012");
  // An "X" value shorter than the field gives "", yet one longer than it is cut to its first 4
  // characters, as for "N".
  EXPECT_EQ(PreencheCampo("12", "X", 4), "");
  EXPECT_EQ(PreencheCampo("123456", "N", 4), "1234");
  EXPECT_EQ(PreencheCampo("123456", "X", 4), "1234");
}

TEST(ZynUtilsTextos, FieldsAndCounts) {
  const QString t = "a;;c";
  // Fields count from 1. An empty field and an index outside 1 to 3 both give "", so the result
  // alone cannot tell them apart.
  EXPECT_EQ(ExtraiCampo(t, 1, u';'), "a");
  EXPECT_EQ(ExtraiCampo(t, 2, u';'), "");
  EXPECT_EQ(ExtraiCampo(t, 3, u';'), "c");
  EXPECT_EQ(ExtraiCampo(t, 4, u';'), "");
  EXPECT_EQ(ExtraiCampo(t, 0, u';'), "");
  EXPECT_EQ(ExtraiCampo(ExtraiCampo("A=1;B=2", 2, u';'), 2, u'='), "2");
  EXPECT_EQ(ExtraiCampoWide("x|y", 2, u'|'), "y");
  EXPECT_EQ(ContaCampos("", ";"), 1);
  // The count is separators plus one, so the trailing ";" adds an empty third field; QuebraTexto
  // below drops that last empty piece.
  EXPECT_EQ(ContaCampos("a;b;", ";"), 3);
  // Matches may overlap: "aa" starts at positions 0 and 1 of "aaa".
  EXPECT_EQ(ContaOcorrencias("aaa", "aa"), 2);
  EXPECT_EQ(ContaOcorrencias("abc", ""), 0);
  EXPECT_EQ(QuebraTexto(";a;;b;", "", ";"), QStringList({"", "a", "", "b"}));
  EXPECT_EQ(QuebraTexto("", "", ";"), QStringList());
  QString s = "aaa";
  // Replacement works in place and without overlap: the first two letters become "b" and the third
  // stays, giving "ba".
  SubstituiTexto("aa", "b", s);
  EXPECT_EQ(s, "ba");
  SubstituiTexto("", "x", s);
  EXPECT_EQ(s, "ba");
}

TEST(ZynUtilsTextos, CleaningAndConversions) {
  EXPECT_EQ(RetiraVirgulaInicioFim(" ,1,2, "), "1,2");
  EXPECT_EQ(RetiraVirgulaInicioFim(","), "");
  // At most one comma goes from each end.
  EXPECT_EQ(RetiraVirgulaInicioFim(",,1,,"), ",1,");
  EXPECT_EQ(RetiraEspacos(" a b "), "ab");
  EXPECT_EQ(RetiraEspacosDuplos("  select   *  from x ", true), "select * from x");
  EXPECT_EQ(RetiraEspacosDuplos("  a  ", false), " a ");
  EXPECT_EQ(RetiraPontuacao("1.2/3\\4-5,6:7;"), "1234567;");
  EXPECT_EQ(VazioParaMenosUm("   "), "-1");
  EXPECT_EQ(VazioParaMenosUm(" 5 "), " 5 ");
  EXPECT_EQ(BoolParaStr(true), "True");
  EXPECT_TRUE(StrParaBool("True"));
  EXPECT_FALSE(StrParaBool("true"));
  EXPECT_EQ(MaiusculasComAcento("ação é ü z{"), "AÇÃO É Ü Z{");
}

TEST(ZynUtilsTextoXML, TagValuesAndElements) {
  const QString xml = "<retorno><cStat>100</cStat><xMotivo>Autorizado o uso</xMotivo>"
                      "<nfeProc><NFe><infNFe>x</infNFe></NFe></nfeProc></retorno>";
  EXPECT_EQ(RetornaTagXML(xml, "cStat", false), "100");
  EXPECT_EQ(RetornaTagXML(xml, "xMotivo", false), "Autorizado o uso");
  // The name must match whole: "</infNFe>" also ends in "NFe>" and comes first, but must not close
  // the element.
  EXPECT_EQ(RetornaTagXML(xml, "NFe", true), "<NFe><infNFe>x</infNFe></NFe>");
  EXPECT_EQ(RetornaTagXML(xml, "nfeProc", true), "<nfeProc><NFe><infNFe>x</infNFe></NFe></nfeProc>");
  EXPECT_EQ(RetornaTagXML(xml, "ausente", false), "");
  EXPECT_EQ(RetornaTagXML("<a><b>1</a>", "b", false), "");
  EXPECT_EQ(RetornaTagXML("</b><b>1", "b", false), "");
  EXPECT_EQ(RetornaTagXML("", "b", true), "");
  QString ns = xml;
  // The first replace also turns "</" into "<ns2:/", which the second one repairs, so their order
  // matters.
  ns.replace("<", "<ns2:").replace("<ns2:/", "</ns2:");
  EXPECT_EQ(RetornaTagXML(ns, "cStat", false), "100");
  EXPECT_EQ(RetornaTagXML(ns, "xMotivo", false), "Autorizado o uso");
  EXPECT_EQ(RetornaTagXML(ns, "cStat", true), "<ns2:cStat>100</ns2:cStat>");
}

TEST(ZynUtilsTextoXML, FiscalTextAndAccents) {
  EXPECT_EQ(TrataTextoXML("Ação & cia", "", false), "Acao e cia");
  EXPECT_EQ(TrataTextoXML("Ação & cia", "", true), "Acao & cia");
  EXPECT_EQ(TrataTextoXMLSimples(" D'Ávila nº 5ª\t€ "), "D\"Avila no 5a");
  EXPECT_EQ(TrataTextoXML("CORREÇÃO: 1,5; ok", ",.:", false), "CORRECAO: 1,5; ok");
  EXPECT_EQ(TrataTextoXML("~^´`", "", false), "");
  EXPECT_EQ(TrataTextoXML("Ã§Ã£o Ã‡", "", false), "cao C");  // UTF-8 read as Latin-1
  EXPECT_EQ(TrataTextoXMLWide("ÑÜÏËÂ ñüïëâ", "", false), "NUIEA nuiea");
  // Characters without a mapping here, such as "è", "ü" and "#", become one blank each, so the
  // length is kept.
  EXPECT_EQ(RemoveAcentos("Ação Índio ÚTIL è ü ñ #"), "Acao Indio UTIL        ");
  EXPECT_EQ(RemoveAcentos("a.b:c;d-e\\f/g[h](i)*j,k@l_m"), "a.b:c;d-e\\f/g[h](i)*j,k@l_m");
}
