// The main job against the database's own client: a stored table of N rows (default 1,000,000) and
// eleven columns of every kind a query file meets (texts, integers, BIGINT, NUMERIC(18,2), DOUBLE,
// DATE, TIMESTAMP, CHAR) is exported to CSV by exporta-driver (the main form, offscreen, as a user
// runs it) and written to a file by isql-fb. Each run is its own process, timed from its start to
// its exit, its peak resident memory taken from the kernel; the two alternate, each round a pair
// (Pares.h). Prints the median of the per-pair ratios with their range and the load at the start,
// and the targets: the program at least 2x faster than isql-fb, its peak at most 210 MB. Without
// isql-fb only the program's runs are measured.
//
//   build/bench/bench_exporta_isql [rows] [rounds] [--keep]     (5 rounds by default)
// --keep leaves the installation folder (its path printed) for profiling the driver by hand.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/support/Processo.h"
#include "platform/data/FirebirdConnection.h"

using bench::Grava;
using bench::Mediana;
using bench::Roda;
using bench::TExecucao;

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  const int linhas = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int vezes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  QTemporaryDir dir;
  if (app.arguments().contains(QStringLiteral("--keep"))) {
    dir.setAutoRemove(false);
    std::printf("pasta: %s\n", qPrintable(dir.path()));
  }
  // The demo installation (its dealerships, its read-only query user), with the table added.
  if (!Roda(QStringLiteral(DEMO_DB), {dir.path()}, dir.path() + "/demo.txt").ok) {
    std::printf("demo-db falhou; sua saida esta em %s\n", qPrintable(dir.path() + "/demo.txt"));
    dir.setAutoRemove(false);
    return 1;
  }
  const QString banco = dir.path() + "/demo.fdb";
  {
    data::ConnectionParams parametros;
    parametros.database = banco;
    data::FirebirdConnection conn(parametros);
    conn.Open();
    conn.ExecuteDirect(QStringLiteral(
        "create table BENCH_TABELA (CODIGO integer not null primary key, EMPRESA integer, REVENDA integer, "
        "NOME varchar(40), MODELO varchar(30), CHASSI char(17), VALOR numeric(18,2), QUILOMETRAGEM bigint, "
        "PESO double precision, DTA_MOVIMENTO date, DTA_REGISTRO timestamp)"));
    conn.ExecuteDirect(QStringLiteral("grant select on BENCH_TABELA to QELVADI_CONSULTA"));
    conn.Prepare(QStringLiteral(
                     "execute block as declare i integer = 0; begin while (i < %1) do begin "
                     "insert into BENCH_TABELA values (:i + 1, 1, 1, 'Cliente ' || :i, 'Modelo ' || mod(:i, 997), "
                     "lpad(:i, 17, '9'), :i * 1.25, cast(:i as bigint) * 100003, :i * 0.5, "
                     "dateadd(mod(:i, 3650) day to date '2016-01-01'), "
                     "dateadd(:i second to timestamp '2025-01-01 08:00:00')); i = i + 1; end end")
                     .arg(linhas),
                 false)
        ->Execute();
    conn.Close();
  }
  Grava(dir.path() + "/consulta.sql", "[ALIAS_EMP_REV]=T\r\nselect * from BENCH_TABELA T where (#EMPRESA/REVENDA)\r\n");
  Grava(dir.path() + "/isql.sql", "set count off;\nselect * from BENCH_TABELA;\n");

  const QString driver = QStringLiteral(EXPORTA_DRIVER);
  const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
  const auto programa = [&] {
    const TExecucao p = Roda(driver,
                             {"--app-dir", dir.path(), "--file", dir.path() + "/consulta.sql", "--pairs", "1.1", "--csv",
                              dir.path() + "/saida.csv"},
                             dir.path() + "/driver.txt");
    if (!p.ok) std::printf("exporta-driver falhou; sua saida esta em %s\n", qPrintable(dir.path() + "/driver.txt"));
    return p.Medida();
  };
  const auto cliente = [&] {
    const TExecucao c = Roda(isql, {"-q", "-user", "SYSDBA", "-i", dir.path() + "/isql.sql", banco},
                             dir.path() + "/isql.txt");
    if (!c.ok) std::printf("isql-fb falhou; sua saida esta em %s\n", qPrintable(dir.path() + "/isql.txt"));
    return c.Medida();
  };
  if (isql.isEmpty()) {
    std::vector<double> tempo, pico;
    for (int i = 0; i < vezes; ++i) {
      const bench::TMedida p = programa();
      if (!p.ok) {
        dir.setAutoRemove(false);
        return 1;
      }
      tempo.push_back(p.parede);
      pico.push_back(p.picoMb);
    }
    std::printf("isql-fb ausente: sem comparacao; programa %.2f s, pico %.0f MB (alvo <= 210 MB)\n", Mediana(tempo),
                Mediana(pico));
    return 0;
  }
  const bench::TPares pares = bench::Pareia(vezes, programa, cliente, [&](int i, const bench::TMedida &a, const bench::TMedida &b) {
    std::printf("par %d: programa %.2f s (%.2f s CPU, pico %.0f MB, CSV %lld bytes), isql-fb %.2f s (%.2f s CPU, "
                "pico %.0f MB, saida %lld bytes)\n",
                i + 1, a.parede, a.cpu, a.picoMb, QFile(dir.path() + "/saida.csv").size(), b.parede, b.cpu, b.picoMb,
                QFile(dir.path() + "/isql.txt").size());
  });
  if (pares.a.size() < size_t(vezes)) {
    dir.setAutoRemove(false);
    return 1;
  }
  std::vector<double> pico, picoIsql;
  for (const auto &m : pares.a) pico.push_back(m.picoMb);
  for (const auto &m : pares.b) picoIsql.push_back(m.picoMb);
  std::printf("%d linhas x 11 colunas, medianas de %d: programa %.2f s, pico %.0f MB (alvo <= 210 MB); isql-fb %.2f s, "
              "pico %.0f MB\n",
              linhas, vezes, Mediana(pares.Paredes(pares.a)), Mediana(pico), Mediana(pares.Paredes(pares.b)),
              Mediana(picoIsql));
  bench::Relata("isql-fb / programa", pares, 2.0, true);
  return 0;
}
