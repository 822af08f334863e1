#pragma once
// A program of the main form (exporta-driver) stopped by the system while its query runs: started,
// left to report "executando" on its standard error and to run a while more, then sent SIGTERM;
// what it printed, how it ended and how long it took from the request.
#include <QByteArray>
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

// A query the engine does not stop when asked: its SIMILAR TO matcher tries every way of sharing
// forty letters among twelve "a*" (some 10^11 of them) and looks for no request meanwhile. The
// statement guard counts a pattern's repetitions: kConfConsultaSemFim, in qelvadi.conf's section
// [Instalacao], lets this many through.
inline const QByteArray kConsultaSemFim = "select 1 as UM from RDB$DATABASE where '" + QByteArray(40, 'a') +
                                          "' similar to '" + QByteArray("a*").repeated(12) + "b'";
inline const QByteArray kConfConsultaSemFim = "LIMITE_SQL_SIMILAR_REPETICOES=12\n";

// Waits Antes ms after "executando" before the request, and up to Espera ms for the end.
ExecucaoInterrompida RodaEInterrompe(const QString &Programa, const QStringList &Argumentos, int Antes, int Espera,
                                     const QProcessEnvironment &Ambiente = QProcessEnvironment::systemEnvironment());

}  // namespace testsupport
