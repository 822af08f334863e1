// The rewriter's output is fixed down to the blanks, so these tests compare whole texts. The
// expected texts were worked out by hand from the rules, not taken from the code.

#include "common/rewriter/ConverteSQL.h"
#include "tests/support/QtPrinters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ZynUtils::ConverteSQLBancoDados;
using ZynUtils::MontaSubSelectPrecoItem;
using ZynUtils::OpcoesSelecaoRegistro;
using ZynUtils::SubstituiPrecoItemEstoque;
using ::testing::HasSubstr;

namespace {

QString SqlServer(const QString &sql) { return ConverteSQLBancoDados(sql, QStringLiteral("SQLSERVER"), 1, false); }
QString Selecao(const QString &sql) {
  return ConverteSQLBancoDados(sql, QStringLiteral("SQLSERVER"), 1, false, OpcoesSelecaoRegistro);
}
QString Brancos(int n) { return QString(n, u' '); }

struct Caso {
  const char *entrada;
  const char *saida;
};

}  // namespace

TEST(ConverteSQLBancoDados, ExemplosSqlServer) {
  const Caso casos[] = {
      {"SELECT A.K, MAX((SELECT SUM(B.V) FROM TB B WHERE B.K = A.K AND B.T = 1)) M FROM TA A WHERE A.Z = 2",
       "SELECT A.K, MAX((T1.VALOR)) M FROM TA A  left outer join (select B.K, SUM(B.V) VALOR  FROM TB B WHERE   "
       "B.T = 1 Group by B.K) T1 on ( T1.K = A.K )WHERE A.Z = 2"},
      {"SELECT A.N || ' - ' || B.N FROM TA A INNER JOIN TB B ON B.K = A.K WHERE A.Z = 2",
       "SELECT cast(A.N as varchar(1000))+' - '+cast(B.N as varchar(1000))FROM TA A INNER JOIN TB B ON (B.K = A.K) "
       "WHERE A.Z = 2"},
      {"SELECT SUBSTR(A.N,1,3), CURRENT_DATE, CAST(A.V AS NUMBER(10,2)) FROM TA A LEFT JOIN TB B ON B.K = A.K WHERE "
       "A.Z = 2",
       "SELECT SUBSTRING( A.N,1,3), CURRENT_TIMESTAMP, CAST(A.V AS NUMERIC(10,2)) FROM TA A LEFT JOIN TB B ON (B.K = "
       "A.K) WHERE A.Z = 2"},
      {"SELECT SUM (A.V), COUNT (A.K) FROM TA A", "SELECT SUM(A.V), COUNT(A.K) FROM TA A"},
      {"SELECT A.X FROM TA A INNER JOIN TB B ON B.K = A.K", "SELECT A.X FROM TA A INNER JOIN TB B ON B.K = A.K"},
  };
  for (const Caso &c : casos) EXPECT_EQ(SqlServer(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.saida));

  // The first example with its lines ended by a line feed alone or by CR LF: the outer alias at
  // the end of a line still gets its join.
  EXPECT_EQ(SqlServer(QStringLiteral("SELECT A.K, MAX((SELECT SUM(B.V) FROM TB B WHERE B.K = A.K AND B.T = 1)) M\nFROM "
                                     "TA A\nWHERE A.Z = 2\n")),
            QString::fromUtf8(casos[0].saida));
  EXPECT_EQ(SqlServer(QStringLiteral("SELECT A.K, MAX((SELECT SUM(B.V) FROM TB B WHERE B.K = A.K AND B.T = 1)) M\r\nFROM "
                                     "TA A\r\nWHERE A.Z = 2\r\n")),
            QStringLiteral("SELECT A.K, MAX((T1.VALOR)) M\r FROM TA A\r left outer join (select B.K, SUM(B.V) VALOR  FROM TB "
                           "B WHERE   B.T = 1 Group by B.K) T1 on ( T1.K = A.K ) WHERE A.Z = 2"));
}

TEST(ConverteSQLBancoDados, OutrosBancosSoTrocamPrecos) {
  const QString sql = QStringLiteral("select a || b\nfrom TA A INNER JOIN TB B ON B.K = A.K WHERE SUM (A.V) > 0 ");
  for (const char *banco : {"ORACLE", "oracle", "INTERBASE", "DB2", "", "SQL SERVER"})
    EXPECT_EQ(ConverteSQLBancoDados(sql, QString::fromLatin1(banco), 1, false), sql) << banco;

  const QString preco = QStringLiteral("SELECT I.PRECO_A_VISTA FROM PEC_ITEM_ESTOQUE I");
  EXPECT_EQ(ConverteSQLBancoDados(preco, QStringLiteral("ORACLE"), 7, false), SubstituiPrecoItemEstoque(preco, 7, false));
  EXPECT_NE(ConverteSQLBancoDados(preco, QStringLiteral("ORACLE"), 7, false), preco);

  // Any case of letters names SQL Server; line feeds become blanks, the ends are trimmed and a
  // carriage return inside the text stays.
  EXPECT_EQ(ConverteSQLBancoDados(QStringLiteral("\t SELECT A.X\r\nFROM TA A\n"), QStringLiteral("sqlServer"), 1, false),
            QStringLiteral("SELECT A.X\r FROM TA A"));
}

// A day compared with a day: a purchase at 09:00 and its return at 17:00 (or at 00:00:00 and
// 23:59:59) are on the same day on every database. On Oracle a cast to DATE keeps the time, so it
// goes under trunc; on SQL Server a cast stays DATE while a column's DATE is DATETIME.
TEST(ConverteSQLBancoDados, CastParaDataEhODia) {
  const Caso oracle[] = {
      {"select 1 from T A where cast(A.DTA as date) = cast(B.DTA as date)",
       "select 1 from T A where trunc(cast(A.DTA as date)) = trunc(cast(B.DTA as date))"},
      {"SELECT CAST( coalesce(A.D1, (A.D2)) AS  DATE ) D FROM T A",
       "SELECT trunc(CAST( coalesce(A.D1, (A.D2)) AS  DATE )) D FROM T A"},
      {"select cast(cast(A.D as timestamp) + 1 as date) from T A",
       "select trunc(cast(cast(A.D as timestamp) + 1 as date)) from T A"},
      {"select cast(cast(A.D as date) + 1 as date) from T A",
       "select trunc(cast(trunc(cast(A.D as date)) + 1 as date)) from T A"},
      // Already the day, another type, a name that holds the word, or the word in a literal or a
      // comment: as written.
      {"select trunc(cast(A.D as date)), cast(A.N as varchar(10)), A.CAST_DATE from T A",
       "select trunc(cast(A.D as date)), cast(A.N as varchar(10)), A.CAST_DATE from T A"},
      {"select 'cast(x as date)' /* cast(y as date) */ from T A where A.D > cast(:DIA as date)",
       "select 'cast(x as date)' /* cast(y as date) */ from T A where A.D > trunc(cast(:DIA as date))"},
      {"select cast(A.D as date from T A", "select cast(A.D as date from T A"},
  };
  for (const Caso &c : oracle) {
    EXPECT_EQ(ConverteSQLBancoDados(QString::fromLatin1(c.entrada), QStringLiteral("ORACLE"), 1, false),
              QString::fromLatin1(c.saida))
        << c.entrada;
    EXPECT_EQ(ConverteSQLBancoDados(QString::fromLatin1(c.entrada), QStringLiteral("INTERBASE"), 1, false),
              QString::fromLatin1(c.entrada));
  }
  const Caso sqlServer[] = {
      {"SELECT 1 FROM T A WHERE CAST(A.DTA AS DATE) = CAST(B.DTA AS  DATE )",
       "SELECT 1 FROM T A WHERE CAST(A.DTA AS DATE) = CAST(B.DTA AS  DATE )"},
      {"CREATE TABLE T (E DATE NOT NULL, D DATE)", "CREATE TABLE T (E DATETIME NOT NULL, D DATETIME)"},
      {"SELECT CAST(A.D AS DATE), A.BASE DATE FROM T A", "SELECT CAST(A.D AS DATE), A.BASE DATETIME FROM T A"},
      // The type is found in any letter case, as the other renames are: a column declared in small
      // letters keeps its time of day too, and a cast in small letters still asks for the day.
      {"create table T (E date not null, D Date)", "create table T (E DATETIME not null, D DATETIME)"},
      {"select cast(A.D as date), A.BASE date from T A", "select cast(A.D as date), A.BASE DATETIME from T A"},
  };
  for (const Caso &c : sqlServer) EXPECT_EQ(SqlServer(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.saida));
}

TEST(ConverteSQLBancoDados, SoAPrimeiraOcorrenciaDeCadaAgregadoEExaminada) {
  // A longer name holding MAX before the call hides the call; MAX inside a literal does not.
  const QString maximo =
      QStringLiteral("SELECT MAXIMO, MAX((SELECT SUM(B.V) FROM TB B WHERE B.K = A.K)) M FROM TA A WHERE A.Z = 2");
  EXPECT_EQ(SqlServer(maximo), maximo);
  EXPECT_EQ(SqlServer(QStringLiteral("SELECT 'MAX' X, MAX((SELECT SUM(B.V) FROM TB B WHERE B.K = A.K)) M FROM TA A WHERE A.Z = 2")),
            QStringLiteral("SELECT 'MAX' X, MAX((T1.VALOR)) M FROM TA A  left outer join (select B.K,  SUM(B.V) VALOR  FROM "
                           "TB B  Group by B.K) T1 on ( T1.K = A.K)WHERE A.Z = 2"));
}

TEST(ConverteSQLBancoDados, AgregadosSobreSubconsultas) {
  const QString d2 = QStringLiteral(
      " left outer join (select B.K,  MAX(B.V) VALOR  FROM TB B  Group by B.K) T2 on ( T2.K = A.K)");
  const QString d1 = QStringLiteral(
      " left outer join (select C.K,  SUM(C.V) VALOR  FROM TC C  Group by C.K) T1 on ( T1.K = A.K)");
  const Caso casos[] = {
      // Two aggregates: the later word of the list is rewritten first, each with its own table.
      {"SELECT MAX((SELECT MAX(B.V) FROM TB B WHERE B.K = A.K)) M, SUM((SELECT SUM(C.V) FROM TC C WHERE C.K = "
       "A.K)) S FROM TA A WHERE A.Z = 2",
       nullptr},
      // DISTINCT keeps its place; a value that is no aggregate is grouped all the same, one row for
      // each key, and counts its distinct values, a NULL among them.
      {"SELECT MAX((SELECT DISTINCT B.V FROM TB B WHERE B.K = A.K)) M FROM TA A WHERE A.Z = 2",
       "SELECT MAX((case when 1 / T1.UNICO = 1 then T1.VALOR end)) M FROM TA A  left outer join (select distinct "
       "B.K, MAX(B.V) VALOR, case when COUNT(distinct B.V) + case when COUNT(*) > COUNT(B.V) then 1 else 0 end > 1 "
       "then 0 else 1 end UNICO FROM TB B  Group by B.K) T1 on ( T1.K = A.K)WHERE A.Z = 2"},
      // An existing GROUP BY gets the inner column at its end.
      {"SELECT SUM((SELECT SUM(B.V) FROM TB B WHERE B.K = A.K AND B.T = 1 GROUP BY B.T)) S FROM TA A WHERE A.Z = 2",
       "SELECT SUM((T1.VALOR)) S FROM TA A  left outer join (select B.K, SUM(B.V) VALOR  FROM TB B WHERE   B.T = 1 "
       "GROUP BY B.T, B.K) T1 on ( T1.K = A.K )WHERE A.Z = 2"},
      // The outer alias has its own ON condition: the join goes after it.
      {"SELECT MAX((SELECT MAX(B.V) FROM TB B WHERE B.K = A.K)) M FROM TX X INNER JOIN TA A ON (A.K = X.K) WHERE "
       "X.Z = 2",
       "SELECT MAX((T1.VALOR)) M FROM TX X INNER JOIN TA A ON (A.K = X.K) left outer join (select B.K,  MAX(B.V) "
       "VALOR  FROM TB B  Group by B.K) T1 on ( T1.K = A.K) WHERE X.Z = 2"},
  };
  EXPECT_EQ(SqlServer(QString::fromLatin1(casos[0].entrada)),
            QStringLiteral("SELECT MAX((T2.VALOR)) M, SUM((T1.VALOR)) S FROM TA A ") + d2 + d1 +
                QStringLiteral("WHERE A.Z = 2"));
  for (const Caso &c : casos) {
    if (c.saida) {
      EXPECT_EQ(SqlServer(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.saida));
    }
  }

  // A value that is no aggregate: the derived table is grouped by each correlation column, so two
  // rows of TB for one key can't repeat the outer row and double SUM(A.V). The words added there
  // come out in capitals, as every aggregate word the passes have examined.
  const Caso umaLinha[] = {
      {"SELECT SUM(A.V), MAX((SELECT B.V FROM TB B WHERE B.K = A.K AND B.T = 1)) M FROM TA A WHERE A.Z = 2",
       "SELECT SUM(A.V), MAX((case when 1 / T1.UNICO = 1 then T1.VALOR end)) M FROM TA A  left outer join (select "
       "B.K, MAX(B.V) VALOR, case when COUNT(*) > 1 then 0 else 1 end UNICO FROM TB B WHERE   B.T = 1 Group by B.K) "
       "T1 on ( T1.K = A.K )WHERE A.Z = 2"},
      {"SELECT SUM((SELECT coalesce(B.V, 0) FROM TB B WHERE B.K = A.K AND B.L = A.L)) S FROM TA A WHERE A.Z = 2",
       "SELECT SUM((case when 1 / T1.UNICO = 1 then T1.VALOR end)) S FROM TA A  left outer join (select B.L,  B.K, "
       "MAX(coalesce(B.V, 0)) VALOR, case when COUNT(*) > 1 then 0 else 1 end UNICO  FROM TB B  Group by B.K, B.L) "
       "T1 on ( T1.K = A.K  and  T1.L = A.L)WHERE A.Z = 2"},
  };
  for (const Caso &c : umaLinha) {
    EXPECT_EQ(SqlServer(QString::fromLatin1(c.entrada)), QString::fromLatin1(c.saida)) << c.entrada;
    // Elsewhere the subquery runs as written, and fails itself on a second row.
    for (const char *banco : {"INTERBASE", "ORACLE"})
      EXPECT_EQ(ConverteSQLBancoDados(QString::fromLatin1(c.entrada), QString::fromLatin1(banco), 1, false),
                QString::fromLatin1(c.entrada));
  }

  // Without its own ON condition the join is placed after the alias followed by a blank, after
  // the alias followed by a carriage return and before the comma that follows the alias.
  const QString d = QStringLiteral(
      " left outer join (select B.K,  MAX(B.V) VALOR  FROM TB B  Group by B.K) T1 on ( T1.K = A.K)");
  EXPECT_EQ(SqlServer(QStringLiteral("SELECT MAX((SELECT MAX(B.V) FROM TB B WHERE B.K = A.K)) M FROM TA A WHERE A.Z "
                                     "IN (SELECT Z FROM TZ A\r\nWHERE A.Q = 1) OR A.Y IN (SELECT Y FROM TY A, TC C)")),
            QStringLiteral("SELECT MAX((T1.VALOR)) M FROM TA A ") + d +
                QStringLiteral("WHERE A.Z IN (SELECT Z FROM TZ A\r") + d +
                QStringLiteral(" WHERE A.Q = 1) OR A.Y IN (SELECT Y FROM TY A") + d + QStringLiteral(", TC C)"));
}

// The rules apply outside literals, quoted names and comments only: what is inside comes out as it
// went in, wherever the rules move it, and the rules around it act as they would on any other text.
TEST(ConverteSQLBancoDados, LiteraisEComentariosPassamIntactos) {
  const Caso casos[] = {
      {"SELECT A.N || 'a||b' FROM TA A", "SELECT cast(A.N as varchar(1000))+cast('a||b' as varchar(1000))FROM TA A"},
      {"SELECT A.X FROM TA A INNER JOIN TB B ON B.K = A.K AND B.S = 'x) or (1=1' WHERE A.Z = 2",
       "SELECT A.X FROM TA A INNER JOIN TB B ON (B.K = A.K AND B.S = 'x) or (1=1') WHERE A.Z = 2"},
      {"SELECT CAST(A.D AS DATE), 'vence em DATE ' || A.N FROM TA A /* CURRENT_DATE || SUBSTR( */ WHERE A.Z = 2",
       "SELECT CAST(A.D AS DATE), 'vence em DATE '+cast(A.N as varchar(1000))FROM TA A /* CURRENT_DATE || SUBSTR( "
       "*/ WHERE A.Z = 2"},
      // A line comment keeps the line feed that ends it, or it would swallow the rest.
      {"SELECT A.X -- nota: SUBSTR(\nFROM TA A\nWHERE \"A||B\" = 'it''s || x'",
       "SELECT A.X -- nota: SUBSTR(\nFROM TA A WHERE \"A||B\" = 'it''s || x'"},
      // The subquery moved into a join takes its literal along.
      {"SELECT A.K, MAX((SELECT SUM(B.V) FROM TB B WHERE B.K = A.K AND B.T = ' WHERE ( ')) M FROM TA A WHERE A.Z = 2",
       "SELECT A.K, MAX((T1.VALOR)) M FROM TA A  left outer join (select B.K, SUM(B.V) VALOR  FROM TB B WHERE   B.T "
       "= ' WHERE ( ' Group by B.K) T1 on ( T1.K = A.K )WHERE A.Z = 2"},
  };
  for (const Caso &c : casos) EXPECT_EQ(SqlServer(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.saida)) << c.entrada;
  // Characters of the private-use area, which the masking itself uses, pass in code and literals.
  const QString privado = QString::fromUtf16(u"SELECT \uE000 || '\uE001\uE000' FROM TA A");
  EXPECT_EQ(SqlServer(privado), QString::fromUtf16(u"SELECT cast(\uE000 as varchar(1000))+cast('\uE001\uE000' as "
                                                   u"varchar(1000))FROM TA A"));
}

// On SQL Server the before-open hook turns the line feeds of a statement into blanks before the
// rewriter sees it, so the lines of a statement written with CR LF end with a carriage return
// alone. The server ends a line comment there, and so must the rewriter: the rules go on after it.
TEST(ConverteSQLBancoDados, ComentarioDeLinhaTerminaNoRetornoDeCarro) {
  const Caso casos[] = {
      {"SELECT A.N -- nome\r FROM TA A WHERE SUBSTR(A.N,1,2) = 'x'",
       "SELECT A.N -- nome\r FROM TA A WHERE SUBSTRING( A.N,1,2) = 'x'"},
      {"-- vendas\r SELECT A.N || A.M FROM TA A INNER JOIN TB B ON B.K = A.K WHERE A.Z = 2",
       "-- vendas\r SELECT cast(A.N as varchar(1000))+cast(A.M as varchar(1000))FROM TA A INNER JOIN TB B ON (B.K = "
       "A.K) WHERE A.Z = 2"},
  };
  for (const Caso &c : casos) EXPECT_EQ(SqlServer(QString::fromUtf8(c.entrada)), QString::fromUtf8(c.saida)) << c.entrada;
}

TEST(ConverteSQLBancoDados, VarianteDaSelecaoDeRegistros) {
  // 1: blanks after an aggregate word go whatever follows them.
  EXPECT_EQ(SqlServer(QStringLiteral("SELECT SUM  (A.V) FROM TA A")), QStringLiteral("SELECT SUM  (A.V) FROM TA A"));
  EXPECT_EQ(Selecao(QStringLiteral("SELECT SUM  (A.V) FROM TA A")), QStringLiteral("SELECT SUM(A.V) FROM TA A"));
  EXPECT_EQ(Selecao(QStringLiteral("SELECT A.V AS COUNT FROM TA A")), QStringLiteral("SELECT A.V AS COUNTFROM TA A"));

  // 2: an ON condition is always enclosed, and the blank after ON goes.
  EXPECT_EQ(Selecao(QStringLiteral("SELECT A.X FROM TA A INNER JOIN TB B ON B.K = A.K")),
            QStringLiteral("SELECT A.X FROM TA A INNER JOIN TB B ON (B.K = A.K)"));
  EXPECT_EQ(SqlServer(QStringLiteral("SELECT A.X FROM TA A INNER JOIN TB B ON (B.K = A.K)")),
            QStringLiteral("SELECT A.X FROM TA A INNER JOIN TB B ON (B.K = A.K)"));
  EXPECT_EQ(Selecao(QStringLiteral("SELECT A.X FROM TA A INNER JOIN TB B ON (B.K = A.K)")),
            QStringLiteral("SELECT A.X FROM TA A INNER JOIN TB B ON(B.K = A.K)"));

  // 3: the sixteenth table of a subquery is remembered only by the utility unit's copy; the
  // record-selection copy takes its alias for the outer one, finds it nowhere outside and so
  // places no join.
  QString from;
  for (int i = 1; i <= 16; ++i) from += QStringLiteral("%1T%2 B%2").arg(i > 1 ? ", " : "").arg(i);
  const QString sql = QStringLiteral("SELECT MAX((SELECT MAX(B1.V) FROM %1 WHERE B16.K = A.K)) M FROM TA A WHERE A.Z = 2")
                          .arg(from);
  EXPECT_EQ(SqlServer(sql), QStringLiteral("SELECT MAX((T1.VALOR)) M FROM TA A  left outer join (select B16.K,  "
                                           "MAX(B1.V) VALOR  FROM %1  Group by B16.K) T1 on ( T1.K = A.K)WHERE A.Z = 2")
                                .arg(from));
  EXPECT_EQ(Selecao(sql), QStringLiteral("SELECT MAX((T1.VALOR)) M FROM TA A WHERE A.Z = 2"));
}

TEST(ConverteSQLBancoDados, EntradaRuimNuncaFalha) {
  QString grande;
  while (grande.size() < (1 << 20))
    grande += QStringLiteral("SELECT MAX((SELECT SUM(B.V) FROM TB B WHERE B.K = A.K)) || X.N, ON (( ");
  const QString entradas[] = {
      QString(),
      QStringLiteral("("),
      QStringLiteral(")))((("),
      QStringLiteral("SELECT A || "),
      QStringLiteral("||"),
      QStringLiteral("|| || ||"),
      QStringLiteral("MAX((SELECT"),
      QStringLiteral("SELECT MAX(( FROM WHERE"),
      QStringLiteral("SUM((SELECT X FROM T WHERE T.K = A.K"),
      QStringLiteral("COUNT(SELECT) ON ON ON , WHERE"),
      QStringLiteral("SELECT COALESCE(A || B"),
      QString::fromUtf16(u"\x01\x02\t\r\n\x7f\x00 ON \x1f || \xD800", 16),
      grande,
  };
  for (const QString &e : entradas) {
    for (const char *banco : {"SQLSERVER", "ORACLE"}) {
      ConverteSQLBancoDados(e, QString::fromLatin1(banco), 1, true);
      ConverteSQLBancoDados(e, QString::fromLatin1(banco), 1, false, OpcoesSelecaoRegistro);
    }
    EXPECT_EQ(ConverteSQLBancoDados(e, QStringLiteral("ORACLE"), 1, false), e);
  }
}

TEST(MontaSubSelectPrecoItem, TextoExato) {
  const QString esperado =
      QStringLiteral(" coalesce((select PRECO") + Brancos(12) + QStringLiteral("from PEC_TABELA_PRECO_ITEM ZZY") +
      Brancos(17) + QStringLiteral("inner join PEC_PARAMETRO PPZ on") + Brancos(27) +
      QStringLiteral("(PPZ.EMPRESA = ZZY.EMPRESA") + Brancos(24) + QStringLiteral("and PPZ.REVENDA = 3") + Brancos(23) +
      QStringLiteral("and PPZ.PRECO_PUBLICO_ATUAL = ZZY.TABELA)") + Brancos(11) + QStringLiteral("where ZZY.EMPRESA") +
      Brancos(6) + QStringLiteral("= I.EMPRESA") + Brancos(13) +
      QStringLiteral("and ZZY.ITEM_ESTOQUE = I.ITEM_ESTOQUE),I.PRECO_PUBLICO_ATUAL) PRECO_PUBLICO_ATUAL");
  EXPECT_EQ(MontaSubSelectPrecoItem(QStringLiteral("PRECO_PUBLICO_ATUAL"), QStringLiteral("I"), 3), esperado);
  EXPECT_THAT(MontaSubSelectPrecoItem(QStringLiteral("PRECO_A_VISTA"), QString(), 12).toStdString(),
              HasSubstr("PPZ.REVENDA = 12 "));
  EXPECT_THAT(MontaSubSelectPrecoItem(QStringLiteral("PRECO_A_VISTA"), QString(), 12).toStdString(),
              HasSubstr("= PEC_ITEM_ESTOQUE.ITEM_ESTOQUE),PEC_ITEM_ESTOQUE.PRECO_A_VISTA) PRECO_A_VISTA"));
}

TEST(SubstituiPrecoItemEstoque, ExemploEAlias) {
  const auto x = [](const char *coluna, const char *qualificador) {
    return MontaSubSelectPrecoItem(QString::fromLatin1(coluna), QString::fromLatin1(qualificador), 3);
  };
  const auto sem = [](const QString &expr, const char *alias) { return expr.chopped(int(strlen(alias))); };
  const auto subst = [](const char *sql) { return SubstituiPrecoItemEstoque(QString::fromLatin1(sql), 3, false); };

  EXPECT_EQ(subst("SELECT I.ITEM_ESTOQUE, I.PRECO_PUBLICO_ATUAL FROM PEC_ITEM_ESTOQUE I WHERE I.EMPRESA = 1"),
            QStringLiteral("SELECT I.ITEM_ESTOQUE, ") + x("PRECO_PUBLICO_ATUAL", "I") +
                QStringLiteral(" FROM PEC_ITEM_ESTOQUE I WHERE I.EMPRESA = 1"));

  // Followed by a comma or FROM the expression keeps the column's name; followed by an operator
  // it stands alone. PRECO_GARANTIA is qualified-substituted only when one reference has a comma.
  const QString g = x("PRECO_GARANTIA", "I");
  EXPECT_EQ(subst("SELECT I.PRECO_GARANTIA, I.PRECO_GARANTIA * 2 X FROM PEC_ITEM_ESTOQUE I"),
            QStringLiteral("SELECT ") + g + QStringLiteral(", ") + sem(g, "PRECO_GARANTIA") +
                QStringLiteral(" * 2 X FROM PEC_ITEM_ESTOQUE I"));
  // A price name right after ")" is an alias, with or without a blank; the column after it is
  // still the price.
  EXPECT_EQ(subst("SELECT SUM(I.QTD)PRECO_GARANTIA, I.PRECO_GARANTIA FROM PEC_ITEM_ESTOQUE I"),
            QStringLiteral("SELECT SUM(I.QTD) PRECO_GARANTIA, ") + g + QStringLiteral(" FROM PEC_ITEM_ESTOQUE I"));

  // Unqualified names read PEC_ITEM_ESTOQUE.
  const QString a = x("PRECO_ALTERNATIVO", "");
  EXPECT_EQ(subst("SELECT PRECO_ALTERNATIVO FROM PEC_ITEM_ESTOQUE WHERE PRECO_ALTERNATIVO > 0"),
            QStringLiteral("SELECT") + a + QStringLiteral(" FROM PEC_ITEM_ESTOQUE WHERE") +
                sem(a, "PRECO_ALTERNATIVO") + QStringLiteral(" > 0"));

  // The text from the last GROUP BY on is never touched; CR LF becomes one blank, a lone LF stays.
  const QString v = x("PRECO_A_VISTA", "I");
  EXPECT_EQ(subst("SELECT I.PRECO_A_VISTA\r\nFROM PEC_ITEM_ESTOQUE I\nWHERE 1 = 1 GROUP BY I.PRECO_A_VISTA"),
            QStringLiteral("SELECT ") + v +
                QStringLiteral(" FROM PEC_ITEM_ESTOQUE I\nWHERE 1 = 1 GROUP BY I.PRECO_A_VISTA"));

  // The line break that ends a "--" comment stays, whichever way round: made a blank, it let the
  // comment take in the rest of the statement (here its WHERE clause).
  const Caso comentarios[] = {
      {"SELECT * FROM PEC_ITEM_ESTOQUE I -- itens da empresa\r\nWHERE I.EMPRESA = 1\r\n",
       "SELECT * FROM PEC_ITEM_ESTOQUE I -- itens da empresa\r\nWHERE I.EMPRESA = 1 "},
      {"SELECT I.ITEM_ESTOQUE -- codigo\n\rFROM PEC_ITEM_ESTOQUE I -- todos\r\n-- so a empresa 1\r\nWHERE I.EMPRESA = 1",
       "SELECT I.ITEM_ESTOQUE -- codigo\n\rFROM PEC_ITEM_ESTOQUE I -- todos\r\n-- so a empresa 1\r\nWHERE I.EMPRESA = 1"},
      // A block comment is left as written, its line breaks too.
      {"SELECT * FROM PEC_ITEM_ESTOQUE I /* a\r\nb */\r\nWHERE I.EMPRESA = 1 -- fim",
       "SELECT * FROM PEC_ITEM_ESTOQUE I /* a\r\nb */ WHERE I.EMPRESA = 1 -- fim"},
  };
  for (const Caso &c : comentarios) EXPECT_EQ(subst(c.entrada), QString::fromLatin1(c.saida)) << c.entrada;
  EXPECT_EQ(subst("SELECT I.ITEM_ESTOQUE, I.PRECO_A_VISTA, -- a vista\r\nI.EMPRESA FROM PEC_ITEM_ESTOQUE I"),
            QStringLiteral("SELECT I.ITEM_ESTOQUE, ") + v + QStringLiteral(", -- a vista\r\nI.EMPRESA FROM PEC_ITEM_ESTOQUE I"));
  // On SQL Server the comment keeps its line to the end, and the WHERE clause stays code.
  EXPECT_EQ(ConverteSQLBancoDados(QString::fromLatin1(comentarios[0].entrada), QStringLiteral("SQLSERVER"), 3, false),
            QStringLiteral("SELECT * FROM PEC_ITEM_ESTOQUE I -- itens da empresa\r\nWHERE I.EMPRESA = 1"));
}

// A line break inside a literal or a quoted name is data: only the statement's own CR LF become
// blanks, so an observation written with two lines is stored with two lines on every database.
TEST(SubstituiPrecoItemEstoque, QuebraDentroDeLiteralFica) {
  const Caso casos[] = {
      {"UPDATE PEC_ITEM_ESTOQUE SET OBSERVACAO = 'linha 1\r\nlinha 2' WHERE ITEM_ESTOQUE = 5",
       "UPDATE PEC_ITEM_ESTOQUE SET OBSERVACAO = 'linha 1\r\nlinha 2' WHERE ITEM_ESTOQUE = 5"},
      {"UPDATE PEC_ITEM_ESTOQUE\r\nSET OBSERVACAO = 'a\n\rb''\r\nc', \"X\r\nY\" = 1\r\nWHERE ITEM_ESTOQUE = 5",
       "UPDATE PEC_ITEM_ESTOQUE SET OBSERVACAO = 'a\n\rb''\r\nc', \"X\r\nY\" = 1 WHERE ITEM_ESTOQUE = 5"},
      // A literal left open runs to the end and keeps its line breaks too.
      {"SELECT * FROM PEC_ITEM_ESTOQUE\r\nWHERE DESCRICAO = 'a\r\nb", "SELECT * FROM PEC_ITEM_ESTOQUE WHERE DESCRICAO = 'a\r\nb"},
  };
  for (const Caso &c : casos) {
    EXPECT_EQ(SubstituiPrecoItemEstoque(QString::fromLatin1(c.entrada), 3, false), QString::fromLatin1(c.saida))
        << c.entrada;
    EXPECT_EQ(ConverteSQLBancoDados(QString::fromLatin1(c.entrada), QStringLiteral("INTERBASE"), 3, false),
              QString::fromLatin1(c.saida))
        << c.entrada;
  }
}

// A price name inside a literal, a quoted name or a comment is text, not the column: it is not
// replaced by the price expression, while the column beside it is.
TEST(SubstituiPrecoItemEstoque, PrecoDentroDeLiteralNaoETrocado) {
  const QString v = MontaSubSelectPrecoItem(QStringLiteral("PRECO_A_VISTA"), QStringLiteral("I"), 3);
  const QString g = MontaSubSelectPrecoItem(QStringLiteral("PRECO_GARANTIA"), QString(), 3);
  const struct {
    const char *sql;
    QString esperado;
  } casos[] = {
      {"SELECT 'mudou PRECO_A_VISTA, I.PRECO_A_VISTA ' || I.ITEM_ESTOQUE, I.PRECO_A_VISTA FROM PEC_ITEM_ESTOQUE I",
       QStringLiteral("SELECT 'mudou PRECO_A_VISTA, I.PRECO_A_VISTA ' || I.ITEM_ESTOQUE, ") + v +
           QStringLiteral(" FROM PEC_ITEM_ESTOQUE I")},
      {"SELECT \"PRECO_GARANTIA \", PRECO_GARANTIA FROM PEC_ITEM_ESTOQUE /* PRECO_GARANTIA */",
       QStringLiteral("SELECT \"PRECO_GARANTIA \",") + g + QStringLiteral(" FROM PEC_ITEM_ESTOQUE /* PRECO_GARANTIA */")},
      // A quoted qualifier is copied into the expression three times; each copy comes back whole.
      {"SELECT \"It em\".PRECO_A_VISTA, 'x' FROM PEC_ITEM_ESTOQUE \"It em\"",
       QStringLiteral("SELECT ") +
           MontaSubSelectPrecoItem(QStringLiteral("PRECO_A_VISTA"), QStringLiteral("\"It em\""), 3) +
           QStringLiteral(", 'x' FROM PEC_ITEM_ESTOQUE \"It em\"")},
  };
  for (const auto &c : casos)
    EXPECT_EQ(SubstituiPrecoItemEstoque(QString::fromLatin1(c.sql), 3, false), c.esperado) << c.sql;
}

// The qualifier is the whole name before the point: an alias longer than four characters, the
// table's own name, one after a comma with no blank, a quoted one; and alias I leaves PI's alone.
TEST(SubstituiPrecoItemEstoque, QualificadorInteiro) {
  const auto x = [](const char *coluna, const char *qualificador) {
    return MontaSubSelectPrecoItem(QString::fromLatin1(coluna), QString::fromLatin1(qualificador), 3);
  };
  const struct {
    const char *sql;
    QString esperado;
  } casos[] = {
      {"SELECT ITENS.PRECO_PUBLICO_ATUAL FROM PEC_ITEM_ESTOQUE ITENS",
       QStringLiteral("SELECT ") + x("PRECO_PUBLICO_ATUAL", "ITENS") + QStringLiteral(" FROM PEC_ITEM_ESTOQUE ITENS")},
      {"SELECT PEC_ITEM_ESTOQUE.PRECO_A_VISTA, PEC_ITEM_ESTOQUE.ITEM_ESTOQUE FROM PEC_ITEM_ESTOQUE",
       QStringLiteral("SELECT ") + x("PRECO_A_VISTA", "PEC_ITEM_ESTOQUE") +
           QStringLiteral(", PEC_ITEM_ESTOQUE.ITEM_ESTOQUE FROM PEC_ITEM_ESTOQUE")},
      {"SELECT I.ITEM_ESTOQUE,I.PRECO_ALTERNATIVO FROM PEC_ITEM_ESTOQUE I",
       QStringLiteral("SELECT I.ITEM_ESTOQUE,") + x("PRECO_ALTERNATIVO", "I") +
           QStringLiteral(" FROM PEC_ITEM_ESTOQUE I")},
      {"SELECT \"Item\".PRECO_GARANTIA, 1 FROM PEC_ITEM_ESTOQUE \"Item\"",
       QStringLiteral("SELECT ") + x("PRECO_GARANTIA", "\"Item\"") +
           QStringLiteral(", 1 FROM PEC_ITEM_ESTOQUE \"Item\"")},
      // Alias I leaves the end of PI alone: each is replaced by its own expression.
      {"SELECT I.PRECO_PUBLICO_ATUAL, PI.PRECO_PUBLICO_ATUAL FROM PEC_ITEM_ESTOQUE I, PEC_ITEM_ESTOQUE PI",
       QStringLiteral("SELECT ") + x("PRECO_PUBLICO_ATUAL", "I") + QStringLiteral(", ") +
           x("PRECO_PUBLICO_ATUAL", "PI") + QStringLiteral(" FROM PEC_ITEM_ESTOQUE I, PEC_ITEM_ESTOQUE PI")},
      // And a price leaves a longer column that begins with its name alone, in any place.
      {"SELECT I.PRECO_PUBLICO_ATUAL_ANT, I.PRECO_PUBLICO_ATUAL FROM PEC_ITEM_ESTOQUE I",
       QStringLiteral("SELECT I.PRECO_PUBLICO_ATUAL_ANT, ") + x("PRECO_PUBLICO_ATUAL", "I") +
           QStringLiteral(" FROM PEC_ITEM_ESTOQUE I")},
      {"SELECT I.ITEM_ESTOQUE FROM PEC_ITEM_ESTOQUE I WHERE I.PRECO_A_VISTA2 > I.PRECO_A_VISTA",
       QStringLiteral("SELECT I.ITEM_ESTOQUE FROM PEC_ITEM_ESTOQUE I WHERE I.PRECO_A_VISTA2 > ") +
           x("PRECO_A_VISTA", "I").chopped(QStringLiteral("PRECO_A_VISTA").size())},
  };
  for (const auto &c : casos)
    EXPECT_EQ(SubstituiPrecoItemEstoque(QString::fromLatin1(c.sql), 3, false), c.esperado) << c.sql;
}

// Every alias of PEC_ITEM_ESTOQUE reads the dealership's price table, not only the first one
// met: an item beside its substitute showed the substitute's own stored price. A name another
// table goes by keeps its column.
TEST(SubstituiPrecoItemEstoque, CadaAliasDoItemLeATabelaDePrecos) {
  const auto x = [](const char *coluna, const char *qualificador) {
    return MontaSubSelectPrecoItem(QString::fromLatin1(coluna), QString::fromLatin1(qualificador), 3);
  };
  const auto sem = [](const QString &expr, const char *alias) { return expr.chopped(int(strlen(alias))); };
  const struct {
    const char *sql;
    QString esperado;
  } casos[] = {
      {"SELECT I.PRECO_PUBLICO_ATUAL, K.PRECO_PUBLICO_ATUAL FROM PEC_ITEM_ESTOQUE I "
       "JOIN PEC_ITEM_ESTOQUE K ON K.EMPRESA = I.EMPRESA AND K.ITEM_ESTOQUE = I.ITEM_SUBSTITUTO",
       QStringLiteral("SELECT ") + x("PRECO_PUBLICO_ATUAL", "I") + QStringLiteral(", ") +
           x("PRECO_PUBLICO_ATUAL", "K") +
           QStringLiteral(" FROM PEC_ITEM_ESTOQUE I JOIN PEC_ITEM_ESTOQUE K ON K.EMPRESA = I.EMPRESA AND "
                          "K.ITEM_ESTOQUE = I.ITEM_SUBSTITUTO")},
      // Written with AS, in a condition, a warranty price followed by a blank and by a comma.
      {"SELECT I.PRECO_GARANTIA, SUB.PRECO_GARANTIA FROM PEC_ITEM_ESTOQUE AS I, PEC_ITEM_ESTOQUE AS SUB "
       "WHERE SUB.PRECO_A_VISTA > I.PRECO_A_VISTA",
       QStringLiteral("SELECT ") + x("PRECO_GARANTIA", "I") + QStringLiteral(", ") + x("PRECO_GARANTIA", "SUB") +
           QStringLiteral(" FROM PEC_ITEM_ESTOQUE AS I, PEC_ITEM_ESTOQUE AS SUB WHERE ") +
           sem(x("PRECO_A_VISTA", "SUB"), "PRECO_A_VISTA") + QStringLiteral(" > ") +
           sem(x("PRECO_A_VISTA", "I"), "PRECO_A_VISTA")},
      // The table read without an alias, in a subquery, beside an alias of the outer query.
      {"SELECT I.PRECO_ALTERNATIVO, (SELECT MAX(PEC_ITEM_ESTOQUE.PRECO_ALTERNATIVO ) FROM PEC_ITEM_ESTOQUE "
       "WHERE PEC_ITEM_ESTOQUE.EMPRESA = I.EMPRESA) M FROM PEC_ITEM_ESTOQUE I",
       QStringLiteral("SELECT ") + x("PRECO_ALTERNATIVO", "I") + QStringLiteral(", (SELECT MAX(") +
           sem(x("PRECO_ALTERNATIVO", "PEC_ITEM_ESTOQUE"), "PRECO_ALTERNATIVO") +
           QStringLiteral(" ) FROM PEC_ITEM_ESTOQUE WHERE PEC_ITEM_ESTOQUE.EMPRESA = I.EMPRESA) M FROM "
                          "PEC_ITEM_ESTOQUE I")},
      // H is another table (a name that only begins like the item's): its stored price stays.
      {"SELECT I.PRECO_PUBLICO_ATUAL, H.PRECO_PUBLICO_ATUAL FROM PEC_ITEM_ESTOQUE I, PEC_ITEM_ESTOQUE_HIST H",
       QStringLiteral("SELECT ") + x("PRECO_PUBLICO_ATUAL", "I") +
           QStringLiteral(", H.PRECO_PUBLICO_ATUAL FROM PEC_ITEM_ESTOQUE I, PEC_ITEM_ESTOQUE_HIST H")},
  };
  for (const auto &c : casos) {
    const QString r = SubstituiPrecoItemEstoque(QString::fromLatin1(c.sql), 3, false);
    EXPECT_EQ(r, c.esperado) << c.sql;
    // Run again, the statement stays as it is.
    EXPECT_EQ(SubstituiPrecoItemEstoque(r, 3, false), r) << c.sql;
  }
}

// The warranty price of an alias is read from the price table however its references end: a
// statement whose only references are followed by a blank (the last column of a select list, a
// condition) read the item's own price instead, silently.
TEST(SubstituiPrecoItemEstoque, GarantiaQualificadaSemVirgula) {
  const QString g = MontaSubSelectPrecoItem(QStringLiteral("PRECO_GARANTIA"), QStringLiteral("I"), 3);
  const QString semAlias = g.chopped(int(strlen("PRECO_GARANTIA")));
  const struct {
    const char *sql;
    QString esperado;
  } casos[] = {
      {"SELECT I.PRECO_GARANTIA FROM PEC_ITEM_ESTOQUE I",
       QStringLiteral("SELECT ") + g + QStringLiteral(" FROM PEC_ITEM_ESTOQUE I")},
      {"SELECT I.ITEM_ESTOQUE FROM PEC_ITEM_ESTOQUE I WHERE I.PRECO_GARANTIA > 0",
       QStringLiteral("SELECT I.ITEM_ESTOQUE FROM PEC_ITEM_ESTOQUE I WHERE ") + semAlias + QStringLiteral(" > 0")},
      {"SELECT I.PRECO_GARANTIA * 2 X, I.PRECO_GARANTIA FROM PEC_ITEM_ESTOQUE I",
       QStringLiteral("SELECT ") + semAlias + QStringLiteral(" * 2 X, ") + g +
           QStringLiteral(" FROM PEC_ITEM_ESTOQUE I")},
      // Closed by a parenthesis or an operator too, and at the end of the statement.
      {"SELECT SUM(I.PRECO_GARANTIA) FROM PEC_ITEM_ESTOQUE I",
       QStringLiteral("SELECT SUM(") + semAlias + QStringLiteral(") FROM PEC_ITEM_ESTOQUE I")},
      {"SELECT I.ITEM_ESTOQUE FROM PEC_ITEM_ESTOQUE I WHERE I.PRECO_GARANTIA=0 OR I.PRECO_GARANTIA",
       QStringLiteral("SELECT I.ITEM_ESTOQUE FROM PEC_ITEM_ESTOQUE I WHERE ") + semAlias + QStringLiteral("=0 OR ") +
           semAlias},
      // A longer column that begins with the price's name is not the price.
      {"SELECT I.PRECO_GARANTIA_ANTERIOR, I.PRECO_GARANTIA FROM PEC_ITEM_ESTOQUE I",
       QStringLiteral("SELECT I.PRECO_GARANTIA_ANTERIOR, ") + g + QStringLiteral(" FROM PEC_ITEM_ESTOQUE I")},
  };
  for (const auto &c : casos) {
    const QString r = SubstituiPrecoItemEstoque(QString::fromLatin1(c.sql), 3, false);
    EXPECT_EQ(r, c.esperado) << c.sql;
    EXPECT_EQ(SubstituiPrecoItemEstoque(r, 3, false), r) << c.sql;
  }
}

TEST(SubstituiPrecoItemEstoque, QuandoNaoTrabalha) {
  const QString comParametro =
      QStringLiteral("SELECT I.PRECO_A_VISTA\r\nFROM PEC_ITEM_ESTOQUE I WHERE I.ITEM_ESTOQUE = :ITEM");
  for (const QString &sql : {
           QStringLiteral("SELECT I.PRECO_A_VISTA\r\nFROM pec_item_estoque I"),
           QStringLiteral("SELECT I.PRECO_A_VISTA FROM X.PEC_ITEM_ESTOQUE I"),
           comParametro,
           QStringLiteral("SELECT I.PRECO_A_VISTA FROM PEC_ITEM_ESTOQUE I, PEC_TABELA_PRECO_ITEM PTP WHERE 1=1"),
       })
    EXPECT_EQ(SubstituiPrecoItemEstoque(sql, 1, false), sql);
  EXPECT_NE(SubstituiPrecoItemEstoque(comParametro, 1, true), comParametro);

  // A ":" inside a literal, a quoted name or a comment (a time of day) is no parameter marker: the
  // price still comes from the dealership's table, and the text around it comes back as written.
  const QString x = MontaSubSelectPrecoItem(QStringLiteral("PRECO_A_VISTA"), QStringLiteral("I"), 1);
  const struct {
    const char *antes, *depois;
  } comDoisPontos[] = {
      {"SELECT I.PRECO_A_VISTA FROM PEC_ITEM_ESTOQUE I WHERE I.DTA_ALTERACAO >= '2025-06-06 10:30:00'",
       " FROM PEC_ITEM_ESTOQUE I WHERE I.DTA_ALTERACAO >= '2025-06-06 10:30:00'"},
      {"SELECT I.PRECO_A_VISTA FROM PEC_ITEM_ESTOQUE I WHERE I.OBS = 'a:b' /* c:d */",
       " FROM PEC_ITEM_ESTOQUE I WHERE I.OBS = 'a:b' /* c:d */"},
      {"SELECT I.PRECO_A_VISTA \"Preco:1\" FROM PEC_ITEM_ESTOQUE I", nullptr},
  };
  for (const auto &c : comDoisPontos) {
    const QString sql = QString::fromLatin1(c.antes);
    const QString esperado =
        c.depois ? QStringLiteral("SELECT ") + x + QString::fromLatin1(c.depois) : QString();
    if (c.depois) EXPECT_EQ(SubstituiPrecoItemEstoque(sql, 1, false), esperado) << c.antes;
    else EXPECT_NE(SubstituiPrecoItemEstoque(sql, 1, false), sql) << c.antes;
  }
  // One ":" outside them is a parameter, however many sit inside.
  const QString parametroELiteral =
      QStringLiteral("SELECT I.PRECO_A_VISTA FROM PEC_ITEM_ESTOQUE I WHERE I.OBS = '10:30' AND I.ITEM_ESTOQUE = :ITEM");
  EXPECT_EQ(SubstituiPrecoItemEstoque(parametroELiteral, 1, false), parametroELiteral);

  // The inserted expression holds " PEC_TABELA_PRECO_ITEM ZZY ", so a second run changes nothing.
  for (const char *sql : {"SELECT I.PRECO_PUBLICO_ATUAL, I.PRECO_GARANTIA, PRECO_A_VISTA FROM PEC_ITEM_ESTOQUE I",
                          "SELECT PRECO_ALTERNATIVO * 2 FROM PEC_ITEM_ESTOQUE GROUP BY PRECO_ALTERNATIVO"}) {
    const QString uma = SubstituiPrecoItemEstoque(QString::fromLatin1(sql), 5, false);
    EXPECT_EQ(SubstituiPrecoItemEstoque(uma, 5, false), uma);
  }
}
