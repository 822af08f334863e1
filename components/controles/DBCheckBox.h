#pragma once
// TDBCheckBox: a check box bound to one field of a data source's dataset: checked when the field
// holds ValueChecked, unchecked for ValueUnchecked, grayed (the third state) for anything else,
// a null included. Clicking writes the matching value while the dataset is being edited or
// inserted. The data source is not owned and must outlive the box or be unset first.

#include <QCheckBox>
#include <QString>

namespace Controles {

class TDataSource;

class TDBCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  explicit TDBCheckBox(QWidget *parent = nullptr);

  TDataSource *DataSource = nullptr;
  QString DataField;
  QString ValueChecked = QStringLiteral("True");
  QString ValueUnchecked = QStringLiteral("False");

  // Shows the field of the current record.
  void LeCampo();

 protected:
  // A click marks or unmarks; only the field's value grays the box.
  void nextCheckState() override;
};

}  // namespace Controles
