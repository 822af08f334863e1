#include <gtest/gtest.h>

#include "common/zynutils/Documentos.h"

using namespace ZynUtils;

TEST(ZynUtilsDocumentos, Masks) {
  struct Case {
    const char *valor, *mascara, *esperado;
  } casos[] = {
      {"12345", "##-##", "12-34"},
      {" 12 ", "##-##", "12-  "},
      {"123", "(99) 9999", "(  )  123"},  // blanks filled from the right
      {"1234567", "(99) 9999", "(12)34567"},  // the mask's own blank too
      {"1234567", "99-99", "23-45"},  // Valor cut to the mask first
      {"42", "00000000000", "00000000042"},
      {"-42", "00000", "-0042"},
      {"-42", "000", "-42"},
      // Read whole, never cut to the mask first; a number wider than the zeros stays whole.
      {"123456789", "00000000", "123456789"},
      {"00000000042", "00", "42"},
      {" 12345678901 ", "00000000000", "12345678901"},
      {"123456789012", "00000000000", "123456789012"},
      {"-42", "00", "-42"},
      {"123456789", "00000-000", "123456789"},
      {"12345678", "00000-000", "12345-678"},
      {"abc", "00", "00"},  // not a number: read as 0
      {"9223372036854775807", "0000000000000000000", "9223372036854775807"},
      {"-9223372036854775808", "00000000000000000000", "-9223372036854775808"},
      {"99999999999999999999", "00000000000000000000", "00000000000000000000"},  // overflows: 0
      {"x", "AB", "AB"},
      {"", "##", "  "},
  };
  for (const auto &c : casos)
    EXPECT_EQ(AplicaMascara(c.valor, c.mascara), c.esperado) << c.valor << " " << c.mascara;
  EXPECT_EQ(AplicaMascaraDireita("123", "##.##"), " 1.23");
  EXPECT_EQ(AplicaMascaraDireita("123456", "##.##"), "34.56");
  EXPECT_EQ(AplicaMascaraDireita("", "#"), " ");
}

TEST(ZynUtilsDocumentos, CnpjAndCpfFormatting) {
  EXPECT_EQ(FormataCNPJ("1.234.567/0001-95"), "01.234.567/0001-95");
  EXPECT_EQ(FormataCNPJ("12ABC34501DE35"), "12.ABC.345/01DE-35");
  EXPECT_EQ(FormataCNPJ(""), "00.000.000/0000-00");
  EXPECT_EQ(FormataCPF("1234567890"), "012.345.678-90");
  EXPECT_EQ(FormataCPF("12345678901"), "123.456.789-01");
}

// A number longer than its mask keeps every character: cut to the mask it would read as another
// customer's document.
TEST(ZynUtilsDocumentos, DocumentLongerThanItsMaskIsShownWhole) {
  const struct {
    QString (*formata)(const QString &);
    const char *valor, *esperado;
  } casos[] = {
      {FormataCPF, "123456789012", "123456789012"},
      {FormataCPF, "123.456.789-01", "123.456.789-01"},
      {FormataCNPJ, "123456789012345", "123456789012345"},
      {FormataCNPJ, "12.345.678/0001-952", "123456780001952"},
  };
  for (const auto &c : casos) EXPECT_EQ(c.formata(c.valor), QString(c.esperado)) << c.valor;
}

TEST(ZynUtilsDocumentos, CnpjNormalising) {
  EXPECT_EQ(RetiraPontuacaoCNPJ("12.345/0001-9"), "1234500019");
  EXPECT_EQ(NormalizaCNPJ("191"), "00000000000191");
  EXPECT_EQ(NormalizaCNPJ("123456789012345"), "123456789012345");
}

TEST(ZynUtilsDocumentos, CnpjCheckDigits) {
  struct Case {
    const char *cnpj;
    bool valido;
  } casos[] = {
      {"11222333000181", true},  {"11222333000182", false}, {"191", true},
      {"00000000000191", true},  {"12ABC34501DE35", true},  // alphanumeric CNPJ
      {"12ABC34501DE36", false}, {"12abc34501de35", false}, {"112223330001811", false},
      {"11.222.333/0001-81", false},  // callers pass digits only
      {"1122233300018A", false}, {"", true},  // pads to fourteen zeros, as the rule reads
  };
  for (const auto &c : casos) EXPECT_EQ(ValidaCNPJ(c.cnpj), c.valido) << c.cnpj;
}

TEST(ZynUtilsDocumentos, CpfCheckDigits) {
  struct Case {
    const char *cpf;
    bool rejeitaZeros, valido;
  } casos[] = {
      {"52998224725", true, true},   {"529.982.247-25", true, true}, {"52998224726", true, false},
      {"1234567890", true, true},    {"01234567890", true, true},    {"00000000000", true, false},
      {"00000000000", false, true},  {"000.000.000-00", false, true}, {"123456789012", false, false},
      {"abc", false, false},  // garbage used to read as the all-zero CPF
      {"529982247a5", false, false}, {"", false, false},            {"٥٢٩٩٨٢٢٤٧٢٥", false, false},
      {"000052998224725", true, true},
  };
  for (const auto &c : casos)
    EXPECT_EQ(ValidaCPF(QString::fromUtf8(c.cpf), c.rejeitaZeros), c.valido)
        << c.cpf << " " << c.rejeitaZeros;
}
