// The versions load of the iCarros client (service 8) for one brand of N versions (default
// 20,000): into an empty table (all inserts) and again over the rows it wrote (all updates),
// against plain prepared inserts of the same rows, same run. Prints wall and CPU times and the
// CPU ratios (target: at most 3).
//
//   build/bench/bench_icarros_versoes [versions]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "bench/support/Medidas.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "core/icarros/MensagensCatalogo.h"
#include "modules/icarros/BibliotecaICarros.h"
#include "modules/icarros/ICarrosMetodos.h"
#include "platform/data/DatabaseScripts.h"

namespace {

// Drives the real client against a scratch database while a substitute library feeds it a prepared
// answer, then times a hand-written insert loop as the yardstick. The order of the steps carries
// the meaning: the first service call must find ICA_VERSAO empty, the second must find the rows of
// the first, and the table is emptied again before the plain inserts. Tempo measures each of the
// three steps. The ratios are only printed; they do not affect the exit code.
struct TTempo {
  double parede = 0, cpu = 0;
};

// Runs f once. Wall time well above CPU time means the step spent its time waiting rather than
// computing in this process.
template <class F>
TTempo Tempo(F &&f) {
  QElapsedTimer t;
  t.start();
  const double cpu = bench::CpuSegundos();
  f();
  return {bench::Segundos(t), bench::CpuSegundos() - cpu};
}

// Answers every versions call with the same list.
class BibliotecaVersoes final : public ICarros::TBibliotecaICarros {
 public:
  explicit BibliotecaVersoes(QByteArray r) : resposta_(std::move(r)) {}
  void Inicializa(int) override {}
  QByteArray Integra(int, const QByteArray &) override { return "{}"; }
  bool Versoes(QByteArray &Resposta, const QByteArray &) override {
    // QByteArray shares its data implicitly, so handing out the answer does not copy the text on
    // each call.
    Resposta = resposta_;
    return true;
  }
  void Finaliza() override {}

 private:
  QByteArray resposta_;
};

QByteArray Resposta(int n) {
  ICarros::TRetornoServico8Class r;
  for (int i = 1; i <= n; ++i) {
    auto v = std::make_unique<ICarros::TVersoesClass>();
    v->Id = i, v->MarcaId = 1, v->ModeloId = 1 + i % 300, v->AnoInicial = 2010 + i % 10, v->AnoFinal = 2024;
    // The apostrophe is a character that an SQL literal would need doubled. The plain inserts
    // carry a space in its place, which keeps the names equally long.
    v->Nome = QStringLiteral("VERSAO %1 1.0 FLEX D'ORO AUTOMATICO").arg(i);
    r.Versoes.push_back(std::move(v));
  }
  return r.AsJSON().toLatin1();
}

}  // namespace

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  const int n = argc > 1 ? std::atoi(argv[1]) : 20000;
  // Declared before conn, so it is destroyed after it: the connection is released before the
  // directory and the database in it are removed.
  QTemporaryDir dir;
  const QString banco = dir.path() + QStringLiteral("/versoes.fdb");
  data::CreateDatabaseOptions opcoes;
  // With forced writes off, the database leaves flushing to the operating system, which keeps
  // synchronous disk writes from dominating the wall times.
  opcoes.forcedWrites = false;
  auto conn = data::CreateDatabaseFromScripts(banco, opcoes);
  conn->ExecuteDirect(QStringLiteral("insert into GER_REVENDA (EMPRESA, REVENDA, CNPJ, UF, ID_NO_ICARROS) values "
                                     "(1, 2, '11222333000181', 'SP', 555)"));
  conn->ExecuteDirect(QStringLiteral("insert into ICA_MARCA (ID, NOME) values (1, 'MARCA - CARRO')"));
  const QByteArray resposta = Resposta(n);
  // The lambda holds resposta by reference, so resposta must outlive every use of the factory; the
  // factory is cleared before main returns.
  ICarros::CriaBibliotecaICarros = [&] { return std::make_unique<BibliotecaVersoes>(resposta); };

  TAplicacao apl;
  // The global points at a local object and has to be reset before apl goes out of scope.
  Aplicacao = &apl;
  apl.SetBancoDados(QStringLiteral("INTERBASE"));
  apl.SetDataBase(banco);
  apl.SetUsuario(7);
  apl.SetEmpresa(1);
  apl.SetRevenda(2);
  TTempo insercoes, atualizacoes, simples;
  {
    TdmConexao dm;
    dm.AtribuiConexao();
    dm.Conecta();
    ICarros::TICarrosMetodosClass cliente(false);
    insercoes = Tempo([&] { cliente.ICarrosServico8(dm.SQLConnection, 1, 2); });
    // Same arguments and same answer as the call above; only the contents of the table differ.
    atualizacoes = Tempo([&] { cliente.ICarrosServico8(dm.SQLConnection, 1, 2); });
  }
  {
    // Done outside the timed part, so the cost of deleting is not charged to the inserts that
    // reuse the same IDs.
    conn->ExecuteDirect(QStringLiteral("delete from ICA_VERSAO"));
    simples = Tempo([&] {
      // One transaction and one prepared statement serve all the rows, so the cost per row is just
      // setting six parameters and executing.
      conn->StartTransaction();
      auto st = conn->Prepare(QStringLiteral("insert into ICA_VERSAO (ID, NOME, ID_MARCA, ID_MODELO, ANO_INICIAL, "
                                             "ANO_FINAL) values (:ID, :NOME, :ID_MARCA, :ID_MODELO, :ANO_INICIAL, "
                                             ":ANO_FINAL)"));
      for (int i = 1; i <= n; ++i) {
        st->SetParam(QStringLiteral("ID"), i);
        st->SetParam(QStringLiteral("NOME"), QStringLiteral("VERSAO %1 1.0 FLEX D ORO AUTOMATICO").arg(i));
        st->SetParam(QStringLiteral("ID_MARCA"), 1);
        // Same formulas as in Resposta: row 301 gets model 2 here and initial year 2011 below.
        st->SetParam(QStringLiteral("ID_MODELO"), 1 + i % 300);
        st->SetParam(QStringLiteral("ANO_INICIAL"), 2010 + i % 10);
        st->SetParam(QStringLiteral("ANO_FINAL"), 2024);
        st->Execute();
      }
      conn->Commit();
    });
  }
  Aplicacao = nullptr;
  ICarros::CriaBibliotecaICarros = nullptr;
  std::printf("%d versões: tabela vazia %.2f s (CPU %.2f s), sobre as gravadas %.2f s (CPU %.2f s), "
              "inserções preparadas %.2f s (CPU %.2f s)\n",
              n, insercoes.parede, insercoes.cpu, atualizacoes.parede, atualizacoes.cpu, simples.parede, simples.cpu);
  // CPU time is compared because waiting on the disk would blur the ratio. For example, 1.2 s for
  // the client against 0.5 s for the plain inserts prints 2.40.
  std::printf("razão de CPU: inserções %.2f, atualizações %.2f (alvo: no máximo 3)\n", insercoes.cpu / simples.cpu,
              atualizacoes.cpu / simples.cpu);
  std::printf("pico de memória: %.0f MB\n", bench::PicoMemoriaMb());
  return 0;
}
