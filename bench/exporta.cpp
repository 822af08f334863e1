// The main form end to end, offscreen: a query file returning N rows x 11 columns (default
// 1,000,000) from an embedded database is chosen, run, shown in the grid and exported to CSV,
// against the raw client-API fetch of the same statement. Target: the whole within 1.4x of the raw
// fetch, peak memory under 300 MB.
//
// Each round runs the raw fetch and then the form, each in its own process that starts cold, as a
// user's run does. On a shared machine the same fetch takes from one run to the next up to half as
// long again, more than the form's own costs, so one raw fetch paired with one form run says more
// about the machine than about the form: the rounds alternate the two, and the ratio is taken
// between the quickest run of each (the medians and each round's own ratio are printed beside it).
//
//   build/bench/bench_exporta [rows] [rounds] [--keep]     (5 rounds by default)
// --keep leaves the installation folder (its path printed); one round by hand in it:
//   build/bench/bench_exporta --crua|--formulario FOLDER ROWS
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/Inicio.h"
#include "app/frmExporta.h"
#include "bench/support/Medidas.h"
#include "bench/support/Processo.h"
#include "components/grade/cxDBGridZyn.h"
#include "core/configuracao/Instalacao.h"
#include "modules/general/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/data/Provider.h"
#include "platform/dialogs/ScriptedDialogs.h"

namespace {

// The query of the file: the marker is the form's to fill.
QString Consulta(int Linhas) {
  return QStringLiteral(
             "select first %1 a.N * 1000 + b.N + 1 as CODIGO, 1 as EMPRESA, 1 as REVENDA, 'Cliente ' || a.N as NOME, "
             "'Modelo ' || b.N as MODELO, cast(b.N * 1.25 as numeric(15,2)) as VALOR, "
             "dateadd(mod(b.N, 365) day to date '2025-01-01') as DTA_MOVIMENTO, a.N as LOTE, b.N as ITEM, "
             "'S' as ATIVO, cast(a.N * 0.5 as double precision) as PESO "
             "from BENCH_NUM a cross join BENCH_NUM b where (#EMPRESA/REVENDA)")
      .arg(Linhas);
}

// The same statement as the form runs it for dealership 1.1.
QString ConsultaCrua(int Linhas) {
  return Consulta(Linhas).replace(QStringLiteral("#EMPRESA/REVENDA"), QStringLiteral("a.EMPRESA = 1 and a.REVENDA = 1"));
}

std::unique_ptr<data::Connection> Conecta(const QString &Pasta) {
  data::ConnectionParams p;
  p.database = Pasta + "/bench.fdb";
  auto conn = data::CreateConnection(p);
  conn->Open();
  return conn;
}

// Every row and every value of the statement through the client API; the seconds it took.
double BuscaCrua(data::Connection &Conn, const QString &Sql, long *Lidas = nullptr) {
  QElapsedTimer t;
  t.start();
  auto st = Conn.Prepare(Sql);
  st->Execute();
  long n = 0;
  while (st->Fetch()) {
    for (int c = 0; c < 11; ++c) (void)st->GetValue(c);
    ++n;
  }
  st->CloseCursor();
  if (Lidas) *Lidas = n;
  return bench::Segundos(t);
}

// One raw fetch, on a connection opened before the clock starts. Prints "crua: <wall> <cpu>".
int RodadaCrua(const QString &Pasta, int Linhas) {
  auto conn = Conecta(Pasta);
  const double cpu0 = bench::CpuSegundos();
  long n = 0;
  const double parede = BuscaCrua(*conn, ConsultaCrua(Linhas), &n);
  std::printf("crua: %.4f %.4f %ld\n", parede, bench::CpuSegundos() - cpu0, n);
  return 0;
}

// One run of the form, from its creation to the CSV written (the connection it opens included).
// Prints its steps and "formulario: <wall> <cpu> <peak MB>".
int RodadaFormulario(const QString &Pasta, int Linhas) {
  Configuracao::DefineDiretorioExecutavel(Pasta);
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
      a = Pasta + "/consulta.sql";
      return true;
    };
    form.SalvaArquivo = [&](const QString &, QString &a) {
      a = Pasta + "/saida.csv";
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
    std::printf("etapas: partida e arquivo %.3f s, executar e colunas %.3f s, grade pintada %.3f s, CSV %.3f s\n",
                inicio, executado - inicio, grade - executado, exportado - grade);
    std::printf("linhas no resultado: %d; CSV de %lld bytes\n", udmGeral::dmGeral->cdsAux.RecordCount(),
                QFile(Pasta + "/saida.csv").size());
    // The column sizing of "executar e colunas" once more, on its own (left out of the whole).
    QElapsedTimer colunas;
    colunas.start();
    const double cpuColunas = bench::CpuSegundos();
    form.cxdbgrdResultado->AjustaTamanhoConteudo();
    foraParede = bench::Segundos(colunas);
    foraCpu = bench::CpuSegundos() - cpuColunas;
    std::printf("colunas ao conteudo, de novo e sozinhas: %.3f s\n", foraParede);
  }
  const double total = bench::Segundos(t) - foraParede;
  const double totalCpu = bench::CpuSegundos() - cpu0 - foraCpu;
  for (const auto &m : dlg.Shown()) std::printf("mensagem: %s\n", qPrintable(m.text));
  const double pico = bench::PicoMemoriaMb();
  {
    // After the whole: the part of "executar e colunas" that is the fetch, apart from the form's
    // own work: the raw fetch again and the same rows into a client dataset, both on one new
    // connection to the database the form has just read (so both find it warm).
    auto conn = Conecta(Pasta);
    const QString cru = ConsultaCrua(Linhas);
    const double crua = BuscaCrua(*conn, cru);
    data::ClientDataSet cds;
    QElapsedTimer tempo;
    tempo.start();
    const double cpu1 = bench::CpuSegundos();
    data::Provider(conn.get()).Fill(cds, cru, data::Params{});
    const double conjunto = bench::Segundos(tempo);
    std::printf("depois, busca crua de novo %.2f s; a mesma num conjunto de dados do cliente %.2f s, %.2f s CPU "
                "(%.2fx a crua)\n",
                crua, conjunto, bench::CpuSegundos() - cpu1, conjunto / crua);
  }
  std::printf("formulario: %.4f %.4f %.1f\n", total, totalCpu, pico);
  return 0;
}

// The line of Arquivo that starts with Chave, its numbers after it.
std::vector<double> Numeros(const QString &Arquivo, const char *Chave) {
  QFile f(Arquivo);
  std::vector<double> v;
  if (!f.open(QIODevice::ReadOnly)) return v;
  for (const QByteArray &linha : f.readAll().split('\n')) {
    if (!linha.startsWith(Chave)) continue;
    for (const QByteArray &n : linha.mid(qsizetype(std::strlen(Chave))).simplified().split(' ')) v.push_back(n.toDouble());
  }
  return v;
}

}  // namespace

int main(int argc, char *argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 4 && (std::strcmp(argv[1], "--crua") == 0 || std::strcmp(argv[1], "--formulario") == 0)) {
    QApplication app(argc, argv);
    Inicio::PreparaAplicacao(app);
    const QString pasta = QString::fromLocal8Bit(argv[2]);
    const int linhas = std::atoi(argv[3]);
    return std::strcmp(argv[1], "--crua") == 0 ? RodadaCrua(pasta, linhas) : RodadaFormulario(pasta, linhas);
  }
  QApplication app(argc, argv);
  const int linhas = argc > 1 && argv[1][0] != '-' ? std::atoi(argv[1]) : 1000000;
  const int rodadas = argc > 2 && argv[2][0] != '-' ? std::max(1, std::atoi(argv[2])) : 5;
  QTemporaryDir dir;
  if (app.arguments().contains(QStringLiteral("--keep"))) {
    dir.setAutoRemove(false);
    std::printf("pasta: %s\n", qPrintable(dir.path()));
  }
  {
    data::CreateDatabaseOptions opcoes;
    opcoes.forcedWrites = false;
    auto conn = data::CreateDatabaseFromScripts(dir.path() + "/bench.fdb", opcoes);
    conn->ExecuteDirect(QStringLiteral("create table BENCH_NUM (EMPRESA integer, REVENDA integer, N integer)"));
    conn->Prepare(QStringLiteral("execute block as declare i integer = 0; begin "
                                 "while (i < 1000) do begin insert into BENCH_NUM values (1, 1, :i); i = i + 1; end end"),
                  false)
        ->Execute();
  }
  bench::Grava(dir.path() + "/veltra.ini", dir.path().toUtf8() + "\r\n");
  bench::Grava(dir.path() + "/conexao.dat",
               "[BANCODADOS]=INTERBASE\r\n[DATABASE]=" + QFile::encodeName(dir.path() + "/bench.fdb") + "\r\n");
  bench::Grava(dir.path() + "/consulta.sql", "[ALIAS_EMP_REV]=a\r\n" + Consulta(linhas).toUtf8() + "\r\n");

  const QString programa = QCoreApplication::applicationFilePath();
  const QString saida = dir.path() + "/rodada.txt";
  const QStringList crua{"--crua", dir.path(), QString::number(linhas)};
  const QStringList formulario{"--formulario", dir.path(), QString::number(linhas)};
  std::vector<double> cruaParede, cruaCpu, formParede, formCpu, pico;
  QByteArray ultima;
  for (int i = 0; i < rodadas; ++i) {
    // Each run's output, its figures on the line that starts with the mode's name.
    const auto roda = [&](const QStringList &Modo, const char *Chave, std::vector<double> &Figuras) {
      const bool ok = bench::Roda(programa, Modo, saida).ok;
      QFile texto(saida);
      ultima = texto.open(QIODevice::ReadOnly) ? texto.readAll() : QByteArray();
      if (ok) Figuras = Numeros(saida, Chave);
      if (Figuras.size() == 3) return true;
      std::printf("a rodada %s falhou:\n%s\n", Chave, ultima.constData());
      return false;
    };
    std::vector<double> c, f;
    if (!roda(crua, "crua:", c) || !roda(formulario, "formulario:", f)) return 1;
    cruaParede.push_back(c[0]);
    cruaCpu.push_back(c[1]);
    formParede.push_back(f[0]);
    formCpu.push_back(f[1]);
    pico.push_back(f[2]);
    std::printf("rodada %d: busca crua %.3f s (%.3f s CPU, %.0f linhas), formulario %.3f s (%.3f s CPU): %.2fx\n",
                i + 1, c[0], c[1], c[2], f[0], f[1], f[0] / c[0]);
  }
  std::printf("ultima rodada do formulario:\n%s", ultima.constData());
  // Compared: the quickest run of each, as the other benchmarks take the best of their turns. The
  // machine's load only ever adds to a run, and here the same fetch has two speeds (about 0.25 s and
  // 0.37 s at 100k rows) in streaks of some seconds, so medians pair one speed with the other.
  const auto menor = [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); };
  std::printf("medianas de %d rodadas: busca crua %.3f s, %.3f s CPU; de ponta a ponta %.3f s, %.3f s CPU (%.2fx)\n",
              rodadas, bench::Mediana(cruaParede), bench::Mediana(cruaCpu), bench::Mediana(formParede),
              bench::Mediana(formCpu), bench::Mediana(formParede) / bench::Mediana(cruaParede));
  std::printf("a mais rapida de cada: busca crua %.3f s, %.3f s CPU; de ponta a ponta (abrir, executar, grade, CSV) "
              "%.3f s, %.3f s CPU\n",
              menor(cruaParede), menor(cruaCpu), menor(formParede), menor(formCpu));
  std::printf("razao sobre a busca crua: %.2fx no relogio, %.2fx em CPU (alvo <= 1.4x)\n",
              menor(formParede) / menor(cruaParede), menor(formCpu) / menor(cruaCpu));
  std::printf("pico de memoria: %.0f MB (alvo < 300 MB)\n", bench::Mediana(pico));
  return 0;
}
