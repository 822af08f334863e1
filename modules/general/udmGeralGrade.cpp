// Per-user grid layouts of the general module: the columns of a plain grid saved, read back and
// removed through the grids' layout store, the rows of one unit read once and kept.

#include "components/gradeselecao/DBGridZyn.h"
#include "core/layoutsgrade/LayoutsGrade.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/Transaction.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"

using udmGeral::Conexao;
using udmGeral::Contexto;

namespace {

LayoutsGrade::TLayoutsGrade Layouts() { return LayoutsGrade::TLayoutsGrade(&Conexao().SQLConnection, QString()); }

}  // namespace

void TdmGeral::SalvaGrid(const QString &NomeUnit, DBGridZyn::TDBGridZyn &XGrid) {
  cdsPvLeGrid.reset();
  if (NomeUnit.trimmed().isEmpty()) return;
  const LayoutsGrade::TChave chave(Contexto().Usuario(), NomeUnit, XGrid.objectName());
  // The old layout goes only with the new one in; a column the database refuses is left out.
  data::InTransaction(Conexao().SQLConnection, [&] {
    RemoveGrid(NomeUnit, XGrid);
    const LayoutsGrade::TLayoutsGrade layouts = Layouts();
    for (const LayoutsGrade::TColuna &c : XGrid.ColunasDoLayout()) layouts.InsereColuna(chave, c);
  });
}

void TdmGeral::RemoveGrid(const QString &NomeUnit, DBGridZyn::TDBGridZyn &XGrid) {
  cdsPvLeGrid.reset();
  TAplicacao &apl = Contexto();
  const LayoutsGrade::TChave chave(apl.Usuario(), NomeUnit, XGrid.objectName());
  try {
    Layouts().RemoveColunas(chave);
  } catch (const runtime::Exception &e) {
    MensagemErro(QStringLiteral("dmGeral"), QStringLiteral("Erro ao apagar configuração da grade."),
                 LayoutsGrade::TextoRemoveColunas(chave), QString::fromUtf8(e.what()), apl.Usuario(), apl.Empresa(),
                 apl.Revenda(), apl.DataHora(false, false));
  }
}

void TdmGeral::LeGrid(const QString &NomeUnit, DBGridZyn::TDBGridZyn &XGrid) {
  const int usuario = Contexto().Usuario();
  const QString unit = runtime::AnsiUpperCase(NomeUnit);
  // Kept per user and unit: another user's rows are never another's layout.
  if (!cdsPvLeGrid || unit != sPvNomeUnitAnt || usuario != iPvUsuarioLeGridAnt) {
    cdsPvLeGrid = std::make_unique<std::vector<LayoutsGrade::TColunaDaUnit>>(Layouts().LeColunasDaUnit(usuario, unit));
    sPvNomeUnitAnt = unit;
    iPvUsuarioLeGridAnt = usuario;
  }
  const QString grade = runtime::AnsiUpperCase(XGrid.objectName());
  std::vector<LayoutsGrade::TColuna> colunas;
  for (const LayoutsGrade::TColunaDaUnit &c : *cdsPvLeGrid)
    if (c.Grade == grade) colunas.push_back(c.Coluna);
  XGrid.AplicaLayout(colunas, true);
}
