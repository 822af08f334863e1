// The feature switches asked inside a loop, as the stock posting does: N questions (default
// 1,000,000) of one switch on an embedded database. Prints the time of the first question (one
// query), the time per cached question, and how many reads a fresh cache needs for 100 projects.
// Target: a cached question costs about a microsecond at most (a key and two dictionary lookups).
//
//   build/bench/bench_interruptores [questions]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "platform/data/DatabaseScripts.h"

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  const long perguntas = argc > 1 ? std::atol(argv[1]) : 1000000;
  QTemporaryDir dir;
  const QString banco = dir.path() + QStringLiteral("/bench.fdb");
  {
    data::CreateDatabaseOptions opcoes;
    opcoes.forcedWrites = false;
    auto conn = data::CreateDatabaseFromScripts(banco, opcoes);
    for (int p = 0; p < 100; ++p)
      conn->ExecuteDirect(QStringLiteral("insert into GER_PROJETOS (PROJETO, ATIVO, TIPO, SITUACAO, USUARIO, "
                                         "EMPRESA_REVENDA, MARCA) values ('P%1', 'S', 'P', 'L', '1,7,9', "
                                         "'\"1.1\",\"1.2\"', 'VW,GM')")
                              .arg(p, 3, 10, QChar(u'0')));
  }
  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetBancoDados(QStringLiteral("INTERBASE"));
  apl.SetDataBase(banco);
  apl.SetUsuario(7);
  apl.SetEmpresa(1);
  apl.SetRevenda(2);
  apl.SetMarca(QStringLiteral("GM"));
  TdmConexao dm;
  dm.AtribuiConexao();
  dm.Conecta();

  QElapsedTimer t;
  t.start();
  bool ativo = apl.ProjetoAtivo_GerProjeto(QStringLiteral("P050"), {}, false, false, QStringLiteral("P"), false);
  std::printf("primeira pergunta (uma consulta): %.3f ms\n", t.nsecsElapsed() / 1e6);

  t.restart();
  long sim = 0;
  for (long i = 0; i < perguntas; ++i)
    sim += apl.ProjetoAtivo_GerProjeto(QStringLiteral("P050"), {}, false, false, QStringLiteral("P"), false);
  std::printf("%ld perguntas guardadas: %.1f ns cada (%ld em vigor)\n", perguntas,
              double(t.nsecsElapsed()) / double(perguntas), sim);

  apl.RelerParametros_GERProjeto();
  ativo = true;
  t.restart();
  for (int p = 0; p < 100; ++p)
    ativo &= apl.ProjetoAtivo_GerProjetos(QStringLiteral("P%1").arg(p, 3, 10, QChar(u'0')));
  std::printf("100 projetos com o cache vazio: %.1f ms (%s)\n", t.nsecsElapsed() / 1e6, ativo ? "todos" : "nem todos");
  Aplicacao = nullptr;
  return 0;
}
