// The main job against the database's own client: a stored table of N rows (default 1,000,000) and
// eleven columns of every kind a query file meets (texts, integers, BIGINT, NUMERIC(18,2), DOUBLE,
// DATE, TIMESTAMP, CHAR) is exported to CSV by exporta-driver (the main form, offscreen, as a user
// runs it) and written to a file by isql-fb; each run is its own process, timed on the wall clock,
// its peak resident memory taken from the kernel. Prints both, the ratio and the targets: the
// program at least 2x faster than isql-fb, its peak at most 210 MB. Without isql-fb only the
// program's run is measured.
//
//   build/bench/bench_exporta_isql [rows] [runs] [--keep]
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
  const int vezes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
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
  std::vector<double> tempo, pico, tempoIsql, picoIsql;
  for (int i = 0; i < vezes; ++i) {
    const TExecucao p = Roda(driver,
                             {"--app-dir", dir.path(), "--file", dir.path() + "/consulta.sql", "--pairs", "1.1", "--csv",
                              dir.path() + "/saida.csv"},
                             dir.path() + "/driver.txt");
    if (!p.ok) {
      std::printf("exporta-driver falhou; sua saida esta em %s\n", qPrintable(dir.path() + "/driver.txt"));
      dir.setAutoRemove(false);
      return 1;
    }
    tempo.push_back(p.segundos);
    pico.push_back(p.picoMb);
    std::printf("programa: %.2f s, pico %.0f MB, CSV %lld bytes\n", p.segundos, p.picoMb,
                QFile(dir.path() + "/saida.csv").size());
    if (isql.isEmpty()) continue;
    const TExecucao c = Roda(isql, {"-q", "-user", "SYSDBA", "-i", dir.path() + "/isql.sql", banco},
                             dir.path() + "/isql.txt");
    if (!c.ok) {
      std::printf("isql-fb falhou; sua saida esta em %s\n", qPrintable(dir.path() + "/isql.txt"));
      dir.setAutoRemove(false);
      return 1;
    }
    tempoIsql.push_back(c.segundos);
    picoIsql.push_back(c.picoMb);
    std::printf("isql-fb:  %.2f s, pico %.0f MB, saida %lld bytes\n", c.segundos, c.picoMb,
                QFile(dir.path() + "/isql.txt").size());
  }
  std::printf("%d linhas x 11 colunas, mediana de %d: programa %.2f s, pico %.0f MB (alvo <= 210 MB)\n", linhas, vezes,
              Mediana(tempo), Mediana(pico));
  if (isql.isEmpty()) {
    std::printf("isql-fb ausente: sem comparacao\n");
    return 0;
  }
  std::printf("isql-fb %.2f s, pico %.0f MB; o programa e %.2fx mais rapido (alvo >= 2x)\n", Mediana(tempoIsql),
              Mediana(picoIsql), Mediana(tempoIsql) / Mediana(tempo));
  return 0;
}
