// The cost of a cell's text by column type, without the database: an in-memory dataset of the
// export benchmark's kinds of column (integer, large integer, numeric with and without a mask,
// date, timestamp, double, text with quotes, separators and accents), each column formatted alone
// in the CSV writer's blocks of rows, then the whole CSV. Prints CPU nanoseconds a cell (the CPU
// time of this thread, which the machine's load hardly moves). For instructions a cell, run one
// column under callgrind, counting only the formatting:
//   valgrind --tool=callgrind --toggle-collect='data::ClientDataSet::AppendDisplayTexts*' \
//       build/bench/bench_celulas 100000 VALOR
// and divide the Ir by the cells (rows x rounds, printed).
// Usage: bench_celulas [rows] [column|csv] [rounds]   (100,000 rows, every column then the CSV, 5 rounds)

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

#include "common/export/Exportacao.h"
#include "common/export/TabelaDataSet.h"
#include "platform/data/ClientDataSet.h"

namespace {

double CpuDaThread() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

long FaltasDePagina() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// The times a thread of the process gave up its core to wait (a hand-off, a lock, the disk).
long Esperas() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_nvcsw;
}

double CpuDoProcesso() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int linhas = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
  const QString so = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  const int rodadas = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  using data::FieldType;
  data::ClientDataSet ds;
  ds.FieldDefs().Add(QStringLiteral("ID"), FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("CODIGO"), FieldType::LargeInt);
  ds.FieldDefs().Add(QStringLiteral("VALOR"), FieldType::BCD, 2);
  ds.FieldDefs().Add(QStringLiteral("PRECO"), FieldType::BCD, 4);
  ds.FieldDefs().Add(QStringLiteral("NOME"), FieldType::String, 40);
  ds.FieldDefs().Add(QStringLiteral("DATA"), FieldType::Date);
  ds.FieldDefs().Add(QStringLiteral("MOMENTO"), FieldType::DateTime);
  ds.FieldDefs().Add(QStringLiteral("TAXA"), FieldType::Float);
  ds.CreateDataSet();
  ds.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("###,###,##0.00");
  for (int i = 0; i < linhas; ++i)
    ds.AppendRecord({i, qlonglong(i) * 1000003, (i * 37 + 0.5) / 100.0, (i * 7 - 3000) / 10000.0,
                     QStringLiteral("Concessionária \"São João\"; %1").arg(i), 42005.0 + i % 3650,
                     45352.0 + (i % 86400) / 86400.0, i / 7.0});
  ds.MergeChangeLog();
  ds.First();
  const Exportacao::TTabelaDataSet tabela(ds);
  std::printf("rows: %d x %d columns, %d rounds\n", linhas, ds.FieldCount(), rodadas);

  constexpr int kBloco = 2048;  // the CSV writer's rows per block
  std::vector<qsizetype> inicios(kBloco);
  QByteArray saida;
  for (int c = 0; c < ds.FieldCount(); ++c) {
    const QString nome = ds.Fields(c).FieldName();
    if (!so.isEmpty() && so != nome) continue;
    std::vector<double> porCelula;
    qsizetype bytes = 0;
    for (int r = 0; r < rodadas; ++r) {
      const double t0 = CpuDaThread();
      bytes = 0;
      for (int l = 0; l < linhas; l += kBloco) {
        saida.resize(0);
        tabela.AcrescentaColuna(c, l, std::min(linhas, l + kBloco), saida, inicios.data());
        bytes += saida.size();
      }
      porCelula.push_back((CpuDaThread() - t0) * 1e9 / linhas);
    }
    std::sort(porCelula.begin(), porCelula.end());
    std::printf("%-8s %6.1f ns CPU a cell (median), %.1f bytes a cell\n", qPrintable(nome),
                porCelula[porCelula.size() / 2], double(bytes) / linhas);
  }
  if (so.isEmpty() || so == QLatin1String("csv")) {
    const QString arquivo = QDir::temp().filePath(
        QStringLiteral("qelvadi-bench-celulas-%1.csv").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    Exportacao::TOpcoesCSV opcoes;
    opcoes.MarcaOrdemBytes = true;
    std::vector<double> cpu;
    std::vector<long> faltas, esperas;
    for (int r = 0; r < rodadas; ++r) {
      const double t0 = CpuDoProcesso();
      const long f0 = FaltasDePagina(), e0 = Esperas();
      Exportacao::GravaCSV(tabela, arquivo, opcoes);
      faltas.push_back(FaltasDePagina() - f0);
      esperas.push_back(Esperas() - e0);
      cpu.push_back((CpuDoProcesso() - t0) * 1e9 / (double(linhas) * ds.FieldCount()));
    }
    std::sort(cpu.begin(), cpu.end());
    QFile lido(arquivo);
    const QByteArray bytes = lido.open(QIODevice::ReadOnly) ? lido.readAll() : QByteArray();
    std::printf("CSV      %6.1f ns CPU a cell (median, every thread, writing and flushing included), %.1f MB, md5 %s\n",
                cpu[cpu.size() / 2], bytes.size() / 1048576.0,
                QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().constData());
    std::printf("CSV      minor page faults of each export:");
    for (const long f : faltas) std::printf(" %ld", f);
    std::printf("; waits:");
    for (const long e : esperas) std::printf(" %ld", e);
    std::printf("\n");
    QFile::remove(arquivo);
  }
  return 0;
}
