#pragma once
// Small readers the tax rules share: keys that come as text and must be whole numbers (they are
// then bound, never pasted into a statement), and column values read with null as empty or 0.
#include <QString>
#include <QVariant>

#include "platform/runtime/Exceptions.h"

namespace ValoresTexto {

// The text as an integer; anything else raises runtime::Exception naming the key.
inline int Inteiro(const QString &Texto, const char *Nome) {
  bool ok = false;
  const int v = Texto.trimmed().toInt(&ok);
  if (!ok)
    throw runtime::Exception(QStringLiteral("Valor inválido para %1: \"%2\"").arg(QLatin1String(Nome), Texto));
  return v;
}

inline QString Texto(const QVariant &v) { return v.isNull() ? QString() : v.toString().trimmed(); }
inline double Numero(const QVariant &v) { return v.isNull() ? 0 : v.toDouble(); }

}  // namespace ValoresTexto
