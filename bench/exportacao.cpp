// The export writers against their floor, in the same process on the data layer's benchmark table
// (11 columns): CSV and HTML against the same bytes saved the way the writers save them (written
// in blocks to a temporary beside the target, flushed to the disk, renamed over it), .xlsx against
// a direct libxlsxwriter loop writing the same cells from memory (texts already UTF-8, numbers
// already doubles, the same formats). Writer and floor run alternately, each round a pair
// (Pares.h): the figure is the median of the per-pair ratios, with their range and the load at the
// start. The CSV runs twice: on the cores as they are, then beside two busy processes on the same
// cores. Targets: CSV <= 1.2x, HTML <= 1.5x, xlsx <= 1.3x.
// Usage: bench_exportacao [rows] [csv|html|xlsx] [rounds]   (1,000,000 rows, every writer, 7 rounds;
// xlsx takes 3)

#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/Pares.h"
#include "bench/support/TabelaBench.h"
#include "common/export/Exportacao.h"
#include "common/export/TabelaDataSet.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/FirebirdConnection.h"
#include "platform/data/Provider.h"
#include "platform/os/WholeFile.h"

namespace {

QByteArray Le(const QString &arquivo) {
  QFile f(arquivo);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The same bytes saved as the writers save them: in blocks to a temporary beside the target,
// flushed to the disk and renamed over it. What "at the speed of the disk" means for a file that
// must not be lost.
void SalvaBytes(const QByteArray &bytes, const QString &arquivo) {
  constexpr qsizetype kBloco = 1 << 20;
  QSaveFile f(arquivo);
  bool ok = f.open(QIODevice::WriteOnly);
  for (qsizetype i = 0; ok && i < bytes.size(); i += kBloco) {
    const qsizetype n = std::min(kBloco, bytes.size() - i);
    ok = f.write(bytes.constData() + i, n) == n;
  }
  if (!ok || !os::CommitWhole(f)) throw data::DataError(QStringLiteral("cannot save %1").arg(arquivo));
}

// The cells of the table as a direct loop would hold them: texts as NUL-terminated UTF-8, numbers
// as doubles (dates already as the spreadsheet's serial), nulls apart.
struct Celulas {
  std::string textos;
  std::vector<size_t> inicio;  // per cell: offset in textos, or npos for a number
  std::vector<double> numeros;
  std::vector<char> nulo;
};

Celulas Prepara(const Exportacao::TTabelaExportacao &t) {
  Celulas c;
  const int linhas = t.Linhas(), colunas = t.Colunas();
  c.inicio.reserve(size_t(linhas) * size_t(colunas));
  for (int l = 0; l < linhas; ++l)
    for (int k = 0; k < colunas; ++k) {
      const bool texto = t.Tipo(k) == Exportacao::TTipoColuna::Texto;
      c.nulo.push_back(texto ? 0 : t.Nulo(l, k));
      c.numeros.push_back(texto ? 0 : t.Valor(l, k));
      if (texto) {
        c.inicio.push_back(c.textos.size());
        c.textos += t.Texto(l, k).toStdString();
        c.textos += '\0';
      } else {
        c.inicio.push_back(std::string::npos);
      }
    }
  return c;
}

void LoopDireto(const Exportacao::TTabelaExportacao &t, const Celulas &c, const QString &arquivo) {
  lxw_workbook_options o{};
  o.constant_memory = LXW_TRUE;
  o.use_zip64 = LXW_TRUE;
  const QByteArray tmp = QDir::tempPath().toLocal8Bit();
  o.tmpdir = const_cast<char *>(tmp.constData());
  lxw_workbook *wb = workbook_new_opt(QFile::encodeName(arquivo).constData(), &o);
  lxw_worksheet *ws = workbook_add_worksheet(wb, nullptr);
  lxw_format *negrito = workbook_add_format(wb);
  format_set_bold(negrito);
  const int linhas = t.Linhas(), colunas = t.Colunas();
  std::vector<lxw_format *> formato(size_t(colunas), nullptr);
  QHash<QString, lxw_format *> porCodigo;
  for (int k = 0; k < colunas; ++k) {
    const QString codigo = t.FormatoPlanilha(k);
    if (t.Tipo(k) == Exportacao::TTipoColuna::Texto || codigo.isEmpty()) continue;
    lxw_format *&f = porCodigo[codigo];
    if (!f) {
      f = workbook_add_format(wb);
      format_set_num_format(f, codigo.toUtf8().constData());
    }
    formato[size_t(k)] = f;
  }
  for (int k = 0; k < colunas; ++k)
    worksheet_write_string(ws, 0, lxw_col_t(k), t.Titulo(k).toUtf8().constData(), negrito);
  size_t i = 0;
  for (int l = 0; l < linhas; ++l)
    for (int k = 0; k < colunas; ++k, ++i) {
      if (c.inicio[i] != std::string::npos) {
        if (c.textos[c.inicio[i]]) worksheet_write_string(ws, lxw_row_t(l + 1), lxw_col_t(k), &c.textos[c.inicio[i]], nullptr);
      } else if (!c.nulo[i]) {
        const double v = c.numeros[i];
        const double serial = t.Tipo(k) == Exportacao::TTipoColuna::DataHora && v >= 2 && v < 61 ? v - 1 : v;
        worksheet_write_number(ws, lxw_row_t(l + 1), lxw_col_t(k), serial, formato[size_t(k)]);
      }
    }
  workbook_close(wb);
}

}  // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const QString so = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  const int rodadas = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  auto quer = [&](const char *w) { return so.isEmpty() || so == QLatin1String(w); };
  const QString base = QDir::temp().filePath(
      QStringLiteral("qelvadi-bench-exp-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
  const QString fdb = base + QStringLiteral(".fdb"), saida = base + QStringLiteral("-saida"),
                copia = base + QStringLiteral("-copia");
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

    // A text writer against its bytes saved alone; the bytes are the writer's own first file.
    auto texto = [&](const char *nome, double alvo, const std::function<void(const QString &)> &grava) {
      grava(saida);
      const QByteArray bytes = Le(saida);
      const bench::TPares p = bench::Pareia(
          rodadas, [&] { return bench::MedeAqui([&] { SalvaBytes(bytes, copia); }); },
          [&] { return bench::MedeAqui([&] { grava(saida); }); });
      // The file's md5, so that a change to the formatting is seen to leave every byte as it was.
      std::printf("%s, %.1f MB (md5 %s): mediana %.3f s (%.3f s CPU), bytes salvos %.3f s\n", nome,
                  bytes.size() / 1048576.0,
                  QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().constData(),
                  bench::Mediana(p.Paredes(p.b)), bench::Mediana(p.Cpus(p.b)), bench::Mediana(p.Paredes(p.a)));
      bench::Relata((QByteArray(nome) + " / os mesmos bytes salvos").constData(), p, alvo);
    };
    if (quer("csv")) {
      Exportacao::TOpcoesCSV opcoes;
      opcoes.MarcaOrdemBytes = true;
      const auto csv = [&](const QString &a) { Exportacao::GravaCSV(tabela, a, opcoes); };
      bench::SemEComCargaDeFundo("CSV", [&](const QByteArray &nome) { texto(nome.constData(), 1.2, csv); });
    }
    if (quer("html")) texto("HTML", 1.5, [&](const QString &a) { Exportacao::GravaHTML(tabela, a); });
    if (quer("xlsx")) {
      const Celulas celulas = Prepara(tabela);
      const bench::TPares p = bench::Pareia(
          std::min(rodadas, 3), [&] { return bench::MedeAqui([&] { LoopDireto(tabela, celulas, copia); }); },
          [&] { return bench::MedeAqui([&] { Exportacao::GravaXLSX(tabela, saida); }); });
      std::printf("xlsx, %.1f MB: mediana %.3f s, laco direto %.3f s\n", QFileInfo(saida).size() / 1048576.0,
                  bench::Mediana(p.Paredes(p.b)), bench::Mediana(p.Paredes(p.a)));
      bench::Relata("xlsx / laco direto da libxlsxwriter", p, 1.3);
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  for (const QString &f : {fdb, saida, copia}) QFile::remove(f);
  return status;
}
