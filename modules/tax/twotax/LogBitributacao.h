#pragma once
// Where the two-taxation operations leave their traces: the process log and the folder of one
// error file per failed request, both under the installation value PASTA_LOGS_BITRIBUTACAO (by
// default the "logs" folder beside the executable).
#include <QString>

namespace Bitributacao {

QString PastaLogs();
QString ArquivoLogProcesso();  // PastaLogs() + "/LogProcessoBitributacao.txt"
QString PastaErros();          // PastaLogs() + "/BitributacaoErrors"
// Appends Rotulo + Texto to the process log (its folder made when missing); never raises.
void GravaLog(const QString &Rotulo, const QString &Texto);

}  // namespace Bitributacao
