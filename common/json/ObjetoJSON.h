#pragma once
// Object <-> JSON mapping with the system's wire conventions (ObjetoParaJSON / ObjetoDeJSON).
//
// How a class exposes its members (one mechanism for the whole system): the class lists them
// once, in wire order, in a field table:
//
//   class TRetornoAutenticacaoQuorDMS : public ZynUtils::TObjetoJSON {
//    public:
//     QString access_token;
//     int expires_in = 0;
//     QString token_type;
//     ZYN_JSON(TRetornoAutenticacaoQuorDMS, ZYN_CAMPO_SEMPRE(access_token),
//              ZYN_CAMPO(expires_in), ZYN_CAMPO(token_type))
//   };
//
// A field table rather than Q_GADGET/Q_PROPERTY: no moc, members stay plain C++ (owned lists of
// std::unique_ptr, nested records, std::array), a TDateTime member (a double) is told apart from
// a plain double by ZYN_CAMPO_DATAHORA, and the table still gives lookup by name with QVariant
// access for the edit-to-table binding (TObjetoJSON::CampoJSON). Classes that derive from
// TObjetoJSON are written by their run-time class; plain structs use ZYN_JSON_REGISTRO and travel
// by value. A derived class lists its own members with ZYN_JSON_HERDA: its members come first,
// then the base's, as the platform's type information listed them.
//
// Value conventions (writing; reading accepts what is written and the lenient forms noted):
//   bool                  true/false            also an integer (non-zero true) or a text of these
//   integers, enums       integer (ordinal)     also bool, or a text holding one; out of range fails
//   double, float         number                also a text holding a number
//   TDateTime member      integer: ms since 1970-01-01 UTC of the local time; also read from an
//                         ISO 8601 text or a text in the Brazilian date-time format
//   QUuid                 "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" upper case, no braces; null: zero
//   QString               text; a field holding exactly "NaoGerarJson" is left out (not with
//                         ZYN_CAMPO_SEMPRE); read from any scalar as its text, null as empty
//   QChar                 one-character text
//   QVariant              by content; "NaoGerarJson" left out as for texts
//   record / object       object, one member per field; a null pointer is null; a reference back
//                         to an object still being written is null (no endless output)
//   std::vector, QList    array; read also from null (empty) or a single value (one element)
//   std::array<V, N>      array of exactly N elements
//   data::ClientDataSet*  a JSON string holding the rows (see DataSetJSON.h); null pointer: left
//                         out; reading fills an existing dataset that has fields
//   Json                  embedded unchanged
// Enumerations are mapped once with ZYN_JSON_ENUM(Type, LastValue) beside their declaration
// (ZYN_JSON_ENUM_MEMBRO inside a class). ZYN_CAMPO_DATAHORA marks a single TDateTime member; a
// list of doubles stays a list of numbers. ZYN_CAMPO_DATAHORA_ISO writes one as a local ISO 8601
// text with milliseconds instead.
#include "common/json/Json.h"
#include "platform/runtime/DateTime.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace data {
class ClientDataSet;
}

namespace ZynUtils {

class TSuperRttiContext;

// One member of a mapped class; the accessors take the object as a pointer to the class whose
// table holds the entry.
struct CampoJSON {
  std::string nome;   // JSON member name
  QString nomeCampo;  // C++ member name
  std::function<std::optional<Json>(const void *obj, TSuperRttiContext &ctx)> escreve;
  std::function<bool(void *obj, const Json &valor, TSuperRttiContext &ctx)> le;
  std::function<QVariant(const void *obj)> valor;                   // invalid for compound members
  std::function<bool(void *obj, const QVariant &novo)> defineValor;  // false when not convertible
  bool dataHora = false;  // a TDateTime member: valor() gives its days as a double
  QStringList atributos;  // marks attached to the member where it is declared (the table-field mark, ...)
  QString tipo;           // the member's kind as its rule set names it, where that set lists its classes
};
using TabelaCamposJSON = std::vector<CampoJSON>;

// State of one writing or reading: what is being written right now, and why a reading failed.
class TSuperRttiContext {
 public:
  QString Erro;           // why the first member that could not be read failed
  QStringList Caminho;    // where it sits: member names and [indexes], outermost first
  std::vector<const void *> emEscrita;
  bool HoraUniversal = false;  // date-times written in UTC with a trailing Z, by rule sets that offer it
  QString DescricaoErro() const;  // "ListaDlgMsg[0].FFuncao: inteiro esperado"
};

// Base of the mapped classes that travel by pointer (messages, records of the logs and
// services): owns nothing itself.
class TObjetoJSON {
 public:
  virtual ~TObjetoJSON() = default;
  virtual const TabelaCamposJSON &CamposJSON() const = 0;

  Json ToJson(TSuperRttiContext *ctx = nullptr, bool SomenteLinhaDataSet = false) const;
  QString ToJsonTexto() const { return TextoJSON(ToJson()); }
  // Fills this object; false (reason in `erro`) when the text is not JSON or a member could not be
  // read; members before the failing one keep what was read.
  bool FromJson(const Json &valor, QString *erro = nullptr);
  bool FromJson(const QString &texto, QString *erro = nullptr);

  // The member of the run-time class with this C++ name, or nullptr.
  const CampoJSON *CampoJSONPorNome(const QString &nomeCampo) const;
};

// ---- conventions that do not depend on the member type -------------------------------------

qint64 DataHoraParaMilissegundosUTC(TDateTime valor);  // local date-time -> ms since 1970 UTC
TDateTime MilissegundosUTCParaDataHora(qint64 ms);     // and back to local time
QString TextoGUID(const QUuid &guid);
bool LeDataHoraJSON(TDateTime &valor, const Json &j);
// The local date-time as "yyyy-mm-ddThh:nn:ss.zzz" (no zone): the JSON date form of the web API's
// fiscal and two-taxation messages.
QString TextoDataHoraISO(TDateTime valor);
bool LeGUIDJSON(QUuid &valor, const Json &j);
bool LeTextoJSON(QString &valor, const Json &j);
bool LeVariantJSON(QVariant &valor, const Json &j);
Json EscreveVariantJSON(const QVariant &v);
bool EhNaoGerarJson(const QString &s);
bool EhNaoGerarJson(const QVariant &v);

// A client dataset travels as a JSON string holding its rows (DataSetParaJSON, CR LF removed),
// "[{}]" when it has no fields; reading fills a dataset that has fields from such rows.
Json EscreveDataSetJSON(data::ClientDataSet &ds, bool somenteLinha);
bool LeDataSetJSON(data::ClientDataSet &ds, const Json &j, TSuperRttiContext &ctx);

namespace detalhe {

template <class T>
concept Registro = requires {
  { T::CamposJSONDe() } -> std::same_as<const TabelaCamposJSON &>;
};
template <class T>
concept Polimorfico = std::is_base_of_v<TObjetoJSON, T>;
template <class E>
concept EnumMapeado = std::is_enum_v<E> && requires(E e) { ZynJsonUltimoValor(e); };

template <class T> struct EhUnique : std::false_type {};
template <class T> struct EhUnique<std::unique_ptr<T>> : std::true_type { using Tipo = T; };
template <class T> struct EhLista : std::false_type {};
template <class T> struct EhLista<std::vector<T>> : std::true_type { using Item = T; };
template <class T> struct EhLista<QList<T>> : std::true_type { using Item = T; };
template <class T> struct EhArray : std::false_type {};
template <class T, std::size_t N> struct EhArray<std::array<T, N>> : std::true_type {};
template <class> inline constexpr bool sempreFalso = false;

Json EscreveObjeto(const void *obj, const TabelaCamposJSON &campos, TSuperRttiContext &ctx);
bool LeObjeto(void *obj, const TabelaCamposJSON &campos, const Json &j, TSuperRttiContext &ctx);
bool LeInteiro(std::int64_t &valor, const Json &j);
bool LeInteiroSemSinal(std::uint64_t &valor, const Json &j);
bool LeReal(double &valor, const Json &j);
bool LeBooleano(bool &valor, const Json &j);
bool Falha(TSuperRttiContext &ctx, const QString &motivo);
bool NoCaminho(TSuperRttiContext &ctx, const QString &trecho);

template <class T>
const TabelaCamposJSON &TabelaDe(const T &obj) {
  if constexpr (Polimorfico<T>) return obj.CamposJSON();
  else return T::CamposJSONDe();
}
template <class T>
const void *EnderecoDe(const T &obj) {
  if constexpr (std::is_polymorphic_v<T>) return dynamic_cast<const void *>(&obj);
  else return &obj;
}

template <class V>
Json EscreveValor(const V &v, TSuperRttiContext &ctx);
template <class V>
bool LeValor(V &v, const Json &j, TSuperRttiContext &ctx);

template <class T>
Json EscreveReferencia(const T *p, TSuperRttiContext &ctx) {
  if (!p) return nullptr;
  if constexpr (std::is_same_v<T, data::ClientDataSet>) return EscreveDataSetJSON(*const_cast<T *>(p), false);
  else return EscreveValor(*p, ctx);
}

template <class T>
bool LeNovoOuExistente(std::unique_ptr<T> &p, const Json &j, TSuperRttiContext &ctx) {
  if (j.is_null()) {
    p.reset();
    return true;
  }
  if (!j.is_object()) return Falha(ctx, QStringLiteral("objeto esperado"));
  if (!p) {
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) p = std::make_unique<T>();
    else return Falha(ctx, QStringLiteral("classe sem construtor simples"));
  }
  return LeValor(*p, j, ctx);
}

template <class V>
Json EscreveValor(const V &v, TSuperRttiContext &ctx) {
  if constexpr (std::is_same_v<V, bool>) {
    return v;
  } else if constexpr (std::is_enum_v<V>) {
    return static_cast<std::int64_t>(v);
  } else if constexpr (std::is_integral_v<V>) {
    return v;
  } else if constexpr (std::is_floating_point_v<V>) {
    return static_cast<double>(v);
  } else if constexpr (std::is_same_v<V, QString>) {
    return v.toStdString();
  } else if constexpr (std::is_same_v<V, QChar>) {
    return QString(v).toStdString();
  } else if constexpr (std::is_same_v<V, QUuid>) {
    return TextoGUID(v).toStdString();
  } else if constexpr (std::is_same_v<V, QVariant>) {
    return EscreveVariantJSON(v);
  } else if constexpr (std::is_same_v<V, Json>) {
    return v;
  } else if constexpr (std::is_pointer_v<V>) {
    return EscreveReferencia(v, ctx);
  } else if constexpr (EhUnique<V>::value) {
    return EscreveReferencia(v.get(), ctx);
  } else if constexpr (Registro<V> || Polimorfico<V>) {
    const void *endereco = EnderecoDe(v);
    for (const void *p : ctx.emEscrita)
      if (p == endereco) return nullptr;
    ctx.emEscrita.push_back(endereco);
    Json r = EscreveObjeto(endereco, TabelaDe(v), ctx);
    ctx.emEscrita.pop_back();
    return r;
  } else if constexpr (EhArray<V>::value || EhLista<V>::value) {
    Json r = Json::array();
    for (const auto &item : v) r.push_back(EscreveValor(item, ctx));
    return r;
  } else {
    static_assert(sempreFalso<V>, "tipo de membro sem mapeamento JSON");
  }
}

template <class I>
bool LeIntegral(I &v, const Json &j, TSuperRttiContext &ctx) {
  if constexpr (std::is_unsigned_v<I>) {
    std::uint64_t u;
    if (!LeInteiroSemSinal(u, j)) return Falha(ctx, QStringLiteral("inteiro esperado"));
    if (u > std::numeric_limits<I>::max()) return Falha(ctx, QStringLiteral("inteiro fora da faixa"));
    v = static_cast<I>(u);
  } else {
    std::int64_t i;
    if (!LeInteiro(i, j)) return Falha(ctx, QStringLiteral("inteiro esperado"));
    if (i < std::numeric_limits<I>::min() || i > std::numeric_limits<I>::max())
      return Falha(ctx, QStringLiteral("inteiro fora da faixa"));
    v = static_cast<I>(i);
  }
  return true;
}

template <class V>
bool LeValor(V &v, const Json &j, TSuperRttiContext &ctx) {
  if constexpr (std::is_same_v<V, bool>) {
    return LeBooleano(v, j) || Falha(ctx, QStringLiteral("booleano esperado"));
  } else if constexpr (std::is_enum_v<V>) {
    static_assert(EnumMapeado<V>, "declare ZYN_JSON_ENUM(Tipo, UltimoValor) junto da enumeração");
    std::int64_t i;
    if (!LeInteiro(i, j)) return Falha(ctx, QStringLiteral("ordinal esperado"));
    if (i < 0 || i > ZynJsonUltimoValor(V{})) return Falha(ctx, QStringLiteral("ordinal fora da faixa"));
    v = static_cast<V>(i);
    return true;
  } else if constexpr (std::is_integral_v<V>) {
    return LeIntegral(v, j, ctx);
  } else if constexpr (std::is_floating_point_v<V>) {
    double d;
    if (!LeReal(d, j)) return Falha(ctx, QStringLiteral("número esperado"));
    v = static_cast<V>(d);
    return true;
  } else if constexpr (std::is_same_v<V, QString>) {
    return LeTextoJSON(v, j) || Falha(ctx, QStringLiteral("texto esperado"));
  } else if constexpr (std::is_same_v<V, QChar>) {
    QString s;
    if (!j.is_string() || !LeTextoJSON(s, j) || s.size() != 1)
      return Falha(ctx, QStringLiteral("texto de um caractere esperado"));
    v = s.front();
    return true;
  } else if constexpr (std::is_same_v<V, QUuid>) {
    return LeGUIDJSON(v, j) || Falha(ctx, QStringLiteral("GUID esperado"));
  } else if constexpr (std::is_same_v<V, QVariant>) {
    return LeVariantJSON(v, j) || Falha(ctx, QStringLiteral("valor simples esperado"));
  } else if constexpr (std::is_same_v<V, Json>) {
    v = j;
    return true;
  } else if constexpr (std::is_same_v<V, data::ClientDataSet *>) {
    return !v || LeDataSetJSON(*v, j, ctx);  // the dataset must exist to be filled
  } else if constexpr (std::is_pointer_v<V>) {
    // Not owned: a null detaches, an object fills what is there; nothing is created here.
    if (j.is_null()) {
      v = nullptr;
      return true;
    }
    if (!j.is_object()) return Falha(ctx, QStringLiteral("objeto esperado"));
    return v ? LeValor(*v, j, ctx) : true;
  } else if constexpr (EhUnique<V>::value) {
    return LeNovoOuExistente(v, j, ctx);
  } else if constexpr (Registro<V> || Polimorfico<V>) {
    if (!j.is_object()) return Falha(ctx, QStringLiteral("objeto esperado"));
    return LeObjeto(const_cast<void *>(EnderecoDe(v)), TabelaDe(v), j, ctx);
  } else if constexpr (EhArray<V>::value) {
    if (!j.is_array() || j.size() != v.size())
      return Falha(ctx, QStringLiteral("lista de %1 elementos esperada").arg(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i)
      if (!LeValor(v[i], j[i], ctx)) return NoCaminho(ctx, QStringLiteral("[%1]").arg(i));
    return true;
  } else if constexpr (EhLista<V>::value) {
    using Item = typename EhLista<V>::Item;
    v.clear();
    if (j.is_null()) return true;
    if (!j.is_array()) {
      Item item{};
      if (!LeValor(item, j, ctx)) return false;
      v.push_back(std::move(item));
      return true;
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
      Item item{};
      if (!LeValor(item, j[i], ctx)) return NoCaminho(ctx, QStringLiteral("[%1]").arg(i));
      v.push_back(std::move(item));
    }
    return true;
  } else {
    static_assert(sempreFalso<V>, "tipo de membro sem mapeamento JSON");
  }
}

template <class V>
QVariant ValorVariant(const V &v) {
  if constexpr (std::is_enum_v<V>) return QVariant::fromValue(static_cast<int>(v));
  else if constexpr (std::is_arithmetic_v<V> || std::is_same_v<V, QString> || std::is_same_v<V, QChar> ||
                     std::is_same_v<V, QUuid>)
    return QVariant::fromValue(v);
  else if constexpr (std::is_same_v<V, QVariant>) return v;
  else return {};
}

template <class V>
bool DefineVariant(V &v, const QVariant &novo) {
  if constexpr (std::is_same_v<V, QVariant>) {
    v = novo;
    return true;
  } else if constexpr (std::is_enum_v<V>) {
    bool ok = false;
    const int i = novo.toInt(&ok);
    if (!ok) return false;
    if constexpr (EnumMapeado<V>)
      if (i < 0 || i > ZynJsonUltimoValor(V{})) return false;
    v = static_cast<V>(i);
    return true;
  } else if constexpr (std::is_arithmetic_v<V> || std::is_same_v<V, QString> || std::is_same_v<V, QChar> ||
                       std::is_same_v<V, QUuid>) {
    QVariant c = novo;
    if (!c.convert(QMetaType::fromType<V>())) return false;
    v = c.template value<V>();
    return true;
  } else {
    return false;
  }
}

}  // namespace detalhe

// A member written by its type's convention. `sempre` keeps a "NaoGerarJson" text (the
// platform's wide strings were never left out).
template <class T, class V>
CampoJSON CampoJSONDe(const char *nomeJson, const char *nomeCampo, V T::*m, bool sempre = false) {
  CampoJSON c;
  c.nome = nomeJson;
  c.nomeCampo = QString::fromUtf8(nomeCampo);
  c.escreve = [m, sempre](const void *o, TSuperRttiContext &ctx) -> std::optional<Json> {
    const V &v = static_cast<const T *>(o)->*m;
    (void)sempre;  // only texts and variants look at it
    if constexpr (std::is_same_v<V, QString> || std::is_same_v<V, QVariant>)
      if (!sempre && EhNaoGerarJson(v)) return std::nullopt;
    if constexpr (std::is_same_v<V, data::ClientDataSet *>)
      if (!v) return std::nullopt;  // a missing dataset writes nothing
    return detalhe::EscreveValor(v, ctx);
  };
  c.le = [m](void *o, const Json &j, TSuperRttiContext &ctx) {
    return detalhe::LeValor(static_cast<T *>(o)->*m, j, ctx);
  };
  c.valor = [m](const void *o) { return detalhe::ValorVariant(static_cast<const T *>(o)->*m); };
  c.defineValor = [m](void *o, const QVariant &v) { return detalhe::DefineVariant(static_cast<T *>(o)->*m, v); };
  return c;
}

// A TDateTime member (milliseconds since 1970 UTC on the wire).
template <class T>
CampoJSON CampoDataHoraJSON(const char *nomeJson, const char *nomeCampo, TDateTime T::*m) {
  CampoJSON c = CampoJSONDe<T, TDateTime>(nomeJson, nomeCampo, m);
  c.dataHora = true;
  c.escreve = [m](const void *o, TSuperRttiContext &) -> std::optional<Json> {
    return DataHoraParaMilissegundosUTC(static_cast<const T *>(o)->*m);
  };
  c.le = [m](void *o, const Json &j, TSuperRttiContext &ctx) {
    return LeDataHoraJSON(static_cast<T *>(o)->*m, j) ||
           detalhe::Falha(ctx, QStringLiteral("data e hora esperada"));
  };
  return c;
}

// A TDateTime member written as TextoDataHoraISO; read as LeDataHoraJSON reads.
template <class T>
CampoJSON CampoDataHoraISOJSON(const char *nomeJson, const char *nomeCampo, TDateTime T::*m) {
  CampoJSON c = CampoDataHoraJSON<T>(nomeJson, nomeCampo, m);
  c.escreve = [m](const void *o, TSuperRttiContext &) -> std::optional<Json> {
    return Json(TextoDataHoraISO(static_cast<const T *>(o)->*m).toStdString());
  };
  return c;
}

// The base's members, after the derived class's own.
template <class T, class Base>
TabelaCamposJSON JuntaCamposJSON(TabelaCamposJSON proprios) {
  for (const CampoJSON &b : Base::CamposJSONDe()) {
    CampoJSON c = b;
    auto base = [](const void *o) -> const void * { return static_cast<const Base *>(static_cast<const T *>(o)); };
    auto baseMut = [](void *o) -> void * { return static_cast<Base *>(static_cast<T *>(o)); };
    c.escreve = [f = b.escreve, base](const void *o, TSuperRttiContext &ctx) { return f(base(o), ctx); };
    c.le = [f = b.le, baseMut](void *o, const Json &j, TSuperRttiContext &ctx) { return f(baseMut(o), j, ctx); };
    c.valor = [f = b.valor, base](const void *o) { return f(base(o)); };
    c.defineValor = [f = b.defineValor, baseMut](void *o, const QVariant &v) { return f(baseMut(o), v); };
    proprios.push_back(std::move(c));
  }
  return proprios;
}

// ---- the routines of the mapping ------------------------------------------------------------

template <class T>
Json ObjetoParaJSON(const T &obj, TSuperRttiContext *ctx = nullptr, bool SomenteLinhaDataSet = false) {
  (void)SomenteLinhaDataSet;  // matters only for a dataset given at the top level
  TSuperRttiContext proprio;
  return detalhe::EscreveValor(obj, ctx ? *ctx : proprio);
}

// A client dataset given itself: SomenteLinhaDataSet writes only its current row.
inline Json ObjetoParaJSON(data::ClientDataSet *ds, TSuperRttiContext * = nullptr, bool SomenteLinhaDataSet = false) {
  return ds ? EscreveDataSetJSON(*ds, SomenteLinhaDataSet) : Json();
}

template <class T>
bool ObjetoDeJSON(T &obj, const Json &valor, QString *erro = nullptr) {
  TSuperRttiContext ctx;
  const bool ok = detalhe::LeValor(obj, valor, ctx);
  if (!ok && erro) *erro = ctx.DescricaoErro();
  return ok;
}

template <class T>
bool ObjetoDeJSON(T &obj, const QString &texto, QString *erro = nullptr) {
  Json valor;
  if (!ParseJSON(texto, valor, erro)) return false;
  return ObjetoDeJSON(obj, valor, erro);
}

// A new instance read from JSON text; nullptr when the text is not a JSON object.
template <class T>
std::unique_ptr<T> CriaDeJSON(const QString &texto, QString *erro = nullptr) {
  Json valor;
  if (!ParseJSON(texto, valor, erro) || !valor.is_object()) {
    if (erro && erro->isEmpty()) *erro = QStringLiteral("objeto JSON esperado");
    return nullptr;
  }
  auto obj = std::make_unique<T>();
  ObjetoDeJSON(*obj, valor, erro);
  return obj;
}

}  // namespace ZynUtils

// ---- declaring the members of a class -------------------------------------------------------

#define ZYN_CAMPO(m) ::ZynUtils::CampoJSONDe<ZynSelf_>(#m, #m, &ZynSelf_::m)
#define ZYN_CAMPO_NOME(m, nomeJson) ::ZynUtils::CampoJSONDe<ZynSelf_>(nomeJson, #m, &ZynSelf_::m)
#define ZYN_CAMPO_SEMPRE(m) ::ZynUtils::CampoJSONDe<ZynSelf_>(#m, #m, &ZynSelf_::m, true)
#define ZYN_CAMPO_DATAHORA(m) ::ZynUtils::CampoDataHoraJSON<ZynSelf_>(#m, #m, &ZynSelf_::m)
#define ZYN_CAMPO_DATAHORA_ISO(m) ::ZynUtils::CampoDataHoraISOJSON<ZynSelf_>(#m, #m, &ZynSelf_::m)

// A plain struct that travels by value.
#define ZYN_JSON_REGISTRO(T, ...)                                        \
  static const ::ZynUtils::TabelaCamposJSON &CamposJSONDe() {            \
    using ZynSelf_ = T;                                                  \
    static const ::ZynUtils::TabelaCamposJSON tabela{__VA_ARGS__};       \
    return tabela;                                                       \
  }

// A class deriving from TObjetoJSON.
#define ZYN_JSON(T, ...)         \
  ZYN_JSON_REGISTRO(T, __VA_ARGS__) \
  const ::ZynUtils::TabelaCamposJSON &CamposJSON() const override { return CamposJSONDe(); }

// A class deriving from a mapped class `Base`: its own members, then the base's.
#define ZYN_JSON_HERDA(T, Base, ...)                                                          \
  static const ::ZynUtils::TabelaCamposJSON &CamposJSONDe() {                                 \
    using ZynSelf_ = T;                                                                       \
    static const ::ZynUtils::TabelaCamposJSON tabela =                                        \
        ::ZynUtils::JuntaCamposJSON<T, Base>(::ZynUtils::TabelaCamposJSON{__VA_ARGS__});      \
    return tabela;                                                                            \
  }                                                                                           \
  const ::ZynUtils::TabelaCamposJSON &CamposJSON() const override { return CamposJSONDe(); }

// Beside an enumeration, in its namespace: its last value bounds what reading accepts.
#define ZYN_JSON_ENUM(E, ultimo) \
  constexpr int ZynJsonUltimoValor(E) { return static_cast<int>(ultimo); }
// The same for an enumeration declared inside a class (write it in that class).
#define ZYN_JSON_ENUM_MEMBRO(E, ultimo) \
  friend constexpr int ZynJsonUltimoValor(E) { return static_cast<int>(ultimo); }
