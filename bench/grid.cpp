// The data grid over large datasets: time from binding a dataset to the first painted frame
// (offscreen), and the cost of sizing the columns to their content, for 1,000 and 1,000,000
// rows in the same run. Targets: the large grid's first frame within 2x of the small one's, its
// sizing to content within 3x.
//
//   build/bench/bench_grid [rows-small] [rows-large]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/support/Medidas.h"
#include "components/grade/cxDBGridZyn.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/data/Provider.h"
#include "platform/runtime/DateTime.h"

namespace {

// Rows as a query brings them: a scratch database with a 1,000-row table joined with itself.
void Carrega(data::ClientDataSet &ds, int linhas) {
  const QString caminho = QDir::temp().filePath(
      QStringLiteral("qelvadi-bench-%1.fdb").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
  data::CreateDatabaseOptions opcoes;
  opcoes.forcedWrites = false;
  {
    auto conn = data::CreateDatabaseFromScripts(caminho, opcoes);
    conn->ExecuteDirect(QStringLiteral("create table BENCH_NUM (N integer)"));
    conn->Prepare(QStringLiteral("execute block as declare i integer = 0; begin "
                                 "while (i < 1000) do begin insert into BENCH_NUM values (:i); i = i + 1; end end"),
                  false)->Execute();
    data::Provider p(conn.get());
    p.Fill(ds,
           QStringLiteral("select first %1 a.N * 1000 + b.N + 1 CODIGO, 'Cliente ' || (a.N * 1000 + b.N + 1) NOME, "
                          "cast(b.N * 1.25 as double precision) VALOR, "
                          "dateadd(mod(a.N * 1000 + b.N, 365) day to date '2024-01-01') DATA "
                          "from BENCH_NUM a cross join BENCH_NUM b").arg(linhas),
           data::Params{});
    ds.First();
  }
  QFile::remove(caminho);
}

void Preenche(data::ClientDataSet &ds, int linhas) {
  ds.FieldDefs().Add(QStringLiteral("CODIGO"), data::FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 40);
  ds.FieldDefs().Add(QStringLiteral("VALOR"), data::FieldType::Float);
  ds.FieldDefs().Add(QStringLiteral("DATA"), data::FieldType::Date);
  ds.CreateDataSet();
  ds.SetLogChanges(false);
  const TDateTime base = runtime::EncodeDate(2024, 1, 1);
  for (int i = 0; i < linhas; ++i)
    ds.AppendRecord({i + 1, QStringLiteral("Cliente %1").arg(i + 1), (i % 1000) * 1.25, base + i % 365});
  ds.First();
}

double Mediana(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Medida {
  double primeiroQuadro = 0;  // ms: bind + first paint
  double tamanhoConteudo = 0;  // ms: size to content + repaint
  double cpuQuadro = 0;        // ms of CPU of the first frame (the neighbours' load left out)
  double faltasQuadro = 0;     // page faults of the first frame (fresh memory taken per row)
};

Medida Mede(data::ClientDataSet &ds, int repeticoes) {
  std::vector<double> quadro, tamanho, cpu, faltas;
  for (int r = 0; r < repeticoes; ++r) {
    cxDBGridZyn::TcxDBGridZyn grade;
    grade.resize(1024, 640);
    QElapsedTimer t;
    const long faltas0 = bench::FaltasDePagina();
    const double cpu0 = bench::CpuSegundos();
    t.start();
    grade.SetDataSet(&ds);
    grade.grab();
    quadro.push_back(t.nsecsElapsed() / 1e6);
    cpu.push_back((bench::CpuSegundos() - cpu0) * 1e3);
    faltas.push_back(double(bench::FaltasDePagina() - faltas0));
    t.restart();
    grade.AjustaTamanhoConteudo();
    grade.grab();
    tamanho.push_back(t.nsecsElapsed() / 1e6);
    grade.SetDataSet(nullptr);
  }
  return {Mediana(quadro), Mediana(tamanho), Mediana(cpu), Mediana(faltas)};
}

}  // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int pequeno = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int grande = argc > 2 ? std::atoi(argv[2]) : 1000000;

  QElapsedTimer carga;
  data::ClientDataSet dsPequeno, dsGrande;
  Preenche(dsPequeno, pequeno);
  carga.start();
  Carrega(dsGrande, grande);
  const double msCarga = carga.nsecsElapsed() / 1e6;

  Mede(dsPequeno, 2);  // warms up fonts, styles and caches for both
  const Medida p = Mede(dsPequeno, 7);
  const Medida g = Mede(dsGrande, 7);

  std::printf("loading the %d-row dataset from a query (not part of the target): %.1f ms\n", grande, msCarga);
  std::printf("%-12s %14s %14s %18s %16s\n", "rows", "first frame", "size to content", "first frame CPU",
              "its page faults");
  for (const auto &[n, m] : {std::pair{pequeno, p}, std::pair{grande, g}})
    std::printf("%-12d %11.2f ms %12.2f ms %15.2f ms %16.0f\n", n, m.primeiroQuadro, m.tamanhoConteudo, m.cpuQuadro,
                m.faltasQuadro);
  const double razaoQuadro = g.primeiroQuadro / p.primeiroQuadro;
  const double razaoTamanho = g.tamanhoConteudo / p.tamanhoConteudo;
  std::printf("ratio large/small: first frame %.2fx (target: within 2x, %s), size to content %.2fx (target: "
              "within 3x, %s)\n",
              razaoQuadro, razaoQuadro <= 2.0 ? "met" : "NOT met", razaoTamanho,
              razaoTamanho <= 3.0 ? "met" : "NOT met");
  std::printf("first frame CPU ratio large/small: %.2fx (no target: the wall clock's counterpart on a busy machine)\n",
              g.cpuQuadro / p.cpuQuadro);
  return razaoQuadro <= 2.0 && razaoTamanho <= 3.0 ? 0 : 1;
}
