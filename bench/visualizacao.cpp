// The print preview ("P" of the result page) of a large result: the time until the preview shows
// its pages, and the resident memory before it opens, while it is open and after it has closed
// (the pages it drew go with it). The rows are those of the demo's sales query, nine columns.
// Figures only, no target: the memory after closing is read against the memory before.
//
//   build/bench/bench_visualizacao [rows] [rounds]     (252,000 rows, 2 rounds by default)
#include <QApplication>
#include <QElapsedTimer>
#include <QPrintPreviewDialog>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "bench/support/Medidas.h"
#include "components/grade/cxDBGridZyn.h"
#include "components/painel/cxDBGridPanelZyn.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/DateTime.h"

namespace {

void Preenche(data::ClientDataSet &ds, int linhas) {
  using data::FieldType;
  ds.FieldDefs().Add(QStringLiteral("EMPRESA"), FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("REVENDA"), FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("NOME_FANTASIA"), FieldType::String, 40);
  ds.FieldDefs().Add(QStringLiteral("NUMERO"), FieldType::Integer);
  ds.FieldDefs().Add(QStringLiteral("DTA_MOVIMENTO"), FieldType::Date);
  ds.FieldDefs().Add(QStringLiteral("TIPO"), FieldType::String, 1);
  ds.FieldDefs().Add(QStringLiteral("CLIENTE"), FieldType::String, 60);
  ds.FieldDefs().Add(QStringLiteral("MODELO"), FieldType::String, 40);
  ds.FieldDefs().Add(QStringLiteral("VALOR"), FieldType::Float);
  ds.CreateDataSet();
  ds.SetLogChanges(false);
  const TDateTime base = runtime::EncodeDate(2025, 1, 1);
  for (int i = 0; i < linhas; ++i)
    ds.AppendRecord({1 + i % 3, 1 + i % 7, QStringLiteral("Revenda %1").arg(1 + i % 7), i + 1, base + i % 730,
                     i % 2 ? QStringLiteral("V") : QStringLiteral("C"), QStringLiteral("Cliente número %1").arg(i % 5000),
                     QStringLiteral("Modelo %1 1.0 Flex").arg(i % 90), 45000.0 + (i % 1000) * 13.7});
  ds.First();
}

double Mb(long kb) { return double(kb) / 1024.0; }

}  // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int linhas = argc > 1 ? std::atoi(argv[1]) : 252000;
  const int rodadas = argc > 2 ? std::atoi(argv[2]) : 2;
  data::ClientDataSet ds(QStringLiteral("cdsAux"));
  Preenche(ds, linhas);
  cxDBGridZyn::TcxDBGridZyn grade;
  grade.SetDataSet(&ds);
  cxDBGridPanelZyn::TcxDBGridPanelZyn painel;
  painel.SetcxDBGridZyn(&grade);
  painel.RelOrientacao = cxDBGridPanelZyn::PSPaisagem;
  int paginas = 0;
  painel.AoDesenharPagina = [&paginas](int, int) {
    ++paginas;
    return true;
  };
  std::printf("bench_visualizacao: %d linhas x 9 colunas\n", linhas);
  for (int r = 0; r < rodadas; ++r) {
    paginas = 0;
    const long antes = bench::StatusKb("VmRSS:");
    long aberta = -1;
    double desenho = 0;
    QElapsedTimer t;
    QTimer vigia;
    // The preview draws every page as it first shows: once it is the modal window, it is done.
    QObject::connect(&vigia, &QTimer::timeout, [&] {
      auto *d = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
      if (!d) return;
      desenho = bench::Segundos(t);
      aberta = bench::StatusKb("VmRSS:");
      vigia.stop();
      d->reject();
    });
    vigia.start(20);
    t.start();
    painel.Imprimir();
    // Back in the event loop, as the program is once the button's click has been answered.
    QCoreApplication::processEvents();
    const long depois = bench::StatusKb("VmRSS:");
    std::printf("  rodada %d: %d páginas em %.2f s; memória residente antes %.0f MB, aberta %.0f MB, depois de fechar "
                "%.0f MB\n",
                r + 1, paginas, desenho, Mb(antes), Mb(aberta), Mb(depois));
    std::fflush(stdout);
  }
  return 0;
}
