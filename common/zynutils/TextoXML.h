#pragma once
// XML tag values by plain substring search, and the clean-up of text written into fiscal XML
// fields (only the characters the fiscal layouts accept, accents folded).

#include <QString>

namespace ZynUtils {

// The element (IncluiTag) or the value of the first Tag in Xml; falls back to the "ns2:"
// prefixed name when Xml holds no "</" + Tag; "" when the tag or its closing is missing.
QString RetornaTagXML(const QString &Xml, const QString &Tag, bool IncluiTag);
// Letters, digits, the punctuation !@#$%*()_+-=\,.;/[]|<>:?{}, the double quote, the blank and
// PermitidosExtra stay; accents fold, "&" becomes "e" (or stays when ManterEComercial), the
// apostrophe a double quote, everything else a blank; the result is trimmed.
QString TrataTextoXML(const QString &Texto, const QString &PermitidosExtra = QString(),
                      bool ManterEComercial = false);
QString TrataTextoXMLWide(const QString &Texto, const QString &PermitidosExtra = QString(),
                          bool ManterEComercial = false);
QString TrataTextoXMLSimples(const QString &Texto);
// Portuguese accents folded; letters, digits and .:;-\/[]()*,@_ stay; anything else a blank.
QString RemoveAcentos(const QString &Texto);

}  // namespace ZynUtils
