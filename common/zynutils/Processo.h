#pragma once
// Operating-system services of the utility unit: the process runner that waits for its child, the
// program's own file name and the memory routines of the connection module's trim timer.
// Everything blocks the calling thread.

#include <QString>
#include <cstdint>

namespace ZynUtils {

// CodigoSaida of ExecutaEAguarda when the wait ran out and the child goes on running. Exit codes
// of a process are 0..255, so this value never stands for one.
constexpr int kExecucaoAindaRodando = -1;
constexpr int kExecucaoTempoLimiteMs = 3600000;  // one hour

// Starts LinhaComando (program and arguments, double quotes group) with the caller's environment
// and folder and waits for it to end, TempoLimiteMs at most. Returns 0 whenever the process
// started, also when the wait ran out: the child is then left running (a caller may start the
// user's browser through it). Returns the system error code (errno) when it could not start.
// CodigoSaida, when given, receives the child's exit code (128 + signal number when a signal ended
// it), kExecucaoAindaRodando, or the same error code. ModoJanela (the window show mode of the
// desktop) has no meaning here.
int ExecutaEAguarda(const QString &LinhaComando, uint16_t ModoJanela, int *CodigoSaida = nullptr,
                    int TempoLimiteMs = kExecucaoTempoLimiteMs);

// Full file name of the running program.
QString RetornaNomeModulo();

// Gives freed heap memory back to the system (but the part taken ahead at start, os::TrimHeap), then lets the application process pending events.
void LiberaMemoria();

// Resident memory of the process in kilobytes; 0 when it cannot be read.
int RetornaMemoriaUsada();

}  // namespace ZynUtils
