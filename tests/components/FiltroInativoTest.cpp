// The inactive-record filter's text routine, with the catalogue answered by a set of tables.
#include "components/pesquisaregistro/FiltroInativo.h"

#include <QSet>
#include <gtest/gtest.h>

#include <initializer_list>

using namespace FindRegistro;

namespace {

QString Filtra(const QString &sql, QSet<QString> comColuna,
               const TOpcoesFiltroInativo &opcoes = {}) {
  return IncluiCondicaoInativo(
      sql, [&](const QString &t) { return comColuna.contains(t); }, opcoes);
}

// Statements over CLI (the one table with the column) and what the filter makes of each.
struct CasoCli {
  const char *sql;
  const char *esperado;
};

void ConfereComCli(std::initializer_list<CasoCli> casos) {
  for (const CasoCli &c : casos) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Filtra(QString::fromUtf8(c.sql), {"CLI"}), QString::fromUtf8(c.esperado));
  }
}

}  // namespace

TEST(FiltroInativo, InsertsConditionsAndKeepsTheStatementAsWritten) {
  struct Caso {
    const char *sql;
    QSet<QString> comColuna;
    const char *esperado;
  } casos[] = {
      {"select a.x from TAB_A a, TAB_B b where a.k = b.k order by 1", {"TAB_B"},
       "select a.x from TAB_A a, TAB_B b where a.k = b.k  AND ( coalesce(B.INATIVO_CONSULTAS,'N') <> 'S') order by 1"},
      {"select EMPRESA, count(*) from GER_REVENDA group by EMPRESA", {"GER_REVENDA"},
       "select EMPRESA, count(*) from GER_REVENDA WHERE (coalesce(GER_REVENDA.INATIVO_CONSULTAS,'N') <> 'S') group by EMPRESA"},
      {"select * from T order by 1", {"T"},
       "select * from T WHERE (coalesce(T.INATIVO_CONSULTAS,'N') <> 'S') order by 1"},
      {"select * from T", {"T"}, "select * from T WHERE (coalesce(T.INATIVO_CONSULTAS,'N') <> 'S') "},
      {"select a.x from TAB_A a, TAB_B b where a.k = b.k", {"TAB_A", "TAB_B"},
       "select a.x from TAB_A a, TAB_B b where a.k = b.k AND ( coalesce(A.INATIVO_CONSULTAS,'N') <> 'S')  AND (coalesce(B.INATIVO_CONSULTAS,'N') <> 'S') "},
      // Literals keep their case whether or not a condition is added.
      {"select * from CLI c where c.NOME = 'João'", {"CLI"},
       "select * from CLI c where c.NOME = 'João' AND ( coalesce(C.INATIVO_CONSULTAS,'N') <> 'S') "},
      {"select * from CLI c where c.NOME = 'João'", {}, "select * from CLI c where c.NOME = 'João'"},
      // A statement on several lines reads its FROM list like one on a single line.
      {"select *\n  from GER_EMPRESA e,\n       GER_REVENDA r\n where r.EMPRESA = e.EMPRESA", {"GER_REVENDA"},
       "select *\n  from GER_EMPRESA e,\n       GER_REVENDA r\n where r.EMPRESA = e.EMPRESA AND ( coalesce(R.INATIVO_CONSULTAS,'N') <> 'S') "},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(Filtra(QString::fromUtf8(c.sql), c.comColuna), QString::fromUtf8(c.esperado));
  }
}

// A WHERE whose conditions join with an OR of their own level gets them in parentheses, so the
// filter holds for every row; an OR inside parentheses, a literal or a name changes nothing.
TEST(FiltroInativo, OrOfTheWhereItselfGoesInParentheses) {
  ConfereComCli({
      {"select * from CLI c where c.K = 1 or c.K = 2 order by 1",
       "select * from CLI c where (c.K = 1 or c.K = 2)  AND ( coalesce(C.INATIVO_CONSULTAS,'N') <> 'S') order by 1"},
      {"select c.K, count(*) from CLI c where c.K = 1 OR c.K = 2 group by c.K",
       "select c.K, count(*) from CLI c where (c.K = 1 OR c.K = 2)  AND ( coalesce(C.INATIVO_CONSULTAS,'N') <> 'S') "
       "group by c.K"},
      {"select * from CLI c\nwhere c.K = 1\n   or c.K = 2",
       "select * from CLI c\nwhere (c.K = 1\n   or c.K = 2) AND ( coalesce(C.INATIVO_CONSULTAS,'N') <> 'S') "},
      {"select * from CLI c where c.K in (1, 2) or (c.X = 'a' and c.Y = 'b')",
       "select * from CLI c where (c.K in (1, 2) or (c.X = 'a' and c.Y = 'b')) AND ( coalesce(C.INATIVO_CONSULTAS,'N') "
       "<> 'S') "},
      // Left as written.
      {"select * from CLI c where (c.K = 1 or c.K = 2)",
       "select * from CLI c where (c.K = 1 or c.K = 2) AND ( coalesce(C.INATIVO_CONSULTAS,'N') <> 'S') "},
      {"select * from CLI c where c.NOME = 'A OR B'",
       "select * from CLI c where c.NOME = 'A OR B' AND ( coalesce(C.INATIVO_CONSULTAS,'N') <> 'S') "},
      {"select * from CLI c where c.COR = 1 and c.ORIGEM = 2 and c.X_OR = 3",
       "select * from CLI c where c.COR = 1 and c.ORIGEM = 2 and c.X_OR = 3 AND ( coalesce(C.INATIVO_CONSULTAS,'N') "
       "<> 'S') "},
      {"select 1 from CLI x where x.k = 1 or x.k = 2 union select 2 from CLI y where y.k = 3",
       "select 1 from CLI x where x.k = 1 or x.k = 2 union select 2 from CLI y where y.k = 3 AND ( "
       "coalesce(X.INATIVO_CONSULTAS,'N') <> 'S') "},
  });
  // Without a condition to add the statement stays as written.
  EXPECT_EQ(Filtra(QStringLiteral("select * from CLI c where c.K = 1 or c.K = 2"), {}),
            QStringLiteral("select * from CLI c where c.K = 1 or c.K = 2"));
}

// A table read before a JOIN (or written with AS) is named in the condition by its alias alone, or
// by its own name when it has none: the text after it is no alias.
TEST(FiltroInativo, TableBeforeAJoinIsNamedByItsAlias) {
  ConfereComCli({
      {"select a.x from CLI a join OUTRA b on a.k = b.k where a.y = 1",
       "select a.x from CLI a join OUTRA b on a.k = b.k where a.y = 1 AND ( coalesce(A.INATIVO_CONSULTAS,'N') <> 'S') "},
      {"select * from CLI c left outer join OUTRA o on o.k = c.k order by 1",
       "select * from CLI c left outer join OUTRA o on o.k = c.k WHERE (coalesce(C.INATIVO_CONSULTAS,'N') <> 'S') "
       "order by 1"},
      {"select * from CLI inner join OUTRA o on o.k = CLI.k",
       "select * from CLI inner join OUTRA o on o.k = CLI.k WHERE (coalesce(CLI.INATIVO_CONSULTAS,'N') <> 'S') "},
      {"select * from CLI as c where c.k = 1",
       "select * from CLI as c where c.k = 1 AND ( coalesce(C.INATIVO_CONSULTAS,'N') <> 'S') "},
      {"select * from CLI c join OUTRA o on o.k = c.k, TERCEIRA t where t.k = c.k",
       "select * from CLI c join OUTRA o on o.k = c.k, TERCEIRA t where t.k = c.k AND ( "
       "coalesce(C.INATIVO_CONSULTAS,'N') <> 'S') "},
  });
}

TEST(FiltroInativo, KeyEditJoinsLaterConditionsWithItsOwnText) {
  EXPECT_EQ(Filtra(QStringLiteral("select 1 from A x, B y"), {"A", "B"}, OpcoesEditSelRegistro),
            QStringLiteral("select 1 from A x, B y WHERE (coalesce(X.INATIVO_CONSULTAS,'N') <> 'S')  "
                           "AND ( coalesce(Y.INATIVO_CONSULTAS,'N') <> 'S') "));
}

TEST(FiltroInativo, FromListReadsAliasesAndUnions) {
  auto lista = ListaTabelasFrom(QStringLiteral("select 1 from TAB_A a, TAB_B where 1=1"));
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[0].Tabela, QStringLiteral("TAB_A"));
  EXPECT_EQ(lista[0].Apelido, QStringLiteral("A"));
  EXPECT_EQ(lista[1].Tabela.trimmed(), QStringLiteral("TAB_B"));
  EXPECT_EQ(lista[1].Apelido, QString());

  const QString uniao = QStringLiteral("select 1 from A x union select 2 from B y, C z where 1=1");
  auto comUnion = ListaTabelasFrom(uniao, true);
  ASSERT_EQ(comUnion.size(), 3u);
  EXPECT_EQ(comUnion[1].Tabela, QStringLiteral("B"));
  EXPECT_EQ(comUnion[2].Tabela.trimmed(), QStringLiteral("C"));
  auto semUnion = ListaTabelasFrom(uniao, false);
  ASSERT_EQ(semUnion.size(), 2u);
  EXPECT_EQ(semUnion[1].Tabela.trimmed(), QStringLiteral("C"));
}

TEST(FiltroInativo, CatalogueStatementsByKind) {
  EXPECT_TRUE(SQLColunaInativo(QStringLiteral("INTERBASE"), QStringLiteral("T")).contains(
      QStringLiteral("where r.rdb$relation_name = 'T' and")));
  EXPECT_TRUE(SQLColunaInativo(QStringLiteral("DevartOracle"), QStringLiteral("T")).contains(
      QStringLiteral("user_tab_columns")));
  EXPECT_TRUE(SQLColunaInativo(QStringLiteral("MSSQL"), QStringLiteral("T")).contains(
      QStringLiteral("table_schema = 'dbo'")));
  EXPECT_EQ(SQLColunaInativo(QStringLiteral("sqlserver"), QStringLiteral("T")), QString());
  EXPECT_EQ(SQLColunaInativo(QStringLiteral("DB2"), QStringLiteral("T")), QString());
  // A table name is always one literal.
  EXPECT_TRUE(SQLColunaInativo(QStringLiteral("ORACLE"), QStringLiteral("X'Y")).contains(QStringLiteral("'X''Y'")));
}
