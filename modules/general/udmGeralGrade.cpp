// Per-user appearance of the general module: the column layouts of a plain grid saved, read back
// and removed through the grids' layout store (the rows of one unit read once and kept), and the
// user's window skin.

#include "components/gradeselecao/DBGridZyn.h"
#include "core/layoutsgrade/LayoutsGrade.h"
#include "modules/general/udmGeral.h"
#include "modules/general/udmGeralInterno.h"
#include "platform/data/Transaction.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/runtime/Exceptions.h"
#include "platform/runtime/Strings.h"
#include "platform/siblings/Skins.h"

using udmGeral::Conexao;

namespace {

LayoutsGrade::TLayoutsGrade Layouts() { return LayoutsGrade::TLayoutsGrade(&Conexao().SQLConnection, QString()); }

}  // namespace

// Replaces the user's stored layout of one grid with the grid's present columns. A blank unit name
// stores nothing.
void TdmGeral::SalvaGrid(const QString &NomeUnit, DBGridZyn::TDBGridZyn &XGrid) {
  // The kept rows would be out of date after the save, so the next LeGrid has to read them again.
  cdsPvLeGrid.reset();
  if (NomeUnit.trimmed().isEmpty()) return;
  const LayoutsGrade::TChave chave(ContextoAplicacao().Usuario(), NomeUnit, XGrid.objectName());
  // The old layout goes only with the new one in; a column the database refuses is left out.
  data::InTransactionWhole(Conexao().SQLConnection, [&] {
    RemoveGrid(NomeUnit, XGrid);
    const LayoutsGrade::TLayoutsGrade layouts = Layouts();
    for (const LayoutsGrade::TColuna &c : XGrid.ColunasDoLayout()) layouts.InsereColuna(chave, c);
  });
}

// Deletes the layout of this user, unit and grid. A runtime::Exception from the delete is reported
// with the statement's text and goes no further; other exception types reach the caller.
void TdmGeral::RemoveGrid(const QString &NomeUnit, DBGridZyn::TDBGridZyn &XGrid) {
  cdsPvLeGrid.reset();
  TAplicacao &apl = ContextoAplicacao();
  const LayoutsGrade::TChave chave(apl.Usuario(), NomeUnit, XGrid.objectName());
  try {
    Layouts().RemoveColunas(chave);
  } catch (const runtime::Exception &e) {
    MensagemErro(QStringLiteral("dmGeral"), QStringLiteral("Erro ao apagar configuração da grade."),
                 LayoutsGrade::TextoRemoveColunas(chave), QString::fromUtf8(e.what()), apl.Usuario(), apl.Empresa(),
                 apl.Revenda(), apl.DataHora(false, true));
  }
}

// One read brings the columns of all grids of the unit, so a screen with several grids queries
// once and each call picks out its own rows.
void TdmGeral::LeGrid(const QString &NomeUnit, DBGridZyn::TDBGridZyn &XGrid) {
  const int usuario = ContextoAplicacao().Usuario();
  const QString unit = runtime::AnsiUpperCase(NomeUnit);
  // Kept per user and unit: another user's rows are never another's layout.
  if (!cdsPvLeGrid || unit != sPvNomeUnitAnt || usuario != iPvUsuarioLeGridAnt) {
    cdsPvLeGrid = std::make_unique<std::vector<LayoutsGrade::TColunaDaUnit>>(Layouts().LeColunasDaUnit(usuario, unit));
    // The keys change only after the read has succeeded; if it throws, the earlier rows and their
    // keys still belong together.
    sPvNomeUnitAnt = unit;
    iPvUsuarioLeGridAnt = usuario;
  }
  // The comparison below is exact, so the grid's name is put in capitals first, as the unit's was.
  const QString grade = runtime::AnsiUpperCase(XGrid.objectName());
  std::vector<LayoutsGrade::TColuna> colunas;
  for (const LayoutsGrade::TColunaDaUnit &c : *cdsPvLeGrid)
    if (c.Grade == grade) colunas.push_back(c.Coluna);
  // A grid with nothing stored gets an empty list here.
  XGrid.AplicaLayout(colunas, true);
}

// --- window skins ----------------------------------------------------------------------------

void TdmGeral::VerificaSkin() {
  // TrocaSkin searches this list, so it has to be filled before the user's skin is applied.
  sPvSkinList.clear();
  siblings::CurrentSkins().AssignSkins(sPvSkinList);
  const QString skin =
      Conexao().ExecutaSQLString(QStringLiteral("select SKIN from GER_USUARIO where USUARIO = ") +
                                 QString::number(ContextoAplicacao().Usuario()));
  // A user without a stored skin gets skins switched off.
  if (!skin.isEmpty()) {
    dxSkinController1.SetSkinName(QStringLiteral("UserSkin"));
    TrocaSkin(skin);
  } else {
    dxSkinController1.SetSkinName(QString());
    dxSkinController1.SetUseSkins(false);
  }
}

// The name Padrão stands for no skin at all and returns before any search of the list.
void TdmGeral::TrocaSkin(const QString &pSkin) {
  if (pSkin == u"Padrão") {
    dxSkinController1.SetUseSkins(false);
    dxSkinController1.SetSkinName(QString());
    return;
  }
  dxSkinController1.SetSkinName(QStringLiteral("UserSkin"));
  for (const QString &linha : sPvSkinList) {
    // Each entry is split at its first equals sign: for "Azul=RES1", p is 4, the name is "Azul"
    // and the resource "RES1". Lines without the sign are passed over.
    const qsizetype p = linha.indexOf(u'=');
    if (p >= 0 && QStringView(linha).left(p) == pSkin) {
      CarregaSkinRecurso(pSkin, linha.mid(p + 1));
      break;
    }
  }
  // Reached whether or not the name was found in the list.
  dxSkinController1.SetUseSkins(true);
}

void TdmGeral::CarregaSkinRecurso(const QString &Skin, const QString &Recurso) {
  if (Skin.isEmpty() || Recurso.isEmpty()) return;
  // Fetched outside the try, so an exception from here reaches the caller, while a failure to load
  // the content is shown in a dialog and TrocaSkin carries on.
  const QByteArray conteudo = siblings::CurrentSkins().Resource(Recurso);
  try {
    dxSkinController1.CarregaUserSkin(Skin, conteudo);
  } catch (const std::exception &e) {
    dialogs::Current().Show(dialogs::Kind::Custom,
                            QStringLiteral("Error loading skin ") + Skin + QStringLiteral(": ") + QString::fromUtf8(e.what()));
  }
}
