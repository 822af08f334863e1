#pragma once
// The SQL rewriter: every statement is written once in the system's Oracle-style dialect and
// passes here before it runs. It works on the text by substring search, not by parsing, so its
// output is fixed by its rules down to the blanks; it keeps no state and never raises.

#include <QString>

namespace ZynUtils {

// The record-selection component carries its own copy of the rewriter, which differs in a few
// points; both copies run from this one implementation with these switches.
struct TOpcoesConversaoSQL {
  // Blanks after an aggregate word are dropped whatever follows them, not only before "(".
  bool AgregadoSemBrancoQualquer = false;
  // An ON condition not in parentheses is always enclosed, up to the end of the statement when
  // nothing closes it; the utility unit leaves a condition that nothing follows as written.
  bool OnSempreEntreParenteses = false;
  // Aliases remembered from the FROM list of a subquery turned into a join.
  int QuantidadeApelidos = 20;
};

// The switches of the record-selection component's copy.
inline constexpr TOpcoesConversaoSQL OpcoesSelecaoRegistro{true, true, 15};

// The statement to run on the database kind BancoDados ("SQLSERVER" in any case of letters gets
// the SQL Server dialect; every other kind only the price-column substitution). Revenda and
// ComParametros go to SubstituiPrecoItemEstoque.
QString ConverteSQLBancoDados(const QString &SQL, const QString &BancoDados, int Revenda,
                              bool ComParametros, const TOpcoesConversaoSQL &Opcoes = {});

// Replaces the stock item's price columns (PRECO_PUBLICO_ATUAL, PRECO_GARANTIA,
// PRECO_ALTERNATIVO, PRECO_A_VISTA) by the dealership's price-table price with the item's own
// column as fallback. Statements with ":" parameters are left alone unless ComParametros.
QString SubstituiPrecoItemEstoque(const QString &SQL, int Revenda, bool ComParametros);

// The price expression for one column; Qualificador empty means PEC_ITEM_ESTOQUE.
QString MontaSubSelectPrecoItem(const QString &Coluna, const QString &Qualificador, int Revenda);

}  // namespace ZynUtils
