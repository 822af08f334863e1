#pragma once
// The processing-date rule of the dealership load, on its own so that it can be checked month by
// month without a database.
#include <QString>

#include "platform/runtime/DateTime.h"

namespace UAplicacao {

// Outside the modules AFX, PDM, NFE and GMA the processing month must be the month after the
// parts closing month (and not after the server's month), or the closing month itself when that
// is also the server's month.
bool MesProcessamentoPermitido(TDateTime Processamento, TDateTime Encerramento, TDateTime Servidor,
                               const QString &Sistema);

}  // namespace UAplicacao
