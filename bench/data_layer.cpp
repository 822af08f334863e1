// Data layer figures on one embedded database, measured in the same run: the raw fetch loop of
// the client API, the load of the same statement into a client dataset, the dataset's peak
// added memory against the bytes of the values, and the apply of 10,000 updates.
// Usage: bench_data_layer [rows]   (default 1,000,000)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUuid>
#include <cstdio>

#include "bench/support/Medidas.h"
#include "bench/support/TabelaBench.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/FirebirdConnection.h"
#include "platform/data/Provider.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const QString path = QDir::temp().filePath(
      QStringLiteral("qelvadi-bench-%1.fdb").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
  data::ConnectionParams params;
  params.database = path;
  int status = 0;
  try {
    data::FirebirdConnection conn(params);
    conn.CreateDatabase(false);
    QElapsedTimer t;
    t.start();
    bench::CriaTabelaBench(conn, rows);
    std::printf("rows: %d x 11 columns (filled in %.1f s)\n", rows, t.elapsed() / 1000.0);

    // 1. Raw fetch loop: every value of every row read through the client API.
    double valueBytes = 0;
    double cpu0 = 0;
    long long checksum = 0;
    {
      auto st = conn.Prepare(QString::fromLatin1(bench::kSelectBench));
      t.restart();
      cpu0 = bench::CpuSegundos();
      st->Execute();
      while (st->Fetch()) {
        checksum += st->GetInt32(0) + st->GetInt32(1) + st->GetInt64(2) + st->GetInt64(3);
        for (int c : {4, 5, 6, 9}) {
          const auto text = st->GetText(c);
          checksum += long(text.size());
          valueBytes += double(text.size());
        }
        checksum += long(st->GetDateTime(7) + st->GetDateTime(8) + st->GetDouble(10));
        valueBytes += 4 + 4 + 8 + 8 + 4 + 8 + 8;  // the fixed-size values
      }
    }
    const double raw = t.elapsed() / 1000.0;
    const double rawCpu = bench::CpuSegundos() - cpu0;
    std::printf("raw fetch loop:        %.2f s, %.2f s CPU  (checksum %lld)\n", raw, rawCpu, checksum);

    // 2. The same statement into a client dataset, with its peak added memory.
    data::Provider dsp(&conn);
    long peakKb = 0, baseKb = 0;
    double load = 0;
    {
      data::ClientDataSet cds;
      cds.SetProvider(&dsp);
      cds.SetCommandText(QString::fromLatin1(bench::kSelectBench));
      bench::ZeraPicoMemoria();
      baseKb = bench::StatusKb("VmRSS:");
      t.restart();
      cpu0 = bench::CpuSegundos();
      const long faults0 = bench::FaltasDePagina();
      cds.Open();
      load = t.elapsed() / 1000.0;
      const double loadCpu = bench::CpuSegundos() - cpu0;
      const long faults = bench::FaltasDePagina() - faults0;
      peakKb = bench::StatusKb("VmHWM:");
      std::printf("dataset load:          %.2f s, %.2f s CPU  (%.2fx the raw loop in CPU time, %.2fx wall; target <= 1.5x), %ld page faults\n",
                  load, loadCpu, loadCpu / rawCpu, load / raw, faults);
      const double added = double(peakKb - baseKb) * 1024.0;
      std::printf("dataset peak added:    %.1f MB for %.1f MB of values (%.2fx; target <= 2.5x)\n",
                  added / 1048576.0, valueBytes / 1048576.0, added / valueBytes);

      // 3. 10,000 updates applied in one transaction.
      cds.FieldByName(QStringLiteral("ID")).ProviderFlags |= data::InKey;
      dsp.Mode = data::UpdateMode::WhereKeyOnly;
      const int updates = std::min(10000, rows);
      const int step = std::max(1, rows / updates);
      cds.First();
      for (int i = 0; i < updates; ++i) {
        cds.SetRecNo(i * step + 1);
        cds.Edit();
        cds.FieldByName(QStringLiteral("VALOR")).SetAsFloat(i + 0.25);
        cds.FieldByName(QStringLiteral("NOME")).SetAsString(QStringLiteral("Alterado ") + QString::number(i));
        cds.Post();
      }
      t.restart();
      cpu0 = bench::CpuSegundos();
      const int errors = cds.ApplyUpdates(0);
      const double apply = t.elapsed() / 1000.0;
      std::printf("apply %d updates:   %.2f s, %.2f s CPU  (%.0f rows/s; target >= 5000), %d errors\n", updates,
                  apply, bench::CpuSegundos() - cpu0, updates / apply, errors);
      if (errors) status = 1;
    }

    // 4. Records appended one by one to an in-memory dataset (what copies and JSON loads do).
    {
      data::ClientDataSet mem;
      mem.FieldDefs().Add(QStringLiteral("ID"), data::FieldType::Integer);
      mem.FieldDefs().Add(QStringLiteral("NOME"), data::FieldType::String, 40);
      mem.CreateDataSet();
      const int appends = std::min(200000, rows);
      t.restart();
      for (int i = 0; i < appends; ++i) mem.AppendRecord({i, QStringLiteral("Registro %1").arg(i)});
      const double secs = t.elapsed() / 1000.0;
      std::printf("append %d records:  %.2f s  (%.0f records/s)\n", appends, secs, appends / secs);
    }
  } catch (const data::DataError &e) {
    std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
    status = 1;
  }
  QFile::remove(path);
  return status;
}
