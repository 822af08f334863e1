// The grid's own views over a large result: 1,000,000 rows x 11 columns loaded into a dataset and
// shown, grouped by two columns with a sum footer, every group expanded and the view scrolled to
// its last row, against loading the same rows into the plain grid and scrolling to the end. Each
// side runs in a process of its own (so that memory freed by one does not hide the other's), the
// median of a few runs. Targets: time at most 3x, peak memory at most 1.5x the plain grid's.
//
//   build/bench/bench_grade_agrupada [rows] [runs]
#include <QApplication>
#include <QProcess>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/support/Medidas.h"
#include "components/grade/cxDBGridZyn.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"

namespace {

void Carrega(data::ClientDataSet &ds, int linhas) {
  using data::FieldType;
  const std::pair<const char *, FieldType> campos[] = {
      {"CODIGO", FieldType::Integer}, {"NOME", FieldType::String},    {"REGIAO", FieldType::String},
      {"LOJA", FieldType::Integer},   {"VENDEDOR", FieldType::String}, {"DATA", FieldType::Date},
      {"QTD", FieldType::Integer},    {"VALOR", FieldType::Float},    {"DESCONTO", FieldType::Float},
      {"SITUACAO", FieldType::String}, {"OBS", FieldType::String}};
  for (const auto &[nome, tipo] : campos)
    ds.FieldDefs().Add(QString::fromLatin1(nome), tipo, tipo == FieldType::String ? 40 : 0);
  ds.CreateDataSet();
  ds.SetLogChanges(false);
  ds.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("#,##0.00");
  const TDateTime base = runtime::EncodeDate(2024, 1, 1);
  static const char *const regioes[] = {"Norte", "Nordeste", "Centro-Oeste", "Sudeste", "Sul",
                                        "Capital", "Interior", "Litoral", "Serra", "Fronteira"};
  ds.DisableControls();
  for (int i = 0; i < linhas; ++i)
    ds.AppendRecord({i + 1, QStringLiteral("Cliente %1").arg(i + 1), QString::fromLatin1(regioes[(i / 7) % 10]),
                     (i * 13) % 100 + 1, QStringLiteral("Vendedor %1").arg(i % 50), base + i % 365, i % 17,
                     (i % 1000) * 1.25, (i % 10) * 0.5, (i % 3) ? QStringLiteral("A") : QStringLiteral("C"),
                     QStringLiteral("Observação %1").arg(i % 100)});
  ds.EnableControls();
  ds.First();
}

// One side, in this process: prints its milliseconds and its peak memory over the start, in kB.
int Lado(bool agrupada, int linhas) {
  const long antes = bench::StatusKb("VmRSS:");
  bench::ZeraPicoMemoria();
  QElapsedTimer t;
  t.start();
  data::ClientDataSet ds;
  Carrega(ds, linhas);
  cxDBGridZyn::TcxDBGridZyn grade;
  grade.RestauraConfig = false;
  grade.resize(1024, 640);
  grade.SetDataSet(&ds);
  if (agrupada) {
    grade.SetAgrupamento({QStringLiteral("REGIAO"), QStringLiteral("LOJA")});
    grade.Visao()->SetSumariosRodape({{QStringLiteral("VALOR"), cxDBGridZyn::TTipoSumario::Soma}});
    grade.Visao()->ExpandeTudo(true);
  }
  grade.show();
  grade.scrollToBottom();
  grade.grab();
  const double ms = double(t.nsecsElapsed()) / 1e6;
  const long pico = bench::StatusKb("VmHWM:") - antes;
  std::printf("%.1f %ld %d\n", ms, pico, grade.Visao()->rowCount());
  return 0;
}

struct Medida {
  double ms;
  long kb;
  int linhasVista;
};

Medida Executa(const QString &programa, bool agrupada, int linhas) {
  QProcess p;
  p.start(programa, {agrupada ? QStringLiteral("--agrupada") : QStringLiteral("--simples"), QString::number(linhas)});
  p.waitForFinished(-1);
  const QStringList v = QString::fromLatin1(p.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
  if (v.size() < 3) return {0, 0, 0};
  return {v[0].toDouble(), v[1].toLong(), v[2].trimmed().toInt()};
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() > 2 && (args[1] == u"--agrupada" || args[1] == u"--simples"))
    return Lado(args[1] == u"--agrupada", args[2].toInt());
  const int linhas = args.size() > 1 ? args[1].toInt() : 1000000;
  const int execucoes = args.size() > 2 ? std::max(1, args[2].toInt()) : 3;
  std::vector<Medida> simples, agrupada;
  for (int i = 0; i < execucoes; ++i) {
    simples.push_back(Executa(app.applicationFilePath(), false, linhas));
    agrupada.push_back(Executa(app.applicationFilePath(), true, linhas));
  }
  auto mediana = [](std::vector<Medida> v) {
    std::sort(v.begin(), v.end(), [](const Medida &a, const Medida &b) { return a.ms < b.ms; });
    return v[v.size() / 2];
  };
  const Medida s = mediana(simples), a = mediana(agrupada);
  if (s.ms <= 0 || s.kb <= 0) {
    std::printf("a run failed\n");
    return 1;
  }
  std::printf("%d rows x 11 columns, median of %d runs, each side in a process of its own\n", linhas, execucoes);
  std::printf("%-52s %10.1f ms %10ld kB  (%d rows shown)\n", "plain grid: load, show, scroll to the end", s.ms, s.kb,
              s.linhasVista);
  std::printf("%-52s %10.1f ms %10ld kB  (%d rows shown)\n",
              "grouped by 2 columns, sum footer, all expanded, end", a.ms, a.kb, a.linhasVista);
  const double razaoTempo = a.ms / s.ms, razaoMemoria = double(a.kb) / double(s.kb);
  std::printf("ratio grouped/plain: time %.2fx (target at most 3x), memory %.2fx (target at most 1.5x)\n", razaoTempo,
              razaoMemoria);
  return razaoTempo <= 3.0 && razaoMemoria <= 1.5 ? 0 : 1;
}
