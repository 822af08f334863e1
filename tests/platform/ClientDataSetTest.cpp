// The in-memory client dataset: states, change log, filters, Locate, indexes, bookmarks,
// calculated and lookup fields, events and the Qt model over it.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtNumeric>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "platform/data/ClientDataSet.h"
#include "platform/data/RunText.h"
#include "platform/data/ColumnStore.h"
#include "platform/data/ExactValue.h"
#include "platform/data/Params.h"
#include "platform/data/DataSetModel.h"
#include "platform/runtime/FloatFormat.h"

using namespace data;

namespace {

// Five dealers: CODIGO, NOME, UF, LIMITE (BCD 2), DESDE (date), ATIVO.
void Fill(ClientDataSet &ds) {
  ds.FieldDefs().Clear();
  ds.FieldDefs().Add(QStringLiteral("CODIGO"), FieldType::Integer, 0, true);
  ds.FieldDefs().Add(QStringLiteral("NOME"), FieldType::String, 30);
  ds.FieldDefs().Add(QStringLiteral("UF"), FieldType::FixedChar, 2);
  ds.FieldDefs().Add(QStringLiteral("LIMITE"), FieldType::BCD, 2);
  ds.FieldDefs().Add(QStringLiteral("DESDE"), FieldType::Date);
  ds.FieldDefs().Add(QStringLiteral("ATIVO"), FieldType::Boolean);
  ds.CreateDataSet();
  ds.AppendRecord({1, QStringLiteral("Ágata Motors"), QStringLiteral("SP"), 1000.5, QStringLiteral("01/02/2020"), true});
  ds.AppendRecord({2, QStringLiteral("bravo Veículos"), QStringLiteral("RJ"), QVariant(), QVariant(), false});
  ds.AppendRecord({3, QStringLiteral("Carro Bom"), QStringLiteral("SP"), 250, QStringLiteral("15/08/2021"), true});
  ds.AppendRecord({4, QStringLiteral("Delta Autos"), QStringLiteral("MG"), 0.1, QStringLiteral("31/12/2019"), true});
  ds.AppendRecord({5, QStringLiteral("Éden Carros"), QStringLiteral("SP"), 99999.99, QVariant(), false});
  ds.MergeChangeLog();
  ds.First();
}

QList<int> Codes(ClientDataSet &ds) {
  QList<int> out;
  const Bookmark b = ds.GetBookmark();
  for (ds.First(); !ds.Eof(); ds.Next()) out << ds.FieldByName(QStringLiteral("CODIGO")).AsInteger();
  if (ds.BookmarkValid(b)) ds.GotoBookmark(b);
  return out;
}

// A run of one field's texts from `primeiro`, `quantos` records (how exports read a column),
// against the texts of its records one by one, each where the run says it begins.
void ConfereTrecho(const ClientDataSet &ds, int campo, int primeiro, int quantos) {
  SCOPED_TRACE(QStringLiteral("%1 from %2, %3 records").arg(ds.Fields(campo).FieldName()).arg(primeiro).arg(quantos).toStdString());
  QByteArray bloco("antes;");  // appended after what the buffer holds
  std::vector<qsizetype> inicios(size_t(quantos) + 1, -1);
  ds.AppendDisplayTexts(bloco, campo, primeiro, quantos, inicios.data());
  inicios[size_t(quantos)] = bloco.size();
  ASSERT_TRUE(bloco.startsWith("antes;"));
  qsizetype esperado = 6;
  for (int i = 0; i < quantos; ++i) {
    QByteArray sozinho;
    ds.AppendDisplayTextAt(sozinho, primeiro + i, campo);
    EXPECT_EQ(sozinho, ds.DisplayTextAt(primeiro + i, campo).toUtf8());
    ASSERT_EQ(inicios[size_t(i)], esperado) << "record " << primeiro + i;
    EXPECT_EQ(bloco.mid(inicios[size_t(i)], inicios[size_t(i) + 1] - inicios[size_t(i)]), sozinho)
        << "record " << primeiro + i;
    esperado += sozinho.size();
  }
  EXPECT_EQ(bloco.size(), esperado);
}

// The records primeiro .. primeiro + quantos - 1 as lines of every field by AppendDisplayRows, in
// quotes (each '"' doubled) and without, against the texts of the cells one by one laid out the
// same way.
void ConfereLinhas(const ClientDataSet &ds, int primeiro, int quantos) {
  SCOPED_TRACE(QStringLiteral("rows from %1, %2 records").arg(primeiro).arg(quantos).toStdString());
  std::vector<int> campos;
  for (int c = 0; c < ds.FieldCount(); ++c) campos.push_back(c);
  const RowLayout layouts[] = {{"\"", "\";\"", "\"\r\n", true}, {{}, "|", "\n", false},
                               {"<<", QByteArray(20, '-'), QByteArray("\xC2\xA7" "fim de uma linha longa\n"), true}};
  for (const RowLayout &layout : layouts) {
    QByteArray linhas("antes;");
    ASSERT_TRUE(ds.AppendDisplayRows(linhas, campos, primeiro, quantos, layout));
    QByteArray esperado("antes;");
    for (int r = primeiro; r < primeiro + quantos; ++r) {
      esperado += layout.first;
      for (int c = 0; c < ds.FieldCount(); ++c) {
        if (c) esperado += layout.between;
        QByteArray t;
        ds.AppendDisplayTextAt(t, r, c);
        esperado += layout.doubleQuotes ? t.replace("\"", "\"\"") : t;
      }
      esperado += layout.last;
    }
    EXPECT_EQ(linhas.size(), esperado.size());
    EXPECT_TRUE(linhas == esperado) << layout.between.constData();
  }
}

// A dataset's columns cut their middle blocks from an arena of its own: a few thousand rows take
// some of it, and emptying or closing the dataset gives all of it back to the kernel.
TEST(ClientDataSet, MemoryOfItsRowsGoesBackWhenEmptiedOrClosed) {
  const size_t antes = detail::PageArena::Mapped();
  ClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("CODIGO"), FieldType::LargeInt);
  ds.FieldDefs().Add(QStringLiteral("NOME"), FieldType::String, 40);
  ds.FieldDefs().Add(QStringLiteral("VALOR"), FieldType::BCD, 2);
  ds.CreateDataSet();
  auto enche = [&] {
    for (int i = 0; i < 12000; ++i)
      ds.AppendRecord({i, QStringLiteral("Cliente %1").arg(i), QVariant(i % 7 ? i * 0.25 : QVariant())});
    ds.MergeChangeLog();
  };
  enche();
  EXPECT_GT(detail::PageArena::Mapped(), antes);
  ds.Last();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Cliente 11999"));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("VALOR")).AsFloat(), 2999.75);
  ds.EmptyDataSet();
  EXPECT_EQ(detail::PageArena::Mapped(), antes);
  enche();
  EXPECT_GT(detail::PageArena::Mapped(), antes);
  ds.Close();
  EXPECT_EQ(detail::PageArena::Mapped(), antes);
}

TEST(ClientDataSet, TypedValuesConvertLikeThePlatform) {
  ClientDataSet ds;
  Fill(ds);
  Field &limite = ds.FieldByName(QStringLiteral("LIMITE"));
  EXPECT_EQ(limite.AsString(), QStringLiteral("1000,5"));
  EXPECT_EQ(limite.AsInteger(), 1001);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("DESDE")).AsString(), QStringLiteral("01/02/2020"));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ATIVO")).AsString(), QStringLiteral("True"));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).Value().typeId(), QMetaType::Int);
  limite.DisplayFormat = QStringLiteral("#,##0.00");
  EXPECT_EQ(limite.DisplayText(), QStringLiteral("1.000,50"));

  ds.Edit();
  limite.SetAsString(QStringLiteral("12,345"));  // rounds half away from zero to the scale
  EXPECT_EQ(limite.AsString(), QStringLiteral("12,35"));
  ds.FieldByName(QStringLiteral("UF")).SetAsString(QStringLiteral("SPX"));  // cut to its size
  EXPECT_EQ(ds.FieldByName(QStringLiteral("UF")).AsString(), QStringLiteral("SP"));
  EXPECT_THROW(ds.FieldByName(QStringLiteral("CODIGO")).SetAsString(QStringLiteral("doze")), DataError);
  EXPECT_THROW(ds.FieldByName(QStringLiteral("DESDE")).SetAsString(QStringLiteral("31/02/2020")), DataError);
  ds.FieldByName(QStringLiteral("DESDE")).SetAsString(QString());  // empty text: null
  EXPECT_TRUE(ds.FieldByName(QStringLiteral("DESDE")).IsNull());
  ds.Cancel();
  EXPECT_EQ(limite.AsString(), QStringLiteral("1000,5"));
}

// An amount reaching a decimal field as a double is rounded to the field's places as the decimal
// it reads as: three items of 0.335 add up to 1.005, held as 1.00499999999999989..., which is a
// cent of 1.01 as the same text would be, and not 1.00.
TEST(ClientDataSet, DoublesReachDecimalFieldsAsTheDecimalTheyReadAs) {
  const struct {
    double valor;
    int casas;
    const char *texto;
  } casos[] = {
      {0.335 + 0.335 + 0.335, 2, "1,01"}, {1.005, 2, "1,01"},  {0.285, 2, "0,29"},   {-2.675, 2, "-2,68"},
      {0.005, 2, "0,01"},                 {1.0049, 2, "1"},    {45.90 / 3, 2, "15,3"}, {100.0 / 3, 2, "33,33"},
      {200.0 / 3, 2, "66,67"},            {1.00005, 4, "1,0001"}, {-0.00005, 4, "-0,0001"},
      {123456789012.345, 2, "123456789012,35"},
  };
  ClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("V2"), FieldType::BCD, 2);
  ds.FieldDefs().Add(QStringLiteral("V4"), FieldType::BCD, 4);
  ds.CreateDataSet();
  for (const auto &c : casos) {
    ds.Append();
    Field &f = ds.FieldByName(QStringLiteral("V%1").arg(c.casas));
    f.SetAsFloat(c.valor);
    EXPECT_EQ(f.AsString(), QString::fromUtf8(c.texto)) << c.valor << " em " << c.casas << " casas";
    ds.Cancel();
  }
}

// The writers of many values take the display texts as bytes, formatted straight into their
// buffer: the same texts a grid shows, whatever the type, format or stored bytes.
TEST(ClientDataSet, DisplayTextAsBytesIsTheGridsText) {
  struct Caso {
    FieldType tipo;
    int tamanho;
    QString formato;
    QVariant valor;  // a QByteArray goes in raw (SetAsBytes)
    QString texto;   // as the grid shows it
  };
  const QString acento = QStringLiteral("Ribeirão \"Preto\"");
  const Caso casos[] = {
      {FieldType::Integer, 0, {}, -2147483647, QStringLiteral("-2147483647")},
      {FieldType::LargeInt, 0, {}, Q_INT64_C(-9223372036854775807), QStringLiteral("-9223372036854775807")},
      {FieldType::BCD, 2, {}, -0.05, QStringLiteral("-0,05")},
      {FieldType::BCD, 4, {}, 1200.5, QStringLiteral("1200,5")},
      {FieldType::BCD, 2, {}, 0, QStringLiteral("0")},
      {FieldType::BCD, 2, QStringLiteral("###,###,##0.00"), 1234567.8, QStringLiteral("1.234.567,80")},
      {FieldType::Float, 0, {}, 1.0 / 3, QStringLiteral("0,333333333333333")},
      {FieldType::Float, 0, {}, 1e20, QStringLiteral("1E20")},
      {FieldType::Float, 0, {}, -0.00001234, QStringLiteral("-1,234E-5")},
      {FieldType::Float, 0, QStringLiteral("0.00;(0.00);'zero'"), -2.675, QStringLiteral("(2,67)")},
      {FieldType::Float, 0, QStringLiteral("0.00;(0.00);'zero'"), 0.001, QStringLiteral("zero")},
      {FieldType::Float, 0, QStringLiteral("#,##0.00 'R$ ção'"), 2.675, QStringLiteral("2,67 R$ ção")},
      {FieldType::Currency, 0, {}, -1234.5, QStringLiteral("-R$ 1.234,50")},
      {FieldType::Date, 0, {}, 46106.0, QStringLiteral("25/03/2026")},
      {FieldType::Date, 0, {}, -700.0, QStringLiteral("29/01/1898")},
      {FieldType::Date, 0, QStringLiteral("dddd, d 'de' mmmm"), 46106.0, QStringLiteral("quarta-feira, 25 de março")},
      {FieldType::Time, 0, {}, 0.5 + 1.0 / 86400, QStringLiteral("12:00:01")},
      {FieldType::DateTime, 0, {}, 46106.0, QStringLiteral("25/03/2026")},
      {FieldType::DateTime, 0, {}, 46106.75, QStringLiteral("25/03/2026 18:00:00")},
      {FieldType::DateTime, 0, QStringLiteral("hh:nn am/pm"), 46106.75, QStringLiteral("06:00 pm")},
      {FieldType::Boolean, 0, {}, true, QStringLiteral("True")},
      {FieldType::String, 40, {}, acento, acento},
      {FieldType::Memo, 0, {}, QStringLiteral("😀 emoji"), QStringLiteral("😀 emoji")},
      // A binary value: its bytes in hexadecimal, whether or not they read as UTF-8 (bytes that are
      // not, a leading byte-order mark, a NUL, a quote).
      {FieldType::Blob, 0, {}, QByteArray("a\xC3(b\xED\xA0\x80"), QStringLiteral("61C32862EDA080")},
      {FieldType::Blob, 0, {}, QByteArray("\xEF\xBB\xBFx"), QStringLiteral("EFBBBF78")},
      {FieldType::Blob, 0, {}, QByteArray("x\xEF\xBF\xBE"), QStringLiteral("78EFBFBE")},
      {FieldType::Blob, 0, {}, QByteArray("\xFF\x00\xFE\x22", 4), QStringLiteral("FF00FE22")},
      {FieldType::Blob, 0, {}, QByteArray(""), QString()},
  };
  ClientDataSet ds;
  int n = 0;
  for (const Caso &c : casos) ds.FieldDefs().Add(QStringLiteral("F%1").arg(n++), c.tipo, c.tamanho);
  ds.FieldDefs().Add(QStringLiteral("NULO"), FieldType::Float);
  ds.FieldDefs().Add(QStringLiteral("PROPRIO"), FieldType::Integer);
  ds.CreateDataSet();
  ds.FieldByName(QStringLiteral("PROPRIO")).OnGetText = [](const Field &f, bool) {
    return QStringLiteral("nº %1").arg(f.AsInteger());
  };
  ds.Append();
  n = 0;
  for (const Caso &c : casos) {
    Field &f = ds.Fields(n++);
    f.DisplayFormat = c.formato;
    if (c.valor.typeId() == QMetaType::QByteArray)
      f.SetAsBytes(c.valor.toByteArray());
    else
      f.SetValue(c.valor);
  }
  ds.FieldByName(QStringLiteral("PROPRIO")).SetAsInteger(7);
  ds.Post();

  for (int i = 0; i < ds.FieldCount(); ++i) {
    const QString esperado = i < n ? casos[i].texto : i == n ? QString() : QStringLiteral("nº 7");
    EXPECT_EQ(ds.DisplayTextAt(0, i), esperado) << "field " << i;
    QByteArray bytes("antes;");  // appended after what the buffer holds
    ds.AppendDisplayTextAt(bytes, 0, i);
    EXPECT_EQ(bytes, "antes;" + esperado.toUtf8()) << "field " << i;
  }
  // Several threads may read the stored fields; not one drawn by OnGetText, nor during an edit.
  std::vector<int> armazenados;
  for (int i = 0; i <= n; ++i) armazenados.push_back(i);
  EXPECT_TRUE(ds.PrepareConcurrentDisplay(armazenados));
  EXPECT_FALSE(ds.PrepareConcurrentDisplay({ds.FieldByName(QStringLiteral("PROPRIO")).Index()}));
  ds.Edit();
  EXPECT_FALSE(ds.PrepareConcurrentDisplay({0}));
  ds.Cancel();
}

// A run of one field's texts (how exports read a column) is the texts of its records one by one,
// each where the run says it begins: every type and mask, nulls in the first 64 rows and past them,
// fields drawn or calculated per record, records outside the view, a filter, an index and the
// record being edited.
TEST(ClientDataSet, DisplayTextsOfARunAreEachRecordsText) {
  struct Coluna {
    FieldType tipo;
    int tamanho;
    QString formato;
    std::function<QVariant(int)> valor;  // of record i; a QByteArray goes in raw
  };
  const Coluna colunas[] = {
      {FieldType::Integer, 0, {}, [](int i) { return i * 37 - 500; }},
      {FieldType::SmallInt, 0, {}, [](int i) { return i % 300 - 150; }},
      {FieldType::LargeInt, 0, {}, [](int i) { return qlonglong(i) * Q_INT64_C(-30000000007); }},
      {FieldType::BCD, 2, {}, [](int i) { return (i * 37 - 5000) / 100.0; }},
      {FieldType::BCD, 2, QStringLiteral("###,###,##0.00"), [](int i) { return i * 12345.67; }},
      {FieldType::Float, 0, {}, [](int i) { return (i - 150) / 7.0; }},
      {FieldType::Float, 0, QStringLiteral("0.00;(0.00);'zero'"), [](int i) { return (i % 5 - 2) * 1.005; }},
      {FieldType::Float, 0, QStringLiteral("#,##0.00 'R$ ção'"), [](int i) { return i * 1e5 + 0.125; }},
      {FieldType::Currency, 0, {}, [](int i) { return (150 - i) * 10.5; }},
      {FieldType::Date, 0, {}, [](int i) { return 46106.0 + i * 3; }},
      {FieldType::Date, 0, QStringLiteral("dddd, d 'de' mmmm"), [](int i) { return 46106.0 - i; }},
      {FieldType::Time, 0, {}, [](int i) { return i / 300.0; }},
      {FieldType::DateTime, 0, {}, [](int i) { return 46106.0 + i / 4.0; }},
      {FieldType::DateTime, 0, QStringLiteral("hh:nn am/pm"), [](int i) { return 46106.0 + i / 24.0; }},
      {FieldType::Boolean, 0, {}, [](int i) { return i % 3 == 0; }},
      {FieldType::String, 40, {}, [](int i) { return QStringLiteral("Ribeirão \"%1\"").arg(i); }},
      {FieldType::FixedChar, 3, {}, [](int i) { return QString::number(i % 1000); }},
      {FieldType::Memo, 0, {}, [](int i) { return QStringLiteral("😀\r\n").repeated(i % 4) + QString::number(i); }},
      {FieldType::Blob, 0, {},
       [](int i) { return i % 2 ? QByteArray("a\xC3(b") + QByteArray::number(i) : QByteArray("\xEF\xBB\xBF") + QByteArray::number(i); }},
  };
  const int tipos = int(std::size(colunas));
  constexpr int kRegistros = 300;

  ClientDataSet grupos;
  grupos.FieldDefs().Add(QStringLiteral("G"), FieldType::Integer);
  grupos.FieldDefs().Add(QStringLiteral("NOME_G"), FieldType::String, 20);
  grupos.CreateDataSet();
  for (int g = 0; g < 10; ++g) grupos.AppendRecord({g, QStringLiteral("grupo %1").arg(g)});

  ClientDataSet ds;
  for (int k = 0; k < tipos; ++k)
    ds.FieldDefs().Add(QStringLiteral("F%1").arg(k), colunas[k].tipo, colunas[k].tamanho);
  ds.FieldDefs().Add(QStringLiteral("GRUPO"), FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("PROPRIO"), FieldType::Integer);
  ds.AddCalculatedField(QStringLiteral("DOBRO"), FieldType::Integer);
  ds.AddLookupField(QStringLiteral("NOME_GRUPO"), FieldType::String, 20, QStringLiteral("GRUPO"), &grupos,
                    QStringLiteral("G"), QStringLiteral("NOME_G"));
  ds.OnCalcFields = [](ClientDataSet &d) {
    const Field &c = d.FieldByName(QStringLiteral("F0"));
    if (!c.IsNull()) d.FieldByName(QStringLiteral("DOBRO")).SetAsInteger(c.AsInteger() * 2);
  };
  ds.CreateDataSet();
  ds.FieldByName(QStringLiteral("PROPRIO")).OnGetText = [](const Field &f, bool) {
    return QStringLiteral("nº %1").arg(f.AsInteger());
  };
  for (int k = 0; k < tipos; ++k) ds.FieldByName(QStringLiteral("F%1").arg(k)).DisplayFormat = colunas[k].formato;
  for (int i = 0; i < kRegistros; ++i) {
    ds.Append();
    for (int k = 0; k < tipos; ++k) {
      if ((i + k) % 7 == 0) continue;  // a null in every column, its place moving from column to column
      Field &f = ds.FieldByName(QStringLiteral("F%1").arg(k));
      const QVariant v = colunas[k].valor(i);
      if (v.typeId() == QMetaType::QByteArray)
        f.SetAsBytes(v.toByteArray());
      else
        f.SetValue(v);
    }
    if (i % 11) ds.FieldByName(QStringLiteral("GRUPO")).SetAsInteger(i % 12);  // 10 and 11: no group
    ds.FieldByName(QStringLiteral("PROPRIO")).SetAsInteger(i);
    ds.Post();
  }
  ds.MergeChangeLog();

  // Each field's run from `primeiro`, `quantos` records, against the texts of the records alone.
  const auto confere = [&](int primeiro, int quantos) {
    for (int campo = 0; campo < ds.FieldCount(); ++campo) ConfereTrecho(ds, campo, primeiro, quantos);
  };
  // Runs over the whole view, at its ends, across the 64th row, and partly outside it.
  const auto confereTrechos = [&] {
    const int n = ds.RecordCount();
    for (const auto &[primeiro, quantos] : std::vector<std::pair<int, int>>{
             {0, n}, {0, 1}, {1, 62}, {63, 2}, {64, 100}, {n - 1, 1}, {n - 3, 10}, {-2, 5}, {7, 0}})
      confere(primeiro, quantos);
  };
  {
    SCOPED_TRACE("natural order");
    confereTrechos();
  }
  // The texts differ from record to record, so a run shifted by one record shows.
  EXPECT_NE(ds.DisplayTextAt(1, 0), ds.DisplayTextAt(2, 0));

  ds.SetFilter(QStringLiteral("GRUPO > 3"));
  ds.SetFiltered(true);
  {
    SCOPED_TRACE("filtered");
    EXPECT_LT(ds.RecordCount(), kRegistros - 100);
    confereTrechos();
  }
  ds.SetIndexFieldNames(QStringLiteral("F16;F0"));  // the fixed text sorts 10 before 2
  {
    SCOPED_TRACE("filtered and indexed");
    confereTrechos();
  }
  ds.SetFiltered(false);
  {
    SCOPED_TRACE("indexed");
    confereTrechos();
  }
  // The record being edited shows its edit buffer, the others what is stored.
  ds.SetRecNo(70);
  const QString guardado = ds.DisplayTextAt(69, 17);
  ds.Edit();
  for (int k = 0; k < tipos; ++k) {
    Field &f = ds.FieldByName(QStringLiteral("F%1").arg(k));
    const QVariant v = colunas[k].valor(1000 + k);
    if (k % 3 == 0)
      f.Clear();
    else if (v.typeId() == QMetaType::QByteArray)
      f.SetAsBytes(v.toByteArray());
    else
      f.SetValue(v);
  }
  ds.FieldByName(QStringLiteral("GRUPO")).SetAsInteger(9);
  {
    SCOPED_TRACE("editing record 69");
    EXPECT_NE(ds.DisplayTextAt(69, 17), guardado);
    confereTrechos();
  }
  ds.Cancel();
}

// The runs write each kind of value on a road of their own (digits put straight, a date's line
// filled in, a decimal's mask grouped by its digit count): at the edges of each road the run's
// texts are still the record's own, and a few are checked as they read.
TEST(ClientDataSet, DisplayTextsOfARunAtTheEdgesOfEachKindOfValue) {
  struct Coluna {
    FieldType tipo;
    int tamanho;
    QString formato;
    std::vector<QVariant> valores;  // strings go to decimals as typed ("," decimals); invalid: null
  };
  const auto texto = [](const char *t) { return QVariant(QString::fromUtf8(t)); };
  const double inf = std::numeric_limits<double>::infinity();
  const Coluna colunas[] = {
      {FieldType::Integer, 0, {}, {0, -1, 9, 10, 99, 100, 2147483647, -2147483647 - 1, 12345678, QVariant()}},
      {FieldType::LargeInt, 0, {}, {qlonglong(0), Q_INT64_C(9223372036854775807), qlonglong(-9223372036854775807LL - 1),
                                    Q_INT64_C(1000000000000000000), Q_INT64_C(-999999999999999999), Q_INT64_C(100000000)}},
      {FieldType::BCD, 0, {}, {texto("0"), texto("-5"), texto("999999999999999999"), texto("-999999999999999999")}},
      {FieldType::BCD, 2, {}, {texto("0"), texto("-0,05"), texto("0,5"), texto("-123,40"), texto("10000000000000"),
                               texto("9999999999999999,99"), texto("-9999999999999999,99")}},
      {FieldType::BCD, 4, {}, {texto("0,0001"), texto("-0,0050"), texto("1200,5"), texto("-9999,9999"), texto("100")}},
      {FieldType::BCD, 2, QStringLiteral("###,###,##0.00"),
       {texto("0"), texto("-0,01"), texto("1234567,8"), texto("-1000"), texto("999,99"), texto("9999999999999,99"),
        texto("99999999999999,99"), texto("-9999999999999999,99"), texto("100000,05"),
        // a group's edge at each count of integer digits, on both signs
        texto("9,99"), texto("10"), texto("-99,9"), texto("100"), texto("-999,99"), texto("1000"), texto("9999,99"),
        texto("-10000"), texto("99999,9"), texto("100000"), texto("-999999,99"), texto("1000000"), texto("99999999"),
        texto("-100000000"), texto("999999999,99"), texto("1000000000"), texto("-0"), texto("0,10")}},
      {FieldType::BCD, 4, QStringLiteral("#,##0"),
       {texto("0"), texto("-1,0050"), texto("1234,5"), texto("0,4999"), texto("999,5"), texto("-999,4999")}},
      {FieldType::BCD, 2, QStringLiteral("0.000"), {texto("0"), texto("-0,01"), texto("12,5"), texto("1234567")}},
      {FieldType::BCD, 2, QStringLiteral("0000.##"), {texto("0"), texto("-0,1"), texto("5"), texto("123456,78")}},
      {FieldType::BCD, 2, QStringLiteral("#,##0.00;(#,##0.00);'zero'"),
       {texto("0"), texto("-1234,5"), texto("1234,5"), texto("-0,01"), texto("-999"), texto("-1000,5"), texto("-0")}},
      {FieldType::Float, 0, {}, {0.0, -0.0, 0.1, -2.675, 1e15, 999999999999999.0, 1e-4, 1.5e-5, 123456789012345.6,
                                 1.0 / 3, 1e20, qQNaN(), inf, -inf, 0.1 + 0.2, 1234.5678, 9007199254740992.0,
                                 -0.005, 45.9 / 3, 1e-300, 2.5e-5 * 4}},
      {FieldType::Date, 0, {}, {46106.0, -700.0, -693593.0, -693594.0, 2958465.0, 2958466.0, 0.0, 46106.0}},
      {FieldType::Date, 0, QStringLiteral("yyyy-mm-dd hh:nn"), {46106.0, 1.0}},
      {FieldType::DateTime, 0, {},
       {46106.0, 46106.0 + 86399999.0 / 86400000, 46106.99999999537, 46106.999999999999, -1.25, -0.5, 0.5,
        2958465.5, 2958464.9999999999, 46106.0 + 1.0 / 86400, 46107.0, 46106.75}},
      {FieldType::DateTime, 0, QStringLiteral("dd/mm/yyyy hh:nn:ss.zzz"),
       {46106.0, 46106.0 + 86399999.0 / 86400000, 46106.5 + 0.0005 / 86400, 12.000000001}},
      {FieldType::DateTime, 0, QStringLiteral("hh:nn dd/mm"), {46106.0, 46106.75}},
      {FieldType::Time, 0, {}, {0.0, 0.5, 0.99999999, 0.999999999999}},
      {FieldType::String, 80, {},
       {texto(""), texto("a"), texto("abcdefgh"), texto("abcdefghijklmnop"), texto("Concessionária \"São João\"; 12345"),
        texto("Observação nº 1 — Ribeirão Preto, São Paulo, 😀 até o fim da linha"), QString(70, u'x'),
        // every length a text's moves choose among, and quotes alone
        texto("ab"), texto("abc"), texto("abcd"), texto("abcdefg"), texto("\""), texto("\"\""), texto("É")}},
      {FieldType::Blob, 0, {}, {QByteArray("a\xC3(b"), QByteArray("\xEF\xBB\xBFx"), QByteArray("ok")}},
      // Days in turn across a leap February's end and a year's, then back and again.
      {FieldType::Date, 0, {}, {45349.0, 45350.0, 45351.0, 45352.0, 45353.0, 45655.0, 45656.0, 45657.0, 45658.0,
                                45352.0, 45353.0, 45325.0, 45326.0, 45327.0, 45328.0, 45329.0, 45330.0}},
      // Doubles that round up to one more integer digit, and their neighbours below.
      {FieldType::Float, 0, {}, {999.995, 999.9999999999995, 999.9999999999994, 99999999999999.95, 9.9999999999999995,
                                 0.99999999999999994, 0.0009999999999999999, 0.00009999999999999999, -999.9999999999995,
                                 -0.0, 1e-5}},
      // Seconds in turn across a minute, an hour and a day, repeated, then back.
      {FieldType::DateTime, 0, {},
       {46106.0 + 59.0 / 86400, 46106.0 + 60.0 / 86400, 46106.0 + 61.0 / 86400, 46106.0 + 61.0 / 86400,
        46106.0 + 3599.0 / 86400, 46106.0 + 3600.0 / 86400, 46106.0 + 86399.0 / 86400, 46107.0,
        46107.0 + 1.0 / 86400, 46106.0 + 61.0 / 86400, 46106.0 + 61.5 / 86400, 46106.0 + 62.0 / 86400}},
      // Decimals of eighteen places: all nines, the least, and zeros that end them.
      {FieldType::BCD, 18, {},
       {texto("0,999999999999999999"), texto("-0,999999999999999999"), texto("0,000000000000000001"),
        texto("-0,100000000000000000"), texto("0,5"), texto("0")}},
      // Large integers in turn across eight digits and more, repeated, with signs.
      {FieldType::LargeInt, 0, {},
       {Q_INT64_C(99999998), Q_INT64_C(99999999), Q_INT64_C(100000000), Q_INT64_C(100000001), Q_INT64_C(100000001),
        Q_INT64_C(1234567899999999), Q_INT64_C(1234567900000000), Q_INT64_C(-1234567900000000),
        Q_INT64_C(-1234567900000001), Q_INT64_C(5), Q_INT64_C(1234567900000007)}},
      // Integers in turn across one digit, two and more, repeated, with signs, back to small ones
      // and past eight digits: the digits above the last two are kept while they repeat.
      {FieldType::Integer, 0, {}, {8, 9, 10, 11, 11, 99, 100, 101, -101, -100, -9, 0, 0, 5, 1099, 1100, 99999999,
                                   100000000, 100000099, 100000100, 7, -2147483647 - 1, 2147483647, 12}},
      {FieldType::LargeInt, 0, {}, {qlonglong(9), qlonglong(10), qlonglong(99), qlonglong(100), qlonglong(-100),
                                    qlonglong(0), qlonglong(199), qlonglong(200), qlonglong(99999999), qlonglong(3)}},
      // Decimals whose digits fill one word of eight and those just past it, plain and masked.
      {FieldType::BCD, 7, {}, {texto("0,1234567"), texto("9,9999999"), texto("10"), texto("-0,0000001"), texto("0"),
                               texto("-1,5"), texto("0,000001")}},
      {FieldType::BCD, 4, {}, {texto("9999,9999"), texto("10000"), texto("-0,0001"), texto("-10000,0001"), texto("0,1")}},
      {FieldType::BCD, 4, QStringLiteral("#,##0.0000"),
       {texto("9999,9999"), texto("-1000"), texto("10000"), texto("-0,0001"), texto("0"), texto("123,45")}},
      {FieldType::BCD, 0, QStringLiteral("000,000"),
       {texto("0"), texto("5"), texto("-12345"), texto("999999"), texto("1000000"), texto("-99999999")}},
      {FieldType::BCD, 2, QStringLiteral("#.##"), {texto("0"), texto("0,5"), texto("-0,05"), texto("123456,78")}},
      // A mask whose decimals leave fewer than eight digits to the mask's own road.
      {FieldType::BCD, 2, QStringLiteral("#,##0.0000000000"),
       {texto("99999,99"), texto("100000"), texto("-100000,01"), texto("0,01"), texto("0"), texto("-99999,99")}},
      // A text kept in a string of its own at row 3 of every 70: runs across it and runs beside it.
      {FieldType::String, 80, {}, [&] {
         std::vector<QVariant> v{texto("curto"), texto("\""), texto(""), QString(256 * 1024 + 1, u'y')};
         for (int i = 0; i < 66; ++i) v.push_back(QString::number(i));
         return v;
       }()},
      // Integers whose hundreds repeat, step up and down by one, go back below them and to none
      // (a one-digit value after others), change sign, then every count of digits.
      {FieldType::Integer, 0, {}, {150, -150, 151, 199, 200, 199, 50, 5, 105, 9, 1999, 1900, 1899, -1, 0, 1, 99, 100,
                                   -99, 12, 999, 1000, 9999, 10000, 99999, 100000, 999999, 1000000, 9999999, 10000000,
                                   99999999, 100000000, 999999999, 1000000000, 2147483647, -2147483647 - 1, 7}},
      {FieldType::LargeInt, 0, {}, [] {
         std::vector<QVariant> v;
         for (qlonglong d = 1, i = 0; i < 19; ++i, d *= 10) {
           v.push_back(d - 1);
           v.push_back(d);
           v.push_back(-d - 3);
         }
         v.push_back(Q_INT64_C(9223372036854775807));
         v.push_back(qlonglong(-9223372036854775807LL - 1));
         return v;
       }()},
      // Timestamps whose day stays and changes: a day first that no line held (-1.5), a month's and a
      // year's last day to their midnights and back, times that round up to the next midnight, nulls
      // between, days before 1900 and after 2100, the range's last day and past it.
      {FieldType::DateTime, 0, {},
       {-1.5, 46112.5, 46112.999988, 46112.99999999999, 46113.25, 46112.75, 46113.0 - 1.0 / 86400, 46113.0, QVariant(),
        46113.5, 46113.5, 46387.99999, 46388.0, 46388.00001, 46387.5, 46387.999999999999, 0.5, 0.25, -0.25, 0.0,
        1.999999999999, 2.0, -36000.3, -36000.1, -36000.3, 73051.5, 73051.999999, 73052.0, 73051.75, 2958464.5,
        2958464.99999999, 2958464.2, 2958465.0, 2958464.7, 2958465.5, 2958464.9999999999, 2958465.5, 2958465.25,
        46112.5}},
      // Their fractions of a second, rounded to the millisecond at a second's, a minute's and a day's end.
      {FieldType::DateTime, 0, QStringLiteral("dd/mm/yyyy hh:nn:ss.zzz"),
       {46112.5 + 0.0005 / 86400, 46112.5 + 0.0014999 / 86400, 46112.5 + 59.9996 / 86400, 46112.5 + 60.0 / 86400,
        46112.99999999, 46112.999999999, 46113.0000001, 46112.9999999, QVariant(), 46112.0000001, 1500.123456789,
        80000.987654321, 46112.5 + 0.0005 / 86400}},
  };
  const int tipos = int(std::size(colunas));
  constexpr int kRegistros = 200;
  ClientDataSet ds;
  for (int k = 0; k < tipos; ++k) {
    FieldDef &d = ds.FieldDefs().Add(QStringLiteral("F%1").arg(k), colunas[k].tipo, colunas[k].tamanho);
    if (d.type == FieldType::BCD && colunas[k].tamanho == 0) d.scale = 0;  // NUMERIC(18,0), as a load defines it
  }
  ds.FieldDefs().Add(QStringLiteral("ORDEM"), FieldType::Integer);
  ds.CreateDataSet();
  for (int k = 0; k < tipos; ++k) ds.Fields(k).DisplayFormat = colunas[k].formato;
  for (int i = 0; i < kRegistros; ++i) {
    ds.Append();
    for (int k = 0; k < tipos; ++k) {
      const auto &vs = colunas[k].valores;
      const QVariant v = vs[size_t(i % int(vs.size()))];
      if (!v.isValid() || i % 13 == 5) continue;  // nulls among the values, before row 64 and past it
      if (v.typeId() == QMetaType::QByteArray)
        ds.Fields(k).SetAsBytes(v.toByteArray());
      else
        ds.Fields(k).SetValue(v);
    }
    ds.FieldByName(QStringLiteral("ORDEM")).SetAsInteger((i * 37) % kRegistros);
    ds.Post();
  }
  ds.MergeChangeLog();
  for (int k = 0; k < tipos; ++k) {
    ConfereTrecho(ds, k, 0, kRegistros);
    ConfereTrecho(ds, k, 3, 100);
  }
  // The same texts written row by row, a cell of each field after the other.
  for (const auto &[primeiro, quantos] : std::vector<std::pair<int, int>>{{0, kRegistros}, {3, 100}, {kRegistros - 1, 1}})
    ConfereLinhas(ds, primeiro, quantos);
  ds.SetIndexFieldNames(QStringLiteral("ORDEM"));  // rows no longer in turn: gathered
  for (int k = 0; k < tipos; ++k) ConfereTrecho(ds, k, 0, kRegistros);
  {
    QByteArray nada;
    EXPECT_FALSE(ds.AppendDisplayRows(nada, {0, 1}, 0, kRegistros, RowLayout{{}, ";", "\n", false}));
    EXPECT_TRUE(nada.isEmpty());
  }
  ds.SetIndexFieldNames(QString());

  // Some texts as they read, worked out by hand.
  const auto run = [&](int campo, int registro) {
    QByteArray b;
    qsizetype inicio = 0;
    ds.AppendDisplayTexts(b, campo, registro, 1, &inicio);
    return QString::fromUtf8(b);
  };
  EXPECT_EQ(run(0, 7), QStringLiteral("-2147483648"));
  EXPECT_EQ(run(1, 2), QStringLiteral("-9223372036854775808"));
  EXPECT_EQ(run(3, 1), QStringLiteral("-0,05"));
  EXPECT_EQ(run(3, 6), QStringLiteral("-9999999999999999,99"));
  EXPECT_EQ(run(4, 1), QStringLiteral("-0,005"));
  EXPECT_EQ(run(5, 0), QStringLiteral("0,00"));
  EXPECT_EQ(run(5, 1), QStringLiteral("-0,01"));
  EXPECT_EQ(run(5, 2), QStringLiteral("1.234.567,80"));
  EXPECT_EQ(run(5, 8), QStringLiteral("100.000,05"));
  EXPECT_EQ(run(5, 19), QStringLiteral("-999.999,99"));
  EXPECT_EQ(run(5, 22), QStringLiteral("-100.000.000,00"));
  EXPECT_EQ(run(5, 24), QStringLiteral("1.000.000.000,00"));
  EXPECT_EQ(run(5, 25), QStringLiteral("0,00"));
  EXPECT_EQ(run(7, 2), QStringLiteral("12,500"));
  EXPECT_EQ(run(8, 1), QStringLiteral("-0000,1"));
  EXPECT_EQ(run(9, 1), QStringLiteral("(1.234,50)"));
  EXPECT_EQ(run(9, 0), QStringLiteral("zero"));
  EXPECT_EQ(run(9, 3), QStringLiteral("(0,01)"));
  EXPECT_EQ(run(9, 12), QStringLiteral("(1.000,50)"));
  EXPECT_EQ(run(10, 1), QStringLiteral("0"));
  EXPECT_EQ(run(10, 17), QStringLiteral("-0,005"));
  EXPECT_EQ(run(10, 39), QStringLiteral("15,3"));
  EXPECT_EQ(run(11, 1), QStringLiteral("29/01/1898"));
  EXPECT_EQ(run(11, 2), QStringLiteral("01/01/0001"));
  EXPECT_EQ(run(11, 4), QStringLiteral("31/12/9999"));
  EXPECT_EQ(run(13, 0), QStringLiteral("25/03/2026"));
  EXPECT_EQ(run(13, 1), QStringLiteral("25/03/2026 23:59:59"));
  EXPECT_EQ(run(13, 2), QStringLiteral("25/03/2026 23:59:59"));
  EXPECT_EQ(run(13, 3), QStringLiteral("26/03/2026"));
  EXPECT_EQ(run(13, 4), QStringLiteral("29/12/1899 06:00:00"));
  EXPECT_EQ(run(14, 1), QStringLiteral("25/03/2026 23:59:59.999"));
  EXPECT_EQ(run(17, 4), QStringLiteral("Concessionária \"São João\"; 12345"));
  EXPECT_EQ(run(19, 2), QStringLiteral("29/02/2024"));
  EXPECT_EQ(run(19, 3), QStringLiteral("01/03/2024"));
  EXPECT_EQ(run(19, 8), QStringLiteral("01/01/2025"));
  const int momentos = tipos - 2;
  EXPECT_EQ(run(momentos, 2), QStringLiteral("31/03/2026 23:59:58"));
  EXPECT_EQ(run(momentos, 3), QStringLiteral("01/04/2026"));
  EXPECT_EQ(run(momentos, 11), QStringLiteral("31/12/2026 23:59:59"));
  EXPECT_EQ(run(momentos, 15), QStringLiteral("01/01/2027"));
  EXPECT_EQ(run(momentos, 27), QStringLiteral("02/01/2100"));
  EXPECT_EQ(run(momentos, 30), QStringLiteral("30/12/9999 23:59:59"));
  EXPECT_EQ(run(momentos, 36), QStringLiteral("31/12/9999 12:00:00"));
  EXPECT_EQ(run(momentos, 37), QStringLiteral("31/12/9999 06:00:00"));
  EXPECT_EQ(run(momentos + 1, 1), QStringLiteral("31/03/2026 12:00:00.001"));
  EXPECT_EQ(run(momentos + 1, 6), QStringLiteral("01/04/2026 00:00:00.008"));
}

// Texts with quotes written in lines read some bytes past each text in one step: texts that end
// exactly where those bytes begin at the small first chunk's edge and a middle chunk's, quotes at
// the start and the end, all quotes, empty texts, nulls between, and a column whose texts are all
// empty (no chunk at all) are each the record's own text, by runs and by rows.
TEST(ClientDataSet, DisplayRowsOfTextsAtTheEdgesOfTheirChunks) {
  const int kPrimeiro = int(detail::Blocks::kSmallBytes - detail::TextArena::kReadable);
  const int kMeio = int(detail::Blocks::kMiddleBytes - detail::TextArena::kReadable);
  const QString inicio = QString::fromUtf8("\"início\"");  // 9 bytes
  std::vector<QVariant> textos{inicio, QString(), QStringLiteral("\"\"\"\""),
                               QStringLiteral("\"%1\"").arg(QString(kPrimeiro - 13 - 2, u'a')),  // to the edge
                               QStringLiteral("\""), QString(kMeio - 1, u'"'),                      // to the next
                               QStringLiteral("x\""), QVariant(), QStringLiteral("\"fim")};
  for (int i = 0; i < 40; ++i) textos.push_back(QStringLiteral("\"%1\"").arg(QString(i, i % 3 ? u'b' : u'"')));
  ClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("OBS"), FieldType::String, 100000);
  ds.FieldDefs().Add(QStringLiteral("VAZIO"), FieldType::String, 10);
  ds.FieldDefs().Add(QStringLiteral("N"), FieldType::Integer);
  ds.CreateDataSet();
  for (size_t i = 0; i < textos.size(); ++i) {
    ds.Append();
    if (textos[i].isValid()) ds.Fields(0).SetValue(textos[i]);
    ds.Fields(1).SetAsString(QString());
    ds.Fields(2).SetAsInteger(int(i));
    ds.Post();
  }
  ds.MergeChangeLog();
  const int n = int(textos.size());
  ASSERT_EQ(ds.DisplayTextAt(3, 0).toUtf8().size(), kPrimeiro - 13);
  ASSERT_EQ(ds.DisplayTextAt(5, 0).size(), kMeio - 1);
  for (int c = 0; c < 2; ++c) ConfereTrecho(ds, c, 0, n);
  for (const auto &[primeiro, quantos] : std::vector<std::pair<int, int>>{{0, n}, {3, 4}, {n - 1, 1}})
    ConfereLinhas(ds, primeiro, quantos);
}

// A masked decimal keeps the text of its whole part while the values after it share it, and
// writes their decimals alone: each cell is still the record's own text, over stretches whose
// whole part repeats and changes (a running amount, a step of cents), crossing zero both ways and
// the edge of eight digits, with nulls among them, on every mask's kind of section, scale and
// decimals ('0's past the scale, a section of its own for zero and for negatives, optional
// decimals, places of '0's, no groups, four and seven decimals).
TEST(ClientDataSet, DisplayTextsOfMaskedDecimalsWhoseWholePartRepeats) {
  struct Coluna {
    int escala;
    QString formato;
  };
  const Coluna colunas[] = {
      {2, QStringLiteral("###,###,##0.00")},        {2, QStringLiteral("#,##0.00;(#,##0.00);'zero'")},
      {2, QStringLiteral("0.000")},                 {2, QStringLiteral("#,##0.0000000000")},
      {2, QStringLiteral("#.##")},                  {2, QStringLiteral("000000.00")},
      {1, QStringLiteral("#,##0.0")},               {4, QStringLiteral("#,##0.0000")},
      {7, QStringLiteral("0.0000000")},             {3, QStringLiteral("#,##0.00")},
      {2, QStringLiteral("#,##0.00;-#,##0.00 'D'")}, {0, QStringLiteral("#,##0")},
  };
  // Stored values (the decimal times 10^scale) in stretches: a step of a few units across zero,
  // repeats, the edge of 10^8 and far past it, the extremes of eighteen digits; then a stretch
  // whose whole part changes every row (after which none is kept for a few thousand values) and
  // a long one of small steps, where whole parts are kept again.
  std::vector<std::int64_t> valores;
  for (std::int64_t v = -2600; v <= 2600; v += 37) valores.push_back(v);
  for (std::int64_t v = 1000; v >= -1000; v -= 3) valores.push_back(v);
  for (int i = 0; i < 200; ++i) valores.push_back(99999900 + i);
  for (int i = 0; i < 200; ++i) valores.push_back(-99999900 - i);
  for (int i = 0; i < 40; ++i) valores.push_back(i % 4 < 2 ? 123456 : -123456);
  for (int i = 0; i < 40; ++i) valores.push_back(i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : -1);
  for (const std::int64_t v : {Q_INT64_C(999999999999999999), Q_INT64_C(-999999999999999999), Q_INT64_C(123456789012),
                               Q_INT64_C(99999999), Q_INT64_C(100000000), Q_INT64_C(9999999), Q_INT64_C(10000000)})
    valores.push_back(v);
  for (std::int64_t v = 12345600; v < 12345600 + 2000; v += 7) valores.push_back(v);
  for (int i = 0; i < 300; ++i) valores.push_back(std::int64_t(i) * 123457 % 2000003 - 1000000);
  for (std::int64_t v = -23100; v < -23100 + 11 * 4500; v += 11) valores.push_back(v);
  const int n = int(valores.size());
  // The stored value as a decimal's text ("," decimals) of the given scale.
  const auto decimal = [](std::int64_t v, int escala) {
    const std::uint64_t a = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
    QString t = QString::number(a).rightJustified(escala + 1, u'0');
    if (escala > 0) t.insert(t.size() - escala, u',');
    return v < 0 ? QStringLiteral("-") + t : t;
  };
  ClientDataSet ds;
  const int tipos = int(std::size(colunas));
  for (int k = 0; k < tipos; ++k) {
    FieldDef &d = ds.FieldDefs().Add(QStringLiteral("F%1").arg(k), FieldType::BCD, colunas[k].escala);
    d.scale = colunas[k].escala;
  }
  ds.CreateDataSet();
  for (int k = 0; k < tipos; ++k) ds.Fields(k).DisplayFormat = colunas[k].formato;
  for (int i = 0; i < n; ++i) {
    ds.Append();
    for (int k = 0; k < tipos; ++k) {
      if ((i + k) % 29 == 3) continue;  // nulls amid the stretches
      ds.Fields(k).SetValue(decimal(valores[size_t(i)], colunas[k].escala));
    }
    ds.Post();
  }
  ds.MergeChangeLog();
  for (int k = 0; k < tipos; ++k) {
    ConfereTrecho(ds, k, 0, n);
    ConfereTrecho(ds, k, 5, n - 300);
  }
  for (const auto &[primeiro, quantos] : std::vector<std::pair<int, int>>{{0, n}, {7, n - 7}, {n - 1, 1}})
    ConfereLinhas(ds, primeiro, quantos);
  // Some texts as they read, worked out by hand: a whole part kept across rows and the row after it.
  const auto texto = [&](int campo, int registro) { return ds.DisplayTextAt(registro, campo); };
  int i = 0;
  while (valores[size_t(i)] != 27) ++i;  // -0,10, then 0,27, 0,64, 1,01, 1,38
  EXPECT_EQ(texto(1, i - 1), QStringLiteral("(0,10)"));
  EXPECT_EQ(texto(0, i), QStringLiteral("0,27"));
  EXPECT_EQ(texto(0, i + 1), QStringLiteral("0,64"));
  EXPECT_EQ(texto(0, i + 2), QStringLiteral("1,01"));
  EXPECT_EQ(texto(2, i + 3), QStringLiteral("1,380"));
  EXPECT_EQ(texto(3, i + 3), QStringLiteral("1,3800000000"));
  EXPECT_EQ(texto(10, i - 1), QStringLiteral("-0,10 D"));
}

// A row's doubles are written in their line: each cell is the character road's text of its value
// (FloatToStrF, 15 digits, general), over pieces of rows, between other columns and last in the
// line, with nulls among them. Stretches of short decimals, one value in eight of them another kind
// (a neighbour either side, a full mantissa, the edges of the short road: 1E11, four decimals,
// 1E15, and values whose text has an exponent or is not a number), and stretches of full
// mantissas, which go by the column's run. Beside them a double whose mask writes a quote, which
// the line's own road for prepared texts doubles.
TEST(ClientDataSet, DisplayRowsWriteEachDoubleAsTheCharacterRoadsText) {
  std::uint64_t x = 0x2545F4914F6CDD1Dull;
  const auto sorteio = [&x] {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    return x * 0x2545F4914F6CDD1Dull;
  };
  const double bordas[] = {0.0, -0.0, 0.5, -0.5, 0.1 + 0.2, 45.9 / 3, 1e11, 99999999999.9999, -99999999999.9999,
                           99999999999.99995, 1e15, 1e15 - 1, 0.0001, -0.0001, 0.00005, 1e-5, 1234.5678, 100.01,
                           0.0999, 1e10 + 0.0001, 1.0 / 3, 1e20, 1e-300, 5e-324, 9007199254740993.0,
                           std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), qQNaN()};
  constexpr std::uint64_t kPotencias[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000,
                                          1000000000, 10000000000};
  std::vector<double> valores;
  // Past the 8,320 doubles of a column's first two blocks: pieces of rows across the edge, the piece
  // before it of full mantissas (rows 7,900 to 8,149) and the piece across it of short decimals.
  for (int i = 0; i < 9000; ++i) {
    const std::uint64_t r = sorteio();
    double v = double((r >> 8) % kPotencias[1 + (r >> 3) % 10]) / std::pow(10.0, int(r % 5));  // below 1E10
    if (r >> 63) v = -v;
    const double inteira = (double(r % 100000) - 50000) / 7.0;
    if (i >= 2400 && i < 3000) {
      // A stretch of whole parts kept from row to row (a rate, as the row writer keeps their text):
      // its decimals, its sign and its places changing, and a value not short now and then.
      constexpr double kFracoes[] = {0, 0.5, 0.25, 0.125, 0.0001, 0.9999, 0.1};
      v = double(i / 9 % 13 == 0 ? 0 : i / 9 * 37) + kFracoes[i % std::size(kFracoes)];
      if (i / 4 % 3 == 1) v = -v;
      if (i % 23 == 0) v = std::nextafter(v, 1e300);
    } else if ((i / 600) % 3 == 2 || (i >= 7900 && i < 8150))  // a stretch of full mantissas
      v = i % 3 == 0 ? std::nextafter(v, 1e300) : i % 3 == 1 ? std::nextafter(v, -1e300) : inteira;
    else if (i % 8 == 5)
      v = i % 3 == 0 ? std::nextafter(v, 1e300) : i % 3 == 1 ? std::nextafter(v, -1e300) : inteira;
    else if (i % 8 == 6)
      v = bordas[size_t(i / 8) % std::size(bordas)];
    valores.push_back(v);
  }
  const int n = int(valores.size());
  ClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("ID"), FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("V"), FieldType::Float);
  ds.FieldDefs().Add(QStringLiteral("NOME"), FieldType::String, 20);
  ds.FieldDefs().Add(QStringLiteral("W"), FieldType::Float);
  ds.FieldDefs().Add(QStringLiteral("POL"), FieldType::Float);
  ds.CreateDataSet();
  // Inches: a text from the field's own mask, with a quote to double.
  const QString polegadas = QStringLiteral("0.0'\"'");
  ds.Fields(4).DisplayFormat = polegadas;
  const auto nulo = [](int i, int campo) { return (i + campo) % 11 == 3; };
  for (int i = 0; i < n; ++i) {
    ds.Append();
    ds.Fields(0).SetAsInteger(i);
    if (!nulo(i, 1)) ds.Fields(1).SetValue(valores[size_t(i)]);
    ds.Fields(2).SetValue(QStringLiteral("a\"b%1").arg(i % 7));
    if (!nulo(i, 3)) ds.Fields(3).SetValue(-valores[size_t(n - 1 - i)]);
    ds.Fields(4).SetValue(i / 4.0);
    ds.Post();
  }
  ds.MergeChangeLog();
  const auto texto = [](double v) {
    QByteArray t;
    runtime::AppendFloatToStrF(t, v, runtime::TFloatFormat::ffGeneral, 15, 0);
    return t;
  };
  // Field k's text at row i, its quotes doubled or not.
  const auto celula = [&](int k, int i, bool dobra) -> QByteArray {
    switch (k) {
      case 0: return QByteArray::number(i);
      case 1: return nulo(i, 1) ? QByteArray() : texto(valores[size_t(i)]);
      case 2: return dobra ? QByteArray("a\"\"b") + QByteArray::number(i % 7) : QByteArray("a\"b") + QByteArray::number(i % 7);
      case 3: return nulo(i, 3) ? QByteArray() : texto(-valores[size_t(n - 1 - i)]);
      default: {
        const QByteArray t = runtime::FormatFloat(polegadas, i / 4.0).toUtf8();
        return dobra ? QByteArray(t).replace("\"", "\"\"") : t;
      }
    }
  };
  // Every field; and the doubles with the integers alone, whose storage's blocks end elsewhere, so
  // that nothing but the doubles' own storage cuts a piece at their blocks' edge.
  for (const std::vector<int> &campos : {std::vector<int>{0, 1, 2, 3, 4}, std::vector<int>{1, 0}})
    for (const auto &[primeiro, quantos] : std::vector<std::pair<int, int>>{{0, n}, {5, n - 300}, {n - 1, 1}}) {
      SCOPED_TRACE(QStringLiteral("%1 fields, rows from %2, %3 records").arg(campos.size()).arg(primeiro).arg(quantos).toStdString());
      for (const RowLayout &layout : {RowLayout{"\"", "\";\"", "\"\r\n", true}, RowLayout{{}, ";", "\n", false}}) {
        QByteArray linhas;
        ASSERT_TRUE(ds.AppendDisplayRows(linhas, campos, primeiro, quantos, layout));
        QByteArray esperado;
        for (int i = primeiro; i < primeiro + quantos; ++i) {
          esperado += layout.first;
          for (size_t c = 0; c < campos.size(); ++c)
            esperado += (c ? layout.between : QByteArray()) + celula(campos[c], i, layout.doubleQuotes);
          esperado += layout.last;
        }
        ASSERT_EQ(linhas.size(), esperado.size());
        // The first line that differs, not the whole block.
        for (qsizetype de = 0; de < esperado.size();) {
          const qsizetype fim = esperado.indexOf('\n', de) + 1;
          ASSERT_EQ(linhas.mid(de, fim - de), esperado.mid(de, fim - de));
          de = fim;
        }
      }
    }
}

// Texts typed in are valid UTF-8 and a run copies them as they are; bytes stored as they came (a
// binary value's) are shown as their hexadecimal digits, as the record-by-record text shows them,
// from the first such bytes on, in the column they went to and in a copy of it.
TEST(ClientDataSet, DisplayTextsOfARunCheckTheBytesThatCameUnchecked) {
  ClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("NOTA"), FieldType::Blob);
  ds.FieldDefs().Add(QStringLiteral("NOME"), FieldType::String, 20);
  ds.CreateDataSet();
  const QString solto = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");  // a surrogate alone
  for (int i = 0; i < 80; ++i)
    ds.AppendRecord({i % 3 ? QStringLiteral("São 😀 %1").arg(i) : solto, QStringLiteral("Ribeirão %1").arg(i)});
  ds.MergeChangeLog();
  ConfereTrecho(ds, 0, 0, 80);
  ConfereTrecho(ds, 1, 0, 80);
  QByteArray limpo;
  std::vector<qsizetype> inicios(80);
  ds.AppendDisplayTexts(limpo, 0, 0, 80, inicios.data());
  EXPECT_TRUE(QUtf8StringView(limpo).isValidUtf8());

  ds.Append();
  ds.FieldByName(QStringLiteral("NOTA")).SetAsBytes(QByteArray("x\xC3(\xFF\xED\xA0\x80"));
  ds.Post();
  ds.Append();
  ds.FieldByName(QStringLiteral("NOTA")).SetAsString(QStringLiteral("ok"));
  ds.Post();
  ds.MergeChangeLog();
  ConfereTrecho(ds, 0, 0, 82);
  const auto texto = [](const ClientDataSet &d, int registro) {
    QByteArray b;
    qsizetype inicio = 0;
    d.AppendDisplayTexts(b, 0, registro, 1, &inicio);
    return QString::fromUtf8(b);
  };
  EXPECT_EQ(texto(ds, 80), QStringLiteral("78C328FFEDA080"));
  EXPECT_EQ(texto(ds, 81), QStringLiteral("6F6B"));

  ClientDataSet copia;
  copia.CopyDataFrom(ds);
  ConfereTrecho(copia, 0, 0, 82);
  EXPECT_EQ(texto(copia, 80), texto(ds, 80));
}

TEST(ClientDataSet, DecimalAmountsOutOfRangeAreRefusedByFieldName) {
  ClientDataSet ds;
  Fill(ds);
  Field &limite = ds.FieldByName(QStringLiteral("LIMITE"));
  ds.Edit();
  // Two decimals in 64 bits hold up to 92233720368547758,07; past that the value once wrapped.
  limite.SetAsString(QStringLiteral("-92233720368547758,07"));
  EXPECT_EQ(limite.AsString(), QStringLiteral("-92233720368547758,07"));
  for (const QVariant &v : {QVariant(QStringLiteral("999999999999999999")), QVariant(QStringLiteral("-99999999999999999")),
                            QVariant(QStringLiteral("92233720368547758,075")), QVariant(1e19), QVariant(qQNaN()),
                            QVariant(qlonglong(99999999999999999))}) {
    SCOPED_TRACE(v.toString().toStdString());
    try {
      limite.SetValue(v);
      FAIL() << "accepted as " << limite.AsString().toStdString();
    } catch (const DataError &e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Valor '%1' fora da faixa do campo 'LIMITE'").arg(v.toString()));
    }
  }
  EXPECT_EQ(limite.AsString(), QStringLiteral("-92233720368547758,07"));  // the refused values changed nothing
  EXPECT_THROW(limite.SetAsString(QStringLiteral("12a")), DataError);
  ds.Cancel();
}

TEST(ClientDataSet, StatesRefuseWritesOutsideEditAndCheckRequiredFields) {
  ClientDataSet ds(QStringLiteral("cdsRevendas"));
  Fill(ds);
  EXPECT_THROW(ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("x")), DataError);
  ds.Append();
  ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Sem código"));
  try {
    ds.Post();
    FAIL();
  } catch (const DataError &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Campo 'CODIGO' precisa ter um valor"));
  }
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  ds.Cancel();
  EXPECT_EQ(ds.RecordCount(), 5);
  ClientDataSet closed;
  EXPECT_THROW(closed.First(), DataError);
  EXPECT_THROW(ds.Fields(0).SetAsInteger(1), DataError);
}

TEST(ClientDataSet, ChangeLogKeepsOriginalsUntilMergedOrCancelled) {
  ClientDataSet ds;
  Fill(ds);
  ds.Locate(QStringLiteral("CODIGO"), 2);
  ds.Edit();
  ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Bravo Novo"));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).OldValue().toString(), QStringLiteral("bravo Veículos"));
  ds.Post();
  ds.Edit();  // a second edit keeps the first original
  ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Bravo Mais Novo"));
  ds.Post();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).OldValue().toString(), QStringLiteral("bravo Veículos"));
  EXPECT_EQ(ds.RecordUpdateStatus(), UpdateStatus::Modified);
  ds.Locate(QStringLiteral("CODIGO"), 4);
  ds.Delete();
  ds.Insert();  // before the current record (now 5)
  ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(9);
  ds.Post();
  EXPECT_EQ(Codes(ds), (QList<int>{1, 2, 3, 9, 5}));
  EXPECT_EQ(ds.ChangeCount(), 3);

  ds.CancelUpdates();
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(Codes(ds), (QList<int>{1, 2, 3, 4, 5}));  // the deleted record is back in its place
  ds.Locate(QStringLiteral("CODIGO"), 2);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("bravo Veículos"));

  ds.Edit();
  ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Mantido"));
  ds.Post();
  ds.MergeChangeLog();
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).OldValue().toString(), QStringLiteral("Mantido"));

  ds.SetLogChanges(false);
  ds.Delete();
  EXPECT_EQ(ds.ChangeCount(), 0);
  EXPECT_EQ(ds.RecordCount(), 4);
}

TEST(ClientDataSet, FiltersInThePlatformsExpressionForms) {
  ClientDataSet ds;
  Fill(ds);
  struct Case {
    const char *filter;
    unsigned options;
    QList<int> codes;
  } cases[] = {
      {"UF = 'SP'", 0, {1, 3, 5}},
      {"CODIGO = 2", 0, {2}},
      {"UF = 'SP' AND ATIVO = TRUE", 0, {1, 3}},
      {"(UF = 'RJ') or (LIMITE > 500)", 0, {1, 2, 5}},
      {"NOT (UF = 'SP')", 0, {2, 4}},
      {"LIMITE IS NULL", 0, {2}},
      {"DESDE IS NOT NULL", 0, {1, 3, 4}},
      {"DESDE >= '01/01/2020'", 0, {1, 3}},
      {"NOME = 'bravo*'", 0, {2}},
      {"NOME = 'BRAVO*'", FilterCaseInsensitive, {2}},
      {"NOME = 'bravo*'", FilterNoPartialCompare, {}},
      {"NOME LIKE '%Car%'", 0, {3, 5}},
      {"CODIGO IN (1, 4, 7)", 0, {1, 4}},
      {"UPPER(NOME) = 'DELTA AUTOS'", 0, {4}},
      {"[NOME] <> 'Carro Bom' and CODIGO < 4", 0, {1, 2}},
      {"NOME = 'D''Ávila'", 0, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.filter);
    ds.SetFilterOptions(c.options);
    ds.SetFilter(QString::fromUtf8(c.filter));
    ds.SetFiltered(true);
    EXPECT_EQ(Codes(ds), c.codes);
    EXPECT_EQ(ds.RecordCount(), c.codes.size());
  }
  ds.SetFiltered(false);
  EXPECT_EQ(ds.RecordCount(), 5);
  EXPECT_THROW(ds.SetFilter(QStringLiteral("UF = ")), DataError);
  EXPECT_THROW(ds.SetFilter(QStringLiteral("NAO_EXISTE = 1")), DataError);

  // A record that stops passing the filter when posted leaves the view.
  ds.SetFilterOptions(0);
  ds.SetFilter(QStringLiteral("UF = 'SP'"));
  ds.SetFiltered(true);
  ds.First();
  ds.Edit();
  ds.FieldByName(QStringLiteral("UF")).SetAsString(QStringLiteral("PR"));
  ds.Post();
  EXPECT_EQ(Codes(ds), (QList<int>{3, 5}));
  ds.OnFilterRecord = [](ClientDataSet &d) { return d.FieldByName(QStringLiteral("CODIGO")).AsInteger() > 3; };
  ds.SetFiltered(true);
  EXPECT_EQ(Codes(ds), (QList<int>{5}));
}

TEST(ClientDataSet, LocateAndLookup) {
  ClientDataSet ds;
  Fill(ds);
  EXPECT_TRUE(ds.Locate(QStringLiteral("UF;ATIVO"), QVariantList{QStringLiteral("SP"), false}));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 5);
  EXPECT_FALSE(ds.Locate(QStringLiteral("NOME"), QStringLiteral("carro")));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 5);  // not found: cursor stays
  EXPECT_TRUE(ds.Locate(QStringLiteral("NOME"), QStringLiteral("carro"), CaseInsensitive | PartialKey));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 3);
  EXPECT_TRUE(ds.Locate(QStringLiteral("CODIGO"), QStringLiteral("4")));  // text against an integer
  EXPECT_TRUE(ds.Locate(QStringLiteral("LIMITE"), QVariant()));            // null finds null
  EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 2);
  EXPECT_TRUE(ds.Locate(QStringLiteral("DESDE"), QStringLiteral("15/08/2021")));
  EXPECT_EQ(ds.Lookup(QStringLiteral("CODIGO"), 4, QStringLiteral("NOME")).toString(), QStringLiteral("Delta Autos"));
  EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 3);  // Lookup does not move
  EXPECT_FALSE(ds.Lookup(QStringLiteral("CODIGO"), 40, QStringLiteral("NOME")).isValid());
  EXPECT_THROW(ds.Locate(QStringLiteral("UF;ATIVO"), QStringLiteral("SP")), DataError);
}

TEST(ClientDataSet, IndexesOrderTheViewAndKeepItOrderedOnPost) {
  ClientDataSet ds;
  Fill(ds);
  ds.SetIndexFieldNames(QStringLiteral("UF;NOME"));
  EXPECT_EQ(Codes(ds), (QList<int>{4, 2, 3, 1, 5}));  // MG, RJ, SP by name (accents after plain letters)
  ds.AddIndex(QStringLiteral("IDX_LIMITE"), QStringLiteral("LIMITE"), IxDescending);
  ds.SetIndexName(QStringLiteral("IDX_LIMITE"));
  EXPECT_EQ(Codes(ds), (QList<int>{5, 1, 3, 4, 2}));  // nulls first, reversed: last
  ds.Locate(QStringLiteral("CODIGO"), 4);
  ds.Edit();
  ds.FieldByName(QStringLiteral("LIMITE")).SetAsFloat(5000);
  ds.Post();
  EXPECT_EQ(ds.RecNo(), 2);  // the cursor follows the record to its new place
  EXPECT_EQ(Codes(ds), (QList<int>{5, 4, 1, 3, 2}));
  ds.AddIndex(QStringLiteral("IDX_CODIGO"), QStringLiteral("CODIGO"), IxPrimary | IxUnique);
  ds.SetIndexName(QStringLiteral("IDX_CODIGO"));
  EXPECT_TRUE(ds.FindKey({3}));
  ds.Append();
  ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(3);
  EXPECT_THROW(ds.Post(), DataError);  // key violation
  ds.Cancel();
  EXPECT_THROW(ds.SetIndexFieldNames(QStringLiteral("NAO_EXISTE")), DataError);
}

// Records of equal keys stand in their natural order, and a post keeps it so: a record whose key
// did not change stays where it was (a walk that edits records meets each once, either way), and
// one whose key changed lands among its equals where a fresh sort of the view puts it, also after
// an Insert between others and a delete.
TEST(ClientDataSet, EqualKeysKeepTheirNaturalOrderOnPost) {
  struct Caso {
    const char *campos;
    unsigned opcoes;
  };
  for (const Caso &c : {Caso{"UF", 0}, Caso{"UF", IxDescending}, Caso{"ATIVO", 0}, Caso{"ATIVO;UF", IxDescending}}) {
    SCOPED_TRACE(std::string(c.campos) + (c.opcoes ? " desc" : ""));
    ClientDataSet ds;
    Fill(ds);
    ds.AddIndex(QStringLiteral("IDX"), QString::fromLatin1(c.campos), c.opcoes);
    ds.SetIndexName(QStringLiteral("IDX"));
    const auto resorted = [&ds] {
      QList<int> antes = Codes(ds);  // as the posts left the view; then ordered afresh
      ds.SetIndexName(QString());
      ds.SetIndexName(QStringLiteral("IDX"));
      return std::make_pair(antes, Codes(ds));
    };
    const QList<int> ordem = Codes(ds);
    for (const bool paraTras : {false, true}) {
      int visitas = 0;
      for (paraTras ? ds.Last() : ds.First(); !(paraTras ? ds.Bof() : ds.Eof()); paraTras ? ds.Prior() : ds.Next()) {
        const int recNo = ds.RecNo();
        ds.Edit();
        ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Visitado %1").arg(++visitas));
        ds.Post();
        ASSERT_EQ(ds.RecNo(), recNo);
        ASSERT_LE(visitas, 5);
      }
      EXPECT_EQ(visitas, 5);
      EXPECT_EQ(Codes(ds), ordem);
    }
    // Keys that change, a record put between others, one deleted.
    ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 3));
    ds.Edit();
    ds.FieldByName(QStringLiteral("UF")).SetAsString(QStringLiteral("MG"));
    ds.FieldByName(QStringLiteral("ATIVO")).SetAsBoolean(false);
    ds.Post();
    auto [agora, afresco] = resorted();
    EXPECT_EQ(agora, afresco);
    ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 2));
    ds.Insert();
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(6);
    ds.FieldByName(QStringLiteral("UF")).SetAsString(QStringLiteral("SP"));
    ds.FieldByName(QStringLiteral("ATIVO")).SetAsBoolean(true);
    ds.Post();
    std::tie(agora, afresco) = resorted();
    EXPECT_EQ(agora, afresco);
    ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 1));
    ds.Delete();
    for (const int codigo : {4, 5, 6}) {
      ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), codigo));
      ds.Edit();
      ds.FieldByName(QStringLiteral("UF")).SetAsString(QStringLiteral("RJ"));
      ds.FieldByName(QStringLiteral("ATIVO")).SetAsBoolean(codigo != 5);
      ds.Post();
      std::tie(agora, afresco) = resorted();
      EXPECT_EQ(agora, afresco) << codigo;
    }
  }
}

// A unique key is checked against every live record whether its index orders the view, another
// index does, or a filter hides records; the record being edited may keep its own key.
TEST(ClientDataSet, UniqueIndexRefusesADuplicateKeyInEveryView) {
  struct Caso {
    const char *nome;
    bool ativo;
    const char *filtro;
  };
  for (const Caso &c : {Caso{"ativo", true, ""}, Caso{"inativo", false, ""}, Caso{"filtrado", true, "CODIGO <> 3"}}) {
    SCOPED_TRACE(c.nome);
    ClientDataSet ds;
    Fill(ds);
    ds.AddIndex(QStringLiteral("IDX_CODIGO"), QStringLiteral("CODIGO"), IxUnique);
    if (c.ativo) ds.SetIndexName(QStringLiteral("IDX_CODIGO"));
    if (*c.filtro) {
      ds.SetFilter(QString::fromLatin1(c.filtro));
      ds.SetFiltered(true);
    }
    ASSERT_TRUE(ds.Locate(QStringLiteral("CODIGO"), 2));
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Outro"));
    EXPECT_NO_THROW(ds.Post());  // its own key
    ds.Edit();
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(3);  // hidden by the filter in one case
    EXPECT_THROW(ds.Post(), DataError);
    ds.Cancel();
    ds.Append();
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(5);
    EXPECT_THROW(ds.Post(), DataError);
    ds.Cancel();
    ds.Append();
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(6);
    EXPECT_NO_THROW(ds.Post());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 6);
  }
}

TEST(ClientDataSet, BookmarksSurviveReorderingButNotDeletion) {
  ClientDataSet ds;
  Fill(ds);
  ds.Locate(QStringLiteral("CODIGO"), 3);
  const Bookmark b = ds.GetBookmark();
  ds.SetIndexFieldNames(QStringLiteral("NOME"));
  ds.First();
  ds.GotoBookmark(b);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 3);
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(b));
  EXPECT_THROW(ds.GotoBookmark(b), DataError);
}

TEST(ClientDataSet, CalculatedAndLookupFields) {
  ClientDataSet ufs;
  ufs.FieldDefs().Add(QStringLiteral("SIGLA"), FieldType::FixedChar, 2);
  ufs.FieldDefs().Add(QStringLiteral("NOME_UF"), FieldType::String, 30);
  ufs.CreateDataSet();
  ufs.AppendRecord({QStringLiteral("SP"), QStringLiteral("São Paulo")});
  ufs.AppendRecord({QStringLiteral("MG"), QStringLiteral("Minas Gerais")});

  ClientDataSet ds;
  ds.AddCalculatedField(QStringLiteral("DOBRO"), FieldType::Float);
  ds.AddLookupField(QStringLiteral("ESTADO"), FieldType::String, 30, QStringLiteral("UF"), &ufs,
                    QStringLiteral("SIGLA"), QStringLiteral("NOME_UF"));
  int calcs = 0;
  ds.OnCalcFields = [&](ClientDataSet &d) {
    ++calcs;
    if (!d.FieldByName(QStringLiteral("LIMITE")).IsNull())
      d.FieldByName(QStringLiteral("DOBRO")).SetAsFloat(d.FieldByName(QStringLiteral("LIMITE")).AsFloat() * 2);
  };
  Fill(ds);
  EXPECT_EQ(ds.FieldCount(), 8);
  EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("DOBRO")).AsFloat(), 2001);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ESTADO")).AsString(), QStringLiteral("São Paulo"));
  // Their values are worked out on reading: never from several threads at once.
  EXPECT_FALSE(ds.PrepareConcurrentDisplay({ds.FieldByName(QStringLiteral("DOBRO")).Index()}));
  EXPECT_FALSE(ds.PrepareConcurrentDisplay({ds.FieldByName(QStringLiteral("ESTADO")).Index()}));
  ds.Next();  // RJ: no state row, no limit
  EXPECT_TRUE(ds.FieldByName(QStringLiteral("ESTADO")).IsNull());
  EXPECT_TRUE(ds.FieldByName(QStringLiteral("DOBRO")).IsNull());
  // Calculated values follow an edit before it is posted.
  ds.Edit();
  ds.FieldByName(QStringLiteral("UF")).SetAsString(QStringLiteral("MG"));
  ds.FieldByName(QStringLiteral("LIMITE")).SetAsFloat(1.5);
  EXPECT_EQ(ds.FieldByName(QStringLiteral("ESTADO")).AsString(), QStringLiteral("Minas Gerais"));
  EXPECT_DOUBLE_EQ(ds.FieldByName(QStringLiteral("DOBRO")).AsFloat(), 3);
  ds.Post();
  // Filters and indexes may use them.
  ds.SetFilter(QStringLiteral("ESTADO = 'São Paulo'"));
  ds.SetFiltered(true);
  EXPECT_EQ(Codes(ds), (QList<int>{1, 3, 5}));
  EXPECT_THROW(ds.FieldByName(QStringLiteral("DOBRO")).SetAsFloat(1), DataError);  // browse state
  EXPECT_GT(calcs, 0);
}

// The record being edited or inserted is calculated again at every read, and a handler that reads
// other cells as text formats them on the way: the text read is the field's own all the same.
TEST(ClientDataSet, CalculatedTextOfTheEditedRecordWhileTheHandlerFormatsOtherCells) {
  ClientDataSet ds;
  ds.AddCalculatedField(QStringLiteral("DOBRO"), FieldType::Float);
  ds.AddCalculatedField(QStringLiteral("VENCE"), FieldType::Date);
  ds.AddCalculatedField(QStringLiteral("ROTULO"), FieldType::String, 60);
  ds.OnCalcFields = [](ClientDataSet &d) {
    const Field &limite = d.FieldByName(QStringLiteral("LIMITE"));
    const Field &desde = d.FieldByName(QStringLiteral("DESDE"));
    d.FieldByName(QStringLiteral("ROTULO"))
        .SetAsString(d.FieldByName(QStringLiteral("CODIGO")).AsString() + u' ' + limite.DisplayText() + u' ' +
                     desde.AsString());
    if (!limite.IsNull()) d.FieldByName(QStringLiteral("DOBRO")).SetAsFloat(limite.AsFloat() * 2);
    if (!desde.IsNull()) d.FieldByName(QStringLiteral("VENCE")).SetAsDateTime(desde.AsDateTime() + 30);
  };
  Fill(ds);
  ds.FieldByName(QStringLiteral("LIMITE")).DisplayFormat = QStringLiteral("#,##0.00");
  ds.FieldByName(QStringLiteral("DOBRO")).DisplayFormat = QStringLiteral("#,##0.00");
  DataSetModel model(&ds);

  struct Caso {
    const char *campo;
    QString texto, exibido;  // AsString, DisplayText
  };
  const Caso casos[] = {
      {"DOBRO", QStringLiteral("2001"), QStringLiteral("2.001,00")},
      {"VENCE", QStringLiteral("02/03/2020"), QStringLiteral("02/03/2020")},
      {"ROTULO", QStringLiteral("1 1.000,50 01/02/2020"), QStringLiteral("1 1.000,50 01/02/2020")},
  };
  const auto confere = [&](const char *estado) {
    for (const Caso &c : casos) {
      const Field &f = ds.FieldByName(QString::fromLatin1(c.campo));
      EXPECT_EQ(f.AsString(), c.texto) << estado << ' ' << c.campo;
      EXPECT_EQ(f.DisplayText(), c.exibido) << estado << ' ' << c.campo;
      EXPECT_EQ(model.data(model.index(ds.RecNo() - 1, f.Index())).toString(), c.exibido) << estado << ' ' << c.campo;
    }
  };
  confere("browse");
  ds.Edit();
  confere("edit");
  ds.Cancel();
  ds.Append();
  ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(1);
  ds.FieldByName(QStringLiteral("LIMITE")).SetAsFloat(1000.5);
  ds.FieldByName(QStringLiteral("DESDE")).SetAsString(QStringLiteral("01/02/2020"));
  confere("append");
}

TEST(ClientDataSet, EventsRunInThePlatformsOrderAndBeforeEventsCanRefuse) {
  ClientDataSet ds;
  QStringList log;
  auto ev = [&](const char *name) { return [&log, name](ClientDataSet &) { log << QString::fromLatin1(name); }; };
  ds.BeforeOpen = ev("BeforeOpen");
  ds.AfterOpen = ev("AfterOpen");
  ds.BeforeInsert = ev("BeforeInsert");
  ds.OnNewRecord = [&](ClientDataSet &d) {
    log << QStringLiteral("OnNewRecord");
    d.FieldByName(QStringLiteral("ATIVO")).SetAsBoolean(true);  // defaults go here
  };
  ds.AfterInsert = ev("AfterInsert");
  ds.BeforePost = ev("BeforePost");
  ds.AfterPost = ev("AfterPost");
  ds.BeforeEdit = ev("BeforeEdit");
  ds.AfterEdit = ev("AfterEdit");
  ds.BeforeCancel = ev("BeforeCancel");
  ds.AfterCancel = ev("AfterCancel");
  ds.BeforeDelete = ev("BeforeDelete");
  ds.AfterDelete = ev("AfterDelete");
  ds.BeforeScroll = ev("BeforeScroll");
  ds.AfterScroll = ev("AfterScroll");
  ds.BeforeClose = ev("BeforeClose");
  ds.AfterClose = ev("AfterClose");
  ds.FieldDefs().Add(QStringLiteral("CODIGO"), FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("ATIVO"), FieldType::Boolean);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(1);
  ds.Post();
  ds.Edit();
  ds.Cancel();
  ds.First();
  ds.Delete();
  ds.Close();
  EXPECT_EQ(log.join(u','), QStringLiteral(
      "BeforeOpen,AfterOpen,BeforeInsert,OnNewRecord,AfterInsert,BeforePost,AfterPost,BeforeEdit,AfterEdit,"
      "BeforeCancel,AfterCancel,BeforeScroll,AfterScroll,BeforeDelete,AfterDelete,BeforeClose,AfterClose"));

  ds.CreateDataSet();
  ds.BeforePost = [](ClientDataSet &) { throw DataError(QStringLiteral("recusado")); };
  ds.Append();
  ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(2);
  EXPECT_THROW(ds.Post(), DataError);
  EXPECT_EQ(ds.State(), DataSetState::Insert);
  EXPECT_EQ(ds.RecordCount(), 0);
}

TEST(ClientDataSet, CopyDataFromTakesVisibleRowsAsBaseData) {
  ClientDataSet src;
  Fill(src);
  src.FieldByName(QStringLiteral("LIMITE")).DisplayLabel = QStringLiteral("Limite");
  src.SetFilter(QStringLiteral("UF = 'SP'"));
  src.SetFiltered(true);
  src.First();
  src.Edit();
  src.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Em edição"));
  ClientDataSet copy;
  copy.CopyDataFrom(src);
  EXPECT_EQ(Codes(copy), (QList<int>{1, 3, 5}));
  EXPECT_EQ(copy.ChangeCount(), 0);
  EXPECT_EQ(copy.FieldByName(QStringLiteral("LIMITE")).DisplayLabel, QStringLiteral("Limite"));
  copy.First();
  EXPECT_EQ(copy.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Em edição"));
  EXPECT_EQ(copy.FieldByName(QStringLiteral("LIMITE")).AsString(), QStringLiteral("1000,5"));
}

TEST(DataSetModel, FollowsTheDatasetAndShowsDisplayText) {
  ClientDataSet ds;
  Fill(ds);
  ds.FieldByName(QStringLiteral("LIMITE")).DisplayFormat = QStringLiteral("#,##0.00");
  ds.FieldByName(QStringLiteral("LIMITE")).DisplayLabel = QStringLiteral("Limite de crédito");
  ds.FieldByName(QStringLiteral("ATIVO")).Visible = false;
  DataSetModel model(&ds);
  model.SetBatchSize(2);
  EXPECT_EQ(model.columnCount(), 5);
  EXPECT_EQ(model.rowCount(), 2);
  while (model.canFetchMore({})) model.fetchMore({});
  EXPECT_EQ(model.rowCount(), 5);
  QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Limite de crédito"));
  EXPECT_EQ(model.data(model.index(0, 3)).toString(), QStringLiteral("1.000,50"));
  EXPECT_EQ(model.data(model.index(4, 3)).toString(), QStringLiteral("99.999,99"));
  EXPECT_TRUE(model.data(model.index(1, 3)).toString().isEmpty());
  // The roles a view asks together answer as each asked alone; a cell the view cannot have, none.
  const int papeis[] = {Qt::DisplayRole, Qt::EditRole, Qt::TextAlignmentRole, Qt::ToolTipRole};
  for (const QModelIndex &celula : {model.index(0, 0), model.index(1, 3), model.index(4, 1), model.index(2, 4),
                                    QModelIndex()}) {
    std::array<QModelRoleData, 4> juntos{QModelRoleData(papeis[0]), QModelRoleData(papeis[1]),
                                         QModelRoleData(papeis[2]), QModelRoleData(papeis[3])};
    for (QModelRoleData &d : juntos) d.setData(QStringLiteral("antes"));
    model.multiData(celula, juntos);
    for (size_t i = 0; i < juntos.size(); ++i)
      EXPECT_EQ(juntos[i].data(), model.data(celula, papeis[i])) << celula.row() << ',' << celula.column() << ' ' << papeis[i];
  }

  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  ds.Locate(QStringLiteral("CODIGO"), 2);
  ds.Edit();
  ds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Bravo"));
  ds.Post();
  EXPECT_GE(changed.count(), 1);
  EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Bravo"));
  ds.Delete();
  EXPECT_EQ(model.rowCount(), 4);
  ds.AppendRecord({6, QStringLiteral("Fênix")});
  EXPECT_EQ(model.rowCount(), 5);
  EXPECT_EQ(model.data(model.index(4, 1)).toString(), QStringLiteral("Fênix"));

  model.SetEditable(true);
  EXPECT_TRUE(model.setData(model.index(0, 1), QStringLiteral("Ágata")));
  ds.First();
  EXPECT_EQ(ds.FieldByName(QStringLiteral("NOME")).AsString(), QStringLiteral("Ágata"));
  EXPECT_FALSE(model.setData(model.index(0, 0), QStringLiteral("um")));
  EXPECT_FALSE(model.LastError().isEmpty());

  ds.Close();
  EXPECT_EQ(model.rowCount(), 0);
}

TEST(DataSetModel, LetsGoOfADestroyedDataset) {
  DataSetModel model;
  {
    ClientDataSet ds;
    Fill(ds);
    model.SetDataSet(&ds);
    EXPECT_EQ(model.rowCount(), 5);
  }
  EXPECT_EQ(model.DataSet(), nullptr);
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace

// A decimal's exact value, current and from before the change log: 16 and 18 digits and a half
// cent whole, where Value()'s double keeps 15 significant digits; other types as Value() gives them.
// Decimal into decimal goes by its exact text; a decimal into a text or whole-number field, and any
// other field, gets what Value() gave before, and a parameter carries the field's type.
TEST(ClientDataSet, CopiaEParametroPeloValorExato) {
  data::ClientDataSet o, d;
  o.FieldDefs().Add(QStringLiteral("N"), data::FieldType::BCD, 4);
  o.FieldDefs().Add(QStringLiteral("I"), data::FieldType::Integer);
  o.CreateDataSet();
  d.FieldDefs().Add(QStringLiteral("N"), data::FieldType::BCD, 4);
  d.FieldDefs().Add(QStringLiteral("T"), data::FieldType::String, 30);
  d.FieldDefs().Add(QStringLiteral("T2"), data::FieldType::String, 30);
  d.FieldDefs().Add(QStringLiteral("I"), data::FieldType::Integer);
  d.CreateDataSet();
  const char *const casos[] = {"99999999999999,9999", "-12345678901234,5678", "123456789012,3456", "0,005", "15,3", ""};
  data::Field &n = o.FieldByName(QStringLiteral("N"));
  for (const char *c : casos) {
    SCOPED_TRACE(c);
    o.AppendRecord({QString::fromLatin1(c), 7});
    d.Append();
    data::CopyValue(d.FieldByName(QStringLiteral("N")), n);
    data::CopyValue(d.FieldByName(QStringLiteral("T")), n);
    d.FieldByName(QStringLiteral("T2")).SetValue(n.Value());
    data::CopyValue(d.FieldByName(QStringLiteral("I")), o.FieldByName(QStringLiteral("I")));
    d.Post();
    EXPECT_EQ(d.FieldByName(QStringLiteral("N")).AsString(), QString::fromLatin1(c));
    EXPECT_EQ(d.FieldByName(QStringLiteral("N")).IsNull(), *c == 0);
    EXPECT_EQ(d.FieldByName(QStringLiteral("T")).AsString(), d.FieldByName(QStringLiteral("T2")).AsString());
    EXPECT_EQ(d.FieldByName(QStringLiteral("I")).AsInteger(), 7);
    data::Param p(QStringLiteral("N"));
    data::AssignParam(p, n);
    EXPECT_EQ(p.DataType(), data::FieldType::BCD);
    EXPECT_EQ(p.IsNull(), *c == 0);
    if (*c) EXPECT_EQ(p.AsString(), QString::fromLatin1(c));
    data::AssignParam(p, o.FieldByName(QStringLiteral("I")));
    EXPECT_EQ(p.DataType(), data::FieldType::Integer);
    EXPECT_EQ(p.Value(), QVariant(7));
  }
}

TEST(ClientDataSet, ValorExatoDoDecimal) {
  data::ClientDataSet d;
  d.FieldDefs().Add(QStringLiteral("N"), data::FieldType::BCD, 4);
  d.FieldDefs().Add(QStringLiteral("I"), data::FieldType::Integer);
  d.CreateDataSet();
  const struct {
    const char *antes, *depois;
  } casos[] = {{"99999999999999,9999", "-99999999999999,9998"},
               {"123456789012,3456", "0,0050"},
               {"45,9", "15,3"}};
  data::Field &n = d.FieldByName(QStringLiteral("N"));
  for (const auto &c : casos) {
    SCOPED_TRACE(c.antes);
    d.Append();
    n.SetAsString(QString::fromLatin1(c.antes));
    d.FieldByName(QStringLiteral("I")).SetAsInteger(7);
    d.Post();
    EXPECT_FALSE(data::ExactOldValue(n).isValid());  // inserted: nothing before it
    d.MergeChangeLog();
    d.Edit();
    n.SetAsString(QString::fromLatin1(c.depois));
    EXPECT_EQ(data::ExactOldValue(n).toString(), QString::fromLatin1(c.antes));
    EXPECT_EQ(data::ExactValue(n).toString(),
              QString::fromLatin1(c.depois).replace(QStringLiteral("0,0050"), QStringLiteral("0,005")));
    d.Post();
    EXPECT_EQ(data::ExactOldValue(n).toString(), QString::fromLatin1(c.antes));
  }
  EXPECT_EQ(data::ExactValue(d.FieldByName(QStringLiteral("I"))), QVariant(7));
  d.Edit();
  n.Clear();
  EXPECT_FALSE(data::ExactValue(n).isValid());
  d.Cancel();
}

// Inside AfterDelete the cursor stands past the deleted record; DeletedRecord reads the one removed
// for as long as it lives: its values and, for a record changed and not applied, the old ones too.
// Outside a handler of that dataset it finds nothing; a handler that deletes in another dataset
// reads its own record after the inner one; a handler that raises leaves nothing behind.
TEST(ClientDataSet, RegistroExcluidoLidoNoAfterDelete) {
  ClientDataSet ds, outro;
  Fill(ds);
  Fill(outro);
  const Field &codigo = ds.FieldByName(QStringLiteral("CODIGO"));
  const Field &limite = ds.FieldByName(QStringLiteral("LIMITE"));
  EXPECT_FALSE(DeletedRecord(ds).Found());

  QStringList visto;
  bool apagaOutro = false, falha = false;
  ds.AfterDelete = [&](ClientDataSet &d) {
    const QString cursor = d.IsEmpty() ? QStringLiteral("-") : codigo.AsString();
    if (apagaOutro) outro.Delete();  // a delete elsewhere inside this one
    {
      const DeletedRecord removido(d);
      EXPECT_TRUE(removido.Found());
      visto << QStringLiteral("%1 %2>%3 @%4")
                   .arg(codigo.AsString(), ExactOldValue(limite).toString(), ExactValue(limite).toString(), cursor);
    }
    EXPECT_EQ(d.IsEmpty() ? QStringLiteral("-") : codigo.AsString(), cursor);
    if (falha) throw DataError(QStringLiteral("recusado"));
  };
  outro.AfterDelete = [&](ClientDataSet &o) {
    const DeletedRecord removido(o);
    EXPECT_TRUE(removido.Found());
    // The outer delete's record is still there for its own handler, and only for it.
    const DeletedRecord externo(ds);
    EXPECT_TRUE(externo.Found());
    visto << QStringLiteral("outro %1").arg(o.FieldByName(QStringLiteral("CODIGO")).AsString());
  };

  ds.First();
  ds.Edit();
  ds.FieldByName(QStringLiteral("LIMITE")).SetAsString(QStringLiteral("45,90"));
  ds.Post();
  ds.Delete();  // 1, changed from 1000,5 and not applied
  apagaOutro = true;
  ds.Last();
  ds.Delete();  // 5, the last: the cursor goes back to 4
  apagaOutro = false;
  falha = true;
  ds.First();
  EXPECT_THROW(ds.Delete(), DataError);  // 2
  falha = false;
  EXPECT_FALSE(DeletedRecord(ds).Found());
  EXPECT_EQ(codigo.AsInteger(), 3);
  ds.SetLogChanges(false);
  while (!ds.IsEmpty()) ds.Delete();  // 3 and 4 go at once; the last leaves the cursor on none
  EXPECT_EQ(visto.join(QStringLiteral(" | ")),
            "1 1000,5>45,9 @2 | outro 1 | 5 99999,99>99999,99 @4 | 2 > @3 | 3 250>250 @4 | 4 0,1>0,1 @-");
}

namespace {
// A result with the named columns and no row, as a driver hands it over.
class SoColunas final : public Statement {
 public:
  explicit SoColunas(const std::vector<QString> &nomes) : Statement(QStringLiteral("select"), false) {
    for (const QString &n : nomes) cols_.push_back({n, {}, {}, FieldType::Integer});
  }
  void Execute() override {}
  bool IsQuery() const override { return true; }
  long long RowsAffected() const override { return 0; }
  const std::vector<ColumnInfo> &Columns() const override { return cols_; }
  bool Fetch() override { return false; }
  void CloseCursor() override {}
  bool IsNull(int) const override { return true; }
  std::int32_t GetInt32(int) const override { return 0; }
  std::int64_t GetInt64(int) const override { return 0; }
  double GetDouble(int) const override { return 0; }
  TDateTime GetDateTime(int) const override { return 0; }
  bool GetBool(int) const override { return false; }
  std::string_view GetText(int) const override { return {}; }
  QByteArray GetBytes(int) const override { return {}; }

 private:
  std::vector<ColumnInfo> cols_;
};
}  // namespace

// A repeated column name takes the first free suffix, names compared as FieldByName compares
// them (without regard to case, letters beyond ASCII folded too, a Kelvin sign as k); an unnamed
// column is named by its place. Every field is then found by its own name.
TEST(ClientDataSetCarga, NomesRepetidosDoResultadoGanhamSufixoLivre) {
  const std::vector<QString> nomes{QStringLiteral("VALOR_1"), QStringLiteral("VALOR"), QStringLiteral("VALOR"),
                                   QStringLiteral("valor"), QStringLiteral("Valor_1"), QString(), QString(),
                                   QStringLiteral("\u212AM"), QStringLiteral("km"), QStringLiteral("Km_1"),
                                   QString::fromUtf8("AÇÃO"), QString::fromUtf8("ação"), QString::fromUtf8("Ação_1"),
                                   QStringLiteral("COLUNA6")};
  const std::vector<QString> esperados{QStringLiteral("VALOR_1"), QStringLiteral("VALOR"), QStringLiteral("VALOR_2"),
                                       QStringLiteral("valor_3"), QStringLiteral("Valor_1_1"), QStringLiteral("COLUNA6"),
                                       QStringLiteral("COLUNA7"), QStringLiteral("\u212AM"), QStringLiteral("km_1"),
                                       QStringLiteral("Km_1_1"), QString::fromUtf8("AÇÃO"), QString::fromUtf8("ação_1"),
                                       QString::fromUtf8("Ação_1_1"), QStringLiteral("COLUNA6_1")};
  SoColunas st(nomes);
  ClientDataSet ds;
  ds.LoadFromStatement(st);
  ASSERT_EQ(ds.FieldCount(), int(esperados.size()));
  for (int i = 0; i < ds.FieldCount(); ++i) {
    EXPECT_EQ(ds.Fields(i).FieldName(), esperados[size_t(i)]) << i;
    EXPECT_EQ(ds.FindField(esperados[size_t(i)]), &ds.Fields(i)) << i;
  }
}
