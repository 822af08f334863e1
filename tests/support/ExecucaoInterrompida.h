#pragma once
// A program of the main form (exporta-driver) stopped by the system while its query runs: started,
// left to report "executando" on its standard error and to run a while more, then sent SIGTERM;
// what it printed, how it ended and how long it took from the request.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

struct ExecucaoInterrompida {
  bool executou = false;   // it reported "executando" before the request
  bool terminou = false;   // it ended by itself within the wait (killed otherwise)
  int codigo = -1;         // exit code of a normal exit
  qint64 msAposPedido = -1;
  QString saida, erros;    // standard output and error, whole
};

// Waits Antes ms after "executando" before the request, and up to Espera ms for the end.
ExecucaoInterrompida RodaEInterrompe(const QString &Programa, const QStringList &Argumentos, int Antes, int Espera,
                                     const QProcessEnvironment &Ambiente = QProcessEnvironment::systemEnvironment());

}  // namespace testsupport
