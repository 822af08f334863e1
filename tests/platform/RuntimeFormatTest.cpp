#include <gtest/gtest.h>

#include "platform/runtime/Convert.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/ShortDecimal.h"
#include "platform/runtime/Utf8.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace runtime;

TEST(RuntimeFormatFloat, PatternsWithBrazilianSeparators) {
  struct Case {
    const char *format;
    double value;
    const char *expected;
  } cases[] = {
      {"0.00", 0.125, "0,13"},  // halves away from zero
      {"0.00", 2.675, "2,67"},  // 2.675 is stored a hair below
      {"0.00", -0.125, "-0,13"},
      {"0", 0.5, "1"},
      {"0", 2.5, "3"},
      {"0", -0.5, "-1"},
      {"0.00", -0.001, "0,00"},  // no minus on a value that rounds to zero
      {"#,##0.00", 1234567.891, "1.234.567,89"},
      {"#,##0.00", -1234.5, "-1.234,50"},
      {"#,##0", 999.6, "1.000"},
      {"#,##0.00", 0, "0,00"},
      {"0.##", 1.1, "1,1"},
      {"0.##", 1, "1"},
      {"0.#0", 1.1, "1,10"},
      {"#.##", 0.5, ",5"},
      {"#", 0, ""},
      {"0000", 12, "0012"},
      {"00", 123, "123"},
      {"0.000", 1.2396, "1,240"},
      {"0.00;(0.00)", -5, "(5,00)"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"0.00;;'zero'", -0.001, "zero"},
      {"R$ #,##0.00", -5, "-R$ 5,00"},
      {"'Total: '0.0", 3.14159, "Total: 3,1"},
      {"0.00E+00", 1234.5, "1,23E+03"},
      {"0.0E-0", 0.00012, "1,2E-4"},
      {"0.00", 1e20, "1E20"},
      {"", 0.1 + 0.2, "0,3"},
      {"0.00000000000000", 1.0 / 3, "0,33333333333333"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
        << c.format << " " << c.value;
  FormatSettings dot;
  dot.DecimalSeparator = u'.';
  dot.ThousandSeparator = u',';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, dot), "1,234.50");
}

// A decimal column shown through a mask reads its digits from the stored integer; the text must be
// the one the quotient's double gives, byte for byte, whatever the mask, the scale and the value.
TEST(RuntimeFormatFloat, ScaledValuesWriteTheTextOfTheirQuotient) {
  const char *const masks[] = {"###,###,##0.00", "0.00;(0.00);'zero'", "#,##0.00 'R$ ção'", "0", "#,##0.0000",
                               "0.00E+00",       "#.##",               "0.000000000000",     "0.0;-0.0;",
                               "#,##0.00;;'nada'", "", "00000000000000000000.00"};
  std::vector<long long> values = {0, 1, -1, 5, -5, 100, 4590, 1530, -1530, 1005, 12345, -12345, 99999, 100000,
                                   999999999999999LL, -999999999999999LL, 1000000000000000LL, 9999999999999999LL,
                                   123456789012345678LL, -123456789012345678LL, 999999999999999999LL,
                                   std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min() + 1};
  // Every count of digits, with and without trailing zeros and nines that round.
  for (long long p = 1, k = 0; k < 18; ++k, p *= 10)
    for (const long long m : {1LL, 7LL, 45LL, 995LL, 3333333LL, 1000000001LL})
      if (m <= std::numeric_limits<long long>::max() / p) {
        values.push_back(m * p);
        values.push_back(-m * p - 3);
        values.push_back(m * p + 4999);
      }
  for (const char *mask : masks) {
    const FloatPattern pattern(QString::fromUtf8(mask));
    for (int scale : {0, 1, 2, 3, 4, 6, 8, 18})
      for (const long long v : values) {
        QByteArray esperado, obtido;
        double p = 1;
        for (int i = 0; i < scale; ++i) p *= 10;
        pattern.Append(esperado, double(v) / p);
        {
          ByteWriter w(obtido);
          pattern.AppendScaled(w, v, scale);
        }
        EXPECT_EQ(obtido, esperado) << mask << " scale " << scale << " value " << v;
      }
  }
}

// A mask of placeholders, commas and points alone is written without reading it again per value;
// the same mask with an empty literal after it takes the general road: both texts must agree.
TEST(RuntimeFormatFloat, PlainMasksWriteWhatTheGeneralRoadWrites) {
  const char *const masks[] = {"#,##0.00", "###,###,##0.00", "0", "0.00", "#.##", "00000.000", "#,##0", "0.0#",
                               "#,#,#0.0.0", "0,000.00", "#", "##0.##########", "0.", "#,##0.00;#,##0.00;0",
                               "0.000000000000000000000000"};
  const double values[] = {0.0, -0.0, 0.004, 0.005, -0.005, 0.5, 1, -1, 12.5, 999.995, 2.675, 1234.5, -1234.5678,
                           45.9 / 3, 1e-10, 1e15, -987654321.987, 123456789012345678.0, 1e18, 0.1 + 0.2};
  for (const char *mask : masks) {
    const QString plano = QString::fromUtf8(mask);
    QString geral = plano;
    geral.replace(u';', QStringLiteral("'';"));
    geral += QStringLiteral("''");
    for (const double v : values) EXPECT_EQ(FormatFloat(plano, v), FormatFloat(geral, v)) << mask << " " << v;
  }
}

// Separators outside ASCII go out as their UTF-8 on both roads (a plain mask and the general one),
// an unpaired surrogate as U+FFFD, as the text of a QString shows it.
TEST(RuntimeFormatFloat, SeparatorsOutsideAsciiAreWrittenAsUtf8) {
  const struct {
    char16_t milhar, decimal;
    const char *expected;
  } cases[] = {{u'.', u',', "-1.234.567,89"},
               {u'\u00A0', u'\u066B', "-1\u00A0234\u00A0567\u066B89"},
               {u'\u2009', u'\u00B7', "-1\u2009234\u2009567\u00B789"},
               {char16_t(0xD800), u',', "-1\uFFFD234\uFFFD567,89"}};
  for (const auto &c : cases) {
    FormatSettings fs;
    fs.ThousandSeparator = QChar(c.milhar);
    fs.DecimalSeparator = QChar(c.decimal);
    const QString esperado = QString::fromUtf8(c.expected);
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00"), -1234567.891, fs), esperado);
    EXPECT_EQ(FormatFloat(QStringLiteral("#,##0.00''"), -1234567.891, fs), esperado);
    QByteArray escalado;
    {
      ByteWriter w(escalado);
      FloatPattern(QStringLiteral("#,##0.00"), fs).AppendScaled(w, -123456789, 2);
    }
    EXPECT_EQ(escalado, esperado.toUtf8());
  }
}

TEST(RuntimeFormatFloat, FloatToStrUsesFifteenSignificantDigits) {
  struct Case {
    double value;
    const char *expected;
  } cases[] = {{0.1 + 0.2, "0,3"},   {1e15, "1E15"},        {1e14, "100000000000000"},
               {0.0001, "0,0001"},   {0.00001, "1E-5"},     {-1.5, "-1,5"},
               {0, "0"},             {123456789012345678.0, "1,23456789012346E17"},
               {2.5e-7, "2,5E-7"},   {100, "100"}};
  for (const auto &c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.value;
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(FloatToStr(-std::numeric_limits<double>::infinity()), "-INF");
  EXPECT_EQ(FloatToStr(std::numeric_limits<double>::quiet_NaN()), "NAN");
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffNumber, 15, 2), "1.234,50");
  EXPECT_EQ(FloatToStrF(-1234.5, TFloatFormat::ffCurrency, 15, 2), "-R$ 1.234,50");
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffExponent, 4, 2), "1,235E+03");
}

// A value's text is written from the integer its digits make when it has four decimals or fewer,
// else rounded to its 15 digits on the integer of its 18 (AppendFloatToStr); it must be the text
// of the road that rounds their characters (FloatToStrF's general form of 15 digits),
// byte for byte: values of 15 to 19 digits, halves at the 15th digit, money divided unevenly,
// negative zero, the ends of the range, infinities and NaN, and a spread of values of every
// exponent, each with its two neighbours.
TEST(RuntimeFormatFloat, FloatToStrRoundedOnTheIntegerWritesWhatTheCharacterRoadWrites) {
  std::vector<double> values = {0.0, -0.0, 0.1, 0.1 + 0.2, 45.9 / 3, -45.9 / 3, 45.9 / 7, 1.0 / 3, 2.0 / 3, 0.125,
                                2.675, 0.005, 123456789012345.0, 1234567890123456.0, 12345678901234567.0,
                                123456789012345678.0, 1234567890123456789.0, 999999999999999.0,
                                9999999999999999.0, 99999999999999.95, 0.999999999999999, 0.9999999999999995,
                                0.99999999999999994, 1.000000000000005, 1.0000000000000051, 1.0000000000000049,
                                100000000000000.5, 10000000000000.05, 1234567890.12345, 1e15, 1e14, 1e-5, 0.0001,
                                1e-300, 1e300, std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::epsilon(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (long long k = 1; k < 200000; k += 7) {
    values.push_back(double(k) / 100);
    values.push_back(double(k) / 7);
    values.push_back(-double(k) * 1000003.0 / 3);
    values.push_back(double(k) / 10000);  // amounts of up to four decimals, written from their integer
    values.push_back(-double(k) / 1000 - 999999999990.0);
  }
  for (const double v : {0.00011, 0.0001000000000001, 0.00009999999999999, 999999999999999.9, 99999999999.9999,
                         999999999999.9999, 1e15 - 1, 1e15 - 0.5, 0.1 * 3, 1.1 * 1.1, 4.35 * 100, 1.0 / 1024})
    values.push_back(v);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;  // bit patterns of every exponent, drawn alike
  for (int i = 0; i < 200000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    double v;
    std::memcpy(&v, &x, sizeof v);
    values.push_back(v);
  }
  int diferentes = 0;
  for (const double v : values)
    for (const double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e308)}) {
      QByteArray inteiro;
      AppendFloatToStr(inteiro, w);
      const QByteArray caracteres = FloatToStrF(w, TFloatFormat::ffGeneral, 15, 0).toUtf8();
      if (inteiro != caracteres && ++diferentes <= 5)
        ADD_FAILURE() << w << ": " << inteiro.constData() << " against " << caracteres.constData();
    }
  EXPECT_EQ(diferentes, 0);
  const struct {
    double value;
    const char *expected;
  } textos[] = {{45.9 / 3, "15,3"},
                {-0.0, "0"},
                {0.99999999999999994, "1"},
                {0.9999999999999995, "0,999999999999999"},  // written as a half, stored below it
                {999999999999999.5, "1E15"},
                {1.0 / 3, "0,333333333333333"},
                {2.0 / 3, "0,666666666666667"},
                {100000000000000.5, "100000000000001"}};
  for (const auto &t : textos) EXPECT_EQ(FloatToStr(t.value), t.expected) << t.value;
}

// The next of a xorshift sequence: draws that repeat from run to run.
static std::uint64_t Sorteio(std::uint64_t &x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

// Doubles of 1E-4 up to 1E15 (where a text has no exponent) read to their 15 digits from the
// product with a power of ten: the text of the road that rounds their 18 digits' characters, for
// a million values of every exponent there, fractions at the 15th digit just around 0.4995 and
// 0.5 (where the 18 digits' rounding decides), fractions within a billionth of 0.4995 (where the
// whole numbers decide), and each power of ten with its neighbours and just below it.
static std::vector<double> ValoresDoProduto() {
  std::vector<double> values;
  std::uint64_t x = 0x2545F4914F6CDD1Dull;
  const auto sorteio = [&x] { return Sorteio(x); };
  for (int i = 0; i < 300000; ++i) {  // a mantissa and a binary exponent of the range, drawn alike
    const std::uint64_t r = sorteio();
    const std::uint64_t bits = (std::uint64_t(1023 - 14 + int(r % 64)) << 52) | (r >> 12);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    values.push_back(v);
  }
  for (int i = 0; i < 10000; ++i) {
    const double inteiro = double(100000000000000ull + sorteio() % 900000000000000ull);
    const int e = int(sorteio() % 20) - 4;
    for (const double f : {0.4995, 0.5, 0.4994999, 0.4995001})
      values.push_back((inteiro + f) * std::pow(10.0, e - 15));
  }
  // Doubles whose product with the power of ten ends in a fraction within a few 2^-t of 0.4995,
  // where the sum in doubles no longer decides: m / 2^sh times 10^p has the fraction
  // (m 5^p mod 2^t) / 2^t, t = sh - p, so m is the residue wanted times the inverse of 5^p.
  for (int p = 15; p <= 18; ++p) {
    const int sh = int(std::lround(52.5 + std::log2(std::pow(10.0, p) / 3e14)));
    const int t = sh - p;
    std::uint64_t cinco = 1;
    for (int i = 0; i < p; ++i) cinco *= 5;
    std::uint64_t inverso = cinco;  // 5^p x inverso = 1 mod 2^64, by Newton's steps
    for (int i = 0; i < 6; ++i) inverso *= 2 - cinco * inverso;
    const std::uint64_t modulo = (std::uint64_t(1) << t) - 1;
    const auto alvo = std::uint64_t(std::ldexp(0.4995, t));
    for (int delta = -3; delta <= 3; ++delta)
      for (int k = 0; k < 200; ++k) {
        const std::uint64_t m = (((alvo + std::uint64_t(delta)) * inverso) & modulo) |
                                ((std::uint64_t(1) << 52) + ((sorteio() << t) & ((std::uint64_t(1) << 52) - 1)));
        const double v = std::ldexp(double(m), -sh), produto = v * std::pow(10.0, p);
        if (produto > 1.01e14 && produto < 0.99e15) values.push_back(v);
      }
  }
  for (int e = -5; e <= 16; ++e) {
    double v = std::pow(10.0, e);
    for (int k = 0; k < 4; ++k) v = std::nextafter(v, 0.0);
    for (int k = 0; k < 9; ++k, v = std::nextafter(v, 1e300)) values.push_back(v);
    for (const double k : {5e-16, 4.9e-16, 1e-15, 4e-15, 5e-15, 6e-15})  // 15 nines and a fraction
      values.push_back(std::pow(10.0, e) * (1 - k));
  }
  return values;
}

TEST(RuntimeFormatFloat, FloatToStrFromTheProductWritesWhatTheCharacterRoadWrites) {
  int diferentes = 0;
  for (const double v : ValoresDoProduto())
    for (const double w : {v, std::nextafter(v, 0.0), -std::nextafter(v, 1e308)}) {
      QByteArray produto;
      AppendFloatToStr(produto, w);
      const QByteArray caracteres = FloatToStrF(w, TFloatFormat::ffGeneral, 15, 0).toUtf8();
      if (produto != caracteres && ++diferentes <= 5)
        ADD_FAILURE() << qPrintable(QString::number(w, 'g', 17)) << ": " << produto.constData() << " against "
                      << caracteres.constData();
    }
  EXPECT_EQ(diferentes, 0);
  const struct {
    double value;
    const char *expected;
  } textos[] = {{1.0 / 7, "0,142857142857143"},
                {100000.0 / 7, "14285,7142857143"},
                {0.12345678901234949, "0,123456789012349"},  // 18 digits ...349490: stays below
                {0.12345678901234951, "0,12345678901235"},   // ...349510: rounds up
                {999999999999999.9, "1E15"},
                {0.9999999999999996, "1"}};
  for (const auto &t : textos) EXPECT_EQ(FloatToStr(t.value), t.expected) << t.value;
}

// The product's exact split by the processor's fused multiply-add (where this machine has it) and
// by the library's call, each over runs of the same values, nulls and texts with an exponent (the
// run stops before them) among them: the character road's texts on both roads.
TEST(RuntimeFormatFloat, RunsOfDoublesWriteTheSameTextsWithTheProcessorsProductAndTheLibrarys) {
  std::vector<double> values = ValoresDoProduto();
  for (const double v : {1e16, 0.0, -0.0, 1e-5, 45.9 / 3, std::numeric_limits<double>::quiet_NaN()}) values.push_back(v);
  std::vector<std::uint8_t> nulos(values.size());
  for (size_t i = 0; i < values.size(); i += 97) nulos[i] = 1;
  std::vector<QByteArray> esperados(values.size());
  for (size_t i = 0; i < values.size(); ++i)
    if (!nulos[i]) esperados[i] = FloatToStrF(values[i], TFloatFormat::ffGeneral, 15, 0).toUtf8();
  using Product = FloatToStrWriter::Product;
  for (const Product produto : {Product::Processor, Product::Library}) {
    if (produto == Product::Processor && !FloatToStrWriter::ProcessorFuses()) continue;  // the same road as the library's
    const FloatToStrWriter escritor(DefaultFormatSettings(), produto);
    std::vector<char> buffer(values.size() * FloatToStrWriter::kRoom);
    std::vector<qsizetype> inicios(values.size() + 1);
    int diferentes = 0;
    const auto confere = [&](size_t i, const QByteArray &texto) {
      if (texto != esperados[i] && ++diferentes <= 5)
        ADD_FAILURE() << (produto == Product::Processor ? "processor: " : "library: ")
                      << qPrintable(QString::number(values[i], 'g', 17)) << ": " << texto.constData() << " against "
                      << esperados[i].constData();
    };
    for (size_t i = 0; i < values.size();) {
      char *p = buffer.data();
      const int n = escritor.WriteRun(p, values.data() + i, nulos.data() + i, int(values.size() - i), 0,
                                      inicios.data() + i);
      inicios[i + size_t(n)] = p - buffer.data();
      for (size_t k = i; k < i + size_t(n); ++k)
        confere(k, QByteArray(buffer.data() + inicios[k], inicios[k + 1] - inicios[k]));
      i += size_t(n);
      if (i == values.size()) break;
      EXPECT_EQ(escritor.Write(buffer.data(), values[i]), nullptr) << values[i];  // written through FloatToStr
      ++i;
    }
    for (size_t i = 0; i < values.size(); i += 13) {
      if (nulos[i]) continue;
      char *fim = escritor.Write(buffer.data(), values[i]);
      if (fim) confere(i, QByteArray(buffer.data(), fim - buffer.data()));
    }
    EXPECT_EQ(diferentes, 0);
  }
}

// Amounts of up to four decimals, which the writer reads from their product with 10^4: the
// character road's texts under a one-byte, a two-byte and a three-byte decimal separator, for
// every decimal of a few digits, a million drawn over the whole range (each with its neighbours,
// whose product is a whole number only by rounding, if at all) and the range's edges.
TEST(RuntimeFormatFloat, ShortDecimalsWriteTheCharacterRoadsTextsUnderEachSeparator) {
  std::vector<double> values;
  for (int m = -20000; m <= 20000; ++m)
    for (const double escala : {1.0, 10.0, 100.0, 1000.0, 10000.0}) values.push_back(m / escala);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  const auto sorteio = [&x] { return Sorteio(x); };
  for (int i = 0; i < 1000000; ++i) {
    const std::uint64_t r = sorteio();
    const int digitos = 1 + int(r % 15), k = int((r >> 4) % 5);
    const double m = double((r >> 8) % kPowersOf10[digitos]);
    double v = m / std::pow(10.0, k);
    if (r >> 63) v = -v;
    values.push_back(i % 4 == 0 ? std::nextafter(v, 1e300) : i % 4 == 1 ? std::nextafter(v, -1e300) : v);
  }
  const size_t bordas = values.size();
  for (const double v : {-0.0, 0.5, -0.5, 1e15 - 1, 1e15, 99999999999.9999, 1e11, -99999999999.9999,
                         9007199254740993.0, 0.1 + 0.2, 45.9 / 3, 0.0001, 0.00005, 1e-4 / 3, 1234.5678, 100.01,
                         0.0999, 1e10 + 0.0001})
    values.push_back(v);
  // Every value under the comma; the decimals of a few digits and the edges under the others.
  const size_t poucos = 5 * 40001;
  QByteArray esperado;
  char buffer[FloatToStrWriter::kRoom];
  for (const QChar separador : {QChar(u','), QChar(u'.'), QChar(0x066B), QChar(0x2396)}) {
    FormatSettings fs;
    fs.DecimalSeparator = separador;
    const FloatToStrWriter escritor(fs);
    int diferentes = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      if (separador != u',' && i == poucos) i = bordas;
      const char *fim = escritor.Write(buffer, values[i]);
      if (!fim) continue;  // an exponent: written through FloatToStr
      esperado.resize(0);
      AppendFloatToStrF(esperado, values[i], TFloatFormat::ffGeneral, 15, 0, fs);
      if (QByteArrayView(buffer, fim - buffer) != esperado && ++diferentes <= 5)
        ADD_FAILURE() << qPrintable(QString::number(values[i], 'g', 17)) << ": "
                      << std::string(static_cast<const char *>(buffer), fim).c_str() << " against "
                      << esperado.constData();
    }
    EXPECT_EQ(diferentes, 0) << QString(separador).toStdString();
  }
  const struct {
    double value;
    const char *expected;
  } textos[] = {{-0.0, "0"},          {0.5, "0,5"},          {-1234.5, "-1234,5"},       {0.1 + 0.2, "0,3"},
                {45.9 / 3, "15,3"},   {0.0001, "0,0001"},    {0.00005, "5E-5"},          {1e15 - 1, "999999999999999"},
                {1e15, "1E15"},       {100.01, "100,01"},    {99999999999.9999, "99999999999,9999"}};
  for (const auto &t : textos) {
    QByteArray texto;
    AppendFloatToStr(texto, t.value);
    EXPECT_EQ(texto, t.expected) << t.value;
  }
}

// A column's short decimals written in turn, the whole part kept while it repeats: the texts of
// WriteShortDecimal and of the character road, and null for the same values, whatever came
// before. Values in the order a column holds them: the decimals of a few digits counted up (a
// whole part repeated over up to 10^4 values, then the next), thirds and sevenths to one decimal
// (a rate), a whole part kept while its decimals, its sign and its places change and values that
// are not short come between, whole parts of every length to 10^11 and back, and the edges.
TEST(RuntimeFormatFloat, ShortDecimalCellsKeepTheWholePartAndWriteTheSameTexts) {
  std::vector<double> values;
  for (int m = -20000; m <= 20000; ++m) values.push_back(m / 1000.0);
  for (int m = -3000; m <= 3000; ++m) values.push_back(m / 10000.0);
  for (int i = 0; i < 100000; ++i) values.push_back(std::round(i / 7.0 * 10) / 10);
  for (int i = 0; i < 30000; ++i) values.push_back(std::round(i / 3.0 * 100) / 100);
  std::uint64_t x = 0x243F6A8885A308D3ull;
  const auto sorteio = [&x] { return Sorteio(x); };
  double inteira = 0;
  for (int i = 0; i < 300000; ++i) {
    const std::uint64_t r = sorteio();
    if (r % 5 == 0) inteira = double((r >> 8) % kPowersOf10[1 + (r >> 4) % 11]);  // a new whole part now and then
    const int k = int((r >> 40) % 5);
    double v = inteira + double((r >> 20) % kPowersOf10[k]) / std::pow(10.0, k);
    if ((r >> 62) == 1) v = -v;
    if ((r >> 61) == 7) v = std::nextafter(v, 1e300);  // not short: null, between two of the same whole part
    values.push_back(v);
  }
  for (const double v : {-0.0, 0.0, 0.5, -0.5, 0.0001, -0.0001, 1e11, 99999999999.9999, -99999999999.9999, 1e11,
                         99999999999.9999, 99999999999.0, 99999999999.5, 1e15, 0.00005, 1e10 + 0.0001, 1e10,
                         1e10 - 0.0001, 9999999999.9999, 1e-300, 5e-324, -0.0, 1.0, 10.0, 9.9999, 10.0001,
                         std::numeric_limits<double>::infinity(), std::nan(""), 3.0, 3.0001})
    values.push_back(v);
  char esperado[FloatToStrWriter::kRoom], escrito[FloatToStrWriter::kRoom];
  QByteArray referencia;
  for (const QChar separador : {QChar(u','), QChar(0x066B), QChar(0x2396)}) {
    FormatSettings fs;
    fs.DecimalSeparator = separador;
    const FloatToStrWriter escritor(fs);
    std::uint32_t decimal;
    std::memcpy(&decimal, escritor.Decimal(), 4);
    const ShortDecimalConstants k;
    ShortDecimalCells celulas;
    int diferentes = 0, curtos = 0;
    for (const double v : values) {
      const char *fimEsperado = WriteShortDecimal(esperado, v, std::fabs(v), decimal, escritor.DecimalBytes(), k);
      const char *fim = celulas.Cell(escrito, v, std::fabs(v), decimal, escritor.DecimalBytes(), k);
      bool igual = (fim == nullptr) == (fimEsperado == nullptr);
      if (igual && fim) {
        ++curtos;
        referencia.resize(0);
        AppendFloatToStrF(referencia, v, TFloatFormat::ffGeneral, 15, 0, fs);
        igual = QByteArrayView(escrito, fim - escrito) == QByteArrayView(esperado, fimEsperado - esperado) &&
                QByteArrayView(escrito, fim - escrito) == referencia;
      }
      if (!igual && ++diferentes <= 5)
        ADD_FAILURE() << qPrintable(QString::number(v, 'g', 17)) << ": "
                      << (fim ? std::string(static_cast<const char *>(escrito), fim) : std::string("null")) << " against "
                      << (fimEsperado ? std::string(static_cast<const char *>(esperado), fimEsperado) : std::string("null"));
    }
    EXPECT_EQ(diferentes, 0) << QString(separador).toStdString();
    EXPECT_GT(curtos, 400000);
  }
}

// Runs of doubles of any bits, on each road of the product and under each separator: the texts of
// the road that rounds the 18 digits' characters. Bit patterns drawn over every exponent (with
// subnormals, infinities and NaNs among them) and over those whose text has no exponent, values a
// few ulps either side of each place where the fifteenth digit's rounding turns (a fraction of
// 0.4995 and 0.5 at the sixteenth), amounts of up to four decimals with their neighbours, negative
// zero, subnormals and the edges of 1E15 and 1E-4.
// Where the run stops, the value's text has an exponent or is not a number. The texts under the
// other separators are the comma's with the separator's bytes in its place.
TEST(RuntimeFormatFloat, RunsOfAnyBitsWriteTheCharacterRoadsTextsUnderEachSeparator) {
  std::vector<double> values;
  std::uint64_t x = 0xD1B54A32D192ED03ull;
  const auto sorteio = [&x] { return Sorteio(x); };
  const auto deBits = [](std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  };
  for (int i = 0; i < 100000; ++i) values.push_back(deBits(sorteio()));  // every exponent alike
  for (int i = 0; i < 200000; ++i) {  // 1E-5 to 1E16, both signs
    const std::uint64_t r = sorteio();
    values.push_back(deBits((r & 0x800FFFFFFFFFFFFFull) | (std::uint64_t(1023 - 17 + int((r >> 52) % 71)) << 52)));
  }
  for (int i = 0; i < 15000; ++i) {  // around the turns of the fifteenth digit
    const double inteiro = double(100000000000000ull + sorteio() % 900000000000000ull);
    const int e = int(sorteio() % 20) - 4;
    for (const double f : {0.4995, 0.5}) {
      double v = (inteiro + f) * std::pow(10.0, e - 15);
      for (int k = 0; k < 3; ++k) v = std::nextafter(v, 0.0);
      for (int k = 0; k < 7; ++k, v = std::nextafter(v, 1e300)) values.push_back(i % 2 ? -v : v);
    }
  }
  for (int i = 0; i < 40000; ++i) {  // amounts of up to four decimals and their neighbours
    const std::uint64_t r = sorteio();
    const double v = double((r >> 8) % kPowersOf10[1 + int(r % 15)]) / std::pow(10.0, int((r >> 4) % 5));
    values.push_back(i % 3 == 0 ? v : std::nextafter(v, i % 3 == 1 ? 1e300 : -1e300));
    if (r >> 63) values.back() = -values.back();
  }
  for (int i = 0; i < 1000; ++i) values.push_back(deBits(sorteio() & 0x800FFFFFFFFFFFFFull));  // subnormals
  for (const double borda : {1e15, 1e-4, 1e14, 1e-3, 1.0}) {
    double v = borda;
    for (int k = 0; k < 6; ++k) v = std::nextafter(v, 0.0);
    for (int k = 0; k < 13; ++k, v = std::nextafter(v, 1e300)) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  for (const double v : {0.0, -0.0, 999999999999999.5, 999999999999999.4, 0.00009999999999999995,
                         0.000099999999999999, std::numeric_limits<double>::denorm_min(),
                         std::numeric_limits<double>::min(), std::numeric_limits<double>::max(),
                         std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 45.9 / 3})
    values.push_back(v);
  std::vector<std::uint8_t> nulos(values.size());
  for (size_t i = 0; i < values.size(); i += 97) nulos[i] = 1;
  // The comma's texts one after another, value i's from fim[i] to fim[i + 1].
  QByteArray virgula;
  std::vector<qsizetype> fim(values.size() + 1);
  for (size_t i = 0; i < values.size(); ++i) {
    if (!nulos[i]) AppendFloatToStrF(virgula, values[i], TFloatFormat::ffGeneral, 15, 0);
    fim[i + 1] = virgula.size();
  }
  using Product = FloatToStrWriter::Product;
  const std::unique_ptr<char[]> espaco(new char[values.size() * FloatToStrWriter::kRoom]);  // touched as used
  char *const buffer = espaco.get();
  std::vector<qsizetype> inicios(values.size() + 1);
  for (const QChar separador : {QChar(u','), QChar(u'.'), QChar(0x066B), QChar(0x2396)}) {
    FormatSettings fs;
    fs.DecimalSeparator = separador;
    const QByteArray bytes = QString(separador).toUtf8();
    std::string esperados;
    esperados.reserve(size_t(virgula.size()) * 3);
    std::vector<qsizetype> fimEsperado(values.size() + 1);
    for (size_t i = 0; i < values.size(); ++i) {
      for (qsizetype k = fim[i]; k < fim[i + 1]; ++k)
        if (virgula[k] == ',')
          esperados.append(bytes.constData(), size_t(bytes.size()));
        else
          esperados.push_back(virgula[k]);
      fimEsperado[i + 1] = qsizetype(esperados.size());
    }
    const auto esperado = [&](size_t i) {
      return QByteArrayView(esperados.data() + fimEsperado[i], fimEsperado[i + 1] - fimEsperado[i]);
    };
    for (const Product produto : {Product::Processor, Product::Library}) {
      if (produto == Product::Processor && !FloatToStrWriter::ProcessorFuses()) continue;
      const FloatToStrWriter escritor(fs, produto);
      int diferentes = 0, paradas = 0;
      const auto confere = [&](size_t i, QByteArrayView texto) {
        if (texto != esperado(i) && ++diferentes <= 5)
          ADD_FAILURE() << bytes.constData() << (produto == Product::Processor ? " processor: " : " library: ")
                        << qPrintable(QString::number(values[i], 'g', 17)) << ": " << texto.toByteArray().constData()
                        << " against " << esperado(i).toByteArray().constData();
      };
      for (size_t i = 0; i < values.size();) {
        char *p = buffer;
        const int n = escritor.WriteRun(p, values.data() + i, nulos.data() + i, int(values.size() - i), 0,
                                        inicios.data() + i);
        inicios[i + size_t(n)] = p - buffer;
        for (size_t k = i; k < i + size_t(n); ++k)
          confere(k, QByteArrayView(buffer + inicios[k], inicios[k + 1] - inicios[k]));
        i += size_t(n);
        if (i == values.size()) break;
        ++paradas;
        const QByteArray texto = esperado(i).toByteArray();
        EXPECT_TRUE(texto.contains('E') || texto.endsWith("INF") || texto == "NAN") << texto.constData();
        EXPECT_EQ(escritor.Write(buffer, values[i]), nullptr) << texto.constData();
        ++i;
      }
      for (size_t i = 0; i < values.size(); i += 7) {  // a value at a time
        if (nulos[i]) continue;
        if (const char *fim = escritor.Write(buffer, values[i]))
          confere(i, QByteArrayView(buffer, fim - buffer));
      }
      EXPECT_EQ(diferentes, 0) << bytes.constData();
      EXPECT_GT(paradas, 80000);  // the bits drawn over every exponent mostly have one
    }
  }
}

TEST(RuntimeFormatDateTime, Patterns) {
  const TDateTime v = EncodeDateTime(2020, 5, 17, 10, 20, 30, 45);
  const TDateTime pm = EncodeDateTime(2020, 5, 17, 15, 5, 0);
  struct Case {
    const char *format;
    TDateTime value;
    const char *expected;
  } cases[] = {
      {"dd/mm/yyyy hh:nn:ss", v, "17/05/2020 10:20:30"},
      {"d/m/yy", v, "17/5/20"},
      {"hh:mm", v, "10:20"},  // m after h is minutes
      {"ddmmyyyy_hhnn", v, "17052020_1020"},
      {"yyyy-mm-dd\"T\"hh:nn:ss.zzz", v, "2020-05-17T10:20:30.045"},
      {"dddd, d 'de' mmmm 'de' yyyy", v, "domingo, 17 de maio de 2020"},
      {"ddd mmm", v, "dom mai"},
      {"ddddd", v, "17/05/2020"},
      {"dddddd", v, "domingo, 17 de maio de 2020"},
      {"c", v, "17/05/2020 10:20:30"},
      {"c", EncodeDate(2020, 5, 17), "17/05/2020"},
      {"", EncodeDate(2020, 5, 17), "17/05/2020"},
      {"h:nn am/pm", pm, "3:05 pm"},
      {"hh:nn AMPM", v, "10:20 AM"},
      {"t", v, "10:20"},
      {"tt", v, "10:20:30"},
      {"mm/yyyy", EncodeDate(5, 3, 1), "03/0005"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.format), c.value), QString::fromUtf8(c.expected))
        << c.format;
  FormatSettings iso;
  iso.DateSeparator = u'-';
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd", v, iso), "2020-05-17");
  EXPECT_EQ(DateToStr(v), "17/05/2020");
  EXPECT_EQ(DateTimeToStr(v), "17/05/2020 10:20:30");
}

// A pattern whose numbers all have one width is a line of bytes with places for the digits; a
// pattern of numbers and short texts is written in one stretch; anything else takes the general
// road. The same pattern sent down each road must write the same text: a text after it longer
// than the line (40 spaces) sends it down the general road, and a run of years after it (longer
// than the line, each number short) down the stretch.
TEST(RuntimeFormatDateTime, NumberPatternsWriteWhatTheGeneralRoadWrites) {
  const char *const patterns[] = {"c",          "dd/mm/yyyy",  "hh:nn:ss",   "d/m/yy h:n:s.z",
                                  "yyyy-mm-dd hh:nn:ss.zzz", "hh:mm", "ddddd t", "tt", "yy", "s.zz",
                                  "dd/mm/yyyy hh:nn:ss", "h:nn am/pmx", "ddmmyyyy_hhnn", "zzz",
                                  "dd/mm/yyyy hh:nn:ss.zzz", "hh:nn:ss.zzz", "yyyymmddhhnnss", "c 'x'",
                                  "dd/mm/yy", "d/m/yyyy", "hh:mm am/pm", "'Data: 'dd/mm/yyyy' às 'hh:nn"};
  const TDateTime values[] = {EncodeDate(2026, 12, 16),
                              EncodeDateTime(2026, 12, 16, 23, 59, 59, 999),
                              EncodeDate(2026, 12, 16) + 0.99999999,  // rounds to the next day's 00:00
                              EncodeDateTime(2026, 12, 16, 0, 0, 0, 1),
                              EncodeDateTime(2026, 12, 16, 0, 0, 1, 0),
                              EncodeDateTime(2026, 12, 16, 12, 0, 0, 0),
                              EncodeDateTime(1, 1, 1, 0, 0, 0, 1),
                              EncodeDate(1, 1, 1),
                              EncodeDateTime(999, 7, 9, 1, 2, 3, 45),
                              EncodeDateTime(9999, 12, 31, 23, 59, 59, 999),
                              EncodeDateTime(1999, 3, 5, 7, 8, 9, 10),
                              EncodeDateTime(2024, 2, 29, 12, 0, 0, 0),
                              -1.25,
                              -0.0,
                              0,
                              1e9,
                              std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
  const QString espacos(40, u' ');
  const QString anos = QStringLiteral(" yyyy yyyy yyyy yyyy yyyy yyyy yyyy");
  for (const char *pattern : patterns) {
    const QString rapido = QString::fromUtf8(pattern);
    for (const TDateTime v : values) {
      const QString texto = FormatDateTime(rapido, v);
      EXPECT_EQ(texto + espacos, FormatDateTime(rapido + u'\'' + espacos + u'\'', v)) << pattern << " " << v;
      EXPECT_EQ(texto + FormatDateTime(anos, v), FormatDateTime(rapido + anos, v)) << pattern << " " << v;
    }
  }
  // The texts themselves, where the line ends early at midnight.
  EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDate(2026, 12, 16)), "16/12/2026");
  EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDateTime(2026, 12, 16, 0, 0, 0, 1)), "16/12/2026 00:00:00");
  EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDateTime(2026, 12, 16, 23, 59, 59, 999)), "16/12/2026 23:59:59");
  EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss.zzz"), EncodeDateTime(999, 7, 9, 1, 2, 3, 45)),
            "09/07/0999 01:02:03.045");
  EXPECT_EQ(FormatDateTime(QStringLiteral("c 'x'"), EncodeDate(2026, 12, 16)), "16/12/2026 x");
}

TEST(RuntimeConvert, TextToDates) {
  EXPECT_EQ(StrToDate("17/05/2020"), EncodeDate(2020, 5, 17));
  EXPECT_EQ(StrToDate(" 1/2/2020 "), EncodeDate(2020, 2, 1));
  EXPECT_EQ(StrToDate("17/05/20"), EncodeDate(2020, 5, 17));
  EXPECT_EQ(StrToDate("17/05"), EncodeDate(YearOf(Date()), 5, 17));
  EXPECT_EQ(StrToDateTime("17/05/2020 10:20:30"), EncodeDateTime(2020, 5, 17, 10, 20, 30));
  EXPECT_EQ(StrToDateTime("17/05/2020 10:20"), EncodeDateTime(2020, 5, 17, 10, 20, 0));
  EXPECT_EQ(StrToDateTime("17/05/2020"), EncodeDate(2020, 5, 17));
  EXPECT_EQ(StrToDateTime("10:20"), EncodeTime(10, 20, 0));
  EXPECT_EQ(StrToTime("3:05 PM"), EncodeTime(15, 5, 0));
  for (const char *bad : {"", "abc", "31/02/2020", "17-05-2020", "17/05/2020 25:00", "17/05/2020x",
                          "99999999999999/1/1", "10", "1//2020"}) {
    TDateTime v = 42;
    EXPECT_FALSE(TryStrToDateTime(bad, v)) << bad;
    EXPECT_EQ(v, 42);
    EXPECT_EQ(StrToDateDef(bad, -7), -7);
  }
  try {
    StrToDate("abc");
    FAIL();
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid date");
  }
  FormatSettings ymd;
  ymd.DateSeparator = u'-';
  ymd.ShortDateFormat = "yyyy/mm/dd";
  EXPECT_EQ(StrToDateTime("2020-05-17 10:20:30", ymd), EncodeDateTime(2020, 5, 17, 10, 20, 30));
}

TEST(RuntimeConvert, TextToNumbers) {
  struct Case {
    const char *text;
    bool ok;
    double value;
  } floats[] = {{"1,5", true, 1.5},   {" -1,5e2 ", true, -150}, {",5", true, 0.5},
                {"1,", true, 1},      {"+3", true, 3},          {"1e-999", true, 0},
                {"1.5", false, 0},    {"1.000,00", false, 0},   {"", false, 0},
                {"e5", false, 0},     {"1e", false, 0},         {"1e999", false, 0},
                {"- 1", false, 0},    {"١", false, 0},          {"1,5x", false, 0}};
  for (const auto &c : floats) {
    double v = -1;
    EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_THROW(StrToFloat("abc"), EConvertError);
  EXPECT_EQ(StrToFloatDef("abc", 9), 9);

  EXPECT_EQ(StrToInt(" 12"), 12);
  EXPECT_EQ(StrToInt("-5"), -5);
  EXPECT_EQ(StrToInt("$FF"), 255);
  EXPECT_EQ(StrToInt("0x1A"), 26);
  EXPECT_EQ(StrToInt64("2147483648"), 2147483648LL);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), std::numeric_limits<qint64>::min());
  for (const char *bad : {"12 ", "", "-", "1.0", "abc", "2147483648", "$", "0x"})
    EXPECT_EQ(StrToIntDef(bad, -99), -99) << bad;
  EXPECT_EQ(StrToInt64Def("9223372036854775808", -1), -1);
  try {
    StrToInt("x1");
    FAIL();
  } catch (const EConvertError &e) {
    EXPECT_EQ(e.Message(), "'x1' is not a valid integer value");
  }
}

TEST(RuntimeFormat, PrintfStyleFormatting) {
  EXPECT_EQ(Format("%s=%d", {"a", 5}), "a=5");
  EXPECT_EQ(Format("%.2f", {1234.567}), "1234,57");
  EXPECT_EQ(Format("%f", {0.125}), "0,13");
  EXPECT_EQ(Format("%n", {1234567.891}), "1.234.567,89");
  EXPECT_EQ(Format("%m", {-5.5}), "-R$ 5,50");
  EXPECT_EQ(Format("%e", {1234.5}), "1,23450000000000E+003");
  EXPECT_EQ(Format("%g", {0.5}), "0,5");
  EXPECT_EQ(Format("%5d|%-5d|%.3d", {42, 42, 7}), "   42|42   |007");
  EXPECT_EQ(Format("%x %.4X", {255, 10}), "FF 000A");
  EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b"}), "b a b");
  EXPECT_EQ(Format("%*d", {4, 7}), "   7");
  EXPECT_EQ(Format("%.3s|%%", {"abcdef"}), "abc|%");
  EXPECT_EQ(Format("[Erro %d] %s", {2385, QString("Ação")}), "[Erro 2385] Ação");
  for (auto bad : {std::make_pair("%d", 1), std::make_pair("%q", 1), std::make_pair("%", 1)})
    EXPECT_THROW(Format(bad.first, {1.5}), EConvertError) << bad.first;
  EXPECT_THROW(Format("%s", {5}), EConvertError);
  EXPECT_THROW(Format("%d %d", {5}), EConvertError);
  EXPECT_THROW(Format("%f", {5}), EConvertError);
}
