#pragma once
// The error log GER_LOG_ERRO as the general functions module writes it: one INSERT with its values
// bound, run on the shared connection of the connection module, nothing shown. Texts go in whole
// but for a long statement, of which a head and a tail are kept with its length (a report of some
// hundred kilobytes would otherwise make the log's own row fail and lose the cause). The
// connection module and the application context must be alive.

#include <QString>

#include "platform/data/Params.h"
#include "platform/runtime/DateTime.h"

namespace ULogErro {

// The statement, with one marker per column.
extern const QString kComandoLogErro;

// How much of a long statement the row keeps: its first and its last characters.
inline constexpr qsizetype kCabecaSQL = 8000;
inline constexpr qsizetype kCaudaSQL = 8000;

// The statement as the row keeps it: whole up to kCabecaSQL + kCaudaSQL characters; past that,
// its head and tail around a line that says how many characters were left out of how many.
QString TrechoSQL(const QString &SQL);

// The values of kComandoLogErro's markers: blank texts become null, a company or dealership below
// 1 makes both null, DataHora is DTA_ERRO.
void ValoresLogErro(data::Params &Valores, int PUsuario, const QString &PFormulario, const QString &PEMessage,
                    const QString &PSQL, const QString &PMensagem, int PEmpresa, int PRevenda,
                    const QString &pQuorDMS, TDateTime DataHora);

// Writes one row stamped with the context's clock (processing date, server time, dealership's
// time zone). True when the statement ran; a failure is recorded like any failed statement.
bool GravaLogErro(int PUsuario, const QString &PFormulario, const QString &PEMessage, const QString &PSQL,
                  const QString &PMensagem, int PEmpresa, int PRevenda, const QString &pQuorDMS);

}  // namespace ULogErro
