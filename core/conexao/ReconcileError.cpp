/*
 * Builds a modal dialog around one refused record and turns the user's choice into a reconcile
 * action. The constructor creates and connects the widgets, then FormCreate turns the field values
 * into texts once and decides from them which columns, filters and actions exist.
 * DisplayFieldValues only filters and lays out those texts, on show and after each toggle. A
 * column index of 0 means that the column is absent, since column 0 holds the field name.
 */
#include "core/conexao/ReconcileError.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/data/ValueText.h"

namespace ReconcileError {

QString TextoAcao(data::ReconcileAction Acao) {
  switch (Acao) {
    case data::ReconcileAction::Skip: return QStringLiteral("Ignorar");
    case data::ReconcileAction::Abort: return QStringLiteral("Abortar");
    case data::ReconcileAction::Merge: return QStringLiteral("Unir");
    case data::ReconcileAction::Correct: return QStringLiteral("Corrigir");
    case data::ReconcileAction::Cancel: return QStringLiteral("Cancelar");
    case data::ReconcileAction::Refresh: return QStringLiteral("Reler");
  }
  return {};
}

QString TextoAlteracao(data::UpdateKind Tipo) {
  switch (Tipo) {
    case data::UpdateKind::Modify: return QStringLiteral("Alteração");
    case data::UpdateKind::Insert: return QStringLiteral("Inclusão");
    case data::UpdateKind::Delete: return QStringLiteral("Exclusão");
  }
  return {};
}

data::ReconcileAction TrataErroReconciliacao(data::ClientDataSet &DataSet, data::UpdateKind UpdateKind,
                                             data::ReconcileError &Error) {
  TReconcileErrorForm form(&DataSet, UpdateKind, &Error);
  if (form.exec() == QDialog::Accepted) return form.AcaoSelecionada();
  return data::ReconcileAction::Abort;
}

}  // namespace ReconcileError

namespace {

// Doubles as a marker: DisplayFieldValues compares the stored texts with it to hide rows, so both
// places must use this same constant.
const QString kNaoModificado = QStringLiteral("<Não Modificado>");

// Text of one value; Atribuido false: the value does not exist for this update.
QString TextoValor(const data::Field &Campo, const QVariant &Valor, bool Atribuido) {
  // The order of the tests matters: a value that does not exist gives the marker even for a blob,
  // and a blob gives its placeholder even when null. A null of another type gives an empty text,
  // which the filters do not take for unmodified.
  if (!Atribuido) return kNaoModificado;
  if (Campo.DataType() == data::FieldType::Blob) return QStringLiteral("(Binário)");
  if (!Valor.isValid() || Valor.isNull()) return {};
  switch (Campo.DataType()) {
    case data::FieldType::Date: return data::valuetext::DateToStr(Valor.toDouble());
    case data::FieldType::Time: return data::valuetext::TimeToStr(Valor.toDouble());
    case data::FieldType::DateTime: return data::valuetext::DateTimeToStr(Valor.toDouble());
    case data::FieldType::Float:
    case data::FieldType::Currency:
    case data::FieldType::BCD: return data::valuetext::FloatToStr(Valor.toDouble());
    case data::FieldType::Boolean: return Valor.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return Valor.toString();
  }
}

}  // namespace

// FormCreate comes after the connections, so its setChecked can already fire DisplayFieldValues.
// That call returns at once because the form is not visible yet; the first real fill happens in
// showEvent.
TReconcileErrorForm::TReconcileErrorForm(data::ClientDataSet *DataSet, data::UpdateKind UpdateKind,
                                         data::ReconcileError *Error, QWidget *Parent)
    : QDialog(Parent), FDataSet(DataSet), FError(Error), FUpdateKind(UpdateKind) {
  setObjectName(QStringLiteral("ReconcileErrorForm"));
  setWindowTitle(QStringLiteral("Erro na Alteração"));
  auto *layout = new QVBoxLayout(this);

  auto *topo = new QHBoxLayout;
  auto *Label1 = new QLabel(QStringLiteral("Tipo de alteração:"), this);
  UpdateType = new QLabel(this);
  UpdateType->setObjectName(QStringLiteral("UpdateType"));
  topo->addWidget(Label1);
  topo->addWidget(UpdateType, 1);
  layout->addLayout(topo);

  layout->addWidget(new QLabel(QStringLiteral("Mensagem de erro:"), this));
  ErrorMsg = new QPlainTextEdit(this);
  ErrorMsg->setObjectName(QStringLiteral("ErrorMsg"));
  ErrorMsg->setReadOnly(true);
  // Without focus the message stays out of the tab order, and the grid takes the initial focus
  // instead.
  ErrorMsg->setFocusPolicy(Qt::NoFocus);
  ErrorMsg->setBackgroundRole(QPalette::Button);
  ErrorMsg->setMaximumHeight(80);
  layout->addWidget(ErrorMsg);

  UpdateData = new QTableWidget(1, 4, this);
  UpdateData->setObjectName(QStringLiteral("UpdateData"));
  UpdateData->setEditTriggers(QAbstractItemView::NoEditTriggers);
  UpdateData->verticalHeader()->hide();
  UpdateData->horizontalHeader()->setDefaultSectionSize(119);
  UpdateData->verticalHeader()->setDefaultSectionSize(20);
  layout->addWidget(UpdateData, 1);

  ActionGroup = new QGroupBox(QStringLiteral(" Ação de Ajuste "), this);
  ActionGroup->setObjectName(QStringLiteral("ActionGroup"));
  // Hiding the group does not disable the choice: AcaoSelecionada asks FAcoes for the checked
  // button, whether or not it can be seen.
  ActionGroup->setVisible(false);
  // Passing the group as parent installs the layout on it; FormCreate reaches it through
  // ActionGroup->layout() to add the buttons.
  new QHBoxLayout(ActionGroup);
  FAcoes = new QButtonGroup(this);
  layout->addWidget(ActionGroup);

  ConflictsOnly = new QCheckBox(QStringLiteral("Exibir apenas campos em conflito"), this);
  ConflictsOnly->setObjectName(QStringLiteral("ConflictsOnly"));
  ChangedOnly = new QCheckBox(QStringLiteral("Exibir apenas campos modificados"), this);
  ChangedOnly->setObjectName(QStringLiteral("ChangedOnly"));
  layout->addWidget(ConflictsOnly);
  layout->addWidget(ChangedOnly);

  auto *botoes = new QHBoxLayout;
  botoes->addStretch(1);
  OKBtn = new QPushButton(QStringLiteral("OK"), this);
  OKBtn->setObjectName(QStringLiteral("OKBtn"));
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Cancelar"), this);
  CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
  botoes->addWidget(OKBtn);
  botoes->addWidget(CancelBtn);
  layout->addLayout(botoes);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  // The lambda takes no arguments, so it can serve both the bool of toggled and the int of
  // idClicked; Qt drops the extra argument.
  const auto exibe = [this] { DisplayFieldValues(); };
  connect(ConflictsOnly, &QCheckBox::toggled, this, exibe);
  connect(ChangedOnly, &QCheckBox::toggled, this, exibe);
  connect(FAcoes, &QButtonGroup::idClicked, this, exibe);

  resize(520, 360);
  FormCreate();
  UpdateData->setFocus();
}

// Meant to run once, from the constructor: it appends to FDataFields and adds buttons without
// clearing either. With no dataset it leaves no fields and no buttons, and AcaoSelecionada then
// falls back to Skip.
void TReconcileErrorForm::FormCreate() {
  if (!FDataSet) return;
  const bool exclusao = FUpdateKind == data::UpdateKind::Delete;
  const bool inclusao = FUpdateKind == data::UpdateKind::Insert;
  bool conflitos = false;
  for (int i = 0; i < FDataSet->FieldCount(); ++i) {
    const data::Field &campo = FDataSet->Fields(i);
    if (campo.Kind() != data::FieldKind::Data) continue;
    const data::ReconcileFieldValue *v = FError ? FError->Find(campo.FieldName()) : nullptr;
    TFieldData fd;
    // DisplayFieldValues reads the label through this pointer later, so the dataset's fields must
    // not be rebuilt while the form exists.
    fd.Field = &campo;
    // A modify carries new values only for the fields it changed; a current value exists only
    // where the database now differs from what the record was read with.
    const bool novo = v && !exclusao && (inclusao || v->changed);
    fd.NewValue = TextoValor(campo, v ? v->newValue : QVariant(), novo);
    // A null read from the database (a null variant) differs only from an original that was set.
    const bool atual = v && !inclusao && v->curValue.isValid() &&
                       (v->curValue.isNull() ? v->oldValue.isValid() && !v->oldValue.isNull()
                                             : v->curValue != v->oldValue);
    // For a modify of a field read as 10, set to 12 and now 15 in the database, the new, current
    // and original texts are 12, 15 and 10. Had the database still held 10, the current text would
    // be the marker and the field no conflict.
    fd.CurValue = TextoValor(campo, v ? v->curValue : QVariant(), atual);
    fd.OldValue = TextoValor(campo, v ? v->oldValue : QVariant(), v && !inclusao);
    conflitos = conflitos || atual;
    FDataFields.push_back(fd);
  }

  // Each index is the position its title gets. A modify with conflicts has new at 1, conflicting
  // at 2 and original at 3; without conflicts original moves to 2. A delete has original at 1 and
  // conflicting, if there is one, at 2. An insert has only new, because it never counts as a
  // conflict.
  QStringList titulos{QStringLiteral("Nome do Campo")};
  if (exclusao) {
    FOldColIdx = 1;
    titulos << QStringLiteral("Valor Original");
  } else {
    FNewColIdx = 1;
    titulos << ReconcileError::TextoAlteracao(FUpdateKind) + QStringLiteral(" Valor");
  }
  if (conflitos) {
    FCurColIdx = int(titulos.size());
    titulos << QStringLiteral("Valor Conflitante");
  }
  if (FUpdateKind == data::UpdateKind::Modify) {
    FOldColIdx = int(titulos.size());
    titulos << QStringLiteral("Valor Original");
  }
  UpdateData->setColumnCount(int(titulos.size()));
  UpdateData->setHorizontalHeaderLabels(titulos);

  setWindowTitle(QStringLiteral("Problema na alteração - %1").arg(FDataSet->Name));
  UpdateType->setText(ReconcileError::TextoAlteracao(FUpdateKind));
  QString mensagem = FError ? FError->Message() : QString();
  if (FError && !FError->Sql().isEmpty()) mensagem += u'\n' + FError->Sql();
  ErrorMsg->setPlainText(mensagem);

  // With conflicts the dialog opens narrowed to them. Without them the filter would hide every
  // row, so it is off and disabled.
  ConflictsOnly->setEnabled(FCurColIdx > 0);
  ConflictsOnly->setChecked(FCurColIdx > 0);
  // A delete has no new values, so this filter would empty the grid there.
  ChangedOnly->setEnabled(FNewColIdx > 0);

  // Skip must stay first, because the first button added is the one checked by default below.
  std::vector<data::ReconcileAction> acoes{data::ReconcileAction::Skip, data::ReconcileAction::Cancel,
                                           data::ReconcileAction::Correct};
  // Rereading or merging is offered only when the database holds a value that differs from the one
  // read.
  if (FCurColIdx > 0) {
    acoes.push_back(data::ReconcileAction::Refresh);
    acoes.push_back(data::ReconcileAction::Merge);
  }
  for (data::ReconcileAction a : acoes) {
    auto *b = new QRadioButton(ReconcileError::TextoAcao(a), ActionGroup);
    ActionGroup->layout()->addWidget(b);
    // The action's value serves as the button id, which lets AcaoSelecionada cast it back. It must
    // not be negative, since a negative id there means that nothing is checked.
    FAcoes->addButton(b, int(a));
  }
  FAcoes->buttons().first()->setChecked(true);

  UpdateData->verticalHeader()->setDefaultSectionSize(QFontMetrics(font()).height() + 7);
}

data::ReconcileAction TReconcileErrorForm::AcaoSelecionada() const {
  const int id = FAcoes->checkedId();
  return id < 0 ? data::ReconcileAction::Skip : data::ReconcileAction(id);
}

// The form counts as visible by now, so this call gets past the check that stopped the earlier
// ones.
void TReconcileErrorForm::showEvent(QShowEvent *Event) {
  QDialog::showEvent(Event);
  DisplayFieldValues();
}

void TReconcileErrorForm::DisplayFieldValues() {
  if (!isVisible()) return;
  const int colunas = UpdateData->columnCount();
  // Starts again from a single row with the placeholder text. The first field that passes the
  // filters overwrites it, as setItem replaces and deletes the old item; if none passes, the
  // placeholder stays.
  UpdateData->setRowCount(1);
  UpdateData->setItem(0, 0, new QTableWidgetItem(QStringLiteral("<Nenhum Registro>")));
  for (int c = 1; c < colunas; ++c) UpdateData->setItem(0, c, new QTableWidgetItem);
  int linha = 0;
  for (const TFieldData &fd : FDataFields) {
    if (ConflictsOnly->isChecked() && fd.CurValue == kNaoModificado) continue;
    if (ChangedOnly->isChecked() && fd.NewValue == kNaoModificado) continue;
    // Row 0 already exists, so the table grows only from the second field shown.
    if (linha > 0) UpdateData->setRowCount(linha + 1);
    const QString rotulo = fd.Field->DisplayLabel.isEmpty() ? fd.Field->FieldName() : fd.Field->DisplayLabel;
    UpdateData->setItem(linha, 0, new QTableWidgetItem(rotulo));
    if (FNewColIdx > 0) UpdateData->setItem(linha, FNewColIdx, new QTableWidgetItem(fd.NewValue));
    if (FCurColIdx > 0) UpdateData->setItem(linha, FCurColIdx, new QTableWidgetItem(fd.CurValue));
    if (FOldColIdx > 0) UpdateData->setItem(linha, FOldColIdx, new QTableWidgetItem(fd.OldValue));
    ++linha;
  }
  // The value columns share what the name column leaves: a viewport of 500 with a name column of
  // 119 and four columns gives 381 / 3 - 1 = 126 each. The floor of 40 keeps them readable in a
  // narrow window.
  if (colunas > 1) {
    const int livre = UpdateData->viewport()->width() - UpdateData->columnWidth(0);
    const int parte = livre / (colunas - 1) - 1;
    for (int c = 1; c < colunas; ++c) UpdateData->setColumnWidth(c, std::max(parte, 40));
  }
}
