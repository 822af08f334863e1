/*
 * Turns iCarros messages into JSON text and back, under rules of its own for numbers, dates,
 * escapes and names. Writing goes from a message through its field table to a Json value, which a
 * recursive writer then turns into text. Reading parses the text and walks the same table, and
 * each field calls the reader of its kind. Readers report trouble by returning false with the
 * reason in the shared context; the path is added as the calls return, and only AssignFromJSON
 * turns that into an exception. TOpcional holds a loosely typed member and converts it on request.
 * Date-times are held in local time throughout.
 */
#include "core/icarros/RegrasICarros.h"

#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/FormatSettings.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstdio>

namespace ICarros {

namespace {

// Built on first use and shared afterwards. The separator is set explicitly so that a number in
// the JSON has a point whatever the default settings hold.
const runtime::FormatSettings &FormatoPonto() {
  static const runtime::FormatSettings f = [] {
    runtime::FormatSettings s;
    s.DecimalSeparator = QLatin1Char('.');
    return s;
  }();
  return f;
}

// Reads exactly `n` decimal digits, with no sign or blank accepted. `valor` may be left partly
// filled on failure, so callers use it only after true. The length test comes first and keeps
// every index inside the text.
bool Digitos(std::string_view s, std::size_t pos, std::size_t n, int &valor) {
  if (pos + n > s.size()) return false;
  valor = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    valor = valor * 10 + (s[i] - '0');
  }
  return true;
}

// hh:mm:ss[.f][Z|+hh:mm|+hhmm|+hh] from `pos` to the end; offset in seconds east of UTC.
bool LeHora(std::string_view s, std::size_t pos, TDateTime &hora, std::optional<int> &deslocamento) {
  int h, m, seg, ms = 0;
  // Each separator is reached only after a test that its position exists, so a short text such as
  // "14:05" is refused instead of being read past its end.
  if (!Digitos(s, pos, 2, h) || pos + 2 >= s.size() || s[pos + 2] != ':' || !Digitos(s, pos + 3, 2, m) ||
      pos + 5 >= s.size() || s[pos + 5] != ':' || !Digitos(s, pos + 6, 2, seg))
    return false;
  pos += 8;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    std::size_t n = 0;
    int peso = 100;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      // Only three digits of the fraction count; the others are consumed and dropped, without
      // rounding. ".5" gives 5*100 = 500 ms, and ".1239" gives 100 + 20 + 3 = 123 ms.
      if (n < 3) ms += (s[pos] - '0') * peso;
      peso /= 10;
      ++pos;
      ++n;
    }
    // A point must be followed by at least one digit: "14:05:09." is not a time.
    if (n == 0) return false;
  }
  // Unset and 0 mean different things to LeDataISO: unset is already local time, while 0 (from Z)
  // still asks for a conversion from UTC.
  deslocamento.reset();
  if (pos < s.size()) {
    if (s[pos] == 'Z') {
      deslocamento = 0;
      ++pos;
    } else if (s[pos] == '+' || s[pos] == '-') {
      const int sinal = s[pos] == '-' ? -1 : 1;
      int dh, dm = 0;
      if (!Digitos(s, pos + 1, 2, dh)) return false;
      pos += 3;
      // The minutes of the offset may be absent, or follow with or without a colon. "-03:30" and
      // "-0330" both give -(3*3600 + 30*60) = -12600, and "-03" gives -10800.
      if (pos < s.size()) {
        if (s[pos] == ':') ++pos;
        if (!Digitos(s, pos, 2, dm)) return false;
        pos += 2;
      }
      if (dh > 23 || dm > 59) return false;
      deslocamento = sinal * (dh * 3600 + dm * 60);
    }
  }
  // Anything left over after the offset refuses the whole text. The digits were only checked for
  // form until here; whether they make a real time is decided by TryEncodeTime.
  return pos == s.size() && runtime::TryEncodeTime(h, m, seg, ms, hora);
}

void EscreveTextoEscapado(std::string_view s, std::string &saida) {
  static const char hex[] = "0123456789abcdef";
  auto unicode = [&](unsigned u) {
    saida += "\\u";
    saida += hex[(u >> 12) & 15];
    saida += hex[(u >> 8) & 15];
    saida += hex[(u >> 4) & 15];
    saida += hex[u & 15];
  };
  saida += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    switch (c) {
      case '"': saida += "\\\""; continue;
      case '\\': saida += "\\\\"; continue;
      case '\b': saida += "\\b"; continue;
      case '\t': saida += "\\t"; continue;
      case '\n': saida += "\\n"; continue;
      case '\f': saida += "\\f"; continue;
      case '\r': saida += "\\r"; continue;
      default: break;
    }
    if (c >= 32 && c <= 126) {
      saida += static_cast<char>(c);
      continue;
    }
    // The control characters without a short escape, and 127, which lies just above the printable
    // range.
    if (c < 0x80) {
      unicode(c);
      continue;
    }
    // UTF-8 (valid: it comes from QString or from the parser, which refuses anything else).
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    unsigned cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : c & 0x1F;
    bool ok = extra > 0 && i + extra < s.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(s[i + k]);
      if ((b & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (b & 0x3F);
    }
    // A broken or truncated sequence becomes one replacement character for its first byte; the
    // loop then resumes at the very next byte, so valid text after it is kept.
    if (!ok) {
      unicode(0xFFFD);
      continue;
    }
    i += extra;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      unicode(0xD800 + (cp >> 10));
      unicode(0xDC00 + (cp & 0x3FF));
    } else {
      unicode(cp);
    }
  }
  saida += '"';
}

// Appends one value and recurses into lists and objects. `nivel` is the depth of the value itself:
// its children are indented one level deeper, two blanks per level, and the closing bracket
// returns to `nivel`. Without `ident` no break or blank is added.
void EscreveValor(const Json &j, std::string &saida, bool ident, int nivel) {
  auto quebra = [&](int n) {
    if (!ident) return;
    saida += '\n';
    saida.append(static_cast<std::size_t>(n) * 2, ' ');
  };
  switch (j.type()) {
    case Json::value_t::null: saida += "null"; return;
    case Json::value_t::boolean: saida += j.get<bool>() ? "true" : "false"; return;
    // Signed and unsigned are kept apart because an unsigned value above the 64-bit signed maximum
    // would turn negative if taken as signed.
    case Json::value_t::number_integer: saida += std::to_string(j.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: saida += std::to_string(j.get<std::uint64_t>()); return;
    case Json::value_t::number_float: {
      const double d = j.get<double>();
      // No JSON form exists for these: null rather than a text that no peer can parse.
      if (!std::isfinite(d)) saida += "null";
      else saida += TextoNumeroICarros(d).toStdString();
      return;
    }
    case Json::value_t::string: EscreveTextoEscapado(j.get_ref<const std::string &>(), saida); return;
    case Json::value_t::array: {
      saida += '[';
      bool primeiro = true;
      for (const Json &item : j) {
        if (!primeiro) saida += ',';
        primeiro = false;
        quebra(nivel + 1);
        EscreveValor(item, saida, ident, nivel + 1);
      }
      // `primeiro` still true means that the list had no items, so an empty list stays "[]" on one
      // line even when indenting.
      if (!primeiro) quebra(nivel);
      saida += ']';
      return;
    }
    case Json::value_t::object: {
      saida += '{';
      bool primeiro = true;
      for (auto it = j.begin(); it != j.end(); ++it) {
        if (!primeiro) saida += ',';
        primeiro = false;
        quebra(nivel + 1);
        EscreveTextoEscapado(it.key(), saida);
        saida += ident ? ": " : ":";
        EscreveValor(it.value(), saida, ident, nivel + 1);
      }
      if (!primeiro) quebra(nivel);
      saida += '}';
      return;
    }
    default: saida += "null"; return;  // binary values are never built here
  }
}

// Folds only the letters A to Z, without regard to locale. Accented letters are compared byte by
// byte, so they must match in case too.
bool IguaisSemCaixa(const std::string &a, const std::string &b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x == y) continue;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// A text holding a number, as the services sometimes quote them; blanks around are allowed.
bool NumeroDeTexto(std::string_view s, double &valor) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // std::from_chars takes a leading minus but not a plus, so the plus is removed here.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  // from_chars stops at the first character it cannot use, so the end pointer must be checked or
  // "12abc" would pass as 12. It also accepts "inf" and "nan", which the finite test refuses. The
  // decimal separator is a point in any locale.
  const auto r = std::from_chars(s.data(), s.data() + s.size(), valor);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && std::isfinite(valor);
}

// Text for a number or boolean that arrives in a text member, such as 45000 read as "45000". Other
// kinds give an empty text; LeTexto handles those itself before calling here.
QString TextoDeEscalar(const Json &j) {
  switch (j.type()) {
    case Json::value_t::boolean: return j.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer: return QString::number(j.get<std::int64_t>());
    case Json::value_t::number_unsigned: return QString::number(j.get<std::uint64_t>());
    case Json::value_t::number_float: return TextoNumeroICarros(j.get<double>());
    default: return {};
  }
}

}  // namespace

// ---- TOpcional ---------------------------------------------------------------------------------

TOpcional TOpcional::DataHora(TDateTime valor) {
  // A TDateTime is a plain double, so passing it to a constructor would store a Real. Wrapping it
  // in DataHora_ is what makes it be written as a date-time and not as a number.
  TOpcional o;
  o.v_ = DataHora_{valor};
  return o;
}

TOpcional TOpcional::DeVariant(const QVariant &v) {
  // The order matters: an invalid variant also counts as null, so unset has to be tested first.
  // Null must be settled before the switch, where the conversions would turn it into a 0 or an
  // empty text.
  if (!v.isValid()) return {};
  if (v.isNull()) return TOpcional(nullptr);
  switch (v.typeId()) {
    case QMetaType::Bool: return TOpcional(v.toBool());
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::SChar:
    case QMetaType::UChar: case QMetaType::UInt: case QMetaType::Long: case QMetaType::LongLong:
      return TOpcional(v.toLongLong());
    case QMetaType::ULong: case QMetaType::ULongLong: {
      const qulonglong u = v.toULongLong();
      // The integer kind is signed. A value from 9223372036854775808 upwards does not fit and is
      // held as a Real, which keeps its size but not necessarily its last digits.
      if (u <= static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return TOpcional(static_cast<qint64>(u));
      return TOpcional(static_cast<double>(u));
    }
    case QMetaType::Double: case QMetaType::Float: return TOpcional(v.toDouble());
    // There is no date-only kind here: a QDate becomes a date-time and is written with its time
    // part.
    case QMetaType::QDate: return DataHora(runtime::FromQDate(v.toDate()));
    case QMetaType::QDateTime: return DataHora(runtime::FromQDateTime(v.toDateTime()));
    default: return TOpcional(v.toString());
  }
}

qint64 TOpcional::ComoInteiro() const {
  // TipoValor is the index of the alternative in `v_`, so the std::get of each case matches only
  // while the enum Tipo and the variant list their kinds in the same order. A new kind has to be
  // put at the same place in both.
  switch (TipoValor()) {
    case Tipo::Inteiro: return std::get<qint64>(v_);
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. A date-time, by contrast,
    // loses its time of day: 43982.75 gives 43982.
    case Tipo::Real: return static_cast<qint64>(std::llround(std::get<double>(v_)));
    case Tipo::Booleano: return std::get<bool>(v_) ? 1 : 0;
    case Tipo::DataHora: return static_cast<qint64>(std::get<DataHora_>(v_).valor);
    case Tipo::Texto: return std::get<QString>(v_).trimmed().toLongLong();
    default: return 0;
  }
}

double TOpcional::ComoReal() const {
  switch (TipoValor()) {
    case Tipo::Inteiro: return static_cast<double>(std::get<qint64>(v_));
    case Tipo::Real: return std::get<double>(v_);
    case Tipo::Booleano: return std::get<bool>(v_) ? 1 : 0;
    case Tipo::DataHora: return std::get<DataHora_>(v_).valor;
    case Tipo::Texto: {
      double d = 0;
      const std::string s = std::get<QString>(v_).toStdString();
      // A text that holds no complete number counts as 0 and raises nothing.
      return NumeroDeTexto(s, d) ? d : 0;
    }
    default: return 0;
  }
}

bool TOpcional::ComoBooleano() const {
  switch (TipoValor()) {
    case Tipo::Booleano: return std::get<bool>(v_);
    // Only the word "true", in any case, is true; a text "1" is false, although the number 1 is
    // true through the default case.
    case Tipo::Texto: return std::get<QString>(v_).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    case Tipo::Nulo: case Tipo::NaoAtribuido: return false;
    default: return ComoReal() != 0;
  }
}

QString TOpcional::ComoTexto() const {
  switch (TipoValor()) {
    case Tipo::Texto: return std::get<QString>(v_);
    case Tipo::Inteiro: return QString::number(std::get<qint64>(v_));
    case Tipo::Real: return TextoNumeroICarros(std::get<double>(v_));
    case Tipo::Booleano: return std::get<bool>(v_) ? QStringLiteral("true") : QStringLiteral("false");
    case Tipo::DataHora: return TextoDataISO(FormaISO::DataHora, std::get<DataHora_>(v_).valor);
    default: return {};
  }
}

TDateTime TOpcional::ComoDataHora() const {
  if (TipoValor() == Tipo::DataHora) return std::get<DataHora_>(v_).valor;
  if (TipoValor() == Tipo::Texto) {
    TDateTime d = 0;
    const std::string s = std::get<QString>(v_).toStdString();
    // A text counts only in ISO form; "12" gives 0 here, not day 12. Numbers are taken further
    // down as days since 30/12/1899.
    if (LeDataISO(s, d) != FormaISO::Nenhuma) return d;
    return 0;
  }
  return ComoReal();
}

QVariant TOpcional::ParaVariant() const {
  switch (TipoValor()) {
    case Tipo::NaoAtribuido: return {};
    // A valid variant holding a null pointer, not an invalid one, so that DeVariant can tell null
    // from unset when the value comes back.
    case Tipo::Nulo: return QVariant(QMetaType::fromType<std::nullptr_t>());
    case Tipo::Inteiro: return QVariant::fromValue(std::get<qint64>(v_));
    case Tipo::Real: return std::get<double>(v_);
    case Tipo::Booleano: return std::get<bool>(v_);
    case Tipo::DataHora: return runtime::ToQDateTime(std::get<DataHora_>(v_).valor);
    case Tipo::Texto: return std::get<QString>(v_);
  }
  return {};
}

// ---- the message base --------------------------------------------------------------------------

Json TMensagemICarros::AsJSONObject() const {
  TSuperRttiContext ctx;
  return ZynUtils::detalhe::EscreveObjeto(this, CamposJSON(), ctx);
}

QString TMensagemICarros::AsJSON(bool Ident, bool UniversalTime) const {
  TSuperRttiContext ctx;
  // The context travels with every nested write, so this one setting also reaches the date-times
  // inside nested messages and lists.
  ctx.HoraUniversal = UniversalTime;
  const Json j = ZynUtils::detalhe::EscreveObjeto(this, CamposJSON(), ctx);
  return QString::fromStdString(TextoJSONICarros(j, Ident));
}

void TMensagemICarros::AssignFromJSON(const QString &JSON) {
  // Tested before trimming and parsing, so that an oversized text costs neither. The size counts
  // UTF-16 units, not bytes.
  if (JSON.size() > TamanhoMaximoJSONICarros)
    throw EErroJSONICarros(QStringLiteral("JSON de %1 caracteres, além do limite de %2")
                               .arg(JSON.size())
                               .arg(TamanhoMaximoJSONICarros));
  if (JSON.trimmed().isEmpty()) return;  // "{}": nothing to read
  Json valor;
  QString erro;
  if (!ZynUtils::ParseJSON(JSON, valor, &erro)) throw EErroJSONICarros(erro);
  AssignFromJSON(valor);
}

void TMensagemICarros::AssignFromJSON(const Json &JSON) {
  TSuperRttiContext ctx;
  // Checked here as well as in LeMensagemICarros so that the outermost value gets a message
  // without a path.
  if (!JSON.is_object()) throw EErroJSONICarros(QStringLiteral("JSON inválido: objeto esperado"));
  // The readers never raise for a bad value; the false they return becomes an exception here, with
  // the reason and path gathered in `ctx`.
  if (!LeMensagemICarros(this, CamposJSON(), JSON, ctx))
    throw EErroJSONICarros(QStringLiteral("JSON inválido em ") + ctx.DescricaoErro());
}

// ---- writing -----------------------------------------------------------------------------------

std::string TextoJSONICarros(const Json &valor, bool Ident) {
  std::string saida;
  EscreveValor(valor, saida, Ident, 0);
  return saida;
}

QString TextoNumeroICarros(double valor) {
  if (valor == 0) return QStringLiteral("0");  // also -0
  return runtime::FloatToStr(valor, FormatoPonto());
}

QString TextoDataISO(FormaISO forma, TDateTime valor) {
  int a, m, d, h, n, s, ms;
  // Splits into all the parts at once; each form then prints the ones it needs. Milliseconds
  // always take three digits, so 14:05:09 is written "14:05:09.000".
  runtime::DecodeDateTime(valor, a, m, d, h, n, s, ms);
  char buf[40];
  switch (forma) {
    case FormaISO::Data: std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", a, m, d); break;
    case FormaISO::Hora: std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", h, n, s, ms); break;
    case FormaISO::DataHora:
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", a, m, d, h, n, s, ms);
      break;
    case FormaISO::Nenhuma: return {};
  }
  return QString::fromLatin1(buf);
}

// ---- reading -----------------------------------------------------------------------------------

FormaISO LeDataISO(std::string_view s, TDateTime &valor) {
  // A quick refusal for most texts. The upper limit is the length of "2020-05-31T14:05:09-03:00",
  // 25 characters. `valor` is left untouched whenever the answer is Nenhuma.
  if (s.size() < 5 || s.size() > 25) return FormaISO::Nenhuma;
  int a, m, d;
  std::optional<int> deslocamento;
  TDateTime hora = 0;
  if (s.size() >= 10 && s[4] == '-' && s[7] == '-' && Digitos(s, 0, 4, a) && Digitos(s, 5, 2, m) &&
      Digitos(s, 8, 2, d)) {
    TDateTime data;
    // A text shaped like a date but naming no real day, such as "2020-02-30", is no date at all,
    // and LeTexto then keeps it as it came.
    if (!runtime::TryEncodeDate(a, m, d, data)) return FormaISO::Nenhuma;
    if (s.size() == 10) {
      valor = data;
      return FormaISO::Data;
    }
    if (s[10] != 'T' || !LeHora(s, 11, hora, deslocamento)) return FormaISO::Nenhuma;
    valor = runtime::ComposeDateTime(data, hora);
    if (deslocamento) {
      // A moment given in another zone is held, as every date-time here, in local time.
      int h, n, seg, ms;
      runtime::DecodeTime(hora, h, n, seg, ms);
      const QDateTime dt(QDate(a, m, d), QTime(h, n, seg, ms), Qt::OffsetFromUTC, *deslocamento);
      // The day takes part in the conversion because it may change: on a machine three hours
      // behind UTC, "2020-06-01T01:00:00Z" becomes 2020-05-31 22:00.
      valor = runtime::FromQDateTime(dt.toLocalTime());
    }
    return FormaISO::DataHora;
  }
  // A time alone keeps its clock reading: without a day there is no zone to convert through.
  if (!LeHora(s, 0, hora, deslocamento)) return FormaISO::Nenhuma;
  valor = hora;
  return FormaISO::Hora;
}

bool LeMensagemICarros(void *obj, const ZynUtils::TabelaCamposJSON &campos, const Json &valor,
                       TSuperRttiContext &ctx) {
  if (!valor.is_object()) return detalhe::Falha(ctx, QStringLiteral("objeto esperado"));
  // The table leads, not the text: names unknown to the table are ignored, and a member the text
  // lacks is never touched. Each member searches the whole object, because the names may differ in
  // case and a direct key lookup would miss them.
  for (const ZynUtils::CampoJSON &c : campos) {
    for (auto it = valor.begin(); it != valor.end(); ++it) {
      if (!IguaisSemCaixa(it.key(), c.nome)) continue;
      // Adds this member's name to the path while returning. In nested messages the innermost name
      // is added first and the outer ones follow.
      if (!c.le(obj, it.value(), ctx)) return ZynUtils::detalhe::NoCaminho(ctx, QString::fromStdString(c.nome));
      // Stops at the first match, so a second key that differs only in case cannot overwrite the
      // value.
      break;
    }
  }
  return true;
}

namespace detalhe {

bool Falha(TSuperRttiContext &ctx, const QString &motivo) { return ZynUtils::detalhe::Falha(ctx, motivo); }

// Adds the position in a list to the error path, counted from 0.
bool NoIndice(TSuperRttiContext &ctx, std::size_t i) {
  return ZynUtils::detalhe::NoCaminho(ctx, QStringLiteral("[%1]").arg(i));
}

Json EscreveTexto(const QString &v) { return v.toStdString(); }

Json EscreveData(const TData &v) {
  if (!runtime::IsValidDateTime(v.Valor)) return nullptr;  // no calendar day to write
  return TextoDataISO(FormaISO::Data, v.Valor).toStdString();
}

std::optional<Json> EscreveOpcional(const TOpcional &v, const TSuperRttiContext &ctx) {
  using Tipo = TOpcional::Tipo;
  switch (v.TipoValor()) {
    // No value at all makes the field disappear from the object; a null, in the next case, is
    // written as a member whose value is null.
    case Tipo::NaoAtribuido: return std::nullopt;
    case Tipo::Nulo: return Json(nullptr);
    case Tipo::Inteiro: return Json(v.ComoInteiro());
    case Tipo::Real: return Json(v.ComoReal());
    case Tipo::Booleano: return Json(v.ComoBooleano());
    case Tipo::Texto: return EscreveTexto(v.ComoTexto());
    case Tipo::DataHora: {
      const TDateTime d = v.ComoDataHora();
      if (!runtime::IsValidDateTime(d)) return Json(nullptr);
      // Local time goes out without any zone mark, and LeDataISO reads such a text back as local.
      // With HoraUniversal the value is first converted to UTC and then marked with Z.
      if (!ctx.HoraUniversal) return TextoDataISO(FormaISO::DataHora, d).toStdString();
      return runtime::ToQDateTime(d).toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
    }
  }
  return std::nullopt;
}

Json EscreveMensagem(const TMensagemICarros &m, TSuperRttiContext &ctx) {
  // Passes on the caller's context instead of making a new one; otherwise nested messages would
  // lose HoraUniversal.
  return ZynUtils::detalhe::EscreveObjeto(&m, m.CamposJSON(), ctx);
}

bool LeTexto(QString &v, const Json &j, TSuperRttiContext &ctx) {
  switch (j.type()) {
    case Json::value_t::null: v.clear(); return true;
    case Json::value_t::string: {
      const std::string &s = j.get_ref<const std::string &>();
      TDateTime d;
      const FormaISO forma = LeDataISO(s, d);
      // A string in ISO form is rewritten in the normal form, even in a text member: "14:05:09"
      // becomes "14:05:09.000", and a date-time with Z or an offset becomes local time without
      // one. Other strings are kept as they are.
      v = forma == FormaISO::Nenhuma ? QString::fromStdString(s) : TextoDataISO(forma, d);
      return true;
    }
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: v = TextoDeEscalar(j); return true;
    default: return Falha(ctx, QStringLiteral("texto esperado"));
  }
}

// A string in a numeric member: empty is 0, an ISO date its days, otherwise the number it holds.
static bool NumeroDeString(const std::string &s, double &valor, bool &data) {
  // Tells the caller whether the number came from a date, because LeInteiro accepts a fraction
  // only in that case.
  data = false;
  if (s.empty()) {
    valor = 0;
    return true;
  }
  // The date form is tried before the number: "2020-05-31" gives 43982, while "45000" has the
  // length for a date but not the form, and goes on to be read as a number.
  if (LeDataISO(s, valor) != FormaISO::Nenhuma) {
    data = true;
    return true;
  }
  return NumeroDeTexto(s, valor);
}

// Both integer sizes share this reader: the caller passes the limits of the member's type and
// narrows afterwards. `v` is assigned only on success, so a refused value leaves it alone.
bool LeInteiro(qint64 &v, qint64 minimo, qint64 maximo, const Json &j, TSuperRttiContext &ctx) {
  double d = 0;
  switch (j.type()) {
    case Json::value_t::null: v = 0; return true;
    case Json::value_t::boolean: v = j.get<bool>() ? 1 : 0; return true;
    case Json::value_t::number_integer: {
      const auto i = j.get<std::int64_t>();
      if (i < minimo || i > maximo) return Falha(ctx, QStringLiteral("inteiro fora da faixa"));
      v = i;
      return true;
    }
    case Json::value_t::number_unsigned: {
      const auto u = j.get<std::uint64_t>();
      // An unsigned value cannot lie below the minimum, so only the upper limit is tested, in
      // unsigned arithmetic so that large values do not wrap to negative.
      if (u > static_cast<std::uint64_t>(maximo)) return Falha(ctx, QStringLiteral("inteiro fora da faixa"));
      v = static_cast<qint64>(u);
      return true;
    }
    case Json::value_t::number_float: d = j.get<double>(); break;
    case Json::value_t::string: {
      bool data = false;
      if (!NumeroDeString(j.get_ref<const std::string &>(), d, data)) return Falha(ctx, QStringLiteral("inteiro esperado"));
      // A date-time in an integer member keeps its day only: noon of 2020-05-31 is 43982.5 and
      // becomes 43982.
      if (data) d = std::trunc(d);
      break;
    }
    default: return Falha(ctx, QStringLiteral("inteiro esperado"));
  }
  // A number written with a fraction part is accepted if it is whole: 12.0 passes and 12.5 is
  // refused, not rounded.
  if (d != std::trunc(d)) return Falha(ctx, QStringLiteral("inteiro esperado"));
  if (d < static_cast<double>(minimo) || d > static_cast<double>(maximo))
    return Falha(ctx, QStringLiteral("inteiro fora da faixa"));
  v = static_cast<qint64>(d);
  return true;
}

bool LeReal(double &v, const Json &j, TSuperRttiContext &ctx) {
  switch (j.type()) {
    case Json::value_t::null: v = 0; return true;
    case Json::value_t::boolean: v = j.get<bool>() ? 1 : 0; return true;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: {
      const double d = j.get<double>();
      if (!std::isfinite(d)) return Falha(ctx, QStringLiteral("número fora da faixa"));
      v = d;
      return true;
    }
    case Json::value_t::string: {
      bool data = false;
      // A date is also a number here, with the time of day as its fraction: noon of 2020-05-31
      // reads as 43982.5.
      return NumeroDeString(j.get_ref<const std::string &>(), v, data) || Falha(ctx, QStringLiteral("número esperado"));
    }
    default: return Falha(ctx, QStringLiteral("número esperado"));
  }
}

// Accepts null as false and any integer other than 0 as true. Strings must be one of the two
// words, in any case and with blanks around; "1", an empty string and a number with a fraction
// part are refused.
bool LeBooleano(bool &v, const Json &j, TSuperRttiContext &ctx) {
  switch (j.type()) {
    case Json::value_t::null: v = false; return true;
    case Json::value_t::boolean: v = j.get<bool>(); return true;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: v = j.get<std::int64_t>() != 0; return true;
    case Json::value_t::string: {
      const QString s = QString::fromStdString(j.get_ref<const std::string &>()).trimmed();
      if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) v = true;
      else if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) v = false;
      else return Falha(ctx, QStringLiteral("true ou false esperado"));
      return true;
    }
    default: return Falha(ctx, QStringLiteral("true ou false esperado"));
  }
}

bool LeData(TData &v, const Json &j, TSuperRttiContext &ctx) {
  if (j.is_null()) {
    v.Valor = 0;
    return true;
  }
  // Numbers are refused, unlike in the numeric members, which take a date string as days: the
  // conversion works in one direction only.
  if (!j.is_string()) return Falha(ctx, QStringLiteral("data esperada"));
  const std::string &s = j.get_ref<const std::string &>();
  if (s.empty()) {  // the requests carry a date never set as an empty string
    v.Valor = 0;
    return true;
  }
  TDateTime d;
  if (LeDataISO(s, d) == FormaISO::Nenhuma) return Falha(ctx, QStringLiteral("data esperada"));
  // A time of day in the text stays in Valor, though EscreveData writes only the day.
  v.Valor = d;
  return true;
}

// Takes the kind from the JSON value itself and never fails, so one odd value does not lose the
// whole message. A null becomes unset and not Nulo, so a message read and written again leaves the
// member out.
bool LeOpcional(TOpcional &v, const Json &j, TSuperRttiContext &ctx) {
  (void)ctx;
  switch (j.type()) {
    case Json::value_t::boolean: v = TOpcional(j.get<bool>()); return true;
    case Json::value_t::number_integer: v = TOpcional(static_cast<qint64>(j.get<std::int64_t>())); return true;
    case Json::value_t::number_unsigned: {
      const auto u = j.get<std::uint64_t>();
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) v = TOpcional(static_cast<qint64>(u));
      else v = TOpcional(static_cast<double>(u));
      return true;
    }
    case Json::value_t::number_float: v = TOpcional(j.get<double>()); return true;
    case Json::value_t::string: {
      const std::string &s = j.get_ref<const std::string &>();
      TDateTime d;
      // A date alone also becomes a date-time: "2020-05-31" is written back as
      // "2020-05-31T00:00:00.000".
      if (LeDataISO(s, d) != FormaISO::Nenhuma) v = TOpcional::DataHora(d);
      else v = TOpcional(QString::fromStdString(s));
      return true;
    }
    default:
      // Null, and also a list or an object, which no optional member can hold: the member stays
      // unset rather than failing the whole answer over a value nobody reads.
      v.Limpa();
      return true;
  }
}

}  // namespace detalhe

}  // namespace ICarros
