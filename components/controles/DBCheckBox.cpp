/*
 * A click writes one of two strings to the bound field, and LeCampo sets the box from that field
 * when called.
 */
#include "components/controles/DBCheckBox.h"

#include "components/controles/DataSource.h"
#include "platform/data/ClientDataSet.h"

namespace Controles {

namespace {
data::Field *Campo(const TDBCheckBox &c) {
  if (!c.DataSource || !c.DataSource->DataSet || c.DataField.isEmpty()) return nullptr;
  return c.DataSource->DataSet->FindField(c.DataField);
}
}  // namespace

TDBCheckBox::TDBCheckBox(QWidget *parent) : QCheckBox(parent) {
  setTristate(true);
  // setCheckState does not emit clicked, so LeCampo showing a record never writes to it.
  connect(this, &QCheckBox::clicked, this, [this] {
    data::Field *f = Campo(*this);
    if (!f) return;
    const data::DataSetState estado = DataSource->DataSet->State();
    if (estado != data::DataSetState::Edit && estado != data::DataSetState::Insert) return;
    f->SetAsString(checkState() == Qt::Checked ? ValueChecked : ValueUnchecked);
  });
}

// A grayed box goes to checked, so the first click on a null field gives ValueChecked.
void TDBCheckBox::nextCheckState() { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }

void TDBCheckBox::LeCampo() {
  data::Field *f = Campo(*this);
  const QString v = f && !f->IsNull() ? f->AsString() : QString();
  // Null is tested apart from the text, so it stays grayed even if ValueUnchecked is empty.
  if (f && !f->IsNull() && v == ValueChecked) setCheckState(Qt::Checked);
  else if (f && !f->IsNull() && v == ValueUnchecked) setCheckState(Qt::Unchecked);
  else setCheckState(Qt::PartiallyChecked);
}

}  // namespace Controles
