#include "common/zynutils/Segredos.h"

#include <QRegularExpression>
#include <functional>

namespace ZynUtils {

namespace {

const QString kNome =
    QStringLiteral("[A-Za-z0-9_.-]*(?:token|secret|password|senha|jwt|authorization)[A-Za-z0-9_.-]*");

// Replaces capture 1 of every match of Re in Texto by what Troca makes of it.
QString Substitui(const QString &Texto, const QRegularExpression &Re, const std::function<QString(const QString &)> &Troca) {
  QString saida;
  qsizetype desde = 0;
  for (auto it = Re.globalMatch(Texto); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (m.capturedStart(1) < desde) continue;
    saida += Texto.mid(desde, m.capturedStart(1) - desde);
    saida += Troca(m.captured(1));
    desde = m.capturedEnd(1);
  }
  return desde == 0 ? Texto : saida + Texto.mid(desde);
}

// Every JSON string inside an array's text cut.
QString CortaTextosDaLista(const QString &Lista) {
  static const QRegularExpression texto(QStringLiteral("\"((?:[^\"\\\\]|\\\\.)*)\""));
  return Substitui(Lista, texto, EncurtaSegredo);
}

}  // namespace

QString EncurtaSegredo(const QString &Segredo) {
  if (Segredo.isEmpty() || Segredo.endsWith(QChar(0x2026))) return Segredo;
  return Segredo.left(4) + QChar(0x2026);
}

QString CortaSegredos(const QString &Texto) {
  const auto opcao = QRegularExpression::CaseInsensitiveOption;
  // The credential of an authorization scheme, wherever it stands.
  static const QRegularExpression esquema(QStringLiteral("\\b(?:Basic|Bearer|Digest)\\s+([A-Za-z0-9._~+/=-]+)"), opcao);
  // JSON members: a string, a number, or an array (of strings, one level).
  static const QRegularExpression jsonTexto(QStringLiteral("\"%1\"\\s*:\\s*\"((?:[^\"\\\\]|\\\\.)*)\"").arg(kNome), opcao);
  static const QRegularExpression jsonNumero(QStringLiteral("\"%1\"\\s*:\\s*(-?[0-9][0-9.eE+-]*)").arg(kNome), opcao);
  static const QRegularExpression jsonLista(QStringLiteral("\"%1\"\\s*:\\s*(\\[[^\\]]*\\])").arg(kNome), opcao);
  // Form and query parameters.
  static const QRegularExpression formulario(QStringLiteral("\\b%1=([^&\\s\"']+)").arg(kNome), opcao);
  // Header lines and "name: value" in free text (a value in brackets as the logs write it); a
  // scheme's name stays, its credential was cut above.
  static const QRegularExpression cabecalho(
      QStringLiteral("\\b%1[ \\t]*:[ \\t]*\\[?[ \\t]*(?!(?:Basic|Bearer|Digest)\\s)([^\\s\\]\"',;&]+)").arg(kNome), opcao);
  QString r = Substitui(Texto, esquema, EncurtaSegredo);
  r = Substitui(r, jsonTexto, EncurtaSegredo);
  r = Substitui(r, jsonNumero, EncurtaSegredo);
  r = Substitui(r, jsonLista, CortaTextosDaLista);
  r = Substitui(r, formulario, EncurtaSegredo);
  return Substitui(r, cabecalho, EncurtaSegredo);
}

}  // namespace ZynUtils
