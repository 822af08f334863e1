// fuzz-deps: qelvadi_common ZLIB::ZLIB
// The CSV and .xlsx writers with any cell texts: each file must read back, with readers written
// here independently of the writers, to the same captions, texts and numbers. Input: rows split
// at 0xFF and cells at 0xFE (bytes that never occur in UTF-8), the first row being the captions.
#include "common/export/Exportacao.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

using Grade = QList<QStringList>;  // row by row; row 0 the captions

class Tabela : public Exportacao::TTabelaExportacao {
 public:
  explicit Tabela(const Grade &g) : g_(g), colunas_(0) {
    for (const QStringList &l : g_) colunas_ = std::max(colunas_, int(l.size()));
  }
  int Colunas() const override { return colunas_ + 1; }
  int Linhas() const override { return int(g_.size()) - 1; }
  QString Titulo(int c) const override { return c < colunas_ ? g_[0].value(c) : QStringLiteral("VALOR"); }
  QString Texto(int l, int c) const override { return c < colunas_ ? g_[l + 1].value(c) : QString::number(Valor(l, c)); }
  Exportacao::TTipoColuna Tipo(int c) const override {
    return c < colunas_ ? Exportacao::TTipoColuna::Texto : Exportacao::TTipoColuna::Numero;
  }
  QString FormatoPlanilha(int c) const override { return c < colunas_ ? QString() : QStringLiteral("0.00"); }
  double Valor(int l, int) const override { return l * 1.25 - 3; }

 private:
  Grade g_;
  int colunas_;
};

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

// A control character travels as "_xHHHH_" in the sheet's XML.
QString SemEscapes(const QString &t) {
  static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
  QString r;
  qsizetype desde = 0;
  for (auto it = escape.globalMatch(t); it.hasNext();) {
    const auto m = it.next();
    r += t.mid(desde, m.capturedStart() - desde) + QChar(char16_t(m.captured(1).toUShort(nullptr, 16)));
    desde = m.capturedEnd();
  }
  return r + t.mid(desde);
}

// The first sheet's cells: texts, and numbers as their XML text.
std::map<std::pair<int, int>, QString> LeXLSX(const QByteArray &zip) {
  std::map<std::pair<int, int>, QString> celulas;
  QXmlStreamReader x(MembroZip(zip, "xl/worksheets/sheet1.xml"));
  std::pair<int, int> atual{-1, -1};
  while (!x.atEnd()) {
    x.readNext();
    if (!x.isStartElement()) continue;
    if (x.name() == u"c") atual = Celula(x.attributes().value(QStringLiteral("r")));
    else if (x.name() == u"t" || x.name() == u"v") celulas[atual] += x.readElementText();
  }
  if (x.hasError()) std::abort();
  for (auto &[onde, texto] : celulas) texto = SemEscapes(texto);
  return celulas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *dados, std::size_t tamanho) {
  static const QString pasta = [] {
    const QString p = QDir::temp().filePath(QStringLiteral("qelvadi-fuzz-exportacao-%1").arg(getpid()));
    QDir().mkpath(p);
    std::atexit([] { QDir(QDir::temp().filePath(QStringLiteral("qelvadi-fuzz-exportacao-%1").arg(getpid()))).removeRecursively(); });
    return p;
  }();
  Grade g;
  for (const QByteArray &linha : QByteArray(reinterpret_cast<const char *>(dados), qsizetype(tamanho)).split('\xff')) {
    QStringList celulas;
    for (const QByteArray &c : linha.split('\xfe')) celulas << QString::fromUtf8(c);
    g << celulas;
  }
  const Tabela tabela(g);

  const QString csv = pasta + QStringLiteral("/t.csv");
  Exportacao::GravaCSV(tabela, csv);
  QFile f(csv);
  if (!f.open(QIODevice::ReadOnly)) std::abort();
  const Grade lida = LeCSV(f.readAll());
  if (lida.size() != g.size()) std::abort();
  for (int l = 0; l < g.size(); ++l)
    for (int c = 0; c < tabela.Colunas(); ++c)
      if (lida[l].value(c) != (l == 0 ? tabela.Titulo(c) : tabela.Texto(l - 1, c))) std::abort();

  const QString xlsx = pasta + QStringLiteral("/t.xlsx");
  try {
    Exportacao::GravaXLSX(tabela, xlsx);
  } catch (const Exportacao::EExportacao &) {
    // refused whole (a text past what a cell holds): nothing to read back
    for (const QStringList &l : g)
      for (const QString &t : l)
        if (t.size() > 32767) return 0;
    std::abort();
  }
  QFile x(xlsx);
  if (!x.open(QIODevice::ReadOnly)) std::abort();
  const auto celulas = LeXLSX(x.readAll());
  for (int l = 0; l < g.size(); ++l)
    for (int c = 0; c < tabela.Colunas(); ++c) {
      QString esperado = l == 0 ? tabela.Titulo(c) : tabela.Texto(l - 1, c);
      if (l > 0 && c == tabela.Colunas() - 1) esperado = QString::number(tabela.Valor(l - 1, c));
      esperado.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
      const auto it = celulas.find({l, c});
      const QString lido = it == celulas.end() ? QString() : it->second;
      if (lido != esperado) std::abort();
    }
  return 0;
}
