/*
 * Reads and writes the values of mapped objects as JSON, driven by a table of fields whose entries
 * carry their own read and write functions. EscreveObjeto and LeObjeto walk that table, and the
 * Le... functions turn one JSON value into one C++ value, returning false when it does not fit. A
 * failed read leaves its reason and its path in the shared TSuperRttiContext, from which
 * DescricaoErro makes one message. Numbers and flags are also accepted in quotes.
 */
#include "common/json/ObjetoJSON.h"

#include "platform/runtime/DateFormat.h"

#include <QDateTime>

namespace ZynUtils {

namespace {

const QString kNaoGerarJson = QStringLiteral("NaoGerarJson");

// A text member that holds JSON is read as that JSON, once: the servers send numbers and flags
// quoted as often as not.
bool EscalarDeTexto(const Json &j, Json &saida) {
  if (!j.is_string()) return false;
  const std::string &s = j.get_ref<const std::string &>();
  // A text within the text is refused, so the callers that read `saida` again recurse only once:
  // "12" gives 12, while a quoted "12" inside the quotes is turned down. `saida` may have been
  // overwritten even when the result is false.
  return ParseJSON(std::string_view(s), saida) && !saida.is_string() && !saida.is_structured();
}

}  // namespace

QString TSuperRttiContext::DescricaoErro() const {
  QString caminho;
  for (const QString &trecho : Caminho) {
    // An index attaches to the name before it without a dot: the pieces itens, [2], nome read
    // "itens[2].nome".
    if (!caminho.isEmpty() && !trecho.startsWith(QLatin1Char('['))) caminho += QLatin1Char('.');
    caminho += trecho;
  }
  return caminho.isEmpty() ? Erro : caminho + QStringLiteral(": ") + Erro;
}

Json TObjetoJSON::ToJson(TSuperRttiContext *ctx, bool SomenteLinhaDataSet) const {
  return ObjetoParaJSON(*this, ctx, SomenteLinhaDataSet);
}

bool TObjetoJSON::FromJson(const Json &valor, QString *erro) { return ObjetoDeJSON(*this, valor, erro); }

bool TObjetoJSON::FromJson(const QString &texto, QString *erro) { return ObjetoDeJSON(*this, texto, erro); }

const CampoJSON *TObjetoJSON::CampoJSONPorNome(const QString &nomeCampo) const {
  for (const CampoJSON &c : CamposJSON())
    if (c.nomeCampo == nomeCampo) return &c;
  return nullptr;
}

qint64 DataHoraParaMilissegundosUTC(TDateTime valor) {
  return runtime::ToQDateTime(valor).toMSecsSinceEpoch();
}

TDateTime MilissegundosUTCParaDataHora(qint64 ms) {
  return runtime::FromQDateTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime));
}

QString TextoDataHoraISO(TDateTime valor) {
  // No offset is written; LeDataHoraJSON takes such a text as local time, so the value comes back
  // unchanged.
  return runtime::ToQDateTime(valor).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString TextoGUID(const QUuid &guid) { return guid.toString(QUuid::WithoutBraces).toUpper(); }

bool LeDataHoraJSON(TDateTime &valor, const Json &j) {
  // An integer is milliseconds since 1970 in UTC; a number with a fraction is refused. A text is
  // tried as ISO first, an offset in it being converted to local time, and only then by the
  // runtime's own date conversion.
  if (j.is_number_integer()) {
    valor = MilissegundosUTCParaDataHora(j.get<qint64>());
    return true;
  }
  if (!j.is_string()) return false;
  const QString texto = QString::fromStdString(j.get_ref<const std::string &>());
  const QDateTime iso = QDateTime::fromString(texto, Qt::ISODateWithMs);
  if (iso.isValid()) {
    valor = runtime::FromQDateTime(iso.toLocalTime());
    return true;
  }
  return runtime::TryStrToDateTime(texto, valor);
}

bool LeGUIDJSON(QUuid &valor, const Json &j) {
  if (j.is_null()) {
    valor = QUuid();
    return true;
  }
  if (!j.is_string()) return false;
  const QString texto = QString::fromStdString(j.get_ref<const std::string &>());
  const QUuid lido = QUuid::fromString(texto);
  // QUuid::fromString gives the null GUID both for malformed text and for the GUID made of zeros;
  // counting the 32 zero digits tells the second, which is accepted, from the first.
  if (lido.isNull() && texto.count(QLatin1Char('0')) != 32) return false;
  valor = lido;
  return true;
}

bool LeTextoJSON(QString &valor, const Json &j) {
  switch (j.type()) {
    case Json::value_t::null: valor.clear(); return true;
    case Json::value_t::string: valor = QString::fromStdString(j.get_ref<const std::string &>()); return true;
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    // A number or flag becomes its JSON text, 45.9 giving "45.9"; objects and arrays are refused
    // and leave `valor` as it was.
    case Json::value_t::number_float: valor = TextoJSON(j); return true;
    default: return false;
  }
}

bool LeVariantJSON(QVariant &valor, const Json &j) {
  switch (j.type()) {
    case Json::value_t::null: valor = QVariant(); return true;
    case Json::value_t::boolean: valor = j.get<bool>(); return true;
    case Json::value_t::number_integer: valor = QVariant::fromValue(j.get<qint64>()); return true;
    // The parser marks integers without a minus sign as unsigned, so 5 arrives as quint64 and -5
    // as qint64.
    case Json::value_t::number_unsigned: valor = QVariant::fromValue(j.get<quint64>()); return true;
    case Json::value_t::number_float: valor = j.get<double>(); return true;
    case Json::value_t::string: valor = QString::fromStdString(j.get_ref<const std::string &>()); return true;
    default: return false;
  }
}

Json EscreveVariantJSON(const QVariant &v) {
  if (!v.isValid() || v.isNull()) return nullptr;
  switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int: case QMetaType::Short: case QMetaType::Long: case QMetaType::LongLong:
    case QMetaType::SChar: return v.toLongLong();
    case QMetaType::UInt: case QMetaType::UShort: case QMetaType::ULong: case QMetaType::ULongLong:
    case QMetaType::UChar: return v.toULongLong();
    case QMetaType::Double: case QMetaType::Float: return v.toDouble();
    // Types without a case of their own travel as text, which QVariant leaves empty when it has no
    // conversion for them.
    default: return v.toString().toStdString();
  }
}

bool EhNaoGerarJson(const QString &s) { return s == kNaoGerarJson; }

bool EhNaoGerarJson(const QVariant &v) {
  return v.typeId() == QMetaType::QString && v.toString() == kNaoGerarJson;
}

namespace detalhe {

bool Falha(TSuperRttiContext &ctx, const QString &motivo) {
  // The first reason stays, being the one closest to the value that failed; the constant false
  // lets a reader fail and return in one expression.
  if (ctx.Erro.isEmpty()) ctx.Erro = motivo;
  return false;
}

bool NoCaminho(TSuperRttiContext &ctx, const QString &trecho) {
  // Pieces are added while the nested reads return, innermost first, so putting each in front
  // leaves the path running from the outermost member inwards.
  ctx.Caminho.prepend(trecho);
  return false;
}

Json EscreveObjeto(const void *obj, const TabelaCamposJSON &campos, TSuperRttiContext &ctx) {
  Json o = Json::object();
  for (const CampoJSON &c : campos)
    if (std::optional<Json> v = c.escreve(obj, ctx)) o[c.nome] = std::move(*v);
  return o;
}

// A member missing from the JSON keeps its value; the first member that cannot be read stops
// the reading.
bool LeObjeto(void *obj, const TabelaCamposJSON &campos, const Json &j, TSuperRttiContext &ctx) {
  if (!j.is_object()) return Falha(ctx, QStringLiteral("objeto esperado"));
  for (const CampoJSON &c : campos) {
    auto it = j.find(c.nome);
    if (it == j.end()) continue;
    // Fields read before the failing one keep their new values, so after false the object may be
    // partly updated.
    if (!c.le(obj, *it, ctx)) return NoCaminho(ctx, QString::fromStdString(c.nome));
  }
  return true;
}

bool LeInteiro(std::int64_t &valor, const Json &j) {
  switch (j.type()) {
    case Json::value_t::number_integer: valor = j.get<std::int64_t>(); return true;
    case Json::value_t::number_unsigned: {
      const auto u = j.get<std::uint64_t>();
      // Above the signed maximum the cast would turn negative, so 9223372036854775808 is refused.
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
      valor = static_cast<std::int64_t>(u);
      return true;
    }
    case Json::value_t::boolean: valor = j.get<bool>() ? 1 : 0; return true;
    case Json::value_t::string: {
      Json lido;
      // Quoted text follows the rules of the bare value: "12" gives 12 and "true" gives 1, but
      // "7.0" is refused as 7.0 is.
      return EscalarDeTexto(j, lido) && !lido.is_number_float() && LeInteiro(valor, lido);
    }
    default: return false;
  }
}

bool LeInteiroSemSinal(std::uint64_t &valor, const Json &j) {
  if (j.is_number_unsigned()) {
    valor = j.get<std::uint64_t>();
    return true;
  }
  // Quoted text is handled before falling back on LeInteiro, which would refuse values that only
  // fit unsigned, such as "18446744073709551615".
  if (j.is_string()) {
    Json lido;
    return EscalarDeTexto(j, lido) && !lido.is_number_float() && LeInteiroSemSinal(valor, lido);
  }
  std::int64_t i;
  if (!LeInteiro(i, j) || i < 0) return false;
  valor = static_cast<std::uint64_t>(i);
  return true;
}

bool LeReal(double &valor, const Json &j) {
  if (j.is_number()) {
    valor = j.get<double>();
    return true;
  }
  Json lido;
  // The number check keeps out "true" and "null", which EscalarDeTexto lets through; "1e3" gives
  // 1000.
  return EscalarDeTexto(j, lido) && lido.is_number() && LeReal(valor, lido);
}

bool LeBooleano(bool &valor, const Json &j) {
  if (j.is_boolean()) {
    valor = j.get<bool>();
    return true;
  }
  // Any integer but zero is true; 1.0 is refused, and so is a text such as "S", which is not JSON.
  if (j.is_number_integer()) {
    valor = j.get<std::int64_t>() != 0;
    return true;
  }
  Json lido;
  return EscalarDeTexto(j, lido) && (lido.is_boolean() || lido.is_number_integer()) && LeBooleano(valor, lido);
}

}  // namespace detalhe

}  // namespace ZynUtils
