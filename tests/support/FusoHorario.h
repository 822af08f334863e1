#pragma once
// Runs a test in a given time zone (TZ) and puts the previous one back: local-time conversions
// then give the same figures on every machine.
#include <QByteArray>

class FusoHorario {
 public:
  explicit FusoHorario(const char *tz);
  ~FusoHorario();
  FusoHorario(const FusoHorario &) = delete;
  FusoHorario &operator=(const FusoHorario &) = delete;

 private:
  bool tinha_;
  QByteArray anterior_;
};
