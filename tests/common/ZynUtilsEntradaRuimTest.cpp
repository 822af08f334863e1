// Every routine of the utility unit is total: hostile text gives a result (or, for the
// conversions that the unit names, the conversion error), never a crash or undefined behaviour.
#include <gtest/gtest.h>

#include "common/QuorUtilsComponentes.h"
#include "common/ZynUtils.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"

using namespace ZynUtils;

namespace {
// Mixes a null string, very long runs, an integer one below the 64-bit minimum, broken tags and a
// date with impossible parts. The test uses each text as data and also as mask, separator or
// format.
QStringList Hostis() {
  return {QString(),
          " ",
          QString(100000, u'9'),
          QString(5000, u'#') + "<" + QString(5000, u'/'),
          "-",
          "-9223372036854775809",
          QString::fromUtf16(u"\U0001F600\u0000\uFFFF\u00E0"),
          "</>",
          "ns2:</ns2:>",
          "  /  /    ",
          "99/99/9999 99:99:99",
          "1e99999",
          ",,,,",
          "%s%d%%%*"};
}
}  // namespace

// Most results are dropped because returning at all is the check. No call here sits in a try
// block, so even a conversion error fails the test.
TEST(ZynUtilsEntradaRuim, TextRoutinesNeverFail) {
  for (const QString &t : Hostis()) {
    // Covers a negative size, zero, and sizes shorter and far longer than most of the texts.
    for (int n : {-1, 0, 1, 3, 70000}) {
      AlinhaTexto(t, n, u'D');
      AlinhaTexto(t, n, u'E');
      // The flag follows n: true for 0 and 70000, false for -1, 1 and 3. The fill is the null
      // character.
      PreencheTexto(t, n, n % 2 == 0, QChar());
      PreencheCampo(t, "N", n);
      ExtraiCampo(t, n, u'/');
    }
    ContaCampos(t, t);
    ContaOcorrencias(t, t.left(2));
    QuebraTexto(t, t, t);
    // The call gets a copy, so t stays unchanged for the routines below.
    QString s = t;
    SubstituiTexto(t.left(1), "xy", s);
    RetiraVirgulaInicioFim(t);
    RetiraEspacosDuplos(t, true);
    MaiusculasComAcento(t);
    AplicaMascara(t, t);
    AplicaMascara(t, "00.000");
    AplicaMascara(t, "99-99");
    AplicaMascaraDireita(t, t);
    FormataCNPJ(t);
    FormataCPF(t);
    ValidaCNPJ(t);
    // Fails only if a text of more than 20 characters passes as valid; shorter ones may give
    // either result.
    EXPECT_FALSE(ValidaCPF(t, false) && t.size() > 20);
    RetornaTagXML(t, t, true);
    RetornaTagXML(t, "a", false);
    RetornaTagXML(t, "", false);
    TrataTextoXML(t, t, true);
    RemoveAcentos(t);
    ConverteDataHoraXML(t, t);
    ConverteDataHoraXML(t, "yyyy/mm/dd hh:nn:ss");
    IsDate(t);
    IsNumber(t);
    NumStr(t, 0);
    RetiraStrings(t, t);
    // The roles are reversed here: the number is ordinary and the hostile text is the format.
    runtime::FormatFloat(t, 1234.5);
    runtime::FormatDateTime(t, 43000.5);
  }
}

TEST(ZynUtilsEntradaRuim, NumbersAndDatesAtTheEdges) {
  // Besides zeros, infinities and NaN, 5e-324 is the smallest positive double and 9.2e18 is close
  // to the 64-bit integer limit. As dates, 2958466 is the day after 31/12/9999 and -693594.5 falls
  // before year 1.
  const double extremos[] = {0.0,
                             -0.0,
                             1e308,
                             -1e308,
                             5e-324,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             9.2e18,
                             -693594.5,
                             2958466.0};
  for (double v : extremos) {
    // The minimum int has no positive counterpart, so a plain change of sign would overflow.
    for (int casas : {-128, -2, 0, 2, 127, std::numeric_limits<int>::min()}) {
      Arredonda(casas, v);
      ArredondaPar(casas, v, 1e-5);
    }
    for (const char *modo : {"A", "P", "T"}) {
      // Only EConvertError is accepted. After a throw, the remaining calls of the block are
      // skipped for that mode.
      try {
        CalculaPercentual(modo, v, 10);
        CalculaValorParcela(3, modo, v);
        CalculaDiferencaParcela(3, modo, v, 1);
      } catch (const runtime::EConvertError &) {
        // truncation of INF/NAN reads back text that is not a number: the unit's named error
      }
    }
    try {
      TruncaDecimais(2, v);
    } catch (const runtime::EConvertError &) {
    }
    // These calls stand outside any try block, so they must return for infinity and NaN too.
    runtime::FloatToStr(v);
    runtime::FormatFloat("#,##0.00;(#,##0.00);zero", v);
    runtime::FormatFloat("0.00E+00", v);
    runtime::FormatDateTime("c dddd mmmm zzz am/pm", v);
    DiaDaSemana(1, v);
    PrimeiroDiaMes(v);
    Juliano(v);
    QuorUtilsComponentes::AnoDaData(v);
    try {
      // Again a shift that cannot be negated in an int; the conversion error is allowed but not
      // required.
      QuorUtilsComponentes::AdicionaMeses(std::numeric_limits<int>::min(), v);
    } catch (const runtime::EConvertError &) {
    }
    try {
      DataPSql("ORACLE", v);
      SomaMes(v, std::numeric_limits<int>::max());
    } catch (const runtime::EConvertError &) {
    }
  }
}
