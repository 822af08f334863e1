// libcurl loaded the first time a request or an e-mail goes out, not when the program starts.
//
// Linked at start, libcurl brings two dozen libraries of its own (LDAP, Kerberos, SSH, RTMP and
// the rest), and every start of the program paid for mapping and relocating them, although most
// runs of the tool never send anything. Here are the few libcurl entry points the program calls,
// under their own names: the first call opens libcurl, initialises it once for the process and
// looks up every entry point; each call then goes to libcurl's own. When libcurl cannot be
// opened, nothing is sent: a new handle is null (the callers already say so to the user) and the
// error text names what is missing.

// The entry points are defined here under libcurl's names: the checking macros would rename them.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <mutex>
#include <string>

namespace {

// libcurl's run-time name since 7.16 (its interface has not broken since).
constexpr const char *kBiblioteca = "libcurl.so.4";

struct TCurl {
  CURLcode (*global_init)(long);
  CURL *(*easy_init)();
  void (*easy_cleanup)(CURL *);
  CURLcode (*easy_setopt)(CURL *, CURLoption, ...);
  CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...);
  CURLcode (*easy_perform)(CURL *);
  const char *(*easy_strerror)(CURLcode);
  curl_mime *(*mime_init)(CURL *);
  void (*mime_free)(curl_mime *);
  curl_mimepart *(*mime_addpart)(curl_mime *);
  CURLcode (*mime_name)(curl_mimepart *, const char *);
  CURLcode (*mime_filename)(curl_mimepart *, const char *);
  CURLcode (*mime_type)(curl_mimepart *, const char *);
  CURLcode (*mime_encoder)(curl_mimepart *, const char *);
  CURLcode (*mime_data)(curl_mimepart *, const char *, size_t);
  CURLcode (*mime_filedata)(curl_mimepart *, const char *);
  CURLcode (*mime_headers)(curl_mimepart *, struct curl_slist *, int);
  struct curl_slist *(*slist_append)(struct curl_slist *, const char *);
  void (*slist_free_all)(struct curl_slist *);
};

struct TCarga {
  TCurl f{};
  bool ok = false;
  std::string erro;  // why libcurl could not be used
};

template <class F>
bool Procura(void *biblioteca, const char *nome, F &f, std::string &erro) {
  f = reinterpret_cast<F>(dlsym(biblioteca, nome));
  if (!f && erro.empty()) erro = std::string("libcurl sem ") + nome;
  return f != nullptr;
}

const TCarga &Curl() {
  static TCarga c;
  static std::once_flag uma;
  std::call_once(uma, [] {
    void *b = dlopen(kBiblioteca, RTLD_NOW | RTLD_LOCAL);
    if (!b) {
      const char *e = dlerror();
      c.erro = std::string("Não foi possível carregar ") + kBiblioteca + (e ? std::string(": ") + e : std::string());
      return;
    }
    TCurl &f = c.f;
    std::string &e = c.erro;
    bool ok = Procura(b, "curl_global_init", f.global_init, e);
    ok = Procura(b, "curl_easy_init", f.easy_init, e) && ok;
    ok = Procura(b, "curl_easy_cleanup", f.easy_cleanup, e) && ok;
    ok = Procura(b, "curl_easy_setopt", f.easy_setopt, e) && ok;
    ok = Procura(b, "curl_easy_getinfo", f.easy_getinfo, e) && ok;
    ok = Procura(b, "curl_easy_perform", f.easy_perform, e) && ok;
    ok = Procura(b, "curl_easy_strerror", f.easy_strerror, e) && ok;
    ok = Procura(b, "curl_mime_init", f.mime_init, e) && ok;
    ok = Procura(b, "curl_mime_free", f.mime_free, e) && ok;
    ok = Procura(b, "curl_mime_addpart", f.mime_addpart, e) && ok;
    ok = Procura(b, "curl_mime_name", f.mime_name, e) && ok;
    ok = Procura(b, "curl_mime_filename", f.mime_filename, e) && ok;
    ok = Procura(b, "curl_mime_type", f.mime_type, e) && ok;
    ok = Procura(b, "curl_mime_encoder", f.mime_encoder, e) && ok;
    ok = Procura(b, "curl_mime_data", f.mime_data, e) && ok;
    ok = Procura(b, "curl_mime_filedata", f.mime_filedata, e) && ok;
    ok = Procura(b, "curl_mime_headers", f.mime_headers, e) && ok;
    ok = Procura(b, "curl_slist_append", f.slist_append, e) && ok;
    ok = Procura(b, "curl_slist_free_all", f.slist_free_all, e) && ok;
    if (!ok) return;  // the library stays open: other threads may still hold its texts
    // Once for the process, before any handle, as libcurl asks.
    const CURLcode r = f.global_init(CURL_GLOBAL_DEFAULT);
    if (r != CURLE_OK) {
      e = std::string("Não foi possível iniciar a libcurl: ") + f.easy_strerror(r);
      return;
    }
    c.ok = true;
  });
  return c;
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long) { return Curl().ok ? CURLE_OK : CURLE_FAILED_INIT; }

CURL *curl_easy_init() {
  const TCarga &c = Curl();
  return c.ok ? c.f.easy_init() : nullptr;
}

// The calls below take a handle, a part or a list, which only a loaded libcurl gives.
void curl_easy_cleanup(CURL *h) {
  if (h) Curl().f.easy_cleanup(h);
}

// One value after the option, of the kind the option's number says (libcurl's own ranges).
CURLcode curl_easy_setopt(CURL *h, CURLoption o, ...) {
  const TCarga &c = Curl();
  if (!c.ok) return CURLE_FAILED_INIT;
  va_list a;
  va_start(a, o);
  CURLcode r;
  if (o < CURLOPTTYPE_OBJECTPOINT) {
    r = c.f.easy_setopt(h, o, va_arg(a, long));
  } else if (o < CURLOPTTYPE_FUNCTIONPOINT) {
    r = c.f.easy_setopt(h, o, va_arg(a, void *));
  } else if (o < CURLOPTTYPE_OFF_T) {
    r = c.f.easy_setopt(h, o, va_arg(a, void (*)()));
  } else if (o < CURLOPTTYPE_BLOB) {
    r = c.f.easy_setopt(h, o, va_arg(a, curl_off_t));
  } else {
    r = c.f.easy_setopt(h, o, va_arg(a, void *));
  }
  va_end(a);
  return r;
}

// Every kind of information is read into a place the caller gives.
CURLcode curl_easy_getinfo(CURL *h, CURLINFO i, ...) {
  const TCarga &c = Curl();
  if (!c.ok) return CURLE_FAILED_INIT;
  va_list a;
  va_start(a, i);
  const CURLcode r = c.f.easy_getinfo(h, i, va_arg(a, void *));
  va_end(a);
  return r;
}

CURLcode curl_easy_perform(CURL *h) {
  const TCarga &c = Curl();
  return c.ok ? c.f.easy_perform(h) : CURLE_FAILED_INIT;
}

const char *curl_easy_strerror(CURLcode r) {
  const TCarga &c = Curl();
  if (c.f.easy_strerror && c.ok) return c.f.easy_strerror(r);
  return c.erro.c_str();
}

curl_mime *curl_mime_init(CURL *h) {
  const TCarga &c = Curl();
  return c.ok ? c.f.mime_init(h) : nullptr;
}
void curl_mime_free(curl_mime *m) {
  if (m) Curl().f.mime_free(m);
}
curl_mimepart *curl_mime_addpart(curl_mime *m) { return m ? Curl().f.mime_addpart(m) : nullptr; }
CURLcode curl_mime_name(curl_mimepart *p, const char *s) {
  return p ? Curl().f.mime_name(p, s) : CURLE_BAD_FUNCTION_ARGUMENT;
}
CURLcode curl_mime_filename(curl_mimepart *p, const char *s) {
  return p ? Curl().f.mime_filename(p, s) : CURLE_BAD_FUNCTION_ARGUMENT;
}
CURLcode curl_mime_type(curl_mimepart *p, const char *s) {
  return p ? Curl().f.mime_type(p, s) : CURLE_BAD_FUNCTION_ARGUMENT;
}
CURLcode curl_mime_encoder(curl_mimepart *p, const char *s) {
  return p ? Curl().f.mime_encoder(p, s) : CURLE_BAD_FUNCTION_ARGUMENT;
}
CURLcode curl_mime_data(curl_mimepart *p, const char *d, size_t n) {
  return p ? Curl().f.mime_data(p, d, n) : CURLE_BAD_FUNCTION_ARGUMENT;
}
CURLcode curl_mime_filedata(curl_mimepart *p, const char *s) {
  return p ? Curl().f.mime_filedata(p, s) : CURLE_BAD_FUNCTION_ARGUMENT;
}
CURLcode curl_mime_headers(curl_mimepart *p, struct curl_slist *l, int proprias) {
  return p ? Curl().f.mime_headers(p, l, proprias) : CURLE_BAD_FUNCTION_ARGUMENT;
}

// A list is built before its handle: without libcurl it stays empty, and the handle that would
// carry it is never made.
struct curl_slist *curl_slist_append(struct curl_slist *l, const char *s) {
  const TCarga &c = Curl();
  return c.ok ? c.f.slist_append(l, s) : nullptr;
}
void curl_slist_free_all(struct curl_slist *l) {
  if (l) Curl().f.slist_free_all(l);
}

}  // extern "C"
