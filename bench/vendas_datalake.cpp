// The data lake's sold items of a date range against one select of the same lines: N invoices
// (default 2,000) of 10 part lines each, built by MontaSoldItemsFullDataLake (the records of every
// invoice, one invoice after the other), then the same lines read by one statement with their
// item and header. Prints wall and CPU times and their CPU ratio. Target: at most 3.
//
//   build/bench/bench_vendas_datalake [invoices]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "core/aplicacao/Aplicacao.h"
#include "core/conexao/SQLDataSet.h"
#include "core/conexao/udmConexao.h"
#include "modules/functions/udmFuncoesGerais.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DatabaseScripts.h"
#include "bench/support/Medidas.h"

namespace {

// Fills a throwaway database with invoices that all share one pattern, then runs two closures over
// it and compares what they cost. Semeia must finish before main sets up the application object
// and connects, since both measurements read only the rows it wrote. Tempo wraps each closure and
// hands back a TTempo, while the closures leave their sizes in variables of main so the printed
// line can show how much work was done. The company, branch and dates are literals repeated in the
// seed, the application settings and both reads, so a change to one has to be made in the others.
struct TTempo {
  double parede = 0, cpu = 0;
};

// Runs f once. The CPU figure is a difference of two process-wide readings, so work done by other
// threads in the meantime counts too: 1.25 s before and 1.75 s after give 0.50 s.
template <class F>
TTempo Tempo(F &&f) {
  QElapsedTimer t;
  t.start();
  const double cpu = bench::CpuSegundos();
  f();
  // Braced initialisers are evaluated left to right, so the wall clock is read before the second
  // CPU reading.
  return {bench::Segundos(t), bench::CpuSegundos() - cpu};
}

void Semeia(const QString &banco, int notas) {
  data::CreateDatabaseOptions opcoes;
  // The file lives in a temporary directory and is discarded after the run, so durability is not
  // needed.
  opcoes.forcedWrites = false;
  auto conn = data::CreateDatabaseFromScripts(banco, opcoes);
  // These texts are plain ASCII, which fromLatin1 requires; the item text below has an accent and
  // therefore goes through QStringLiteral.
  for (const char *c : {
           "insert into FAT_TIPO_TRANSACAO (TIPO_TRANSACAO, TIPO, SUBTIPO_TRANSACAO) values ('V01', 'S', 'N')",
           "insert into FAT_CODFISCAL_OPERACAO (EMPRESA, REVENDA, CODFISCAL_OPERACAO, CODIGO_LIVROFISCAL) values "
           "(1, 2, 1, 5405)",
           "insert into FAT_CLIENTE (CLIENTE, NOME, FISJUR) values (300, 'Joana', 'F')",
           "insert into FAT_PESSOA_FISICA (CLIENTE, CPF) values (300, '12345678901')",
       })
    conn->ExecuteDirect(QString::fromLatin1(c));
  conn->ExecuteDirect(QStringLiteral(
      "execute block as declare i integer = 1; begin while (i <= 10) do begin "
      "insert into PEC_ITEM_ESTOQUE (EMPRESA, ITEM_ESTOQUE, ITEM_ESTOQUE_PUB, ITEM_EDICAO, DES_ITEM_ESTOQUE, "
      "UNIDADE_MEDIDA, POSICAO_FISCAL, COD_EAN_GTIN) values (1, :i, 'P' || :i, 'E' || :i, 'Peça ' || :i, 'PC', "
      "'84212300', '789123456789' || :i); i = i + 1; end end"));
  // Line l of every invoice sells item l, so each line matches exactly one of the ten items above.
  // The default of 2,000 invoices yields 20,000 lines, each of 2 units at 50, total 100.
  conn->ExecuteDirect(QStringLiteral(
      "execute block as declare n integer = 1; declare l integer; begin while (n <= %1) do begin "
      "insert into CAC_CONTATO (EMPRESA, REVENDA, CONTATO, ORIGEM) values (1, 2, :n, 'P'); "
      "insert into FAT_MOVIMENTO_CAPA (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, SERIE_NOTA_FISCAL, TIPO_TRANSACAO, "
      "CONTADOR, CONTATO, CLIENTE, STATUS, CANCELAR, ENVIADO_DATALAKE, DTA_PROCESSAMENTO, DTA_ENTRADA_SAIDA, TIPO_NF, "
      "NFE_CHAVE_ACESSO, COD_MODELO_NF_USOFISCAL) values (1, 2, :n, '1', 'V01', 1, :n, 300, 'F', 'C', 'N', "
      "timestamp '2026-06-12 09:15:30', date '2026-06-12', 'E', 'CHAVE' || :n, '55'); l = 1; "
      "while (l <= 10) do begin insert into FAT_MOVIMENTO_ITEM (EMPRESA, REVENDA, NUMERO_NOTA_FISCAL, "
      "SERIE_NOTA_FISCAL, TIPO_TRANSACAO, CONTADOR, ORDEM, ITEM_ESTOQUE, CODFISCAL_OPERACAO, QUANTIDADE, "
      "VAL_TOTAL_NOTA_ITEM, VAL_DESCONTO, VAL_UNITARIO_ITEM_4CASAS) values (1, 2, :n, '1', 'V01', 1, :l, :l, 1, 2, "
      "100, 5, 50); l = l + 1; end n = n + 1; end end")
                          .arg(notas));
}

}  // namespace

int main(int argc, char *argv[]) {
  // Qt reads the platform when QApplication is constructed, so this has to come first; it lets the
  // run work without a display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int notas = argc > 1 ? std::atoi(argv[1]) : 2000;
  QTemporaryDir dir;
  const QString banco = dir.path() + QStringLiteral("/vendas.fdb");
  Semeia(banco, notas);

  TAplicacao apl;
  Aplicacao = &apl;
  apl.SetBancoDados(QStringLiteral("INTERBASE"));
  apl.SetDataBase(banco);
  apl.SetUsuario(7);
  apl.SetEmpresa(1);
  apl.SetRevenda(2);
  apl.SetMarca(QStringLiteral("VW"));
  apl.SetCNPJ(QStringLiteral("11222333000181"));
  TTempo registros, select;
  qsizetype tamanho = 0, linhas = 0;
  {
    TdmConexao dm;
    dm.AtribuiConexao();
    dm.Conecta();
    TdmGeral geral;
    TdmFuncoesGerais funcoes;
    registros = Tempo([&] {
      QString r;
      // The range encloses 12 June 2026, the date given to every seeded invoice.
      funcoes.Servidor().MontaSoldItemsFullDataLake(1, 2, runtime::EncodeDate(2026, 6, 1),
                                                    runtime::EncodeDate(2026, 6, 30), r);
      tamanho = r.size();
    });
    // The data set is created, opened, walked and destroyed inside the closure, so all of that is
    // timed.
    select = Tempo([&] {
      TSQLDataSet ds;
      ds.SQLConnection = &dm.SQLConnection;
      // No date filter is needed to cover the same lines, as every seeded invoice falls within the
      // range above.
      data::ClientDataSet &d = udmGeral::Abre(
          ds, QStringLiteral(
                  "select L.*, I.ITEM_EDICAO, I.DES_ITEM_ESTOQUE, I.POSICAO_FISCAL, I.COD_EAN_GTIN, M.CLIENTE, "
                  "M.DTA_PROCESSAMENTO, M.NFE_CHAVE_ACESSO from FAT_MOVIMENTO_ITEM L inner join FAT_MOVIMENTO_CAPA M "
                  "on M.EMPRESA = L.EMPRESA and M.REVENDA = L.REVENDA and M.NUMERO_NOTA_FISCAL = L.NUMERO_NOTA_FISCAL "
                  "and M.SERIE_NOTA_FISCAL = L.SERIE_NOTA_FISCAL and M.TIPO_TRANSACAO = L.TIPO_TRANSACAO and "
                  "M.CONTADOR = L.CONTADOR inner join PEC_ITEM_ESTOQUE I on I.EMPRESA = L.EMPRESA and "
                  "I.ITEM_ESTOQUE = L.ITEM_ESTOQUE where L.EMPRESA = 1 and L.REVENDA = 2"));
      // Visits every row; the count should be ten times the invoices, which shows the joins
      // neither dropped nor repeated a line.
      for (d.First(); !d.Eof(); d.Next()) ++linhas;
      ds.Close();
    });
  }
  // Cleared once the block above has destroyed the objects made in it, and before apl itself goes
  // out of scope.
  Aplicacao = nullptr;
  // The target is only printed: the exit code stays 0 whatever the ratio.
  std::printf("%d notas × 10 linhas: MontaSoldItemsFullDataLake %.2f s (CPU %.2f s, %lld caracteres), "
              "um select das %lld linhas %.2f s (CPU %.2f s), razão de CPU %.2f (alvo: no máximo 3)\n",
              notas, registros.parede, registros.cpu, static_cast<long long>(tamanho), static_cast<long long>(linhas),
              select.parede, select.cpu, registros.cpu / select.cpu);
  // This peak includes the seeding as well as both measurements.
  std::printf("pico de memória: %.0f MB\n", bench::PicoMemoriaMb());
  return 0;
}
