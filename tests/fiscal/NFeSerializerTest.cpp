// The serializer object: the export-unit table read from "NT2016-001.csv", the date-time text
// with its UTC offset and the readers' text conversions.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include "fiscal/serializer/uNFeSerializer.h"
#include "tests/fiscal/DespejaNota.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

using namespace uNFeSerializer;
using runtime::EncodeDateTime;

namespace {

// Reaches what a conversion shares, as the readers and writers do.
class SerializerAberto : public TNFeSerializer {
 public:
  using TNFeSerializer::FNota;
  using TNFeSerializer::FormataDataHoraUTC;
  using TNFeSerializer::NT2016001;
  using TNFeSerializer::TNFeSerializer;
};

// ASSERT_TRUE needs a void function and returns from this helper alone, so a caller carries on
// after a failed open. The bytes reach the disk when f is destroyed on return, before a serializer
// looks for the file.
void Grava(const QString &pasta, const QByteArray &bytes) {
  QFile f(pasta + QStringLiteral("/NT2016-001.csv"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The returned table is a value of its own, so it outlives both the serializer, a temporary, and
// the folder, which QTemporaryDir removes on return. A fresh folder per call keeps one table from
// showing up in the next.
QHash<QString, QString> Tabela(const QByteArray &conteudo) {
  QTemporaryDir pasta;
  Grava(pasta.path(), conteudo);
  return SerializerAberto(pasta.path()).NT2016001;
}

}  // namespace

TEST(NFeSerializer, TabelaDeUnidadesDeExportacao) {
  // Header skipped whatever it holds; only lines of exactly two fields count, untrimmed; the
  // later of two equal keys wins; CR LF, LF and CR all end lines.
  const QHash<QString, QString> t = Tabela(
      "87032310;UN;cabecalho\r\n"
      "87032310;UN\r\n"
      "40111000;KG;extra\n"
      "40111000\n"
      "\n"
      "85171231;\r"
      " 84713012;PAR\r\n"
      "87032310;PAR");
  // Traced: 87032310 is first UN, then PAR on the last line, which needs no line end to count.
  // 40111000 appears with three fields and with one, so it is absent. "85171231;" splits into two
  // fields, the second empty, and stays. The space before 84713012 belongs to its key.
  const QHash<QString, QString> esperado = {{QStringLiteral("87032310"), QStringLiteral("PAR")},
                                            {QStringLiteral("85171231"), QString()},
                                            {QStringLiteral(" 84713012"), QStringLiteral("PAR")}};
  EXPECT_EQ(t, esperado);

  // A header with no lines after it and a file of zero bytes both give an empty table, not an
  // error.
  EXPECT_TRUE(Tabela("NCM;UNIDADE\r\n").isEmpty());
  EXPECT_TRUE(Tabela("").isEmpty());

  // A byte-order mark chooses the encoding; without one the file is Windows-1252.
  const QString unidade = QString::fromUtf8("MILHEIRO Ç");
  // The byte C7 is Ç in Windows-1252; the same letter in UTF-8 is the pair C3 87, used in the next
  // check.
  EXPECT_EQ(Tabela("NCM;U\r\n1;MILHEIRO \xc7").value(QStringLiteral("1")), unidade);
  // A hex escape runs on through hexadecimal digits, so the text after \xbf must not begin with
  // 0-9 or A-F. The N of NCM ends it.
  EXPECT_EQ(Tabela("\xef\xbb\xbfNCM;U\r\n1;MILHEIRO \xc3\x87").value(QStringLiteral("1")), unidade);
  // FF FE marks UTF-16 with the low byte first. utf16() gives units in the machine's own order, so
  // the test data matches its mark on a little-endian machine. The length is two bytes per unit.
  QByteArray utf16("\xff\xfe");
  const QString texto = QStringLiteral("NCM;U\r\n1;") + unidade;
  utf16.append(reinterpret_cast<const char *>(texto.utf16()), texto.size() * 2);
  EXPECT_EQ(Tabela(utf16).value(QStringLiteral("1")), unidade);
}

TEST(NFeSerializer, TabelaLidaSoNaCriacao) {
  QTemporaryDir pasta;
  SerializerAberto antes(pasta.path());  // no file yet: empty, without a message
  EXPECT_TRUE(antes.NT2016001.isEmpty());
  // The file arrives after the first object was made. That object keeps its empty table, while a
  // new one over the same folder finds UN, so a changed file needs a new serializer.
  Grava(pasta.path(), "NCM;U\n87032310;UN\n");
  EXPECT_TRUE(antes.NT2016001.isEmpty());
  EXPECT_EQ(SerializerAberto(pasta.path()).NT2016001.value(QStringLiteral("87032310")), u"UN");
}

TEST(NFeSerializer, TabelaIlegivelImpedeACriacao) {
  QTemporaryDir pasta;
  // A folder under the table's name exists but cannot be read as a file. That separates this case
  // from the missing file, which gives an empty table without an exception.
  ASSERT_TRUE(QDir(pasta.path()).mkdir(QStringLiteral("NT2016-001.csv")));
  EXPECT_THROW(SerializerAberto{pasta.path()}, runtime::Exception);
}

TEST(NFeSerializer, DataHoraComFusoSempreComSinal) {
  struct Caso {
    TDateTime valor;
    int fuso;
    const char *esperado;
  };
  // The offset is written beside the clock time and does not shift it: 14:05:09 with -3 stays
  // 14:05:09. The 870 milliseconds are cut, not rounded up to 10 seconds. Zero is written +00:00,
  // not Z, and a one-digit offset is padded to two.
  const Caso casos[] = {
      {EncodeDateTime(2024, 5, 1, 14, 5, 9, 870), -3, "2024-05-01T14:05:09-03:00"},
      {EncodeDateTime(2024, 12, 31, 23, 59, 59), -3, "2024-12-31T23:59:59-03:00"},
      {EncodeDateTime(2024, 1, 2, 0, 0, 0), -10, "2024-01-02T00:00:00-10:00"},
      {EncodeDateTime(2024, 1, 2, 3, 4, 5), 0, "2024-01-02T03:04:05+00:00"},
      {EncodeDateTime(2024, 1, 2, 3, 4, 5), 3, "2024-01-02T03:04:05+03:00"},
  };
  for (const Caso &c : casos) {
    EXPECT_EQ(FormataDataHoraUTC(c.valor, c.fuso), QLatin1String(c.esperado));
    // The serializer's own form takes the offset of the model under conversion.
    QTemporaryDir pasta;
    SerializerAberto s(pasta.path());
    uNotaFiscalEletronicaObj::TNotaFiscalEletronica nota;
    nota.TimeZone = c.fuso;
    // The member form gets its offset through this pointer, so it has to be set before the call.
    // The test keeps ownership of nota, which lives until the iteration ends.
    s.FNota = &nota;
    EXPECT_EQ(s.FormataDataHoraUTC(c.valor), QLatin1String(c.esperado));
  }
  QTemporaryDir pasta;
  // No model was set here, so there is no offset to write, and the call throws instead of choosing
  // one.
  EXPECT_THROW(SerializerAberto(pasta.path()).FormataDataHoraUTC(0), runtime::Exception);
}

TEST(NFeSerializer, ConversoesDeLeituraNuncaFalham) {
  const int maximo = std::numeric_limits<int>::max(), minimo = std::numeric_limits<int>::min();
  // Leading spaces and a plus sign are accepted; trailing spaces and hexadecimal forms are not.
  // One past the largest int, 2147483648, gives 0 and is not clamped to 2147483647.
  const std::pair<const char *, int> inteiros[] = {
      {"12", 12}, {"  -7", -7}, {"+5", 5}, {"2147483647", maximo}, {"-2147483648", minimo},
      {"2147483648", 0}, {"99999999999999999999", 0}, {"1.5", 0}, {"12 ", 0}, {"$10", 0},
      {"0x10", 0}, {"abc", 0}, {"", 0}, {"-", 0}};
  for (auto [texto, esperado] : inteiros)
    EXPECT_EQ(LeInteiro(QString::fromLatin1(texto)), esperado) << texto;
  // The second argument is what comes back for unreadable text; the calls above leave it out and
  // get 0.
  EXPECT_EQ(LeInteiro(QStringLiteral("x"), 9), 9);

  // The point is the decimal mark and an exponent is read, so -2.25e2 is -225. A comma makes the
  // whole text unreadable, both as decimal mark and as thousands separator.
  const std::pair<const char *, double> decimais[] = {
      {"1.5", 1.5}, {"-2.25e2", -225}, {"0.0000000001", 1e-10}, {"7", 7},
      {"1,5", 0}, {"1,000.50", 0}, {"abc", 0}, {"", 0}};
  for (auto [texto, esperado] : decimais)
    EXPECT_DOUBLE_EQ(LeDecimal(QString::fromLatin1(texto)), esperado) << texto;

  // The offset in the text is dropped without conversion: 14:05:09-03:00 gives 14:05:09. A
  // fraction is read as a fraction, so .8 is 800 milliseconds, not 8. Seconds may be missing but
  // minutes may not, and 24:00:00 is refused.
  const std::pair<const char *, TDateTime> datasHoras[] = {
      {"2024-05-01T14:05:09-03:00", EncodeDateTime(2024, 5, 1, 14, 5, 9)},
      {"2024-05-01T14:05:09.870+00:00", EncodeDateTime(2024, 5, 1, 14, 5, 9, 870)},
      {"2024-05-01T14:05:09.8", EncodeDateTime(2024, 5, 1, 14, 5, 9, 800)},
      {"2024-05-01T14:05", EncodeDateTime(2024, 5, 1, 14, 5, 0)},
      {"2024-05-01 08:00:00", EncodeDateTime(2024, 5, 1, 8, 0, 0)},
      {"2024-05-01", EncodeDateTime(2024, 5, 1, 0, 0, 0)},
      {"2024-13-01T10:00:00", 0},
      {"2024-02-30", 0},
      {"2024-05-01T24:00:00", 0},
      {"2024-05-01T10:60:00", 0},
      {"2024-05-01T10", 0},
      {"01/05/2024", 0},
      {"", 0}};
  for (auto [texto, esperado] : datasHoras)
    EXPECT_DOUBLE_EQ(LeDataHora(QString::fromLatin1(texto)), esperado) << texto;

  // LeData is stricter than LeDataHora: a date followed by a time gives 0 here, while LeDataHora
  // takes a bare date as midnight. Empty text and an impossible date both give 0, so the result
  // does not tell them apart.
  const std::pair<const char *, TDateTime> datas[] = {
      {"2024-05-01", EncodeDateTime(2024, 5, 1, 0, 0, 0)},
      {"2024-05-01T10:00:00", 0},
      {"2024-02-30", 0},
      {"2024-05", 0},
      {"", 0}};
  for (auto [texto, esperado] : datas)
    EXPECT_DOUBLE_EQ(LeData(QString::fromLatin1(texto)), esperado) << texto;
}

// A document read and written again gives its times back in its issue's offset, whatever zone
// the model held before the reading: the same instants its issuer wrote.
TEST(NFeSerializer, LidaEEscritaNoFusoDaEmissao) {
  const struct {
    const char *arquivo, *fuso;
  } casos[] = {
      {"fixtures/nfe400/autopecas-interestadual.xml", "-04:00"},
      {"fixtures/nfe400/autopecas-interestadual.xml", "-02:00"},
      {"fixtures/nfe310/autopecas-interestadual.xml", "-05:00"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(std::string(c.arquivo) + " " + c.fuso);
    // The closing tag is part of the searched text, so the offset changes in these two elements
    // alone and their clock times stay as they were.
    const QString xml = despejo::LeFixture(QString::fromLatin1(c.arquivo))
                            .replace(QStringLiteral("-03:00</dhEmi>"), QString::fromLatin1(c.fuso) + QStringLiteral("</dhEmi>"))
                            .replace(QStringLiteral("-03:00</dhSaiEnt>"), QString::fromLatin1(c.fuso) + QStringLiteral("</dhSaiEnt>"));
    // The first section takes what follows the opening tag and the second cuts it at the next tag,
    // leaving the bare date-time with its offset.
    const QString dhEmi = xml.section(QStringLiteral("<dhEmi>"), 1).section(u'<', 0, 0);
    const QString dhSaiEnt = xml.section(QStringLiteral("<dhSaiEnt>"), 1).section(u'<', 0, 0);
    // Guards the setup: were the fixture's offset not -03:00, the replacement would do nothing and
    // the test would compare unchanged text.
    ASSERT_TRUE(dhEmi.endsWith(QLatin1String(c.fuso)));
    uNotaFiscalEletronicaObj::TNotaFiscalEletronica nota;
    nota.TimeZone = -3;  // the installation's own zone, set before the reading
    QString erro, escrito;
    ASSERT_FALSE(TNFeSerializer().XMLToNota(xml, nota, erro)) << erro.toStdString();
    // The first three characters hold the sign and the hours: "-04:00" gives "-04", which is -4.
    // It differs from the -3 set before, so the value must come from the document.
    EXPECT_EQ(nota.TimeZone, QString::fromLatin1(c.fuso).left(3).toInt());
    // A second serializer does the writing, so the offset can reach it through nota alone, not
    // through something the reader kept.
    TNFeSerializer().NotaToXML(nota, escrito, erro);
    EXPECT_TRUE(escrito.contains(QStringLiteral("<dhEmi>") + dhEmi + QStringLiteral("</dhEmi>"))) << escrito.toStdString();
    EXPECT_TRUE(escrito.contains(QStringLiteral("<dhSaiEnt>") + dhSaiEnt + QStringLiteral("</dhSaiEnt>")));
  }
  // A 2.00 document has dates without an offset: the model's zone stays.
  uNotaFiscalEletronicaObj::TNotaFiscalEletronica nota;
  nota.TimeZone = -3;
  QString erro;
  ASSERT_FALSE(TNFeSerializer().XMLToNota(despejo::LeFixture(QStringLiteral("fixtures/nfe200/tributos-itens.xml")),
                                          nota, erro));
  EXPECT_EQ(nota.TimeZone, -3);
}
