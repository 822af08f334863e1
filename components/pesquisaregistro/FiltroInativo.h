#pragma once
// The inactive-record filter of the lookups: on maintenance screens (GER_MENU.TIPO_TELA "M")
// records whose INATIVO_CONSULTAS holds "S" are hidden, by one condition per table of the FROM
// list that has that column. The text routine here does the cutting and joining; the search form
// and the key edit supply the catalogue lookup. It keeps no state.
//
// Keywords are searched in an upper-case copy of the statement, but the pieces are cut from the
// statement as written, so literals ('João') and the rest of the text keep their case. A WHERE
// whose conditions join with an OR of their own level has them put in parentheses before the
// filter is added, so that the filter holds for every row.

#include <QString>
#include <functional>
#include <vector>

namespace FindRegistro {

// The menu whose screen is open (0 until the application assigns one). Process-wide.
int &MenuAtual();

struct TTabelaFrom {
  QString Tabela;   // as read from the upper-case copy; trimmed when used
  QString Apelido;  // empty when the table has none
};

struct TOpcoesFiltroInativo {
  // The search form reads the FROM list of the next SELECT after a UNION; the key edit does not.
  bool RegraUnion = true;
  // Joins the second and later conditions: " AND (" in the search form, " AND ( " in the key edit.
  QString JuncaoCondicoes = QStringLiteral(" AND (");
};
inline const TOpcoesFiltroInativo OpcoesEditSelRegistro{false, QStringLiteral(" AND ( ")};

// The FROM list of a statement, as the filter reads it.
std::vector<TTabelaFrom> ListaTabelasFrom(const QString &SQL, bool RegraUnion = true);

// The statement with one condition per table for which TemColunaInativo(table) answers true.
// The callback gets the trimmed upper-case table name and may raise; the exception leaves here.
QString IncluiCondicaoInativo(const QString &SQL,
                              const std::function<bool(const QString &Tabela)> &TemColunaInativo,
                              const TOpcoesFiltroInativo &Opcoes = {});

// The catalogue statement that returns a row when Tabela has INATIVO_CONSULTAS, for the database
// kind or driver name BancoDados; empty for a kind that has none (such tables count as without).
QString SQLColunaInativo(const QString &BancoDados, const QString &Tabela);

// The screen-kind statement for a menu number.
QString SQLTipoTela(int Menu);

}  // namespace FindRegistro
