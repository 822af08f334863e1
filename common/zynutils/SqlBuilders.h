#pragma once
// SQL text builders of the utility unit: IN-list conditions in groups under the database's list
// limit, company/dealership and composite-key conditions, and the single-value renderer of VALUES
// lists. Pure text functions; a value that cannot stand as a literal, and any text that holds a
// NUL character, raises ESQLValorInvalido instead of reaching the statement.

#include <QString>
#include <QStringList>

#include "common/ClassesCompartilhadas.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exceptions.h"

namespace ZynUtils {

// A list item or value that is neither a number nor a well-formed quoted text literal.
class ESQLValorInvalido : public runtime::Exception {
 public:
  explicit ESQLValorInvalido(const QString &Valor);
  const QString &Valor() const { return FValor; }

 private:
  QString FValor;
};

// Campo tested against the comma list Lista in groups of at most Tamanho values (Tamanho >= 1),
// the groups joined by a line break and "or". With Aspas every value is quoted by the builder;
// without it, each item must be a number or an already quoted literal.
QString MontaSQLInListas(const QString &Campo, const QString &Lista, int Tamanho, bool Aspas);
// The same with Operador ("in", "not in") in place of "in"; groups of a negated operator are
// joined by "and".
QString MontaSQLInListasOperador(const QString &Campo, const QString &Lista,
                                 const QString &Operador, bool Aspas, int Tamanho);
// Callers elsewhere write the group size before the flag; both convert silently, so that order is
// refused at compile time.
QString MontaSQLInListasOperador(const QString &, const QString &, const QString &, int,
                                 bool) = delete;

// Condition for the company.dealership pairs of PListaEmpresas: Opcao 0 one equality per pair,
// 1 the companies in one IN list, 2 the dealerships grouped by consecutive company.
QString MontaSQLEmpresaRevenda(const QString &PListaEmpresas, const QString &PCampoEmpresa,
                               const QString &PCampoRevenda, int Opcao);

// OR of one AND-group per key of Lista (comma text; the key parts joined by "."), one part per
// name of Campos. Lista must hold at least one key.
QString MontaSQLChaves(const QStringList &Campos, const QString &Lista);

// OR of equality groups for the composite keys of PLista (records cut at SeparadorRegistros,
// fields at SeparadorCampos; PCampos and PFormato ";"-separated). With exactly two fields and no
// formats the second values of consecutive records with the same first value share an IN list.
QString MontaSQLChaveComposta(const QString &PLista, const QString &PCampos,
                              const QString &SeparadorCampos, const QString &SeparadorRegistros,
                              const QString &PFormato);

// One value of a VALUES list followed by ",": Tipo "A" text, "D" date (locale text), "F" decimal
// with a comma, "N" number as written; an empty Valor is "NULL,"; another Tipo gives "".
QString FormataValorSQL(const QString &Valor, const QString &Tipo, const QString &BancoDados);

// Valor by the FormatFloat pattern Formato ("########0.00") as statements take numbers: "." as
// decimal separator whatever the screen's settings.
QString FormataNumeroSQL(const QString &Formato, double Valor);

// "INSERT INTO T(A, B)VALUES(v1,v2)": dates as literals of the TInsert's database kind (with
// time when they have one), floating values with a point, empty text as null, other text quoted
// with its apostrophes doubled.
QString MontaSQLInsert(const uClassesCompartilhadas::TInsert &Insert);

// True for a text that may be pasted into SQL as it stands: a decimal number (optional sign and
// fraction with ".") or a literal in apostrophes whose inner apostrophes are doubled.
bool EhLiteralSQL(const QString &Valor);
// The list as it stands when it may be pasted inside "in (" ")": one or more numbers or quoted
// texts (inner apostrophes doubled, commas allowed inside) separated by commas, blanks around
// them allowed. Anything else, an empty list included, raises ESQLValorInvalido.
const QString &ListaLiteraisSQL(const QString &Lista);
// The text as it stands when it is a decimal number (EhLiteralSQL's number, blanks around it
// allowed); anything else raises ESQLValorInvalido.
const QString &NumeroSQL(const QString &Valor);
// Valor as SQL number text: a point for decimals, no grouping, at most 15 significant digits
// (halves away from zero), no trailing zeros, never an exponent. Statements built as text take
// numbers through here, never through the locale. The server reads a literal as an exact number
// of as many decimals as it shows, and a product of two such numbers must fit 18 digits: 17 digits
// of a double's binary tail ("15.299999999999999") times a percentage overflow it.
QString FloatSQL(double Valor);
// The same rounded to at most Casas decimals: for a computed value (a quotient, a sum) that the
// statement multiplies, or that a column of that scale receives.
QString FloatSQL(double Valor, int Casas);
// Reads a date given as dd/mm/yyyy or as an SQL date literal in one of the forms DataPSql writes
// (TO_DATE('dd/mm/yyyy', 'DD/MM/YYYY'), CONVERT(DATETIME, 'yyyymmdd', 112), CAST('yyyy-mm-dd'
// AS DATE), DATE 'yyyy-mm-dd', DATE('yyyy-mm-dd')) or a quoted dd/mm/yyyy or yyyy-mm-dd. False
// for anything else; Data is then left alone.
bool LeDataSQL(const QString &Texto, TDateTime &Data);
// The text as it stands when LeDataSQL reads it as a literal (not the bare dd/mm/yyyy); anything
// else raises ESQLValorInvalido.
const QString &DataLiteralSQL(const QString &Texto);
// True for a column name that may be pasted into SQL: a plain identifier, optionally qualified by
// one table name or alias ("FMC.TIPO_TRANSACAO").
bool EhNomeColunaSQL(const QString &Nome);
// The FROM of a selection of constants only, one row on the database kind: " from DUAL" on
// "ORACLE", nothing on "SQLSERVER" (a SELECT there needs no FROM), " from RDB$DATABASE" on the
// others. Neither table is adapted by the rewriter, so the kind chooses it here.
QString DeUmaLinhaSQL(const QString &BancoDados);
// Expressao (a text) cut to its first Largura characters, as a text of Largura, on the database
// kind. A cast alone cuts on SQL Server only: Firebird and Oracle refuse a longer value and the
// whole statement fails, so there the text is cut first ("substring ... from ... for" on Firebird,
// substr on Oracle).
QString TextoCortadoSQL(const QString &BancoDados, const QString &Expressao, int Largura);

}  // namespace ZynUtils
