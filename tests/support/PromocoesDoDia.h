#pragma once
// Promotions around one processing day, for the two reads of the promotions in force on a day
// (the parts lookup's and the parts discount's), which must agree. DTA_INICIO and DTA_FIM carry
// the time of day.
#include <QString>
#include <QStringList>
#include <vector>

namespace promocoes_do_dia {

// The processing day: 15/06/2026.
inline constexpr int kAno = 2026, kMes = 6, kDia = 15;

struct Promocao {
  int codigo;
  const char *inicio, *fim;
  bool vigente;  // in force on the processing day
};

inline const std::vector<Promocao> &Casos() {
  static const std::vector<Promocao> casos = {
      {21, "2026-06-15 00:00:00", "2026-06-30 00:00:00", true},
      {22, "2026-06-15 13:30:00", "2026-06-30 00:00:00", true},
      {23, "2026-06-15 23:59:59", "2026-06-30 00:00:00", true},
      {24, "2026-06-16 00:00:00", "2026-06-30 00:00:00", false},  // starts the next day
      {25, "2026-06-01 00:00:00", "2026-06-14 23:59:59", false},  // ended the day before
      {26, "2026-06-01 00:00:00", "2026-06-15 00:00:00", true},   // ends that day
      {27, "2026-06-01 13:30:00", "2026-06-15 13:30:00", true},
  };
  return casos;
}

// The insert of a promotion valid for the given departments.
inline QString Insere(const Promocao &p, int Empresa, int Revenda, const QString &Departamentos) {
  return QStringLiteral("insert into PEC_PROMOCAO (EMPRESA, REVENDA, PROMOCAO, DTA_INICIO, DTA_FIM, "
                        "DEPARTAMENTOS_VALIDADE) values (%1, %2, %3, '%4', '%5', '%6')")
      .arg(Empresa)
      .arg(Revenda)
      .arg(p.codigo)
      .arg(QString::fromLatin1(p.inicio), QString::fromLatin1(p.fim), Departamentos);
}

inline QStringList Vigentes() {
  QStringList r;
  for (const Promocao &p : Casos())
    if (p.vigente) r << QString::number(p.codigo);
  return r;
}

}  // namespace promocoes_do_dia
