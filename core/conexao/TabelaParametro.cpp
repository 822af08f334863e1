/*
 * Builds the select that reads one company's and dealership's parameter row and opens it on a
 * caller's dataset; Comando writes the text, Abre binds the two keys and runs it.
 */
#include "core/conexao/TabelaParametro.h"

#include <QRegularExpression>

#include "core/conexao/ContextoUnidade.h"
#include "core/conexao/SQLDataSet.h"
#include "platform/data/ClientDataSet.h"

namespace UTabelaParametro {

namespace {

bool NomeSimples(const QString &Nome) {
  static const QRegularExpression kNome(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
  return kNome.match(Nome).hasMatch();
}

}  // namespace

// Tabela is checked exactly as given, while the column names are trimmed first: " A , B " gives
// "select A, B".
QString Comando(const QString &Tabela, const QString &Colunas, const QString &Condicao) {
  if (!NomeSimples(Tabela)) throw data::DataError(QStringLiteral("Tabela de parâmetros inválida: [%1]").arg(Tabela));
  QStringList nomes;
  // "*" fails the plain-name check, so it is accepted only as the whole list; "*, A" raises.
  if (Colunas.trimmed() == u"*") {
    nomes << QStringLiteral("*");
  } else {
    // Empty pieces are kept by the split, so an empty Colunas or "A,,B" raises.
    for (const QString &c : Colunas.split(u',')) {
      const QString nome = c.trimmed();
      if (!NomeSimples(nome))
        throw data::DataError(QStringLiteral("Coluna de parâmetros inválida: [%1] em %2").arg(nome, Tabela));
      nomes << nome;
    }
  }
  QString sql = QStringLiteral("select ") + nomes.join(QStringLiteral(", ")) + QStringLiteral(" from ") + Tabela +
                QStringLiteral(" where EMPRESA = :EMPRESA and REVENDA = :REVENDA");
  if (!Condicao.isEmpty()) sql += QStringLiteral(" and ") + Condicao;
  return sql;
}

data::ClientDataSet &Abre(TSQLDataSet &Dados, const QString &Tabela, const QString &Colunas, int Empresa, int Revenda,
                          const QString &Condicao) {
  // Comando runs before the dataset is touched, so a refused name leaves Dados as it was.
  data::ClientDataSet &d =
      UConsultaUnidade::Abre(Dados, Comando(Tabela, Colunas, Condicao), {{"EMPRESA", Empresa}, {"REVENDA", Revenda}});
  d.First();
  return d;
}

}  // namespace UTabelaParametro
