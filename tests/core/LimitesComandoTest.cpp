// The bounds of a statement from a query file, checked before the embedded engine sees it: each
// shape just under its bound runs on the engine, just over is refused with a message that names
// the bound; past the figures found by experiment (about 23,000 AND terms, 7,000 "||") the engine
// would crash the program, and 10,000 parentheses cost it 3.8 GB. Found the same way: a chain of
// 5,000 common table expressions or a SIMILAR TO pattern of 7,000 nested groups crashes it, a
// chain of 96 joined tables takes 6 s to prepare (255: 96 s), a pattern with three "%" takes
// minutes over 4,000 characters, and '(a|a)*b' doubles its time with each character. A searched
// CASE of 15,000 WHEN branches crashes it while preparing (10,000 as the statement is freed), and
// so do 20 CASE blocks of 900 branches each inside the one before: it chains the branches. MOD of
// -9223372036854775808 by -1 kills the process as it runs.
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <atomic>
#include <string>
#include <thread>
#include <gtest/gtest.h>

#include "core/conexao/LimitesComando.h"
#include "platform/data/FirebirdConnection.h"
#include "tests/core/ConexaoFixture.h"
#include "tests/support/FormasComando.h"

namespace {

using testsupport::ComandoDeForma;
using testsupport::FormaComando;

struct Forma {
  const char *nome;
  FormaComando forma;
  int limite;        // the default bound of this shape
  const char *chave;  // the installation key the message names
  const char *figura; // the statement's figure, just over, as the message writes it
};

const Forma kFormas[] = {
    {"termos AND", FormaComando::Termos, 2000, "LIMITE_SQL_TERMOS", "2.001"},
    {"parênteses", FormaComando::Parenteses, 200, "LIMITE_SQL_PROFUNDIDADE", "201"},
    {"CASE aninhados", FormaComando::Case, 200, "LIMITE_SQL_PROFUNDIDADE", "201"},
    {"subconsultas", FormaComando::Subconsultas, 64, "LIMITE_SQL_SUBCONSULTAS", "65"},
    {"tamanho", FormaComando::Tamanho, 1024 * 1024, "LIMITE_SQL_TAMANHO", "1.048.577"},
    {"expressões de tabela", FormaComando::Ctes, 50, "LIMITE_SQL_CTES", "51"},
    {"UNION", FormaComando::Unioes, 200, "LIMITE_SQL_UNIOES", "201"},
    {"tabelas", FormaComando::Tabelas, 64, "LIMITE_SQL_TABELAS", "65"},
    {"grupos do padrão", FormaComando::PadraoProfundidade, 100, "LIMITE_SQL_SIMILAR_PROFUNDIDADE", "101"},
    {"tamanho do padrão", FormaComando::PadraoTamanho, 4000, "LIMITE_SQL_SIMILAR_TAMANHO", "4.001"},
    {"repetições do padrão", FormaComando::PadraoRepeticoes, 2, "LIMITE_SQL_SIMILAR_REPETICOES", "3"},
    {"ramos de CASE", FormaComando::ItensCase, 1000, "LIMITE_SQL_ITENS", "1.001"},
    {"argumentos de DECODE", FormaComando::ItensDecode, 1000, "LIMITE_SQL_ITENS", "1.001"},
    {"valores de IN", FormaComando::ItensIn, 1000, "LIMITE_SQL_ITENS", "1.001"},
    {"colunas", FormaComando::ItensColunas, 1000, "LIMITE_SQL_ITENS", "1.001"},
    {"parênteses numa soma", FormaComando::ParentesesSoma, 5000, "LIMITE_SQL_PARENTESES", "5.001"},
    {"comparações", FormaComando::Comparacoes, 5000, "LIMITE_SQL_COMPARACOES", "5.001"},
    {"cópias de IN", FormaComando::Copias, 100000, "LIMITE_SQL_COPIAS", "100.001"},
    {"contagem do padrão", FormaComando::PadraoContagem, 2, "LIMITE_SQL_SIMILAR_REPETICOES", "3"},
    {"cópias de WITH", FormaComando::CopiasCte, 100000, "LIMITE_SQL_COPIAS", "100.001"},
    {"repetições no início do padrão", FormaComando::PadraoInicio, 0, "LIMITE_SQL_SIMILAR_INICIO", "1"},
    {"cópias de colunas derivadas", FormaComando::CopiasDerivadas, 100000, "LIMITE_SQL_COPIAS", "100.001"},
    {"itens de janelas", FormaComando::ItensJanelas, 1000, "LIMITE_SQL_JANELAS", "1.001"},
};

const QString kBase = QStringLiteral("select 1 as UM from RDB$DATABASE");

// Each refused before the engine saw it, with its message.
void Recusados(TdmConexao &dm, const std::vector<testsupport::ComandoHostil> &Comandos) {
  for (const testsupport::ComandoHostil &h : Comandos) {
    SCOPED_TRACE(h.nome);
    dm.cdsAux.SetCommandText(h.sql);
    try {
      dm.AbreSomenteLeitura(dm.cdsAux);
      ADD_FAILURE() << "o comando chegou ao motor";
    } catch (const LimitesComando::EComandoExcedeLimite &e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(h.trecho))) << e.Message().toStdString();
    }
    dm.cdsAux.Close();
  }
}

TEST_F(ConexaoBanco, ComandoNoLimiteRodaAlemDoLimiteNaoChegaAoMotor) {
  for (const Forma &f : kFormas) {
    SCOPED_TRACE(f.nome);
    dm.cdsAux.SetCommandText(ComandoDeForma(f.forma, f.limite));
    ASSERT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
    EXPECT_EQ(dm.cdsAux.RecordCount(), 1);
    EXPECT_EQ(dm.cdsAux.Fields(0).AsInteger(), 1);
    dm.cdsAux.Close();

    dm.cdsAux.SetCommandText(ComandoDeForma(f.forma, f.limite + 1));
    try {
      dm.AbreSomenteLeitura(dm.cdsAux);
      ADD_FAILURE() << "o comando além do limite chegou ao motor";
    } catch (const LimitesComando::EComandoExcedeLimite &e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(f.chave))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QStringLiteral(" é %1 e o limite é ").arg(QLatin1String(f.figura))))
          << e.Message().toStdString();
    }
    EXPECT_FALSE(dm.cdsAux.Active());
    EXPECT_FALSE(dm.ConexaoConsulta().InTransaction());
  }
  // What the file did to the engine (a segmentation fault) is now a refusal, and the
  // connection serves the next query.
  dm.cdsAux.SetCommandText(ComandoDeForma(FormaComando::Termos, 40000));
  EXPECT_THROW(dm.AbreSomenteLeitura(dm.cdsAux), LimitesComando::EComandoExcedeLimite);
  dm.cdsAux.SetCommandText(ComandoDeForma(FormaComando::Parenteses, 10000));
  EXPECT_THROW(dm.AbreSomenteLeitura(dm.cdsAux), LimitesComando::EComandoExcedeLimite);
  Recusados(dm, testsupport::ComandosHostis());
  dm.cdsAux.SetCommandText(QStringLiteral("select 2 from RDB$DATABASE"));
  dm.AbreSomenteLeitura(dm.cdsAux);
  EXPECT_EQ(dm.cdsAux.Fields(0).AsInteger(), 2);
  dm.cdsAux.Close();
  // MOD by a number as a query file writes it runs (-9223372036854775808 = -1317624576693539401 * 7 - 1).
  dm.cdsAux.SetCommandText(QStringLiteral("select mod(-9223372036854775808, 7), MOD(17, 5.0) from RDB$DATABASE"));
  dm.AbreSomenteLeitura(dm.cdsAux);
  EXPECT_EQ(dm.cdsAux.Fields(0).AsLargeInt(), -1);
  EXPECT_EQ(dm.cdsAux.Fields(1).AsLargeInt(), 2);
  dm.cdsAux.Close();
  // A REPLACE that keeps or shortens its text runs, over a BLOB as well.
  dm.cdsAux.SetCommandText(QStringLiteral("select replace(cast('1.234,50' as blob sub_type text), '.', ''), "
                                          "replace('R$ 1,00', 'R$', '$') from RDB$DATABASE"));
  dm.AbreSomenteLeitura(dm.cdsAux);
  EXPECT_EQ(dm.cdsAux.Fields(0).AsString(), QStringLiteral("1234,50"));
  EXPECT_EQ(dm.cdsAux.Fields(1).AsString(), QStringLiteral("$ 1,00"));
  dm.cdsAux.Close();
  // A join by USING within the bounds runs, and a PLAN's NATURAL is an access path, not a join.
  dm.cdsAux.SetCommandText(QStringLiteral("select count(*) from RDB$DATABASE D1 join RDB$DATABASE D2 using "
                                          "(RDB$RELATION_ID) plan join (D1 natural, D2 natural)"));
  dm.AbreSomenteLeitura(dm.cdsAux);
  EXPECT_EQ(dm.cdsAux.Fields(0).AsInteger(), 1);
  dm.cdsAux.Close();
  // A q-literal that holds an apostrophe is one literal, as the engine reads it.
  dm.cdsAux.SetCommandText(QStringLiteral("select 1 as A from RDB$DATABASE where q'{'}' <> 'x' and 1=1"));
  dm.AbreSomenteLeitura(dm.cdsAux);
  EXPECT_EQ(dm.cdsAux.RecordCount(), 1);
}

// "D.*" puts a copy of each column's expression in its place, as "D.X" does: 101 of them over a
// sum of 999 tokens make 99,900 copied tokens and run, 102 make 100,899 and are refused (two
// hundred over a column of 30,000 tokens took the engine 460 MB before it found the statement too
// large).
TEST_F(ConexaoBanco, ColunasLidasPorAsteriscoContamComoCopias) {
  const auto Comando = [](int Vezes) {
    return QStringLiteral("select D.*") + QStringLiteral(", D.*").repeated(Vezes - 1) + QStringLiteral(" from (select (1") +
           QStringLiteral(" + 0").repeated(498) + QStringLiteral(") as X from RDB$DATABASE) D");
  };
  dm.cdsAux.SetCommandText(Comando(101));
  ASSERT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
  EXPECT_EQ(dm.cdsAux.FieldCount(), 101);
  EXPECT_EQ(dm.cdsAux.Fields(100).AsInteger(), 1);
  dm.cdsAux.Close();
  dm.cdsAux.SetCommandText(Comando(102));
  try {
    dm.AbreSomenteLeitura(dm.cdsAux);
    ADD_FAILURE() << "o comando além do limite chegou ao motor";
  } catch (const LimitesComando::EComandoExcedeLimite &e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral(" é 100.899 e o limite é 100.000 (LIMITE_SQL_COPIAS")))
        << e.Message().toStdString();
  }
  EXPECT_FALSE(dm.cdsAux.Active());
}

// A query file only reads: without the installation's query user nothing but the guard stops a
// sequence or the session from changing for good, since the read-only transaction's rollback does
// not undo that. The reads of the same things run.
TEST_F(ConexaoBanco, ComandoQueAlteraGeradorOuSessaoNaoChegaAoMotor) {
  const QString valor = QStringLiteral("select gen_id(GEN_GER_FILA_DATALAKE, 0) from RDB$DATABASE");
  const qlonglong antes = Le(valor).toLongLong();
  Recusados(dm, testsupport::ComandosQueAlteram());
  EXPECT_EQ(Le(valor).toLongLong(), antes);
  dm.cdsAux.SetCommandText(valor + QStringLiteral(" where rdb$get_context('USER_SESSION', 'QELVADI_SONDA') is null"));
  ASSERT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
  ASSERT_EQ(dm.cdsAux.RecordCount(), 1);
  EXPECT_EQ(dm.cdsAux.Fields(0).AsLargeInt(), antes);
  dm.cdsAux.Close();
}

// LIST() and its kind build a blob in the database file that no setting bounds: none by default,
// and as many as the installation allows.
TEST_F(ConexaoBanco, ListaSoComoAInstalacaoPermite) {
  dm.cdsAux.SetCommandText(ComandoDeForma(FormaComando::Listas, 1));
  EXPECT_THROW(dm.AbreSomenteLeitura(dm.cdsAux), LimitesComando::EComandoExcedeLimite);
  qputenv("QELVADI_LIMITE_SQL_LISTAS", "1");
  ASSERT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
  EXPECT_EQ(dm.cdsAux.Fields(0).AsInteger(), 1);
  dm.cdsAux.Close();
  dm.cdsAux.SetCommandText(ComandoDeForma(FormaComando::Listas, 2));
  try {
    dm.AbreSomenteLeitura(dm.cdsAux);
    ADD_FAILURE() << "duas LIST com o limite 1";
  } catch (const LimitesComando::EComandoExcedeLimite &e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral(" é 2 e o limite é 1 (LIMITE_SQL_LISTAS"))) << e.Message().toStdString();
  }
  qunsetenv("QELVADI_LIMITE_SQL_LISTAS");
}

// A sequence advances and a session variable stays set whatever becomes of the query's read-only
// transaction: the calls that do so are refused however they are spelled, at the character where
// they start, and only in the code; what only reads passes.
TEST(LimitesComando, ChamadaQueAlteraGeradorOuSessao) {
  const struct {
    const char *sql;
    int caractere;  // where the refusal says the call starts; 0: passes
  } casos[] = {
      {"select gen_id(G, 1) from T", 8},
      {"select GEN_ID /* passo */ ( \"G\" , -1 ) from T", 8},
      {"select Gen_Id(G, 0 + 1) from T", 8},
      {"select gen_id(G, 1 - 1) from T", 8},
      {"select gen_id(G, 0.5) from T", 8},
      {"select gen_id(G) from T", 8},
      {"select next value for G from T", 8},
      {"select Next/**/Value--\r\nFOR \"G\" from T", 8},
      {"select rdb$set_context('USER_SESSION', 'X', '1') from T", 8},
      {"select 1 from T where RDB$Set_Context ('USER_TRANSACTION', 'X', '1') = 0", 23},
      {"select gen_id(G, 0), gen_id(G, 2) from T", 22},
      {"select gen_id(G, 0) from T", 0},
      {"select GEN_ID(\"G\", 00) from T", 0},
      {"select rdb$get_context('SYSTEM', 'DB_NAME') from T", 0},
      {"select 'gen_id(G, 1)', 'next value for G' from T -- rdb$set_context(1)", 0},
      {"select \"GEN_ID\" from T /* next value for G */", 0},
      {"select NEXT, VALUE from T", 0},
  };
  for (const auto &c : casos) {
    for (const data::SqlDialect d : {data::SqlDialect::Firebird, data::SqlDialect::SqlServer}) {
      const QString m = LimitesComando::Excede(QString::fromUtf8(c.sql), {}, d);
      if (c.caractere == 0) EXPECT_EQ(m, QString()) << c.sql;
      else
        EXPECT_TRUE(m.startsWith(QStringLiteral("O comando sql não foi executado: a partir do caractere %1 há GEN_ID")
                                     .arg(c.caractere)))
            << c.sql << " | " << m.toStdString();
    }
  }
  // Oracle advances a sequence by its NEXTVAL as Firebird does by NEXT VALUE FOR; elsewhere the
  // word is a column's name like any other.
  const struct {
    const char *sql;
    int caractere;  // on Oracle; 0: passes
  } oracle[] = {
      {"select seq.nextval from dual", 8},
      {"select 1 from dual where Dono . \"SEQ\" /* x */ . NextVal > 0", 33},
      {"select s.\"NEXTVAL\" from dual", 8},
      {"select s.nextval@ligacao from dual", 8},
      {"select 1 + (select max(s.NEXTVAL) from dual) from dual", 24},
      {"select seq.currval, t.nextval_x, t.\"nextval\" from dual t", 0},
      {"select 'seq.nextval' from dual -- s.nextval", 0},
  };
  for (const auto &c : oracle) {
    const QString m = LimitesComando::Excede(QString::fromUtf8(c.sql), {}, data::SqlDialect::Oracle);
    if (c.caractere == 0) EXPECT_EQ(m, QString()) << c.sql;
    else
      EXPECT_TRUE(m.startsWith(QStringLiteral("O comando sql não foi executado: a partir do caractere %1 há GEN_ID")
                                   .arg(c.caractere)) &&
                  m.contains(QStringLiteral("NEXTVAL")))
          << c.sql << " | " << m.toStdString();
    for (const data::SqlDialect d : {data::SqlDialect::Firebird, data::SqlDialect::SqlServer})
      EXPECT_FALSE(LimitesComando::Excede(QString::fromUtf8(c.sql), {}, d).contains(QStringLiteral("GEN_ID"))) << c.sql;
  }
}

// Each case refused with the message that starts with Inicio and the character where the refused
// call starts (caractere), or passing (caractere 0), on Firebird.
struct CasoChamada {
  const char *sql;
  int caractere;  // 0: passes
};
void ConfereChamadas(std::initializer_list<CasoChamada> Casos, const char *Inicio) {
  for (const CasoChamada &c : Casos) {
    const QString m = LimitesComando::Excede(QString::fromUtf8(c.sql), {});
    if (c.caractere == 0) EXPECT_EQ(m, QString()) << c.sql;
    else
      EXPECT_TRUE(m.startsWith(QStringLiteral("O comando sql não foi executado: a partir do caractere %1 %2")
                                   .arg(c.caractere)
                                   .arg(QString::fromUtf8(Inicio))))
          << c.sql << " | " << m.toStdString();
  }
}

// MOD's divisor must be one unsigned decimal number on Firebird: -1 however written, or anything
// that may hold it, is refused where its MOD starts. Other kinds divide as they do.
TEST(LimitesComando, ModCujoDivisorPodeSerMenosUm) {
  ConfereChamadas(
      {
      {"select mod(A, 7) from T", 0},
      {"select MOD /* x */ ( A , 7.5e0 /* y */ ) from T", 0},
      {"select mod((select B from T), 2), mod(f(A, -1), 3) from T", 0},
      {"select 'mod(A, -1)' from T -- mod(A, -1)", 0},
      {"select mod(A, -1) from T", 8},
      {"select Mod(A, 0xFFFFFFFFFFFFFFFF) from T", 8},
      {"select mod(A, B) from T", 8},
      {"select mod(A, (7)) from T", 8},
      {"select mod(A, cast(-1 as smallint)) from T", 8},
      {"select mod(A) from T", 8},
      {"select mod(A, 7, 8) from T", 8},
      {"select mod(mod(A, -1), 7) from T", 12},
      {"select mod(A, 2), mod(A, 1 - 2) from T", 19},
      },
      "há MOD cujo divisor não é um número sem sinal");
  EXPECT_EQ(LimitesComando::Excede(QStringLiteral("select mod(A, -1) from T"), {}, data::SqlDialect::SqlServer), QString());
}

// RPAD and LPAD of a BLOB build one of the length asked in the database file, for good: on Firebird
// the length must be one unsigned number up to the longest VARCHAR, 32,765, as text is padded.
TEST(LimitesComando, PreenchimentoDeTamanhoNaoLiteral) {
  ConfereChamadas(
      {
      {"select lpad(NUMERO, 10, '0'), rpad(NOME, 32765) from T", 0},
      {"select RPad /* x */ ( cast(NOME as blob) , 00032765 , ' ' ) from T", 0},
      {"select 'rpad(A, 100000000)' from T -- lpad(A, B)", 0},
      {"select rpad(cast('' as blob sub_type text), 100000000, 'a') from T", 8},
      {"select lpad(A, 32766) from T", 8},
      {"select rpad(A, B, ' ') from T", 8},
      {"select rpad(A, 10 * 10) from T", 8},
      {"select rpad(A, 10.0) from T", 8},
      {"select rpad(A, 0x7FFF) from T", 8},
      {"select rpad(A, 99999999999999999999) from T", 8},
      {"select rpad(A) from T", 8},
      {"select lpad(rpad(A, 10), (select max(N) from T)) from T", 8},
      {"select 1 from T where lpad(rpad(A, 1000000), 10) = ''", 28},
      },
      "há RPAD ou LPAD cujo tamanho não é um número sem sinal até 32.765");
  EXPECT_EQ(LimitesComando::Excede(QStringLiteral("select rpad(A, B) from T"), {}, data::SqlDialect::Oracle), QString());
}

// REPLACE of a BLOB writes its result in the database file and the engine does not stop it when
// asked: on Firebird no REPLACE may lengthen its text. The new text is one literal (its character
// set's introducer allowed) no longer than the text searched for, or of one character when that is
// no literal; what only shortens or keeps the length passes.
TEST(LimitesComando, TrocaQueAumentaOTexto) {
  ConfereChamadas(
      {
      {"select replace(CPF, '.', ''), replace(NOME, 'Ç', 'C'), Replace(X, 'LTDA', 'ME') from T", 0},
      {"select replace(OBS, ascii_char(13) || ascii_char(10), ' '), replace(X, '', '') from T", 0},
      {"select REPLACE /* x */ ( X , _UTF8 'ab' , q'{c'}' ) from T", 0},
      {"select replace(X, A.B, '') from T where 'replace(X, ''a'', ''bb'')' = '' -- replace(X, 'a', 'bb')", 0},
      {"select replace(X, 'a', 'bb') from T", 8},
      {"select replace(X, '', 'b') from T", 0},
      {"select replace(X, '', 'bb') from T", 8},
      {"select replace(cast(X as blob sub_type text), 'a', rpad('', 32765, 'b')) from T", 8},
      {"select replace(X, ascii_char(97), 'bb') from T", 8},
      {"select replace(X, 'a', Y) from T", 8},
      {"select replace(X, 'a', 'b' || 'b') from T", 8},
      {"select replace(X, 'a', x'6262') from T", 8},
      {"select replace(X, 'a') from T", 8},
      {"select replace(X, 'a', 'b', 'c') from T", 8},
      {"select 1 from T where replace(replace(X, 'a', 'b'), 'b', 'cc') = ''", 23},
      },
      "há REPLACE cujo texto novo não é um literal do tamanho do texto procurado ou menor");
  EXPECT_EQ(LimitesComando::Excede(QStringLiteral("select replace(X, 'a', Y) from T"), {}, data::SqlDialect::SqlServer),
            QString());
}

// A NATURAL JOIN compares every column of the same name on both sides, comparisons the statement
// does not write: on Firebird it is refused where it starts, however spelled; NATURAL as a PLAN's
// access path, or a name, passes. A USING list counts as the comparisons and ANDs it stands for.
TEST(LimitesComando, JuncaoNaturalEUsing) {
  ConfereChamadas(
      {
      {"select 1 from A join B using (X) plan join (A natural, B index (PK_B))", 0},
      {"select \"NATURAL\".X from A \"NATURAL\" join B on 1 = 1 where 'natural join' <> '' -- natural join", 0},
      {"select 1 from A natural join B", 17},
      {"select 1 from A Natural /* x */ Left\nOuter Join B", 17},
      {"select 1 from A join B on 1 = 1 natural inner join C", 33},
      {"select 1 from (select 1 as X from A natural right join B) D natural full outer join E", 37},
      },
      "há NATURAL JOIN, que compara cada coluna de mesmo nome");
  EXPECT_EQ(LimitesComando::Excede(QStringLiteral("select 1 from A natural join B"), {}, data::SqlDialect::Oracle),
            QString());
  // 64 tables each joined on 33 columns by USING: 63 * 32 ANDs, over the terms' bound, as the same
  // conditions after ON are.
  QString colunas = QStringLiteral("C1");
  for (int i = 2; i <= 33; ++i) colunas += QStringLiteral(", C%1").arg(i);
  QString juncoes = QStringLiteral("select 1 from T T1");
  for (int i = 2; i <= 64; ++i) juncoes += QStringLiteral(" join T T%1 using (%2)").arg(i).arg(colunas);
  const QString m = LimitesComando::Excede(juncoes, {});
  EXPECT_TRUE(m.contains(QStringLiteral(" é 2.016 e o limite é 2.000 (LIMITE_SQL_TERMOS"))) << m.toStdString();
  const LimitesComando::TLimites l{.Comparacoes = 3};
  const QString usando = QStringLiteral("select 1 from A join B using (X, Y) join C Using /* x */ (X, \"Z\")");
  EXPECT_TRUE(
      LimitesComando::Excede(usando, l).contains(QStringLiteral(" é 4 e o limite é 3 (LIMITE_SQL_COMPARACOES")));
}

// The guard reads the statement as the engine of its database kind: the same text is one literal
// on Firebird and a literal, code and another literal elsewhere; a text the engine would not read
// is refused, with where it starts.
TEST(LimitesComando, LeituraPorTipoDeBanco) {
  const LimitesComando::TLimites l{.Termos = 1};
  const QString q = kBase + " where q'{'}' = 'x' and 1 = 1 and 'x' = q'{'}'";
  EXPECT_TRUE(LimitesComando::Excede(q, l, data::SqlDialect::Firebird).contains("LIMITE_SQL_TERMOS"));
  EXPECT_TRUE(LimitesComando::Excede(q, l, data::SqlDialect::Oracle).contains("LIMITE_SQL_TERMOS"));
  EXPECT_TRUE(LimitesComando::Excede(q, l, data::SqlDialect::SqlServer).isEmpty());
  EXPECT_TRUE(LimitesComando::Excede(q, l).contains("LIMITE_SQL_TERMOS")) << "Firebird by default";
  const QString colchetes = kBase + " where [a'b] = 1 and 1 = 1 and 'x' = 'x'";
  EXPECT_TRUE(LimitesComando::Excede(colchetes, l, data::SqlDialect::SqlServer).contains("LIMITE_SQL_TERMOS"));
  for (const char *aberto : {"select 'a", "select q'{a}", "select \"a from T", "select /* x"}) {
    const QString m = LimitesComando::Excede(QString::fromUtf8(aberto), {});
    EXPECT_TRUE(m.startsWith(QStringLiteral("O comando sql não foi executado: a partir do caractere 8 há um literal")))
        << aberto << ": " << m.toStdString();
  }
}

// The repetitions before SUBSTRING's first marker: none by default, as many as the installation
// allows; a value that is not a whole number, or below 0, keeps none.
TEST(LimitesComando, RepeticoesNoInicioDoPadraoComoAInstalacaoPermite) {
  struct Caso {
    const char *valor;
    int inicio;
  } casos[] = {{"", 0}, {"0", 0}, {"-1", 0}, {"um", 0}, {"1", 1}, {" 3 ", 3}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.valor);
    qputenv("QELVADI_LIMITE_SQL_SIMILAR_INICIO", c.valor);
    LimitesComando::TLimites l = LimitesComando::DaInstalacao();
    EXPECT_EQ(l.PadraoInicio, c.inicio);
    l.PadraoRepeticoes = 10;
    EXPECT_TRUE(LimitesComando::Excede(ComandoDeForma(FormaComando::PadraoInicio, c.inicio), l).isEmpty());
    EXPECT_TRUE(LimitesComando::Excede(ComandoDeForma(FormaComando::PadraoInicio, c.inicio + 1), l)
                    .contains(QStringLiteral(" é %1 e o limite é %2 (LIMITE_SQL_SIMILAR_INICIO").arg(c.inicio + 1).arg(c.inicio)));
  }
  qunsetenv("QELVADI_LIMITE_SQL_SIMILAR_INICIO");
  // Repetitions after the marker, with a top, escaped, in a class, or written in a literal or a
  // comment cost the engine no more than elsewhere.
  for (const char *livre :
       {"select substring(X similar '#\"a%#\"%' escape '#') from T",
        "select substring(X similar 'a?b{1,2}#%[%*+]#\"a#\"b' escape '#') from T",
        "select 'substring(X similar ''%#\"a#\"b'' escape ''#'')' from T /* substring(X similar '%#\"' escape '#') */"}) {
    SCOPED_TRACE(livre);
    EXPECT_TRUE(LimitesComando::Excede(QString::fromUtf8(livre), {}).isEmpty());
  }
}

// Each bound is an installation value; one that is not a whole number above 0 keeps the default.
TEST(LimitesComando, ValoresDaInstalacao) {
  struct Caso {
    const char *valor;
    int termos;
  } casos[] = {{"10", 10}, {" 15 ", 15}, {"0", 2000}, {"-3", 2000}, {"dez", 2000}, {"", 2000},
               {"99999999999", 2000}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.valor);
    qputenv("QELVADI_LIMITE_SQL_TERMOS", c.valor);
    const LimitesComando::TLimites l = LimitesComando::DaInstalacao();
    EXPECT_EQ(l.Termos, c.termos);
    EXPECT_TRUE(LimitesComando::Excede(ComandoDeForma(FormaComando::Termos, c.termos), l).isEmpty());
    EXPECT_FALSE(LimitesComando::Excede(ComandoDeForma(FormaComando::Termos, c.termos + 1), l).isEmpty());
  }
  qunsetenv("QELVADI_LIMITE_SQL_TERMOS");
  qputenv("QELVADI_LIMITE_SQL_TAMANHO", "100");
  qputenv("QELVADI_LIMITE_SQL_PROFUNDIDADE", "3");
  qputenv("QELVADI_LIMITE_SQL_SUBCONSULTAS", "1");
  const struct {
    const char *chave, *valor;
  } outros[] = {{"LIMITE_SQL_CTES", "4"},          {"LIMITE_SQL_UNIOES", "5"},
                {"LIMITE_SQL_TABELAS", "6"},       {"LIMITE_SQL_LISTAS", "0"},
                {"LIMITE_SQL_ITENS", "10"},       {"LIMITE_SQL_PARENTESES", "11"},
                {"LIMITE_SQL_SIMILAR_PROFUNDIDADE", "7"}, {"LIMITE_SQL_SIMILAR_TAMANHO", "8"},
                {"LIMITE_SQL_SIMILAR_REPETICOES", "9"}, {"LIMITE_SQL_COMPARACOES", "12"},
                {"LIMITE_SQL_COPIAS", "13"},       {"LIMITE_SQL_JANELAS", "14"}};
  for (const auto &o : outros) qputenv(QByteArray("QELVADI_") + o.chave, o.valor);
  const LimitesComando::TLimites l = LimitesComando::DaInstalacao();
  EXPECT_EQ(l.Tamanho, 100);
  EXPECT_EQ(l.Profundidade, 3);
  EXPECT_EQ(l.Subconsultas, 1);
  EXPECT_EQ(l.Ctes, 4);
  EXPECT_EQ(l.Unioes, 5);
  EXPECT_EQ(l.Tabelas, 6);
  EXPECT_EQ(l.Itens, 10);
  EXPECT_EQ(l.Parenteses, 11);
  EXPECT_EQ(l.Listas, 0);
  EXPECT_EQ(l.PadraoProfundidade, 7);
  EXPECT_EQ(l.PadraoTamanho, 8);
  EXPECT_EQ(l.PadraoRepeticoes, 9);
  EXPECT_EQ(l.Comparacoes, 12);
  EXPECT_EQ(l.Copias, 13);
  EXPECT_EQ(l.Janelas, 14);
  qputenv("QELVADI_LIMITE_SQL_LISTAS", "-1");
  EXPECT_EQ(LimitesComando::DaInstalacao().Listas, 0);
  qputenv("QELVADI_LIMITE_SQL_LISTAS", "3");
  EXPECT_EQ(LimitesComando::DaInstalacao().Listas, 3);
  for (const auto &o : outros) qunsetenv(QByteArray("QELVADI_") + o.chave);
  qunsetenv("QELVADI_LIMITE_SQL_TAMANHO");
  qunsetenv("QELVADI_LIMITE_SQL_PROFUNDIDADE");
  qunsetenv("QELVADI_LIMITE_SQL_SUBCONSULTAS");
  // The first bound passed is the one named.
  EXPECT_TRUE(LimitesComando::Excede(ComandoDeForma(FormaComando::Subconsultas, 2), l).contains("SUBCONSULTAS"));
  EXPECT_TRUE(LimitesComando::Excede(ComandoDeForma(FormaComando::Parenteses, 4), l).contains("PROFUNDIDADE"));
  EXPECT_TRUE(LimitesComando::Excede(ComandoDeForma(FormaComando::Tamanho, 101), l).contains("TAMANHO"));
}

}  // namespace

namespace {
// A read-only query that builds blobs in the database file: for each of 400 rows, forty joins
// over a blob of 8,000 characters (6.9 MB of blobs a row, 2.8 GB in all, none of them freed
// before the transaction ends).
const QString kConsultaQueCresce =
    QStringLiteral("with recursive N (I) as (select 1 from RDB$DATABASE union all select I + 1 from N where I < 400) "
                   "select max(char_length(B") +
    QStringLiteral(" || B").repeated(40) +
    QStringLiteral(")) as TAMANHO from N cross join (select cast(lpad('', 8000, 'x') as blob sub_type text) as B "
                   "from RDB$DATABASE) as X");

qint64 TamanhoDoArquivo(const QString &Caminho) { return QFileInfo(Caminho).size(); }

// Warnings of the run, as the log gets them.
QStringList gAvisos;
void GuardaAviso(QtMsgType, const QMessageLogContext &, const QString &m) { gAvisos << m; }
}  // namespace

// Past LIMITE_SQL_CRESCIMENTO_MB the statement is stopped and the message names the setting; the
// file stops growing near the bound, and the connection serves the next query.
TEST_F(ConexaoBanco, ConsultaQueFazOBancoCrescerEInterrompida) {
  qputenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB", "8");
  const qint64 antes = TamanhoDoArquivo(db.Path());
  dm.cdsAux.SetCommandText(kConsultaQueCresce);
  try {
    dm.AbreSomenteLeitura(dm.cdsAux);
    ADD_FAILURE() << "a consulta terminou";
  } catch (const LimitesComando::EComandoExcedeLimite &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("A consulta foi interrompida: o banco de dados cresceu mais de 8 MB durante a "
                                          "leitura (LIMITE_SQL_CRESCIMENTO_MB em qelvadi.conf, seção [Instalacao])."));
  }
  qunsetenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB");
  EXPECT_FALSE(dm.ConsultaCresceuDemais()) << "cleared for the next run";
  // The first look comes a second in, and an embedded engine grows the file by some hundred MB
  // in that second on a fast disk; the whole query takes 2.8 GB.
  EXPECT_LT(TamanhoDoArquivo(db.Path()) - antes, qint64(1024) * 1024 * 1024);
  dm.cdsAux.Close();
  dm.cdsAux.SetCommandText(QStringLiteral("select 2 from RDB$DATABASE"));
  dm.AbreSomenteLeitura(dm.cdsAux);
  EXPECT_EQ(dm.cdsAux.Fields(0).AsInteger(), 2);
}

// A query that ends before the watcher's first look leaves no trace of it: nothing logged, and
// the same result.
TEST_F(ConexaoBanco, ConsultaCurtaNaoChamaAVigiaDoCrescimento) {
  qputenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB", "8");
  const auto volta = qScopeGuard([] { qunsetenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB"); });
  gAvisos.clear();
  const QtMessageHandler anterior = qInstallMessageHandler(GuardaAviso);
  const auto devolve = qScopeGuard([anterior] { qInstallMessageHandler(anterior); });
  for (int i = 0; i < 3; ++i) {
    dm.cdsAux.SetCommandText(QStringLiteral("select 2 from RDB$DATABASE"));
    ASSERT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
    EXPECT_EQ(dm.cdsAux.Fields(0).AsInteger(), 2);
    dm.cdsAux.Close();
  }
  EXPECT_TRUE(gAvisos.isEmpty()) << gAvisos.join(u'\n').toStdString();
}

// Esc while the watcher stops the same statement: one stop, said as the growth's.
TEST_F(ConexaoBanco, EscEVigiaDoCrescimentoJuntos) {
  qputenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB", "8");
  const auto volta = qScopeGuard([] { qunsetenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB"); });
  dm.cdsAux.SetCommandText(kConsultaQueCresce);
  dm.PreparaCancelamento();
  std::atomic<bool> fim{false};
  std::thread esc([&] {
    while (!fim && !dm.ConsultaCresceuDemais()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    dm.CancelaConsulta();
  });
  try {
    dm.AbreSomenteLeitura(dm.cdsAux);
    ADD_FAILURE() << "a consulta terminou";
  } catch (const LimitesComando::EComandoExcedeLimite &e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("LIMITE_SQL_CRESCIMENTO_MB"))) << e.Message().toStdString();
  }
  fim = true;
  esc.join();
  EXPECT_TRUE(dm.ConsultaCancelada());
  dm.cdsAux.Close();
  dm.cdsAux.SetCommandText(QStringLiteral("select 2 from RDB$DATABASE"));
  ASSERT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
  EXPECT_FALSE(dm.ConsultaCancelada());
}

// The watcher's own attachment refused (a trigger on connect refuses the next attachment, the
// watcher's, and lets every later one in): the query runs on unwatched to its whole result, and
// the log says why it was not watched.
TEST_F(ConexaoBanco, VigiaSemLigacaoPropriaDeixaAConsultaTerminar) {
  qputenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB", "8");
  const auto volta = qScopeGuard([] { qunsetenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB"); });
  Executa(QStringLiteral("create sequence QELVADI_RECUSA_LIGACAO"));
  Executa(QStringLiteral("create exception QELVADI_LIGACAO_RECUSADA 'ligação recusada pelo teste'"));
  Executa(QStringLiteral("create trigger QELVADI_RECUSA_LIGACAO on connect as begin if (gen_id(QELVADI_RECUSA_LIGACAO, "
                         "-1) >= 0) then exception QELVADI_LIGACAO_RECUSADA; end"));
  const qlonglong tipos = Le(QStringLiteral("select count(*) from RDB$TYPES")).toLongLong();
  Executa(QStringLiteral("alter sequence QELVADI_RECUSA_LIGACAO restart with 1"));
  gAvisos.clear();
  const QtMessageHandler anterior = qInstallMessageHandler(GuardaAviso);
  const auto devolve = qScopeGuard([anterior] { qInstallMessageHandler(anterior); });
  // Seconds of work, past the watcher's first look.
  dm.cdsAux.SetCommandText(QStringLiteral("select count(*) as N from RDB$TYPES A cross join RDB$TYPES B cross join "
                                          "(select first 300 1 as X from RDB$TYPES) C"));
  ASSERT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
  EXPECT_EQ(dm.cdsAux.Fields(0).AsLargeInt(), tipos * tipos * std::min<qlonglong>(tipos, 300));
  dm.cdsAux.Close();
  qInstallMessageHandler(anterior);
  ASSERT_EQ(gAvisos.size(), 1) << gAvisos.join(u'\n').toStdString();
  EXPECT_TRUE(gAvisos[0].startsWith(QStringLiteral("Crescimento do banco de dados não vigiado durante a consulta: ")))
      << gAvisos[0].toStdString();
  EXPECT_TRUE(gAvisos[0].contains(QStringLiteral("ligação recusada pelo teste"))) << gAvisos[0].toStdString();
  EXPECT_LT(Le(QStringLiteral("select gen_id(QELVADI_RECUSA_LIGACAO, 0) from RDB$DATABASE")).toLongLong(), 0)
      << "the watcher's was the attachment refused";
}

// The watcher's own attachment slow to open (a trigger on connect waits for a row another
// transaction keeps locked, twenty seconds): the query, two seconds of the engine's time, gives
// its result as soon as it ends, not when the watcher's attachment opens, and nothing is stopped
// once it does.
TEST_F(ConexaoBanco, VigiaLentaParaLigarNaoSeguraOResultado) {
  qputenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB", "8");
  const auto volta = qScopeGuard([] { qunsetenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB"); });
  Executa(QStringLiteral("create table QELVADI_TRAVA (N integer)"));
  Executa(QStringLiteral("insert into QELVADI_TRAVA values (0)"));
  Executa(QStringLiteral("create sequence QELVADI_LIGACAO_LENTA"));
  Executa(QStringLiteral("create trigger QELVADI_LIGACAO_LENTA on connect as begin if (gen_id(QELVADI_LIGACAO_LENTA, "
                         "-1) = 0) then update QELVADI_TRAVA set N = N + 1; end"));
  Executa(QStringLiteral(
      "create procedure QELVADI_ESPERA (S integer) returns (N integer) as declare T timestamp; begin T = "
      "cast('now' as timestamp); while (datediff(millisecond from T to cast('now' as timestamp)) < S * 1000) do N "
      "= 0; N = S; suspend; end"));
  auto trava = db.OpenAnother();
  trava->StartTransaction();
  trava->ExecuteDirect(QStringLiteral("update QELVADI_TRAVA set N = N + 1"));
  const auto solta = qScopeGuard([&] {
    if (trava->InTransaction()) trava->Rollback();
  });
  const QString ligacoes = QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0");
  const qlonglong antes = Le(ligacoes).toLongLong();
  // The next attachment, the watcher's, is the one that waits.
  Executa(QStringLiteral("alter sequence QELVADI_LIGACAO_LENTA restart with 1"));
  // The row let go twenty seconds on whatever happens, so that a run that waits for it ends.
  std::atomic<bool> largada{false};
  std::thread relogio([&] {
    for (int i = 0; i < 200 && !largada; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    trava->Rollback();
  });
  dm.cdsAux.SetCommandText(QStringLiteral("select N from QELVADI_ESPERA(2)"));
  const auto inicio = std::chrono::steady_clock::now();
  EXPECT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
  const auto segundos = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
  EXPECT_LT(segundos, 10) << "the result waited for the watcher's attachment";
  EXPECT_EQ(dm.cdsAux.Fields(0).AsInteger(), 2);
  dm.cdsAux.Close();
  largada = true;
  relogio.join();
  // The watcher's attachment opens once the row is let go, and is let go in its turn.
  for (int i = 0; i < 300 && Le(ligacoes).toLongLong() > antes; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Le(ligacoes).toLongLong(), antes);
  EXPECT_EQ(Le(QStringLiteral("select N from QELVADI_TRAVA")).toInt(), 1) << "the watcher's attachment did open";
  EXPECT_FALSE(dm.ConsultaCresceuDemais());
  dm.cdsAux.SetCommandText(QStringLiteral("select 2 from RDB$DATABASE"));
  ASSERT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
  EXPECT_EQ(dm.cdsAux.Fields(0).AsInteger(), 2);
}

// 0 lets the database or the temporary files grow unwatched; negative or not a number keeps the
// default.
TEST(LimitesComando, LimitesDeCrescimentoDaInstalacao) {
  const struct {
    const char *chave;
    int padrao;
    int (*le)();
  } limites[] = {{"QELVADI_LIMITE_SQL_CRESCIMENTO_MB", 256, LimitesComando::LimiteCrescimentoMB},
                 {"QELVADI_LIMITE_SQL_TEMPORARIO_MB", 4096, LimitesComando::LimiteTemporarioMB}};
  for (const auto &l : limites) {
    const struct {
      const char *valor;
      int esperado;
    } casos[] = {{"", l.padrao}, {"8", 8}, {"0", 0}, {"-5", l.padrao}, {"muito", l.padrao}, {"12MB", l.padrao}, {" 64 ", 64}};
    for (const auto &c : casos) {
      SCOPED_TRACE(std::string(l.chave) + "=" + c.valor);
      qputenv(l.chave, c.valor);
      EXPECT_EQ(l.le(), c.esperado);
    }
    qunsetenv(l.chave);
  }
  EXPECT_EQ(LimitesComando::MensagemCrescimento(1024),
            QStringLiteral("A consulta foi interrompida: o banco de dados cresceu mais de 1.024 MB durante a leitura "
                           "(LIMITE_SQL_CRESCIMENTO_MB em qelvadi.conf, seção [Instalacao])."));
  EXPECT_EQ(LimitesComando::MensagemTemporario(4096),
            QStringLiteral("A consulta foi interrompida: os arquivos temporários do banco de dados (ordenações e "
                           "agrupamentos) passaram de 4.096 MB (LIMITE_SQL_TEMPORARIO_MB em qelvadi.conf, seção "
                           "[Instalacao]). Restrinja a consulta."));
}

// With the watcher off a growing query is not stopped by it (the query here ends by itself).
TEST_F(ConexaoBanco, VigiaDoCrescimentoDesligadaComZero) {
  qputenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB", "0");
  const auto volta = qScopeGuard([] { qunsetenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB"); });
  dm.cdsAux.SetCommandText(QStringLiteral("select char_length(B") + QStringLiteral(" || B").repeated(40) +
                           QStringLiteral(") from (select cast(lpad('', 8000, 'x') as blob sub_type text) as B from "
                                          "RDB$DATABASE) as X"));
  ASSERT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
  EXPECT_EQ(dm.cdsAux.Fields(0).AsInteger(), 41 * 8000);
}

namespace {
// A DISTINCT over every type of the engine times sixty rows of 8,000 characters: the sort holds
// about 500 MB, past the engine's memory, and spills to its temporary folder.
const QString kOrdenacaoQueTransborda =
    QStringLiteral("with recursive N (I) as (select 1 from RDB$DATABASE union all select I + 1 from N where I < 60) "
                   "select count(*) as N from (select distinct T.RDB$FIELD_NAME, T.RDB$TYPE, N.I, rpad('', 8000, 'x') "
                   "as W from RDB$TYPES T cross join N)");
}  // namespace

// Past LIMITE_SQL_TEMPORARIO_MB a sort that spills to the engine's temporary files is stopped
// and the message names the setting, with the database's own watch off (no attachment of the
// watcher's); the files go with the statement and the connection serves the next query. With 0
// the same sort runs to its end.
TEST_F(ConexaoBanco, OrdenacaoQueEncheOsTemporariosEInterrompida) {
  qputenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB", "0");
  const auto volta = qScopeGuard([] {
    qunsetenv("QELVADI_LIMITE_SQL_CRESCIMENTO_MB");
    qunsetenv("QELVADI_LIMITE_SQL_TEMPORARIO_MB");
  });
  const qint64 antes = data::EmbeddedTempBytes().value_or(-1);
  ASSERT_GE(antes, 0);
  qputenv("QELVADI_LIMITE_SQL_TEMPORARIO_MB", "8");
  dm.cdsAux.SetCommandText(kOrdenacaoQueTransborda);
  try {
    dm.AbreSomenteLeitura(dm.cdsAux);
    ADD_FAILURE() << "a consulta terminou";
  } catch (const LimitesComando::EComandoExcedeLimite &e) {
    EXPECT_EQ(e.Message(), QStringLiteral("A consulta foi interrompida: os arquivos temporários do banco de dados "
                                          "(ordenações e agrupamentos) passaram de 8 MB (LIMITE_SQL_TEMPORARIO_MB em "
                                          "qelvadi.conf, seção [Instalacao]). Restrinja a consulta."));
  }
  EXPECT_FALSE(dm.ConsultaCresceuDemais()) << "cleared for the next run";
  EXPECT_LE(data::EmbeddedTempBytes().value_or(-1), antes);
  dm.cdsAux.Close();
  dm.cdsAux.SetCommandText(QStringLiteral("select 2 from RDB$DATABASE"));
  dm.AbreSomenteLeitura(dm.cdsAux);
  EXPECT_EQ(dm.cdsAux.Fields(0).AsInteger(), 2);
  dm.cdsAux.Close();

  qputenv("QELVADI_LIMITE_SQL_TEMPORARIO_MB", "0");
  // The engine's list of types names some pairs twice.
  const qlonglong tipos =
      Le(QStringLiteral("select count(*) from (select distinct RDB$FIELD_NAME, RDB$TYPE from RDB$TYPES)")).toLongLong();
  dm.cdsAux.SetCommandText(kOrdenacaoQueTransborda);
  ASSERT_NO_THROW(dm.AbreSomenteLeitura(dm.cdsAux));
  EXPECT_EQ(dm.cdsAux.Fields(0).AsLargeInt(), tipos * 60);
}


// A length counted before the text is built is refused past LIMITE_SQL_TAMANHO as the text itself
// would be, with the same message; at the bound it passes, and so does a text that may still lose
// the characters past it.
TEST(LimitesComando, TamanhoAntesDoTexto) {
  qputenv("QELVADI_LIMITE_SQL_TAMANHO", "100");
  const auto volta = qScopeGuard([] { qunsetenv("QELVADI_LIMITE_SQL_TAMANHO"); });
  EXPECT_NO_THROW(LimitesComando::VerificaTamanho(100));
  EXPECT_NO_THROW(LimitesComando::VerificaTamanho(101, 1)) << "one character may still go";
  EXPECT_THROW(LimitesComando::VerificaTamanho(101), LimitesComando::EComandoExcedeLimite);
  try {
    LimitesComando::VerificaTamanho(1000001);
    ADD_FAILURE() << "passou";
  } catch (const LimitesComando::EComandoExcedeLimite &e) {
    EXPECT_EQ(e.Message(), LimitesComando::Excede(ComandoDeForma(FormaComando::Tamanho, 1000001),
                                                  LimitesComando::DaInstalacao()));
    EXPECT_TRUE(e.Message().contains(QStringLiteral("é 1.000.001 e o limite é 100 (LIMITE_SQL_TAMANHO")))
        << e.Message().toStdString();
  }
}
