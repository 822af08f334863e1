#pragma once
// The error log GER_LOG_ERRO as the general functions module writes it: one INSERT built from the
// arguments, run on the shared connection of the connection module, nothing shown. Texts go in
// whole (the connection routines are the writer that cuts them). The connection module and the
// application context must be alive.

#include <QString>

#include "platform/runtime/DateTime.h"

namespace ULogErro {

// The statement for one row: blank texts become null, a company or dealership below 1 makes both
// null, DataHora is written as a date-time literal for BancoDados.
QString SQLGravaLogErro(int PUsuario, const QString &PFormulario, const QString &PEMessage, const QString &PSQL,
                        const QString &PMensagem, int PEmpresa, int PRevenda, const QString &pQuorDMS,
                        const QString &BancoDados, TDateTime DataHora);

// Writes one row stamped with the context's clock (processing date, server time, dealership's
// time zone). True when the statement ran; a failure is recorded like any failed statement.
bool GravaLogErro(int PUsuario, const QString &PFormulario, const QString &PEMessage, const QString &PSQL,
                  const QString &PMensagem, int PEmpresa, int PRevenda, const QString &pQuorDMS);

}  // namespace ULogErro
