// simula-mes [--veiculos|--financeiro|--clientes] [primeira-semente] [quantas] [dias] [operações por dia]:
// runs the simulated month of the simulation tests (with --veiculos its vehicles and workshop,
// with --financeiro its customers' advances, with --clientes its customers as typed and the
// records sent out from them) over many seeds and prints each failure with its
// seed, then a summary of the operations run. Exits 1 when any seed failed.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <map>

#include "platform/dialogs/ScriptedDialogs.h"
#include "tests/simulacao/nucleo/SimulacaoClientes.h"
#include "tests/simulacao/nucleo/SimulacaoFinanceiro.h"
#include "tests/simulacao/nucleo/SimulacaoMes.h"
#include "tests/simulacao/nucleo/SimulacaoVeiculos.h"

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QELVADI_SOURCE_DIR")) qputenv("QELVADI_SOURCE_DIR", QELVADI_FONTE);
  QApplication app(argc, argv);
  dialogs::ScriptedDialogs semRoteiro;
  dialogs::SetCurrent(&semRoteiro);
  QStringList a = app.arguments();
  const bool veiculos = a.size() > 1 && a[1] == QStringLiteral("--veiculos");
  const bool financeiro = a.size() > 1 && a[1] == QStringLiteral("--financeiro");
  const bool clientes = a.size() > 1 && a[1] == QStringLiteral("--clientes");
  if (veiculos || financeiro || clientes) a.removeAt(1);
  simulacao::OpcoesVeiculos ov;
  simulacao::OpcoesFinanceiro of;
  simulacao::OpcoesClientes oc;
  if (a.size() > 3) ov.Dias = of.Dias = oc.Dias = a[3].toInt();
  if (a.size() > 4) ov.OperacoesPorDia = of.OperacoesPorDia = oc.ClientesPorDia = a[4].toInt();
  const qulonglong primeira = a.size() > 1 ? a[1].toULongLong() : 1;
  const int quantas = a.size() > 2 ? a[2].toInt() : 200;
  simulacao::Opcoes o;
  if (a.size() > 3) o.Dias = a[3].toInt();
  if (a.size() > 4) o.OperacoesPorDia = a[4].toInt();
  QElapsedTimer relogio;
  relogio.start();
  int falharam = 0;
  std::map<QString, int> total;
  for (qulonglong s = primeira; s < primeira + qulonglong(quantas); ++s) {
    const simulacao::Resultado r = veiculos     ? simulacao::SimulaVeiculos(s, ov)
                                   : financeiro ? simulacao::SimulaFinanceiro(s, of)
                                   : clientes   ? simulacao::SimulaClientes(s, oc)
                                                : simulacao::SimulaMes(s, o);
    for (const auto &[k, n] : r.Operacoes) total[k] += n;
    if (!r.Falhas.isEmpty()) {
      ++falharam;
      std::printf("%s\n", qPrintable(r.Relatorio()));
    }
    std::fflush(stdout);
  }
  std::printf("%d sementes (%llu a %llu), %d dias de %d operações: %d falharam, %.1f s\n", quantas, primeira,
              primeira + quantas - 1, veiculos ? ov.Dias : financeiro ? of.Dias : clientes ? oc.Dias : o.Dias,
              veiculos ? ov.OperacoesPorDia : financeiro ? of.OperacoesPorDia : clientes ? oc.ClientesPorDia : o.OperacoesPorDia, falharam,
              relogio.elapsed() / 1000.0);
  for (const auto &[k, n] : total) std::printf("  %s: %d\n", qPrintable(k), n);
  return falharam ? 1 : 0;
}
