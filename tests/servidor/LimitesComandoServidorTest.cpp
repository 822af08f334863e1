// The statement bounds before a shared server: a query file past them is refused by the desktop,
// so the server never parses it. Without them 25,000 AND terms (or 7,500 "||") took the server
// process down with every desktop's connection; each shape just under its bound runs, and the
// server serves the next query after every refusal. So did other spellings the guard once read
// otherwise than the engine (terms glued to a number, a q-literal holding an apostrophe), a
// SIMILAR TO pattern of 7,000 nested groups and a chain of 5,000 common table expressions. A
// sequence moved by a query file stays moved: that is refused as well.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "tests/servidor/InstalacaoServidor.h"
#include "tests/support/FormasComando.h"

namespace {

using testsupport::ComandoDeForma;
using testsupport::FormaComando;

struct Execucao {
  int codigo = -1;
  QString saida, erros;
};

// The query file of one SQL line (and the line break after it) run by the driver for dealership
// 1.1, its CSV written to csv.
Execucao ExportaArquivo(const testsupport::InstalacaoServidor &inst, const QString &sql, const QString &csv) {
  const QString arquivo = inst.pasta.filePath(QStringLiteral("consulta.sql"));
  QFile f(arquivo);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write("[USA_DATA]=N\r\n" + sql.toUtf8() + "\r\n");
  f.close();
  QFile::remove(csv);
  QProcess p;
  p.start(QStringLiteral(EXPORTA_DRIVER), {"--app-dir", inst.pasta.path(), "--file", arquivo, "--pairs", "1.1", "--csv", csv});
  EXPECT_TRUE(p.waitForFinished(120000));
  return Execucao{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                  QString::fromUtf8(p.readAllStandardError())};
}

TEST(LimitesComandoServidor, ComandoAlemDoLimiteNaoDerrubaOServidor) {
  testsupport::InstalacaoServidor inst;
  // The length bound through the installation file, the other bounds at their defaults.
  inst.Grava(QStringLiteral("qelvadi.conf"), "[Instalacao]\nSENHA_FIREBIRD_PADRAO=" + inst.servidor.Senha().toUtf8() +
                                                  "\nLIMITE_SQL_TAMANHO=100000\n");
  const QString csv = inst.pasta.filePath(QStringLiteral("saida.csv"));
  const auto Exporta = [&](const QString &sql) { return ExportaArquivo(inst, sql, csv); };
  struct Forma {
    const char *nome;
    FormaComando forma;
    int limite;
    const char *chave;
  } formas[] = {
      {"termos AND", FormaComando::Termos, 2000, "LIMITE_SQL_TERMOS"},
      {"parênteses", FormaComando::Parenteses, 200, "LIMITE_SQL_PROFUNDIDADE"},
      {"CASE aninhados", FormaComando::Case, 200, "LIMITE_SQL_PROFUNDIDADE"},
      {"subconsultas", FormaComando::Subconsultas, 64, "LIMITE_SQL_SUBCONSULTAS"},
      {"tamanho", FormaComando::Tamanho, 100000 - 2, "LIMITE_SQL_TAMANHO"},
      {"expressões de tabela", FormaComando::Ctes, 50, "LIMITE_SQL_CTES"},
      {"UNION", FormaComando::Unioes, 200, "LIMITE_SQL_UNIOES"},
      {"tabelas", FormaComando::Tabelas, 64, "LIMITE_SQL_TABELAS"},
      {"grupos do padrão", FormaComando::PadraoProfundidade, 100, "LIMITE_SQL_SIMILAR_PROFUNDIDADE"},
      {"tamanho do padrão", FormaComando::PadraoTamanho, 4000, "LIMITE_SQL_SIMILAR_TAMANHO"},
      {"repetições do padrão", FormaComando::PadraoRepeticoes, 2, "LIMITE_SQL_SIMILAR_REPETICOES"},
      {"ramos de CASE", FormaComando::ItensCase, 1000, "LIMITE_SQL_ITENS"},
      {"argumentos de DECODE", FormaComando::ItensDecode, 1000, "LIMITE_SQL_ITENS"},
      {"valores de IN", FormaComando::ItensIn, 1000, "LIMITE_SQL_ITENS"},
      {"colunas", FormaComando::ItensColunas, 1000, "LIMITE_SQL_ITENS"},
      {"parênteses numa soma", FormaComando::ParentesesSoma, 5000, "LIMITE_SQL_PARENTESES"},
      {"comparações", FormaComando::Comparacoes, 5000, "LIMITE_SQL_COMPARACOES"},
      {"cópias de IN", FormaComando::Copias, 100000, "LIMITE_SQL_COPIAS"},
      {"contagem do padrão", FormaComando::PadraoContagem, 2, "LIMITE_SQL_SIMILAR_REPETICOES"},
      {"cópias de WITH", FormaComando::CopiasCte, 100000, "LIMITE_SQL_COPIAS"},
      {"repetições no início do padrão", FormaComando::PadraoInicio, 0, "LIMITE_SQL_SIMILAR_INICIO"},
      {"cópias de colunas derivadas", FormaComando::CopiasDerivadas, 100000, "LIMITE_SQL_COPIAS"},
      {"itens de janelas", FormaComando::ItensJanelas, 1000, "LIMITE_SQL_JANELAS"},
  };
  for (const Forma &f : formas) {
    SCOPED_TRACE(f.nome);
    Execucao r = Exporta(ComandoDeForma(f.forma, f.limite));
    EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
    QFile saida(csv);
    ASSERT_TRUE(saida.open(QIODevice::ReadOnly)) << r.saida.toStdString();
    EXPECT_EQ(QString::fromUtf8(saida.readAll()).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts),
              QStringList({"\"UM\"", "\"1\""}));

    r = Exporta(ComandoDeForma(f.forma, f.limite + 1));
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.saida.startsWith(QStringLiteral("mtError: O comando sql não foi executado: "))) << r.saida.toStdString();
    EXPECT_TRUE(r.saida.contains(QLatin1String(f.chave))) << r.saida.toStdString();
    EXPECT_FALSE(QFile::exists(csv));
    EXPECT_EQ(inst.Numero(QStringLiteral("select count(*) from MOV_TESTE")), 0);
  }
  // The file of the report that took the server down (320 KB, under the default length bound):
  // refused for its terms, and the server goes on.
  inst.Grava(QStringLiteral("qelvadi.conf"), "[Instalacao]\nSENHA_FIREBIRD_PADRAO=" + inst.servidor.Senha().toUtf8() + "\n");
  const Execucao r = Exporta(ComandoDeForma(FormaComando::Termos, 40000));
  EXPECT_TRUE(r.saida.contains(QStringLiteral("LIMITE_SQL_TERMOS"))) << r.saida.toStdString();
  EXPECT_EQ(inst.Numero(QStringLiteral("select 7 from RDB$DATABASE")), 7);
  // Each refused with its message, nothing exported, and the server serves the next query.
  const auto Recusados = [&](const std::vector<testsupport::ComandoHostil> &comandos) {
    for (const testsupport::ComandoHostil &h : comandos) {
      SCOPED_TRACE(h.nome);
      const Execucao x = Exporta(h.sql);
      EXPECT_EQ(x.codigo, 1);
      EXPECT_TRUE(x.saida.contains(QString::fromUtf8(h.trecho))) << x.saida.toStdString();
      EXPECT_FALSE(QFile::exists(csv));
      EXPECT_EQ(inst.Numero(QStringLiteral("select 7 from RDB$DATABASE")), 7);
    }
  };
  // The spellings that took the server down or pinned it.
  Recusados(testsupport::ComandosHostis());
  // Without a query user the desktop reads as the owner, whom the database lets move a sequence
  // in a read-only transaction, for good.
  const QString valor = QStringLiteral("select gen_id(GEN_GER_FILA_DATALAKE, 0) from RDB$DATABASE");
  const long long antes = inst.Numero(valor);
  Recusados(testsupport::ComandosQueAlteram());
  EXPECT_EQ(inst.Numero(valor), antes);
}

// A stock item's price column is rewritten, before the statement goes to the engine, into a
// sub-select of the price tables with five comparisons: the bounds measure the statement that
// goes, not the one the file holds (one comparison).
TEST(LimitesComandoServidor, ComandoMedidoComoOMotorORecebe) {
  testsupport::InstalacaoServidor inst;
  const QString csv = inst.pasta.filePath(QStringLiteral("saida.csv"));
  const QString sql = QStringLiteral("select I.ITEM_ESTOQUE, I.PRECO_PUBLICO_ATUAL from PEC_ITEM_ESTOQUE I where I.EMPRESA = 1");
  const auto Limite = [&](int comparacoes) {
    inst.Grava(QStringLiteral("qelvadi.conf"), "[Instalacao]\nSENHA_FIREBIRD_PADRAO=" + inst.servidor.Senha().toUtf8() +
                                                    "\nLIMITE_SQL_COMPARACOES=" + QByteArray::number(comparacoes) + "\n");
  };
  Limite(6);
  Execucao r = ExportaArquivo(inst, sql, csv);
  EXPECT_EQ(r.saida, QStringLiteral("mtInformation: Nenhum dado encontrado para exportação.\n"));
  Limite(5);
  r = ExportaArquivo(inst, sql, csv);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_TRUE(r.saida.contains(QStringLiteral(" é 6 e o limite é 5 (LIMITE_SQL_COMPARACOES"))) << r.saida.toStdString();
  EXPECT_FALSE(QFile::exists(csv));
}

// A read-only query that builds blobs passes every bound on its text, and grew a server's database
// by gigabytes that stay taken after the rollback: past LIMITE_SQL_CRESCIMENTO_MB the desktop
// stops it, says so, exports nothing, and the server goes on with its file grown little.
TEST(LimitesComandoServidor, ConsultaQueFazOBancoCrescerEInterrompida) {
  testsupport::InstalacaoServidor inst;
  inst.Grava(QStringLiteral("qelvadi.conf"), "[Instalacao]\nSENHA_FIREBIRD_PADRAO=" + inst.servidor.Senha().toUtf8() +
                                                  "\nLIMITE_SQL_CRESCIMENTO_MB=8\n");
  const QString csv = inst.pasta.filePath(QStringLiteral("saida.csv"));
  const QString tamanho = QStringLiteral("select MON$PAGES * MON$PAGE_SIZE from MON$DATABASE");
  const long long antes = inst.Numero(tamanho);
  // For each of 400 rows forty joins over a blob of 8,000 characters: 2.8 GB in all.
  const QString sql =
      QStringLiteral("with recursive N (I) as (select 1 from RDB$DATABASE union all select I + 1 from N where I < 400) "
                     "select max(char_length(B") +
      QStringLiteral(" || B").repeated(40) +
      QStringLiteral(")) as TAMANHO from N cross join (select cast(lpad('', 8000, 'x') as blob sub_type text) as B "
                     "from RDB$DATABASE) as X");
  const Execucao r = ExportaArquivo(inst, sql, csv);
  EXPECT_EQ(r.codigo, 1);
  EXPECT_EQ(r.saida, QStringLiteral("mtError: A consulta foi interrompida: o banco de dados cresceu mais de 8 MB durante a "
                                    "leitura (LIMITE_SQL_CRESCIMENTO_MB em qelvadi.conf, seção [Instalacao]).\n"));
  EXPECT_FALSE(QFile::exists(csv));
  EXPECT_EQ(inst.Numero(QStringLiteral("select 7 from RDB$DATABASE")), 7);
  // The first look comes a second in; the whole query would take 2.8 GB.
  EXPECT_LT(inst.Numero(tamanho) - antes, 1024LL * 1024 * 1024);
}

// The growth watcher's own attachment refused by the server (a trigger on connect lets the query
// user in once): the query runs on unwatched to its whole result, which is exported.
TEST(LimitesComandoServidor, VigiaSemLigacaoPropriaDeixaAConsultaTerminar) {
  testsupport::InstalacaoServidor inst;
  inst.ComUsuarioDeConsulta("LIMITE_SQL_CRESCIMENTO_MB=8\n");
  {
    auto c = inst.Conecta();
    c->ExecuteDirect(QStringLiteral("create exception QELVADI_LIGACAO_RECUSADA 'ligação recusada pelo teste'"));
    c->ExecuteDirect(QStringLiteral("grant usage on exception QELVADI_LIGACAO_RECUSADA to public"));
    c->ExecuteDirect(QStringLiteral(
        "create trigger QELVADI_UMA_LIGACAO on connect as begin if (current_user = 'QELVADI_CONSULTA' and (select "
        "count(*) from MON$ATTACHMENTS where MON$USER = 'QELVADI_CONSULTA') > 1) then exception "
        "QELVADI_LIGACAO_RECUSADA; end"));
  }
  const long long tipos = inst.Numero(QStringLiteral("select count(*) from RDB$TYPES"));
  const QString csv = inst.pasta.filePath(QStringLiteral("saida.csv"));
  // Seconds of work on an idle machine, well past the watcher's first look (a second in).
  const Execucao r = ExportaArquivo(inst,
                                    QStringLiteral("select count(*) as N from RDB$TYPES A cross join RDB$TYPES B cross "
                                                   "join (select first 300 1 as X from RDB$TYPES) C cross join (select "
                                                   "first 2 1 as Y from RDB$TYPES) D"),
                                    csv);
  EXPECT_EQ(r.codigo, 0) << r.saida.toStdString();
  QFile saida(csv);
  ASSERT_TRUE(saida.open(QIODevice::ReadOnly)) << r.saida.toStdString();
  EXPECT_EQ(QString::fromUtf8(saida.readAll()).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts),
            QStringList({"\"N\"", QStringLiteral("\"%1\"").arg(tipos * tipos * std::min(tipos, 300LL) * 2)}));
  EXPECT_TRUE(r.erros.contains(QStringLiteral("Crescimento do banco de dados não vigiado durante a consulta: ")) &&
              r.erros.contains(QStringLiteral("ligação recusada pelo teste")))
      << r.erros.toStdString();
  EXPECT_EQ(inst.Numero(QStringLiteral("select 7 from RDB$DATABASE")), 7);
}

// The growth watcher's own attachment slow to open (a trigger on connect waits for a row the test
// keeps locked): the query ends two seconds in, its result is exported, and the driver's exit waits
// two seconds for the watcher still in the engine and then ends without it, with its own status
// (before, the result waited for the attachment; left running, the watcher crashed the exit).
TEST(LimitesComandoServidor, VigiaLentaParaLigarNaoSeguraOResultado) {
  testsupport::InstalacaoServidor inst;
  inst.ComUsuarioDeConsulta("LIMITE_SQL_CRESCIMENTO_MB=8\n");
  {
    auto c = inst.Conecta();
    c->ExecuteDirect(QStringLiteral("create table QELVADI_TRAVA (N integer)"));
    c->ExecuteDirect(QStringLiteral("insert into QELVADI_TRAVA values (0)"));
    c->ExecuteDirect(QStringLiteral("grant update, select on QELVADI_TRAVA to public"));
    c->ExecuteDirect(QStringLiteral(
        "create trigger QELVADI_LIGACAO_LENTA on connect as begin if (current_user = 'QELVADI_CONSULTA' and (select "
        "count(*) from MON$ATTACHMENTS where MON$USER = 'QELVADI_CONSULTA') > 1) then update QELVADI_TRAVA set N = N "
        "+ 1; end"));
    // Two seconds of the engine's own time, whatever the machine's speed.
    c->ExecuteDirect(QStringLiteral(
        "create procedure QELVADI_ESPERA (S integer) returns (N integer) as declare T timestamp; begin T = "
        "cast('now' as timestamp); while (datediff(millisecond from T to cast('now' as timestamp)) < S * 1000) do N "
        "= 0; N = S; suspend; end"));
    c->ExecuteDirect(QStringLiteral("grant execute on procedure QELVADI_ESPERA to public"));
  }
  // The row the trigger updates, held until the driver has ended.
  auto trava = inst.Conecta();
  trava->StartTransaction();
  trava->ExecuteDirect(QStringLiteral("update QELVADI_TRAVA set N = N + 1"));
  const QString arquivo = inst.pasta.filePath(QStringLiteral("consulta.sql"));
  {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[USA_DATA]=N\r\nselect N from QELVADI_ESPERA(2)\r\n");
  }
  const QString csv = inst.pasta.filePath(QStringLiteral("saida.csv"));
  QProcess p;
  p.start(QStringLiteral(EXPORTA_DRIVER), {"--app-dir", inst.pasta.path(), "--file", arquivo, "--pairs", "1.1", "--csv", csv});
  const bool terminou = p.waitForFinished(30000);
  trava->Rollback();
  if (!terminou) p.waitForFinished(60000);
  EXPECT_TRUE(terminou);
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
  QFile saida(csv);
  ASSERT_TRUE(saida.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(saida.readAll()).remove(QChar(0xFEFF)).split("\r\n", Qt::SkipEmptyParts),
            QStringList({"\"N\"", "\"2\""}));
  EXPECT_EQ(inst.Numero(QStringLiteral("select 7 from RDB$DATABASE")), 7);
}

}  // namespace
