#pragma once
// The workshop's follow-up card of a vehicle (OFI_FICHA_SEGUIMENTO) as one row per vehicle.
//
// The card is keyed by company and chassis, so a chassis served by two companies of a group has
// two cards. Joined by the chassis alone, every such vehicle came back once per card: its
// inventory line and cost twice, each costing-formula line (and its title) twice, each service of
// an invoice twice in the data-lake record. The join below takes one card: the one kept by the
// vehicle's own company when there is one, otherwise the lowest company's; with a single card it
// is the chassis join it replaces.

#include <QString>

namespace fichaseguimento {

// The company whose card stands for the vehicle of the row <Origem> (which has CHASSI and EMPRESA).
inline QString Empresa(const QString &Origem) {
  return QStringLiteral("(select coalesce(max(case when FSU.EMPRESA = %1.EMPRESA then FSU.EMPRESA end), "
                        "min(FSU.EMPRESA)) from OFI_FICHA_SEGUIMENTO FSU where FSU.CHASSI = %1.CHASSI)")
      .arg(Origem);
}

// "OFI_FICHA_SEGUIMENTO <Ficha> on ..." for a join clause ("join " or "left join " goes before it):
// the one card of the vehicle of the row <Origem>.
inline QString Juncao(const QString &Ficha, const QString &Origem) {
  return QStringLiteral("OFI_FICHA_SEGUIMENTO %1 on %1.CHASSI = %2.CHASSI and %1.EMPRESA = ").arg(Ficha, Origem) +
         Empresa(Origem);
}

}  // namespace fichaseguimento
