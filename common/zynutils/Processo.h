#pragma once
// Operating-system services of the utility unit: the process runner that waits for its child, the
// program's own file name and the memory routines of the connection module's trim timer.
// Everything blocks the calling thread.

#include <QString>
#include <cstdint>

namespace ZynUtils {

// Result of ExecutaEAguarda when the child outlived the time limit and was ended. Exit codes of a
// process are 0..255, so this value never stands for one.
constexpr int kExecucaoTempoEsgotado = 258;
constexpr int kExecucaoTempoLimiteMs = 3600000;  // one hour

// Starts LinhaComando (program and arguments, double quotes group) with the caller's environment
// and folder and waits for it. Returns the child's exit code (128 + signal number when a signal
// ended it), the system error code (errno) when it could not start, or kExecucaoTempoEsgotado
// after ending the child and its process group when TempoLimiteMs passed. ModoJanela (the window
// show mode of the desktop) has no meaning here.
int ExecutaEAguarda(const QString &LinhaComando, uint16_t ModoJanela,
                    int TempoLimiteMs = kExecucaoTempoLimiteMs);

// Full file name of the running program.
QString RetornaNomeModulo();

// Gives freed heap memory back to the system, then lets the application process pending events.
void LiberaMemoria();

// Resident memory of the process in kilobytes; 0 when it cannot be read.
int RetornaMemoriaUsada();

}  // namespace ZynUtils
