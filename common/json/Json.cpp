#include "common/json/Json.h"

#include <unordered_set>
#include <vector>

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
  // A member named twice in one object: the first one counts, as every reader of the system
  // takes the first match; the parser alone would keep the last. Keys are reported at the depth
  // one below their object's start, whether or not that object is itself kept.
  std::vector<std::unordered_set<std::string>> vistos;
  const Json::parser_callback_t primeiro = [&vistos](int profundidade, Json::parse_event_t evento, Json &valor) {
    const auto nivel = static_cast<size_t>(profundidade);
    if (evento == Json::parse_event_t::object_start) {
      if (vistos.size() < nivel + 2) vistos.resize(nivel + 2);
      vistos[nivel + 1].clear();
    } else if (evento == Json::parse_event_t::key && nivel < vistos.size()) {
      return vistos[nivel].insert(valor.get_ref<const std::string &>()).second;
    }
    return true;
  };
  try {
    resultado = Json::parse(texto.begin(), texto.end(), primeiro);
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
