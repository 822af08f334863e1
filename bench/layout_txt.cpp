// The payroll layout writer against the project's CSV writer, over the same in-memory movement
// dataset (the payroll's twelve fields) and in the same run: wall clock and CPU of each, and the
// ratio of the layout file to the CSV file (target: at most 3).
// Usage: bench_layout_txt [records]   (default 200,000)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdio>

#include "bench/support/Medidas.h"
#include "common/export/Exportacao.h"
#include "common/export/TabelaDataSet.h"
#include "modules/functions/LayoutTXT.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"

// Times two writers over the same generated records, each into its own temporary file, and
// compares their CPU cost. The dataset is built in memory once, before either clock starts, so
// neither side is charged for it. The writers then run one after the other, sharing one timer and
// one CPU baseline that are taken afresh in between. A result over the target is only flagged in
// the printout; the exit status stays 0.
int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int registros = argc > 1 ? std::atoi(argv[1]) : 200000;
  // The random UUID keeps runs that overlap in the temporary directory from writing over each
  // other's files.
  const QString base = QDir::temp().filePath(
      QStringLiteral("qelvadi-bench-layout-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
  const QString txt = base + QStringLiteral(".txt"), csv = base + QStringLiteral(".csv");
  int status = 0;
  try {
    using data::FieldType;
    data::ClientDataSet ds;
    const std::pair<const char *, FieldType> campos[] = {
        {"USUARIO", FieldType::Integer},     {"EMPRESA", FieldType::Integer},       {"REVENDA", FieldType::Integer},
        {"TP_PESSOA", FieldType::String},    {"COD_PGTO", FieldType::Integer},      {"COMPETENCIA", FieldType::String},
        {"VERBA", FieldType::Integer},       {"DT_LANCAMENTO", FieldType::Date},    {"COD_LOTACAO", FieldType::String},
        {"COD_CENTRO_CUSTO", FieldType::String}, {"CP_REFERENCIA", FieldType::Float}, {"VALOR_COMISSAO", FieldType::Float},
    };
    // Text fields get a width of 20, which the longest generated text, "Centro 39", fits; other
    // types pass 0.
    for (const auto &[nome, tipo] : campos)
      ds.FieldDefs().Add(QString::fromLatin1(nome), tipo, data::IsTextType(tipo) ? 20 : 0);
    ds.CreateDataSet();
    const double data = runtime::EncodeDate(2025, 3, 12);
    // Values cycle with the index, so each run has the same rows, nulls included. Record 1234 is
    // dated 14 March (1234 % 28 = 2 days on) and has the amount 10 + 234 + 0.34 = 244.34.
    for (int i = 0; i < registros; ++i)
      ds.AppendRecord({1000 + i % 5000, 1 + i % 3, 1 + i % 7, i % 4 ? QVariant(QStringLiteral("1")) : QVariant(),
                       1, QStringLiteral("202503"), 100 + i % 50, data + i % 28,
                       i % 5 ? QVariant(QString::number(i % 900)) : QVariant(),
                       QStringLiteral("Centro %1").arg(i % 40), (i % 8) * 0.25, 10.0 + i % 1000 + (i % 100) / 100.0});
    std::printf("records: %d x %d fields\n", ds.RecordCount(), ds.FieldCount());

    QElapsedTimer t;
    double cpu = bench::CpuSegundos();
    t.start();
    LayoutTXT::CriaLayoutTXTPavreno()->GeraArquivo(&ds, txt);
    const double layoutS = bench::Segundos(t), layoutCpu = bench::CpuSegundos() - cpu;

    // Without a new baseline the CSV figure would also include the layout writer's CPU time.
    cpu = bench::CpuSegundos();
    t.restart();
    Exportacao::GravaCSV(Exportacao::TTabelaDataSet(ds), csv);
    const double csvS = bench::Segundos(t), csvCpu = bench::CpuSegundos() - cpu;

    const double razao = layoutCpu / csvCpu;
    std::printf("payroll layout: %.2f s (CPU %.2f s), %.1f MB\n", layoutS, layoutCpu, QFileInfo(txt).size() / 1048576.0);
    std::printf("CSV writer:     %.2f s (CPU %.2f s), %.1f MB\n", csvS, csvCpu, QFileInfo(csv).size() / 1048576.0);
    std::printf("layout / CSV (CPU): %.2fx (target <= 3x)%s\n", razao, razao <= 3 ? "" : "  ** over target **");
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  // Placed after the try block so that a half-written file is also removed when a writer throws.
  QFile::remove(txt);
  QFile::remove(csv);
  return status;
}
