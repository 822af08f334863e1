/*
 * Cuts element text out of XML by substring positions, without parsing, and reduces free text to a
 * limited character set. RetornaTagXML chooses the plain or prefixed name and leaves the cutting
 * to ExtraiTag. The TrataTextoXML variants all end in TrataTextoXMLWide, while RemoveAcentos has
 * its own, narrower table.
 */
#include "common/zynutils/TextoXML.h"

#include "platform/runtime/Strings.h"

namespace ZynUtils {

namespace {

QString ExtraiTag(const QString &xml, const QString &tag, bool incluiTag) {
  const qsizetype p = xml.indexOf(tag);
  if (p < 0) return QString();
  if (incluiTag) {
    const QString fecha = QStringLiteral("</") + tag + u'>';
    const qsizetype q = xml.indexOf(fecha);
    if (q < 0) return QString();
    // One step back takes in the "<" before the name. In "<a><nNF>12</nNF></a>" the name is at 4,
    // so the cut runs from 3 up to 16 and gives "<nNF>12</nNF>".
    const qsizetype inicio = std::max<qsizetype>(p - 1, 0);
    const qsizetype fim = q + fecha.size();
    return fim > inicio ? xml.mid(inicio, fim - inicio) : QString();
  }
  // Searching for ">" from the name skips any attributes of the opening tag. In the same example
  // it is at 7 and the closing tag at 10, which leaves "12".
  const qsizetype g = xml.indexOf(u'>', p);
  if (g < 0) return QString();
  const qsizetype q = xml.indexOf(QStringLiteral("</") + tag);
  if (q < 0 || q <= g) return QString();
  return xml.mid(g + 1, q - g - 1);
}

bool InRange(char16_t c, char16_t a, char16_t b) { return c >= a && c <= b; }

}  // namespace

QString RetornaTagXML(const QString &Xml, const QString &Tag, bool IncluiTag) {
  // The closing tag decides: "<ns2:nNF>12</ns2:nNF>" holds no "</nNF", so the prefixed name is
  // searched instead.
  if (Xml.contains(QStringLiteral("</") + Tag)) return ExtraiTag(Xml, Tag, IncluiTag);
  return ExtraiTag(Xml, QStringLiteral("ns2:") + Tag, IncluiTag);
}

QString TrataTextoXMLWide(const QString &Texto, const QString &PermitidosExtra,
                          bool ManterEComercial) {
  static const QString permitidos = QStringLiteral(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
      "!@#$%*()_+-=\\,.;/[]|<>:?{}\" ");
  // Text that went through UTF-8 read as Latin-1 on its way here.
  QString t = Texto;
  // These pairs must be joined before the loop, which would otherwise handle each half alone and
  // turn "Ã§" into "A" and a blank.
  t.replace(QStringLiteral("Ã§"), QStringLiteral("c"));
  t.replace(QStringLiteral("Ã£"), QStringLiteral("a"));
  t.replace(QStringLiteral("Ãº"), QStringLiteral("u"));
  t.replace(QStringLiteral("Ã‡"), QStringLiteral("Ç"));
  QString r;
  r.reserve(t.size());
  for (QChar ch : t) {
    // This test precedes the folding, so an accented letter listed in PermitidosExtra stays as it
    // is.
    if (permitidos.contains(ch) || PermitidosExtra.contains(ch)) {
      r += ch;
      continue;
    }
    const char16_t c = ch.unicode();
    // The blank is the fallback for whatever no branch below matches. Each character gives exactly
    // one, so the length changes only in the final trim.
    QChar s = u' ';
    if (c <= 32)
      s = u' ';
    else if (c == u'&')
      s = ManterEComercial ? u'&' : u'e';
    else if (c == u'\'')
      s = u'"';
    else if (c == u'ª')
      s = u'a';
    else if (c == u'º')
      s = u'o';
    else if (InRange(c, 0xC0, 0xC4))
      s = u'A';
    else if (c == u'Ç')
      s = u'C';
    else if (InRange(c, 0xC8, 0xCB))
      s = u'E';
    else if (InRange(c, 0xCC, 0xCF))
      s = u'I';
    else if (c == u'Ñ')
      s = u'N';
    else if (InRange(c, 0xD2, 0xD6))
      s = u'O';
    else if (InRange(c, 0xD9, 0xDC))
      s = u'U';
    else if (InRange(c, 0xE0, 0xE4))
      s = u'a';
    else if (c == u'ç')
      s = u'c';
    else if (InRange(c, 0xE8, 0xEB))
      s = u'e';
    else if (InRange(c, 0xEC, 0xEF))
      s = u'i';
    else if (c == u'ñ')
      s = u'n';
    else if (InRange(c, 0xF2, 0xF6))
      s = u'o';
    else if (InRange(c, 0xF9, 0xFC))
      s = u'u';
    r += s;
  }
  return runtime::Trim(r);
}

QString TrataTextoXML(const QString &Texto, const QString &PermitidosExtra, bool ManterEComercial) {
  return TrataTextoXMLWide(Texto, PermitidosExtra, ManterEComercial);
}

QString TrataTextoXMLSimples(const QString &Texto) { return TrataTextoXML(Texto, QString(), false); }

// Writes one character for each one read and does not trim, so the text keeps its length and
// column positions: "d'água" becomes "d agua".
QString RemoveAcentos(const QString &Texto) {
  static const QString ficam = QStringLiteral(
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.:;-\\/[]()*,@_");
  QString r;
  r.reserve(Texto.size());
  for (QChar ch : Texto) {
    switch (ch.unicode()) {
      case u'à': case u'á': case u'â': case u'ã': r += u'a'; break;
      case u'À': case u'Á': case u'Â': case u'Ã': r += u'A'; break;
      case u'é': case u'ê': r += u'e'; break;
      case u'É': case u'Ê': r += u'E'; break;
      case u'í': r += u'i'; break;
      case u'Í': r += u'I'; break;
      case u'ó': case u'ô': case u'õ': r += u'o'; break;
      case u'Ó': case u'Ô': case u'Õ': r += u'O'; break;
      case u'ú': r += u'u'; break;
      case u'Ú': r += u'U'; break;
      case u'ç': r += u'c'; break;
      case u'Ç': r += u'C'; break;
      // Accented letters without a case above, such as "ü" or "è", become blanks here, although
      // TrataTextoXMLWide folds them.
      default: r += ficam.contains(ch) ? ch : QChar(u' ');
    }
  }
  return r;
}

}  // namespace ZynUtils
