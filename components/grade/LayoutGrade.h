#pragma once
// The grid's own column description as it is stored in GER_GRID_USUARIO: JSON between
// "<LAYOUT-GRADE>" and "</LAYOUT-GRADE>", possibly among other configuration text. Reading goes
// through the guarded JSON parser, so a stored value from anywhere can only fail to apply.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "components/grade/VisaoGrade.h"

namespace ULayoutGrade {

struct TColuna {
  QString Campo;
  std::optional<int> Largura;  // pixels; absent keeps the column's width
  bool operator==(const TColuna &) const = default;
};

struct TLayout {
  std::vector<TColuna> Colunas;  // visible columns, in order; empty: every field as it comes
  QString OrdemCampo;            // sorted by this field; empty: no sorting
  bool OrdemDecrescente = false;
  // Absent from layouts written before the grid grouped: none of each.
  QStringList Agrupamento;  // grouped by these fields, outermost first
  std::vector<cxDBGridZyn::TFiltroColuna> Filtros;
  std::vector<cxDBGridZyn::TSumario> SumariosRodape, SumariosGrupo;
  bool CaixaAgrupamento = false;  // the group-by box shown
  // The fields the user had hidden when it was written; absent from layouts written before the
  // grid kept them, for which every field not among Colunas counts as hidden.
  std::optional<QStringList> Ocultas;
  bool operator==(const TLayout &) const = default;
};

// The stored text of a layout (ASCII only, so it reads the same in any code page).
QByteArray Escreve(const TLayout &Layout);

// The layout found in Valor, or nothing when it holds no readable description of ours. Trecho,
// when given, receives the description with its markers.
std::optional<TLayout> Le(const QByteArray &Valor, QByteArray *Trecho = nullptr);

}  // namespace ULayoutGrade
