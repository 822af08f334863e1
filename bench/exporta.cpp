// The main form end to end, offscreen: a query file returning N rows x 11 columns (default
// 1,000,000) from an embedded database is chosen, run, shown in the grid and exported to CSV,
// against the floor of the same fetch: bench_busca_crua, a program with the database client alone
// that fetches every row of the same statement straight into one message buffer. Target: the
// whole within 1.4x of the floor, peak memory under 300 MB.
//
// Both sides are processes of their own that start cold, timed alike by this one from the moment
// it makes them to the moment their work is done (loading the program, the engine's start and the
// attach count on both sides). The rounds alternate them, each round a pair (Pares.h); the figure
// is the median of the per-pair ratios, with their range and the machine's load at the start.
//
//   build/bench/bench_exporta [rows] [rounds] [--keep]     (7 rounds by default)
// --keep leaves the installation folder (its path printed); one run of each side by hand in it,
// under callgrind for instance:
//   build/bench/bench_exporta --formulario FOLDER ROWS [--detalhe]
//   build/bench/bench_busca_crua FOLDER/bench.fdb FOLDER/crua.sql
// --detalhe prints, after the run, the column sizing again and the same fetch into a client
// dataset on a warm engine.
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
#include "app/PartidaExporta.h"
#include "app/ProgramaExporta.h"
#include "app/frmExporta.h"
#include "app/processo/BuscaIcu.h"
#include "bench/support/Medidas.h"
#include "bench/support/Processo.h"
#include "components/grade/cxDBGridZyn.h"
#include "modules/general/udmGeral.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/data/Provider.h"
#include "platform/dialogs/ExceptionHandler.h"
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

// One run of the program, started as main starts it (app/ProgramaExporta.h: the same steps in
// the same order, the installation folder on its command line), from the process made to the CSV
// written, with a mark at each step. Detalhe: afterwards, the column sizing again on its own, and
// the same fetch raw and into a client dataset on one new connection (the engine then warm).
int RodadaFormulario(int argc, char *argv[]) {
  bench::Marca("main");
  Inicio::PreparaMemoria();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const QString Pasta = QString::fromLocal8Bit(argv[2]);
  const int Linhas = std::atoi(argv[3]);
  bool Detalhe = false;
  for (int i = 4; i < argc; ++i) Detalhe = Detalhe || std::strcmp(argv[i], "--detalhe") == 0;
  QByteArray dirExecutavel = "--dir-executavel=" + QByteArray(argv[2]);
  std::vector<char *> args(argv, argv + argc);
  args.push_back(dirExecutavel.data());
  int n = int(args.size());
  args.push_back(nullptr);
  Inicio::ReservaSinais();
  dialogs::GuardedApplication app(n, args.data());
  dialogs::ScriptedDialogs dlg;
  dialogs::SetCurrent(&dlg);
  TProgramaExporta programa;
  if (const auto fim = IniciaPrograma(app, programa, [](const char *Etapa) { bench::Marca(Etapa); })) {
    for (const auto &m : dlg.Shown()) std::printf("mensagem: %s\n", qPrintable(m.text));
    return *fim != 0 ? *fim : 1;
  }
  bench::Marca("conectado");
  {
    TfrmExporta &form = *programa.Form;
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
    bench::Marca("arquivo");
    form.btnExecutar->click();
    bench::Marca("executado");
    QApplication::processEvents();
    bench::Marca("grade");
    form.btnExportar->click();
    bench::Marca("fim");
    std::printf("linhas no resultado: %d; CSV de %lld bytes\n", udmGeral::dmGeral->cdsAux.RecordCount(),
                QFile(Pasta + "/saida.csv").size());
    for (const auto &m : dlg.Shown()) std::printf("mensagem: %s\n", qPrintable(m.text));
    std::printf("nomes de ICU respondidos pelo programa sem a busca do carregador: %ld\n", BuscaIcu::Recusados());
    if (!Detalhe) return 0;
    QElapsedTimer colunas;
    colunas.start();
    form.cxdbgrdResultado->AjustaTamanhoConteudo();
    std::printf("colunas ao conteudo, de novo e sozinhas: %.3f s\n", bench::Segundos(colunas));
  }
  programa.Form.reset();
  programa.Partida.reset();
  data::ConnectionParams p;
  p.database = Pasta + "/bench.fdb";
  auto conn = data::CreateConnection(p);
  conn->Open();
  const QString cru = ConsultaCrua(Linhas);
  const bench::TMedida crua = bench::MedeAqui([&] {
    auto st = conn->Prepare(cru);
    st->Execute();
    while (st->Fetch()) {
    }
  });
  data::ClientDataSet cds;
  const bench::TMedida conjunto = bench::MedeAqui([&] { data::Provider(conn.get()).Fill(cds, cru, data::Params{}); });
  std::printf("motor aquecido: busca crua %.3f s (%.3f s CPU); a mesma num conjunto de dados do cliente %.3f s "
              "(%.3f s CPU), %.2fx\n",
              crua.parede, crua.cpu, conjunto.parede, conjunto.cpu, conjunto.parede / crua.parede);
  return 0;
}

// The median over the runs of Valor(run); -1 when a run lacks it (Valor negative).
template <class F>
double Mediana(const std::vector<bench::TExecucao> &Execucoes, F &&Valor) {
  std::vector<double> v;
  for (const auto &e : Execucoes) {
    const double x = Valor(e);
    if (x < 0) return -1;
    v.push_back(x);
  }
  return bench::Mediana(v);
}

// A mark's time, in milliseconds since the process was made.
double MarcaMs(const std::vector<bench::TExecucao> &Execucoes, const char *Nome) {
  return Mediana(Execucoes, [&](const bench::TExecucao &e) {
    const double s = e.Marcada(Nome);
    return s < 0 ? -1 : s * 1000;
  });
}

// The minor page faults a run had taken at a mark.
double FaltasAte(const std::vector<bench::TExecucao> &Execucoes, const char *Nome) {
  return Mediana(Execucoes, [&](const bench::TExecucao &e) { return double(e.FaltasAte(Nome)); });
}

// The form's marks, in the order it reaches them, and how each is printed.
constexpr const char *kMarcasFormulario[][2] = {
    {"main", "main"}, {"aplicacao", "aplicacao"}, {"formulario", "formulario criado"},
    {"partida", "partida (conectado, modulos)"}, {"conectado", "pronto"}, {"arquivo", "arquivo"},
    {"executado", "executado"}, {"grade", "grade"}, {"fim", "fim (CSV gravado)"}};

// One line of the marks: their medians by Valor (ms, or faults).
template <class F>
void ImprimeMarcas(const char *Titulo, F &&Valor) {
  std::printf("  %s:", Titulo);
  for (size_t i = 0; i < std::size(kMarcasFormulario); ++i)
    std::printf("%s %s %.0f", i ? "," : "", kMarcasFormulario[i][1], Valor(kMarcasFormulario[i][0]));
  std::printf("\n");
}

}  // namespace

int main(int argc, char *argv[]) {
  if (argc >= 4 && std::strcmp(argv[1], "--formulario") == 0) return RodadaFormulario(argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int linhas = argc > 1 && argv[1][0] != '-' ? std::atoi(argv[1]) : 1000000;
  const int rodadas = argc > 2 && argv[2][0] != '-' ? std::max(1, std::atoi(argv[2])) : 7;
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
  bench::Grava(dir.path() + "/crua.sql", ConsultaCrua(linhas).toUtf8());

  const QString programa = QCoreApplication::applicationFilePath();
  const QString saida = dir.path() + "/rodada.txt";
  bool falhou = false;
  // Each comparison is one set of pairs with its marks, peak and figure, the name leading its lines.
  bench::SemEComCargaDeFundo("formulario de ponta a ponta / busca crua", [&](const QByteArray &Nome) {
    if (falhou) return;
    std::vector<bench::TExecucao> crua, form;
    const auto lado = [&](const QString &Programa, const QStringList &Args, std::vector<bench::TExecucao> &Todas) {
      bench::TExecucao e = bench::Roda(Programa, Args, saida);
      if (!e.ok || e.Marcada("fim") < 0) {
        std::printf("%s falhou:\n%s\n", qPrintable(Programa), e.saida.constData());
        e.ok = false;
      }
      Todas.push_back(e);
      return e.Medida();
    };
    std::printf("%s:\n", Nome.constData());
    const bench::TPares pares = bench::Pareia(
        rodadas,
        [&] { return lado(QStringLiteral(BUSCA_CRUA), {dir.path() + "/bench.fdb", dir.path() + "/crua.sql"}, crua); },
        [&] { return lado(programa, {"--formulario", dir.path(), QString::number(linhas)}, form); },
        [&](int i, const bench::TMedida &a, const bench::TMedida &b) {
          std::printf("par %d: busca crua %.3f s (%.3f s CPU), formulario %.3f s (%.3f s CPU, pico %.0f MB): %.2fx\n",
                      i + 1, a.parede, a.cpu, b.parede, b.cpu, b.picoMb, b.parede / a.parede);
        });
    if (pares.a.size() < size_t(rodadas)) {
      falhou = true;
      return;
    }
    std::printf("ultima rodada do formulario:\n%s", form.back().saida.constData());
    std::printf("%d linhas; medianas em ms desde o inicio do processo:\n", linhas);
    std::printf("  busca crua: conectado %.0f, fim %.0f\n", MarcaMs(crua, "conectado"), MarcaMs(crua, "fim"));
    ImprimeMarcas("formulario", [&](const char *m) { return MarcaMs(form, m); });
    std::printf("  faltas de pagina ate cada marca: busca crua conectado %.0f, fim %.0f\n", FaltasAte(crua, "conectado"),
                FaltasAte(crua, "fim"));
    ImprimeMarcas("formulario", [&](const char *m) { return FaltasAte(form, m); });
    bench::Relata(Nome.constData(), pares, 1.4);
    std::vector<double> pico;
    for (const auto &m : pares.b) pico.push_back(m.picoMb);
    std::printf("pico de memoria do formulario: %.0f MB (alvo < 300 MB)\n", bench::Mediana(pico));
  });
  return falhou ? 1 : 0;
}
