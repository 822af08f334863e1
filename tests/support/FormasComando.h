#pragma once
// Statements of a given shape for the tests of the statement bounds (LimitesComando): each one
// queries RDB$DATABASE and gives one row with the number 1 when the engine runs it; and the
// hostile spellings the bounds refuse.
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace testsupport {

enum class FormaComando {
  Termos,
  Parenteses,
  Case,
  Subconsultas,
  Tamanho,
  Ctes,
  Unioes,
  Tabelas,
  Listas,
  PadraoProfundidade,
  PadraoTamanho,
  PadraoRepeticoes,
  ItensCase,
  ItensDecode,
  ItensIn,
  ItensColunas,
  ParentesesSoma,
  Comparacoes,
  Copias,
  PadraoContagem,
  CopiasCte,
  PadraoInicio,
  CopiasDerivadas,
  ItensJanelas
};

// N is the figure the shape has: N terms (AND), N nested parentheses, N nested CASE blocks, N
// nested sub-selects, N characters, N common table expressions each reading the one before, N
// UNIONs, N tables joined in a chain, N LIST() calls, a SIMILAR TO pattern of N nested groups, of
// N characters, or of N "%"; a searched CASE of N WHEN branches, a DECODE of N arguments, an IN
// list of N values, a derived table of N columns; a sum of groups of up to 100 nested parentheses,
// N in all; a chain of N comparisons ("true = true = ..."); IN lists the engine compares a value
// with, one item at a time (N tokens copied in all, N under 999,000); a SIMILAR TO pattern with a
// count of N optional copies ("a{0,N}b"); a common table expression read again and again (N
// tokens copied in all, N under 199,800); a SUBSTRING ... SIMILAR pattern with N "%" before its
// first marker; the columns of a derived table read again and again (N tokens copied in all);
// windows of up to 100 items of ORDER BY each in a derived table (N in all).
inline QString ComandoDeForma(FormaComando Forma, int N) {
  const QString base = QStringLiteral("select 1 as UM from RDB$DATABASE");
  switch (Forma) {
    case FormaComando::Termos: {
      QString s = base + QStringLiteral(" where 1 = 1");
      for (int i = 0; i < N; ++i) s += QStringLiteral(" and 1 = 1");
      return s;
    }
    case FormaComando::Parenteses:
      return base + QStringLiteral(" where ") + QString(N, u'(') + QStringLiteral("1 = 1") + QString(N, u')');
    case FormaComando::Case: {
      QString s = QStringLiteral("select ");
      for (int i = 0; i < N; ++i) s += QStringLiteral("case when 1 = 1 then ");
      s += QStringLiteral("1");
      for (int i = 0; i < N; ++i) s += QStringLiteral(" end");
      return s + QStringLiteral(" as UM from RDB$DATABASE");
    }
    case FormaComando::Subconsultas: {
      QString s = QStringLiteral("select 1 from RDB$DATABASE");
      for (int i = 1; i < N; ++i) s = QStringLiteral("select (") + s + QStringLiteral(") from RDB$DATABASE");
      return N == 0 ? base : QStringLiteral("select (") + s + QStringLiteral(") as UM from RDB$DATABASE");
    }
    case FormaComando::Tamanho: {
      // Blanks between the column and FROM: nothing else grows.
      const QString fim = QStringLiteral(" from RDB$DATABASE");
      const QString inicio = QStringLiteral("select 1 as UM");
      return inicio + QString(N - inicio.size() - fim.size(), u' ') + fim;
    }
    case FormaComando::Ctes: {
      QString s = QStringLiteral("with C1 as (select 1 as UM from RDB$DATABASE)");
      for (int i = 2; i <= N; ++i) s += QStringLiteral(", C%1 as (select UM from C%2)").arg(i).arg(i - 1);
      return s + QStringLiteral(" select UM from C%1").arg(N);
    }
    case FormaComando::Unioes: {
      QString s = base;
      for (int i = 0; i < N; ++i) s += QStringLiteral(" union select 1 from RDB$DATABASE");
      return s;
    }
    case FormaComando::Tabelas: {
      QString s = QStringLiteral("select 1 as UM from RDB$DATABASE T1");
      for (int i = 2; i <= N; ++i)
        s += QStringLiteral(" join RDB$DATABASE T%1 on T%1.RDB$RELATION_ID = T%2.RDB$RELATION_ID").arg(i).arg(i - 1);
      return s;
    }
    case FormaComando::Listas: {
      QString s = QStringLiteral("select 1");
      for (int i = 0; i < N; ++i) s += QStringLiteral(" + 0 * char_length(list('x'))");
      return s + QStringLiteral(" as UM from RDB$DATABASE");
    }
    case FormaComando::PadraoProfundidade:
      return base + QStringLiteral(" where 'a' similar to '") + QString(N, u'(') + u'a' + QString(N, u')') + u'\'';
    case FormaComando::PadraoTamanho:
      return base + QStringLiteral(" where '") + QString(N, u'a') + QStringLiteral("' similar to '") + QString(N, u'a') +
             u'\'';
    case FormaComando::PadraoRepeticoes:
      return base + QStringLiteral(" where 'ab' similar to '") + QString(N, u'%') + QStringLiteral("b'");
    case FormaComando::ItensCase:
      return QStringLiteral("select case") + QStringLiteral(" when 1 = 0 then 0").repeated(N - 1) +
             QStringLiteral(" when 1 = 1 then 1 end as UM from RDB$DATABASE");
    case FormaComando::ItensDecode:
      // The value, pairs that do not match it, and a default (N even) or a pair that does (N odd).
      return QStringLiteral("select decode(1") + QStringLiteral(", 0, 0").repeated((N - 2) / 2) +
             (N % 2 ? QStringLiteral(", 1, 1)") : QStringLiteral(", 1)")) + QStringLiteral(" as UM from RDB$DATABASE");
    case FormaComando::ItensIn: {
      QString s = base + QStringLiteral(" where 1 in (1");
      for (int i = 2; i <= N; ++i) s += QStringLiteral(", %1").arg(i);
      return s + u')';
    }
    case FormaComando::ItensColunas: {
      QString s = QStringLiteral("select UM from (select 1 as UM");
      for (int i = 2; i <= N; ++i) s += QStringLiteral(", 0 as C%1").arg(i);
      return s + QStringLiteral(" from RDB$DATABASE)");
    }
    case FormaComando::ParentesesSoma: {
      QString s = QStringLiteral("select ");
      for (int feitos = 0; feitos < N;) {
        const int n = std::min(100, N - feitos);
        s += (feitos ? QStringLiteral(" + ") : QString()) + QString(n, u'(') + (feitos ? u'0' : u'1') + QString(n, u')');
        feitos += n;
      }
      return s + QStringLiteral(" as UM from RDB$DATABASE");
    }
    case FormaComando::Comparacoes:
      return base + QStringLiteral(" where true") + QStringLiteral(" = true").repeated(N);
    case FormaComando::Copias: {
      // A sum of 999 tokens, "(1 + 0 ... + 0)", compared with N / 999 + 1 ones, and the number 1
      // with the rest (each one after the first is a copy of what IN compares).
      const int soma = 999, vezes = N / soma, resto = N % soma;
      QString s = base + QStringLiteral(" where (1") + QStringLiteral(" + 0").repeated((soma - 3) / 2) +
                  QStringLiteral(") in (1") + QStringLiteral(", 1").repeated(vezes) + u')';
      return s + QStringLiteral(" and 1 in (1") + QStringLiteral(", 1").repeated(resto) + u')';
    }
    case FormaComando::PadraoContagem:
      return base + QStringLiteral(" where 'ab' similar to 'a{0,%1}b'").arg(N);
    case FormaComando::CopiasCte: {
      // C is "(select ... where 1 = 1 and 1 = 1 ...)", 999 tokens, read by N / 999 + 1 branches of
      // a UNION; the last compares the number 1 with the rest.
      const int corpo = 999, vezes = N / corpo, resto = N % corpo;
      QString s = QStringLiteral("with C as (select 1 as UM from RDB$DATABASE where 1 = 1") +
                  QStringLiteral(" and 1 = 1").repeated((corpo - 11) / 4) + QStringLiteral(") select UM from C") +
                  QStringLiteral(" union select UM from C").repeated(vezes);
      return s + QStringLiteral(" where 1 in (1") + QStringLiteral(", 1").repeated(resto) + u')';
    }
    case FormaComando::CopiasDerivadas: {
      // The derived table's column X, a sum of 999 tokens "(1 + 0 ... + 0)", read N / 999 + 1
      // times, and its column Y, the number 1, read the rest and once more.
      const int soma = 999, vezes = N / soma, resto = N % soma;
      return QStringLiteral("select 1 + 0 * (X") + QStringLiteral(" + X").repeated(vezes) + QStringLiteral(" + Y") +
             QStringLiteral(" + Y").repeated(resto) + QStringLiteral(") as UM from (select (1") +
             QStringLiteral(" + 0").repeated((soma - 3) / 2) + QStringLiteral(") as X, 1 as Y from RDB$DATABASE)");
    }
    case FormaComando::ItensJanelas: {
      QString s = QStringLiteral("select UM from (select 1 as UM");
      for (int feitos = 0, i = 1; feitos < N; ++i) {
        const int n = std::min(100, N - feitos);
        s += QStringLiteral(", count(*) over (order by RDB$RELATION_ID") +
             QStringLiteral(", RDB$RELATION_ID").repeated(n - 1) + QStringLiteral(") as W%1").arg(i);
        feitos += n;
      }
      return s + QStringLiteral(" from RDB$DATABASE) D");
    }
    case FormaComando::PadraoInicio:
      return QStringLiteral("select char_length(substring('ab' similar '%1#\"a#\"b' escape '#')) as UM from RDB$DATABASE")
          .arg(QString(N, u'%'));
  }
  return base;
}

// N NULLIFs, each in the first argument of the next: the engine copies that argument each time.
inline QString NullifsAninhados(int N) {
  return QStringLiteral("select ") + QStringLiteral("nullif(").repeated(N) + u'1' + QStringLiteral(", 2)").repeated(N) +
         QStringLiteral(" as UM from RDB$DATABASE");
}

// A chain of N tables, each joined to the one before.
inline QString CadeiaDeTabelas(const QString &Tabela, int N) {
  QString s = QStringLiteral("select count(*) as UM from %1 T1").arg(Tabela);
  for (int i = 2; i <= N; ++i)
    s += QStringLiteral(" join %1 T%2 on T%2.RDB$RELATION_ID = T%3.RDB$RELATION_ID").arg(Tabela).arg(i).arg(i - 1);
  return s;
}

struct ComandoHostil {
  const char *nome;
  QString sql;
  const char *trecho;  // what the refusal says
};

// Other spellings of the statements that crash or pin the engine: terms glued to a number, names
// that hold a brace (a letter to Firebird), a hexadecimal number past 16 digits (to Firebird the
// number 0 and a name), a chain of 30,000 COLLATE (it crashes the engine as a chain of AND does),
// code between two q-literals that hold an apostrophe (a reading that takes them for plain literals
// sees one long literal in between, and the statement still has an even number of quotes), deep
// or backtracking SIMILAR TO patterns, long chains of common table expressions or of joined
// tables, a LIST() that builds a large blob, long lists (a searched CASE of 15,000 branches, or 20
// nested ones of 900 each, crash the engine; the others cost it seconds), chains of 20,000
// comparisons, LIKE, CONTAINING or STARTING WITH (they crash a server), operands the engine copies until it holds gigabytes (a
// chain of 20 common table expressions, each reading the one before twice, held a server more
// than a minute and 2.9 GB; 22 derived tables, each reading the column of the one inside it twice,
// 29 s and 2.5 GB; twenty of them, each a CASE of 990 branches whose ELSE reads the column of the
// one inside, crash it; 250 of "group by 1" over a column of 32,000 tokens 19 s and 1.2 GB; a
// common table expression of 30 tables read eight times took it 80 s to prepare), a count of optional copies in a pattern ('a{0,100}b' ran for minutes),
// tables joined and derived columns copied past a table named as a clause Firebird does not have
// (LIMIT, INTERSECT: 150 tables joined so took it 20 s to prepare), SUBSTRING's pattern with a "%" before its first marker, however its literals are written (over
// 6,000 characters it ran past a minute), MOD of -9223372036854775808 by -1 however either is
// written (the engine's process dies of the processor's fault), REPLACE that lengthens a BLOB (the
// engine fills the database file with the result and does not stop when asked: a letter replaced
// by 32,765 took a server's file to 800 MB after its desktop had gone; thirty nested REPLACEs, each
// doubling, would ask for 2^30 times the text).
inline std::vector<ComandoHostil> ComandosHostis() {
  const QString base = QStringLiteral("select 1 as UM from RDB$DATABASE");
  const auto entreQLiterais = [&](const QString &meio) {
    return base + QStringLiteral(" where q'{'}' <> 'x'") + meio + QStringLiteral(" and 'x' <> q'{'}'");
  };
  QString casesEncadeados = QStringLiteral("1");
  for (int i = 0; i < 20; ++i)
    casesEncadeados = QStringLiteral("case") + QStringLiteral(" when 1 = 0 then 0").repeated(900) + QStringLiteral(" else ") +
                      casesEncadeados + QStringLiteral(" end");
  QString ctesDobrados = QStringLiteral("with C1 as (select 1 as UM from RDB$DATABASE)");
  for (int i = 2; i <= 20; ++i)
    ctesDobrados += QStringLiteral(", C%1 as (select UM from C%2 union all select UM from C%2)").arg(i).arg(i - 1);
  ctesDobrados += QStringLiteral(" select count(*) as UM from C20");
  // Twenty-two derived tables, each reading the column of the one inside it twice; the same through
  // "*" and a list of column names, through common table expressions, and through NULLIF.
  QString derivadas = QStringLiteral("select 1 as X from RDB$DATABASE"), porNomes = derivadas,
          porNullif = derivadas, colunasCte = QStringLiteral("with C0 (X) as (select 1 from RDB$DATABASE)");
  for (int i = 1; i <= 22; ++i) {
    derivadas = QStringLiteral("select X + X as X from (%1)").arg(derivadas);
    porNomes = QStringLiteral("select A + A from (select * from (%1) D) as E (A)").arg(porNomes);
    porNullif = QStringLiteral("select nullif(X, 0) as X from (%1)").arg(porNullif);
    colunasCte += QStringLiteral(", C%1 (X) as (select X + X from C%2)").arg(i).arg(i - 1);
  }
  colunasCte += QStringLiteral(" select X as UM from C22");
  // A column of 32,000 tokens (thirteen derived tables, each "X + X" of the one inside) grouped by
  // its place 250 times.
  QString agrupada = QStringLiteral("select 1 as X from RDB$DATABASE");
  for (int i = 0; i < 13; ++i) agrupada = QStringLiteral("select X + X as X from (%1)").arg(agrupada);
  agrupada += QStringLiteral(" group by 1") + QStringLiteral(", 1").repeated(249);
  // Twenty derived tables, each a CASE of 990 branches whose ELSE reads the column of the one inside.
  QString ramosDerivados = QStringLiteral("select 1 as X from RDB$DATABASE");
  for (int i = 0; i < 20; ++i)
    ramosDerivados = QStringLiteral("select case") + QStringLiteral(" when false then 0").repeated(990) +
                     QStringLiteral(" else X end as X from (%1)").arg(ramosDerivados);
  // 200 windows, each ordering by 200 of the table's columns in an order of its own; of a table of
  // 357 columns it took a server 67 s to prepare. Spelled in mixed case, a comment before "(".
  QString janelas = QStringLiteral("select 1 as UM");
  {
    const QStringList colunas = {QStringLiteral("RDB$RELATION_ID"), QStringLiteral("RDB$RELATION_NAME"),
                                 QStringLiteral("RDB$FIELD_ID"),    QStringLiteral("RDB$FORMAT"),
                                 QStringLiteral("RDB$SYSTEM_FLAG"), QStringLiteral("RDB$DBKEY_LENGTH"),
                                 QStringLiteral("RDB$OWNER_NAME"),  QStringLiteral("RDB$FLAGS")};
    for (int i = 0; i < 200; ++i) {
      QStringList chaves;
      for (int k = 0; k < 200; ++k) chaves << colunas[(i * k + k) % colunas.size()];
      janelas += QStringLiteral(", Count(*) Over /* janela */ (Order By %1) as W%2").arg(chaves.join(QStringLiteral(", "))).arg(i);
    }
    janelas += QStringLiteral(" from RDB$RELATIONS");
  }
  // A common table expression of a chain of 30 tables, read four times: 120 tables in one join.
  QString lidaQuatroVezes = QStringLiteral("with C as (select T1.RDB$RELATION_ID as R from RDB$RELATIONS T1");
  for (int i = 2; i <= 30; ++i)
    lidaQuatroVezes += QStringLiteral(" join RDB$RELATIONS T%1 on T%1.RDB$RELATION_ID = T%2.RDB$RELATION_ID").arg(i).arg(i - 1);
  lidaQuatroVezes += QStringLiteral(") select count(*) as UM from C C1");
  for (int i = 2; i <= 4; ++i) lidaQuatroVezes += QStringLiteral(" join C C%1 on C%1.R = C%2.R").arg(i).arg(i - 1);
  // A chain of 150 tables, two of them named as clauses Firebird does not have.
  QString nomesDeClausula = QStringLiteral("select count(*) as UM from RDB$RELATIONS T1");
  for (int i = 2; i <= 150; ++i) {
    const auto nome = [](int n) {
      return n == 60 ? QStringLiteral("INTERSECT") : n == 120 ? QStringLiteral("Except") : QStringLiteral("T%1").arg(n);
    };
    nomesDeClausula +=
        QStringLiteral(" join RDB$RELATIONS %1 on %1.RDB$RELATION_ID = %2.RDB$RELATION_ID").arg(nome(i), nome(i - 1));
  }
  // Twenty-two derived tables, each reading the column of the one inside it twice, after a table
  // named LIMIT.
  QString aposLimit = QStringLiteral("select 1 as X from RDB$DATABASE");
  for (int i = 1; i <= 22; ++i)
    aposLimit = QStringLiteral("select X + X as X from RDB$DATABASE LIMIT cross join (%1) D").arg(aposLimit);
  // Firebird takes braces for letters, so "X{" is a name as "X" is: twenty derived tables, each a
  // CASE of 990 branches whose ELSE reads the column of the one inside, and twenty-two each
  // reading it twice, named so.
  QString ramosChaves = QStringLiteral("select 1 as X{ from RDB$DATABASE"), derivadasChaves = ramosChaves;
  for (int i = 0; i < 20; ++i)
    ramosChaves = QStringLiteral("select case") + QStringLiteral(" when false then 0").repeated(990) +
                  QStringLiteral(" else X{ end as X{ from (%1)").arg(ramosChaves);
  for (int i = 0; i < 22; ++i) derivadasChaves = QStringLiteral("select X{ + X{ as X{ from (%1)").arg(derivadasChaves);
  // Past 16 hexadecimal digits Firebird reads "0x..." as the number 0 and a name from the "x" on:
  // "V + V + 0xAAAAAAAAAAAAAAAAAY" is "V + V + 0" named XAAAAAAAAAAAAAAAAAY, read twice by the next
  // of twenty-two derived tables.
  const QString nomeHexadecimal = QStringLiteral("XAAAAAAAAAAAAAAAAAY");
  QString aposHexadecimal = QStringLiteral("select 1 + 0xAAAAAAAAAAAAAAAAAY from RDB$DATABASE");
  for (int i = 0; i < 22; ++i)
    aposHexadecimal = QStringLiteral("select %1 + %1 + 0xAAAAAAAAAAAAAAAAAY from (%2)").arg(nomeHexadecimal, aposHexadecimal);
  // A chain of 32 tables natural-joined: the engine compares every column of the same name of each
  // pair (24 tables of 362 columns took a server 25 s and 390 MB to prepare, 64 of them 51 s and
  // 1.2 GB).
  QString naturais = QStringLiteral("select count(*) as UM from RDB$RELATIONS T1");
  for (int i = 2; i <= 32; ++i) naturais += QStringLiteral(" Natural /* x */ join RDB$RELATIONS T%1").arg(i);
  return {
      {"32 tabelas por NATURAL JOIN", naturais, "há NATURAL JOIN"},
      {"1=1and × 40.000", base + " where 1=1" + QStringLiteral("and 1=1").repeated(40000), "LIMITE_SQL_TERMOS"},
      {"1=1or × 40.000", base + " where 1=0" + QStringLiteral("or 1=0").repeated(40000), "LIMITE_SQL_TERMOS"},
      {"q-literal e 40.000 termos", entreQLiterais(QStringLiteral(" and 1 = 1").repeated(40000)), "LIMITE_SQL_TERMOS"},
      {"q-literal e 10.000 parênteses",
       entreQLiterais(" and " + QString(10000, u'(') + "1 = 1" + QString(10000, u')')), "LIMITE_SQL_PROFUNDIDADE"},
      {"padrão de 5.000 grupos", ComandoDeForma(FormaComando::PadraoProfundidade, 5000),
       "LIMITE_SQL_SIMILAR_PROFUNDIDADE"},
      {"padrão de 7.000 grupos", ComandoDeForma(FormaComando::PadraoProfundidade, 7000),
       "LIMITE_SQL_SIMILAR_PROFUNDIDADE"},
      {"5.000 expressões de tabela", ComandoDeForma(FormaComando::Ctes, 5000), "LIMITE_SQL_CTES"},
      {"'(a|a)*b' sobre 50 letras", base + " where '" + QString(50, u'a') + "' similar to '(a|a)*b'",
       "repete um grupo que contém alternativas"},
      {"20 % sobre 40 letras", base + " where '" + QString(40, u'a') + "' similar to '" + QString(20, u'%') + "b'",
       "LIMITE_SQL_SIMILAR_REPETICOES"},
      {"padrão que não é literal", base + " where 'a' similar to 'a' || '(a|a)*b'", "deve ser um único literal"},
      {"255 tabelas encadeadas", CadeiaDeTabelas(QStringLiteral("RDB$RELATIONS"), 255), "LIMITE_SQL_TABELAS"},
      {"LIST de um texto longo",
       QStringLiteral("select char_length(list(rpad('', 8000, 'x'), '')) as UM from RDB$DATABASE"),
       "LIMITE_SQL_LISTAS"},
      {"CASE de 20.000 ramos", ComandoDeForma(FormaComando::ItensCase, 20000), "LIMITE_SQL_ITENS"},
      {"20 CASE de 900 ramos, um dentro do outro", "select " + casesEncadeados + " as UM from RDB$DATABASE",
       "LIMITE_SQL_ITENS"},
      {"DECODE de 60.000 argumentos", ComandoDeForma(FormaComando::ItensDecode, 60000), "LIMITE_SQL_ITENS"},
      {"IN de 20.000 valores", ComandoDeForma(FormaComando::ItensIn, 20000), "LIMITE_SQL_ITENS"},
      {"20.000 colunas", ComandoDeForma(FormaComando::ItensColunas, 20000), "LIMITE_SQL_ITENS"},
      {"470 grupos de 130 parênteses numa soma", ComandoDeForma(FormaComando::ParentesesSoma, 61100),
       "LIMITE_SQL_PARENTESES"},
      {"IS NULL × 20.000", base + " where (1 = 1)" + QStringLiteral(" is null").repeated(20000), "LIMITE_SQL_COMPARACOES"},
      {"= true × 20.000", ComandoDeForma(FormaComando::Comparacoes, 20000), "LIMITE_SQL_COMPARACOES"},
      {"like 'TRUE' × 15.000", base + " where 'a' like 'a'" + QStringLiteral(" like 'TRUE'").repeated(15000),
       "LIMITE_SQL_COMPARACOES"},
      {"containing e starting with × 20.000",
       base + " where 'a' Containing 'a'" + QStringLiteral(" containing 'T' /* x */ STARTING\nwith 'T'").repeated(10000),
       "LIMITE_SQL_COMPARACOES"},
      {"is distinct from false × 20.000",
       base + " where 1 is distinct from 2" + QStringLiteral(" is distinct from false").repeated(20000),
       "LIMITE_SQL_COMPARACOES"},
      {"22 NULLIF no primeiro argumento", NullifsAninhados(22), "LIMITE_SQL_COPIAS"},
      {"20 IN (1, 2) sobre o anterior",
       "select " + QStringLiteral("iif(").repeated(20) + "1" + QStringLiteral(" in (1, 2), 1, 0)").repeated(20) +
           " as UM from RDB$DATABASE",
       "LIMITE_SQL_COPIAS"},
      {"soma de 2.000 termos antes de IN de 1.000 valores",
       base + " where (1" + QStringLiteral(" + 0").repeated(1998) + ") in (1" + QStringLiteral(", 1").repeated(999) + ")",
       "LIMITE_SQL_COPIAS"},
      {"'a{0,100}b' sobre 1.000 letras", base + " where rpad('', 1000, 'a') similar to 'a{0,100}b'",
       "LIMITE_SQL_SIMILAR_REPETICOES"},
      // Its tables, read again at each read of a WITH, pass the table bound before its copies do.
      {"20 WITH, cada um lendo o anterior duas vezes", ctesDobrados, "LIMITE_SQL_TABELAS"},
      {"22 tabelas derivadas, cada uma lendo duas vezes a coluna da anterior", derivadas, "LIMITE_SQL_COPIAS"},
      {"22 tabelas derivadas lidas por * e por uma lista de nomes", porNomes, "LIMITE_SQL_COPIAS"},
      {"22 tabelas derivadas, cada uma com NULLIF da coluna da anterior", porNullif, "LIMITE_SQL_COPIAS"},
      {"22 WITH, cada um lendo duas vezes a coluna do anterior", colunasCte, "LIMITE_SQL_COPIAS"},
      {"WITH de 30 tabelas lido quatro vezes", lidaQuatroVezes, "LIMITE_SQL_TABELAS"},
      {"200 janelas de 200 colunas", janelas, "LIMITE_SQL_JANELAS"},
      {"150 tabelas encadeadas, duas chamadas INTERSECT e EXCEPT", nomesDeClausula, "LIMITE_SQL_TABELAS"},
      {"22 tabelas derivadas, cada uma lendo duas vezes a coluna da anterior, depois de uma tabela LIMIT",
       "select 0 * X + 1 as UM from (" + aposLimit + ")", "LIMITE_SQL_COPIAS"},
      {"GROUP BY 1 250 vezes sobre uma coluna de 32.000 termos", agrupada, "LIMITE_SQL_COPIAS"},
      {"20 tabelas derivadas, cada uma um CASE de 990 ramos que lê a coluna da anterior", ramosDerivados,
       "LIMITE_SQL_ITENS"},
      {"SUBSTRING de '%#\"a%#\"b' sobre 6.000 letras",
       "select char_length(substring(rpad('', 6000, 'a') similar '%#\"a%#\"b' escape '#')) as UM from RDB$DATABASE",
       "LIMITE_SQL_SIMILAR_INICIO"},
      {"SUBSTRING com _UTF8 e Q'...'",
       "select char_length(SubString(rpad('', 6000, 'a') SIMILAR _UTF8 /* x */ Q'<%#\"a#\"b>' eScApE _UTF8'#')) as UM "
       "from RDB$DATABASE",
       "LIMITE_SQL_SIMILAR_INICIO"},
      {"MOD de -2^63 por -1", QStringLiteral("select mod(-9223372036854775808, -1) as UM from RDB$DATABASE"),
       "há MOD cujo divisor"},
      {"MOD por -1 de outras formas",
       QStringLiteral("select Mod /* x */ (-2147483648 * 4294967296, cast(-1 as smallint)) as UM from RDB$DATABASE"),
       "há MOD cujo divisor"},
      {"MOD por 0xFFFFFFFFFFFFFFFF",
       QStringLiteral("select mod(-9223372036854775808, 0xFFFFFFFFFFFFFFFF) as UM from RDB$DATABASE"), "há MOD cujo divisor"},
      {"MOD por um valor lido",
       QStringLiteral("select mod(A, B) as UM from (select -9223372036854775808 as A, -1 as B from RDB$DATABASE)"),
       "há MOD cujo divisor"},
      {"RPAD de um BLOB a 100.000.000 caracteres",
       QStringLiteral("select char_length(rpad(cast('' as blob sub_type text), 100000000, 'a')) as UM from RDB$DATABASE"),
       "há RPAD ou LPAD"},
      {"LPAD de um BLOB a um tamanho calculado",
       QStringLiteral("select char_length(LPad(cast('a' as blob sub_type text), 10000 * 10000)) as UM from RDB$DATABASE"),
       "há RPAD ou LPAD"},
      {"REPLACE de uma letra de um BLOB por 32.765",
       QStringLiteral("select char_length(replace(cast(rpad('', 32765, 'a') as blob sub_type text), 'a', rpad('', 32765, "
                      "'b'))) as UM from RDB$DATABASE"),
       "há REPLACE"},
      {"REPLACE dentro de REPLACE, cada um dobrando",
       QStringLiteral("select char_length(") + QStringLiteral("Replace(").repeated(30) +
           QStringLiteral("cast(rpad('', 32765, 'a') as blob sub_type text)") + QStringLiteral(", 'a', _UTF8 'aa')").repeated(30) +
           QStringLiteral(") as UM from RDB$DATABASE"),
       "há REPLACE"},
      {"20 tabelas derivadas de CASE de 990 ramos, coluna X{", "select X{ as UM from (" + ramosChaves + ")",
       "LIMITE_SQL_ITENS"},
      {"22 tabelas derivadas, cada uma lendo duas vezes a coluna X{ da anterior",
       "select 0 * X{ + 1 as UM from (" + derivadasChaves + ")", "LIMITE_SQL_COPIAS"},
      {"22 tabelas derivadas, cada uma lendo duas vezes a coluna nomeada por um 0x de 17 dígitos",
       "select 0 * " + nomeHexadecimal + " + 1 as UM from (" + aposHexadecimal + ")", "LIMITE_SQL_COPIAS"},
      {"COLLATE × 30.000", "select 'a'" + QStringLiteral(" collate UNICODE").repeated(30000) + " as UM from RDB$DATABASE",
       "LIMITE_SQL_TERMOS"},
      {"ESCAPE '' || '#'",
       "select char_length(substring(rpad('', 6000, 'a') similar '%#\"a#\"b' escape '' || '#')) as UM from RDB$DATABASE",
       "deve ser um único literal"},
  };
}


// Statements whose run changes what the rollback of the query's read-only transaction leaves as it
// is: a sequence of the database advanced (a step of 1,000 leaves a gap in the numbering it hands
// out) or set back (it hands out numbers already taken), a variable of the session set, each
// spelled as a user might (mixed case, comments between the words, a quoted name). They read the
// database's sequence GEN_GER_FILA_DATALAKE and the session variable QELVADI_SONDA.
inline std::vector<ComandoHostil> ComandosQueAlteram() {
  const char *trecho = "que alteram um gerador ou a sessão";
  return {
      {"GEN_ID que avança", QStringLiteral("select gen_id(GEN_GER_FILA_DATALAKE, 1000) as UM from RDB$DATABASE"), trecho},
      {"GEN_ID que volta", QStringLiteral("select 1 as UM from RDB$DATABASE where Gen_Id /* x */ ( \"GEN_GER_FILA_DATALAKE\" , "
                                          "-1000 ) < 0 or 1 = 1"),
       trecho},
      {"NEXT VALUE FOR entre comentários",
       QStringLiteral("select 1 as UM from RDB$DATABASE where NEXT/* a */value/* b */For GEN_GER_FILA_DATALAKE > 0"), trecho},
      {"RDB$SET_CONTEXT da sessão",
       QStringLiteral("select rdb$set_context('USER_SESSION', 'QELVADI_SONDA', 'sim') as UM from RDB$DATABASE"), trecho},
  };
}

}  // namespace testsupport
