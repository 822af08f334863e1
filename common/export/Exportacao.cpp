#include "common/export/Exportacao.h"

#include <QByteArray>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __linux__
#include <fcntl.h>
#endif

#include "platform/os/WriteFailure.h"
#include "platform/runtime/Utf8.h"
#include "platform/os/WholeFile.h"

namespace Exportacao {

namespace {

constexpr int kPassoProgresso = 4096;    // rows between two progress calls
constexpr qsizetype kBloco = 1 << 20;    // bytes gathered before each write
// Bytes written between two requests that the kernel start writing them to the disk (see
// TArquivoTexto::Adianta).
constexpr qint64 kAdiantaDisco = qint64(8) << 20;
// Rows a formatting thread takes at a time (divides kPassoProgresso). Every block in flight holds
// its bytes twice (the cells, then the rows), so the block stays small: a 1M-row result then keeps
// about 12 MB in flight on eight threads.
constexpr int kLinhasBloco = kPassoProgresso / 2;
constexpr int kMinimoParalelo = 4 * kPassoProgresso;  // fewer rows: threads would cost more than they save
constexpr int kLinhasSerie = 256;  // rows formatted at a time on the calling thread (divides kPassoProgresso)

// n bytes from s to d, and the end of what was written. Values and separators are short: a few
// fixed-size moves, which the compiler makes plain loads and stores, cost less than a call to
// memcpy per cell. Nothing is read or written outside the n bytes.
inline char *Copia(char *d, const char *s, size_t n) {
  if (n > 16) {
    std::memcpy(d, s, n);
  } else if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
  return d + n;
}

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

// The bytes the HTML entity of each byte adds to it (&amp; &lt; &gt; &quot; &#39;).
constexpr auto kAcrescimoHTML = [] {
  std::array<unsigned char, 256> t{};
  t['&'] = 4;
  t['<'] = 3;
  t['>'] = 3;
  t['"'] = 5;
  t['\''] = 4;
  return t;
}();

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
  // What the buffer holds, then Bytes.
  void Grava(const QByteArray &Bytes) {
    Descarrega(true);
    if (f_.write(Bytes) != Bytes.size()) Falha();
    Adianta();
  }
  void Descarrega(bool sempre = false) {
    if ((sempre || buf_.size() >= kBloco) && !buf_.isEmpty()) {
      if (f_.write(buf_) != buf_.size()) Falha();
      buf_.resize(0);  // keeps the allocation
      Adianta();
    }
  }
  void Conclui() {
    Descarrega(true);
    QString erro;
    if (!os::CommitWhole(f_, &erro))
      throw EExportacao(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(f_.fileName(), erro));
  }

 private:
  // The file is flushed to the disk before it is renamed over the target, and until then the
  // kernel holds what was written, untouched: the flush at the end would wait for the whole file.
  // Every few megabytes the kernel is asked to start writing what it holds (without waiting for
  // it), so the disk works while the next rows are formatted and the flush finds little left. Only
  // a request: the flush at the end still decides, and reports any failure.
  void Adianta() {
#ifdef __linux__
    const qint64 noKernel = f_.pos() - f_.bytesToWrite();  // what Qt still buffers is not there yet
    if (noKernel - adiantado_ < kAdiantaDisco) return;
    if (f_.handle() >= 0) ::sync_file_range(f_.handle(), adiantado_, noKernel - adiantado_, SYNC_FILE_RANGE_WRITE);
    adiantado_ = noKernel;
#endif
  }
  [[noreturn]] void Falha() {
    // errno first: it is the failed call's, and says a full disk apart from the rest.
    const QString erro = os::WriteFailure(errno, f_.errorString());
    if (f_.isOpen()) f_.cancelWriting();
    throw EExportacao(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(f_.fileName(), erro));
  }
  QSaveFile f_;
  QByteArray buf_;
  qint64 adiantado_ = 0;  // bytes the kernel was asked to start writing
};

void Avisa(const TProgresso &Progresso, int linha) {
  if (Progresso && linha % kPassoProgresso == 0 && !Progresso(linha)) throw EExportacaoCancelada();
}

// What a formatting thread keeps from one block to the next, so that its buffers are taken once.
struct TRascunho {
  QByteArray Valores;               // the cells of a block, one column after the other
  std::vector<qsizetype> Limites;   // where each cell starts in Valores, and where the last ends
  std::vector<char> ComAspas;       // per cell: holds a '"' (CSV)
  std::vector<char> Negrito;        // per row: set apart in bold (HTML)
};

// The cells of rows Inicio..Fim into r: their text column after column in r.Valores, where each
// starts in r.Limites (one column's run of Fim - Inicio after the other) and where the last ends.
// The number of cells.
size_t CelulasDoBloco(const TTabelaExportacao &Tabela, int Colunas, int Inicio, int Fim, TRascunho &r) {
  const size_t n = size_t(Fim - Inicio);
  const size_t celulas = size_t(Colunas) * n;
  r.Valores.resize(0);
  r.Limites.resize(celulas + 1);
  for (int c = 0; c < Colunas; ++c) Tabela.AcrescentaColuna(c, Inicio, Fim, r.Valores, r.Limites.data() + size_t(c) * n);
  r.Limites[celulas] = r.Valores.size();
  return celulas;
}

// Blocks of rows formatted by Trabalhadores threads, at most two blocks more than threads ahead of
// the writer (so memory stays bounded however slow the disk), and written in row order by the calling
// thread, which also calls Progresso at the same rows as the one-thread loop. A failure while
// formatting reaches the caller when its block's turn comes; cancelling or failing stops the
// threads before the file is dropped. Each side wakes only whom it lets go on: a finished block
// wakes the writer when it is the one the writer waits for, a written block wakes one thread held
// back by the window (waking them all for every block cost more than formatting a small result).
template <class FormataBloco>
void GravaLinhasEmParalelo(int Linhas, unsigned Trabalhadores, TArquivoTexto &Arquivo, const TProgresso &Progresso,
                           const FormataBloco &Bloco) {
  struct TSlot {
    QByteArray Bytes;
    std::exception_ptr Erro;
    bool Pronto = false;
  };
  const int blocos = (Linhas + kLinhasBloco - 1) / kLinhasBloco;
  const int janela = int(Trabalhadores) + 2;
  std::vector<TSlot> anel(static_cast<size_t>(janela));
  std::mutex m;
  std::condition_variable cvTrabalho, cvEscrita;  // threads held by the window; the writer
  int proximo = 0, gravados = 0;
  int retidos = 0;  // threads waiting on the window
  bool parar = false;

  auto trabalha = [&] {
    QByteArray b;
    TRascunho r;
    for (;;) {
      int n;
      {
        std::unique_lock lk(m);
        const auto pode = [&] { return parar || proximo >= blocos || proximo < gravados + janela; };
        if (!pode()) {
          ++retidos;
          cvTrabalho.wait(lk, pode);
          --retidos;
        }
        if (parar || proximo >= blocos) return;
        n = proximo++;
      }
      std::exception_ptr erro;
      try {
        b.resize(0);
        Bloco(n * kLinhasBloco, std::min(Linhas, (n + 1) * kLinhasBloco), b, r);
      } catch (...) {
        erro = std::current_exception();
      }
      bool avisa;
      {
        std::lock_guard lk(m);
        TSlot &s = anel[size_t(n % janela)];
        s.Bytes.swap(b);  // b takes the slot's written buffer back, allocation and all
        s.Erro = erro;
        s.Pronto = true;
        avisa = n == gravados;  // the block the writer waits for, or will look at next
      }
      if (avisa) cvEscrita.notify_one();
    }
  };

  std::vector<std::thread> threads;
  const auto encerra = qScopeGuard([&] {
    {
      std::lock_guard lk(m);
      parar = true;
    }
    cvTrabalho.notify_all();
    for (std::thread &t : threads) t.join();
  });
  for (unsigned i = 0; i < Trabalhadores; ++i) threads.emplace_back(trabalha);
  for (int n = 0; n < blocos; ++n) {
    Avisa(Progresso, n * kLinhasBloco);
    TSlot &s = anel[size_t(n % janela)];
    {
      std::unique_lock lk(m);
      cvEscrita.wait(lk, [&] { return s.Pronto; });
    }
    // The slot is this thread's until gravados moves past it.
    if (s.Erro) std::rethrow_exception(s.Erro);
    Arquivo.Grava(s.Bytes);
    s.Bytes.resize(0);
    bool libera;
    {
      std::lock_guard lk(m);
      s.Pronto = false;
      ++gravados;
      libera = retidos > 0;  // one more block may be taken: one thread goes on
    }
    if (libera) cvTrabalho.notify_one();
  }
}

// Every row of Tabela through Bloco(inicio, fim, bytes, rascunho) into Arquivo: in parallel blocks
// when the table can be read from several threads and is large enough to gain from it, else a few
// rows at a time on this thread.
template <class FormataBloco>
void GravaLinhas(const TTabelaExportacao &Tabela, TArquivoTexto &Arquivo, const TProgresso &Progresso,
                 const FormataBloco &Bloco) {
  const int linhas = Tabela.Linhas();
  // Formatting, not the disk, sets the pace (a block of text is written many times faster than it
  // is formatted): one thread per core, the writing thread mostly waits on them. The cores are
  // those this process may run on: held to two of eight, eight threads would only take turns.
  const int blocos = (linhas + kLinhasBloco - 1) / kLinhasBloco;
  const unsigned trabalhadores = unsigned(std::min(std::max(QThread::idealThreadCount(), 1), blocos));
  if (linhas >= kMinimoParalelo && trabalhadores > 1 && Tabela.PreparaLeituraConcorrente())
    return GravaLinhasEmParalelo(linhas, trabalhadores, Arquivo, Progresso, Bloco);
  QByteArray &b = Arquivo.Buffer();
  TRascunho r;
  for (int l = 0; l < linhas; l += kLinhasSerie) {
    Avisa(Progresso, l);
    Bloco(l, std::min(linhas, l + kLinhasSerie), b, r);
    Arquivo.Descarrega();
  }
}

}  // namespace

EExportacaoCancelada::EExportacaoCancelada() : EExportacao(QStringLiteral("Exportação cancelada.")) {}

void TTabelaExportacao::AcrescentaTexto(int linha, int coluna, QByteArray &Saida) const {
  runtime::AppendUtf8(Saida, Texto(linha, coluna));
}

void TTabelaExportacao::AcrescentaColuna(int coluna, int Inicio, int Fim, QByteArray &Saida,
                                         qsizetype *Inicios) const {
  for (int l = Inicio; l < Fim; ++l) {
    Inicios[l - Inicio] = Saida.size();
    AcrescentaTexto(l, coluna, Saida);
  }
}

void GravaCSV(const TTabelaExportacao &Tabela, const QString &Arquivo, const TOpcoesCSV &Opcoes,
              const TProgresso &Progresso) {
  TArquivoTexto f(Arquivo);
  QByteArray &b = f.Buffer();
  if (Opcoes.MarcaOrdemBytes) b += "\xEF\xBB\xBF";
  QByteArray separador, fim;
  runtime::AppendUtf8(separador, QStringView(&Opcoes.Separador, 1));
  runtime::AppendUtf8(fim, Opcoes.FimLinha);
  // What goes before the first value, between two and after the last, quotes included: one
  // append each instead of three small ones per value.
  const bool aspas = Opcoes.Aspas;
  const QByteArray abre = aspas ? QByteArray("\"") : QByteArray();
  const QByteArray entre = aspas ? "\"" + separador + "\"" : separador;
  const QByteArray fecha = aspas ? "\"" + fim : fim;
  const int colunas = Tabela.Colunas();
  // One line: Valor(coluna, Saida) appends each value.
  const auto linha = [&](QByteArray &Saida, auto &&Valor) {
    if (colunas == 0) return void(Saida.append(fim));
    Saida.append(abre);
    for (int c = 0; c < colunas; ++c) {
      if (c) Saida.append(entre);
      const qsizetype desde = Saida.size();
      Valor(c, Saida);
      if (aspas) DobraAspas(Saida, desde);
    }
    Saida.append(fecha);
  };
  if (Opcoes.Titulos) linha(b, [&](int c, QByteArray &Saida) { runtime::AppendUtf8(Saida, Tabela.Titulo(c)); });
  // A block is formatted column by column (one column's cells in a run, the way the table holds
  // them) into the scratch, scanned once for quotes, and laid out in rows straight into its
  // final place in Saida, sized once: no append per separator, no scan per value.
  GravaLinhas(Tabela, f, Progresso, [&](int Inicio, int Fim, QByteArray &Saida, TRascunho &r) {
    const qsizetype n = Fim - Inicio;
    if (colunas == 0) {
      for (qsizetype l = 0; l < n; ++l) Saida.append(fim);
      return;
    }
    const size_t celulas = CelulasDoBloco(Tabela, colunas, Inicio, Fim, r);
    const char *v = r.Valores.constData();
    const qsizetype *limites = r.Limites.data();
    const qsizetype total = r.Valores.size();
    // The cells that hold quotes (each one doubled inside the value's own).
    qsizetype extra = 0;
    if (aspas) {
      r.ComAspas.assign(celulas, 0);
      size_t k = 0;
      for (const char *p = static_cast<const char *>(std::memchr(v, '"', size_t(total))); p;
           p = static_cast<const char *>(std::memchr(p + 1, '"', size_t(v + total - p - 1)))) {
        const qsizetype em = p - v;
        while (limites[k + 1] <= em) ++k;
        r.ComAspas[k] = 1;
        ++extra;
      }
    }
    const qsizetype porLinha = abre.size() + (colunas - 1) * entre.size() + fecha.size();
    const qsizetype desde = Saida.size();
    Saida.resize(desde + total + extra + n * porLinha);
    char *d = Saida.data() + desde;
    const auto poe = [&d](const QByteArray &t) { d = Copia(d, t.constData(), size_t(t.size())); };
    for (qsizetype l = 0; l < n; ++l) {
      poe(abre);
      for (int c = 0; c < colunas; ++c) {
        if (c) poe(entre);
        const size_t k = size_t(c) * size_t(n) + size_t(l);
        const char *de = v + limites[k], *ate = v + limites[k + 1];
        if (extra && r.ComAspas[k]) {
          for (; de < ate; ++de) {
            if (*de == '"') *d++ = '"';
            *d++ = *de;
          }
        } else {
          d = Copia(d, de, size_t(ate - de));
        }
      }
      poe(fecha);
    }
  });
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
  // What goes before each cell, the row's and the previous cell's tags included, and after the
  // last: one append per cell.
  std::vector<QByteArray> antes(static_cast<size_t>(colunas));
  for (int c = 0; c < colunas; ++c) {
    b += "<th>";
    texto(Tabela.Titulo(c));
    b += "</th>";
    // Numbers lean right as they do in the grid.
    antes[size_t(c)] = QByteArray(c ? "</td>" : "<tr>") +
                       (Tabela.Tipo(c) == TTipoColuna::Numero ? "<td align=\"right\">" : "<td>");
  }
  const QByteArray depois = colunas ? QByteArray("</td></tr>\r\n") : QByteArray("<tr></tr>\r\n");
  b += "</tr>\r\n</thead>\r\n<tbody>\r\n";
  // As the CSV: the block's cells column by column into the scratch, then laid out in rows, escaped,
  // straight into their place in Saida, sized once.
  GravaLinhas(Tabela, f, Progresso, [&](int Inicio, int Fim, QByteArray &Saida, TRascunho &r) {
    const qsizetype n = Fim - Inicio;
    if (colunas == 0) {
      for (qsizetype l = 0; l < n; ++l) Saida.append(depois);
      return;
    }
    CelulasDoBloco(Tabela, colunas, Inicio, Fim, r);
    const char *v = r.Valores.constData();
    const qsizetype *limites = r.Limites.data();
    const qsizetype total = r.Valores.size();
    // What the entities add, and the rows set apart in bold.
    qsizetype extra = 0;
    for (qsizetype i = 0; i < total; ++i) extra += kAcrescimoHTML[static_cast<unsigned char>(v[i])];
    const bool escapa = extra > 0;
    r.Negrito.resize(size_t(n));
    qsizetype fixos = n * depois.size();
    for (int c = 0; c < colunas; ++c) fixos += n * antes[size_t(c)].size();
    for (qsizetype l = 0; l < n; ++l) {
      r.Negrito[size_t(l)] = Tabela.LinhaDeTexto(Inicio + int(l)) ? 1 : 0;
      if (r.Negrito[size_t(l)]) fixos += colunas * qsizetype(sizeof "<b></b>" - 1);
    }
    const qsizetype desde = Saida.size();
    Saida.resize(desde + total + extra + fixos);
    char *d = Saida.data() + desde;
    const auto poe = [&d](const char *t, qsizetype k) { d = Copia(d, t, size_t(k)); };
    for (qsizetype l = 0; l < n; ++l) {
      const bool destaque = r.Negrito[size_t(l)];
      for (int c = 0; c < colunas; ++c) {
        poe(antes[size_t(c)].constData(), antes[size_t(c)].size());
        if (destaque) poe("<b>", 3);
        const size_t k = size_t(c) * size_t(n) + size_t(l);
        const char *de = v + limites[k], *ate = v + limites[k + 1];
        if (!escapa) {
          poe(de, ate - de);
        } else {
          for (; de < ate; ++de) {
            switch (*de) {
              case '&': poe("&amp;", 5); break;
              case '<': poe("&lt;", 4); break;
              case '>': poe("&gt;", 4); break;
              case '"': poe("&quot;", 6); break;
              case '\'': poe("&#39;", 5); break;
              default: *d++ = *de;
            }
          }
        }
        if (destaque) poe("</b>", 4);
      }
      poe(depois.constData(), depois.size());
    }
  });
  b += "</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n";
  f.Conclui();
}

}  // namespace Exportacao
