/*
 * Collects the typed values of an INSERT in call order. Each typed overload fills the one value
 * member that suits its argument, tags the record with a letter in Tipo and appends it to FCampos.
 * The other value members keep their defaults, so a reader must go by Tipo to know which one
 * counts. The QVariant overload stores nothing itself: it hands the value to one of the typed
 * methods, or raises or adds nothing.
 */
#include "common/ClassesCompartilhadas.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

#include "platform/runtime/Exceptions.h"

namespace uClassesCompartilhadas {

void TInsert::AddCampo(const QString &Campo, const QString &ValorStr) {
  TInsertCampo c;
  c.Campo = Campo;
  c.ValorStr = ValorStr;
  c.Tipo = QStringLiteral("S");
  FCampos.push_back(std::move(c));
}

void TInsert::AddCampo(const QString &Campo, int ValorInt) {
  TInsertCampo c;
  c.Campo = Campo;
  c.ValorInt = ValorInt;
  c.Tipo = QStringLiteral("I");
  FCampos.push_back(std::move(c));
}

void TInsert::AddCampo(const QString &Campo, double ValorDbl) {
  TInsertCampo c;
  c.Campo = Campo;
  c.ValorDbl = ValorDbl;
  c.Tipo = QStringLiteral("F");
  FCampos.push_back(std::move(c));
}

void TInsert::AddCampoData(const QString &Campo, TDateTime ValorDate) {
  TInsertCampo c;
  c.Campo = Campo;
  c.ValorDate = ValorDate;
  c.Tipo = QStringLiteral("D");
  FCampos.push_back(std::move(c));
}

void TInsert::AddCampo(const QString &Campo, const QVariant &ValorVariant) {
  // Tested before the type, so a null date or null number also becomes an "S" field with empty
  // text instead of a zero value.
  if (ValorVariant.isNull()) {
    AddCampo(Campo, QString());
    return;
  }
  switch (ValorVariant.typeId()) {
    case QMetaType::Double: {
      // Prices come this way too: a number with decimals keeps them in a floating field, where
      // an integer field would round 45.90 to 46. Whole numbers (identifiers) stay integers.
      const double lido = ValorVariant.toDouble();
      if (std::isfinite(lido) && lido != std::trunc(lido)) {
        AddCampo(Campo, lido);
        return;
      }
      const double v = std::nearbyint(lido);
      // Negated so that NaN, for which both comparisons are false, raises as well; infinities fail
      // the range too. 2147483647.0 passes and 2147483648.0 raises, since casting it to int would
      // be undefined.
      if (!(v >= -2147483648.0 && v <= 2147483647.0))
        throw runtime::EConvertError(
            QStringLiteral("Valor fora da faixa de inteiros: %1").arg(ValorVariant.toDouble()));
      AddCampo(Campo, static_cast<int>(v));
      return;
    }
    case QMetaType::QString:
      AddCampo(Campo, ValorVariant.toString());
      return;
    case QMetaType::QDateTime:
      AddCampoData(Campo, runtime::FromQDateTime(ValorVariant.toDateTime()));
      return;
    case QMetaType::QDate:
      AddCampoData(Campo, runtime::FromQDate(ValorVariant.toDate()));
      return;
    default:
      return;
  }
}

}  // namespace uClassesCompartilhadas
