#pragma once
// The reconcile-error dialog: shows why the database refused one changed record and the record's
// field values (new, conflicting, original), and returns the action chosen. The dataset and the
// error must stay alive while the form exists; the form owns its field list.

#include <QDialog>
#include <QString>
#include <vector>

#include "platform/data/ClientDataSet.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QGroupBox;
class QButtonGroup;
class QTableWidget;

namespace ReconcileError {

QString TextoAcao(data::ReconcileAction Acao);      // "Ignorar", "Abortar", ...
QString TextoAlteracao(data::UpdateKind Tipo);      // "Alteração", "Inclusão", "Exclusão"

// Shows the dialog modally for the record; OK gives the selected action ("Ignorar" unless changed),
// any other close "Abortar".
data::ReconcileAction TrataErroReconciliacao(data::ClientDataSet &DataSet, data::UpdateKind UpdateKind,
                                             data::ReconcileError &Error);

}  // namespace ReconcileError

class TReconcileErrorForm : public QDialog {
 public:
  struct TFieldData {
    const data::Field *Field = nullptr;
    QString NewValue, OldValue, CurValue;
  };

  TReconcileErrorForm(data::ClientDataSet *DataSet, data::UpdateKind UpdateKind, data::ReconcileError *Error,
                      QWidget *Parent = nullptr);

  data::ReconcileAction AcaoSelecionada() const;
  void DisplayFieldValues();

  // Widgets by their component names, for the code that drives the form.
  QLabel *UpdateType;
  QPlainTextEdit *ErrorMsg;
  QTableWidget *UpdateData;
  QGroupBox *ActionGroup;
  QCheckBox *ConflictsOnly;
  QCheckBox *ChangedOnly;
  QPushButton *OKBtn;
  QPushButton *CancelBtn;

  const std::vector<TFieldData> &FieldData() const { return FDataFields; }
  int NewColIdx() const { return FNewColIdx; }
  int CurColIdx() const { return FCurColIdx; }
  int OldColIdx() const { return FOldColIdx; }

 protected:
  void showEvent(QShowEvent *Event) override;

 private:
  void FormCreate();

  data::ClientDataSet *FDataSet;
  data::ReconcileError *FError;
  data::UpdateKind FUpdateKind;
  std::vector<TFieldData> FDataFields;
  QButtonGroup *FAcoes;
  int FNewColIdx = 0, FCurColIdx = 0, FOldColIdx = 0;
};
