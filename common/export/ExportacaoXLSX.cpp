#include <xlsxwriter.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "common/export/Exportacao.h"
#include "platform/os/WriteFailure.h"
#include "platform/runtime/Utf8.h"

namespace Exportacao {

namespace {

constexpr int kPassoProgresso = 4096;
constexpr int kMaxTexto = 32767;  // characters a spreadsheet cell holds

// The workbook is built in a temporary beside the target and renamed over it at the end.
class TPasta {
 public:
  explicit TPasta(const QString &arquivo) : arquivo_(arquivo) {
    QTemporaryFile t(QFileInfo(arquivo).absoluteDir().filePath(QStringLiteral(".exportacao-XXXXXX.xlsx")));
    t.setAutoRemove(false);
    if (!t.open())
      throw EExportacao(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(arquivo, t.errorString()));
    temporario_ = t.fileName();
    t.close();
    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_TRUE;  // rows go to disk as they are written
    opcoes.use_zip64 = LXW_TRUE;
    const QByteArray tmp = QDir::tempPath().toLocal8Bit();
    opcoes.tmpdir = const_cast<char *>(tmp.constData());
    wb_ = workbook_new_opt(QFile::encodeName(temporario_).constData(), &opcoes);
    if (!wb_) Falha(QStringLiteral("a pasta de trabalho não pôde ser criada"));
  }
  ~TPasta() {
    if (wb_) workbook_close(wb_);  // frees what was built; the file is dropped below
    if (!temporario_.isEmpty()) QFile::remove(temporario_);
  }
  lxw_workbook *wb() { return wb_; }

  void Conclui() {
    errno = 0;
    const lxw_error e = workbook_close(wb_);
    const int err = errno;  // the library's text does not tell a full disk apart
    wb_ = nullptr;
    if (e != LXW_NO_ERROR) Falha(os::WriteFailure(err, QString::fromUtf8(lxw_strerror(e))));
    // rename() replaces the target in one step, so readers see the old file or the new one.
    if (std::rename(QFile::encodeName(temporario_).constData(), QFile::encodeName(arquivo_).constData()) != 0)
      Falha(QString::fromLocal8Bit(std::strerror(errno)));
    temporario_.clear();
  }

  [[noreturn]] void Falha(const QString &motivo) {
    throw EExportacao(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(arquivo_, motivo));
  }

 private:
  QString arquivo_, temporario_;
  lxw_workbook *wb_ = nullptr;
};

// The spreadsheet's serial of a date: ours counts from 30/12/1899 too, but the spreadsheet holds a
// 29/02/1900 that never was, so January and February of 1900 sit one lower, and it has nothing
// before 1900 (those go out as text). Values below 1 are times of day and stay as they are.
std::optional<double> SerialPlanilha(double v) {
  if (v >= 61 || (v >= 0 && v < 1)) return v;
  if (v >= 2) return v - 1;
  return std::nullopt;
}

bool Hexa(unsigned char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The character at p (n bytes left) goes into the sheet as an "_xHHHH_" escape: a control other
// than tab, line feed and carriage return (escaped here or by the library), U+FFFE or U+FFFF.
bool ViraEscape(const unsigned char *p, qsizetype n) {
  if (p[0] < 0x20) return p[0] != '\t' && p[0] != '\n' && p[0] != '\r';
  return n >= 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF);
}

// The text of a cell as the sheet must hold it (the header of GravaXLSX says why): CR LF and CR
// become LF; NUL, U+FFFE and U+FFFF become "_xHHHH_"; the "_" of a text that looks like that escape
// becomes "_x005F_". The library escapes the other controls itself, after its length check, so
// they are left to it. Most texts need none of this and are left alone. Aux is scratch space.
void PreparaTexto(QByteArray &t, QByteArray &aux) {
  const auto *p = reinterpret_cast<const unsigned char *>(t.constData());
  const qsizetype n = t.size();
  qsizetype i = 0;
  while (i < n && p[i] != '\r' && p[i] != 0 && p[i] != '_' && p[i] != 0xEF) ++i;
  if (i == n) return;
  aux.resize(0);
  aux.append(t.constData(), i);
  for (; i < n; ++i) {
    const unsigned char c = p[i];
    if (c == '\r') {
      aux += '\n';
      if (i + 1 < n && p[i + 1] == '\n') ++i;
    } else if (c == 0) {
      aux += "_x0000_";
    } else if (c == '_' && i + 6 < n && (p[i + 1] == 'x' || p[i + 1] == 'X') && Hexa(p[i + 2]) && Hexa(p[i + 3]) &&
               Hexa(p[i + 4]) && Hexa(p[i + 5]) && (p[i + 6] == '_' || ViraEscape(p + i + 6, n - i - 6))) {
      // Also before a character that becomes an escape: its "_" would close this one.
      aux += "_x005F_";  // the rest follows as it is
    } else if (c == 0xEF && i + 2 < n && p[i + 1] == 0xBF && (p[i + 2] == 0xBE || p[i + 2] == 0xBF)) {
      aux += p[i + 2] == 0xBE ? "_xFFFE_" : "_xFFFF_";
      i += 2;
    } else {
      aux += char(c);
    }
  }
  t.swap(aux);
}

// Characters of the UTF-8 text counted as the spreadsheet counts them (UTF-16 units).
qsizetype Caracteres(const QByteArray &t) {
  qsizetype n = 0;
  for (const char ch : t) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

}  // namespace

void GravaXLSX(const TTabelaExportacao &Tabela, const QString &Arquivo, const QString &NomePlanilha,
               const TProgresso &Progresso) {
  const int colunas = Tabela.Colunas();
  const int linhas = Tabela.Linhas();
  if (colunas > LXW_COL_MAX)
    throw EExportacao(QStringLiteral("A planilha comporta no máximo %1 colunas; a exportação tem %2.")
                          .arg(LXW_COL_MAX)
                          .arg(colunas));
  if (qint64(linhas) + 1 > qint64(LXW_ROW_MAX))
    throw EExportacao(QStringLiteral("A planilha comporta no máximo %1 linhas de registros; a exportação tem %2.")
                          .arg(LXW_ROW_MAX - 1)
                          .arg(linhas));
  TPasta pasta(Arquivo);
  lxw_workbook *wb = pasta.wb();
  const QByteArray nome = NomePlanilha.left(31).toUtf8();
  lxw_worksheet *ws = workbook_add_worksheet(wb, nome.isEmpty() ? nullptr : nome.constData());
  if (!ws) pasta.Falha(QStringLiteral("nome de planilha inválido [%1]").arg(NomePlanilha));

  lxw_format *negrito = workbook_add_format(wb);
  format_set_bold(negrito);
  // One format per distinct number format code.
  QHash<QString, lxw_format *> formatos;
  std::vector<lxw_format *> formatoColuna(static_cast<size_t>(colunas), nullptr);
  std::vector<TTipoColuna> tipos(static_cast<size_t>(colunas));
  for (int c = 0; c < colunas; ++c) {
    tipos[size_t(c)] = Tabela.Tipo(c);
    const QString codigo = Tabela.FormatoPlanilha(c);
    if (tipos[size_t(c)] == TTipoColuna::Texto || codigo.isEmpty()) continue;
    lxw_format *&f = formatos[codigo];
    if (!f) {
      f = workbook_add_format(wb);
      format_set_num_format(f, codigo.toUtf8().constData());
    }
    formatoColuna[size_t(c)] = f;
  }

  // The cell texts pass through one buffer, as UTF-8.
  QByteArray texto, aux;
  texto.reserve(4096);
  aux.reserve(4096);
  auto escreveTexto = [&](lxw_row_t l, lxw_col_t c, lxw_format *f) {
    if (texto.isEmpty()) return;
    const auto longo = [&] {
      pasta.Falha(QStringLiteral("o texto da linha %1, coluna %2 passa de %3 caracteres").arg(l).arg(c + 1).arg(kMaxTexto));
    };
    if (texto.size() > kMaxTexto && Caracteres(texto) > kMaxTexto) longo();
    // A line break inside a cell is a line feed alone in the spreadsheet; a carriage return would
    // travel escaped and show as such in some readers.
    PreparaTexto(texto, aux);
    const lxw_error e = worksheet_write_string(ws, l, c, texto.constData(), f);
    if (e == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED) longo();  // grown past the limit by its escapes
    if (e != LXW_NO_ERROR) pasta.Falha(QString::fromUtf8(lxw_strerror(e)));
  };

  for (int c = 0; c < colunas; ++c) {
    texto.resize(0);
    runtime::AppendUtf8(texto, Tabela.Titulo(c));
    escreveTexto(0, lxw_col_t(c), negrito);
  }
  for (int l = 0; l < linhas; ++l) {
    if (Progresso && l % kPassoProgresso == 0 && !Progresso(l)) throw EExportacaoCancelada();
    const lxw_row_t linha = lxw_row_t(l + 1);
    if (Tabela.LinhaDeTexto(l)) {
      for (int c = 0; c < colunas; ++c) {
        texto.resize(0);
        Tabela.AcrescentaTexto(l, c, texto);
        escreveTexto(linha, lxw_col_t(c), negrito);
      }
      continue;
    }
    for (int c = 0; c < colunas; ++c) {
      if (tipos[size_t(c)] == TTipoColuna::Texto) {
        texto.resize(0);
        Tabela.AcrescentaTexto(l, c, texto);
        escreveTexto(linha, lxw_col_t(c), nullptr);
      } else if (!Tabela.Nulo(l, c)) {
        std::optional<double> v = Tabela.Valor(l, c);
        if (tipos[size_t(c)] == TTipoColuna::DataHora) v = SerialPlanilha(*v);
        else if (!Tabela.NumeroCabe(l, c)) v.reset();
        // What the sheet's number would not hold goes out as the text shown, every digit kept.
        if (!v) {
          texto.resize(0);
          Tabela.AcrescentaTexto(l, c, texto);
          escreveTexto(linha, lxw_col_t(c), nullptr);
          continue;
        }
        const lxw_error e = worksheet_write_number(ws, linha, lxw_col_t(c), *v, formatoColuna[size_t(c)]);
        if (e != LXW_NO_ERROR) pasta.Falha(QString::fromUtf8(lxw_strerror(e)));
      }
    }
  }
  pasta.Conclui();
}

}  // namespace Exportacao
