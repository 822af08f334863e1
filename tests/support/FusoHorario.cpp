/*
 * Sets TZ for one scope and restores it; tzset makes the C library reread it.
 */
#include "tests/support/FusoHorario.h"

#include <QtGlobal>

#include <ctime>

FusoHorario::FusoHorario(const char *tz) : tinha_(qEnvironmentVariableIsSet("TZ")), anterior_(qgetenv("TZ")) {
  qputenv("TZ", tz);
  tzset();
}

FusoHorario::~FusoHorario() {
  if (tinha_) qputenv("TZ", anterior_);
  else qunsetenv("TZ");
  tzset();
}
