// The text layout writer: the column text of a record (pads, implied decimals, defaults, cuts),
// lookups and the layout description, files with a separator, the payroll layout's line against
// a Windows-1252 golden file, and a failed write that leaves the older file in place.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "modules/functions/LayoutTXT.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

using LayoutTXT::TColuna;
using LayoutTXT::TLayoutTxt;

namespace {

// A one-record dataset with a field V of the given type holding the value (null when invalid).
struct Registro {
  // Text fields get a size of 20, wide enough for the strings used below; other types take 0
  // because their type fixes the width. Post leaves the dataset on the new record, so the tests
  // can read Fields(0) without moving the cursor.
  data::ClientDataSet ds;
  Registro(data::FieldType tipo, const QVariant &valor) {
    ds.FieldDefs().Add(QStringLiteral("V"), tipo, data::IsTextType(tipo) ? 20 : 0);
    ds.CreateDataSet();
    ds.Append();
    if (valor.isValid()) ds.Fields(0).SetValue(valor);
    ds.Post();
  }
};

// A file that cannot be opened gives a marker text instead of an empty array, so a comparison can
// tell a missing file from one that exists and is empty.
QByteArray Le(const QString &arquivo) {
  QFile f(arquivo);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

}  // namespace

// Each case builds a column and a one-record dataset and checks the text of that single field,
// with no file and no separator involved. The case name goes into the failure message, as the
// cases share one expectation.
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
  // With a pad, a Float is written with two implied decimals: 12.5 becomes 1250 and then 00001250
  // at width 8, and the default 3.5 becomes 000350 at width 6. An Integer is not scaled, so the
  // default 7 gives 0007. The text is filled on the left, and a longer pad is cut at its left end:
  // "ab" before 7 at width 4 gives bab7. A value wider than the column keeps its left end instead,
  // so 123456 at width 4 gives 1234.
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
      {"valor mais largo que a coluna", FieldType::Integer, 123456, 4, "0", QString(), QStringLiteral("1234")},
      {"curto sem pad não completa", FieldType::String, QStringLiteral("AB"), 5, "", QString(), QStringLiteral("AB")},
      {"default texto sem pad", FieldType::String, QVariant(), 5, "", QStringLiteral("N/D"), QStringLiteral("N/D")},
      {"default float com pad", FieldType::Float, 0.0, 6, "0", 3.5, QStringLiteral("000350")},
      {"default inteiro com pad", FieldType::Integer, QVariant(), 4, "0", 7, QStringLiteral("0007")},
      {"pad de dois caracteres", FieldType::Integer, 7, 4, "ab", QString(), QStringLiteral("bab7")},
      {"data sem pad", FieldType::Date, runtime::EncodeDate(2025, 3, 12), 10, "", QString(), QStringLiteral("12/03/2025")},
  };
  for (const Caso &c : casos) {
    Registro r(c.tipo, c.valor);
    const TColuna col(QStringLiteral("T"), QStringLiteral("V"), c.tamanho, c.padrao, QString::fromUtf8(c.pad));
    EXPECT_EQ(TLayoutTxt::FormataValorColuna(col, &r.ds.Fields(0)), c.esperado) << c.nome;
  }
  // A column whose field the dataset lacks takes its default.
  const TColuna semCampo(QStringLiteral("T"), QStringLiteral("X"), 3, QString(), QStringLiteral("0"));
  // A null field pointer stands for the lacking field. The default is empty here, so only the pad
  // is left and it fills the three positions.
  EXPECT_EQ(TLayoutTxt::FormataValorColuna(semCampo, nullptr), "000");
  // CompletaTamanho only fills up to the width and returns longer text whole. The cut to the
  // column width seen in the cases above belongs to FormataValorColuna.
  EXPECT_EQ(TLayoutTxt::CompletaTamanho(QStringLiteral("ABCDE"), 3, QStringLiteral("0")), "ABCDE");
}

TEST(LayoutTXT, ColunasEncadeadasBuscasEDescricao) {
  LayoutTXT::ILayoutTXTPtr l = LayoutTXT::CriaLayoutTXT(QStringLiteral(";"));
  // AddColuna returns the layout itself, so calls can be chained; the order of the calls fixes the
  // IDs, starting at 0.
  l->AddColuna(QStringLiteral("Competência"), QStringLiteral("usuario"), 6, QStringLiteral("0"))
      .AddColuna(QStringLiteral("Tipo"), QStringLiteral("TP"), 1, QString(), QStringLiteral("F"));
  // This has to be an ASSERT, because the next line dereferences the result.
  ASSERT_NE(l->ColunaPorFieldName(QStringLiteral("USUARIO")), nullptr);
  EXPECT_EQ(l->ColunaPorFieldName(QStringLiteral("USUARIO"))->NomeColuna, "Competência");
  // The lookup ignores case for accented letters too, here Ê against ê, and returns the same
  // column object as the lookup by position.
  EXPECT_EQ(l->ColunaPorNomeColuna(QStringLiteral("COMPETÊNCIA")), l->ColunaPorID(0));
  EXPECT_EQ(l->ColunaPorID(1)->ValorDefault.toString(), "F");
  // Two columns have the IDs 0 and 1, so 2 and -1 lie just outside the range on either side; both
  // give null and do not throw.
  EXPECT_EQ(l->ColunaPorID(2), nullptr);
  EXPECT_EQ(l->ColunaPorID(-1), nullptr);
  EXPECT_EQ(l->ColunaPorFieldName(QStringLiteral("NADA")), nullptr);
  // The description uses the singular for a width of 1 and the plural for 6, and ends each line
  // with CR LF.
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
  // Neither column has a pad, so the width of 5 only limits the text and does not fill it. That is
  // why the file holds 1;2 with no blanks, and the separator stands between columns but not after
  // the last one.
  l->AddColuna(QStringLiteral("A"), QStringLiteral("A"), 5, QString()).AddColuna(QStringLiteral("B"), QStringLiteral("B"), 5, QString());

  QTemporaryDir dir;
  // Neither novo nor sub exists yet, so the writer has to create both levels before it can open
  // the file.
  const QString arquivo = dir.filePath(QStringLiteral("novo/sub/mov.txt"));
  EXPECT_TRUE(l->GeraArquivo(&ds, arquivo));
  EXPECT_EQ(Le(arquivo), QByteArray("1;2\r\n3;4\r\n"));
  // The writer moves the caller's own cursor and leaves it at the end, without returning to the
  // first record.
  EXPECT_TRUE(ds.Eof());

  // No extension: refused before anything is created.
  const QString semExtensao = dir.filePath(QStringLiteral("outra/mov"));
  // A try block is used instead of EXPECT_THROW because the message has to be checked as well as
  // the type.
  try {
    l->GeraArquivo(&ds, semExtensao);
    ADD_FAILURE() << "sem extensão";
  } catch (const runtime::Exception &e) {
    EXPECT_EQ(e.Message(), "Arquivo inválido!");
  }
  // The folder outra would be the first thing created for this path, so its absence shows that the
  // name is checked before the disk is touched.
  EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("outra"))).exists());

  // Missing or empty datasets give false and write nothing into an open file.
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  EXPECT_FALSE(l->GeraArquivo(nullptr, buffer));
  // The columns stay defined and only the records go, so this reaches the empty case and not the
  // missing one above.
  ds.EmptyDataSet();
  EXPECT_FALSE(l->GeraArquivo(&ds, buffer));
  EXPECT_TRUE(buffer.data().isEmpty());
}

TEST(LayoutTXT, FalhaAoGravarNaoDeixaMeioArquivo) {
  data::ClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("A"), data::FieldType::Integer);
  ds.CreateDataSet();
  ds.AppendRecord({1});
  // Braces are needed: with parentheses the compiler would read this line as the declaration of a
  // function.
  TLayoutTxt l{QString()};
  l.AddColuna(QStringLiteral("A"), QStringLiteral("A"), 3, QStringLiteral("0"));
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("mov.txt"));
  // The old content differs from the row the layout would write, so a replaced or truncated file
  // cannot pass the comparison below.
  QFile antigo(arquivo);
  ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
  antigo.write("antigo\r\n");
  antigo.close();
  // The dataset closes under the writer: the old file stays whole and no temporary is left.
  ds.AfterScroll = [](data::ClientDataSet &d) {
    // With a single record, Eof becomes true when the writer steps past it. The exception
    // therefore comes in the middle of the run, after a row was available and not before the first
    // one.
    if (d.Eof()) throw runtime::Exception(QStringLiteral("falhou"));
  };
  EXPECT_THROW(l.GeraArquivo(&ds, arquivo), runtime::Exception);
  EXPECT_EQ(Le(arquivo), QByteArray("antigo\r\n"));
  // One file in the folder means the target alone: a temporary left beside it would make the count
  // 2.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(LayoutTXT, LinhaDaFolhaDePagamentoIgualAoArquivoDeReferencia) {
  using data::FieldType;
  data::ClientDataSet ds;
  // The order matters, since AppendRecord fills the fields by position; a field moved here must
  // move in both records below.
  const std::pair<const char *, FieldType> campos[] = {
      {"USUARIO", FieldType::Integer},        {"EMPRESA", FieldType::Integer},
      {"REVENDA", FieldType::Integer},        {"TP_PESSOA", FieldType::String},
      {"COD_PGTO", FieldType::Integer},       {"COMPETENCIA", FieldType::String},
      {"VERBA", FieldType::Integer},          {"DT_LANCAMENTO", FieldType::Date},
      {"COD_LOTACAO", FieldType::String},     {"COD_CENTRO_CUSTO", FieldType::String},
      {"CP_REFERENCIA", FieldType::Float},    {"VALOR_COMISSAO", FieldType::Float},
  };
  for (const auto &[nome, tipo] : campos)
    ds.FieldDefs().Add(QString::fromLatin1(nome), tipo, data::IsTextType(tipo) ? 30 : 0);
  ds.CreateDataSet();
  // This record leaves TP_PESSOA and COD_LOTACAO null to reach the defaults, and its cost centre
  // has a ç, whose byte in Windows-1252 differs from its UTF-8 form.
  ds.AppendRecord({1234, 1, 2, QVariant(), 1, QStringLiteral("202503"), 101, runtime::EncodeDate(2025, 3, 12),
                   QVariant(), QStringLiteral("Peças e Serviços"), 1.5, 1234.5});
  // The second record fills the two fields that were null above and has a zero reference, so the
  // file also covers those columns with a value and a Float of 0.
  ds.AppendRecord({77, 3, 14, QStringLiteral("F"), 2, QStringLiteral("202503"), 9, runtime::EncodeDate(2025, 3, 31),
                   QStringLiteral("12"), QStringLiteral("ADM"), 0.0, 80.0});

  LayoutTXT::ILayoutTXTPtr l = LayoutTXT::CriaLayoutTXTPavreno();
  // ID 11 is the last of twelve columns, which the null at 12 confirms.
  EXPECT_EQ(l->ColunaPorID(11)->NomeColuna, "Campo de Valor");
  EXPECT_EQ(l->ColunaPorID(12), nullptr);
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("folha.txt"));
  ASSERT_TRUE(l->GeraArquivo(&ds, arquivo));
  const QString referencia =
      qEnvironmentVariable("QELVADI_SOURCE_DIR") + QStringLiteral("/tests/modules/fixtures/folha_pavreno.txt");
  // Checked first so that a wrong source folder is reported with its path and not as a difference
  // in content.
  ASSERT_TRUE(QFile::exists(referencia)) << referencia.toStdString();
  // The comparison is by bytes, so encoding, padding and line ends all have to match.
  EXPECT_EQ(Le(arquivo), Le(referencia));
}
