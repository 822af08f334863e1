// The main form end to end, offscreen: a query file returning N rows x 11 columns (default
// 1,000,000) from an embedded database is chosen, run, shown in the grid and exported to CSV.
// Prints the whole time, the peak memory, and the raw client-API fetch of the same statement.
// Target: the whole within 1.4x of the raw fetch, peak memory under 300 MB.
//
//   build/bench/bench_exporta [rows]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

#include "app/Inicio.h"
#include "bench/support/Medidas.h"
#include "app/frmExporta.h"
#include "components/grade/cxDBGridZyn.h"
#include "core/configuracao/Instalacao.h"
#include "modules/general/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/data/Provider.h"
#include "platform/dialogs/ScriptedDialogs.h"

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Inicio::PreparaAplicacao(app);
  const int linhas = argc > 1 ? std::atoi(argv[1]) : 1000000;
  QTemporaryDir dir;
  const QString banco = dir.path() + "/bench.fdb";
  const QString sql = QStringLiteral(
      "select first %1 a.N * 1000 + b.N + 1 as CODIGO, 1 as EMPRESA, 1 as REVENDA, 'Cliente ' || a.N as NOME, "
      "'Modelo ' || b.N as MODELO, cast(b.N * 1.25 as numeric(15,2)) as VALOR, "
      "dateadd(mod(b.N, 365) day to date '2025-01-01') as DTA_MOVIMENTO, a.N as LOTE, b.N as ITEM, "
      "'S' as ATIVO, cast(a.N * 0.5 as double precision) as PESO "
      "from BENCH_NUM a cross join BENCH_NUM b where (#EMPRESA/REVENDA)")
                          .arg(linhas);
  double cruaParede = 0, cruaCpu = 0;
  data::ConnectionParams parametros;
  {
    data::CreateDatabaseOptions opcoes;
    opcoes.forcedWrites = false;
    auto conn = data::CreateDatabaseFromScripts(banco, opcoes);
    conn->ExecuteDirect(QStringLiteral("create table BENCH_NUM (EMPRESA integer, REVENDA integer, N integer)"));
    conn->Prepare(QStringLiteral("execute block as declare i integer = 0; begin "
                                 "while (i < 1000) do begin insert into BENCH_NUM values (1, 1, :i); i = i + 1; end end"),
                  false)
        ->Execute();
    QString cru = sql;
    cru.replace("#EMPRESA/REVENDA", "a.EMPRESA = 1 and a.REVENDA = 1");
    QElapsedTimer t;
    t.start();
    const double cpu0 = bench::CpuSegundos();
    auto st = conn->Prepare(cru);
    st->Execute();
    long n = 0;
    while (st->Fetch()) {
      for (int c = 0; c < 11; ++c) (void)st->GetValue(c);
      ++n;
    }
    st->CloseCursor();
    cruaParede = t.elapsed() / 1000.0;
    cruaCpu = bench::CpuSegundos() - cpu0;
    std::printf("busca crua pela API do cliente: %ld linhas em %.2f s, %.2f s CPU\n", n, cruaParede, cruaCpu);
    parametros = conn->Params();
  }
  QFile f(dir.path() + "/veltra.ini");
  f.open(QIODevice::WriteOnly);
  f.write(dir.path().toUtf8() + "\r\n");
  f.close();
  QFile d(dir.path() + "/conexao.dat");
  d.open(QIODevice::WriteOnly);
  d.write("[BANCODADOS]=INTERBASE\r\n[DATABASE]=" + banco.toUtf8() + "\r\n");
  d.close();
  QFile q(dir.path() + "/consulta.sql");
  q.open(QIODevice::WriteOnly);
  q.write("[ALIAS_EMP_REV]=a\r\n" + sql.toUtf8() + "\r\n");
  q.close();
  Configuracao::DefineDiretorioExecutavel(dir.path());
  dialogs::ScriptedDialogs dlg;
  dialogs::SetCurrent(&dlg);

  QElapsedTimer t;
  t.start();
  const double cpu0 = bench::CpuSegundos();
  double foraParede = 0, foraCpu = 0;  // measured inside, not part of the whole
  {
    TfrmExporta form;
    form.show();
    form.AbreArquivo = [&](const QString &, QString &a) {
      a = dir.path() + "/consulta.sql";
      return true;
    };
    form.SalvaArquivo = [&](const QString &, QString &a) {
      a = dir.path() + "/saida.csv";
      return true;
    };
    form.btnExplora->click();
    form.edtEmpresaRevenda->setText("1.1");
    const double inicio = t.elapsed() / 1000.0;
    form.btnExecutar->click();
    const double executado = t.elapsed() / 1000.0;
    QApplication::processEvents();
    const double grade = t.elapsed() / 1000.0;
    form.btnExportar->click();
    const double exportado = t.elapsed() / 1000.0;
    std::printf("etapas: partida e arquivo %.2f s, executar e colunas %.2f s, grade pintada %.2f s, CSV %.2f s\n",
                inicio, executado - inicio, grade - executado, exportado - grade);
    std::printf("linhas no resultado: %d\n", udmGeral::dmGeral->cdsAux.RecordCount());
    // The column sizing of "executar e colunas" once more, on its own (left out of the whole).
    QElapsedTimer colunas;
    colunas.start();
    const double cpuColunas = bench::CpuSegundos();
    form.cxdbgrdResultado->AjustaTamanhoConteudo();
    foraParede = colunas.nsecsElapsed() / 1e9;
    foraCpu = bench::CpuSegundos() - cpuColunas;
    std::printf("colunas ao conteudo, de novo e sozinhas: %.3f s\n", foraParede);
  }
  const double total = t.elapsed() / 1000.0 - foraParede;
  const double totalCpu = bench::CpuSegundos() - cpu0 - foraCpu;
  std::printf("de ponta a ponta (abrir, executar, grade, CSV): %.2f s, %.2f s CPU\n", total, totalCpu);
  std::printf("razao sobre a busca crua: %.2fx no relogio, %.2fx em CPU (alvo <= 1.4x)\n", total / cruaParede,
              totalCpu / cruaCpu);
  std::printf("pico de memoria: %.0f MB (alvo < 300 MB)\n", bench::PicoMemoriaMb());
  std::printf("CSV: %lld bytes\n", QFile(dir.path() + "/saida.csv").size());
  for (const auto &m : dlg.Shown()) std::printf("mensagem: %s\n", qPrintable(m.text));
  {
    // After the whole: the part of "executar e colunas" that is the fetch, apart from the form's
    // own work: the raw fetch again and the same rows into a client dataset, both on one new
    // connection to the database the form has just read (so both find it warm).
    auto conn = data::CreateConnection(parametros);
    conn->Open();
    QString cru = sql;
    cru.replace("#EMPRESA/REVENDA", "a.EMPRESA = 1 and a.REVENDA = 1");
    QElapsedTimer tempo;
    tempo.start();
    auto st = conn->Prepare(cru);
    st->Execute();
    while (st->Fetch())
      for (int c = 0; c < 11; ++c) (void)st->GetValue(c);
    st->CloseCursor();
    const double crua = tempo.elapsed() / 1000.0;
    data::ClientDataSet cds;
    tempo.restart();
    const double cpu1 = bench::CpuSegundos();
    data::Provider(conn.get()).Fill(cds, cru, data::Params{});
    const double conjunto = tempo.elapsed() / 1000.0;
    std::printf("depois, busca crua de novo %.2f s; a mesma num conjunto de dados do cliente %.2f s, %.2f s CPU "
                "(%.2fx a crua)\n",
                crua, conjunto, bench::CpuSegundos() - cpu1, conjunto / crua);
  }
  return 0;
}
