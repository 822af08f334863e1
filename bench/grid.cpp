// The data grid over large datasets: time from binding a dataset to the first painted frame
// (offscreen), and the cost of sizing the columns to their content, for 1,000 and 1,000,000
// rows in the same run, each round a pair (bench/support/Pares.h). Targets: the large grid's
// first frame within 2x of the small one's, its sizing to content within 3x.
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

#include "bench/support/Pares.h"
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

// One grid over ds: its first frame (bind and first paint) and then its sizing to content.
struct Medida {
  bench::TMedida quadro;   // bind + first paint
  bench::TMedida tamanho;  // size to content + repaint
  long faltas = 0;         // page faults of the first frame (fresh memory taken per row)
};

Medida Mede(data::ClientDataSet &ds) {
  Medida m;
  cxDBGridZyn::TcxDBGridZyn grade;
  grade.resize(1024, 640);
  const long faltas0 = bench::FaltasDePagina();
  m.quadro = bench::MedeAqui([&] {
    grade.SetDataSet(&ds);
    grade.grab();
  });
  m.faltas = bench::FaltasDePagina() - faltas0;
  m.tamanho = bench::MedeAqui([&] {
    grade.AjustaTamanhoConteudo();
    grade.grab();
  });
  grade.SetDataSet(nullptr);
  return m;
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

  for (int i = 0; i < 2; ++i) Mede(dsPequeno);  // warms up fonts, styles and caches for both
  // Each round a pair, small and large (Pares.h); the sizing of the same pairs beside.
  bench::TPares tamanho;
  std::vector<double> faltas[2];
  const bench::TPares quadro = bench::Pareia(
      7,
      [&] {
        const Medida m = Mede(dsPequeno);
        tamanho.a.push_back(m.tamanho);
        faltas[0].push_back(double(m.faltas));
        return m.quadro;
      },
      [&] {
        const Medida m = Mede(dsGrande);
        tamanho.b.push_back(m.tamanho);
        faltas[1].push_back(double(m.faltas));
        return m.quadro;
      });
  tamanho.carga = quadro.carga;

  std::printf("loading the %d-row dataset from a query (not part of the target): %.1f ms\n", grande, msCarga);
  std::printf("%-12s %14s %16s %18s %16s\n", "rows", "first frame", "size to content", "first frame CPU",
              "its page faults");
  const auto linha = [&](int n, const std::vector<bench::TMedida> &q, const std::vector<bench::TMedida> &t,
                         const std::vector<double> &f) {
    std::printf("%-12d %11.2f ms %13.2f ms %15.2f ms %16.0f\n", n, bench::Mediana(quadro.Paredes(q)) * 1e3,
                bench::Mediana(tamanho.Paredes(t)) * 1e3, bench::Mediana(quadro.Cpus(q)) * 1e3, bench::Mediana(f));
  };
  linha(pequeno, quadro.a, tamanho.a, faltas[0]);
  linha(grande, quadro.b, tamanho.b, faltas[1]);
  const bool q = bench::Relata("first frame, large / small", quadro, 2.0);
  const bool t = bench::Relata("size to content, large / small", tamanho, 3.0);
  return q && t ? 0 : 1;
}
