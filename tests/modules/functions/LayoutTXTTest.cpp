// The text layout writer: the column text of a record (pads, implied decimals, defaults, cuts),
// lookups and the layout description, files with a separator, the payroll layout's line against
// a Windows-1252 golden file, and a failed write that leaves the older file in place.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <limits>

#include "modules/functions/LayoutTXT.h"
#include "platform/encoding/AnsiText.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

using LayoutTXT::TColuna;
using LayoutTXT::TLayoutTxt;

namespace {

// A one-record dataset with a field V of the given type holding the value (null when invalid).
struct Registro {
  data::ClientDataSet ds;
  // An invalid QVariant skips SetValue, so the field stays null after Append; an empty QString is
  // still a valid variant and is stored as a value. Text fields get 500 characters because one
  // case below stores 400 digits, while the other types take size 0. Post leaves the new record
  // current, so Fields(0) can be read as soon as the struct is built.
  Registro(data::FieldType tipo, const QVariant &valor) {
    ds.FieldDefs().Add(QStringLiteral("V"), tipo, data::IsTextType(tipo) ? 500 : 0);
    ds.CreateDataSet();
    ds.Append();
    if (valor.isValid()) ds.Fields(0).SetValue(valor);
    ds.Post();
  }
};

// A file that cannot be opened gives the marker text instead of empty bytes, so a missing file
// never passes for an empty one. Two missing files would still compare equal, so a test that
// compares two results of this function must first check that the files exist.
QByteArray Le(const QString &arquivo) {
  QFile f(arquivo);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

}  // namespace

// With a pad, a value that is not a positive number gives way to the default, and the pad then
// fills the column on the left: -5 in width 4 with pad 0 and an empty default becomes 0000.
// Without a pad the value keeps its sign, and a short text is not completed.
TEST(LayoutTXT, TextoDaColunaPorTipoPadEDefault) {
  using data::FieldType;
  struct Caso {
    const char *nome;
    FieldType tipo;
    QVariant valor;
    int tamanho;
    const char *pad;
    QVariant padrao;
    QString esperado;
  };
  // A padded float carries two implied decimals: 12.5 becomes 1250 and then 00001250 in width 8,
  // and the whole number 12.0 gets them too, as 00001200. Without a pad only a positive fraction
  // is shown with two decimals, hence 12,50 but 12 and -12,5. A pad of several characters repeats
  // and is aligned to the value: 7 in width 4 needs three characters of "ab", taken from the right
  // end of the repetition, so bab7.
  const Caso casos[] = {
      {"inteiro com pad", FieldType::Integer, 123, 10, "0", QString(), QStringLiteral("0000000123")},
      {"zero cai no default vazio", FieldType::Integer, 0, 10, "0", QString(), QStringLiteral("0000000000")},
      {"texto não numérico", FieldType::String, QStringLiteral("ABC"), 10, "0", QString(), QStringLiteral("0000000000")},
      {"texto numérico", FieldType::String, QStringLiteral("42"), 4, "0", QString(), QStringLiteral("0042")},
      {"negativo", FieldType::Integer, -5, 4, "0", QString(), QStringLiteral("0000")},
      {"nulo com pad de letra", FieldType::String, QVariant(), 2, "M", QString(), QStringLiteral("MM")},
      {"float com pad: decimais implícitos", FieldType::Float, 12.5, 8, "0", QString(), QStringLiteral("00001250")},
      {"float inteiro com pad", FieldType::Float, 12.0, 8, "0", QString(), QStringLiteral("00001200")},
      {"float sem pad", FieldType::Float, 12.5, 18, "", QString(), QStringLiteral("12,50")},
      {"float inteiro sem pad", FieldType::Float, 12.0, 18, "", QString(), QStringLiteral("12")},
      {"float negativo sem pad", FieldType::Float, -12.5, 18, "", QString(), QStringLiteral("-12,5")},
      {"quatro decimais antes do formato", FieldType::Currency, 1.00499, 18, "", QString(), QStringLiteral("1,00")},
      {"corte sem pad", FieldType::String, QStringLiteral("ABCDE"), 3, "", QString(), QStringLiteral("ABC")},
      {"curto sem pad não completa", FieldType::String, QStringLiteral("AB"), 5, "", QString(), QStringLiteral("AB")},
      {"default texto sem pad", FieldType::String, QVariant(), 5, "", QStringLiteral("N/D"), QStringLiteral("N/D")},
      {"default float com pad", FieldType::Float, 0.0, 6, "0", 3.5, QStringLiteral("000350")},
      {"default inteiro com pad", FieldType::Integer, QVariant(), 4, "0", 7, QStringLiteral("0007")},
      {"pad de dois caracteres", FieldType::Integer, 7, 4, "ab", QString(), QStringLiteral("bab7")},
      {"data sem pad", FieldType::Date, runtime::EncodeDate(2025, 3, 12), 10, "", QString(), QStringLiteral("12/03/2025")},
  };
  for (const Caso &c : casos) {
    Registro r(c.tipo, c.valor);
    // TColuna takes the default before the pad, while AddColuna takes the pad before the default.
    // A text default swapped with the pad would still compile, because QString converts to
    // QVariant.
    const TColuna col(QStringLiteral("T"), QStringLiteral("V"), c.tamanho, c.padrao, QString::fromUtf8(c.pad));
    EXPECT_EQ(TLayoutTxt::FormataValorColuna(col, &r.ds.Fields(0)), c.esperado) << c.nome;
  }
  // A column whose field the dataset lacks takes its default.
  const TColuna semCampo(QStringLiteral("T"), QStringLiteral("X"), 3, QString(), QStringLiteral("0"));
  // The missing field is passed as a null pointer. The empty default adds nothing, so the pad
  // alone fills the three positions.
  EXPECT_EQ(TLayoutTxt::FormataValorColuna(semCampo, nullptr), "000");
  // CompletaTamanho only fills up to the width: a text already longer comes back whole, so whoever
  // calls it has to deal with the excess.
  EXPECT_EQ(TLayoutTxt::CompletaTamanho(QStringLiteral("ABCDE"), 3, QStringLiteral("0")), "ABCDE");
}

// Values at the edges, each through the file writer (one column, one record) and through the
// column text: both must give these Windows-1252 bytes.
TEST(LayoutTXT, ValoresNasBordasIguaisNoArquivoENaColuna) {
  using data::FieldType;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // 400 digits go beyond the largest double, about 1.8e308. The case below expects such a text to
  // count as no number and take the default, giving 000; if it counted as a number, it would be
  // refused as too wide for its three positions.
  const QString digitos400(400, u'7');
  struct Caso {
    const char *nome;
    FieldType tipo;
    QVariant valor;
    int tamanho;
    QString pad;
    QVariant padrao;
    // The expected text is held as Windows-1252 bytes, not UTF-8, so that one value serves both
    // the converted column text and the raw file content. Accented letters are therefore written
    // as escapes such as \xE7.
    QByteArray esperado;
    // The last two members default to null so that the rows without a mask or a text of their own
    // can end at the expected bytes.
    const char *formato = nullptr;  // DisplayFormat
    const char *textoProprio = nullptr;  // OnGetText
  };
  const QString zero = QStringLiteral("0");
  // Two rules meet in the row with an integer zero and a float default: zero is not positive, so
  // -1.5 takes its place, and being a float it gets implied decimals, -150, then the pad in front
  // of the sign, 00-150. The default itself is not tested for being positive. Numeric texts keep
  // their own characters instead: " 42" in width 5 becomes 00 42, and "1,5" becomes 001,5 with no
  // implied decimals. In the row with the Ç pad the literal is split because a hex escape would
  // otherwise take in the digit 7.
  const Caso casos[] = {
      // Integers: the sign, zero and null against the pad.
      {"inteiro negativo sem pad", FieldType::Integer, -5, 4, {}, QString(), "-5"},
      {"inteiro zero sem pad", FieldType::Integer, 0, 4, {}, QString(), "0"},
      {"inteiro nulo sem pad", FieldType::Integer, QVariant(), 4, {}, QStringLiteral("ND"), "ND"},
      {"inteiro zero com pad: default float", FieldType::Integer, 0, 6, zero, -1.5, "00-150"},
      {"inteiro negativo com pad: default texto", FieldType::Integer, -1, 5, zero, QStringLiteral("AB"), "000AB"},
      {"inteiro nulo com pad, sem default", FieldType::Integer, QVariant(), 3, zero, QVariant(), "000"},
      {"largo inteiro", FieldType::LargeInt, qlonglong(123456789012345LL), 18, zero, QString(), "000123456789012345"},
      {"inteiro com máscara: o texto ignora", FieldType::Integer, 7, 5, {}, QString(), "7", "000"},
      {"largura negativa", FieldType::String, QStringLiteral("AB"), -3, {}, QString(), ""},
      {"largura zero, sem valor", FieldType::Integer, 0, 0, zero, QString(), ""},
      // Floats: fractions that round, negatives, specials.
      {"float meio centavo arredonda", FieldType::Float, 0.005, 10, {}, QString(), "0,01"},
      {"float abaixo do centavo", FieldType::Float, 1e-7, 10, {}, QString(), "0,00"},
      {"float 0.1+0.2", FieldType::Float, 0.1 + 0.2, 10, {}, QString(), "0,30"},
      {"float 2.675 guardado abaixo", FieldType::Float, 2.675, 10, {}, QString(), "2,67"},
      {"float negativo pequeno sem pad", FieldType::Float, -0.001, 10, {}, QString(), "-0,001"},
      {"float zero sem pad", FieldType::Float, 0.0, 10, {}, QString(), "0"},
      {"float grande sem pad", FieldType::Float, 1e20, 10, {}, QString(), "1E20"},
      {"float NaN sem pad", FieldType::Float, nan, 10, {}, QString(), "NAN"},
      {"float infinito sem pad", FieldType::Float, inf, 10, {}, QString(), "INF"},
      {"float nulo sem pad", FieldType::Float, QVariant(), 10, {}, 2.5, "2,5"},
      {"float com pad abaixo do centavo", FieldType::Float, 0.004, 5, zero, QString(), "00000"},
      {"float com pad arredonda", FieldType::Float, 0.125, 5, zero, QString(), "00013"},
      {"float com pad grande: notação científica", FieldType::Float, 1e20, 25, zero, QString(), "0000000000000000000001E20"},
      {"float com pad negativo", FieldType::Float, -0.5, 4, zero, QString(), "0000"},
      {"float com pad NaN", FieldType::Float, nan, 4, zero, 1, "0001"},
      {"float com pad infinito", FieldType::Float, inf, 4, zero, QString(), "0000"},
      {"float com máscara: o texto ignora", FieldType::Float, 2.0, 10, {}, QString(), "2", "0.000"},
      {"moeda inteira: sem formato de dinheiro", FieldType::Currency, 3.0, 10, {}, QString(), "3", "#,##0.00"},
      {"moeda com pad", FieldType::Currency, 1234.5678, 8, zero, QString(), "00123457"},
      // Texts: numeric or not, longer than the column, outside ASCII.
      {"texto com brancos", FieldType::String, QStringLiteral(" 42"), 5, zero, QString(), "00 42"},
      {"texto com vírgula", FieldType::String, QStringLiteral("1,5"), 5, zero, QString(), "001,5"},
      {"texto com zeros à esquerda", FieldType::String, QStringLiteral("0001"), 6, zero, QString(), "000001"},
      {"texto zero", FieldType::String, QStringLiteral("000"), 4, QStringLiteral("9"), QString(), "9999"},
      {"texto negativo", FieldType::String, QStringLiteral("-3"), 4, zero, QString(), "0000"},
      {"texto com sinal", FieldType::String, QStringLiteral("+3"), 4, zero, QString(), "00+3"},
      {"texto com expoente", FieldType::String, QStringLiteral("1e2"), 5, zero, QString(), "001e2"},
      {"texto de vinte dígitos", FieldType::String, QStringLiteral("12345678901234567890"), 22, zero, QString(),
       "0012345678901234567890"},
      {"texto de dígitos além do double", FieldType::String, digitos400, 3, zero, QString(), "000"},
      {"texto vazio com pad", FieldType::String, QString(), 3, QStringLiteral("M"), QString(), "MMM"},
      {"texto acentuado cortado", FieldType::String, QStringLiteral("Ação"), 3, {}, QString(), "A\xE7\xE3"},
      {"texto fora do Windows-1252", FieldType::String, QStringLiteral("a\u0100b"), 5, {}, QString(), "a?b"},
      {"pad de três caracteres", FieldType::String, QStringLiteral("12"), 6, QStringLiteral("abc"), QString(), "cabc12"},
      {"pad de três, justo", FieldType::String, QStringLiteral("12"), 5, QStringLiteral("abc"), QString(), "abc12"},
      {"pad acentuado", FieldType::Integer, 7, 3, QStringLiteral("Ç"), QString(), "\xC7\xC7" "7"},
      {"default mais longo que a coluna", FieldType::String, QVariant(), 3, {}, QStringLiteral("ABCDEFG"), "ABC"},
      {"default acentuado", FieldType::String, QVariant(), 5, {}, QStringLiteral("Não"), "N\xE3o"},
      {"default booleano", FieldType::String, QVariant(), 5, {}, true, "True"},
      {"default data", FieldType::String, QVariant(), 10, {}, QDate(2025, 3, 12), "12/03/2025"},
      {"default float sem pad", FieldType::Integer, QVariant(), 8, {}, 0.125, "0,125"},
      // Dates and booleans: never numeric.
      {"data com pad", FieldType::Date, runtime::EncodeDate(2025, 3, 12), 4, zero, 9, "0009"},
      {"data e hora sem pad", FieldType::DateTime, runtime::EncodeDate(2025, 3, 12) + 0.5, 20, {}, QString(),
       "12/03/2025 12:00:00"},
      {"booleano sem pad", FieldType::Boolean, true, 5, {}, QString(), "True"},
      {"booleano com pad", FieldType::Boolean, true, 2, zero, QString(), "00"},
      // A field that draws its own text: that text, but the value decides whether it is positive.
      {"texto próprio", FieldType::Integer, 3, 4, zero, QString(), "0005", nullptr, "5"},
      {"texto próprio de valor zero", FieldType::Integer, 0, 4, zero, QString(), "0000", nullptr, "5"},
      {"texto próprio acentuado", FieldType::Integer, 3, 4, {}, QString(), "\xE9", nullptr, "é"},
  };
  for (const Caso &c : casos) {
    Registro r(c.tipo, c.valor);
    // The reference points into the dataset of this case, so the mask and the event set here are
    // seen both by the direct column call and by the file writer, which reads the same dataset.
    data::Field &campo = r.ds.Fields(0);
    // The masks are there to prove they have no effect: 7 with mask 000 must still come out as 7,
    // and 2.0 with mask 0.000 as 2.
    if (c.formato) campo.DisplayFormat = QString::fromUtf8(c.formato);
    if (c.textoProprio) {
      const QString texto = QString::fromUtf8(c.textoProprio);
      // The text is captured by value because the field keeps this function after the block ends;
      // a reference to the local string would dangle by the time the column is formatted.
      campo.OnGetText = [texto](const data::Field &, bool) { return texto; };
    }
    const TColuna col(QStringLiteral("T"), QStringLiteral("V"), c.tamanho, c.padrao, c.pad);
    // The conversion brings the column text to the bytes the file would hold. A character that
    // Windows-1252 lacks becomes a question mark, so a, U+0100, b is expected as a?b.
    EXPECT_EQ(encoding::ToWindows1252(TLayoutTxt::FormataValorColuna(col, &campo)), c.esperado) << c.nome;
    // The braces matter: with parentheses, this line would declare a function instead of a writer.
    // The empty separator leaves nothing but the column and the line end in the output.
    TLayoutTxt l{QString()};
    l.AddColuna(QStringLiteral("T"), QStringLiteral("V"), c.tamanho, c.pad, c.padrao);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    ASSERT_TRUE(l.GeraArquivo(&r.ds, b)) << c.nome;
    // The line break also follows the last record, so even a column with no text at all gives a
    // line holding just CR and LF.
    EXPECT_EQ(b.data(), c.esperado + "\r\n") << c.nome;
  }
}

// A number wider than its column is refused, through the column text and through the file alike:
// cut to the width it would be another number. Texts are still cut, and a number that fits is
// written.
TEST(LayoutTXT, NumeroMaisLargoQueAColunaRecusado) {
  using data::FieldType;
  const QString zero = QStringLiteral("0");
  struct Caso {
    const char *nome;
    FieldType tipo;
    QVariant valor;
    int tamanho;
    QString pad;
    // This is the number as it would have been written, not as it was stored: 1234567.89 with a
    // pad has already lost its decimal comma and appears as 123456789.
    const char *valorNaMensagem;
  };
  // The width is compared with the formatted text, so implied decimals count: 1234567.89 has seven
  // whole digits but needs nine positions and does not fit in 8. A positive 7 is refused even at
  // width 0, where the zero of the previous test gives an empty text. A numeric text with a pad is
  // treated as a number, whichever character the pad is.
  const Caso casos[] = {
      {"inteiro com pad", FieldType::Integer, 123456, 4, zero, "123456"},
      {"smallint com pad", FieldType::SmallInt, 321, 2, zero, "321"},
      {"largura zero", FieldType::Integer, 7, 0, zero, "7"},
      {"inteiro de nove dígitos sem pad", FieldType::Integer, 123456789, 8, {}, "123456789"},
      {"largo inteiro sem pad", FieldType::LargeInt, qlonglong(12345678901LL), 10, {}, "12345678901"},
      {"float com pad: decimais implícitos", FieldType::Float, 1234567.89, 8, zero, "123456789"},
      {"moeda sem pad", FieldType::Currency, 1234567.5, 8, {}, "1234567,50"},
      {"float muito grande sem pad", FieldType::Float, 123456789012.5, 8, {}, "123456789012,50"},
      {"texto numérico com pad", FieldType::String, QStringLiteral("1234567"), 4, zero, "1234567"},
      {"pad de letra", FieldType::String, QStringLiteral("123"), 2, QStringLiteral("X"), "123"},
  };
  for (const Caso &c : casos) {
    Registro r(c.tipo, c.valor);
    const TColuna col(QStringLiteral("Campo de Valor"), QStringLiteral("V"), c.tamanho, QString(), c.pad);
    const QString esperado = QStringLiteral("O valor %1 do campo V não cabe nas %2 posições da coluna \"Campo de Valor\".")
                                 .arg(QString::fromUtf8(c.valorNaMensagem))
                                 .arg(c.tamanho);
    // Runs the call and demands a runtime::Exception with the exact message. A call that returns
    // normally is recorded as a failure, and the remaining cases still run. The label tells the
    // column route from the file route in the report.
    const auto recusa = [&](const char *via, const std::function<void()> &chamada) {
      try {
        chamada();
        ADD_FAILURE() << c.nome << ": " << via;
      } catch (const runtime::Exception &e) {
        EXPECT_EQ(e.Message(), esperado) << c.nome << ": " << via;
      }
    };
    recusa("coluna", [&] { TLayoutTxt::FormataValorColuna(col, &r.ds.Fields(0)); });
    TLayoutTxt l{QString()};
    l.AddColuna(QStringLiteral("Campo de Valor"), QStringLiteral("V"), c.tamanho, c.pad);
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    recusa("arquivo", [&] { l.GeraArquivo(&r.ds, b); });
    // The refusal has to come before any byte of the line reaches the device, since an open buffer
    // cannot be rolled back like a named file.
    EXPECT_TRUE(b.data().isEmpty()) << c.nome;
  }

  // What is not a number of the record is still cut: a text, a date, a default, a field that
  // draws its own text.
  Registro texto(FieldType::String, QStringLiteral("123456789"));
  // The same kind of digits in a text field is refused when the column has a pad, as in the cases
  // above; without one the field is plain text and is cut, here from nine characters to eight.
  EXPECT_EQ(TLayoutTxt::FormataValorColuna(TColuna(QStringLiteral("T"), QStringLiteral("V"), 8, QString(), QString()),
                                           &texto.ds.Fields(0)),
            "12345678");
  Registro data(FieldType::Date, runtime::EncodeDate(2025, 3, 12));
  EXPECT_EQ(TLayoutTxt::FormataValorColuna(TColuna(QStringLiteral("T"), QStringLiteral("V"), 5, QString(), QString()),
                                           &data.ds.Fields(0)),
            "12/03");
  Registro nulo(FieldType::Integer, QVariant());
  // The default 123456 is a number too, but it belongs to the layout and not to the record, so it
  // is cut to 123 instead of being refused.
  EXPECT_EQ(TLayoutTxt::FormataValorColuna(TColuna(QStringLiteral("T"), QStringLiteral("V"), 3, 123456, QString()),
                                           &nulo.ds.Fields(0)),
            "123");
  Registro proprio(FieldType::Integer, 1);
  proprio.ds.Fields(0).OnGetText = [](const data::Field &, bool) { return QStringLiteral("Sim"); };
  // The stored value is 1, which would fit; what is cut is the text from the event, Sim, down to
  // its first letter.
  EXPECT_EQ(TLayoutTxt::FormataValorColuna(TColuna(QStringLiteral("T"), QStringLiteral("V"), 1, QString(), QString()),
                                           &proprio.ds.Fields(0)),
            "S");

  // A named file is not created, and an older one stays whole.
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("folha.txt"));
  QFile antigo(arquivo);
  ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
  antigo.write("antigo\r\n");
  antigo.close();
  data::ClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("V"), FieldType::Float);
  ds.CreateDataSet();
  // The first record fits and the second does not: 45.9 / 3 is 15.3, written as 0001530, while
  // 123456.78 needs the eight digits 12345678 in a column of seven. The refusal thus comes when
  // one good line has already been produced, which is the case where a half-written file could
  // replace the old one.
  ds.AppendRecord({45.9 / 3});
  ds.AppendRecord({123456.78});
  TLayoutTxt l{QStringLiteral(";")};
  l.AddColuna(QStringLiteral("Valor"), QStringLiteral("V"), 7, zero);
  EXPECT_THROW(l.GeraArquivo(&ds, arquivo), runtime::Exception);
  EXPECT_EQ(Le(arquivo), QByteArray("antigo\r\n"));
  // Last places the cursor on the wide record wherever the failed run left it, so Delete removes
  // that one and the second run can succeed over the old file.
  ds.Last();
  ds.Delete();
  ASSERT_TRUE(l.GeraArquivo(&ds, arquivo));
  EXPECT_EQ(Le(arquivo), QByteArray("0001530\r\n"));
}

// Several records through one writer: a column that is null on one line and full on the next, text
// outside ASCII beside plain text, a separator of several characters, a missing field and a filter.
TEST(LayoutTXT, ArquivoDeVariosRegistrosMisturaCaminhos) {
  using data::FieldType;
  data::ClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("N"), FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("T"), FieldType::String, 20);
  ds.FieldDefs().Add(QStringLiteral("F"), FieldType::Float);
  ds.CreateDataSet();
  ds.AppendRecord({12, QStringLiteral("Peça"), 1.5});
  ds.AppendRecord({QVariant(), QStringLiteral("42"), QVariant()});
  ds.AppendRecord({-3, QVariant(), -2.0});
  ds.AppendRecord({5, QStringLiteral("oculto"), 0.0});
  // A record hidden by the filter: the lines follow the view, not the stored rows.
  ds.OnFilterRecord = [](data::ClientDataSet &d) { return d.FieldByName(QStringLiteral("T")).AsString() != u"oculto"; };
  // The handler alone hides nothing; the filter has to be switched on as well, or the fourth
  // record would add a line.
  ds.SetFiltered(true);
  TLayoutTxt l{QStringLiteral(" § ")};
  // T2 names its field in lower case and must still find T, so field T is written twice, once cut
  // without a pad and once padded as a number. F is used twice in the same way, and the last
  // column names a field the dataset does not have.
  l.AddColuna(QStringLiteral("N"), QStringLiteral("N"), 4, QStringLiteral("0"), 9)
      .AddColuna(QStringLiteral("T"), QStringLiteral("T"), 3, QString(), QStringLiteral("vazio"))
      .AddColuna(QStringLiteral("T2"), QStringLiteral("t"), 4, QStringLiteral("0"))
      .AddColuna(QStringLiteral("F"), QStringLiteral("F"), 6, QStringLiteral("0"), 0.5)
      .AddColuna(QStringLiteral("F2"), QStringLiteral("F"), 6, QString())
      .AddColuna(QStringLiteral("X"), QStringLiteral("NAO_EXISTE"), 2, QStringLiteral("x"));
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  ASSERT_TRUE(l.GeraArquivo(&ds, b));
  // In the first line, Peça is cut to Peç in one column and, being no number, becomes 0000 in the
  // padded one. The null N of the second line and the -3 of the third both give the default 9, and
  // the null F gives 0.5 as 000050, but leaves the column without pad or default empty between its
  // separators. In the third line -2.0 is replaced by the default where there is a pad and kept as
  // -2 where there is none.
  EXPECT_EQ(b.data(), QByteArray("0012 \xA7 Pe\xE7 \xA7 0000 \xA7 000150 \xA7 1,50 \xA7 xx\r\n"
                                 "0009 \xA7 42 \xA7 0042 \xA7 000050 \xA7  \xA7 xx\r\n"
                                 "0009 \xA7 vaz \xA7 0000 \xA7 000050 \xA7 -2 \xA7 xx\r\n"));
}

TEST(LayoutTXT, ColunasEncadeadasBuscasEDescricao) {
  LayoutTXT::ILayoutTXTPtr l = LayoutTXT::CriaLayoutTXT(QStringLiteral(";"));
  // AddColuna returns the layout itself, so calls can be chained; the order of the calls sets both
  // the position in the line and the index ColunaPorID takes, starting at 0.
  l->AddColuna(QStringLiteral("Competência"), QStringLiteral("usuario"), 6, QStringLiteral("0"))
      .AddColuna(QStringLiteral("Tipo"), QStringLiteral("TP"), 1, QString(), QStringLiteral("F"));
  // An assertion that stops the test, because the next line dereferences the pointer.
  ASSERT_NE(l->ColunaPorFieldName(QStringLiteral("USUARIO")), nullptr);
  EXPECT_EQ(l->ColunaPorFieldName(QStringLiteral("USUARIO"))->NomeColuna, "Competência");
  // The search ignores case for accented letters too, and both lookups must return the same column
  // object, not a copy.
  EXPECT_EQ(l->ColunaPorNomeColuna(QStringLiteral("COMPETÊNCIA")), l->ColunaPorID(0));
  EXPECT_EQ(l->ColunaPorID(1)->ValorDefault.toString(), "F");
  EXPECT_EQ(l->ColunaPorID(2), nullptr);
  EXPECT_EQ(l->ColunaPorID(-1), nullptr);
  EXPECT_EQ(l->ColunaPorFieldName(QStringLiteral("NADA")), nullptr);
  // The description uses the singular for a width of 1 and the plural for 6, and ends each line,
  // the last included, with CR and LF.
  EXPECT_EQ(l->TextoLayout(), QStringLiteral("LAYOUT\r\nCompetência - 6 posições\r\nTipo - 1 posição\r\n"));
}

TEST(LayoutTXT, ArquivoComSeparadorPastasCriadasENomeInvalido) {
  data::ClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("A"), data::FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("B"), data::FieldType::Integer);
  ds.CreateDataSet();
  ds.AppendRecord({1, 2});
  ds.AppendRecord({3, 4});
  LayoutTXT::ILayoutTXTPtr l = LayoutTXT::CriaLayoutTXT(QStringLiteral(";"));
  // Neither column has a pad, so the width of 5 is only an upper limit and the values stand
  // unfilled between the separators.
  l->AddColuna(QStringLiteral("A"), QStringLiteral("A"), 5, QString()).AddColuna(QStringLiteral("B"), QStringLiteral("B"), 5, QString());

  QTemporaryDir dir;
  // Neither novo nor sub exists yet; the writer has to create both before it can write the file.
  const QString arquivo = dir.filePath(QStringLiteral("novo/sub/mov.txt"));
  EXPECT_TRUE(l->GeraArquivo(&ds, arquivo));
  EXPECT_EQ(Le(arquivo), QByteArray("1;2\r\n3;4\r\n"));
  // The writer moves the dataset's own cursor and leaves it at the end, so a caller that needs its
  // position must save it beforehand.
  EXPECT_TRUE(ds.Eof());

  // No extension: refused before anything is created.
  const QString semExtensao = dir.filePath(QStringLiteral("outra/mov"));
  try {
    l->GeraArquivo(&ds, semExtensao);
    ADD_FAILURE() << "sem extensão";
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(), "Arquivo inválido!");
  }
  // The absence of the folder proves the order: the name is checked before folders are created.
  EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("outra"))).exists());

  // Missing or empty datasets give false and write nothing into an open file.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_FALSE(l->GeraArquivo(nullptr, buffer));
  // Emptying the dataset keeps its fields, so false here comes from having no records and not from
  // a missing structure.
  ds.EmptyDataSet();
  EXPECT_FALSE(l->GeraArquivo(&ds, buffer));
  EXPECT_TRUE(buffer.data().isEmpty());
}

TEST(LayoutTXT, FalhaAoGravarNaoDeixaMeioArquivo) {
  data::ClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("A"), data::FieldType::Integer);
  ds.CreateDataSet();
  ds.AppendRecord({1});
  TLayoutTxt l{QString()};
  l.AddColuna(QStringLiteral("A"), QStringLiteral("A"), 3, QStringLiteral("0"));
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("mov.txt"));
  QFile antigo(arquivo);
  ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
  antigo.write("antigo\r\n");
  antigo.close();
  // The dataset closes under the writer: the old file stays whole and no temporary is left.
  ds.AfterScroll = [](data::ClientDataSet &d) {
    if (d.Eof()) throw runtime::Exception(QStringLiteral("falhou"));
  };
  // With a single record, the handler throws when the writer steps past it to the end, after that
  // record's line has had its turn. The exception must reach the caller unchanged in type, and the
  // new content must not take the place of the old file.
  EXPECT_THROW(l.GeraArquivo(&ds, arquivo), runtime::Exception);
  EXPECT_EQ(Le(arquivo), QByteArray("antigo\r\n"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(LayoutTXT, LinhaDaFolhaDePagamentoIgualAoArquivoDeReferencia) {
  using data::FieldType;
  data::ClientDataSet ds;
  const std::pair<const char *, FieldType> campos[] = {
      {"USUARIO", FieldType::Integer},        {"EMPRESA", FieldType::Integer},
      {"REVENDA", FieldType::Integer},        {"TP_PESSOA", FieldType::String},
      {"COD_PGTO", FieldType::Integer},       {"COMPETENCIA", FieldType::String},
      {"VERBA", FieldType::Integer},          {"DT_LANCAMENTO", FieldType::Date},
      {"COD_LOTACAO", FieldType::String},     {"COD_CENTRO_CUSTO", FieldType::String},
      {"CP_REFERENCIA", FieldType::Float},    {"VALOR_COMISSAO", FieldType::Float},
  };
  // Fields are created in the order of the table above, and the value lists passed to AppendRecord
  // follow that same order, so a field moved there must be moved in both records too. Texts get 30
  // characters, enough for the longest value used here.
  for (const auto &[nome, tipo] : campos)
    ds.FieldDefs().Add(QString::fromLatin1(nome), tipo, data::IsTextType(tipo) ? 30 : 0);
  ds.CreateDataSet();
  // The two records differ on purpose: this one leaves TP_PESSOA and COD_LOTACAO null and has
  // accented text, while the next fills both and has a zero CP_REFERENCIA, so the reference covers
  // values as well as their replacements.
  ds.AppendRecord({1234, 1, 2, QVariant(), 1, QStringLiteral("202503"), 101, runtime::EncodeDate(2025, 3, 12),
                   QVariant(), QStringLiteral("Peças e Serviços"), 1.5, 1234.5});
  ds.AppendRecord({77, 3, 14, QStringLiteral("F"), 2, QStringLiteral("202503"), 9, runtime::EncodeDate(2025, 3, 31),
                   QStringLiteral("12"), QStringLiteral("ADM"), 0.0, 80.0});

  LayoutTXT::ILayoutTXTPtr l = LayoutTXT::CriaLayoutTXTPavreno();
  // Index 11 is the last column and 12 gives null, which pins the layout at twelve columns.
  EXPECT_EQ(l->ColunaPorID(11)->NomeColuna, "Campo de Valor");
  EXPECT_EQ(l->ColunaPorID(12), nullptr);
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("folha.txt"));
  ASSERT_TRUE(l->GeraArquivo(&ds, arquivo));
  const QString referencia =
      qEnvironmentVariable("QELVADI_SOURCE_DIR") + QStringLiteral("/tests/modules/functions/fixtures/folha_pavreno.txt");
  // Without this check a missing reference would show up only as a difference against the marker
  // text of Le. It also stops the test when the environment variable is unset, as the path would
  // then start at the root folder.
  ASSERT_TRUE(QFile::exists(referencia)) << referencia.toStdString();
  // The comparison is byte by byte, so encoding, padding and line ends all count; a deliberate
  // change to the layout needs the reference file changed with it.
  EXPECT_EQ(Le(arquivo), Le(referencia));
}
