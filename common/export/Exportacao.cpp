#include "common/export/Exportacao.h"

#include <QByteArray>
#include <QSaveFile>
#include <cstring>
#include <vector>

#include "platform/runtime/Utf8.h"

namespace Exportacao {

namespace {

constexpr int kPassoProgresso = 4096;    // rows between two progress calls
constexpr qsizetype kBloco = 1 << 20;    // bytes gathered before each write

// Doubles every '"' of Saida from Desde on (a CSV value inside quotes).
void DobraAspas(QByteArray &Saida, qsizetype Desde) {
  const char *inicio = Saida.constData() + Desde;
  const qsizetype n = Saida.size() - Desde;
  const char *p = static_cast<const char *>(std::memchr(inicio, '"', size_t(n)));
  if (!p) return;
  qsizetype aspas = 0;
  for (const char *q = p; q; q = static_cast<const char *>(std::memchr(q + 1, '"', size_t(inicio + n - q - 1))))
    ++aspas;
  const qsizetype primeira = Desde + (p - inicio);
  const qsizetype fim = Saida.size();
  Saida.resize(fim + aspas);
  // From the end backwards, each byte moves by the quotes still before it.
  char *d = Saida.data();
  for (qsizetype i = fim - 1, j = fim + aspas - 1; i >= primeira; --i) {
    d[j--] = d[i];
    if (d[i] == '"') d[j--] = '"';
  }
}

// &, <, >, " and ' of Saida from Desde on as HTML entities.
void EscapaHTML(QByteArray &Saida, qsizetype Desde) {
  qsizetype i = Desde;
  const qsizetype n = Saida.size();
  const char *d = Saida.constData();
  while (i < n && d[i] != '&' && d[i] != '<' && d[i] != '>' && d[i] != '"' && d[i] != '\'') ++i;
  if (i == n) return;
  QByteArray r = Saida.mid(i);
  Saida.truncate(i);
  for (const char c : r) {
    switch (c) {
      case '&': Saida += "&amp;"; break;
      case '<': Saida += "&lt;"; break;
      case '>': Saida += "&gt;"; break;
      case '"': Saida += "&quot;"; break;
      case '\'': Saida += "&#39;"; break;
      default: Saida += c;
    }
  }
}

// A text file written through a temporary beside the target: Grava appends, Conclui renames it over
// the target; destroyed without Conclui, the temporary goes away and the target stays as it was.
class TArquivoTexto {
 public:
  explicit TArquivoTexto(const QString &arquivo) : f_(arquivo) {
    if (!f_.open(QIODevice::WriteOnly)) Falha();
    buf_.reserve(kBloco + kBloco / 4);
  }
  ~TArquivoTexto() {
    if (f_.isOpen()) f_.cancelWriting();
  }
  QByteArray &Buffer() { return buf_; }
  void Descarrega(bool sempre = false) {
    if ((sempre || buf_.size() >= kBloco) && !buf_.isEmpty()) {
      if (f_.write(buf_) != buf_.size()) Falha();
      buf_.resize(0);  // keeps the allocation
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

void TTabelaExportacao::AcrescentaTexto(int linha, int coluna, QByteArray &Saida) const {
  runtime::AppendUtf8(Saida, Texto(linha, coluna));
}

void GravaCSV(const TTabelaExportacao &Tabela, const QString &Arquivo, const TOpcoesCSV &Opcoes,
              const TProgresso &Progresso) {
  TArquivoTexto f(Arquivo);
  QByteArray &b = f.Buffer();
  if (Opcoes.MarcaOrdemBytes) b += "\xEF\xBB\xBF";
  QByteArray separador, fim;
  runtime::AppendUtf8(separador, QStringView(&Opcoes.Separador, 1));
  runtime::AppendUtf8(fim, Opcoes.FimLinha);
  const bool aspas = Opcoes.Aspas;
  // One value: in quotes with the inner ones doubled, or as it is.
  auto valor = [&](auto &&acrescenta) {
    if (!aspas) return acrescenta();
    b += '"';
    const qsizetype desde = b.size();
    acrescenta();
    DobraAspas(b, desde);
    b += '"';
  };
  const int colunas = Tabela.Colunas();
  if (Opcoes.Titulos) {
    for (int c = 0; c < colunas; ++c) {
      if (c) b += separador;
      valor([&] { runtime::AppendUtf8(b, Tabela.Titulo(c)); });
    }
    b += fim;
  }
  const int linhas = Tabela.Linhas();
  for (int l = 0; l < linhas; ++l) {
    Avisa(Progresso, l);
    for (int c = 0; c < colunas; ++c) {
      if (c) b += separador;
      valor([&] { Tabela.AcrescentaTexto(l, c, b); });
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
  auto texto = [&b](const QString &t) {
    const qsizetype desde = b.size();
    runtime::AppendUtf8(b, t);
    EscapaHTML(b, desde);
  };
  b += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>";
  texto(TituloPagina);
  b += "</title>\r\n</head>\r\n<body>\r\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\r\n<thead>\r\n<tr>";
  const int colunas = Tabela.Colunas();
  std::vector<const char *> abre(static_cast<size_t>(colunas));
  for (int c = 0; c < colunas; ++c) {
    b += "<th>";
    texto(Tabela.Titulo(c));
    b += "</th>";
    // Numbers lean right as they do in the grid.
    abre[size_t(c)] = Tabela.Tipo(c) == TTipoColuna::Numero ? "<td align=\"right\">" : "<td>";
  }
  b += "</tr>\r\n</thead>\r\n<tbody>\r\n";
  const int linhas = Tabela.Linhas();
  for (int l = 0; l < linhas; ++l) {
    Avisa(Progresso, l);
    b += "<tr>";
    for (int c = 0; c < colunas; ++c) {
      b += abre[size_t(c)];
      const qsizetype desde = b.size();
      Tabela.AcrescentaTexto(l, c, b);
      EscapaHTML(b, desde);
      b += "</td>";
    }
    b += "</tr>\r\n";
    f.Descarrega();
  }
  b += "</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n";
  f.Conclui();
}

}  // namespace Exportacao
