#pragma once
// The Qt locale of the Brazilian format settings, for the widgets that name or write dates and
// numbers through Qt (a calendar's month and weekday names, its first day of the week). It is set
// on each such widget, never as the process's default: the program's texts are Portuguese on a
// machine of any language, and nothing else in the process changes with it.

#include <QLocale>

namespace runtime {

inline QLocale BrazilianLocale() { return QLocale(QLocale::Portuguese, QLocale::Brazil); }

}  // namespace runtime
