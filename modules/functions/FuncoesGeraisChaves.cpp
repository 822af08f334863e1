/*
 * Converts composite keys between lists, packed text and SQL by handing them to ZynUtils and
 * SelRegistro, and runs the window in which the user picks records. SelecionaRegistros copies the
 * query's rows from sdsAux into the form's own data set, marks those whose key is already in
 * SeleStList, shows the window and, once accepted, rebuilds the list from that data set. Keys are
 * compared and returned as text.
 */
#include "modules/functions/FuncoesGeraisChaves.h"

#include <QDialog>
#include <QScopeGuard>
#include <algorithm>
#include <memory>
#include <vector>

#include "common/zynutils/SqlBuilders.h"
#include "components/buscaumregistro/BuscaUmRegistro.h"
#include "components/selregistro/SelRegistro.h"
#include "platform/data/ClientDataSet.h"
#include "platform/runtime/Convert.h"
#include "platform/data/ExactValue.h"

namespace udmFuncoesGerais {

QString SQLChaveComposta(const QString &PLista, const QString &PCampos, const QString &SeparadorCampos,
                         const QString &SeparadorRegistros, const QString &PFormato) {
  return ZynUtils::MontaSQLChaveComposta(PLista, PCampos, SeparadorCampos, SeparadorRegistros, PFormato);
}

// The selection component packs and unpacks its keys by the same rules.
QStringList SeparaCamposChave(const QString &XStr, const QString &SeparadorRegistros, bool aspasSimples,
                              const QString &SeparadorCampos) {
  return SelRegistro::SeparaSelecionados(XStr, SeparadorRegistros, aspasSimples, SeparadorCampos);
}

QString AgrupaCamposChave(const QStringList &XStrs, const QString &separadorRegistros, bool entreAspas,
                          const QString &separadorCampos) {
  return SelRegistro::AgrupaSelecionados(XStrs, separadorRegistros, entreAspas, separadorCampos);
}

bool SelecionaRegistros(data::ClientDataSet &sdsAux, bool &FApenasConfirmaMultiSelecaoRegistros,
                        const QString &FTextoJanela, QWidget *Dono,
                        const QString &SqlString, const QString &CampoChave, const QString &TituloJanela,
                        const QString &ListaTitulos, int SeleIndex, QStringList &SeleStList) {
  using BuscaUmRegistro::TfrmBuscaUmRegistro;
  // Declared before the guard, so the form still exists when the guard runs on the way out.
  auto form = std::make_unique<TfrmBuscaUmRegistro>(Dono);
  // The mode is for this selection only, and the form ends with it, however it ends.
  const auto fim = qScopeGuard([&FApenasConfirmaMultiSelecaoRegistros, &form] {
    FApenasConfirmaMultiSelecaoRegistros = false;
    form->FinalizaSelecao();
  });

  static const QString kNotMult = QStringLiteral("NOTMULT");
  // "NOTMULTClientes" opens a one-record selection captioned "Clientes".
  const bool multipla = !TituloJanela.startsWith(kNotMult);
  form->setWindowTitle(multipla ? TituloJanela : TituloJanela.mid(kNotMult.size()));
  form->SelecaoMultipla = multipla;

  struct Titulo {
    QString nome;
    int largura = 0;
  };
  std::vector<Titulo> titulos;
  // "Nome|30;Cidade" gives Nome with width 30 and Cidade with width 0, which leaves the column's
  // width alone. Titles beyond the query's field count are ignored.
  for (const QString &peca : ListaTitulos.trimmed().split(u';')) {
    const qsizetype barra = peca.indexOf(u'|');
    if (barra < 0)
      titulos.push_back({peca, 0});
    else
      titulos.push_back({peca.left(barra), runtime::StrToInt(peca.mid(barra + 1, 5))});
  }
  const QStringList chaves = CampoChave.trimmed().split(u';');

  sdsAux.Close();
  sdsAux.SetCommandText(SqlString);
  sdsAux.Open();
  const int campos = sdsAux.FieldCount();
  auto rotulo = [](const data::Field &f) { return f.DisplayLabel.isEmpty() ? f.FieldName() : f.DisplayLabel; };
  // Untitled fields (and an empty title, which names no field) take the field's display name.
  if (int(titulos.size()) < campos) titulos.resize(size_t(campos));
  for (int i = 0; i < campos; ++i)
    if (titulos[size_t(i)].nome.isEmpty()) titulos[size_t(i)].nome = rotulo(sdsAux.Fields(i));

  for (int i = 0; i < campos; ++i) {
    const data::Field &f = sdsAux.Fields(i);
    const bool texto = f.DataType() == data::FieldType::String || f.DataType() == data::FieldType::WideString ||
                       f.DataType() == data::FieldType::FixedChar;
    form->CriaCampos(titulos[size_t(i)].nome, f.DataType(), texto ? f.Size() : 0, QString());
  }
  form->CriaDataSet();
  data::ClientDataSet &lista = form->cdsConsRegistro;
  for (int i = 0; i < campos; ++i)
    if (titulos[size_t(i)].largura > 0) lista.FieldByName(titulos[size_t(i)].nome).DisplayWidth = titulos[size_t(i)].largura;

  std::vector<data::Field *> camposChave;
  // The lookup is in the window's data set, whose columns carry the titles, so CampoChave must use
  // the titles and not the query's field names.
  for (const QString &nome : chaves) camposChave.push_back(&lista.FieldByName(nome));
  // Reads the current record of lista: key fields 1 and 20 give "1<|>20".
  auto chaveDoRegistro = [&] {
    QStringList valores;
    for (const data::Field *f : camposChave) valores << f->AsString();
    return valores.join(kSeparadorChave);
  };

  std::sort(SeleStList.begin(), SeleStList.end(),
            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  const int desloca = multipla ? 1 : 0;  // "Sel" comes first under multiple choice
  data::Field *sel = multipla ? &lista.FieldByName(QStringLiteral("Sel")) : nullptr;
  lista.DisableControls();
  for (sdsAux.First(); !sdsAux.Eof(); sdsAux.Next()) {
    lista.Append();
    // Under multiple choice, query field 0 goes to column 1, because "Sel" holds column 0.
    for (int i = 0; i < campos; ++i) data::CopyValue(lista.Fields(i + desloca), sdsAux.Fields(i));
    // A one-field key is read from the query by SeleIndex, yet the keys returned come from the
    // column named in CampoChave. Both must mean the same field, or earlier choices come back
    // unmarked.
    const QString chave = camposChave.size() == 1 ? sdsAux.Fields(SeleIndex).AsString() : chaveDoRegistro();
    if (sel) sel->SetAsBoolean(SeleStList.contains(chave, Qt::CaseInsensitive));
    lista.Post();
  }
  lista.EnableControls();
  sdsAux.Close();
  lista.SetIndexFieldNames(CampoChave);
  lista.First();

  const bool soConfirma = FApenasConfirmaMultiSelecaoRegistros;
  if (soConfirma) {
    // Marked while the form is still in multiple choice, before the next line turns that off.
    if (sel) form->btnMarcaTodosClick();
    form->SelecaoMultipla = false;  // no check column, no marking
    form->setWindowTitle(FTextoJanela.isEmpty() ? QStringLiteral("Confirme os dados") : FTextoJanela);
  }

  // Cancelling leaves before the list is cleared, so the caller keeps its earlier keys.
  if (form->exec() != QDialog::Accepted) return false;
  SeleStList.clear();
  if (multipla || soConfirma) {
    // The walk moves the cursor through the whole list; controls are off meanwhile and the
    // bookmark puts the user's row back.
    lista.DisableControls();
    const data::Bookmark atual = lista.GetBookmark();
    for (lista.First(); !lista.Eof(); lista.Next())
      if (soConfirma || (sel && sel->AsBoolean())) SeleStList << chaveDoRegistro();
    if (lista.BookmarkValid(atual)) lista.GotoBookmark(atual);
    lista.EnableControls();
  } else if (!lista.IsEmpty()) {
    // The row under the cursor is the choice. Accepting an empty list returns true with no key.
    SeleStList << chaveDoRegistro();
  }
  return true;
}

}  // namespace udmFuncoesGerais
