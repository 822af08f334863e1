#pragma once
// The bounds a statement from outside the program (a user's query file) must keep before it is
// handed to the database engine: past them the engine's parser exhausts its stack (the embedded
// program dies; a server goes down with every desktop's connection) or spends gigabytes and
// minutes preparing it, and nothing can stop it meanwhile. Each bound is an installation value.
// The statement is read as the engine of its database kind reads it (data::LexSql): a text the
// engine would read otherwise than the bounds do is a text they could not measure.

#include <QString>

#include "platform/data/ClientDataSet.h"
#include "platform/data/Connection.h"
#include "platform/data/SqlText.h"

namespace LimitesComando {

struct TLimites {
  qint64 Tamanho = 1024 * 1024;  // characters (LIMITE_SQL_TAMANHO)
  int Termos = 2000;             // AND/OR/NOT/COLLATE and + - * / || (LIMITE_SQL_TERMOS)
  int Profundidade = 200;        // parentheses and CASE ... END nested (LIMITE_SQL_PROFUNDIDADE)
  int Subconsultas = 64;         // SELECTs nested in parentheses (LIMITE_SQL_SUBCONSULTAS)
  int Ctes = 50;                 // common table expressions (LIMITE_SQL_CTES)
  int Unioes = 200;              // UNION / INTERSECT / EXCEPT (LIMITE_SQL_UNIOES)
  // Tables of FROM lists and JOINs, a common table expression's again at each read after the
  // first (LIMITE_SQL_TABELAS).
  int Tabelas = 64;
  int Itens = 1000;              // items of one list, WHEN branches of nested CASEs (LIMITE_SQL_ITENS)
  // LIST() and BLOB_APPEND() calls (LIMITE_SQL_LISTAS). None by default: the engine keeps the
  // blob they build in the database file, whose pages stay taken after the statement ends, and
  // it has no setting for the size of that blob; a count of calls would not bound one call over
  // many rows. An installation that trusts its query files sets how many a statement may hold.
  int Listas = 0;
  int Parenteses = 5000;         // parentheses in the whole statement (LIMITE_SQL_PARENTESES)
  int Comparacoes = 5000;        // = <> < > ..., IS, LIKE, CONTAINING, STARTING, SIMILAR, IN (LIMITE_SQL_COMPARACOES)
  // Tokens the engine copies: NULLIF's first argument, the value before IN (list) once per item,
  // a common table expression at each read after the first, the expression of a derived table's
  // column at each read of the column after the first (by name, "*" or "D.*"), a select column at each ORDER BY or GROUP
  // BY item that names it by place or new name (LIMITE_SQL_COPIAS). Nested, the copies multiply: 22 NULLIFs, each in the first argument of
  // the next, took a server 40 s and 3.6 GB before it refused the statement as too large.
  int Copias = 100000;
  // Items of the PARTITION BY and ORDER BY lists of every window function's OVER (...) in all
  // (LIMITE_SQL_JANELAS): the engine prepares window functions in a time that grows faster than
  // these items, 200 windows of 200 columns each 67 s, with no way to stop it.
  int Janelas = 1000;
  int PadraoProfundidade = 100;  // groups nested in a SIMILAR TO pattern (LIMITE_SQL_SIMILAR_PROFUNDIDADE)
  int PadraoTamanho = 4000;      // characters of a SIMILAR TO pattern (LIMITE_SQL_SIMILAR_TAMANHO)
  // "%", "*", "+", "?", "{m,}" in one pattern, and n - m for "{m,n}" (LIMITE_SQL_SIMILAR_REPETICOES)
  int PadraoRepeticoes = 2;
  // "%", "*", "+", "{m,}" before the first marker of a SUBSTRING ... SIMILAR pattern
  // (LIMITE_SQL_SIMILAR_INICIO). None by default: with one the engine takes 15 s over a text of
  // 5,000 characters and more than a minute over 6,000, and the text is often a column the
  // statement does not show.
  int PadraoInicio = 0;
};

// The installation's values; one missing, not a whole number or below 1 (below 0 for Listas and
// PadraoInicio)
// keeps its default.
TLimites DaInstalacao();

// The statement refused before the engine saw it; what() names the bound, its value and the key.
class EComandoExcedeLimite : public data::DataError {
 public:
  explicit EComandoExcedeLimite(const QString &Mensagem) : data::DataError(Mensagem) {}
};

// The result of a query file, past a bound on the memory it may hold (LIMITE_RESULTADO_MB for
// every value, LIMITE_RESULTADO_CELULA_MB for one): nothing of it is kept. Refused as a statement
// past its bounds is, by a message that names the bound and its key, with nothing logged.
class EResultadoExcedeLimite : public EComandoExcedeLimite {
 public:
  using EComandoExcedeLimite::EComandoExcedeLimite;
};

// The installation's bounds on a result, in bytes; a value missing, not a whole number or below 1
// keeps its default.
data::ClientDataSet::LoadLimits LimitesResultado();

// The message for a load refused by those bounds (the limits of Erro in megabytes).
QString MensagemResultado(const data::LoadLimitError &Erro);

// How many megabytes the database may grow while a query file's statement runs
// (LIMITE_SQL_CRESCIMENTO_MB, default 256); 0 lets it grow unwatched. A value missing, not a
// whole number or negative keeps the default.
int LimiteCrescimentoMB();

// The message for a statement stopped because the database grew past LimiteMB while it ran.
QString MensagemCrescimento(int LimiteMB);

// How many megabytes the embedded engine's temporary files may grow while a query file's
// statement runs (LIMITE_SQL_TEMPORARIO_MB, default 4096); 0 lets them grow unwatched. Read as
// LimiteCrescimentoMB is.
int LimiteTemporarioMB();

// The message for a statement stopped because those files grew past LimiteMB while it ran.
QString MensagemTemporario(int LimiteMB);

// Empty when SQL keeps every bound; otherwise the message for the user, naming the first bound it
// passes (in the order of TLimites), the statement's figure and the limit. Refused as well, with
// a message of their own: a text the engine of Dialeto would not read (an unterminated literal,
// name or comment), a call that changes a sequence or the session for good (GEN_ID with a step
// other than 0, NEXT VALUE FOR, RDB$SET_CONTEXT, on Oracle a sequence's NEXTVAL), on Firebird a MOD whose divisor is not one
// unsigned number, an RPAD or LPAD whose length is not one unsigned number up to 32,765, a REPLACE
// whose new text is not one literal as short as the one searched for (one character when that is
// no literal), on Firebird a NATURAL JOIN (its comparisons, one per column of the same name, are
// not in the text), and a SIMILAR TO pattern that is not a literal or whose repeated group holds an
// alternative or another repetition.
QString Excede(const QString &SQL, const TLimites &Limites, data::SqlDialect Dialeto = data::SqlDialect::Firebird);

// Raises EComandoExcedeLimite when a text of Tamanho characters, of which up to Folga may go
// before it reaches the engine, would pass the length bound of the installation
// (LIMITE_SQL_TAMANHO) whatever goes: counted before the text is built. The message gives Tamanho.
void VerificaTamanho(qint64 Tamanho, qint64 Folga = 0);

// Raises EComandoExcedeLimite when SQL passes a bound of the installation.
void Verifica(const QString &SQL, data::SqlDialect Dialeto = data::SqlDialect::Firebird);

}  // namespace LimitesComando
