// fuzz-deps: qelvadi_common ZLIB::ZLIB
// The CSV and .xlsx writers with any cell texts, read through a client dataset as the exports do:
// each file must read back, with readers written here apart from the writers, to the same captions,
// texts and numbers. Input: rows split at 0xFF and cells at 0xFE (bytes that never occur in
// UTF-8), the first row being the captions; a number column follows the text columns.
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <unistd.h>
#include <zlib.h>

#include "common/export/Exportacao.h"
#include "common/export/TabelaDataSet.h"
#include "platform/data/ClientDataSet.h"

namespace {

using Grade = QList<QStringList>;  // row by row; row 0 the captions

// CSV with every value in double quotes, ";" between values and CR LF after each line.
Grade LeCSV(const QByteArray &bytes) {
  Grade g;
  QStringList linha;
  QByteArray valor;
  qsizetype i = 0;
  while (i < bytes.size()) {
    if (bytes[i] != '"') std::abort();
    ++i;
    valor.clear();
    for (;; ++i) {
      if (i >= bytes.size()) std::abort();
      if (bytes[i] == '"') {
        if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
          valor += '"';
          ++i;
          continue;
        }
        ++i;
        break;
      }
      valor += bytes[i];
    }
    linha << QString::fromUtf8(valor);
    if (bytes.mid(i, 1) == ";") {
      ++i;
    } else if (bytes.mid(i, 2) == "\r\n") {
      i += 2;
      g << linha;
      linha.clear();
    } else {
      std::abort();
    }
  }
  return g;
}

quint32 U32(const QByteArray &b, qsizetype p) {
  if (p < 0 || p + 4 > b.size()) std::abort();
  quint32 v;
  std::memcpy(&v, b.constData() + p, 4);
  return v;
}
quint16 U16(const QByteArray &b, qsizetype p) {
  if (p < 0 || p + 2 > b.size()) std::abort();
  quint16 v;
  std::memcpy(&v, b.constData() + p, 2);
  return v;
}

// One member of a zip file, found through its central directory and inflated.
QByteArray MembroZip(const QByteArray &zip, const QByteArray &nome) {
  const qsizetype fimDir = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
  if (fimDir < 0) std::abort();
  qsizetype p = U32(zip, fimDir + 16);
  for (int n = U16(zip, fimDir + 10); n > 0; --n) {
    if (U32(zip, p) != 0x02014b50) std::abort();
    const quint16 metodo = U16(zip, p + 10);
    const quint32 comprimido = U32(zip, p + 20), tamanho = U32(zip, p + 24);
    const quint16 n1 = U16(zip, p + 28), n2 = U16(zip, p + 30), n3 = U16(zip, p + 32);
    const quint32 local = U32(zip, p + 42);
    if (zip.mid(p + 46, n1) == nome) {
      const qsizetype dados = local + 30 + U16(zip, local + 26) + U16(zip, local + 28);
      if (metodo == 0) return zip.mid(dados, tamanho);
      QByteArray saida(qsizetype(tamanho), '\0');
      z_stream z{};
      if (inflateInit2(&z, -MAX_WBITS) != Z_OK) std::abort();
      z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + dados));
      z.avail_in = comprimido;
      z.next_out = reinterpret_cast<Bytef *>(saida.data());
      z.avail_out = tamanho;
      const int r = inflate(&z, Z_FINISH);
      inflateEnd(&z);
      if (r != Z_STREAM_END || z.total_out != tamanho) std::abort();
      return saida;
    }
    p += 46 + n1 + n2 + n3;
  }
  std::abort();
}

// "AB12" as a zero-based row and column.
std::pair<int, int> Celula(QStringView r) {
  int c = 0;
  qsizetype i = 0;
  for (; i < r.size() && r[i].isUpper(); ++i) c = c * 26 + (r[i].unicode() - 'A' + 1);
  return {r.mid(i).toInt() - 1, c - 1};
}

bool Hexa(QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// The format's escape undone, left to right: "_xHHHH_" is the character HHHH.
QString SemEscapes(const QString &t) {
  QString r;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t[i] == u'_' && i + 6 < t.size() && (t[i + 1] == u'x' || t[i + 1] == u'X') && Hexa(t[i + 2]) &&
        Hexa(t[i + 3]) && Hexa(t[i + 4]) && Hexa(t[i + 5]) && t[i + 6] == u'_') {
      r += QChar(char16_t(t.mid(i + 2, 4).toUShort(nullptr, 16)));
      i += 6;
    } else {
      r += t[i];
    }
  }
  return r;
}

struct CelulaLida {
  QString texto;
  bool numero = false;
};

// The first sheet's cells: texts unescaped, numbers as their XML text.
std::map<std::pair<int, int>, CelulaLida> LeXLSX(const QByteArray &zip) {
  std::map<std::pair<int, int>, CelulaLida> celulas;
  QXmlStreamReader x(MembroZip(zip, "xl/worksheets/sheet1.xml"));
  std::pair<int, int> atual{-1, -1};
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement()) continue;
    if (x.name() == u"c") {
      atual = Celula(x.attributes().value(QStringLiteral("r")));
    } else if (x.name() == u"t") {
      celulas[atual].texto += SemEscapes(x.readElementText());
    } else if (x.name() == u"v") {
      celulas[atual] = {x.readElementText(), true};
    }
  }
  if (x.hasError()) std::abort();
  return celulas;
}

// The cell's length as the spreadsheet library counts it (code points), after the writer's own
// escapes of NUL, U+FFFE, U+FFFF and "_x": the library refuses a text past 32,767 of them.
qsizetype TamanhoEscapado(const QString &t) {
  auto escapado = [](char16_t c) { return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF; };
  qsizetype n = 0;
  for (qsizetype i = 0; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c == 0 || c == 0xFFFE || c == 0xFFFF ||
        (c == u'_' && i + 6 < t.size() && (t[i + 1] == u'x' || t[i + 1] == u'X') && Hexa(t[i + 2]) &&
         Hexa(t[i + 3]) && Hexa(t[i + 4]) && Hexa(t[i + 5]) && (t[i + 6] == u'_' || escapado(t[i + 6].unicode()))))
      n += 7;
    else if (!QChar::isLowSurrogate(c))
      n += 1;
  }
  return n;
}

// What a spreadsheet cell gives back of a text: line breaks as a line feed alone.
QString NaPlanilha(QString t) {
  return t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  static const QString pasta = [] {
    const QString p = QDir::temp().filePath(QStringLiteral("qelvadi-fuzz-exportacao-%1").arg(getpid()));
    QDir().mkpath(p);
    std::atexit([] {
      QDir(QDir::temp().filePath(QStringLiteral("qelvadi-fuzz-exportacao-%1").arg(getpid()))).removeRecursively();
    });
    return p;
  }();
  Grade g;
  int colunas = 0;
  for (const QByteArray &linha : QByteArray(reinterpret_cast<const char *>(dados), qsizetype(tamanho)).split('\xff')) {
    QStringList celulas;
    for (const QByteArray &c : linha.split('\xfe')) celulas << QString::fromUtf8(c);
    colunas = std::max(colunas, int(celulas.size()));
    g << celulas;
  }

  // The texts as memo fields of a dataset, then a number column.
  data::ClientDataSet ds;
  std::vector<Exportacao::TTabelaDataSet::Coluna> colunasExportadas;
  for (int c = 0; c < colunas; ++c) {
    ds.FieldDefs().Add(QStringLiteral("C%1").arg(c), data::FieldType::Memo);
    colunasExportadas.push_back({c, g[0].value(c)});
  }
  ds.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Float);
  colunasExportadas.push_back({colunas, QStringLiteral("VALOR")});
  ds.CreateDataSet();
  for (int l = 1; l < g.size(); ++l) {
    ds.Append();
    for (int c = 0; c < colunas; ++c)
      if (c < g[l].size()) ds.Fields(c).SetAsString(g[l][c]);
    if (l % 3) ds.Fields(colunas).SetAsFloat(l * 1.25 - 3);
    ds.Post();
  }
  const Exportacao::TTabelaDataSet tabela(ds, colunasExportadas);
  auto esperado = [&](int l, int c) { return l == 0 ? tabela.Titulo(c) : tabela.Texto(l - 1, c); };

  const QString csv = pasta + QStringLiteral("/t.csv");
  Exportacao::GravaCSV(tabela, csv);
  QFile f(csv);
  if (!f.open(QIODevice::ReadOnly)) std::abort();
  const Grade lida = LeCSV(f.readAll());
  if (lida.size() != g.size()) std::abort();
  for (int l = 0; l < g.size(); ++l) {
    if (lida[l].size() != tabela.Colunas()) std::abort();
    for (int c = 0; c < tabela.Colunas(); ++c)
      if (lida[l][c] != QString(esperado(l, c)).replace(QChar(0), QChar(0x2400))) std::abort();  // a NUL as its symbol
  }

  const QString xlsx = pasta + QStringLiteral("/t.xlsx");
  try {
    Exportacao::GravaXLSX(tabela, xlsx);
  } catch (const Exportacao::EExportacao &) {
    // Refused whole only for a text past what a cell holds.
    for (int l = 0; l < g.size(); ++l)
      for (int c = 0; c < colunas; ++c) {
        const QString t = esperado(l, c);
        if (t.size() > 32767 || TamanhoEscapado(NaPlanilha(t)) > 32767) return 0;
      }
    std::abort();
  }
  QFile x(xlsx);
  if (!x.open(QIODevice::ReadOnly)) std::abort();
  const auto celulas = LeXLSX(x.readAll());
  for (int l = 0; l < g.size(); ++l)
    for (int c = 0; c < tabela.Colunas(); ++c) {
      const auto it = celulas.find({l, c});
      if (l > 0 && c == colunas) {  // the number column: a number cell, or none when null
        if (tabela.Nulo(l - 1, c)) {
          if (it != celulas.end()) std::abort();
        } else if (it == celulas.end() || !it->second.numero || it->second.texto.toDouble() != tabela.Valor(l - 1, c)) {
          std::abort();
        }
        continue;
      }
      const QString lido = it == celulas.end() ? QString() : it->second.texto;
      if ((it != celulas.end() && it->second.numero) || lido != NaPlanilha(esperado(l, c))) std::abort();
    }
  return 0;
}
