// CSV export figures on the data layer's benchmark table (11 columns), measured in the same run:
// the export writer over the loaded client dataset, against the same bytes made by a plain loop
// (display text, quotes doubled, UTF-8, buffered fwrite) and against writing the finished bytes
// alone. Also the spreadsheet and HTML writers for reference.
// Usage: bench_exportacao [rows]   (default 1,000,000)

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <cstdio>

#include "common/export/Exportacao.h"
#include "common/export/TabelaDataSet.h"
#include "bench/support/Medidas.h"
#include "bench/support/TabelaBench.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/FirebirdConnection.h"
#include "platform/data/Provider.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const QString base = QDir::temp().filePath(
      QStringLiteral("qelvadi-bench-exp-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
  const QString fdb = base + QStringLiteral(".fdb");
  const QString csv = base + QStringLiteral(".csv"), plano = base + QStringLiteral("-plano.csv"),
                bruto = base + QStringLiteral("-bruto.csv"), xlsx = base + QStringLiteral(".xlsx"),
                html = base + QStringLiteral(".html");
  data::ConnectionParams params;
  params.database = fdb;
  int status = 0;
  try {
    data::FirebirdConnection conn(params);
    conn.CreateDatabase(false);
    bench::CriaTabelaBench(conn, rows, true);
    data::Provider dsp(&conn);
    data::ClientDataSet cds;
    cds.SetProvider(&dsp);
    cds.SetCommandText(QString::fromLatin1(bench::kSelectBench));
    cds.Open();
    cds.FieldByName(QStringLiteral("VALOR")).DisplayFormat = QStringLiteral("###,###,##0.00");
    std::printf("rows: %d x %d columns\n", cds.RecordCount(), cds.FieldCount());

    const Exportacao::TTabelaDataSet tabela(cds);
    QElapsedTimer t;

    // 1. The export writer.
    t.start();
    Exportacao::GravaCSV(tabela, csv);
    const double exporta = bench::Segundos(t);
    const qint64 tamanho = QFileInfo(csv).size();

    // 2. The same bytes by a plain loop over the dataset.
    t.restart();
    {
      std::FILE *f = std::fopen(QFile::encodeName(plano).constData(), "wb");
      if (!f) throw data::DataError(QStringLiteral("cannot write %1").arg(plano));
      auto valor = [f](QString s) {
        s.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        const QByteArray b = ('"' + s + '"').toUtf8();
        std::fwrite(b.constData(), 1, size_t(b.size()), f);
      };
      const int campos = tabela.Colunas();
      for (int c = 0; c < campos; ++c) {
        if (c) std::fputc(';', f);
        valor(tabela.Titulo(c));
      }
      std::fputs("\r\n", f);
      const int n = cds.RecordCount();
      for (int r = 0; r < n; ++r) {
        for (int c = 0; c < campos; ++c) {
          if (c) std::fputc(';', f);
          valor(cds.DisplayTextAt(r, c));
        }
        std::fputs("\r\n", f);
      }
      std::fclose(f);
    }
    const double planoS = bench::Segundos(t);

    // 3. The finished bytes alone, from memory.
    QByteArray bytes;
    {
      QFile f(csv);
      f.open(QIODevice::ReadOnly);
      bytes = f.readAll();
    }
    t.restart();
    {
      std::FILE *f = std::fopen(QFile::encodeName(bruto).constData(), "wb");
      std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
      std::fclose(f);
    }
    const double brutoS = bench::Segundos(t);
    QFile fp(plano);
    fp.open(QIODevice::ReadOnly);
    const bool iguais = fp.readAll() == bytes;
    if (!iguais) status = 1;

    std::printf("CSV export:            %.2f s, %.1f MB (%.0f MB/s)\n", exporta, tamanho / 1048576.0,
                tamanho / 1048576.0 / exporta);
    std::printf("plain loop, same bytes:%.2f s  -> export is %.2fx of it (target <= 2x); bytes equal: %s\n", planoS,
                exporta / planoS, iguais ? "yes" : "NO");
    std::printf("bytes alone (fwrite):  %.2f s\n", brutoS);

    t.restart();
    Exportacao::GravaXLSX(tabela, xlsx);
    std::printf("xlsx export:           %.2f s, %.1f MB\n", bench::Segundos(t), QFileInfo(xlsx).size() / 1048576.0);
    t.restart();
    Exportacao::GravaHTML(tabela, html);
    std::printf("HTML export:           %.2f s, %.1f MB\n", bench::Segundos(t), QFileInfo(html).size() / 1048576.0);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  for (const QString &f : {fdb, csv, plano, bruto, xlsx, html}) QFile::remove(f);
  return status;
}
