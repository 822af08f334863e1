#include "common/export/Exportacao.h"

#include <QByteArray>
#include <QSaveFile>

namespace Exportacao {

namespace {

constexpr int kPassoProgresso = 4096;    // rows between two progress calls
constexpr qsizetype kBloco = 1 << 20;    // bytes gathered before each write

// Appends the UTF-16 text as UTF-8; with DobraAspas every '"' goes out twice. Unpaired surrogates
// become U+FFFD, as Qt's own encoder does.
void AcrescentaUtf8(QByteArray &s, QStringView t, bool DobraAspas) {
  const qsizetype n = t.size();
  const char16_t *p = t.utf16();
  for (qsizetype i = 0; i < n; ++i) {
    char32_t c = p[i];
    if (c < 0x80) {
      s.append(char(c));
      if (DobraAspas && c == u'"') s.append('"');
      continue;
    }
    if (c < 0x800) {
      s.append(char(0xC0 | (c >> 6)));
      s.append(char(0x80 | (c & 0x3F)));
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
        ++i;
        s.append(char(0xF0 | (c >> 18)));
        s.append(char(0x80 | ((c >> 12) & 0x3F)));
        s.append(char(0x80 | ((c >> 6) & 0x3F)));
        s.append(char(0x80 | (c & 0x3F)));
        continue;
      }
      c = 0xFFFD;
    }
    s.append(char(0xE0 | (c >> 12)));
    s.append(char(0x80 | ((c >> 6) & 0x3F)));
    s.append(char(0x80 | (c & 0x3F)));
  }
}

// A text file written through a temporary beside the target: Grava appends, Conclui renames it over
// the target; destroyed without Conclui, the temporary goes away and the target stays as it was.
class TArquivoTexto {
 public:
  explicit TArquivoTexto(const QString &arquivo) : f_(arquivo) {
    if (!f_.open(QIODevice::WriteOnly)) Falha();
    buf_.reserve(kBloco + 4096);
  }
  ~TArquivoTexto() {
    if (f_.isOpen()) f_.cancelWriting();
  }
  QByteArray &Buffer() { return buf_; }
  void Descarrega(bool sempre = false) {
    if ((sempre || buf_.size() >= kBloco) && !buf_.isEmpty()) {
      if (f_.write(buf_) != buf_.size()) Falha();
      buf_.clear();
    }
  }
  void Conclui() {
    Descarrega(true);
    if (!f_.commit()) Falha();
  }

 private:
  [[noreturn]] void Falha() {
    const QString erro = f_.errorString();
    if (f_.isOpen()) f_.cancelWriting();
    throw EExportacao(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(f_.fileName(), erro));
  }
  QSaveFile f_;
  QByteArray buf_;
};

void Avisa(const TProgresso &Progresso, int linha) {
  if (Progresso && linha % kPassoProgresso == 0 && !Progresso(linha)) throw EExportacaoCancelada();
}

}  // namespace

EExportacaoCancelada::EExportacaoCancelada() : EExportacao(QStringLiteral("Exportação cancelada.")) {}

void AcrescentaValorCSV(QByteArray &Saida, QStringView Texto, bool Aspas) {
  if (Aspas) Saida.append('"');
  AcrescentaUtf8(Saida, Texto, Aspas);
  if (Aspas) Saida.append('"');
}

QString EscapaHTML(const QString &Texto) {
  QString r;
  r.reserve(Texto.size() + 8);
  for (QChar c : Texto) {
    switch (c.unicode()) {
      case u'&': r += QStringLiteral("&amp;"); break;
      case u'<': r += QStringLiteral("&lt;"); break;
      case u'>': r += QStringLiteral("&gt;"); break;
      case u'"': r += QStringLiteral("&quot;"); break;
      case u'\'': r += QStringLiteral("&#39;"); break;
      default: r += c;
    }
  }
  return r;
}

void GravaCSV(const TTabelaExportacao &Tabela, const QString &Arquivo, const TOpcoesCSV &Opcoes,
              const TProgresso &Progresso) {
  TArquivoTexto f(Arquivo);
  QByteArray &b = f.Buffer();
  if (Opcoes.MarcaOrdemBytes) b += "\xEF\xBB\xBF";
  QByteArray separador, fim;
  AcrescentaUtf8(separador, QStringView(&Opcoes.Separador, 1), false);
  AcrescentaUtf8(fim, Opcoes.FimLinha, false);
  const int colunas = Tabela.Colunas();
  if (Opcoes.Titulos) {
    for (int c = 0; c < colunas; ++c) {
      if (c) b += separador;
      AcrescentaValorCSV(b, Tabela.Titulo(c), Opcoes.Aspas);
    }
    b += fim;
  }
  const int linhas = Tabela.Linhas();
  for (int l = 0; l < linhas; ++l) {
    Avisa(Progresso, l);
    for (int c = 0; c < colunas; ++c) {
      if (c) b += separador;
      AcrescentaValorCSV(b, Tabela.Texto(l, c), Opcoes.Aspas);
    }
    b += fim;
    f.Descarrega();
  }
  f.Conclui();
}

void GravaHTML(const TTabelaExportacao &Tabela, const QString &Arquivo, const QString &TituloPagina,
               const TProgresso &Progresso) {
  TArquivoTexto f(Arquivo);
  QByteArray &b = f.Buffer();
  auto texto = [&b](const QString &t) { AcrescentaUtf8(b, t, false); };
  b += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>";
  texto(EscapaHTML(TituloPagina));
  b += "</title>\r\n</head>\r\n<body>\r\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n<thead>\r\n<tr>";
  const int colunas = Tabela.Colunas();
  for (int c = 0; c < colunas; ++c) {
    b += "<th>";
    texto(EscapaHTML(Tabela.Titulo(c)));
    b += "</th>";
  }
  b += "</tr>\r\n</thead>\r\n<tbody>\r\n";
  const int linhas = Tabela.Linhas();
  for (int l = 0; l < linhas; ++l) {
    Avisa(Progresso, l);
    b += "<tr>";
    for (int c = 0; c < colunas; ++c) {
      // Numbers lean right as they do in the grid.
      b += Tabela.Tipo(c) == TTipoColuna::Numero ? "<td align=\"right\">" : "<td>";
      texto(EscapaHTML(Tabela.Texto(l, c)));
      b += "</td>";
    }
    b += "</tr>\r\n";
    f.Descarrega();
  }
  b += "</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n";
  f.Conclui();
}

}  // namespace Exportacao
