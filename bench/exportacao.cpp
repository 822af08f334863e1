// The export writers against their floor, measured in the same run on the data layer's benchmark
// table (11 columns): CSV and HTML against writing the same bytes alone (fwrite of the finished
// file from memory, and the same bytes saved as the writers save them: flushed to the disk and
// renamed over the target), .xlsx against a direct libxlsxwriter loop writing the same cells from memory
// (texts already UTF-8, numbers already doubles, the same formats). Each figure is the best of a
// few runs; CPU seconds are printed too, since on a busy machine the wall clock measures the
// neighbours as well. Targets: CSV <= 1.5x, HTML <= 2x, xlsx <= 1.3x.
// Usage: bench_exportacao [rows] [csv|html|xlsx]   (default 1,000,000 rows, every writer)

#include <xlsxwriter.h>

#include <QCoreApplication>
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

#include "bench/support/Medidas.h"
#include "bench/support/TabelaBench.h"
#include "common/export/Exportacao.h"
#include "common/export/TabelaDataSet.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/FirebirdConnection.h"
#include "platform/data/Provider.h"

namespace {

struct Tempo {
  double parede = 1e30, cpu = 1e30;
};

// The best wall and CPU time of `vezes` runs.
Tempo Melhor(int vezes, const std::function<void()> &f) {
  Tempo t;
  for (int i = 0; i < vezes; ++i) {
    QElapsedTimer r;
    r.start();
    const double c0 = bench::CpuSegundos();
    f();
    t.parede = std::min(t.parede, bench::Segundos(r));
    t.cpu = std::min(t.cpu, bench::CpuSegundos() - c0);
  }
  return t;
}

QByteArray Le(const QString &arquivo) {
  QFile f(arquivo);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void GravaBytes(const QByteArray &bytes, const QString &arquivo) {
  std::FILE *f = std::fopen(QFile::encodeName(arquivo).constData(), "wb");
  if (!f) throw data::DataError(QStringLiteral("cannot write %1").arg(arquivo));
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
  std::fclose(f);
}

// The same bytes saved the way the writers save (a temporary beside the target, flushed to the
// disk, renamed over it): what "at the speed of the disk" means for a file that must not be lost.
void SalvaBytes(const QByteArray &bytes, const QString &arquivo) {
  QSaveFile f(arquivo);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
    throw data::DataError(QStringLiteral("cannot save %1").arg(arquivo));
}

void Linha(const char *nome, const Tempo &w, const Tempo &base, const char *baseNome, double alvo, qint64 bytes) {
  std::printf("%-5s %6.2f s (%5.2f s CPU), %.1f MB | %s %6.2f s (%5.2f s CPU) | ratio %.2fx wall, %.2fx CPU "
              "(target <= %.1fx)\n",
              nome, w.parede, w.cpu, bytes / 1048576.0, baseNome, base.parede, base.cpu, w.parede / base.parede,
              w.cpu / base.cpu, alvo);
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

    // A text writer and the finished bytes written alone.
    auto texto = [&](const char *nome, double alvo, const std::function<void(const QString &)> &grava) {
      const Tempo w = Melhor(3, [&] { grava(saida); });
      const QByteArray bytes = Le(saida);
      const Tempo b = Melhor(3, [&] { GravaBytes(bytes, copia); });
      Linha(nome, w, b, "bytes alone", alvo, bytes.size());
      const Tempo d = Melhor(3, [&] { SalvaBytes(bytes, copia); });
      Linha(nome, w, d, "bytes saved", alvo, bytes.size());
    };
    if (quer("csv")) {
      Exportacao::TOpcoesCSV opcoes;
      opcoes.MarcaOrdemBytes = true;
      texto("CSV", 1.5, [&](const QString &a) { Exportacao::GravaCSV(tabela, a, opcoes); });
    }
    if (quer("html")) texto("HTML", 2.0, [&](const QString &a) { Exportacao::GravaHTML(tabela, a); });
    if (quer("xlsx")) {
      const Tempo w = Melhor(1, [&] { Exportacao::GravaXLSX(tabela, saida); });
      const qint64 tamanho = QFileInfo(saida).size();
      const Celulas celulas = Prepara(tabela);
      const Tempo d = Melhor(1, [&] { LoopDireto(tabela, celulas, copia); });
      Linha("xlsx", w, d, "direct libxlsxwriter loop", 1.3, tamanho);
    }
  } catch (const std::exception &e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  for (const QString &f : {fdb, saida, copia}) QFile::remove(f);
  return status;
}
