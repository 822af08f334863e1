#include "app/processo/BuscaIcu.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Where a name could be found. The loader looks, for a bare name, in the caller's own search path
// (RPATH/RUNPATH), in LD_LIBRARY_PATH, in its cache (/etc/ld.so.cache, which ldconfig writes from
// every library folder, their hardware subfolders included) and in the system folders. Any ICU
// name in the cache, in the system folders or already loaded may be found: those go to the loader.
// Where the search could reach folders read here only in part (LD_LIBRARY_PATH, a search path of
// the program or of the caller), everything goes to the loader.

namespace {

using TDlopen = void *(*)(const char *, int);

constexpr const char kPrefixo[] = "libicu";
constexpr size_t kTamPrefixo = sizeof kPrefixo - 1;
// What the loader searches besides its cache (its system folders on this architecture).
constexpr const char *kPastasSistema[] = {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib", "/usr/lib",
                                          "/lib64", "/usr/lib64"};

std::atomic<long> recusados{0};

TDlopen Sistema() {
  static const TDlopen f = reinterpret_cast<TDlopen>(dlsym(RTLD_NEXT, "dlopen"));
  return f;
}

bool NomeIcu(const char *Nome) {
  return Nome && std::strncmp(Nome, kPrefixo, kTamPrefixo) == 0 && !std::strchr(Nome, '/');
}

// Whether the object holding Endereco has a search path of its own (no object: as if it had).
bool TemCaminhoProprio(const void *Endereco) {
  Dl_info info;
  link_map *mapa = nullptr;
  if (!dladdr1(Endereco, &info, reinterpret_cast<void **>(&mapa), RTLD_DL_LINKMAP) || !mapa || !mapa->l_ld)
    return true;
  for (const ElfW(Dyn) *d = mapa->l_ld; d->d_tag != DT_NULL; ++d)
    if (d->d_tag == DT_RPATH || d->d_tag == DT_RUNPATH) return true;
  return false;
}

// The ICU names of the cache: every string of the file that starts with the prefix (the keys are
// bare names, the paths start with '/'), which is all the names and perhaps more.
bool NomesDoCache(std::vector<std::string> &Nomes) {
  const int fd = ::open("/etc/ld.so.cache", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string dados;
  char bloco[65536];
  ssize_t n;
  while ((n = ::read(fd, bloco, sizeof bloco)) > 0) dados.append(bloco, size_t(n));
  ::close(fd);
  if (n < 0 || dados.empty()) return false;
  for (size_t i = 0; i < dados.size();) {
    const size_t fim = dados.find('\0', i);
    const size_t ate = fim == std::string::npos ? dados.size() : fim;
    if (ate - i > kTamPrefixo && dados.compare(i, kTamPrefixo, kPrefixo) == 0) Nomes.emplace_back(dados, i, ate - i);
    i = ate + 1;
  }
  return true;
}

void NomesDaPasta(const char *Pasta, std::vector<std::string> &Nomes) {
  DIR *d = ::opendir(Pasta);
  if (!d) return;
  while (const dirent *e = ::readdir(d))
    if (std::strncmp(e->d_name, kPrefixo, kTamPrefixo) == 0) Nomes.emplace_back(e->d_name);
  ::closedir(d);
}

struct TConhecidos {
  bool ativa = false;
  std::vector<std::string> nomes;  // sorted
};

const TConhecidos &Conhecidos() {
  static TConhecidos c;
  static std::once_flag uma;
  std::call_once(uma, [] {
    const char *caminho = std::getenv("LD_LIBRARY_PATH");
    if (caminho && *caminho) return;
    if (TemCaminhoProprio(reinterpret_cast<const void *>(&Conhecidos))) return;
    if (!Sistema() || !NomesDoCache(c.nomes)) return;
    for (const char *p : kPastasSistema) NomesDaPasta(p, c.nomes);
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *dados) {
          const char *base = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
          base = base ? base + 1 : info->dlpi_name;
          if (NomeIcu(base)) static_cast<std::vector<std::string> *>(dados)->emplace_back(base);
          return 0;
        },
        &c.nomes);
    std::sort(c.nomes.begin(), c.nomes.end());
    c.ativa = true;
  });
  return c;
}

// The loader's own failure for Nome, reached without its search: a path under a file cannot be
// opened, and the error stays for dlerror as a failed search leaves it.
void *Recusa(const char *Nome, int Modo) {
  recusados.fetch_add(1, std::memory_order_relaxed);
  const std::string impossivel = std::string("/dev/null/") + Nome;
  return Sistema()(impossivel.c_str(), Modo);
}

}  // namespace

// Called by dlopen below with the caller's return address: the function the call goes on to.
extern "C" __attribute__((visibility("hidden"), used)) TDlopen QelvadiDestinoDlopen(const char *Nome, int,
                                                                                      const void *Retorno) {
  if (NomeIcu(Nome)) {
    const TConhecidos &c = Conhecidos();
    if (c.ativa && !std::binary_search(c.nomes.begin(), c.nomes.end(), std::string(Nome)) &&
        !TemCaminhoProprio(Retorno))
      return &Recusa;
  }
  return Sistema();
}

#if defined(__x86_64__)
// dlopen goes on by a jump, not a call: the system's loader reads its caller from the return
// address (for the caller's search path, its $ORIGIN and its namespace), which stays the real
// caller's.
asm(R"(
  .text
  .globl dlopen
  .type dlopen, @function
dlopen:
  .cfi_startproc
  pushq %rdi
  .cfi_adjust_cfa_offset 8
  pushq %rsi
  .cfi_adjust_cfa_offset 8
  movq 16(%rsp), %rdx
  subq $8, %rsp
  .cfi_adjust_cfa_offset 8
  call QelvadiDestinoDlopen
  addq $8, %rsp
  .cfi_adjust_cfa_offset -8
  popq %rsi
  .cfi_adjust_cfa_offset -8
  popq %rdi
  .cfi_adjust_cfa_offset -8
  jmp *%rax
  .cfi_endproc
  .size dlopen, .-dlopen
)");
#endif

namespace BuscaIcu {

long Recusados() { return recusados.load(std::memory_order_relaxed); }

bool Ativa() {
#if defined(__x86_64__)
  return Conhecidos().ativa;
#else
  return false;
#endif
}

}  // namespace BuscaIcu
