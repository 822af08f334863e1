#pragma once
// TEditSelRegistro: the entry control for a key that refers to another table: the key edit, a
// search button and the description of the key. The rows of CommandText (through the inactive-
// record filter) are loaded once into an in-memory dataset the control owns; the description
// follows the typing, the key is checked when the edit is left ("Registro não encontrado!"), and
// the button opens the search window in single choice. The connection is not owned.
//
// A numeric key keeps only what reads as a number: typed or pasted characters that do not are cut
// from the end.

#include <QWidget>
#include <functional>
#include <vector>

#include "components/pesquisaregistro/ColunasBusca.h"
#include "platform/data/ClientDataSet.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace data {
class Connection;
}

namespace EditSelRegistro {

struct TCamposColumn : FindRegistro::TColunaBusca {
  bool CampoChave = false;  // the key column of the search window
};

class TCamposColumns : public FindRegistro::TListaColunas<TCamposColumn> {
 public:
  void Add(const QString &Title, int Width, bool CampoChave, const QString &Mask = {}) {
    itens_.push_back({{Title, Width, Mask}, CampoChave});
  }
};

class TEditSelRegistro : public QWidget {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(TEditSelRegistro &Sender)>;

  explicit TEditSelRegistro(QWidget *parent = nullptr);
  ~TEditSelRegistro() override;

  // Applies SomenteMaiusculas to the edit; loads nothing.
  void Open();
  // Marks the lookup data as not loaded and closes it.
  void Close();
  // Copies connection, key and label fields, columns (without masks) and statement from a
  // control that has a statement, then Open.
  void CopiaPropriedades(const TEditSelRegistro &pOrigem);

  // The key. Writing shows it and its description (when the data is loaded), silently.
  QString Text() const { return fTextEdit; }
  void SetText(const QString &Value);
  QString LabelCaption() const { return fCaptionTexto; }

  data::Connection *Connection = nullptr;  // not owned
  QString Caption = QStringLiteral("Selecione um Registro");
  QString CommandText;
  TCamposColumns Columns;
  QString CampoChave() const { return fCampoChave; }
  void SetCampoChave(const QString &v);
  QString FieldIndex;  // key field of the lookup data
  QString FieldLabel;  // description field of the lookup data
  QString MensagemInvalido = QStringLiteral("Registro não encontrado!");
  bool LiberaInvalidos = false;
  bool SomenteMaiusculas = false;
  QString Tecnologia;
  QString BancoDados;

  int EditWidth() const { return fEditWidth; }
  void SetEditWidth(int w);
  int EditMaxLength() const { return fEditMaxLength; }
  void SetEditMaxLength(int n);
  bool LabelVisible() const { return fLabelVisible; }
  void SetLabelVisible(bool v);
  QFont LabelFont() const { return fCaptionFont; }
  void SetLabelFont(const QFont &f);
  bool Enabled() const { return fEnable; }
  void SetEnabled(bool v);

  QString Selecionados;
  QString DescSelecionados;
  bool ChaveTipoString() const { return fChaveTipoString; }
  bool Aberto() const { return fOpen; }
  const data::ClientDataSet &DadosLookup() const { return fcdsAux; }

  TNotifyEvent OnBeforeFind;  // before every load attempt
  TNotifyEvent OnAfterFind;   // a key was found on leaving the edit

  QLineEdit *fEditCampo = nullptr;
  QToolButton *fButton = nullptr;
  QLabel *fLabelTexto = nullptr;

  // The statement with the inactive-record condition on maintenance screens.
  QString VerificaColunaInativo(const QString &pCommandText);
  bool VerificaTipoTelaManutencao();

 protected:
  void resizeEvent(QResizeEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Carrega();
  void EditEnter();
  void EditChange();
  void EditExit();
  void ButtonClick();
  bool Busca();
  void AtualizaLabel();  // layout refresh of the description
  void MostraDescricao(const QString &Texto);
  bool Condicoes() const;  // edit, FieldIndex, FieldLabel and CommandText not blank, data loaded
  bool Localiza(const QString &Chave);
  bool TemLinha(const QString &sql);

  bool fOpen = false;
  QString fCommandTextAnt;
  bool fChaveTipoString = false;
  QString fCampoChave;
  QString fChaveEscolhida;  // the key of the last search, as it is in the row
  int fEditWidth = 42;
  int fEditMaxLength = -1;
  bool fLabelVisible = true;
  QString fTextEdit;
  QString fCaptionTexto;
  QFont fCaptionFont;
  bool fEnable = true;
  data::ClientDataSet fcdsAux{QStringLiteral("cdsAux")};
};

}  // namespace EditSelRegistro
