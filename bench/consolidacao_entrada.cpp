// The consolidation and the stock posting of in-state purchases against the raw work of writing
// their lines: an invoice of 100 and one of 1,000 distinct parts, each consolidated without
// recording (GravarDados false), posted to stock ("N") and its posting cancelled ("C"), each in a
// transaction of its own and measured in the same run as inserting the same item rows with one
// prepared statement in one transaction. Prints wall and CPU times, the CPU ratio of each step to
// the inserts, the ratio of the 1,000-part runs to the 100-part runs and the statements prepared
// per item. Targets: each step at most 60x the inserts; the 1,000-part runs at most 12x the
// 100-part runs.
//
//   build/bench/bench_consolidacao_entrada
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

#include "bench/support/Medidas.h"
#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/udmConexao.h"
#include "modules/ModulosServidor.h"
#include "modules/general/udmGeral.h"
#include "modules/stock/posting/udmPecaServer.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DatabaseScripts.h"

namespace {

// Wall and CPU seconds of one timed step. comandos counts the calls of the connection's trace
// hook, so it covers only statements going through the connection given to Tempo.
struct TTempo {
  double parede = 0, cpu = 0;
  long comandos = 0;  // statements prepared on the shared connection
};

// Runs f exactly once between two clock readings, so f must hold all that is to be charged to the
// step, its StartTransaction and Commit included.
template <class F>
TTempo Tempo(TSQLConnection &Conexao, F &&f) {
  TTempo r;
  // The hook holds a reference to the local r, which is why it is removed before returning: a
  // later statement on the same connection would otherwise count into an object that is gone.
  Conexao.OnTrace = [&r](const QString &) { ++r.comandos; };
  QElapsedTimer t;
  t.start();
  const double cpu = bench::CpuSegundos();
  f();
  r.parede = bench::Segundos(t);
  r.cpu = bench::CpuSegundos() - cpu;
  Conexao.OnTrace = nullptr;
  return r;
}

// Parts 1..1000, every one in stock; invoice 100 holds parts 1..100, invoice 1000 parts 1..1000,
// one unit of 10.00 each, taxed at 18 %.
void Semeia(const QString &Banco) {
  // The database sits in the temporary folder main creates and is discarded at the end, so giving
  // up synchronous page writes risks nothing worth keeping.
  data::CreateDatabaseOptions opcoes;
  opcoes.forcedWrites = false;
  auto conn = data::CreateDatabaseFromScripts(Banco, opcoes);
  for (const char *c : {
           "insert into FAT_TOLERANCIA (EMPRESA, REVENDA, TOLERA_ENTRADA) values (1, 2, 0.05)",
           "insert into PEC_PARAMETRO (EMPRESA, REVENDA, DIFERENCA_INFORMADO_CALCULADO) values (1, 2, 'I')",
           "insert into GER_REVENDA (EMPRESA, REVENDA, UF, PCT_PIS, PCT_COFINS, LUCRO_PRESUMIDO) values "
           "(1, 2, 'SP', 1.65, 7.6, 'N')",
           "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO, CALCULA_PIS_COFINS, "
           "CALCULA_PIS_COFINS_FPF) values ('E01', 'E', 'N', 'S', 'N')",
           "insert into GER_CODIGO_TRIBUTACAO (EMPRESA, CODIGO_TRIBUTACAO, OPERACAO_FISCAL, BASE_ICM, SUBSTITUICAO, "
           "BCRED_ISEN_OUT) values (1, 10, '1', 100, 'N', 'I')",
           "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, ALIQUOTA_ICMS, ARREDONDA_ICMS) "
           "values (1, 2, 1102, 18, 'S')",
           "execute block as declare i integer = 1; begin while (i <= 1000) do begin "
           "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, CODIGO_TRIBUTACAO_E, BASE_PIS, "
           "BASE_COFINS, POSICAO_FISCAL) values (1, :i, 'P' || :i, 10, 100, 100, '87083090'); "
           "insert into PEC_ITEM_RELACAO (EMPRESA, ITEM_ESTOQUE, ITEM_PUBLICO) values (1, :i, :i); "
           "insert into PEC_ITEM_REVENDA (EMPRESA, REVENDA, ITEM_ESTOQUE, QTD_CONTABIL, VAL_ESTOQUE, "
           "VAL_ESTOQUE_SEM_ICMSRET) values (1, 2, :i, 10, 100, 100); i = i + 1; end end",
       })
    conn->ExecuteDirect(QString::fromLatin1(c));
  // n is both the invoice number and its count of lines. The header totals must agree with the
  // lines inserted below: for n = 100, goods 100 x 10 = 1000 and ICMS 100 x 1.8 = 180.00, which is
  // 18 % of 1000.
  for (int n : {100, 1000}) {
    conn->ExecuteDirect(QStringLiteral(
                            "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, "
                            "TIPO_TRANSACAO, CONTADOR, STATUS, TOT_MERCADORIA, VALDESCONTO, TOT_IPI, CALCULAR_IPI, "
                            "TOT_QUANTIDADES, VAL_BASE_ICMS, VAL_ICMS) values (1, 2, %1, '1', 'E01', 0, 'A', %2, 0, 0, "
                            "'N', %1, %2, %3)")
                            .arg(n)
                            .arg(n * 10)
                            .arg(n * 1.8, 0, 'f', 2));
    // The single arg(n) fills both places of %1, the loop's bound and the invoice number. ORDEM
    // and ITEM_ESTOQUE take the same i, so no part repeats within an invoice.
    conn->ExecuteDirect(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                       "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
                                       "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, "
                                       "VAL_TOTAL_NOTA_ITEM, INDTOT, CODFISCAL_OPERACAO, CODTRIBUTACAO_ITEM, "
                                       "ALIQUOTA_ICMS) values (1, 2, %1, '1', 'E01', 0, :i, :i, 1, 10, 1, 1102, 10, "
                                       "18); i = i + 1; end end")
                            .arg(n));
  }
}

struct TRodada {
  TTempo insercao, consolidacao, postagem, cancelamento;
};

// Measures the four steps for invoice N, which Semeia must have created. The insertions come first
// as the yardstick. The posting has to precede its cancellation, since both act on the same
// invoice.
TRodada Roda(TdmConexao &Dm, TdmGeral &Geral, int N) {
  TSQLConnection &c = Dm.SQLConnection;
  TRodada r;
  r.insercao = Tempo(c, [&] {
    c.StartTransaction();
    // Prepared once, outside the loop, so each row costs only three parameters and an execution:
    // the cheapest form of the work the other steps are compared with.
    auto st = c.Prepare(QStringLiteral(
        "insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
        "CONTADOR, ORDEM, ITEM_ESTOQUE, QUANTIDADE, VAL_TOTAL_NOTA_ITEM, INDTOT, CODFISCAL_OPERACAO, "
        "CODTRIBUTACAO_ITEM, ALIQUOTA_ICMS) values (1, 2, :NOTA, '1', 'E01', 0, :ORDEM, :ITEM, 1, 10, 1, 1102, 10, "
        "18)"));
    for (int i = 1; i <= N; ++i) {
      // An invoice number of its own (100100 for N = 100, 101000 for N = 1000) keeps these rows
      // apart from the seeded invoices, so the steps that follow still find exactly N lines in
      // theirs.
      st->SetParam(QStringLiteral("NOTA"), 100000 + N);
      st->SetParam(QStringLiteral("ORDEM"), i);
      st->SetParam(QStringLiteral("ITEM"), i);
      st->Execute();
    }
    c.Commit();
  });
  r.consolidacao = Tempo(c, [&] {
    // The invoice is identified by a one-row dataset in memory holding just its key. Building it
    // is part of the measured time, but is a fixed cost that does not grow with N.
    data::ClientDataSet nota, vazio;
    for (const char *f : {"EMPRESA", "REVENDA", "NUMERO_NOTA_FISCAL", "CONTADOR"})
      nota.FieldDefs().Add(QString::fromLatin1(f), data::FieldType::Integer);
    nota.FieldDefs().Add(QStringLiteral("SERIE_NOTA_FISCAL"), data::FieldType::String, 5);
    nota.FieldDefs().Add(QStringLiteral("TIPO_TRANSACAO"), data::FieldType::String, 5);
    nota.CreateDataSet();
    // Values go by position, in the order the fields were added: the four integers first, then
    // series and transaction type.
    nota.AppendRecord({1, 2, N, 0, QStringLiteral("1"), QStringLiteral("E01")});
    bool erro = false;
    if (!Geral.Servidor().ValidaItensNotaEntrada(nota, vazio, false, false, false, false, false, 0, 0, false, false,
                                                 0, false, false, false, false, true, false, false, false, erro,
                                                 nullptr, false, true, 0))
      std::fprintf(stderr, "a consolidação de %d itens parou\n", N);
  });
  // Posting and cancelling take the same path and differ only in Operacao, so their times compare
  // directly. A nonzero result is reported on stderr with the module's message, and the step's
  // time is still returned.
  const auto posta = [&](const char *Operacao) {
    return Tempo(c, [&] {
      c.StartTransaction();
      TdmPecaServer &peca = ModulosServidor::Peca();
      if (peca.TransacionaNota(c, 1, 2, N, QStringLiteral("1"), QStringLiteral("E01"), 0, QStringLiteral("INTERBASE"),
                               QString::fromLatin1(Operacao), QStringLiteral("10/01/2026 10:00:00"), nullptr,
                               QStringLiteral("null"), true) != 0)
        std::fprintf(stderr, "a postagem %s de %d itens falhou: %s\n", Operacao, N,
                     qPrintable(peca.MsgErroTransacao));
      c.Commit();
    });
  };
  r.postagem = posta("N");
  r.cancelamento = posta("C");
  return r;
}

// The ratio uses CPU time, not wall time, so waiting does not distort it. For example, 0.60 s
// against 0.02 s of insertions prints 30.0x, and 250 statements for 100 items print 2.5 per item.
void Linha(const char *Passo, int N, const TTempo &t, const TTempo &Insercao) {
  std::printf("  %-26s %5d itens: %7.3f s (CPU %7.3f s), %6.1fx as inserções (alvo: no máximo 60), "
              "%5.1f comandos por item\n",
              Passo, N, t.parede, t.cpu, t.cpu / Insercao.cpu, double(t.comandos) / N);
}

}  // namespace

int main(int argc, char *argv[]) {
  // Must be set before QApplication is constructed, because Qt picks its platform plugin there;
  // this lets the benchmark run without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const QString banco = dir.path() + QStringLiteral("/entrada.fdb");
  Semeia(banco);

  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetBancoDados(QStringLiteral("INTERBASE"));
  apl.SetDataBase(banco);
  // Company 1, dealership 2 and state SP repeat the keys Semeia wrote; other values would not
  // match the seeded parameters, stock and invoices.
  apl.SetUsuario(7);
  apl.SetEmpresa(1);
  apl.SetRevenda(2);
  apl.SetUFRevenda(QStringLiteral("SP"));
  // The same day as the timestamp passed to the postings in Roda.
  apl.SetDataProcessamento(runtime::EncodeDate(2026, 1, 10));
  // Declared outside the block below so the results outlive the connection and modules that
  // produced them.
  TRodada cem, mil;
  {
    TdmConexao dm;
    dm.AtribuiConexao();
    dm.Conecta();
    TdmGeral geral;
    // The server modules are given dm's connection, so they are created once it is open and
    // released before dm is destroyed at the end of the block.
    ModulosServidor::Cria(dm.SQLConnection);
    cem = Roda(dm, geral, 100);
    mil = Roda(dm, geral, 1000);
    ModulosServidor::Libera();
  }
  // apl is a local of main, so the global pointer is cleared, but only after the block has
  // destroyed the objects that may still consult it.
  Aplicacao = nullptr;

  std::printf("Compras no estado de peças distintas (inserções: as mesmas linhas por um comando preparado)\n");
  for (const auto &[n, r] : {std::pair{100, &cem}, std::pair{1000, &mil}}) {
    std::printf("  %-26s %5d itens: %7.3f s (CPU %7.3f s)\n", "inserções", n, r->insercao.parede, r->insercao.cpu);
    Linha("consolidação sem gravar", n, r->consolidacao, r->insercao);
    Linha("postagem N", n, r->postagem, r->insercao);
    Linha("postagem C", n, r->cancelamento, r->insercao);
  }
  // Ten times the items costs about 10x when the work is linear, so 12 leaves a small margin,
  // while quadratic work would approach 100x.
  std::printf("1.000 contra 100 itens (alvo: no máximo 12): consolidação %.1fx, postagem N %.1fx, postagem C %.1fx\n",
              mil.consolidacao.cpu / cem.consolidacao.cpu, mil.postagem.cpu / cem.postagem.cpu,
              mil.cancelamento.cpu / cem.cancelamento.cpu);
  std::printf("pico de memória: %.0f MB\n", bench::PicoMemoriaMb());
  // The exit code does not reflect the targets or a failed step: those show only in the printed
  // ratios and on stderr.
  return 0;
}
