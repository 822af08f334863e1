// The contact distribution against the plain writer: N customers (default 2,000) distributed
// among 10 salesmen with daily quotas over a 120-day calendar, then the same number of contacts
// written one by one with the salesman given, on the same database emptied of contacts. Prints
// both times and their ratio. Target: the distribution costs at most 3 times the plain writes.
//
//   build/bench/bench_distribui_contatos [customers]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "modules/general/udmGeral.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/runtime/DateFormat.h"

// Builds a throwaway database, seeds it through a short-lived connection, then connects the
// application's own modules to it and times two passes through one server object. The first pass
// hands over all the customers in memory datasets in a single call; the second makes one call per
// customer. The order matters: the contacts of the first pass are deleted before the second
// starts, so both write to an emptied table.
int main(int argc, char *argv[]) {
  // The platform plugin is chosen while QApplication is constructed, so this has to come first. It
  // replaces any value already set.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Text that is not a number gives 0, which leaves both passes without customers.
  const int clientes = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int vendedores = 10;
  const TDateTime inicio = runtime::EncodeDate(2025, 6, 2);
  // Declared before the modules that connect, so it is destroyed after them and the folder
  // outlives their use of it.
  QTemporaryDir dir;
  const QString banco = dir.path() + QStringLiteral("/bench.fdb");
  {
    data::CreateDatabaseOptions opcoes;
    opcoes.forcedWrites = false;
    auto conn = data::CreateDatabaseFromScripts(banco, opcoes);
    // Both ends count: 131 days, from 2 June to 10 October 2025.
    for (int d = 0; d <= 130; ++d) {
      const TDateTime dia = inicio + d;
      const int dow = runtime::DayOfWeek(dia);
      conn->ExecuteDirect(QStringLiteral("insert into GER_CALENDARIO (EMPRESA, REVENDA, DTA_CALENDARIO, TIPO_DA_DATA) "
                                         "values (1, 2, '%1', '%2')")
                              .arg(runtime::FormatDateTime(QStringLiteral("yyyy-mm-dd"), dia),
                                   dow == 1 || dow == 7 ? QStringLiteral("F") : QStringLiteral("N")));
    }
    // Ten salesmen at 15 contacts make 150 a day, so 2,000 customers amount to 13 full days and
    // part of a 14th.
    for (int v = 1; v <= vendedores; ++v)
      conn->ExecuteDirect(QStringLiteral("insert into FAT_VENDEDOR (EMPRESA, REVENDA, VENDEDOR, USUARIO, DEPARTAMENTO, "
                                         "NRO_CONTATOS, FUNCAO, ATIVO) values (1, 2, %1, %2, 1, 15, 'V', 'S')")
                              .arg(v)
                              .arg(100 + v));
    conn->ExecuteDirect(QStringLiteral("insert into CAC_PARAMETRO (EMPRESA, REVENDA, UTILIZAR_NRO_CONTATOS) values "
                                       "(1, 2, 'S')"));
  }
  TAplicacao apl;
  // The global points at a local object, so it is cleared before main returns.
  Aplicacao = &apl;
  apl.SetBancoDados(QStringLiteral("INTERBASE"));
  apl.SetDataBase(banco);
  apl.SetUsuario(7);
  apl.SetEmpresa(1);
  apl.SetRevenda(2);
  apl.SetDataProcessamento(inicio);
  // Fixes the clock at 09:36 of the first day (0.4 x 24 h), whatever the arguments.
  apl.SetFonteDataHora([inicio](bool, bool) { return inicio + 0.4; });
  TdmConexao dm;
  dm.AtribuiConexao();
  dm.Conecta();
  TdmGeral geral;
  TdmGeralServer &s = geral.Servidor();

  data::ClientDataSet pClientes(QStringLiteral("cdsClientes")), venCliente(QStringLiteral("cdsVenCliente")),
      veiculos(QStringLiteral("cdsVeiculos"));
  pClientes.FieldDefs().Add(QStringLiteral("CLIENTE"), data::FieldType::Integer);
  pClientes.CreateDataSet();
  for (int c = 1; c <= clientes; ++c) pClientes.AppendRecord({c});
  for (const char *f : {"EMPRESA", "REVENDA", "VENDEDOR", "CLIENTE"})
    venCliente.FieldDefs().Add(QString::fromLatin1(f), data::FieldType::Integer);
  // Stays empty, as does veiculos: only the columns are supplied.
  venCliente.CreateDataSet();
  veiculos.FieldDefs().Add(QStringLiteral("CLIENTE"), data::FieldType::Integer);
  veiculos.CreateDataSet();
  udmGeral::TDistribuicao p;
  p.psLcOrigem = QStringLiteral("V");
  for (int v = 1; v <= vendedores; ++v) p.plstVendedorCampanha << QString::number(v);
  p.pDestino = QStringLiteral("A");
  p.pDataInicialContato = runtime::DateTimeToStr(inicio);

  QElapsedTimer t;
  t.start();
  s.DistribuiContatos(pClientes, venCliente, veiculos, p, nullptr);
  const double distribuicao = t.nsecsElapsed() / 1e6;
  std::printf("distribuição de %d clientes entre %d vendedores: %.1f ms\n", clientes, vendedores, distribuicao);

  // Runs outside both timings, since the timer restarts afterwards.
  dm.ExecutaDML(QStringLiteral("delete from CAC_CONTATO"));
  t.restart();
  // The remainder deals salesmen in turn: customer 10 gets 10, customer 11 gets 1 again.
  for (int c = 1; c <= clientes; ++c)
    s.GravaContatoCampanha(1, 2, c, 0, 1 + (c - 1) % vendedores, nullptr, {}, QStringLiteral("V"), 0, {}, -1, -1, 0, 0,
                           0, 0, 0, {}, p.pDataInicialContato, -1, -1, -1);
  const double gravacoes = t.nsecsElapsed() / 1e6;
  std::printf("%d gravações com o vendedor dado: %.1f ms\n", clientes, gravacoes);
  std::printf("razão distribuição / gravações: %.2f (alvo: no máximo 3)\n", distribuicao / gravacoes);
  Aplicacao = nullptr;
  return 0;
}
