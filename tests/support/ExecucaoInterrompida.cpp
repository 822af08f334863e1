/*
 * Starts a program, gathers its output until a marker appears on standard error, then requests
 * termination and times the exit, joining what was read before and after.
 */
#include "tests/support/ExecucaoInterrompida.h"

#include <QElapsedTimer>
#include <QThread>

namespace testsupport {

ExecucaoInterrompida RodaEInterrompe(const QString &Programa, const QStringList &Argumentos, int Antes, int Espera,
                                     const QProcessEnvironment &Ambiente) {
  ExecucaoInterrompida r;
  QProcess p;
  p.setProcessEnvironment(Ambiente);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  p.setReadChannel(QProcess::StandardError);
  p.start(Programa, Argumentos);
  if (!p.waitForStarted()) return r;
  QByteArray erros, saida;
  QElapsedTimer t;
  t.start();
  // The marker is sought in the accumulated bytes, so one split between two reads is still found;
  // without it the wait ends after 60 s.
  while (!erros.contains("executando") && p.state() == QProcess::Running && t.elapsed() < 60000) {
    p.waitForReadyRead(200);
    erros += p.readAllStandardError();
    saida += p.readAllStandardOutput();
  }
  r.executou = erros.contains("executando");
  if (r.executou) {
    t.restart();
    while (p.state() == QProcess::Running && t.elapsed() < Antes) p.waitForFinished(50);
  }
  t.restart();
  p.terminate();
  r.terminou = p.waitForFinished(Espera);
  // Taken before the kill, so a program that ignores the request gives about Espera.
  r.msAposPedido = t.elapsed();
  if (!r.terminou) {
    p.kill();
    p.waitForFinished(10000);
  }
  // An end by signal, the kill included, is no NormalExit and gives -1.
  r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  r.saida = QString::fromUtf8(saida + p.readAllStandardOutput());
  r.erros = QString::fromUtf8(erros + p.readAllStandardError());
  return r;
}

}  // namespace testsupport
