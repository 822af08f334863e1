#pragma once
// The remotable objects of the SOAP layer: classes whose members travel as XML elements.
//
// A class lists its members once, as an X-macro of (holder type, name, flags), and the two macros
// below turn that list into the fields (in the header) and the member table (in one .cpp):
//
//   #define CAMPOS_FIHeader(M) M(soap::Campo<QString>, dmsKey, P) M(soap::Campo<QString>, key, P)
//   SOAP_CLASSE(FIHeader, soap::TRemotable, CAMPOS_FIHeader, 0)      // header
//   SOAP_TABELA(FIHeader, soap::TRemotable, CAMPOS_FIHeader)         // one .cpp
//
// Each member is a holder with a "set" flag beside its value: writing the member sets the flag,
// and an optional member is written only while its flag is set. A class owns the objects it holds
// (nested objects and the items of its lists) and frees them with itself. A derived class lists
// only its own members; its base's are written first. Names in the table are the C++ names; the
// XML names come from the type registry (RegistroTipos), which may rename a member.
#include "common/soap/XSDateTime.h"
#include "platform/runtime/Exceptions.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace soap {

class TObjetoSOAP;
struct TTipoInfo;

// Flags of a member.
enum TFlagMembro : unsigned {
  mfOpcional = 1,     // written only once set
  mfNillable = 2,     // set without a value (a null object): written as xsi:nil
  mfQualificado = 4,  // the element is in its class's namespace (else in none)
  mfRepetido = 8,     // a list written as repeated elements named after the member, no wrapper
};

// Serialisation options of a class (set by its constructor or registered).
enum TOpcaoSerializacao : unsigned {
  xoLiteralParam = 1,  // written as the message part itself: its members directly in the part
};

// A scalar member: QString, qint32, qint64, qint8, TXSDateTime or an enumeration declared with
// SOAP_ENUMERACAO.
template <class T>
class Campo {
 public:
  Campo &operator=(const T &v) {
    valor_ = v;
    definido_ = true;
    return *this;
  }
  const T &Valor() const { return valor_; }
  operator const T &() const { return valor_; }
  bool Definido() const { return definido_; }
  void Limpa() {
    valor_ = T{};
    definido_ = false;
  }
  void DefineNil() { definido_ = true; }  // set, keeping the value it holds (a nil that was read)

 private:
  T valor_{};
  bool definido_ = false;
};

// A nested object, owned. Set to nullptr it is set without a value (nil).
template <class T>
class Objeto {
 public:
  Objeto &operator=(std::unique_ptr<T> p) {
    p_ = std::move(p);
    definido_ = true;
    return *this;
  }
  Objeto &operator=(std::nullptr_t) { return *this = std::unique_ptr<T>(); }
  T &Cria() {
    *this = std::make_unique<T>();
    return *p_;
  }
  T *get() const { return p_.get(); }
  T *operator->() const { return p_.get(); }
  T &operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool Definido() const { return definido_; }
  void DefineNil() { *this = nullptr; }
  void Limpa() {
    p_.reset();
    definido_ = false;
  }

 private:
  std::unique_ptr<T> p_;
  bool definido_ = false;
};

// A list of objects, owned; adding an item sets it.
template <class T>
class Lista {
 public:
  T &Adiciona() {
    Adiciona(std::make_unique<T>());
    return *itens_.back();
  }
  void Adiciona(std::unique_ptr<T> p) {
    itens_.push_back(std::move(p));
    definido_ = true;
  }
  std::size_t size() const { return itens_.size(); }
  bool empty() const { return itens_.empty(); }
  T &operator[](std::size_t i) const { return *itens_[i]; }
  auto begin() const { return itens_.begin(); }
  auto end() const { return itens_.end(); }
  bool Definido() const { return definido_; }
  void DefineNil() { definido_ = true; }  // set, with the items it holds
  void Limpa() {
    itens_.clear();
    definido_ = false;
  }

 private:
  std::vector<std::unique_ptr<T>> itens_;
  bool definido_ = false;
};

// The names of an enumeration's values, in order.
struct TEnumInfo {
  const char *nome;
  std::vector<const char *> valores;
};

enum class TGenero { Texto, Inteiro, Inteiro64, Byte, DataHora, Enumeracao, Objeto, Lista };

// One member of a class's table. The accessors take the object as its run-time class's root.
struct TMembro {
  const char *nome = nullptr;  // C++ name
  unsigned flags = 0;
  TGenero genero = TGenero::Texto;
  const TTipoInfo &(*tipoObjeto)() = nullptr;  // Objeto, Lista: the declared class
  const TEnumInfo *enumeracao = nullptr;
  std::function<bool(const TObjetoSOAP &)> definido;
  std::function<QString(const TObjetoSOAP &)> texto;                // scalars
  std::function<void(TObjetoSOAP &, const QString &)> defineTexto;  // scalars; EConvertError
  std::function<void(TObjetoSOAP &)> defineNil;                     // set, no value
  std::function<std::vector<const TObjetoSOAP *>(const TObjetoSOAP &)> objetos;  // Objeto, Lista
  std::function<void(TObjetoSOAP &, std::unique_ptr<TObjetoSOAP>)> recebeObjeto;  // set / append
};

// A class as data: its name, base, own members and how to make one.
struct TTipoInfo {
  const char *nome = nullptr;      // C++ name (the XML name until one is registered)
  const TTipoInfo *base = nullptr;  // nullptr: the root (remotable object or exception)
  std::vector<TMembro> membros;     // own members, in declared order
  bool excecao = false;
  std::unique_ptr<TObjetoSOAP> (*cria)(const QString &mensagem) = nullptr;  // message: exceptions
  void (*lanca)(const TObjetoSOAP &) = nullptr;                             // exceptions: throws a copy

  bool DerivaDe(const TTipoInfo &outro) const {
    for (const TTipoInfo *t = this; t; t = t->base)
      if (t == &outro) return true;
    return false;
  }
};

class TObjetoSOAP {
 public:
  virtual ~TObjetoSOAP() = default;
  virtual const TTipoInfo &Tipo() const = 0;
  unsigned SerializationOptions = 0;  // TOpcaoSerializacao
};

// Base of the classes that travel by value of their members.
class TRemotable : public TObjetoSOAP {
 public:
  TRemotable() = default;
  TRemotable(const TRemotable &) = delete;
  TRemotable &operator=(const TRemotable &) = delete;
};

// A fault of the service: the fault's text as the message, its code, actor and detail as they
// came. Typed faults derive from it with members read from the detail.
class ERemotableException : public runtime::Exception, public TObjetoSOAP {
 public:
  explicit ERemotableException(const QString &mensagem = {}) : runtime::Exception(mensagem) {}
  static const TTipoInfo &TipoDe();
  const TTipoInfo &Tipo() const override { return TipoDe(); }
  QString FaultCode, FaultActor;
  QString FaultDetail;  // the detail element as XML text
};

namespace detalhe {

template <class T>
struct Escalar;
template <>
struct Escalar<QString> {
  static constexpr TGenero genero = TGenero::Texto;
  static QString Texto(const QString &v) { return v; }
  static QString Le(const QString &t) { return t; }
};
template <>
struct Escalar<qint32> {
  static constexpr TGenero genero = TGenero::Inteiro;
  static QString Texto(qint32 v) { return QString::number(v); }
  static qint32 Le(const QString &t);
};
template <>
struct Escalar<qint64> {
  static constexpr TGenero genero = TGenero::Inteiro64;
  static QString Texto(qint64 v) { return QString::number(v); }
  static qint64 Le(const QString &t);
};
template <>
struct Escalar<qint8> {
  static constexpr TGenero genero = TGenero::Byte;
  static QString Texto(qint8 v) { return QString::number(v); }
  static qint8 Le(const QString &t);
};
template <>
struct Escalar<TXSDateTime> {
  static constexpr TGenero genero = TGenero::DataHora;
  static QString Texto(const TXSDateTime &v) { return v.NativeToXS(); }
  static TXSDateTime Le(const QString &t) { return TXSDateTime::XSToNative(t); }
};

int IndiceEnumeracao(const TEnumInfo &info, const QString &texto);  // EConvertError when unknown

// What every kind of member shares: its name, flags, kind and set flag.
template <class C, class H>
TMembro MembroComum(H C::*campo, const char *nome, unsigned flags, TGenero genero) {
  TMembro m;
  m.nome = nome;
  m.flags = flags;
  m.genero = genero;
  m.definido = [campo](const TObjetoSOAP &o) { return (static_cast<const C &>(o).*campo).Definido(); };
  m.defineNil = [campo](TObjetoSOAP &o) { (static_cast<C &>(o).*campo).DefineNil(); };
  return m;
}

template <class C, class T>
TMembro FazMembro(Campo<T> C::*campo, const char *nome, unsigned flags) {
  TMembro m = MembroComum(campo, nome, flags, TGenero::Texto);
  if constexpr (std::is_enum_v<T>) {
    const TEnumInfo &info = InfoEnumeracao(T{});
    m.genero = TGenero::Enumeracao;
    m.enumeracao = &info;
    m.texto = [campo, &info](const TObjetoSOAP &o) {
      const auto i = static_cast<std::size_t>((static_cast<const C &>(o).*campo).Valor());
      return i < info.valores.size() ? QString::fromLatin1(info.valores[i]) : QString();
    };
    m.defineTexto = [campo, &info](TObjetoSOAP &o, const QString &t) {
      static_cast<C &>(o).*campo = static_cast<T>(IndiceEnumeracao(info, t));
    };
  } else {
    m.genero = Escalar<T>::genero;
    m.texto = [campo](const TObjetoSOAP &o) { return Escalar<T>::Texto((static_cast<const C &>(o).*campo).Valor()); };
    m.defineTexto = [campo](TObjetoSOAP &o, const QString &t) { static_cast<C &>(o).*campo = Escalar<T>::Le(t); };
  }
  return m;
}

template <class C, class T>
TMembro FazMembro(Objeto<T> C::*campo, const char *nome, unsigned flags) {
  TMembro m = MembroComum(campo, nome, flags, TGenero::Objeto);
  m.tipoObjeto = &T::TipoDe;
  m.objetos = [campo](const TObjetoSOAP &o) {
    const T *p = (static_cast<const C &>(o).*campo).get();
    return p ? std::vector<const TObjetoSOAP *>{p} : std::vector<const TObjetoSOAP *>{};
  };
  m.recebeObjeto = [campo](TObjetoSOAP &o, std::unique_ptr<TObjetoSOAP> novo) {
    static_cast<C &>(o).*campo = std::unique_ptr<T>(static_cast<T *>(novo.release()));
  };
  return m;
}

template <class C, class T>
TMembro FazMembro(Lista<T> C::*campo, const char *nome, unsigned flags) {
  TMembro m = MembroComum(campo, nome, flags, TGenero::Lista);
  m.tipoObjeto = &T::TipoDe;
  m.objetos = [campo](const TObjetoSOAP &o) {
    std::vector<const TObjetoSOAP *> v;
    for (const auto &p : static_cast<const C &>(o).*campo) v.push_back(p.get());
    return v;
  };
  m.recebeObjeto = [campo](TObjetoSOAP &o, std::unique_ptr<TObjetoSOAP> novo) {
    (static_cast<C &>(o).*campo).Adiciona(std::unique_ptr<T>(static_cast<T *>(novo.release())));
  };
  return m;
}

template <class Classe, class Base>
TTipoInfo FazTipo(const char *nome, std::vector<TMembro> membros) {
  TTipoInfo t;
  t.nome = nome;
  if constexpr (!std::is_same_v<Base, TRemotable> && !std::is_same_v<Base, ERemotableException>)
    t.base = &Base::TipoDe();
  t.membros = std::move(membros);
  t.excecao = std::is_base_of_v<ERemotableException, Classe>;
  if constexpr (std::is_base_of_v<ERemotableException, Classe>) {
    t.cria = [](const QString &m) -> std::unique_ptr<TObjetoSOAP> { return std::make_unique<Classe>(m); };
    t.lanca = [](const TObjetoSOAP &o) { throw static_cast<const Classe &>(o); };
  } else {
    t.cria = [](const QString &) -> std::unique_ptr<TObjetoSOAP> { return std::make_unique<Classe>(); };
  }
  return t;
}

}  // namespace detalhe

// An enumeration and the names of its values: SOAP_ENUMERACAO(callbackOption, NONE, FINAL, ALL).
#define SOAP_ENUMERACAO(Nome, ...)                                              \
  enum class Nome { __VA_ARGS__ };                                              \
  inline const ::soap::TEnumInfo &InfoEnumeracao(Nome) {                        \
    static const ::soap::TEnumInfo info{#Nome, ::soap::detalhe::Nomes(#__VA_ARGS__)}; \
    return info;                                                                \
  }
namespace detalhe {
std::vector<const char *> Nomes(const char *lista);  // "A, B, C": kept for the program's life
}

#define SOAP_CAMPO_DECLARA(Holder, nome, flags) Holder nome;
#define SOAP_CAMPO_TABELA(Holder, nome, flags) ::soap::detalhe::FazMembro(&Self::nome, #nome, (flags)),
#define SOAP_SEM_CAMPOS(M)

// A class with its members (CAMPOS, an X-macro list) and the serialisation options its
// constructor sets.
#define SOAP_CLASSE(Classe, Base, CAMPOS, OPCOES)                     \
  class Classe : public Base {                                        \
   public:                                                            \
    CAMPOS(SOAP_CAMPO_DECLARA)                                        \
    Classe() { this->SerializationOptions |= (OPCOES); }              \
    static const ::soap::TTipoInfo &TipoDe();                         \
    const ::soap::TTipoInfo &Tipo() const override { return TipoDe(); } \
  };

// A fault class with its members; the fault's text is its message.
#define SOAP_EXCECAO(Classe, Base, CAMPOS)                                    \
  class Classe : public Base {                                                \
   public:                                                                    \
    CAMPOS(SOAP_CAMPO_DECLARA)                                                \
    explicit Classe(const QString &mensagem = {}) : Base(mensagem) {}         \
    static const ::soap::TTipoInfo &TipoDe();                                 \
    const ::soap::TTipoInfo &Tipo() const override { return TipoDe(); }       \
  };

// The member table of a class declared with SOAP_CLASSE or SOAP_EXCECAO (in one .cpp).
#define SOAP_TABELA(Classe, Base, CAMPOS)                                                       \
  const ::soap::TTipoInfo &Classe::TipoDe() {                                                   \
    using Self [[maybe_unused]] = Classe;                                                       \
    static const ::soap::TTipoInfo info = ::soap::detalhe::FazTipo<Classe, Base>(#Classe, {CAMPOS(SOAP_CAMPO_TABELA)}); \
    return info;                                                                                \
  }

}  // namespace soap
