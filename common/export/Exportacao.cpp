#include "common/export/Exportacao.h"

#include <QByteArray>
#include <QSaveFile>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <sys/uio.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#endif

#include "platform/os/WriteFailure.h"
#include "platform/runtime/QuoteCopy.h"
#include "platform/runtime/Utf8.h"
#include "platform/os/WholeFile.h"

namespace Exportacao {

namespace {

constexpr int kPassoProgresso = 4096;    // rows between two progress calls
constexpr qsizetype kBloco = 1 << 20;    // bytes gathered before each write
// Bytes written between two requests that the kernel start writing them to the disk (see
// TArquivoTexto::Adianta). At every megabyte the flush at the end of an 8 MB file found a quarter
// less to wait for than at every eight, and a file of 160 MB was written no slower.
constexpr qint64 kAdiantaDisco = qint64(1) << 20;
// The blocks formatted in parallel (a few hundred KB each, of any size) go to the file in writes
// that end where its offsets pass a multiple of this: the kernel takes a file's bytes in fewer,
// larger pieces of its cache from a large write than from a few hundred KB that start anywhere
// (161 MB saved in blocks of 337 KB took some 0.05 s of the kernel's CPU, in writes up to each
// 512 KiB some 0.035, as the same bytes in writes of 1 MiB).
constexpr qint64 kAlinhamento = qint64(1) << 19;
// Blocks held for the next such write at most (blocks of a few short rows): past it, all of them go.
constexpr size_t kMaximoPendentes = 16;
// Rows a formatting thread takes at a time (divides kPassoProgresso). A block being formatted holds
// its bytes twice (the cells, then the rows), so the block stays small.
constexpr int kLinhasBloco = kPassoProgresso / 2;
// Blocks in flight per formatting thread (see GravaLinhasEmParalelo): a 1M-row result of eleven
// columns then keeps about 12 MB in flight on eight threads.
constexpr int kBlocosPorTrabalhador = 2;
// Blocks that each formatting thread should have before one more thread is started (see GravaLinhas).
constexpr int kBlocosQuePagamUmaThread = 12;
// Threads that format a CSV's blocks at most, the calling thread one of them (see GravaCSV).
constexpr int kTrabalhadoresCSV = 2;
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

// Bytes a source may be read and a destination written past what CopiaComFolga and
// runtime::CopyDoublingQuotes copy.
constexpr qsizetype kFolga = runtime::kQuoteSlack;

// n bytes from s to d, and the end of what was copied; where both have kFolga bytes to spare after
// the n, a short value goes in one fixed-size move without choosing among sizes (a cell and a
// separator each, some millions of times a file). The bytes written past the n are garbage that
// the next copy, or the buffer's own end, covers.
inline char *CopiaComFolga(char *d, const char *s, size_t n) {
  if (n <= 16)
    std::memcpy(d, s, 16);
  else if (n <= 32)
    std::memcpy(d, s, 32);
  else
    std::memcpy(d, s, n);
  return d + n;
}

// The '"' from De to Ate. A run without any (numbers, dates, most texts) is passed over by the
// library's search; from the first quote on they are counted sixteen bytes a step, each byte's
// lane adding its own (a column of texts with quotes holds a few in every cell: a search call per
// quote cost more than the bytes).
qsizetype ContaAspas(const char *De, const char *Ate) {
  const char *p = static_cast<const char *>(std::memchr(De, '"', size_t(Ate - De)));
  if (!p) return 0;
#if defined(__SSE2__)
  const __m128i aspa = _mm_set1_epi8('"'), zero = _mm_setzero_si128();
  qsizetype k = 0;
  const auto soma = [&](__m128i porFaixa) {  // the lanes' counts added up
    const __m128i s = _mm_sad_epu8(porFaixa, zero);
    k += _mm_cvtsi128_si32(s) + _mm_extract_epi16(s, 4);
  };
  __m128i porFaixa = zero;
  int passos = 0;  // a lane holds 255 at most
  for (; Ate - p >= 16; p += 16) {
    porFaixa = _mm_sub_epi8(porFaixa, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)), aspa));
    if (++passos == 255) {
      soma(porFaixa);
      porFaixa = zero;
      passos = 0;
    }
  }
  soma(porFaixa);
  for (; p < Ate; ++p) k += *p == '"';
  return k;
#else
  qsizetype k = 1;
  while ((p = static_cast<const char *>(std::memchr(p + 1, '"', size_t(Ate - p - 1))))) ++k;
  return k;
#endif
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

// Each NUL of Saida from Desde on as U+2400 (SYMBOL FOR NULL), which shows where it was: a text
// can hold one, a CSV has no way of its own to write it, and its readers take a NUL for the end of
// the line or of the file and lose what follows. One search of the block's bytes, not one per cell.
void TrocaNulos(QByteArray &Saida, qsizetype Desde) {
  const qsizetype n = Saida.size() - Desde;
  const char *p = static_cast<const char *>(std::memchr(Saida.constData() + Desde, '\0', size_t(n)));
  if (!p) return;
  const qsizetype primeiro = p - Saida.constData();
  QByteArray resto = Saida.mid(primeiro);
  Saida.truncate(primeiro);
  for (const char c : resto) {
    if (c == '\0')
      Saida += "\xE2\x90\x80";
    else
      Saida += c;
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
// The bytes go straight to the file's descriptor (the save file only makes, flushes and renames
// it): the threads that format blocks in parallel write them in turn, and nothing waits in a
// buffer of Qt's.
class TArquivoTexto {
 public:
  explicit TArquivoTexto(const QString &arquivo) : f_(arquivo) {
    if (!f_.open(QIODevice::WriteOnly)) Falha(errno, f_.errorString());
    fd_ = f_.handle();
    buf_.reserve(kBloco + kBloco / 4);
  }
  ~TArquivoTexto() {
    if (f_.isOpen()) f_.cancelWriting();
  }
  QByteArray &Buffer() { return buf_; }
  // What the buffer holds, then Bytes, taken by the file (Bytes is left empty): written up to the
  // last multiple of kAlinhamento that the file's bytes reach, the rest held for the next call.
  // Escritos receives each block taken whose bytes have all been written, for the next block.
  void Grava(QByteArray &Bytes, std::vector<QByteArray> &Escritos) {
    if (!buf_.isEmpty()) Descarrega(true, &Escritos);
    if (Bytes.isEmpty()) return;
    pendentesBytes_ += Bytes.size();
    pendentes_.push_back(std::exchange(Bytes, QByteArray()));
    const qint64 noKernel = noKernel_.load(std::memory_order_relaxed);
    const qint64 ate = (noKernel + pendentesBytes_) & ~(kAlinhamento - 1);
    const qint64 n = pendentes_.size() >= kMaximoPendentes ? pendentesBytes_ : ate - noKernel;
    if (n > 0) EscrevePendentes(n, Escritos);
  }
  // What the blocks held and the buffer hold (always, or once the buffer has kBloco); the blocks
  // written go to Escritos where given.
  void Descarrega(bool sempre = false, std::vector<QByteArray> *Escritos = nullptr) {
    if (sempre && pendentesBytes_ > 0) {
      std::vector<QByteArray> escritos;
      EscrevePendentes(pendentesBytes_, Escritos ? *Escritos : escritos);
    }
    if ((sempre || buf_.size() >= kBloco) && !buf_.isEmpty()) {
      Escreve(buf_.constData(), buf_.size());
      buf_.resize(0);  // keeps the allocation
    }
  }
  void Conclui() {
    Descarrega(true);
    QString erro;
    if (!os::CommitWhole(f_, &erro))
      throw EExportacao(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(f_.fileName(), erro));
  }
  // The file is flushed to the disk before it is renamed over the target, and until then the
  // kernel holds what was written, untouched: the flush at the end would wait for the whole file.
  // Every megabyte the kernel is asked to start writing what it holds (without waiting for
  // it), so the disk works while the next rows are formatted and the flush finds little left. Only
  // a request: the flush at the end still decides, and reports any failure. Starting the writing
  // is the kernel's work on the asking thread (it places the blocks on the disk), so while blocks
  // are written in parallel (AdiantaAoGravar false) the threads ask between two blocks they
  // format, not while they write. Any thread may ask; one at a time asks.
  void Adianta() {
#ifdef __linux__
    const qint64 noKernel = noKernel_.load(std::memory_order_acquire);
    qint64 pedido = adiantado_.load(std::memory_order_relaxed);
    if (noKernel - pedido < kAdiantaDisco ||
        !adiantado_.compare_exchange_strong(pedido, noKernel, std::memory_order_relaxed))
      return;
    ::sync_file_range(fd_, pedido, noKernel - pedido, SYNC_FILE_RANGE_WRITE);
#endif
  }
  void AdiantaAoGravar(bool sim) { adiantaAoGravar_ = sim; }

 private:
  void Escreve(const char *p, qsizetype n) {
    while (n > 0) {  // a write may take part of the bytes (a signal, the size limit reached)
      const ssize_t k = ::write(fd_, p, size_t(n));
      if (k < 0) {
        if (errno == EINTR) continue;
        Falha(errno);
      }
      noKernel_.fetch_add(k, std::memory_order_release);
      p += k;
      n -= k;
    }
    if (adiantaAoGravar_) Adianta();
  }
  // The first n bytes of the blocks held, in order, by as few calls as the kernel takes.
  void EscrevePendentes(qint64 n, std::vector<QByteArray> &Escritos) {
    while (n > 0) {
      iovec v[kMaximoPendentes];
      int k = 0;
      qint64 soma = 0;
      for (size_t i = 0; i < pendentes_.size() && soma < n; ++i) {
        const qsizetype de = i == 0 ? jaEscrito_ : 0;
        const qint64 tamanho = std::min<qint64>(pendentes_[i].size() - de, n - soma);
        v[k++] = {const_cast<char *>(pendentes_[i].constData() + de), size_t(tamanho)};
        soma += tamanho;
      }
      const ssize_t feito = ::writev(fd_, v, k);  // it may take part of the bytes, as write may
      if (feito < 0) {
        if (errno == EINTR) continue;
        Falha(errno);
      }
      noKernel_.fetch_add(feito, std::memory_order_release);
      pendentesBytes_ -= feito;
      n -= feito;
      jaEscrito_ += feito;
      while (!pendentes_.empty() && jaEscrito_ >= pendentes_.front().size()) {
        jaEscrito_ -= pendentes_.front().size();
        Escritos.push_back(std::move(pendentes_.front()));
        pendentes_.erase(pendentes_.begin());
      }
    }
    if (adiantaAoGravar_) Adianta();
  }
  // err is the failed call's errno: it says a full disk apart from the rest.
  [[noreturn]] void Falha(int err, const QString &textoQt = {}) {
    const QString erro = os::WriteFailure(err, textoQt);
    if (f_.isOpen()) f_.cancelWriting();
    throw EExportacao(QStringLiteral("Não foi possível gravar o arquivo [%1]: %2").arg(f_.fileName(), erro));
  }
  QSaveFile f_;
  int fd_ = -1;
  QByteArray buf_;
  bool adiantaAoGravar_ = true;
  std::vector<QByteArray> pendentes_;  // blocks taken by Grava, in order, not yet all written
  qsizetype jaEscrito_ = 0;            // of the first of them, the bytes written
  qint64 pendentesBytes_ = 0;          // their bytes not yet written
  std::atomic<qint64> noKernel_{0};   // bytes handed to the kernel
  std::atomic<qint64> adiantado_{0};  // bytes the kernel was asked to start writing
};

void Avisa(const TProgresso &Progresso, int linha) {
  if (Progresso && linha % kPassoProgresso == 0 && !Progresso(linha)) throw EExportacaoCancelada();
}

// What a formatting thread keeps from one block to the next, so that its buffers are taken once.
struct TRascunho {
  QByteArray Valores;               // the cells of a block, one column after the other
  std::vector<qsizetype> Limites;   // where each cell starts in Valores, and where the last ends
  std::vector<qsizetype> Aspas;     // per column: the '"' its cells hold in the block (CSV)
  std::vector<char> Negrito;        // per row: set apart in bold (HTML)
};

// The scratches and block buffers of the exports that ended, for the next ones of this process:
// a buffer already used has its pages in memory, where every page of a fresh one costs a fault at
// its first write (on a virtual machine an exit to the host). What is kept is bounded: as many as
// the exports running at once gave back, each no larger than a typical block's needs.
class TSobras {
 public:
  static TSobras &Instancia() {
    static TSobras *s = new TSobras;  // never destroyed: an export may end after static destruction began
    return *s;
  }
  TRascunho Rascunho() { return Toma(rascunhos_); }
  QByteArray Bloco() { return Toma(blocos_); }
  void Devolve(TRascunho &&r) {
    Guarda(rascunhos_, std::move(r), r.Valores.capacity() + qsizetype(r.Limites.capacity() * sizeof(qsizetype)));
  }
  void Devolve(QByteArray &&b) {
    b.resize(0);
    Guarda(blocos_, std::move(b), b.capacity());
  }

 private:
  // Enough for the buffers of an export of a few dozen columns on eight threads; a buffer of long
  // texts that would take more goes back to the heap.
  static constexpr qsizetype kRetidoMaximo = 16 * kBloco;
  template <class T>
  struct TGuardados {
    std::vector<std::pair<T, qsizetype>> v;  // each with its bytes
  };
  template <class T>
  T Toma(TGuardados<T> &g) {
    std::lock_guard lk(m_);
    if (g.v.empty()) return T();
    T t = std::move(g.v.back().first);
    retido_ -= g.v.back().second;
    g.v.pop_back();
    return t;
  }
  template <class T>
  void Guarda(TGuardados<T> &g, T &&t, qsizetype bytes) {
    if (bytes == 0) return;
    std::lock_guard lk(m_);
    if (retido_ + bytes > kRetidoMaximo) return;
    g.v.emplace_back(std::move(t), bytes);
    retido_ += bytes;
  }
  std::mutex m_;
  TGuardados<TRascunho> rascunhos_;
  TGuardados<QByteArray> blocos_;
  qsizetype retido_ = 0;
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

// Blocks of rows formatted by Trabalhadores threads and written in row order, each by the thread
// that finished it when it is the next to go (or by the one already writing, which goes on to the
// blocks ready after its own): no thread stands between formatting and writing. A thread that
// handed its block to a writing thread and slept until the write was done (woken for every
// block, 500 times a 1M-row result) spent more time waking and being woken than writing, and a
// block copied to the file by the thread that has just written it leaves from that core's cache.
// The calling thread is one of the Trabalhadores: it formats blocks as the others do (a thread
// that only waited cost a thread's start and a wake-up at every progress step, and on two cores
// took turns with the two that worked), and between its blocks calls Progresso, at the same
// rows as the one-thread loop, once those rows are written; with no block left it waits for the
// end. A failure while formatting or writing stops the
// threads and reaches the caller; so does a cancel. At most kBlocosPorTrabalhador blocks per
// thread are in flight (being formatted, or formatted and waiting for their turn), so memory stays
// bounded however slow the disk.
template <class FormataBloco>
void GravaLinhasEmParalelo(int Linhas, unsigned Trabalhadores, TArquivoTexto &Arquivo, const TProgresso &Progresso,
                           const FormataBloco &Bloco) {
  struct TSlot {
    QByteArray Bytes;
    bool Pronto = false;
  };
  const int blocos = (Linhas + kLinhasBloco - 1) / kLinhasBloco;
  const int janela = kBlocosPorTrabalhador * int(Trabalhadores);
  std::vector<TSlot> anel(static_cast<size_t>(janela));
  // Buffers of blocks already written, for the next block any thread formats: while the writing
  // keeps up (it mostly does) a few buffers go round instead of one fresh for every slot of the
  // window, and each page of a fresh one costs a fault on its first write.
  std::vector<QByteArray> livres;
  std::mutex m;
  std::condition_variable cvTrabalho, cvChamador;  // threads held by the window; the calling thread
  int proximo = 0, gravados = 0;
  int retidos = 0;           // threads waiting on the window
  // A thread held by the window is woken once half of it is free: woken for each slot, it
  // formatted one block and slept again, a sleep and a wake-up a block while the disk was the
  // slower. None is left asleep: a writing run stops only at a block another thread is still
  // formatting (that thread writes it and looks again), or with every block taken written, the
  // whole window free.
  const int meiaJanela = std::max(1, janela / 2);
  bool escrevendo = false;   // a thread is writing the blocks from gravados on
  bool parar = false;
  std::exception_ptr erro;
  int aguardados = blocos;   // blocks the calling thread waits to see written

  Arquivo.Descarrega(true);  // what came before the rows goes first
  const auto falhou = [&](std::exception_ptr e) {  // under m
    if (!erro) erro = std::move(e);
    parar = true;
    cvTrabalho.notify_all();
    cvChamador.notify_one();
  };

  TSobras &sobras = TSobras::Instancia();
  // One block taken, formatted into b (with r), and written with those ready after it when it is
  // the next to go; false when no block is left or the export stopped.
  const auto umBloco = [&](QByteArray &b, TRascunho &r) {
    int n;
    {
      std::unique_lock lk(m);
      const auto pode = [&] { return parar || proximo >= blocos || proximo < gravados + janela; };
      if (!pode()) {
        ++retidos;
        cvTrabalho.wait(lk, pode);
        --retidos;
      }
      if (parar || proximo >= blocos) return false;
      n = proximo++;
      if (b.capacity() == 0) {
        if (livres.empty()) {
          b = sobras.Bloco();
        } else {
          b.swap(livres.back());
          livres.pop_back();
        }
      }
    }
    try {
      b.resize(0);
      Bloco(n * kLinhasBloco, std::min(Linhas, (n + 1) * kLinhasBloco), b, r);
    } catch (...) {
      std::lock_guard lk(m);
      falhou(std::current_exception());
      return false;
    }
    // Off the writing: whoever is writing goes on while this thread asks the disk to start.
    Arquivo.Adianta();
    std::unique_lock lk(m);
    TSlot &s = anel[size_t(n % janela)];
    s.Bytes.swap(b);  // b takes the slot's empty one
    s.Pronto = true;
    if (escrevendo || n != gravados) return true;  // the thread writing, or this block's turn, takes it
    escrevendo = true;
    std::vector<QByteArray> escritos;  // blocks whose bytes the file has written, for the next ones
    // Held threads are woken once the lock is let go, not while this thread holds it: woken
    // under the lock, a thread found the lock taken and slept again on it.
    bool acorda = false;
    while (!parar && gravados < blocos && anel[size_t(gravados % janela)].Pronto) {
      // The slot is this thread's until gravados moves past it: no other block maps to it
      // while gravados stays, so it is written without the lock.
      TSlot &t = anel[size_t(gravados % janela)];
      lk.unlock();
      if (std::exchange(acorda, false)) cvTrabalho.notify_all();  // half the window may be taken
      std::exception_ptr falha;
      try {
        Arquivo.Grava(t.Bytes, escritos);
      } catch (...) {
        falha = std::current_exception();
      }
      lk.lock();
      if (falha) {
        escrevendo = false;
        falhou(falha);
        return false;
      }
      t.Pronto = false;
      for (QByteArray &e : escritos) livres.push_back(std::move(e));
      escritos.clear();
      ++gravados;
      acorda = acorda || (retidos > 0 && gravados + janela - proximo >= meiaJanela);
    }
    escrevendo = false;
    const bool chamador = gravados >= aguardados;
    lk.unlock();
    if (acorda) cvTrabalho.notify_all();
    if (chamador) cvChamador.notify_one();
    return true;
  };
  // A thread's own buffers, from the reserve and back to it.
  struct TBuffers {
    QByteArray b;
    TRascunho r = TSobras::Instancia().Rascunho();
    ~TBuffers() {
      TSobras::Instancia().Devolve(std::move(b));
      TSobras::Instancia().Devolve(std::move(r));
    }
  };
  const auto trabalha = [&] {
#ifdef __linux__
    // Formatting is batch work: a thread woken for the next block waits for the scheduler's turn
    // instead of taking the core of whoever woke it (on a busy machine, the thread writing the
    // blocks every other waits for). Its share of the processor is what it was (same niceness).
    const sched_param lote{};
    pthread_setschedparam(pthread_self(), SCHED_BATCH, &lote);
#endif
    TBuffers t;
    while (umBloco(t.b, t.r)) {
    }
  };

  std::vector<std::thread> threads;
  Arquivo.AdiantaAoGravar(false);
  const auto encerra = [&] {
    {
      std::lock_guard lk(m);
      parar = true;
    }
    cvTrabalho.notify_all();
    for (std::thread &t : threads) t.join();
    threads.clear();
    Arquivo.AdiantaAoGravar(true);
  };
  const auto guarda = qScopeGuard(encerra);  // a cancel thrown by Progresso
  for (unsigned i = 1; i < Trabalhadores; ++i) threads.emplace_back(trabalha);
  // Progresso at each kPassoProgresso rows, once the rows before it are written; then the end.
  int aviso = 0;  // the next row whose progress call is due
  const auto avisaEscritos = [&] {
    if (!Progresso) return;
    int escritos;
    {
      std::lock_guard lk(m);
      if (parar) return;  // the failure reaches the caller; no more progress
      escritos = gravados;
    }
    for (; aviso < Linhas && aviso / kLinhasBloco <= escritos; aviso += kPassoProgresso) Avisa(Progresso, aviso);
  };
  {
    TBuffers proprios;
    avisaEscritos();
    while (umBloco(proprios.b, proprios.r)) avisaEscritos();
  }
  const auto espera = [&](int ate) {
    std::unique_lock lk(m);
    aguardados = ate;
    cvChamador.wait(lk, [&] { return parar || gravados >= ate; });
    return !erro;
  };
  bool ok = true;
  if (Progresso)
    for (; ok && aviso < Linhas; aviso += kPassoProgresso)
      if ((ok = espera(aviso / kLinhasBloco))) Avisa(Progresso, aviso);
  if (ok) espera(blocos);
  encerra();
  if (!erro) Arquivo.Descarrega(true, &livres);  // what the file held for its next write
  for (QByteArray &l : livres) TSobras::Instancia().Devolve(std::move(l));
  for (TSlot &t : anel) TSobras::Instancia().Devolve(std::move(t.Bytes));
  if (erro) std::rethrow_exception(erro);
}

// Every row of Tabela through Bloco(inicio, fim, bytes, rascunho) into Arquivo: in parallel blocks,
// on Maximo threads at most, when the table can be read from several threads and is large enough
// to gain from it, else a few rows at a time on this thread.
template <class FormataBloco>
void GravaLinhas(const TTabelaExportacao &Tabela, TArquivoTexto &Arquivo, const TProgresso &Progresso, int Maximo,
                 const FormataBloco &Bloco) {
  const int linhas = Tabela.Linhas();
  // One thread per core at most, the writing thread mostly waiting on them. The cores are those
  // this process may run on: held to two of eight, eight threads would only take turns. A thread
  // earns its start (its stack, its first scratch and block buffers, every page of them new) only
  // over a dozen blocks or so: at 100k rows (49 blocks) four threads wrote the main form's CSV in
  // 25 ms where eight took 34.
  const int blocos = (linhas + kLinhasBloco - 1) / kLinhasBloco;
  const unsigned trabalhadores = unsigned(std::min(
      {std::max(QThread::idealThreadCount(), 1), Maximo, blocos, std::max(2, blocos / kBlocosQuePagamUmaThread)}));
  if (linhas >= kMinimoParalelo && trabalhadores > 1 && Tabela.PreparaLeituraConcorrente())
    return GravaLinhasEmParalelo(linhas, trabalhadores, Arquivo, Progresso, Bloco);
  QByteArray &b = Arquivo.Buffer();
  TRascunho r = TSobras::Instancia().Rascunho();
  const auto devolve = qScopeGuard([&] { TSobras::Instancia().Devolve(std::move(r)); });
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
  // The same, with room to spare after their bytes for CopiaComFolga.
  struct TSeparador {
    QByteArray Bytes;
    size_t Tamanho;
  };
  const auto comFolga = [](const QByteArray &t) { return TSeparador{t + QByteArray(kFolga, '\0'), size_t(t.size())}; };
  const TSeparador abreF = comFolga(abre), entreF = comFolga(entre), fechaF = comFolga(fecha);
  const TTabelaExportacao::TLayoutLinhas layout{abre, entre, fecha, aspas};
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
  if (Opcoes.Titulos) {
    const qsizetype desde = b.size();
    linha(b, [&](int c, QByteArray &Saida) { runtime::AppendUtf8(Saida, Tabela.Titulo(c)); });
    TrocaNulos(b, desde);  // a title's NUL as the values' is
  }
  // A table that formats its values (a dataset's) writes each cell of a block straight into its
  // line, each column's writer keeping what it repeats from row to row: some 108 instructions a
  // cell where laying out the runs below took 120. Another table's block is formatted column by
  // column (one column's cells in a run, the way the table holds them) into the scratch, scanned
  // once for quotes, and laid out in rows straight into its final place in Saida, sized once: no
  // append per separator, no scan per value.
  // A block of text is written many times faster than it is formatted, but the file is not done
  // before the disk has it: formatting only needs to keep ahead of the disk, and threads past that
  // wait for it, each costing CPU that buys no time. A 1M-row table's CSV (160 MB, whose bytes
  // alone take about 0.135 s to save) takes some 0.13 s of CPU to format: two threads keep ahead,
  // and on two cores they finished within 1.12x of saving the bytes alone. A thread per core ran
  // the same instructions (callgrind: equal within a thousandth) at twice the CPU on eight idle
  // cores, 0.338 s against 0.172 s on two, only to wait for the disk sooner. (Eight threads beat
  // four by a fifth when a cell took some 480 instructions; it takes about 108 now.)
  const auto bloco = [&](int Inicio, int Fim, QByteArray &Saida, TRascunho &r) {
    const qsizetype n = Fim - Inicio;
    if (colunas == 0) {
      for (qsizetype l = 0; l < n; ++l) Saida.append(fim);
      return;
    }
    if (Tabela.AcrescentaLinhas(Inicio, Fim, layout, Saida)) return;
    CelulasDoBloco(Tabela, colunas, Inicio, Fim, r);
    const qsizetype total = r.Valores.size();
    r.Valores.append(kFolga, '\0');  // the last cell's room to spare
    const char *v = r.Valores.constData();
    const qsizetype *limites = r.Limites.data();
    // The quotes each column's cells hold (each one doubled inside the value's own), a column's
    // run at a time: a column without any (numbers, dates, most texts) is then copied cell by cell
    // with no question asked, and only the cells of one that has some are searched again. Their
    // places are not kept: a list of them, new pages at each export's first blocks, cost more
    // page faults than the searches it spared.
    qsizetype extra = 0;
    r.Aspas.assign(size_t(colunas), 0);
    if (aspas)
      for (int c = 0; c < colunas; ++c) {
        const qsizetype k = ContaAspas(v + limites[size_t(c) * size_t(n)], v + limites[size_t(c + 1) * size_t(n)]);
        r.Aspas[size_t(c)] = k;
        extra += k;
      }
    const qsizetype porLinha = abre.size() + (colunas - 1) * entre.size() + fecha.size();
    const qsizetype desde = Saida.size();
    const qsizetype ate = desde + total + extra + n * porLinha;
    Saida.resize(ate + kFolga);
    char *d = Saida.data() + desde;
    const auto poe = [&d](const TSeparador &t) { d = CopiaComFolga(d, t.Bytes.constData(), t.Tamanho); };
    // The separator between two values (one character, between quotes at most five bytes) held in
    // a register, stored whole before each value: no size to choose among, millions of times a file.
    char entre16[16];
    std::memcpy(entre16, entreF.Bytes.constData(), sizeof entre16);
    const size_t nEntre = entreF.Tamanho;
    // One row's value of column c, from its place in the column's run. The quotes' counts are read
    // through a pointer of this frame: the scratch's own may have changed with any byte written.
    const qsizetype *const aspasDaColuna = r.Aspas.data();
    const auto valor = [&](const qsizetype *celula, int c, auto comAspas) {
      const char *de = v + celula[0], *fimCelula = v + celula[1];
      d = comAspas && aspasDaColuna[c] ? runtime::CopyDoublingQuotes(d, de, fimCelula)
                                       : CopiaComFolga(d, de, size_t(fimCelula - de));
    };
    // The rows; comAspas: some column of the block holds a quote (without, no column is asked).
    const auto linhas = [&](auto comAspas) {
      for (qsizetype l = 0; l < n; ++l) {
        poe(abreF);
        const qsizetype *celula = limites + l;  // the row's cell of the first column; one run of n further, the next
        valor(celula, 0, comAspas);
        for (int c = 1; c < colunas; ++c) {
          std::memcpy(d, entre16, sizeof entre16);
          d += nEntre;
          celula += n;
          valor(celula, c, comAspas);
        }
        poe(fechaF);
      }
    };
    if (extra)
      linhas(std::true_type());
    else
      linhas(std::false_type());
    Saida.resize(ate);  // keeps the allocation
  };
  GravaLinhas(Tabela, f, Progresso, kTrabalhadoresCSV, [&](int Inicio, int Fim, QByteArray &Saida, TRascunho &r) {
    const qsizetype desde = Saida.size();
    bloco(Inicio, Fim, Saida, r);
    TrocaNulos(Saida, desde);
  });
  f.Conclui();
}

void GravaCSVPlanilha(const TTabelaExportacao &Tabela, const QString &Arquivo, const TProgresso &Progresso) {
  TOpcoesCSV opcoes;
  opcoes.MarcaOrdemBytes = true;
  GravaCSV(Tabela, Arquivo, opcoes, Progresso);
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
  // An HTML page's cells cost about twice a CSV's a byte (tags, entities): a thread per core.
  GravaLinhas(Tabela, f, Progresso, std::numeric_limits<int>::max(),
              [&](int Inicio, int Fim, QByteArray &Saida, TRascunho &r) {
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
