/*
 * Supplies the month and day names of the Brazilian settings and the one shared instance that
 * conversions use when the caller passes none.
 */
#include "platform/runtime/FormatSettings.h"

namespace runtime {

// Fills just the name arrays; separators, patterns and currency rules come from the member
// initialisers in the header. Position carries the meaning, so the order must stay January to
// December and Sunday to Saturday.
FormatSettings::FormatSettings()
    : ShortMonthNames{QStringLiteral("jan"), QStringLiteral("fev"), QStringLiteral("mar"),
                      QStringLiteral("abr"), QStringLiteral("mai"), QStringLiteral("jun"),
                      QStringLiteral("jul"), QStringLiteral("ago"), QStringLiteral("set"),
                      QStringLiteral("out"), QStringLiteral("nov"), QStringLiteral("dez")},
      LongMonthNames{QStringLiteral("janeiro"),  QStringLiteral("fevereiro"),
                     QStringLiteral("março"),    QStringLiteral("abril"),
                     QStringLiteral("maio"),     QStringLiteral("junho"),
                     QStringLiteral("julho"),    QStringLiteral("agosto"),
                     QStringLiteral("setembro"), QStringLiteral("outubro"),
                     QStringLiteral("novembro"), QStringLiteral("dezembro")},
      ShortDayNames{QStringLiteral("dom"), QStringLiteral("seg"), QStringLiteral("ter"),
                    QStringLiteral("qua"), QStringLiteral("qui"), QStringLiteral("sex"),
                    QStringLiteral("sáb")},
      LongDayNames{QStringLiteral("domingo"),      QStringLiteral("segunda-feira"),
                   QStringLiteral("terça-feira"),  QStringLiteral("quarta-feira"),
                   QStringLiteral("quinta-feira"), QStringLiteral("sexta-feira"),
                   QStringLiteral("sábado")} {}

// Built on the first call, which is thread-safe and works even during another static object's
// initialisation. The reference stays valid afterwards, as FloatPattern needs, since it keeps a
// pointer to its settings.
const FormatSettings &DefaultFormatSettings() {
  static const FormatSettings settings;
  return settings;
}

}  // namespace runtime
