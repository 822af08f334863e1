#pragma once
// The JSON value of the system (member order kept: it is part of the wire format) and the one
// guarded way to parse text from outside into it.
#include <QString>

#include <nlohmann/json.hpp>

namespace ZynUtils {

using Json = nlohmann::ordered_json;

// Deepest nesting accepted from outside; deeper text is refused before it is parsed.
constexpr int ProfundidadeMaximaJSON = 512;

// Parses `texto`; false with the reason in `erro` (when given) on malformed, truncated or too
// deeply nested text. Never throws. Of a member named twice in one object the first is kept.
bool ParseJSON(const QString &texto, Json &resultado, QString *erro = nullptr);
bool ParseJSON(std::string_view texto, Json &resultado, QString *erro = nullptr);

// Compact JSON text of a value, non-ASCII characters kept as they are.
QString TextoJSON(const Json &valor);

inline std::string Utf8(const QString &s) { return s.toStdString(); }
inline QString DeUtf8(const std::string &s) { return QString::fromStdString(s); }

}  // namespace ZynUtils
