// The export writers: CSV and HTML against golden files, values that read back as written, an
// .xlsx read by a real spreadsheet reader, and the temporary file that never replaces a good one.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <sys/resource.h>

#include "common/export/Exportacao.h"
#include "common/export/TabelaDataSet.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Provider.h"
#include "platform/runtime/DateTime.h"
#include "tests/support/TestDatabase.h"

using namespace Exportacao;

namespace {

// Columns "Código" (number), "Nome" (text), "Data" (date); the rows hold the awkward texts.
class TTabelaTeste : public TTabelaExportacao {
 public:
  std::vector<QString> titulos{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("Data")};
  std::vector<std::vector<QString>> textos;
  std::vector<std::vector<double>> valores;
  bool concorrente = false;  // may be read from several threads
  int falhaNaLinha = -1;     // reading this row throws
  std::shared_ptr<std::mutex> m = std::make_shared<std::mutex>();  // shared by copies
  mutable std::set<std::thread::id> leitores;  // the threads that read cells
  // When set, this thread's first read waits (a few seconds at most) for a read by another
  // thread: that the rows are shared among threads does not hang on the scheduler's turns.
  std::thread::id esperaOutro;
  mutable bool esperou = false;
  std::shared_ptr<std::condition_variable> lido = std::make_shared<std::condition_variable>();
  // When set, the first cell of each row it names takes this long to read: blocks of uneven cost.
  std::function<bool(int)> lenta;
  std::chrono::microseconds atraso{0};

  int Colunas() const override { return int(titulos.size()); }
  int Linhas() const override { return int(textos.size()); }
  QString Titulo(int c) const override { return titulos[size_t(c)]; }
  QString Texto(int l, int c) const override {
    if (l == falhaNaLinha) throw EExportacao(QStringLiteral("falha ao ler a linha"));
    if (c == 0 && lenta && lenta(l)) std::this_thread::sleep_for(atraso);
    {
      std::unique_lock lk(*m);
      const auto eu = std::this_thread::get_id();
      leitores.insert(eu);
      if (eu != esperaOutro) {
        lido->notify_all();
      } else if (!esperou) {
        esperou = true;
        lido->wait_for(lk, std::chrono::seconds(5), [&] { return leitores.size() > 1; });
      }
    }
    return textos[size_t(l)][size_t(c)];
  }
  bool PreparaLeituraConcorrente() const override { return concorrente; }
  TTipoColuna Tipo(int c) const override {
    return c == 0 ? TTipoColuna::Numero : c == 2 ? TTipoColuna::DataHora : TTipoColuna::Texto;
  }
  QString FormatoPlanilha(int c) const override {
    return c == 0 ? QStringLiteral("#,##0.00") : c == 2 ? QStringLiteral("dd/mm/yyyy") : QString();
  }
  bool Nulo(int l, int c) const override { return textos[size_t(l)][size_t(c)].isEmpty(); }
  double Valor(int l, int c) const override { return valores[size_t(l)][size_t(c)]; }
};

TTabelaTeste Amostra() {
  TTabelaTeste t;
  t.textos = {
      {QStringLiteral("1.234,50"), QStringLiteral("Concessionária \"Sul\"; filial"), QStringLiteral("25/03/2026")},
      {QStringLiteral("-7,00"), QStringLiteral("linha 1\r\nlinha 2 <b>&amp;</b> 'x'"), QString()},
      {QString(), QStringLiteral("acentuação ÇÃÕ €😀"), QStringLiteral("01/01/1900")},
  };
  // 46106 is 25/03/2026; 2 is 01/01/1900 in the spreadsheet's serial as in ours.
  t.valores = {{1234.5, 0, 46106}, {-7, 0, 0}, {0, 0, 2}};
  return t;
}

// The sample's rows again and again (5 x 4096 + 77 rows, each row's first text made long and
// unique): about 15 MB of CSV, past the blocks the writers format on several threads and past
// the steps at which they ask the kernel to start writing (8 MB).
TTabelaTeste Grande() {
  const TTabelaTeste amostra = Amostra();
  TTabelaTeste grande;
  grande.titulos = amostra.titulos;
  const QString longo(700, u'x');
  for (int i = 0; i < 5 * 4096 + 77; ++i) {
    auto linha = amostra.textos[size_t(i % 3)];
    linha[0] += QString::number(i) + longo;
    grande.textos.push_back(linha);
    grande.valores.push_back(amostra.valores[size_t(i % 3)]);
  }
  return grande;
}

QByteArray Le(const QString &arquivo) {
  QFile f(arquivo);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The file Escreve(arquivo, progresso) leaves, with the rows its progress calls reported.
template <class F>
std::pair<QByteArray, std::vector<int>> GravaComAvisos(TTabelaTeste &t, bool concorrente, const QString &arquivo,
                                                      F &&Escreve) {
  t.concorrente = concorrente;
  std::vector<int> avisos;
  Escreve(arquivo, [&](int linhas) {
    avisos.push_back(linhas);
    return true;
  });
  return std::make_pair(Le(arquivo), avisos);
}

QByteArray Golden(const char *nome) {
  return Le(QDir(qEnvironmentVariable("QELVADI_SOURCE_DIR")).filePath(QStringLiteral("tests/common/fixtures/") +
                                                                     QString::fromLatin1(nome)));
}

// A strict reader of the CSV dialect written here: ";" between values, every value quoted,
// quotes doubled inside, CRLF after each line.
std::vector<std::vector<QString>> LeCSV(const QByteArray &bytes) {
  const QString s = QString::fromUtf8(bytes);
  std::vector<std::vector<QString>> linhas(1);
  qsizetype i = 0;
  while (i < s.size()) {
    EXPECT_EQ(s[i], u'"') << "value not quoted at " << i;
    QString v;
    for (++i; i < s.size(); ++i) {
      if (s[i] == u'"') {
        if (i + 1 < s.size() && s[i + 1] == u'"') {
          v += u'"';
          ++i;
        } else {
          break;
        }
      } else {
        v += s[i];
      }
    }
    ++i;  // closing quote
    linhas.back().push_back(v);
    if (s.mid(i, 1) == u";") {
      ++i;
    } else if (s.mid(i, 2) == u"\r\n") {
      i += 2;
      if (i < s.size()) linhas.emplace_back();
    } else {
      ADD_FAILURE() << "unexpected text after a value at " << i;
      break;
    }
  }
  return linhas;
}

// The lines a Python script prints about the file; Erro gets its error output when it fails.
QStringList Python(const char *script, const QString &arquivo, QString &Erro) {
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), arquivo});
  if (!p.waitForFinished(60000)) Erro = QStringLiteral("python3 did not finish");
  else if (p.exitCode() != 0) Erro = QString::fromUtf8(p.readAllStandardError());
  return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// The CSV of t as the options say, from each caption and cell as the table shows it.
QByteArray CSVPelaRegra(const TTabelaExportacao &t, const TOpcoesCSV &o) {
  QByteArray r = o.MarcaOrdemBytes ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  const auto linha = [&](auto &&texto) {
    for (int c = 0; c < t.Colunas(); ++c) {
      if (c) r += QString(o.Separador).toUtf8();
      QByteArray v = texto(c).toUtf8();
      r += o.Aspas ? '"' + v.replace("\"", "\"\"") + '"' : v;
    }
    r += o.FimLinha.toUtf8();
  };
  if (o.Titulos) linha([&](int c) { return t.Titulo(c); });
  for (int l = 0; l < t.Linhas(); ++l) linha([&](int c) { return t.Texto(l, c); });
  return r;
}

}  // namespace

TEST(Exportacao, CSVIgualAoGoldenELidoDeVoltaComoEscrito) {
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("saida.csv"));
  const TTabelaTeste t = Amostra();
  GravaCSV(t, arquivo);
  const QByteArray bytes = Le(arquivo);
  EXPECT_EQ(bytes, Golden("exportacao.csv"));

  const auto linhas = LeCSV(bytes);
  ASSERT_EQ(linhas.size(), t.textos.size() + 1);
  EXPECT_EQ(linhas[0], t.titulos);
  for (size_t l = 0; l < t.textos.size(); ++l) EXPECT_EQ(linhas[l + 1], t.textos[l]) << "row " << l;
}

// The CSV of a dataset is, byte for byte, the plain rule applied to the texts the dataset shows:
// each value as UTF-8, in quotes with inner quotes doubled when asked, the separator between
// values, the line end after each line, the captions first when asked, the mark first when asked.
// Every kind of value (numbers with and without a mask, dates, moments, texts with quotes, nulls,
// empty texts) for every option, on a table written by one thread and on one written in blocks,
// each line's cells written straight into it and laid out from the columns' runs.
TEST(Exportacao, CSVDeUmDataSetSegueARegraEmCadaOpcao) {
  // The same dataset, its rows laid out from each column's run of texts.
  class TPorColunas : public TTabelaDataSet {
   public:
    using TTabelaDataSet::TTabelaDataSet;
    bool AcrescentaLinhas(int, int, const TLayoutLinhas &, QByteArray &) const override { return false; }
  };
  using data::FieldType;
  const auto dados = [](int linhas) {
    auto ds = std::make_unique<data::ClientDataSet>();
    ds->AddField(QStringLiteral("CODIGO"), FieldType::Integer);
    ds->AddField(QStringLiteral("GRANDE"), FieldType::LargeInt);
    ds->AddField(QStringLiteral("VALOR"), FieldType::Float).DisplayFormat = QStringLiteral("###,###,##0.00");
    ds->AddField(QStringLiteral("TAXA"), FieldType::Float);
    ds->AddField(QStringLiteral("NOME"), FieldType::String, 100).DisplayLabel = QStringLiteral("Razão \"social\"");
    ds->AddField(QStringLiteral("DATA"), FieldType::Date);
    ds->AddField(QStringLiteral("MOMENTO"), FieldType::DateTime);
    ds->AddField(QStringLiteral("SIGLA"), FieldType::FixedChar, 2);
    ds->AddField(QStringLiteral("PRECO"), FieldType::BCD, 4);
    ds->AddField(QStringLiteral("TOTAL"), FieldType::BCD, 2).DisplayFormat = QStringLiteral("###,###,##0.00");
    ds->AddField(QStringLiteral("SALDO"), FieldType::Currency);
    ds->AddField(QStringLiteral("ATIVO"), FieldType::Boolean);
    ds->CreateDataSet();
    const QString nomes[] = {QStringLiteral("Concessionária \"São João\" "), QStringLiteral("\""),
                             QStringLiteral("\"\"início e fim\""), QString(), QStringLiteral("linha 1\r\nlinha 2; €😀"),
                             QStringLiteral("1234567\"\"\"\"\"\"\"\"\""),  // nine quotes in a row across a word's end
                             // a quote with more than 32 bytes after it, within the 48 copied in one step
                             QStringLiteral("\"Aspa no início, mais de trinta bytes"),
                             // past those 48 bytes, quotes on both sides of them
                             QStringLiteral("Observação \"longa\", além dos \"quarenta e oito\" bytes: \"\"fim\""),
                             // a quote as the last of 48 bytes and as the first past them
                             QString(47, u'a') + u'"', QString(48, u'b') + u'"'};
    // A text of a megabyte with quotes at both ends and at the edges of 16, 48 and 64 bytes.
    QString mega(1 << 20, u'x');
    for (const int i : {0, 15, 16, 47, 48, 63, 64, (1 << 20) - 1}) mega[i] = u'"';
    for (int i = 0; i < linhas; ++i) {
      ds->Append();
      if (i % 13 != 12) ds->FieldByName(QStringLiteral("CODIGO")).SetAsInteger(i - 3);
      if (i % 7) ds->FieldByName(QStringLiteral("GRANDE")).SetAsLargeInt(i == 1 ? std::numeric_limits<qint64>::min() : qint64(i) * 1000000007LL);
      if (i % 5) ds->FieldByName(QStringLiteral("VALOR")).SetAsFloat((i * 37 - 1000) / 100.0 + 0.005);
      if (i % 3) ds->FieldByName(QStringLiteral("TAXA")).SetAsFloat(i % 9 == 1 ? -0.0 : i / 7.0);
      if (i % 10) ds->FieldByName(QStringLiteral("PRECO")).SetAsString(QString::number((i * 7 - 3000) / 10000.0, 'f', 4).replace(u'.', u','));
      if (i % 9) ds->FieldByName(QStringLiteral("TOTAL")).SetAsString(QString::number((i * 37 - 20000) / 100.0, 'f', 2).replace(u'.', u','));
      if (i % 8) ds->FieldByName(QStringLiteral("SALDO")).SetAsFloat(i * 45.9 / 3);
      if (i % 12) ds->FieldByName(QStringLiteral("ATIVO")).SetAsBoolean(i % 2);
      // Rows 8192 to 12287 hold no quote at all: blocks of them are laid out without asking a column.
      const bool semAspas = i / 4096 == 2;
      // Rows 12288 to 16383 hold names of quotes alone: their blocks' runs are thousands of quotes
      // in a row, more than a count kept per byte holds.
      const bool soAspas = i / 4096 == 3;
      if (i % 11)
        ds->FieldByName(QStringLiteral("NOME")).SetAsString(i == 2    ? mega
                                                            : soAspas ? QString(34, u'"')
                                                                      : nomes[semAspas ? 3 : i % std::size(nomes)] +
                                                                            QString::number(i));
      if (i % 4) ds->FieldByName(QStringLiteral("DATA")).SetAsDateTime(runtime::EncodeDate(2015, 1, 1) + i % 3650);
      if (i % 6)
        ds->FieldByName(QStringLiteral("MOMENTO")).SetAsDateTime(runtime::EncodeDateTime(2024, 3, 1, 0, 0, 0) + i / 86400.0);
      if (i % 2)
        ds->FieldByName(QStringLiteral("SIGLA")).SetAsString(i % 3 || semAspas ? QStringLiteral("É") : QStringLiteral("\""));
      ds->Post();
    }
    ds->First();
    return ds;
  };
  TOpcoesCSV semAspas;
  semAspas.Aspas = false;
  semAspas.Separador = u',';
  semAspas.FimLinha = QStringLiteral("\n");
  TOpcoesCSV marcaSemTitulos;
  marcaSemTitulos.MarcaOrdemBytes = true;
  marcaSemTitulos.Titulos = false;
  TOpcoesCSV outros;
  outros.Separador = u'§';
  outros.FimLinha = QStringLiteral("\r");
  TOpcoesCSV fimLongo;  // a line end past the sixteen bytes a separator is stored in
  fimLongo.FimLinha = QStringLiteral("\r\n-- fim da linha --\r\n");
  const std::pair<const char *, TOpcoesCSV> opcoes[] = {{"default", {}},
                                                        {"no quotes", semAspas},
                                                        {"mark, no captions", marcaSemTitulos},
                                                        {"other separator", outros},
                                                        {"long line end", fimLongo}};
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("saida.csv"));
  // No row, one, a few blocks of the one-thread road, a last block of one row, and more.
  for (const int linhas : {0, 1, 300, 4 * 4096 + 1, 5 * 4096 + 77}) {
    const auto ds = dados(linhas);
    const TTabelaDataSet tabela(*ds);
    const TPorColunas porColunas(*ds);
    for (const auto &[nome, o] : opcoes) {
      const QByteArray esperado = CSVPelaRegra(tabela, o);
      for (const TTabelaDataSet *t : {static_cast<const TTabelaDataSet *>(&tabela), static_cast<const TTabelaDataSet *>(&porColunas)}) {
        const char *caminho = t == &tabela ? "row by row" : "from the columns' runs";
        GravaCSV(*t, arquivo, o);
        const QByteArray escrito = Le(arquivo);
        EXPECT_EQ(escrito.size(), esperado.size()) << nome << ", " << linhas << " rows, " << caminho;
        EXPECT_TRUE(escrito == esperado) << nome << ", " << linhas << " rows, " << caminho;
      }
    }
  }
}

// A NUL of a text goes out as U+2400 (a CSV has no escape for it, and its readers end the line or
// the file there), and the rest of the line after it. Every road: a table's cells laid out, on one
// thread and in blocks on several, and a dataset's rows written straight into their lines; NULs
// first, last, two together beside a quote, in the first block and in later ones.
TEST(Exportacao, CSVEscreveONulDeUmTextoComoSimbolo) {
  const QString nul(QChar(0));
  const std::pair<QString, QByteArray> casos[] = {
      {"a" + nul + "b", "a\xE2\x90\x80" "b"},
      {nul + "x", "\xE2\x90\x80x"},
      {"x" + nul, "x\xE2\x90\x80"},
      {nul + nul + "\"", "\xE2\x90\x80\xE2\x90\x80\"\""},
      {QStringLiteral("sem"), "sem"},
  };
  const int nCasos = int(std::size(casos));
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("saida.csv"));
  for (const int linhas : {nCasos, 5 * 4096 + 77}) {
    QByteArray esperado = "\"T\";\"N\"\r\n";
    TTabelaTeste tabela;
    tabela.titulos = {QStringLiteral("T"), QStringLiteral("N")};
    tabela.concorrente = true;
    data::ClientDataSet ds;
    ds.AddField(QStringLiteral("T"), data::FieldType::String, 20);
    ds.AddField(QStringLiteral("N"), data::FieldType::Integer);
    ds.CreateDataSet();
    for (int i = 0; i < linhas; ++i) {
      const auto &[texto, bytes] = casos[i % nCasos];
      tabela.textos.push_back({texto, QString::number(i)});
      tabela.valores.push_back({0, 0});
      ds.Append();
      ds.FieldByName(QStringLiteral("T")).SetAsString(texto);
      ds.FieldByName(QStringLiteral("N")).SetAsInteger(i);
      ds.Post();
      esperado += "\"" + bytes + "\";\"" + QByteArray::number(i) + "\"\r\n";
    }
    ds.First();
    GravaCSV(tabela, arquivo);
    EXPECT_TRUE(Le(arquivo) == esperado) << linhas << " rows of a table";
    GravaCSV(TTabelaDataSet(ds), arquivo);
    EXPECT_TRUE(Le(arquivo) == esperado) << linhas << " rows of a dataset";
  }
  // A column's title the same way.
  TTabelaTeste titulo;
  titulo.titulos = {"T" + nul, QStringLiteral("N")};
  GravaCSV(titulo, arquivo);
  EXPECT_TRUE(Le(arquivo) == QByteArray("\"T\xE2\x90\x80\";\"N\"\r\n")) << Le(arquivo).toHex().toStdString();
}

// Every NUL of every text column of a dataset goes out as the symbol, whatever its place in the
// cell, its row's place in the writers' pieces (256 rows) and blocks (2048), the quotes around it
// or the text's size, and the rows without any stay as they were. A memo, a text beside numbers,
// dates and a masked decimal, texts changed after the rows were stored, a field that draws its own
// text; each option and both roads (rows written by the dataset, rows laid out from its columns'
// runs); a separator of U+0000 goes out as the symbol too.
TEST(Exportacao, CSVEscreveOsNulsDeCadaTextoEmQualquerLugar) {
  class TPorColunas : public TTabelaDataSet {
   public:
    using TTabelaDataSet::TTabelaDataSet;
    bool AcrescentaLinhas(int, int, const TLayoutLinhas &, QByteArray &) const override { return false; }
  };
  const QString nul(QChar(0));
  // A text of the large chunks, its NULs first, across a 16-byte step and last.
  QString grande(70000, u'g');
  for (const int i : {0, 15, 16, 48, 69999}) grande[i] = QChar(0);
  const QString comNul[] = {
      nul,                                                  // alone
      nul + "inicio",                                       // first byte
      "fim" + nul,                                          // last byte
      "a" + nul + nul + "b" + nul + "c" + nul,              // several
      "\"" + nul + "\"",                                    // between quotes to double
      "\"aspas\"" + nul + "\"\"",                           // after quotes
      QString(47, u'x') + nul,                              // the 48th byte, the last of one step
      QString(48, u'y') + nul + "\"",                       // the first past that step, a quote after it
      "Concessionária \"São João\" " + QString(30, u'z') + nul + "\"fim\"",  // past 48 bytes
      grande,
  };
  // Rows that hold a NUL: the first and last of the writers' pieces (256 rows) and blocks (2048),
  // the first and the last row of the table.
  const int linhas = 2 * 4096 + 300;
  const std::set<int> linhasComNul = {0, 255, 256, 257, 511, 2047, 2048, 2049, 4095, 4096, 6000, linhas - 1};
  using data::FieldType;
  data::ClientDataSet ds;
  ds.AddField(QStringLiteral("TEXTO"), FieldType::String, 100000);
  ds.AddField(QStringLiteral("CODIGO"), FieldType::Integer);
  ds.AddField(QStringLiteral("TAXA"), FieldType::Float);
  ds.AddField(QStringLiteral("TOTAL"), FieldType::BCD, 2).DisplayFormat = QStringLiteral("###,###,##0.00");
  ds.AddField(QStringLiteral("DATA"), FieldType::Date);
  ds.AddField(QStringLiteral("MEMO"), FieldType::Memo);
  ds.CreateDataSet();
  int caso = 0;
  qsizetype nuls = 0;  // in the texts
  for (int i = 0; i < linhas; ++i) {
    ds.Append();
    const QString texto = linhasComNul.count(i) ? comNul[caso++ % std::size(comNul)] : "Observação \"" + QString::number(i) + "\"";
    nuls += texto.count(QChar(0));
    ds.FieldByName(QStringLiteral("TEXTO")).SetAsString(texto);
    ds.FieldByName(QStringLiteral("CODIGO")).SetAsInteger(i - 3);
    ds.FieldByName(QStringLiteral("TAXA")).SetAsFloat(i * 45.9 / 3);
    ds.FieldByName(QStringLiteral("TOTAL")).SetAsString(QString::number((i * 37 - 20000) / 100.0, 'f', 2).replace(u'.', u','));
    ds.FieldByName(QStringLiteral("DATA")).SetAsDateTime(runtime::EncodeDate(2015, 1, 1) + i % 3650);
    // The memo's NULs in other rows than the text's.
    const bool memoComNul = i % 3 && linhasComNul.count(i + 1);
    nuls += memoComNul;
    if (i % 3) ds.FieldByName(QStringLiteral("MEMO")).SetAsString(memoComNul ? "memo" + nul + "\"" : QStringLiteral("memo"));
    ds.Post();
  }
  // Texts changed afterwards, stored apart from their neighbours': one with a NUL in a piece of
  // rows that held none, one without in another.
  for (const auto &[linha, texto] : {std::pair{1500, "editado" + nul + "\""}, std::pair{3500, QStringLiteral("editado")}}) {
    ds.SetRecNo(linha + 1);
    ds.Edit();
    nuls += texto.count(QChar(0));
    ds.FieldByName(QStringLiteral("TEXTO")).SetAsString(texto);
    ds.Post();
  }
  ds.First();
  const TTabelaDataSet tabela(ds);
  const TPorColunas porColunas(ds);
  // Each text as the rule writes it, then every NUL of the file as the symbol.
  const auto regra = [&](const TOpcoesCSV &o) {
    return CSVPelaRegra(tabela, o).replace(QByteArray(1, '\0'), "\xE2\x90\x80");
  };
  TOpcoesCSV semAspas;
  semAspas.Aspas = false;
  TOpcoesCSV separadorNul;
  separadorNul.Separador = QChar(0);
  const std::pair<const char *, TOpcoesCSV> opcoes[] = {{"default", {}}, {"no quotes", semAspas}, {"NUL separator", separadorNul}};
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("saida.csv"));
  const auto confere = [&](const char *caso) {
    for (const auto &[nome, o] : opcoes) {
      const QByteArray esperado = regra(o);
      ASSERT_EQ(esperado.count("\xE2\x90\x80"), o.Separador == QChar(0) ? nuls + 5 * (linhas + 1) : nuls) << caso << nome;
      for (const TTabelaDataSet *t : {static_cast<const TTabelaDataSet *>(&tabela), static_cast<const TTabelaDataSet *>(&porColunas)}) {
        GravaCSV(*t, arquivo, o);
        const QByteArray escrito = Le(arquivo);
        const char *caminho = t == &tabela ? ", row by row" : ", from the columns' runs";
        EXPECT_EQ(escrito.size(), esperado.size()) << caso << nome << caminho;
        EXPECT_TRUE(escrito == esperado) << caso << nome << caminho;
      }
    }
  };
  confere("");
  // A field that draws its own text: its texts come whole from its own road, NULs and all (and its
  // dataset's rows are written on this thread alone), in pieces of rows where no other text has one.
  const std::set<int> desenhadosComNul = {600 - 3, 1000 - 3, 3000 - 3, 7000 - 3};  // CODIGO is the row - 3
  ds.FieldByName(QStringLiteral("CODIGO")).OnGetText = [&](const data::Field &f, bool) {
    return desenhadosComNul.count(f.AsInteger()) ? "nº" + nul + QString::number(f.AsInteger()) : QString::number(f.AsInteger());
  };
  nuls += qsizetype(desenhadosComNul.size());
  confere("drawn by the field, ");
}

// A query's row loaded from the database engine and written as the main form writes its CSV: each
// byte the database holds is in the file. A binary value (OCTETS, a binary blob) as its bytes in
// hexadecimal; a text of NONE as UTF-8 where it reads as such, else as Windows-1252; a text's NUL
// as U+2400, with the rest of the line after it. The file's bytes are written out from the values.
TEST(Exportacao, CSVDeUmaConsultaGuardaCadaByteDoBanco) {
  const std::pair<const char *, QByteArray> casos[] = {
      {"cast(x'FF00FE22' as char(4) character set octets)", "FF00FE22"},
      {"cast(x'00' as varchar(3) character set octets)", "00"},
      {"cast(x'6100FF62' as blob sub_type binary)", "6100FF62"},
      {"cast(x'E9' as varchar(3) character set none)", "\xC3\xA9"},
      {"cast(x'C3A9' as varchar(3) character set none)", "\xC3\xA9"},
      {"cast(x'E380' as blob sub_type text character set none)", "\xC3\xA3\xE2\x82\xAC"},
      {"cast('a' || ascii_char(0) || 'b\"c' as varchar(5) character set utf8)", "a\xE2\x90\x80" "b\"\"c"},
      {"cast('ação' as varchar(5) character set win1252)", "a\xC3\xA7\xC3\xA3o"},
      {"1", "1"},
  };
  QString sql = QStringLiteral("select ");
  QByteArray esperado = "\xEF\xBB\xBF";
  QByteArray linha;
  for (size_t i = 0; i < std::size(casos); ++i) {
    const QByteArray nome = "C" + QByteArray::number(qsizetype(i));
    sql += QString::fromUtf8(casos[i].first) + " as " + QString::fromLatin1(nome) + (i + 1 < std::size(casos) ? ", " : "");
    esperado += (i ? "\";\"" : "\"") + nome;
    linha += (i ? "\";\"" : "\"") + casos[i].second;
  }
  sql += QStringLiteral(" from RDB$DATABASE");
  esperado += "\"\r\n" + linha + "\"\r\n";
  testsupport::TestDatabase db;
  data::Provider dsp(&db.Connection());
  data::ClientDataSet ds;
  ds.SetProvider(&dsp);
  ds.SetCommandText(sql);
  ds.Open();
  ASSERT_EQ(ds.RecordCount(), 1);
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("saida.csv"));
  GravaCSVPlanilha(TTabelaDataSet(ds), arquivo);
  EXPECT_EQ(Le(arquivo), esperado);
}

TEST(Exportacao, HTMLIgualAoGoldenComTextosEscapados) {
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("saida.html"));
  GravaHTML(Amostra(), arquivo, QStringLiteral("Vendas <março>"));
  EXPECT_EQ(Le(arquivo), Golden("exportacao.html"));
}

TEST(Exportacao, XLSXLidoPorUmLeitorDePlanilhas) {
  if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "no python3";
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("saida.xlsx"));
  const TTabelaTeste t = Amostra();
  GravaXLSX(t, arquivo, QStringLiteral("Dados"));

  // Every cell as "row|column|type|value|number format", read by openpyxl.
  const char *script = R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.active
print(ws.title)
for row in ws.iter_rows():
    for c in row:
        if c.value is None: continue
        v = c.value.strftime('%Y-%m-%d') if hasattr(c.value, 'strftime') else c.value
        print('%d|%d|%s|%r|%s' % (c.row, c.column, c.data_type, v, c.number_format))
)";
  QString err;
  const QStringList linhas = Python(script, arquivo, err);
  if (err.contains(QStringLiteral("No module named 'openpyxl'"))) GTEST_SKIP() << "python3-openpyxl missing";
  ASSERT_TRUE(err.isEmpty()) << err.toStdString();
  const QStringList esperado = {
      QStringLiteral("Dados"),
      QStringLiteral("1|1|s|'Código'|General"),
      QStringLiteral("1|2|s|'Nome'|General"),
      QStringLiteral("1|3|s|'Data'|General"),
      QStringLiteral("2|1|n|1234.5|#,##0.00"),
      QStringLiteral("2|2|s|'Concessionária \"Sul\"; filial'|General"),
      QStringLiteral("2|3|d|'2026-03-25'|dd/mm/yyyy"),
      QStringLiteral("3|1|n|-7|#,##0.00"),
      QStringLiteral("3|2|s|\"linha 1\\nlinha 2 <b>&amp;</b> 'x'\"|General"),  // CRLF becomes LF
      QStringLiteral("4|2|s|'acentuação ÇÃÕ €😀'|General"),
      QStringLiteral("4|3|d|'1900-01-01'|dd/mm/yyyy"),
  };
  EXPECT_EQ(linhas, esperado);
}

// Texts the sheet's XML cannot hold as they are travel as the format's "_xHHHH_" escape, and a text
// that already looks like one has its "_" escaped, so that a reader that undoes the escapes gets the
// text back; the sheet stays well-formed XML. Checked on the sheet itself, parsed by a strict XML
// parser (some spreadsheet readers do not undo the escapes of inline texts).
TEST(Exportacao, XLSXEscapaOQueOXMLNaoCarrega) {
  if (!QFile::exists(QStringLiteral("/usr/bin/python3"))) GTEST_SKIP() << "no python3";
  QTemporaryDir dir;
  const QString arquivo = dir.filePath(QStringLiteral("escapes.xlsx"));
  // The captions carry the texts: every caption is a text cell, whatever its column.
  TTabelaTeste t;
  t.titulos = {
      QStringLiteral("_x0041_"),
      QStringLiteral("a") + QChar(0) + QStringLiteral("b"),  // NUL would end the library's C text
      QString(QChar(0xFFFE)) + QChar(0xFFFF),                // not characters of XML
      QStringLiteral("a\x01" "b\tc\r\nd"),                   // controls: the library's own escape
      QStringLiteral("_X00e9_x_x12_ _xZZZZ_"),               // only a complete escape is one
      QStringLiteral("_x0041") + QChar(0xFFFF),               // closed by the "_" of the next escape
  };
  GravaXLSX(t, arquivo);

  const char *script = R"(
import sys, zipfile, xml.etree.ElementTree as ET
ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
root = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml'))
for t in root.iter(ns + 't'):
    print(ascii(t.text))
)";
  QString err;
  const QStringList lidos = Python(script, arquivo, err);
  ASSERT_TRUE(err.isEmpty()) << err.toStdString();
  const QStringList esperado = {
      QStringLiteral("'_x005F_x0041_'"),
      QStringLiteral("'a_x0000_b'"),
      QStringLiteral("'_xFFFE__xFFFF_'"),
      QStringLiteral("'a_x0001_b\\tc\\nd'"),
      QStringLiteral("'_x005F_X00e9_x_x12_ _xZZZZ_'"),
      QStringLiteral("'_x005F_x0041_xFFFF_'"),
  };
  EXPECT_EQ(lidos, esperado);
}

// A writer that fails or is cancelled leaves the older file as it was and no temporary beside it.
TEST(Exportacao, FalhaOuCancelamentoNaoTocaOArquivoAnterior) {
  QTemporaryDir dir;
  TTabelaTeste grande;
  for (int i = 0; i < 10000; ++i) {
    grande.textos.push_back({QString::number(i), QStringLiteral("x"), QString()});
    grande.valores.push_back({double(i), 0, 0});
  }
  const auto cancelaNoSegundoBloco = [](int linhas) { return linhas < 4096; };
  struct Caso {
    const char *nome;
    std::function<void(const QString &)> grava;
  } casos[] = {
      {"a.csv", [&](const QString &a) { GravaCSV(grande, a, {}, cancelaNoSegundoBloco); }},
      {"a.html", [&](const QString &a) { GravaHTML(grande, a, {}, cancelaNoSegundoBloco); }},
      {"a.xlsx", [&](const QString &a) { GravaXLSX(grande, a, {}, cancelaNoSegundoBloco); }},
  };
  for (const Caso &c : casos) {
    const QString arquivo = dir.filePath(QString::fromLatin1(c.nome));
    {
      QFile f(arquivo);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("anterior");
    }
    EXPECT_THROW(c.grava(arquivo), EExportacaoCancelada) << c.nome;
    EXPECT_EQ(Le(arquivo), QByteArray("anterior")) << c.nome;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << c.nome;
    QFile::remove(arquivo);
  }

  // A folder that does not exist: a clear error, nothing written.
  const QString semPasta = dir.filePath(QStringLiteral("nao/existe/a.csv"));
  for (const auto &grava : {std::function<void()>([&] { GravaCSV(Amostra(), semPasta); }),
                            std::function<void()>([&] { GravaHTML(Amostra(), semPasta); }),
                            std::function<void()>([&] { GravaXLSX(Amostra(), semPasta); })}) {
    try {
      grava();
      ADD_FAILURE() << "no error";
    } catch (const EExportacao &e) {
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Não foi possível gravar o arquivo [") + semPasta))
          << e.what();
    }
  }
  EXPECT_FALSE(QFile::exists(semPasta));
}

// Large tables are formatted in blocks on several threads: the file is the same byte for byte as
// the one written row by row, progress is reported at the same rows, and a cancel or a failure in
// a block stops the threads and leaves the older file.
TEST(Exportacao, BlocosEmParaleloGravamOMesmoQueLinhaALinha) {
  QTemporaryDir dir;
  // The files pass the steps at which the writers ask the kernel to start writing well before
  // the rows where the export below fails.
  TTabelaTeste grande = Grande();
  const auto grava = [&](bool concorrente, const char *nome, auto &&escreve) {
    return GravaComAvisos(grande, concorrente, dir.filePath(QString::fromLatin1(nome)), escreve);
  };
  const auto csv = [&](const QString &a, const TProgresso &p) { GravaCSV(grande, a, {}, p); };
  const auto html = [&](const QString &a, const TProgresso &p) { GravaHTML(grande, a, QStringLiteral("t"), p); };
  const auto csvUm = grava(false, "um.csv", csv);
  grande.leitores.clear();
  const bool variasThreads = QThread::idealThreadCount() > 1;
  if (variasThreads) grande.esperaOutro = std::this_thread::get_id();
  const auto csvVarios = grava(true, "varios.csv", csv);
  grande.esperaOutro = {};
  // The calling thread formats blocks too, and at least one thread it started does.
  if (variasThreads) EXPECT_GE(grande.leitores.size(), 2u);
  EXPECT_EQ(csvUm.first.size(), csvVarios.first.size());
  EXPECT_TRUE(csvUm.first == csvVarios.first);
  EXPECT_EQ(csvUm.second, csvVarios.second);
  EXPECT_EQ(csvVarios.second.size(), 6u);
  const auto htmlUm = grava(false, "um.html", html), htmlVarios = grava(true, "varios.html", html);
  EXPECT_TRUE(htmlUm.first == htmlVarios.first);
  EXPECT_EQ(htmlUm.second, htmlVarios.second);

  grande.concorrente = true;
  const QString arquivo = dir.filePath(QStringLiteral("a.csv"));
  const auto anterior = [&] {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("anterior");
  };
  anterior();
  EXPECT_THROW(GravaCSV(grande, arquivo, {}, [](int linhas) { return linhas < 2 * 4096; }), EExportacaoCancelada);
  EXPECT_EQ(Le(arquivo), QByteArray("anterior"));
  grande.falhaNaLinha = 3 * 4096 + 5;
  try {
    GravaHTML(grande, arquivo);
    ADD_FAILURE() << "no error";
  } catch (const EExportacao &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("falha ao ler a linha"));
  }
  EXPECT_EQ(Le(arquivo), QByteArray("anterior"));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

// A write that fails in the middle of the rows (the process's file-size limit, as a full disk would)
// is reported with its cause, on one thread or on several, and the older file stays whole.
// Threads held by a full window are woken in groups, once half of it is free: whatever the order
// in which uneven blocks end (a slow one holding the rest back, slow ones one after the other),
// every thread goes on to the end and the file is the one a single thread writes.
TEST(Exportacao, BlocosDeCustoDesigualTerminamComOMesmoArquivo) {
  QTemporaryDir dir;
  TTabelaTeste t;
  const TTabelaTeste amostra = Amostra();
  t.titulos = amostra.titulos;
  // Enough blocks of 2,048 rows for a thread per core on the HTML and more than two on the CSV.
  for (int i = 0; i < 100 * 2048 + 5; ++i) {
    auto linha = amostra.textos[size_t(i % 3)];
    linha[0] += QString::number(i);
    t.textos.push_back(std::move(linha));
    t.valores.push_back(amostra.valores[size_t(i % 3)]);
  }
  const auto grava = [&](bool concorrente, const QString &nome, auto &&escreve) {
    return GravaComAvisos(t, concorrente, dir.filePath(nome), escreve);
  };
  const auto csv = [&](const QString &a, const TProgresso &p) { GravaCSV(t, a, {}, p); };
  const auto html = [&](const QString &a, const TProgresso &p) { GravaHTML(t, a, QStringLiteral("t"), p); };
  const auto csvUm = grava(false, QStringLiteral("um.csv"), csv);
  const auto htmlUm = grava(false, QStringLiteral("um.html"), html);
  t.atraso = std::chrono::microseconds(2000);
  const std::vector<std::pair<const char *, std::function<bool(int)>>> casos{
      {"a cada sete blocos", [](int l) { return l % (7 * 2048) < 4; }},
      {"os primeiros", [](int l) { return l < 3 * 2048 && l % 64 == 0; }},
      {"um a cada tres, em blocos seguidos", [](int l) { return (l / 2048) % 3 == 0 && l % 512 == 0; }},
  };
  for (const auto &[nome, lenta] : casos) {
    t.lenta = lenta;
    const auto csvVarios = grava(true, QStringLiteral("varios.csv"), csv);
    EXPECT_TRUE(csvUm.first == csvVarios.first) << nome;
    EXPECT_EQ(csvUm.second, csvVarios.second) << nome;
    const auto htmlVarios = grava(true, QStringLiteral("varios.html"), html);
    EXPECT_TRUE(htmlUm.first == htmlVarios.first) << nome;
    EXPECT_EQ(htmlUm.second, htmlVarios.second) << nome;
  }
}

// The blocks formatted in parallel go to the file in writes that end at its offsets' multiples of
// 512 KiB, the rest of a block held for the next write: blocks far smaller than that (more than
// the file holds at once: all of them go), blocks that pass several such offsets, and every mix
// of them leave the bytes the rule and a single thread write.
TEST(Exportacao, BlocosDeQualquerTamanhoGravamOMesmoArquivo) {
  QTemporaryDir dir;
  TTabelaTeste t;
  t.titulos = Amostra().titulos;
  // Rows of a few bytes (blocks of some 16 KB), of 100 and of 400 bytes (blocks of 800 KB),
  // changing from block to block of 2,048 rows.
  for (int i = 0; i < 60 * 2048 + 7; ++i) {
    const int b = i / 2048;
    const int tamanho = b % 5 == 3 ? 400 : b % 7 == 1 ? 100 : 0;
    t.textos.push_back({QString::number(i % 1000), QString(tamanho, QChar(u'a' + b % 26)), QString()});
    t.valores.push_back({double(i % 1000), 0, 0});
  }
  TOpcoesCSV semAspas;
  semAspas.Aspas = false;
  for (const TOpcoesCSV &o : {semAspas, TOpcoesCSV()}) {
    const auto csv = [&](const QString &a, const TProgresso &p) { GravaCSV(t, a, o, p); };
    const auto um = GravaComAvisos(t, false, dir.filePath(QStringLiteral("um.csv")), csv);
    const auto varios = GravaComAvisos(t, true, dir.filePath(QStringLiteral("varios.csv")), csv);
    EXPECT_TRUE(um.first == CSVPelaRegra(t, o)) << o.Aspas;
    EXPECT_EQ(varios.first.size(), um.first.size()) << o.Aspas;
    EXPECT_TRUE(varios.first == um.first) << o.Aspas;
    EXPECT_EQ(varios.second, um.second) << o.Aspas;
  }
  const auto html = [&](const QString &a, const TProgresso &p) { GravaHTML(t, a, QStringLiteral("t"), p); };
  const auto htmlUm = GravaComAvisos(t, false, dir.filePath(QStringLiteral("um.html")), html);
  const auto htmlVarios = GravaComAvisos(t, true, dir.filePath(QStringLiteral("varios.html")), html);
  EXPECT_TRUE(htmlVarios.first == htmlUm.first);
}

TEST(Exportacao, GravacaoQueFalhaNoMeioDeixaOArquivoAnterior) {
  QTemporaryDir dir;
  TTabelaTeste grande = Grande();
  const QString arquivo = dir.filePath(QStringLiteral("a.csv"));
  {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("anterior");
  }
  struct rlimit anterior {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &anterior), 0);
  const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limite = anterior;
  limite.rlim_cur = 5 << 20;  // past the first blocks and the first request to the disk (8 MB is not reached)
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limite), 0);
  const auto restaura = qScopeGuard([&] {
    setrlimit(RLIMIT_FSIZE, &anterior);
    std::signal(SIGXFSZ, sinal);
  });
  const QString esperado = QStringLiteral("Não foi possível gravar o arquivo [%1]: o arquivo passou do tamanho máximo "
                                          "permitido pelo sistema");
  for (const bool concorrente : {false, true}) {
    grande.concorrente = concorrente;
    for (const auto &grava : {std::function<void()>([&] { GravaCSV(grande, arquivo); }),
                              std::function<void()>([&] { GravaHTML(grande, arquivo); })}) {
      try {
        grava();
        ADD_FAILURE() << "wrote past the limit, concorrente " << concorrente;
      } catch (const EExportacao &e) {
        EXPECT_EQ(e.Message(), esperado.arg(arquivo)) << "concorrente " << concorrente;
      }
      EXPECT_EQ(Le(arquivo), QByteArray("anterior"));
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
  }
}
