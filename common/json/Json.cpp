#include "common/json/Json.h"

namespace ZynUtils {

namespace {
// Deep nesting is refused up front so that no later recursive walk over the value can exhaust the
// stack; the scan skips string contents, where brackets mean nothing.
bool ProfundidadeAceita(std::string_view texto) {
  int profundidade = 0;
  bool emTexto = false, escape = false;
  for (char c : texto) {
    if (emTexto) {
      if (escape) escape = false;
      else if (c == '\\') escape = true;
      else if (c == '"') emTexto = false;
      continue;
    }
    if (c == '"') emTexto = true;
    else if (c == '[' || c == '{') {
      if (++profundidade > ProfundidadeMaximaJSON) return false;
    } else if (c == ']' || c == '}') --profundidade;
  }
  return true;
}
}  // namespace

bool ParseJSON(std::string_view texto, Json &resultado, QString *erro) {
  if (!ProfundidadeAceita(texto)) {
    if (erro) *erro = QStringLiteral("JSON aninhado além de %1 níveis").arg(ProfundidadeMaximaJSON);
    return false;
  }
  try {
    resultado = Json::parse(texto.begin(), texto.end());
    return true;
  } catch (const Json::exception &e) {
    if (erro) *erro = QStringLiteral("JSON inválido: %1").arg(QString::fromUtf8(e.what()));
    return false;
  }
}

bool ParseJSON(const QString &texto, Json &resultado, QString *erro) {
  const std::string utf8 = texto.toStdString();
  return ParseJSON(std::string_view(utf8), resultado, erro);
}

QString TextoJSON(const Json &valor) {
  return QString::fromStdString(valor.dump(-1, ' ', false, Json::error_handler_t::replace));
}

}  // namespace ZynUtils
