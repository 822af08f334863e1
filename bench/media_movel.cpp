// The moving weighted average of ICMS for every part of a dealership over one month against the
// raw work it cannot avoid: a month of N item lines (default 50,000) over P parts (default 2,000),
// entries and sales spread over the days, each part opening the month with stock. Measured in the
// same run, each in a transaction of its own: BuscaMediaImpostos without logs, then the raw fetch
// of its movement query (every column read) plus one prepared insert of each row it stored.
// Prints wall and CPU times and the CPU ratio. Target: at most 3.
//
//   build/bench/bench_media_movel [lines] [parts]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/Medidas.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/ContextoUnidade.h"
#include "modules/tax/MediaMovelPonderada.h"
#include "platform/data/Connection.h"
#include "platform/data/DatabaseScripts.h"
#include "platform/data/Transaction.h"
#include "platform/runtime/DateTime.h"

namespace {

// Builds a temporary database with one month of generated stock movement, times the moving-average
// calculation on it, then times a bare fetch and insert of the same volume. Between the two timed
// halves the calculated rows are copied into memory and deleted from their table, because the
// second half writes them back. The order is therefore fixed: calculate, copy and delete, then
// replay. Both halves use one connection, and the replay depends on the rows the calculation left
// behind.
struct TTempo {
  double parede = 0, cpu = 0;
};

// The braced return is evaluated left to right, so the wall clock is read before the last CPU
// reading. If f throws, the exception passes through and no timing is returned.
template <class F>
TTempo Tempo(F &&f) {
  QElapsedTimer t;
  t.start();
  const double cpu = bench::CpuSegundos();
  f();
  return {bench::Segundos(t), bench::CpuSegundos() - cpu};
}

// A stored row, as the raw insert writes it again.
struct TGuardada {
  int item = 0;
  // dia holds a date as a TDateTime double; the other four are the unit amounts in the order the
  // select below lists them.
  double dia = 0, op = 0, st = 0, base = 0, fcp = 0;
  QString historico;
};

}  // namespace

int main(int argc, char *argv[]) {
  // Qt picks its platform plugin while QApplication is constructed, so this must come first for
  // the benchmark to run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int linhas = argc > 1 ? std::atoi(argv[1]) : 50000;
  const int pecas = argc > 2 ? std::atoi(argv[2]) : 2000;
  // Lines per invoice. The default 50,000 lines make 5,000 invoices; the integer division below
  // drops a remainder, so 50,005 gives 5,000 as well.
  const int porNota = 10;
  QTemporaryDir dir;
  data::CreateDatabaseOptions opcoes;
  // Without forced writes the database does not wait for each page to reach the disk, which keeps
  // disk latency from swamping the timings.
  opcoes.forcedWrites = false;
  auto conn = data::CreateDatabaseFromScripts(dir.path() + QStringLiteral("/media.fdb"), opcoes);
  // E01 and S01 must match the codes the invoice generator below writes, and SP the state set on
  // the application object.
  for (const char *c : {"insert into GER_ESTADO (UF, USA_MEDIA_MOVEL_PONDERADA) values ('SP', 'S')",
                        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('E01', 'E', 'N')",
                        "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('S01', 'S', 'N')"})
    conn->ExecuteDirect(QString::fromLatin1(c));
  conn->ExecuteDirect(QStringLiteral(
      "execute block as declare i integer = 1; begin while (i <= %1) do begin "
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB) values (1, :i, 'P-' || :i); "
      "insert into PEC_ESTOQUEINICIAL (EMPRESA, REVENDA, ITEM_ESTOQUE, ANO, MES, QTD_CONTABIL) values (1, 2, :i, 2026, "
      "3, 20); i = i + 1; end end")
                          .arg(pecas));
  // One invoice in three is an entry; lines of an invoice are distinct parts, days 1 to 30.
  conn->ExecuteDirect(QStringLiteral(
      "execute block as declare n integer = 0; declare l integer; declare t varchar(5); begin "
      "while (n < %1) do begin t = iif(mod(n, 3) = 0, 'E01', 'S01'); "
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, STATUS, DTA_ENTRADA_SAIDA, FATOPERACAO) values (1, 2, :n, 'U', :t, 1, 'F', dateadd(mod(:n, 30) day to "
      "timestamp '2026-03-01 08:00'), :n); l = 0; while (l < %2) do begin "
      "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_ICMS, VAL_ICMS_RETIDO, VAL_BASE_ICM_RETIDO, VAL_FCP_ST, "
      "ORDEM_TRANSACAO) values (1, 2, :n, 'U', :t, 1, :l, mod(:n * 13 + :l * 211, %3) + 1, 1 + mod(:n + :l, 4), "
      "mod(:n, 7) * 1.5, mod(:l, 3) * 0.8, mod(:l, 3) * 8, mod(:n, 2) * 0.1, :n); l = l + 1; end n = n + 1; end end")
                          .arg(linhas / porNota)
                          .arg(porNota)
                          .arg(pecas));

  TAplicacao apl;
  apl.SetUFRevenda(QStringLiteral("SP"));
  TContextoUnidade ctx;
  ctx.Aplicacao = &apl;
  // Ownership moves here, so conn is null from now on and later code must go through c.
  std::unique_ptr<data::Connection> c = std::move(conn);
  const TDateTime dia = runtime::EncodeDate(2026, 3, 15);

  // 1 and 2 are the company and branch that the generated rows carry. Both dates are 15 March,
  // whereas the raw query below is given the whole month.
  const TTempo busca = Tempo([&] {
    data::InTransaction(*c, [&] { MediaMovelPonderada::BuscaMediaImpostos(ctx, *c, 1, 2, 0, dia, dia, {}); });
  });
  std::vector<TGuardada> guardadas;
  {
    // This copy is outside both timings. The surrounding block destroys the statement before the
    // raw half starts.
    auto st = c->Prepare(QStringLiteral("select ITEM_ESTOQUE, DTA_OPERACAO, VL_UNIT_ICMS_OP_ESTOQUE, "
                                        "VL_UNIT_ICMS_ST_ESTOQUE, VL_BASE_ICMS_ST_ESTOQUE, VL_UNIT_FCP_ICMS_ST_ESTOQUE, "
                                        "HISTORICO from EFD_MEDIA_MOVEL_PONDERADA"));
    data::InTransaction(*c, [&] {
      st->Execute();
      while (st->Fetch())
        guardadas.push_back({int(st->GetInt64(0)), st->GetDateTime(1), st->GetDouble(2), st->GetDouble(3),
                             st->GetDouble(4), st->GetDouble(5), QString::fromUtf8(st->GetText(6))});
      st->CloseCursor();
      // Empties the table so that the replay inserts into it without meeting the rows it is about
      // to write again.
      c->ExecuteDirect(QStringLiteral("delete from EFD_MEDIA_MOVEL_PONDERADA"));
    });
  }
  long long lidas = 0;
  const TTempo cru = Tempo([&] {
    data::InTransaction(*c, [&] {
      auto mov = c->Prepare(MediaMovelPonderada::ConsultaMovimento(false, QStringLiteral("INTERBASE")));
      mov->SetParam(QStringLiteral("EMPRESA"), 1);
      mov->SetParam(QStringLiteral("REVENDA"), 2);
      mov->SetParam(QStringLiteral("ANO"), 2026);
      mov->SetParam(QStringLiteral("MES"), 3);
      // Generated invoices run from 1 to 30 March at 08:00, so all of them lie between these two
      // bounds.
      mov->SetParam(QStringLiteral("INICIO"), runtime::EncodeDate(2026, 3, 1), data::FieldType::DateTime);
      mov->SetParam(QStringLiteral("FIM"), runtime::EncodeDate(2026, 4, 1), data::FieldType::DateTime);
      mov->Execute();
      // Adding up the text lengths gives every column read a visible use. Lengths are not
      // negative, so the test on soma further down prints nothing; it is there to consume the sum.
      double soma = 0;
      while (mov->Fetch()) {
        for (int i = 0; i < int(mov->Columns().size()); ++i)
          if (!mov->IsNull(i)) soma += mov->GetText(i).size();
        ++lidas;
      }
      mov->CloseCursor();
      // Prepared once and executed for each saved row, so the cost of parsing the SQL is not
      // repeated per row.
      auto ins = c->Prepare(QStringLiteral(
          "insert into EFD_MEDIA_MOVEL_PONDERADA (EMPRESA, REVENDA, ITEM_ESTOQUE, DTA_OPERACAO, VL_UNIT_ICMS_OP_ESTOQUE, "
          "VL_UNIT_ICMS_ST_ESTOQUE, VL_BASE_ICMS_ST_ESTOQUE, VL_UNIT_FCP_ICMS_ST_ESTOQUE, HISTORICO) values (1, 2, :ITEM, "
          ":DIA, :OP, :ST, :BASE, :FCP, :HISTORICO)"));
      for (const TGuardada &g : guardadas) {
        ins->SetParam(QStringLiteral("ITEM"), g.item);
        // The date and the amounts are all plain doubles, so the field type is what tells them
        // apart when they are bound.
        ins->SetParam(QStringLiteral("DIA"), g.dia, data::FieldType::Date);
        ins->SetParam(QStringLiteral("OP"), g.op, data::FieldType::Float);
        ins->SetParam(QStringLiteral("ST"), g.st, data::FieldType::Float);
        ins->SetParam(QStringLiteral("BASE"), g.base, data::FieldType::Float);
        ins->SetParam(QStringLiteral("FCP"), g.fcp, data::FieldType::Float);
        ins->SetParam(QStringLiteral("HISTORICO"), g.historico);
        ins->Execute();
      }
      if (soma < 0) std::printf("?");
    });
  });
  std::printf("%d linhas de nota, %d peças, %lld grupos de movimento, %zu médias gravadas\n", linhas, pecas, lidas,
              guardadas.size());
  // Both ratios divide the calculation by the raw work: 5 s against 2 s prints 2.50. Exceeding the
  // target does not change the exit code.
  std::printf("BuscaMediaImpostos: %.2f s (CPU %.2f s); consulta crua + inserção preparada: %.2f s (CPU %.2f s); "
              "razão de CPU %.2f, de parede %.2f (alvo: no máximo 3)\n",
              busca.parede, busca.cpu, cru.parede, cru.cpu, busca.cpu / cru.cpu, busca.parede / cru.parede);
  std::printf("pico de memória: %.0f MB\n", bench::PicoMemoriaMb());
  // Closed explicitly while the temporary directory that holds the database file still exists; dir
  // removes it when main returns.
  c->Close();
  Aplicacao = nullptr;
  return 0;
}
