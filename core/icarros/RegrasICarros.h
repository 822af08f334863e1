#pragma once
// The iCarros messages' own wire rules over the system's field tables (common/json): every message
// class lists its members once with ICARROS_MENSAGEM, and the member's C++ type carries its kind.
//
//   QString            text        string (7-bit ASCII on the wire: everything else as \u escapes)
//   qint32, qint64     integer     number without fraction
//   double             number      general form, 15 significant digits ("45000", "0.1", "1E20")
//   bool               true/false
//   TData              date        "2020-05-31"; never set (0) is "1899-12-30"
//   TOpcional          optional    left out while unset; null, number, true/false, text, or a
//                                  date-time "2020-05-31T14:05:09.000"
//   std::unique_ptr<T> object T    owned nested message; missing is written null
//   std::vector / QList array      always written, [] when empty
//
// Reading matches member names without regard to case (the first in the text wins), leaves
// fields that the text does not carry as they are, creates nested messages the text carries, and
// takes strings of 5 to 25 characters in ISO date/time form as dates. A text that cannot be read
// raises EErroJSONICarros, whose message the service client puts after its own wording.
#include "common/json/ObjetoJSON.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace ICarros {

using ZynUtils::Json;
using ZynUtils::TSuperRttiContext;

// Longest answer text read: far above any answer the services send (a few megabytes), low enough
// that a runaway answer is refused before it is parsed.
constexpr qsizetype TamanhoMaximoJSONICarros = 64 * 1024 * 1024;

// A text that is not JSON, a member of the wrong kind, an answer over the limit.
class EErroJSONICarros : public runtime::Exception {
 public:
  using runtime::Exception::Exception;
};

// A calendar date; the time of day it may carry is not written.
struct TData {
  TDateTime Valor = 0;  // days since 30/12/1899; 0 is "never set"
  bool operator==(const TData &) const = default;
};

// A member that may be unset (left out of the text), null, or hold one value of a few kinds.
class TOpcional {
 public:
  enum class Tipo { NaoAtribuido, Nulo, Inteiro, Real, Booleano, DataHora, Texto };

  TOpcional() = default;
  TOpcional(std::nullptr_t) : v_(Nulo_{}) {}
  TOpcional(int i) : v_(static_cast<qint64>(i)) {}
  TOpcional(qint64 i) : v_(i) {}
  TOpcional(double d) : v_(d) {}
  TOpcional(bool b) : v_(b) {}
  TOpcional(const QString &s) : v_(s) {}
  TOpcional(const char *) = delete;  // would silently become a boolean
  static TOpcional DataHora(TDateTime valor);
  // From a variant of the program: invalid is unset, a null variant of a kind is null; QDate and
  // QDateTime are date-times; other kinds are taken by their text.
  static TOpcional DeVariant(const QVariant &v);

  Tipo TipoValor() const { return static_cast<Tipo>(v_.index()); }
  bool Atribuido() const { return TipoValor() != Tipo::NaoAtribuido; }
  bool Nulo() const { return TipoValor() == Tipo::Nulo; }
  void Limpa() { v_ = std::monostate{}; }

  // The value converted as the platform's variants convert (a text "12" is 12, a boolean 1 or 0);
  // unset and null give 0, false or an empty text.
  qint64 ComoInteiro() const;
  double ComoReal() const;
  bool ComoBooleano() const;
  QString ComoTexto() const;
  TDateTime ComoDataHora() const;
  QVariant ParaVariant() const;  // unset: invalid; null: a null QVariant; date-time: QDateTime

  bool operator==(const TOpcional &) const = default;

 private:
  struct Nulo_ {
    bool operator==(const Nulo_ &) const = default;
  };
  struct DataHora_ {
    TDateTime valor = 0;
    bool operator==(const DataHora_ &) const = default;
  };
  std::variant<std::monostate, Nulo_, qint64, double, bool, DataHora_, QString> v_;
};

// Base of every message: no members of its own. The service exchanges go through AsJSON and
// AssignFromJSON; the inherited ToJson gives the same object, while the inherited FromJson matches
// the outermost names exactly, as the system's own mapping does.
class TMensagemICarros : public ZynUtils::TObjetoJSON {
 public:
  virtual const char *NomeClasse() const = 0;

  // Compact text (Ident: indented with line breaks); UniversalTime writes date-times in UTC with
  // a trailing Z.
  QString AsJSON(bool Ident = false, bool UniversalTime = false) const;
  Json AsJSONObject() const;
  // Fills this message in place; an empty text counts as "{}". Raises EErroJSONICarros; members
  // read before the failing one keep what was read.
  void AssignFromJSON(const QString &JSON);
  void AssignFromJSON(const Json &JSON);
};

// ---- the rules, for the member kinds above ------------------------------------------------

// The compact (or indented) text of a value by the writing rules.
std::string TextoJSONICarros(const Json &valor, bool Ident = false);
// Reads `valor` into a message with the given table; false with the reason in ctx.
bool LeMensagemICarros(void *obj, const ZynUtils::TabelaCamposJSON &campos, const Json &valor,
                       TSuperRttiContext &ctx);

enum class FormaISO { Nenhuma, Data, Hora, DataHora };
// A string of 5 to 25 characters in ISO 8601 form (date, time or date-time with optional
// milliseconds, Z or offset), as a local date-time.
FormaISO LeDataISO(std::string_view texto, TDateTime &valor);
QString TextoDataISO(FormaISO forma, TDateTime valor);  // 2020-05-31T14:05:09.000, 2020-05-31, 14:05:09.000
QString TextoNumeroICarros(double valor);                // the general form, "." as separator

namespace detalhe {

template <class T> struct EhUnique : std::false_type {};
template <class T> struct EhUnique<std::unique_ptr<T>> : std::true_type { using Tipo = T; };
template <class T> struct EhLista : std::false_type {};
template <class T> struct EhLista<std::vector<T>> : std::true_type { using Item = T; };
template <class T> struct EhLista<QList<T>> : std::true_type { using Item = T; };
template <class> inline constexpr bool sempreFalso = false;

Json EscreveTexto(const QString &v);
Json EscreveData(const TData &v);
std::optional<Json> EscreveOpcional(const TOpcional &v, const TSuperRttiContext &ctx);
Json EscreveMensagem(const TMensagemICarros &m, TSuperRttiContext &ctx);

bool LeTexto(QString &v, const Json &j, TSuperRttiContext &ctx);
bool LeInteiro(qint64 &v, qint64 minimo, qint64 maximo, const Json &j, TSuperRttiContext &ctx);
bool LeReal(double &v, const Json &j, TSuperRttiContext &ctx);
bool LeBooleano(bool &v, const Json &j, TSuperRttiContext &ctx);
bool LeData(TData &v, const Json &j, TSuperRttiContext &ctx);
bool LeOpcional(TOpcional &v, const Json &j, TSuperRttiContext &ctx);
bool Falha(TSuperRttiContext &ctx, const QString &motivo);
bool NoIndice(TSuperRttiContext &ctx, std::size_t i);

template <class V>
QString NomeTipo() {
  if constexpr (std::is_same_v<V, QString>) return QStringLiteral("text");
  else if constexpr (std::is_same_v<V, qint32>) return QStringLiteral("integer");
  else if constexpr (std::is_same_v<V, qint64>) return QStringLiteral("integer (64-bit)");
  else if constexpr (std::is_same_v<V, double>) return QStringLiteral("number");
  else if constexpr (std::is_same_v<V, bool>) return QStringLiteral("true/false");
  else if constexpr (std::is_same_v<V, TData>) return QStringLiteral("date");
  else if constexpr (std::is_same_v<V, TOpcional>) return QStringLiteral("optional");
  else if constexpr (EhUnique<V>::value) return QStringLiteral("object ") + QLatin1StringView(EhUnique<V>::Tipo::NomeClasseDe());
  else if constexpr (EhLista<V>::value) {
    using Item = typename EhLista<V>::Item;
    if constexpr (EhUnique<Item>::value) return QStringLiteral("array of ") + QLatin1StringView(EhUnique<Item>::Tipo::NomeClasseDe());
    else return QStringLiteral("array of ") + NomeTipo<Item>();
  } else static_assert(sempreFalso<V>, "tipo de membro sem regra iCarros");
}

template <class V>
Json Escreve(const V &v, TSuperRttiContext &ctx) {
  if constexpr (std::is_same_v<V, QString>) return EscreveTexto(v);
  else if constexpr (std::is_same_v<V, qint32> || std::is_same_v<V, qint64> || std::is_same_v<V, bool> ||
                     std::is_same_v<V, double>)
    return v;
  else if constexpr (std::is_same_v<V, TData>) return EscreveData(v);
  else if constexpr (EhUnique<V>::value) return v ? EscreveMensagem(*v, ctx) : Json(nullptr);
  else if constexpr (EhLista<V>::value) {
    Json r = Json::array();
    for (const auto &item : v) r.push_back(Escreve(item, ctx));
    return r;
  } else static_assert(sempreFalso<V>, "tipo de membro sem regra iCarros");
}

template <class V>
bool Le(V &v, const Json &j, TSuperRttiContext &ctx) {
  if constexpr (std::is_same_v<V, QString>) return LeTexto(v, j, ctx);
  else if constexpr (std::is_same_v<V, qint32> || std::is_same_v<V, qint64>) {
    qint64 i;
    if (!LeInteiro(i, std::numeric_limits<V>::min(), std::numeric_limits<V>::max(), j, ctx)) return false;
    v = static_cast<V>(i);
    return true;
  } else if constexpr (std::is_same_v<V, double>) return LeReal(v, j, ctx);
  else if constexpr (std::is_same_v<V, bool>) return LeBooleano(v, j, ctx);
  else if constexpr (std::is_same_v<V, TData>) return LeData(v, j, ctx);
  else if constexpr (std::is_same_v<V, TOpcional>) return LeOpcional(v, j, ctx);
  else if constexpr (EhUnique<V>::value) {
    using T = typename EhUnique<V>::Tipo;
    if (j.is_null()) {
      v.reset();
      return true;
    }
    if (!j.is_object()) return Falha(ctx, QStringLiteral("objeto esperado"));
    if (!v) v = std::make_unique<T>();
    return LeMensagemICarros(v.get(), T::CamposJSONDe(), j, ctx);
  } else if constexpr (EhLista<V>::value) {
    if (j.is_null()) {
      v.clear();
      return true;
    }
    if (!j.is_array()) return Falha(ctx, QStringLiteral("lista esperada"));
    v.resize(static_cast<decltype(v.size())>(j.size()));
    for (std::size_t i = 0; i < j.size(); ++i)
      if (!Le(v[static_cast<decltype(v.size())>(i)], j[i], ctx)) return NoIndice(ctx, i);
    return true;
  } else static_assert(sempreFalso<V>, "tipo de membro sem regra iCarros");
}

template <class V>
QVariant Valor(const V &v) {
  if constexpr (std::is_same_v<V, TData>) return v.Valor;
  else if constexpr (std::is_same_v<V, TOpcional>) return v.ParaVariant();
  else return ZynUtils::detalhe::ValorVariant(v);
}

template <class V>
bool DefineValor(V &v, const QVariant &novo) {
  if constexpr (std::is_same_v<V, TData>) {
    bool ok = false;
    const double d = novo.toDouble(&ok);
    if (ok) v.Valor = d;
    return ok;
  } else if constexpr (std::is_same_v<V, TOpcional>) {
    v = TOpcional::DeVariant(novo);
    return true;
  } else {
    return ZynUtils::detalhe::DefineVariant(v, novo);
  }
}

template <class> struct MembroDe;
template <class T, class V> struct MembroDe<V T::*> {
  using Classe = T;
  using Tipo = V;
};

// The member M of an object given as its class.
template <auto M>
void *EnderecoMembro(void *o) {
  return &(static_cast<typename MembroDe<decltype(M)>::Classe *>(o)->*M);
}

// The accessors depend on the member's type only, so that each kind is compiled once and not
// once per member of every message.
template <class V>
ZynUtils::CampoJSON CampoDoTipo(const char *nome, void *(*endereco)(void *)) {
  auto de = [endereco](const void *o) -> const V & { return *static_cast<const V *>(endereco(const_cast<void *>(o))); };
  auto em = [endereco](void *o) -> V & { return *static_cast<V *>(endereco(o)); };
  ZynUtils::CampoJSON c;
  c.nome = nome;
  c.nomeCampo = QString::fromLatin1(nome);
  c.tipo = NomeTipo<V>();
  c.dataHora = std::is_same_v<V, TData>;
  c.escreve = [de](const void *o, TSuperRttiContext &ctx) -> std::optional<Json> {
    if constexpr (std::is_same_v<V, TOpcional>) return EscreveOpcional(de(o), ctx);
    else return Escreve(de(o), ctx);
  };
  c.le = [em](void *o, const Json &j, TSuperRttiContext &ctx) { return Le(em(o), j, ctx); };
  c.valor = [de](const void *o) { return Valor(de(o)); };
  c.defineValor = [em](void *o, const QVariant &v) { return DefineValor(em(o), v); };
  return c;
}

}  // namespace detalhe

// One member of a message, read and written by these rules.
template <auto M>
ZynUtils::CampoJSON CampoICarros(const char *nome) {
  return detalhe::CampoDoTipo<typename detalhe::MembroDe<decltype(M)>::Tipo>(nome, &detalhe::EnderecoMembro<M>);
}

}  // namespace ICarros

// ---- declaring a message ------------------------------------------------------------------
// Inside the class, after its members: ICARROS_MENSAGEM(TNome, member1, member2, ...), the members
// in the order they are written (at most 32).

#define ICARROS_CAMPO_(m) ::ICarros::CampoICarros<&ZynSelf_::m>(#m)

#define ICARROS_PARES_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, _17, _18, _19, _20, \
                       _21, _22, _23, _24, _25, _26, _27, _28, _29, _30, _31, _32, N, ...)                         \
  N
#define ICARROS_CONTA_(...)                                                                                        \
  ICARROS_PARES_(__VA_ARGS__, 32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, \
                 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, )
#define ICARROS_JUNTA_(a, b) ICARROS_JUNTA2_(a, b)
#define ICARROS_JUNTA2_(a, b) a##b
#define ICARROS_C1_(m) ICARROS_CAMPO_(m)
#define ICARROS_C2_(m, ...) ICARROS_CAMPO_(m), ICARROS_C1_(__VA_ARGS__)
#define ICARROS_C3_(m, ...) ICARROS_CAMPO_(m), ICARROS_C2_(__VA_ARGS__)
#define ICARROS_C4_(m, ...) ICARROS_CAMPO_(m), ICARROS_C3_(__VA_ARGS__)
#define ICARROS_C5_(m, ...) ICARROS_CAMPO_(m), ICARROS_C4_(__VA_ARGS__)
#define ICARROS_C6_(m, ...) ICARROS_CAMPO_(m), ICARROS_C5_(__VA_ARGS__)
#define ICARROS_C7_(m, ...) ICARROS_CAMPO_(m), ICARROS_C6_(__VA_ARGS__)
#define ICARROS_C8_(m, ...) ICARROS_CAMPO_(m), ICARROS_C7_(__VA_ARGS__)
#define ICARROS_C9_(m, ...) ICARROS_CAMPO_(m), ICARROS_C8_(__VA_ARGS__)
#define ICARROS_C10_(m, ...) ICARROS_CAMPO_(m), ICARROS_C9_(__VA_ARGS__)
#define ICARROS_C11_(m, ...) ICARROS_CAMPO_(m), ICARROS_C10_(__VA_ARGS__)
#define ICARROS_C12_(m, ...) ICARROS_CAMPO_(m), ICARROS_C11_(__VA_ARGS__)
#define ICARROS_C13_(m, ...) ICARROS_CAMPO_(m), ICARROS_C12_(__VA_ARGS__)
#define ICARROS_C14_(m, ...) ICARROS_CAMPO_(m), ICARROS_C13_(__VA_ARGS__)
#define ICARROS_C15_(m, ...) ICARROS_CAMPO_(m), ICARROS_C14_(__VA_ARGS__)
#define ICARROS_C16_(m, ...) ICARROS_CAMPO_(m), ICARROS_C15_(__VA_ARGS__)
#define ICARROS_C17_(m, ...) ICARROS_CAMPO_(m), ICARROS_C16_(__VA_ARGS__)
#define ICARROS_C18_(m, ...) ICARROS_CAMPO_(m), ICARROS_C17_(__VA_ARGS__)
#define ICARROS_C19_(m, ...) ICARROS_CAMPO_(m), ICARROS_C18_(__VA_ARGS__)
#define ICARROS_C20_(m, ...) ICARROS_CAMPO_(m), ICARROS_C19_(__VA_ARGS__)
#define ICARROS_C21_(m, ...) ICARROS_CAMPO_(m), ICARROS_C20_(__VA_ARGS__)
#define ICARROS_C22_(m, ...) ICARROS_CAMPO_(m), ICARROS_C21_(__VA_ARGS__)
#define ICARROS_C23_(m, ...) ICARROS_CAMPO_(m), ICARROS_C22_(__VA_ARGS__)
#define ICARROS_C24_(m, ...) ICARROS_CAMPO_(m), ICARROS_C23_(__VA_ARGS__)
#define ICARROS_C25_(m, ...) ICARROS_CAMPO_(m), ICARROS_C24_(__VA_ARGS__)
#define ICARROS_C26_(m, ...) ICARROS_CAMPO_(m), ICARROS_C25_(__VA_ARGS__)
#define ICARROS_C27_(m, ...) ICARROS_CAMPO_(m), ICARROS_C26_(__VA_ARGS__)
#define ICARROS_C28_(m, ...) ICARROS_CAMPO_(m), ICARROS_C27_(__VA_ARGS__)
#define ICARROS_C29_(m, ...) ICARROS_CAMPO_(m), ICARROS_C28_(__VA_ARGS__)
#define ICARROS_C30_(m, ...) ICARROS_CAMPO_(m), ICARROS_C29_(__VA_ARGS__)
#define ICARROS_C31_(m, ...) ICARROS_CAMPO_(m), ICARROS_C30_(__VA_ARGS__)
#define ICARROS_C32_(m, ...) ICARROS_CAMPO_(m), ICARROS_C31_(__VA_ARGS__)

// NomeClasse is defined out of line, by ICARROS_DEFINE_CLASSE in the one source that registers
// the class: it is the class's key function, so its table and the code the table instantiates are
// compiled there only, not in every source that uses the message.
#define ICARROS_MENSAGEM(T, ...)                                 \
  static constexpr const char *NomeClasseDe() { return #T; }     \
  const char *NomeClasse() const override;                       \
  ZYN_JSON(T, ICARROS_JUNTA_(ICARROS_C, ICARROS_JUNTA_(ICARROS_CONTA_(__VA_ARGS__), _))(__VA_ARGS__))

#define ICARROS_DEFINE_CLASSE(T) \
  const char *T::NomeClasse() const { return #T; }
