/*
 * Holds a table of records in memory, column by column, with a cursor, an edit buffer, a change
 * log, a filter, indexes and observers. Opening makes the fields, then the columns, then the view
 * that the cursor walks. Edit and Insert fill row 0, the field setters write there through
 * SetCell, and Post copies it to a stored row, logs the change and places the row in the view.
 * Field reads go through CurrentRow, which readRow_ overrides while filters, calculations and
 * loads look at another row. Observers are told of each step, or get one reset after controls were
 * disabled.
 */
#include "platform/data/ClientDataSet.h"

#include "platform/data/ApplyAccess.h"

#include <map>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <compare>
#include <iterator>
#include <limits>
#include <unordered_map>

#include "platform/data/ColumnStore.h"
#include "platform/data/FilterExpr.h"
#include "platform/data/LoadPipeline.h"
#include "platform/data/Provider.h"
#include "platform/data/RowBuffer.h"
#include "platform/data/RunText.h"
#include "platform/data/ValueText.h"
#include "platform/runtime/DateFormat.h"
#include "platform/runtime/FloatFormat.h"
#include "platform/runtime/Utf8.h"

namespace data {

using detail::Column;
using detail::Storage;
using detail::AoMilissegundo;

namespace detail {

// An order of rows that holds nothing while it is a run first, first + 1, ..., as a load leaves
// both orders of a dataset (a million rows took two 4 MB copies of the same count). Reading is
// the same either way; a change other than appending the next row of the run writes the rows out
// first, and from then on they are kept as written.
class RowOrder {
 public:
  using Vector = std::vector<std::uint32_t, PageAllocator<std::uint32_t>>;

  // Gives row numbers by value, since a run has no stored element to refer to. It keeps the order
  // and an index, so it reads both forms alike and survives the rows being written out.
  // Comparisons look at the index alone: iterators of two different orders must not be mixed.
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::uint32_t;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::uint32_t;
    const_iterator() = default;
    const_iterator(const RowOrder *o, size_t i) : o_(o), i_(i) {}
    std::uint32_t operator*() const { return (*o_)[i_]; }
    std::uint32_t operator[](difference_type n) const { return (*o_)[size_t(difference_type(i_) + n)]; }
    const_iterator &operator++() { ++i_; return *this; }
    const_iterator operator++(int) { const_iterator t = *this; ++i_; return t; }
    const_iterator &operator--() { --i_; return *this; }
    const_iterator operator--(int) { const_iterator t = *this; --i_; return t; }
    const_iterator &operator+=(difference_type n) { i_ = size_t(difference_type(i_) + n); return *this; }
    const_iterator &operator-=(difference_type n) { i_ = size_t(difference_type(i_) - n); return *this; }
    friend const_iterator operator+(const_iterator a, difference_type n) { return a += n; }
    friend const_iterator operator+(difference_type n, const_iterator a) { return a += n; }
    friend const_iterator operator-(const_iterator a, difference_type n) { return a -= n; }
    friend difference_type operator-(const const_iterator &a, const const_iterator &b) {
      return difference_type(a.i_) - difference_type(b.i_);
    }
    friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.i_ == b.i_; }
    friend auto operator<=>(const const_iterator &a, const const_iterator &b) { return a.i_ <=> b.i_; }

   private:
    const RowOrder *o_ = nullptr;
    size_t i_ = 0;
  };

  size_t size() const { return run_ ? runSize_ : rows_.size(); }
  bool IsRun() const { return run_; }  // row i is operator[](0) + i
  const std::uint32_t *Data() const { return rows_.data(); }  // the rows as written (not a run)
  bool empty() const { return size() == 0; }
  // In a run that begins at 1, index 4 gives row 5. Nothing checks i against size(); that is left
  // to the caller, as ViewRow does it.
  std::uint32_t operator[](size_t i) const { return run_ ? first_ + std::uint32_t(i) : rows_[i]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }
  // Where row stands, -1 when absent.
  std::ptrdiff_t IndexOf(std::uint32_t row) const {
    // The first test keeps the unsigned subtraction from wrapping: with first_ 1, row 0 would
    // become 4294967295. A run answers at once, while a written order is searched from the front.
    if (run_) return row >= first_ && row - first_ < runSize_ ? std::ptrdiff_t(row - first_) : -1;
    const auto it = std::find(rows_.begin(), rows_.end(), row);
    return it == rows_.end() ? -1 : it - rows_.begin();
  }
  void push_back(std::uint32_t row) {
    // An empty run takes any row as its first; after that only the next number keeps the run.
    // Appending 1, 2 and 3 changes nothing but the count, while 5 after 3 writes out 1, 2, 3 and
    // then adds 5.
    if (run_ && (runSize_ == 0 || row == first_ + runSize_)) {
      if (runSize_++ == 0) first_ = row;
      return;
    }
    Written().push_back(row);
  }
  void reserve(size_t n) {
    if (run_)
      hint_ = n;  // for when the rows are written out
    else
      rows_.reserve(n);
  }
  // Makes an empty run again, whichever form the order had, so the next load can go without stored
  // rows.
  void clear() {
    rows_.clear();
    run_ = true;
    runSize_ = hint_ = 0;
  }
  // The rows as a vector to change in any way.
  Vector &Written() {
    // From here until clear() the order does not count as a run, even when its rows still follow
    // one another. That is why the display code tests the rows of a written order for consecutive
    // numbers itself.
    if (run_) {
      rows_.clear();
      rows_.reserve(std::max(runSize_, hint_));
      for (size_t i = 0; i < runSize_; ++i) rows_.push_back(first_ + std::uint32_t(i));
      run_ = false;
    }
    return rows_;
  }

 private:
  bool run_ = true;
  std::uint32_t first_ = 0;
  size_t runSize_ = 0;
  size_t hint_ = 0;
  Vector rows_;
};

}  // namespace detail

// Rows of the dataset. Physical row 0 is the edit buffer; every other row is a record, a saved
// original of a modified record, or dead. `base` is the natural order of records (deleted ones
// included, so that undoing a delete puts the record back where it was); `view` is what the
// cursor walks: the records of `base` that are not deleted and pass the filter, in index order.
struct ClientDataSet::Rows {
  Rows() { status.UseArena(pages.get()); }
  // The middle blocks of the columns and of the status, cut one after the other (ColumnStore.h).
  // Before them: they give their blocks back to it.
  std::shared_ptr<detail::PageArena> pages = std::make_shared<detail::PageArena>();
  detail::BlockVector<std::uint8_t> status;
  detail::RowOrder base;
  detail::RowOrder view;
  std::unordered_map<std::uint32_t, std::uint32_t> originals;  // modified row -> saved original
  std::vector<std::uint32_t> log;                               // changed rows, first change order
  std::uint32_t count = 0;
  // Where each row stands in base, to break the ties of an index as the view was built (rows of
  // equal keys in their natural order). Made when a post first needs it; removals keep its order,
  // appending extends it, and only a row put between others (Insert) makes it stale.
  std::vector<std::uint32_t> rank;
  // The highest rank given out so far, so that an appended row takes the next number without base
  // being counted again. It means something only while rankValid holds.
  std::uint32_t rankTop = 0;
  bool rankValid = false;

  void Clear() {
    status.Clear();
    base.clear();
    view.clear();
    originals.clear();
    log.clear();
    count = 0;
    // Swapping with an empty vector gives the memory back, which clear() would keep. rankTop may
    // stay as it is: it is set again when the ranks are next made.
    std::vector<std::uint32_t>().swap(rank);
    rankValid = false;
  }
};

namespace {

QString Msg(const char *text) { return QString::fromUtf8(text); }

// A decimal amount that the field's 64-bit scaled storage cannot hold: refused by name, never wrapped.
[[noreturn]] void ForaDaFaixa(const QString &valor, const QString &campo) {
  throw DataError(QStringLiteral("Valor '%1' fora da faixa do campo '%2'").arg(valor, campo));
}

// "A; B;;" gives A and B: blanks around a name go, and parts that are empty or only blanks are
// dropped, so a stray semicolon never becomes a field name.
QStringList SplitFields(const QString &list) {
  QStringList out;
  for (const QString &p : list.split(u';', Qt::SkipEmptyParts)) {
    const QString t = p.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

// Dates, times and date-times all become one double, and any other value is taken as a number
// already in that form. Text that cannot be read gives 0 with ok false, so callers have to look at
// ok and not at the result.
TDateTime VariantToDateTime(const QVariant &v, bool &ok) {
  ok = true;
  switch (v.typeId()) {
    case QMetaType::QDate: return runtime::FromQDate(v.toDate());
    case QMetaType::QDateTime: return runtime::FromQDateTime(v.toDateTime());
    case QMetaType::QTime: return runtime::FromQTime(v.toTime());
    case QMetaType::QString: {
      const auto t = valuetext::StrToDateTime(v.toString());
      ok = t.has_value();
      return t.value_or(0);
    }
    default: return v.toDouble(&ok);
  }
}

}  // namespace

// --- FieldDefList -------------------------------------------------------------------------

FieldDef &FieldDefList::Add(const QString &name, FieldType type, int size, bool required) {
  FieldDef d;
  d.name = name;
  d.type = type;
  d.size = size;
  d.required = required;
  if (type == FieldType::BCD) {
    // Size 4 gives four decimals and size 0 gives two. The column stores the amount multiplied by
    // ten to that scale, so 12.5 with two decimals is held as 1250.
    d.precision = 18;
    d.scale = size > 0 ? size : 2;  // the platform gives a BCD field's decimals as its size
  }
  items_.push_back(d);
  return items_.back();
}

int FieldDefList::IndexOf(const QString &name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
  return -1;
}

// --- ReconcileError -----------------------------------------------------------------------

ReconcileFieldValue *ReconcileError::Find(const QString &fieldName) {
  for (auto &v : values_)
    if (v.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return &v;
  return nullptr;
}

// The changed mark is kept beside the value, so a new value of null given on purpose can be told
// from a field nobody has touched. An unknown name raises instead of being ignored.
void ReconcileError::SetNewValue(const QString &fieldName, const QVariant &value) {
  ReconcileFieldValue *v = Find(fieldName);
  if (!v) throw DataError(QStringLiteral("Campo '%1' não encontrado").arg(fieldName));
  v->newValue = value;
  v->changed = true;
}

// --- Field --------------------------------------------------------------------------------

Field::Field(ClientDataSet *ds, FieldDef def, FieldKind kind) : ds_(ds), def_(std::move(def)), kind_(kind) {
  // The definition only gives the starting value: Post looks at this member, not at the
  // definition.
  Required = def_.required;
}

// One child dataset for each record that asked for one, all built from the same definitions. The
// key is the physical row, which stays the same through sorting, filtering and editing. Close and
// EmptyDataSet clear the map because the row numbers start again after them.
struct Field::NestedRows {
  FieldDefList defs;
  std::map<std::uint32_t, std::unique_ptr<ClientDataSet>> rows;  // by the record's stored row
};

// Made when first asked for. A child dataset copies these definitions when it is created, so they
// have to be complete before NestedDataSet is called on a record: a definition added later reaches
// only the children made after it.
FieldDefList &Field::NestedFieldDefs() {
  if (def_.type != FieldType::DataSet) throw DataError(QStringLiteral("Campo '%1' não é um dataset").arg(FieldName()));
  if (!nested_) nested_ = std::make_shared<NestedRows>();
  return nested_->defs;
}

ClientDataSet &Field::NestedDataSet() {
  FieldDefList &defs = NestedFieldDefs();
  ds_->CheckActive();
  // The record's stored row: while it is edited the fields read a buffer, not the record.
  const std::uint32_t row = ds_->state_ == DataSetState::Insert ? ClientDataSet::kNoRow
                            : ds_->state_ == DataSetState::Edit ? ds_->ViewRow(ds_->cursor_)
                                                                 : ds_->CurrentRow();
  // A record being inserted has no stored row before Post, so it is refused here; a child hung on
  // the edit buffer would belong to whatever record is edited next.
  if (row == ClientDataSet::kNoRow) throw DataError(QStringLiteral("Campo '%1': nenhum registro").arg(FieldName()));
  std::unique_ptr<ClientDataSet> &n = nested_->rows[row];
  if (!n) {
    n = std::make_unique<ClientDataSet>(ds_->Name + FieldName());
    for (int i = 0; i < defs.Count(); ++i) n->FieldDefs().Add(defs[i].name, defs[i].type, defs[i].size, defs[i].required);
    n->CreateDataSet();
  }
  return *n;
}

// Looks the child up without creating it: a record whose nested dataset was never asked for
// answers 0 and gets none.
int Field::NestedRecordCount() const {
  if (!nested_ || !ds_->Active()) return 0;
  const auto it = nested_->rows.find(ds_->CurrentRow());
  return it == nested_->rows.end() ? 0 : it->second->RecordCount();
}

bool Field::IsNull() const { return ds_->CellNull(*this, ds_->CurrentRow()); }
QVariant Field::Value() const { return ds_->CellValue(*this, ds_->CurrentRow()); }
// The handler is called with false here and with true in CellDisplay, so it can give a plain text
// to code and another one to views.
QString Field::AsString() const {
  if (OnGetText) return OnGetText(*this, false);
  return ds_->CellString(*this, ds_->CurrentRow());
}
QString Field::DisplayText() const { return ds_->CellDisplay(*this, ds_->CurrentRow()); }
QString Field::Text() const {
  if (OnGetText) return OnGetText(*this, false);
  return ds_->CellFormatted(*this, ds_->CurrentRow(), EditFormat, false);
}

int Field::AsInteger() const { return int(AsLargeInt()); }

qint64 Field::AsLargeInt() const {
  const QVariant v = Value();
  if (!v.isValid()) return 0;
  if (IsTextType(def_.type)) {
    const auto n = valuetext::StrToInt(v.toString());
    if (!n) throw DataError(QStringLiteral("'%1' não é um valor inteiro válido").arg(v.toString()));
    return *n;
  }
  // Rounds to the nearest whole number, halves away from zero: 2.5 gives 3 and -2.5 gives -3. BCD
  // values come this way too, since CellValue hands them out as doubles.
  if (v.typeId() == QMetaType::Double) return qint64(std::llround(v.toDouble()));
  return v.toLongLong();
}

double Field::AsFloat() const {
  const QVariant v = Value();
  if (!v.isValid()) return 0;
  if (IsTextType(def_.type)) {
    const auto d = valuetext::StrToFloat(v.toString());
    if (!d) throw DataError(QStringLiteral("'%1' não é um valor de ponto flutuante válido").arg(v.toString()));
    return *d;
  }
  return v.toDouble();
}

TDateTime Field::AsDateTime() const {
  const QVariant v = Value();
  if (!v.isValid()) return 0;
  bool ok = true;
  const TDateTime t = VariantToDateTime(v, ok);
  if (!ok) throw DataError(QStringLiteral("'%1' não é uma data e hora válida").arg(v.toString()));
  return t;
}

bool Field::AsBoolean() const {
  const QVariant v = Value();
  if (!v.isValid()) return false;
  if (IsTextType(def_.type)) {
    const QString s = v.toString().trimmed().toUpper();
    if (s == u"TRUE" || s == u"T" || s == u"S" || s == u"1") return true;
    // Blank text reads as false, like a null. A word in neither list raises, so an unexpected text
    // is never taken silently for false.
    if (s == u"FALSE" || s == u"F" || s == u"N" || s == u"0" || s.isEmpty()) return false;
    throw DataError(QStringLiteral("'%1' não é um valor booleano válido").arg(v.toString()));
  }
  return v.toBool();
}

// Anything but a byte array is given as the UTF-8 bytes of its text; a null gives an empty array.
QByteArray Field::AsBytes() const {
  const QVariant v = Value();
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
  return v.toString().toUtf8();
}

namespace {

// The rows the deletes whose AfterDelete handlers are running removed, innermost last (a handler
// may delete in another dataset, or in its own).
thread_local std::vector<std::pair<const ClientDataSet *, std::uint32_t>> excluidas;

}  // namespace

// Searched from the innermost delete outwards, so that a dataset deleting again inside its own
// AfterDelete handler gets the row of the delete running now, not of the outer one.
std::uint32_t detail::ApplyAccess::DeletedRow(const ClientDataSet &ds) {
  for (auto it = excluidas.rbegin(); it != excluidas.rend(); ++it)
    if (it->first == &ds) return it->second;
  return ClientDataSet::kNoRow;
}

// Here, where the rows are known.
std::uint32_t detail::ApplyAccess::OldRow(const ClientDataSet &ds) {
  const std::uint32_t row = ds.CurrentRow();
  if (row == ClientDataSet::kNoRow) return row;
  std::uint32_t physical = row;
  // While a record is edited the fields read the buffer, but the history belongs to the stored row
  // under the cursor. If that is row 7, modified before with its copy in row 12, the answer is 12;
  // if it is unchanged so far, the answer is 7.
  if (row == ClientDataSet::kEditRow && ds.state_ == DataSetState::Edit) physical = ds.ViewRow(ds.cursor_);
  auto it = ds.rows_->originals.find(physical);
  if (it != ds.rows_->originals.end()) return it->second;
  if (ds.RowStatusOf(physical) == ClientDataSet::kInserted) return ClientDataSet::kNoRow;
  return physical;
}

QVariant Field::OldValue() const {
  const std::uint32_t row = detail::ApplyAccess::OldRow(*ds_);
  if (row == ClientDataSet::kNoRow) return {};
  return ds_->CellValue(*this, row);
}

void Field::SetAsString(const QString &v) { ds_->SetCell(*this, v); }
void Field::SetAsInteger(int v) { ds_->SetCell(*this, v); }
void Field::SetAsLargeInt(qint64 v) { ds_->SetCell(*this, qlonglong(v)); }
void Field::SetAsFloat(double v) { ds_->SetCell(*this, v); }
void Field::SetAsBoolean(bool v) { ds_->SetCell(*this, v); }
void Field::SetAsBytes(const QByteArray &v) { ds_->SetCell(*this, v); }
void Field::SetValue(const QVariant &v) { ds_->SetCell(*this, v); }
void Field::Clear() { ds_->SetCell(*this, QVariant()); }
void Field::SetText(const QString &v) {
  // A handler takes the write over completely: nothing is stored unless the handler sets the field
  // itself.
  if (OnSetText) OnSetText(*this, v);
  else ds_->SetCell(*this, v);
}
void Field::SetAsDateTime(TDateTime v) {
  if (IsTextType(def_.type)) {
    ds_->SetCell(*this, def_.type == FieldType::Date ? valuetext::DateToStr(v) : valuetext::DateTimeToStr(v));
    return;
  }
  ds_->SetCell(*this, v);
}

// --- ClientDataSet: structure -------------------------------------------------------------

ClientDataSet::ClientDataSet() : rows_(std::make_unique<Rows>()) {}
ClientDataSet::ClientDataSet(QString name) : Name(std::move(name)), rows_(std::make_unique<Rows>()) {}
ClientDataSet::~ClientDataSet() {
  // The list is copied and emptied before the walk, so an observer that removes itself when told
  // does not disturb the loop.
  const auto copy = observers_;
  observers_.clear();
  for (DataSetObserver *o : copy) o->DataSetDestroyed(*this);
}

Field &ClientDataSet::AddField(const QString &name, FieldType type, int size, FieldKind kind) {
  // Columns are made at opening, one for each field; a field added to an open dataset would have
  // no column to read from.
  if (Active()) throw DataError(Msg("Não é possível incluir campos com o dataset aberto"));
  if (FindField(name)) throw DataError(QStringLiteral("Campo '%1' duplicado").arg(name));
  FieldDef d;
  d.name = name;
  d.type = type;
  d.size = size;
  if (type == FieldType::BCD) {
    d.precision = 18;
    d.scale = size > 0 ? size : 2;
  }
  auto f = std::make_unique<Field>(this, d, kind);
  f->index_ = int(fields_.size());
  if (kind != FieldKind::Data) {
    f->ProviderFlags = 0;
    // Lets EnsureCalc return at once for the datasets that have no calculated or lookup field.
    hasCalcFields_ = true;
  }
  fields_.push_back(std::move(f));
  return *fields_.back();
}

Field &ClientDataSet::AddCalculatedField(const QString &name, FieldType type, int size) {
  return AddField(name, type, size, FieldKind::Calculated);
}

Field &ClientDataSet::AddLookupField(const QString &name, FieldType type, int size,
                                     const QString &keyFields, ClientDataSet *lookupDataSet,
                                     const QString &lookupKeyFields, const QString &lookupResultField) {
  Field &f = AddField(name, type, size, FieldKind::Lookup);
  f.KeyFields = keyFields;
  f.LookupDataSet = lookupDataSet;
  f.LookupKeyFields = lookupKeyFields;
  f.LookupResultField = lookupResultField;
  return f;
}

void ClientDataSet::ClearFields() {
  if (Active()) throw DataError(Msg("Não é possível excluir campos com o dataset aberto"));
  fields_.clear();
  hasCalcFields_ = false;
}

Field *ClientDataSet::FindField(const QString &name) {
  // Case folding maps one code unit to one, so names of other lengths never match: the length
  // test spares the folding compare for nearly every field of a wide dataset read by name.
  for (auto &f : fields_)
    if (f->FieldName().size() == name.size() && f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
      return f.get();
  return nullptr;
}

Field &ClientDataSet::FieldByName(const QString &name) {
  if (Field *f = FindField(name)) return *f;
  throw DataError(QStringLiteral("%1: Campo '%2' não encontrado").arg(Name.isEmpty() ? QStringLiteral("DataSet") : Name, name));
}

const Field &ClientDataSet::FieldByName(const QString &name) const {
  return const_cast<ClientDataSet *>(this)->FieldByName(name);
}

QStringList ClientDataSet::FieldNames() const {
  QStringList out;
  for (const auto &f : fields_) out << f->FieldName();
  return out;
}

// Makes an empty store with one column for each field and puts the fields' positions back in step
// with it. The edit buffer is added first, so it gets physical row 0 and records start at 1. It is
// marked dead and never enters base, which keeps it out of the view.
void ClientDataSet::CreateColumns() {
  columns_.clear();
  rows_->Clear();
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields_[i]->index_ = int(i);
    fields_[i]->column_ = int(i);
    columns_.push_back(std::make_unique<Column>(detail::StorageOf(fields_[i]->DataType()), rows_->pages));
  }
  AddRow();  // the edit buffer
  rows_->status[kEditRow] = kDead;
}

// The columns, the status and the count grow together, so a row number is good in all of them. The
// new row counts as live at once but stands in no order yet: the caller adds it to base, or marks
// it dead when it is a saved original or the buffer.
std::uint32_t ClientDataSet::AddRow() {
  for (auto &c : columns_) c->PushNull();
  rows_->status.PushBack(kLive);
  return rows_->count++;
}

void ClientDataSet::CopyRow(std::uint32_t from, std::uint32_t to) {
  for (auto &c : columns_) c->CopyCell(from, to);
}

void ClientDataSet::BuildFields() {
  // Fields from FieldDefs in front of the persistent calculated and lookup fields.
  std::vector<std::unique_ptr<Field>> calc;
  std::vector<std::unique_ptr<Field>> data;
  for (auto &f : fields_) (f->Kind() == FieldKind::Data ? data : calc).push_back(std::move(f));
  fields_.clear();
  if (fieldDefs_.Count() > 0) {
    for (int i = 0; i < fieldDefs_.Count(); ++i) {
      auto f = std::make_unique<Field>(this, fieldDefs_[i], FieldKind::Data);
      f->persistent_ = false;
      // A field already taken leaves a null pointer behind, hence the test of old. Data fields
      // that no definition names are dropped when the vector goes.
      for (auto &old : data)
        if (old && old->FieldName().compare(fieldDefs_[i].name, Qt::CaseInsensitive) == 0) {
          f = std::move(old);  // keep the caller's persistent field and its settings
          break;
        }
      fields_.push_back(std::move(f));
    }
  } else {
    // Without definitions the data fields added beforehand are themselves the structure, in the
    // order they were added.
    for (auto &f : data) fields_.push_back(std::move(f));
  }
  for (auto &f : calc) fields_.push_back(std::move(f));
  if (fields_.empty()) throw DataError(Msg("Nenhuma definição de campo disponível"));
}

void ClientDataSet::PrepareFilter() {
  // The expression binds to the fields, which a new opening may have made afresh.
  filterExpr_.reset();
  if (!filter_.trimmed().isEmpty()) filterExpr_ = detail::FilterExpr::Parse(filter_, *this, filterOptions_);
}

void ClientDataSet::CreateDataSet() {
  if (Active()) Close();
  Fire(BeforeOpen);
  BuildFields();
  CreateColumns();
  // Browse has to be set before the view is built: CellNull answers null for everything while the
  // dataset is closed, so a filter would judge empty records.
  state_ = DataSetState::Browse;
  PrepareFilter();
  RebuildView();
  SetCursor(rows_->view.empty() ? -1 : 0);
  // SetCursor clears the flag when there are records, so it is set again: a dataset just opened
  // stands on its first record and at the beginning.
  bof_ = true;
  NotifyReset();
  Fire(AfterOpen);
}

// --- opening ------------------------------------------------------------------------------

namespace {
// The kind of database the provider's connection reaches; Firebird's while there is none.
SqlDialect DialectOfProvider(const Provider *p) {
  const Connection *c = p ? p->GetConnection() : nullptr;
  return c ? DialectOf(c->Kind()) : SqlDialect::Firebird;
}
}  // namespace

void ClientDataSet::SetCommandText(const QString &sql) {
  commandText_ = sql;
  params_.ParseSql(sql, DialectOfProvider(provider_));
}

// How the text is read for parameters depends on the kind of database, so a command given before
// its provider is parsed again here.
void ClientDataSet::SetProvider(Provider *p) {
  provider_ = p;
  if (!commandText_.isEmpty()) params_.ParseSql(commandText_, DialectOfProvider(provider_));
}

void ClientDataSet::Open() {
  if (Active()) return;
  if (!provider_) throw DataError(Msg("Faltando provedor ou pacote de dados"));
  Fire(BeforeOpen);
  provider_->Fill(*this, commandText_, params_);
  Fire(AfterOpen);
}

// Makes the fields from the result columns, or matches existing ones to them by name; plans for
// each field how its value is decoded; reads the rows; and builds the view last. Values are only
// ever appended, so each row must push exactly one cell into every column, a null where there is
// nothing to store. A single missed push would shift all later rows of that column.
void ClientDataSet::LoadFromStatement(Statement &st) {
  const auto &cols = st.Columns();
  // Data fields that exist already fix the structure: each must find its column by name or the
  // load fails, and result columns without a field are passed over.
  const bool persistentData =
      std::any_of(fields_.begin(), fields_.end(), [](const auto &f) { return f->Kind() == FieldKind::Data; });
  if (!persistentData) {
    std::vector<std::unique_ptr<Field>> calc = std::move(fields_);
    fields_.clear();
    // The names taken so far, folded as FindField compares them. A `*` over many tables repeats
    // each name as often, and looking every try up field by field cost the square of the columns
    // (23,616 columns of a `*` over 64 joins, 40 s before a row was read). The ASCII names are
    // kept in capitals; a name with letters beyond ASCII is looked up as FindField does, whose
    // folding is the reference, and is looked at one by one for an ASCII name too (a Kelvin sign
    // folds to k).
    QSet<QString> tomados;
    tomados.reserve(qsizetype(cols.size()));
    std::vector<QString> outros;
    QHash<QString, int> sufixos;
    const auto ascii = [](const QString &nome) {
      return std::all_of(nome.cbegin(), nome.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
    };
    const auto tomado = [&](const QString &nome) {
      if (!ascii(nome)) return FindField(nome) != nullptr;
      return tomados.contains(nome.toUpper()) ||
             std::any_of(outros.cbegin(), outros.cend(),
                         [&](const QString &o) { return o.compare(nome, Qt::CaseInsensitive) == 0; });
    };
    for (const ColumnInfo &c : cols) {
      FieldDef d;
      // Some servers leave an unaliased expression unnamed: it gets a name from its position.
      const QString base = c.name.isEmpty() ? QStringLiteral("COLUNA%1").arg(fields_.size() + 1) : c.name;
      d.name = base;
      // The suffixes below the last one a name got are taken for good: the tries go on from it.
      int &ultimo = sufixos[base.toUpper()];
      // Three columns named ID become ID, ID_1 and ID_2. The counter is kept for each base name in
      // capitals, so the third one starts its tries at 2 and does not test ID_1 again.
      for (int n = ultimo + 1; tomado(d.name); ++n) {
        d.name = base + u'_' + QString::number(n);
        ultimo = n;
      }
      if (ascii(d.name))
        tomados.insert(d.name.toUpper());
      else
        outros.push_back(d.name);
      d.type = c.type == FieldType::Unknown ? FieldType::String : c.type;
      d.size = c.size;
      d.scale = c.scale;
      d.precision = c.precision;
      auto f = std::make_unique<Field>(this, d, FieldKind::Data);
      // Marks the field as made from the result, so Close removes it and the next opening can have
      // other columns.
      f->persistent_ = false;
      f->OriginTable = c.originTable;
      f->OriginColumn = c.originColumn;
      fields_.push_back(std::move(f));
    }
    for (auto &f : calc) fields_.push_back(std::move(f));
  }
  // Which result column feeds which field.
  std::vector<int> source(fields_.size(), -1);
  // Calculated, lookup and nested dataset fields keep -1: the statement does not feed them, and
  // their plan pushes a null for each row.
  for (size_t i = 0; i < fields_.size(); ++i) {
    Field &f = *fields_[i];
    if (f.Kind() != FieldKind::Data) continue;
    // Fields made above are the columns in order; a repeated name got a suffix, so only the
    // position finds its column.
    if (!persistentData) {
      source[i] = int(i);
      continue;
    }
    for (size_t c = 0; c < cols.size(); ++c)
      if (cols[c].name.compare(f.FieldName(), Qt::CaseInsensitive) == 0) {
        source[i] = int(c);
        if (persistentData && f.OriginColumn.isEmpty()) {
          f.OriginTable = cols[c].originTable;
          f.OriginColumn = cols[c].originColumn;
        }
        break;
      }
    // A nested dataset is filled by code, never by the statement.
    if (source[i] < 0 && f.DataType() != FieldType::DataSet)
      throw DataError(QStringLiteral("%1: Campo '%2' não encontrado").arg(Name.isEmpty() ? QStringLiteral("DataSet") : Name, f.FieldName()));
  }
  // Has to come before the plans, which keep pointers to the columns made here.
  CreateColumns();
  state_ = DataSetState::Browse;

  // How a field gets its value: a typed getter where column and field types fit, Generic through a
  // QVariant and SetCell where a conversion is needed, None where no result column feeds it.
  enum class Load : std::uint8_t { None, Text, Bytes, Int, Scaled, Float, Date, Time, Bool, Generic };
  // Where the statement lends its row buffer, a value of a plain type is decoded from it here and
  // appended to its column as the column stores it: a load of many rows spent more on the two
  // virtual calls per value and on the column's conversions than on the values.
  enum class Raw : std::uint8_t { Off, Text, I32, I64, Scaled, F64, Date, Time, Bool };
  // One for each field, in field order. Where raw is not Off, the value is decoded from the row
  // buffer and the getter chosen in how is not called.
  struct Plan {
    Column *col;
    int src;
    Load how;
    long long factor;  // BCD rescale
    Raw raw = Raw::Off;
    RowBuffer::Value at{};
  };
  // When the statement lends no buffer, every plan's raw stays Off and all values are read through
  // the getters.
  const RowBuffer *buffer = st.Buffer();
  // The decoding of the buffer that gives what the load's getter gives, into the storage the
  // field's type has.
  const auto rawOf = [](Load how, RowBuffer::Kind kind, Storage storage) {
    using K = RowBuffer::Kind;
    // A combination not listed below answers Off, and the value is then read through the
    // statement, so adding a storage or a buffer kind costs speed until it is listed here, not the
    // value.
    if (kind == K::None) return Raw::Off;
    switch (how) {
      case Load::Text:
        return (kind == K::Varying || kind == K::Fixed) && storage == Storage::Text ? Raw::Text : Raw::Off;
      case Load::Int:
        return storage == Storage::I32 ? Raw::I32 : storage == Storage::I64 ? Raw::I64 : Raw::Off;
      case Load::Scaled: return storage == Storage::I64 ? Raw::Scaled : Raw::Off;
      case Load::Float: return storage == Storage::F64 ? Raw::F64 : Raw::Off;
      case Load::Date: return storage == Storage::I32 ? Raw::Date : Raw::Off;
      case Load::Time: return storage == Storage::F64 ? Raw::Time : Raw::Off;
      case Load::Bool: return storage == Storage::I8 ? Raw::Bool : Raw::Off;
      default: return Raw::Off;
    }
  };
  std::vector<Plan> plans;
  // The text columns whose fetched bytes the engine gives as well-formed UTF-8 (ColumnInfo::utf8):
  // once the load is through they keep the mark of valid texts they had before it.
  std::vector<Column *> vouched;
  for (size_t i = 0; i < fields_.size(); ++i) {
    Field &f = *fields_[i];
    Plan p{columns_[i].get(), source[i], Load::None, 1};
    if (p.src >= 0) {
      const ColumnInfo &c = cols[size_t(p.src)];
      switch (f.DataType()) {
        case FieldType::String: case FieldType::WideString: case FieldType::FixedChar: case FieldType::Memo:
          p.how = IsTextType(c.type) ? Load::Text : Load::Generic;
          break;
        case FieldType::Blob: p.how = Load::Bytes; break;
        case FieldType::SmallInt: case FieldType::Integer: case FieldType::LargeInt:
          p.how = IsIntegerType(c.type) ? Load::Int : Load::Generic;
          break;
        case FieldType::BCD:
          if (c.type == FieldType::BCD || IsIntegerType(c.type)) {
            // A result with two decimals feeding a field with four has a difference of 2, so each
            // raw value is multiplied by 100. A field with fewer decimals than the result would
            // need rounding, so it takes the generic way through SetCell.
            const int diff = f.Scale() - c.scale;
            if (diff >= 0) {
              p.how = Load::Scaled;
              p.factor = valuetext::Pow10(diff);
            } else {
              p.how = Load::Generic;
            }
          } else {
            p.how = Load::Generic;
          }
          break;
        case FieldType::Float: case FieldType::Currency:
          p.how = IsNumericType(c.type) ? Load::Float : Load::Generic;
          break;
        case FieldType::Date: p.how = IsDateType(c.type) ? Load::Date : Load::Generic; break;
        case FieldType::Time: case FieldType::DateTime:
          p.how = IsDateType(c.type) ? Load::Time : Load::Generic;
          break;
        case FieldType::Boolean: p.how = c.type == FieldType::Boolean ? Load::Bool : Load::Generic; break;
        default: p.how = Load::Generic; break;
      }
      if (p.how == Load::Text && c.utf8 && p.col->TextsValid()) vouched.push_back(p.col);
    }
    if (buffer && p.src >= 0 && size_t(p.src) < buffer->values.size()) {
      p.at = buffer->values[size_t(p.src)];
      p.raw = rawOf(p.how, p.at.kind, p.col->StorageKind());
      // No text of the row buffer is longer than the row: only a bound below that is looked at
      // text by text, on the way that reads each value through the statement.
      if (p.raw == Raw::Text && loadLimits_.cell && loadLimits_.cell < buffer->length) p.raw = Raw::Off;
    }
    plans.push_back(p);
  }
  // The bounds of the load. The bytes held are counted from the columns as they stand: every
  // kHeldEvery rows where the values come from the row buffer (a row there is no larger than the
  // buffer, at most 64 KB on Firebird), at every row where a value may be of any size.
  st.SetCellLimit(loadLimits_.cell);
  constexpr std::uint32_t kHeldEvery = 256;
  const auto checkHeld = [&](std::uint32_t row) {
    // A limit of 0 means no bound. Besides the columns, each row counts one byte of status and
    // four of base, so 1000 rows already weigh 5000 bytes before their cells.
    if (!loadLimits_.result) return;
    size_t held = size_t(rows_->count) * (sizeof(std::uint8_t) + sizeof(std::uint32_t));  // status, base
    for (const auto &c : columns_) held += c->Held();
    if (held > loadLimits_.result) throw LoadLimitError(LoadLimitError::Bound::Result, loadLimits_.result, row);
  };
  // A driver refuses a value as it reads it, not knowing which row of the load it is.
  const auto withRow = [&](auto read) -> decltype(read()) {
    try {
      return read();
    } catch (const LoadLimitError &e) {
      // An error that already names its row passes unchanged. One raised by a driver that did not
      // know the row is raised again with the load's row count, its bound and column kept.
      if (e.Row() > 0) throw;
      throw LoadLimitError(e.Which(), e.Limit(), rows_->count, e.Column());
    }
  };
  // p has to be the element of plans itself and not a copy: plans and fields_ run in step, and the
  // address of p gives the index of the field to name.
  const auto checkCell = [&](size_t bytes, const Plan &p) {
    if (loadLimits_.cell && bytes > loadLimits_.cell)
      throw LoadLimitError(LoadLimitError::Bound::Cell, loadLimits_.cell, rows_->count,
                           fields_[size_t(&p - plans.data())]->FieldName());
  };
  const bool anyGeneric = std::any_of(plans.begin(), plans.end(), [](const Plan &p) { return p.how == Load::Generic; });

  // What the statement's getter gives for a scaled value, for the message that refuses it: read
  // from the statement while its row is the one stored, from the copy of the row once the fetch
  // has gone on (a load over two threads).
  const auto scaledText = [&](const Plan &p, const char *r, bool atStatement) {
    if (atStatement) return st.GetValue(p.src).toString();
    const ColumnInfo &c = cols[size_t(p.src)];
    const std::int64_t v = RowBuffer::Int(r, p.at);
    switch (c.type) {
      case FieldType::SmallInt: case FieldType::Integer: return QVariant(std::int32_t(v)).toString();
      case FieldType::LargeInt: return QVariant(qlonglong(v)).toString();
      default: {
        double d = double(v);
        // A raw 1250 with two decimals reads 12.5 after two divisions.
        for (int i = 0; i < c.scale; ++i) d /= 10.0;
        return QVariant(d).toString();
      }
    }
  };
  // Inlined where it is called, as the loop's body it was: a call per value costs a load of many rows.
  const auto storeRaw = [&](const Plan &p, const char *r, bool atStatement) __attribute__((always_inline)) {
    if (RowBuffer::IsNull(r, p.at)) {
      p.col->PushNull();
      return;
    }
    switch (p.raw) {
      case Raw::Text: p.col->PushStored<Storage::Text>(RowBuffer::Text(r, p.at)); break;
      case Raw::I32: p.col->PushStored<Storage::I32>(RowBuffer::Int(r, p.at)); break;
      case Raw::I64: p.col->PushStored<Storage::I64>(RowBuffer::Int(r, p.at)); break;
      case Raw::Scaled: {
        long long v = 0;
        // The product is tested before it is stored. A 64-bit number ends near 9.22e18, so with a
        // factor of 100 any raw value beyond about 9.22e16 is refused by field name instead of
        // being stored wrapped.
        if (__builtin_mul_overflow(RowBuffer::Int(r, p.at), p.factor, &v))
          ForaDaFaixa(scaledText(p, r, atStatement), fields_[size_t(&p - plans.data())]->FieldName());
        p.col->PushStored<Storage::I64>(v);
        break;
      }
      case Raw::F64: p.col->PushStored<Storage::F64>(RowBuffer::Float(r, p.at)); break;
      case Raw::Date:
        // Only whole days are kept: 45000.75 is stored as 45000.
        p.col->PushStored<Storage::I32>(std::int64_t(std::trunc(RowBuffer::DateTime(r, p.at))));
        break;
      case Raw::Time: p.col->PushStored<Storage::F64>(RowBuffer::DateTime(r, p.at)); break;
      case Raw::Bool: p.col->PushStored<Storage::I8>(RowBuffer::Int(r, p.at) != 0 ? 1 : 0); break;
      case Raw::Off: break;
    }
  };
  auto &base = rows_->base;
  // Closes a row whose cells have been pushed; row must be the count from before this call. As the
  // numbers come one after the other, base remains a run and stores none of them.
  const auto endRow = [&](std::uint32_t row) __attribute__((always_inline)) {
    rows_->status.PushBack(kLive);
    ++rows_->count;
    base.push_back(row);
    rows_->rankValid = false;
  };
  // Held in an optional so that it can be ended by hand before the columns are trimmed, and still
  // ends by itself when the load throws.
  std::optional<detail::LoadScope> loading(std::in_place);
  // Where every value comes from the row buffer, a large result is stored on a second thread
  // while this one fetches (LoadPipeline.h); its first rows are stored here, so that a small one
  // never pays for the thread.
  const bool rawOnly = buffer && buffer->length > 0 && std::all_of(plans.begin(), plans.end(), [](const Plan &p) {
    return p.raw != Raw::Off || p.how == Load::None;
  });
  bool fetched = false;  // the statement has answered its last row
  if (rawOnly) {
    const auto storeRow = [&](const char *r, bool atStatement) __attribute__((always_inline)) {
      const std::uint32_t row = rows_->count;
      for (const Plan &p : plans) {
        if (p.raw != Raw::Off)
          storeRaw(p, r, atStatement);
        else
          p.col->PushNull();
      }
      endRow(row);
      if (row % kHeldEvery == 0) checkHeld(row);
    };
    const size_t inlineRows = detail::LoadPipelineSettings().inlineRows;
    for (size_t n = 0; !fetched && n < inlineRows; ++n) {
      if (st.Fetch())
        storeRow(buffer->data, true);
      else
        fetched = true;
    }
    const size_t length = buffer->length;
    // On a single processor the two threads would only take turns.
    if (!fetched && detail::UsableProcessors() > 1)
      fetched = detail::LoadPipelined([&st] { return st.Fetch(); }, buffer->data, length,
                                      [&](const char *rows, size_t count) {
                                        for (size_t i = 0; i < count; ++i) storeRow(rows + i * length, false);
                                      });
  }
  // Goes on from wherever the part above stopped: with the first row when the getters are needed,
  // after the first stored rows when there is one processor. Once fetched is set, the statement is
  // not asked again.
  while (!fetched && st.Fetch()) {
    const std::uint32_t row = rows_->count;
    for (const Plan &p : plans) {
      if (p.raw != Raw::Off) {
        storeRaw(p, buffer->data, true);
        continue;
      }
      // A generic value gets a null first, so that all columns have the same length when SetCell
      // writes the real value into the finished row below.
      if (p.how == Load::None || p.how == Load::Generic || st.IsNull(p.src)) {
        p.col->PushNull();
        continue;
      }
      switch (p.how) {
        case Load::Text: {
          const std::string_view t = withRow([&] { return st.GetText(p.src); });
          checkCell(t.size(), p);
          p.col->PushText(t);
          break;
        }
        case Load::Bytes: {
          const QByteArray b = withRow([&] { return st.GetBytes(p.src); });
          checkCell(size_t(b.size()), p);
          p.col->PushText({b.constData(), size_t(b.size())});
          break;
        }
        case Load::Int: p.col->PushInt(st.GetInt64(p.src)); break;
        case Load::Scaled: {
          long long v = 0;
          if (__builtin_mul_overflow(st.GetInt64(p.src), p.factor, &v))
            ForaDaFaixa(st.GetValue(p.src).toString(), fields_[size_t(&p - plans.data())]->FieldName());
          p.col->PushInt(v);
          break;
        }
        case Load::Float: p.col->PushFloat(st.GetDouble(p.src)); break;
        case Load::Date: p.col->PushInt(std::int64_t(std::trunc(st.GetDateTime(p.src)))); break;
        case Load::Time: p.col->PushFloat(st.GetDateTime(p.src)); break;
        case Load::Bool: p.col->PushInt(st.GetBool(p.src) ? 1 : 0); break;
        default: break;
      }
    }
    endRow(row);
    if (anyGeneric) {
      for (size_t i = 0; i < plans.size(); ++i) {
        if (plans[i].how != Load::Generic || st.IsNull(plans[i].src)) continue;
        readRow_ = row;  // write straight into the new row
        // In this state WritableRow answers readRow_ instead of demanding an edit, and SetCell
        // ends before modified_ and the change handlers. The catch restores both, or the fields
        // would go on reading this one row after a failed load.
        state_ = DataSetState::CalcFields;
        try {
          SetCell(*fields_[i], withRow([&] { return st.GetValue(plans[i].src); }));
        } catch (...) {
          readRow_ = kNoRow;
          state_ = DataSetState::Browse;
          throw;
        }
        readRow_ = kNoRow;
        state_ = DataSetState::Browse;
      }
    }
    checkHeld(row);
  }
  // Covers the rows after the last regular check: with 300 rows from the buffer, the last one
  // looked at was row 256.
  checkHeld(rows_->count - 1);
  for (Column *c : vouched) c->VouchTexts();
  loading.reset();  // the blocks made ready and not taken go back now
  // Each column's last block is partly empty; under huge pages all of it would count.
  for (auto &c : columns_) c->ReleaseUnused();
  rows_->status.ReleaseUnused();
  PrepareFilter();
  RebuildView();
  SetCursor(rows_->view.empty() ? -1 : 0);
  bof_ = true;
  NotifyReset();
}

void ClientDataSet::Close() {
  if (!Active()) return;
  Fire(BeforeClose);
  // Set before the columns go, because CellNull tests it first: a handler or view that reads a
  // field from here on gets a null instead of a column that is gone.
  state_ = DataSetState::Inactive;
  columns_.clear();
  rows_->Clear();
  for (auto &f : fields_)
    if (f->nested_) f->nested_->rows.clear();
  cursor_ = -1;
  bof_ = eof_ = true;
  modified_ = false;
  lastCalcRow_ = kNoRow;
  filterExpr_.reset();
  // Fields made from a result set go with it; persistent ones stay.
  fields_.erase(std::remove_if(fields_.begin(), fields_.end(), [](const auto &f) { return !f->persistent_; }),
                fields_.end());
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->index_ = int(i);
  NotifyReset();
  Fire(AfterClose);
}

// Takes the records away but leaves the dataset open with its fields. The change log is emptied as
// well, so no deletes are recorded for the provider; removing records that have to be deleted in
// the database takes Delete.
void ClientDataSet::EmptyDataSet() {
  CheckActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Cancel();
  for (auto &c : columns_) c->Clear();
  rows_->Clear();
  for (auto &f : fields_)
    if (f->nested_) f->nested_->rows.clear();
  // Clearing took the edit buffer away too. It must be the first row added again, since it is
  // always addressed as row 0.
  AddRow();
  rows_->status[kEditRow] = kDead;
  lastCalcRow_ = kNoRow;
  SetCursor(-1);
  NotifyReset();
}

void ClientDataSet::Refresh() {
  CheckActive();
  CheckBrowseMode();
  if (ChangeCount() > 0)
    throw DataError(Msg("É necessário aplicar ou cancelar as alterações antes de atualizar os dados"));
  if (!provider_) throw DataError(Msg("Faltando provedor ou pacote de dados"));
  const Bookmark b = GetBookmark();
  // The place is kept as a record number, because a load gives out physical rows afresh. If the
  // new result is shorter than that, the cursor stays where the load put it.
  const int recNo = RecNo();
  provider_->Fill(*this, commandText_, params_);
  (void)b;
  if (recNo > 0 && recNo <= RecordCount()) SetCursor(recNo - 1);
}

int ClientDataSet::ApplyUpdates(int maxErrors) {
  CheckActive();
  // An edit with changes is posted here, so that it is in the log when the provider reads it.
  CheckBrowseMode();
  if (!provider_) throw DataError(Msg("Faltando provedor ou pacote de dados"));
  return provider_->ApplyUpdates(*this, maxErrors).errorCount;
}

void ClientDataSet::CheckActive() const {
  if (!Active()) throw DataError(QStringLiteral("%1: Operação não permitida com o dataset fechado").arg(Name.isEmpty() ? QStringLiteral("DataSet") : Name));
}

void ClientDataSet::CheckBrowse(const char *what) const {
  CheckActive();
  if (state_ != DataSetState::Browse)
    throw DataError(QStringLiteral("%1: %2").arg(Name.isEmpty() ? QStringLiteral("DataSet") : Name, Msg(what)));
}

// --- view and cursor ----------------------------------------------------------------------

int ClientDataSet::ViewSize() const { return int(rows_->view.size()); }
int ClientDataSet::RecordCount() const { return Active() ? ViewSize() : 0; }

std::uint32_t ClientDataSet::ViewRow(int record) const {
  // Positions outside the view, the -1 of an empty dataset among them, answer kNoRow. Callers pass
  // cursor_ without testing it and rely on this.
  if (record < 0 || record >= ViewSize()) return kNoRow;
  return rows_->view[size_t(record)];
}

int ClientDataSet::ViewIndexOf(std::uint32_t row) const {
  const auto &v = rows_->view;
  // The current record and its neighbours first: walks through bookmarks go one record on.
  for (const int at : {cursor_, cursor_ + 1, cursor_ - 1})
    if (at >= 0 && size_t(at) < v.size() && v[size_t(at)] == row) return at;
  return int(v.IndexOf(row));
}

// The order of the tests matters. readRow_ comes first, so that filters, calculations and handlers
// can read any row even in the middle of an edit; then the edit buffer; and the record at the
// cursor last.
std::uint32_t ClientDataSet::CurrentRow() const {
  if (readRow_ != kNoRow) return readRow_;
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return kEditRow;
  if (state_ == DataSetState::Inactive) return kNoRow;
  return ViewRow(cursor_);
}

// An order by field names goes before a named index. Null means natural order, also when
// indexName_ matches no index.
const ClientDataSet::Index *ClientDataSet::ActiveIndex() const {
  if (!indexFieldNames_.isEmpty()) return &fieldNamesIndex_;
  if (!indexName_.isEmpty())
    for (const Index &ix : indexes_)
      if (ix.name.compare(indexName_, Qt::CaseInsensitive) == 0) return &ix;
  return nullptr;
}

// The record has to pass both the expression and the handler, and the handler is not asked once
// the expression has refused. The row read before is put back even after an exception, or every
// field would go on reading the tested row.
bool ClientDataSet::RowPasses(std::uint32_t row) const {
  if (!filtered_ || (!filterExpr_ && !OnFilterRecord)) return true;
  const std::uint32_t saved = readRow_;
  readRow_ = row;
  bool ok = true;
  try {
    if (filterExpr_) ok = filterExpr_->Matches();
    if (ok && OnFilterRecord) ok = OnFilterRecord(const_cast<ClientDataSet &>(*this));
  } catch (...) {
    readRow_ = saved;
    throw;
  }
  readRow_ = saved;
  return ok;
}

// Compares field by field, and the first difference decides; 0 means that all keys are equal, two
// nulls included. A field name the dataset does not know is passed over. Stored fields are
// compared in their stored form, so only calculated ones cost a QVariant.
int ClientDataSet::CompareRows(std::uint32_t a, std::uint32_t b, const Index &ix) const {
  for (const QString &name : ix.fields) {
    const Field *f = const_cast<ClientDataSet *>(this)->FindField(name);
    if (!f) continue;
    const bool desc = (ix.options & IxDescending) || ix.descFields.contains(name, Qt::CaseInsensitive);
    const bool ci = (ix.options & IxCaseInsensitive) || ix.caseInsFields.contains(name, Qt::CaseInsensitive);
    int r = 0;
    if (f->IsCalculated()) {
      const QVariant va = CellValue(*f, a), vb = CellValue(*f, b);
      r = QVariant::compare(va, vb) == QPartialOrdering::Less ? -1 : QVariant::compare(va, vb) == QPartialOrdering::Greater ? 1 : 0;
    } else {
      const Column &c = *columns_[size_t(f->column_)];
      const bool na = c.IsNull(a), nb = c.IsNull(b);
      if (na || nb) {
        r = na == nb ? 0 : (na ? -1 : 1);  // nulls first
      } else {
        switch (c.StorageKind()) {
          case Storage::I8: case Storage::I32: case Storage::I64: {
            const auto x = c.Int(a), y = c.Int(b);
            r = x < y ? -1 : x > y ? 1 : 0;
            break;
          }
          case Storage::F64: {
            const double x = c.Float(a), y = c.Float(b);
            r = x < y ? -1 : x > y ? 1 : 0;
            break;
          }
          case Storage::Text: {
            const std::string_view x = c.Text(a), y = c.Text(b);
            // Without the option the UTF-8 bytes are compared directly, which puts capitals before
            // small letters; only the case-insensitive way pays for converting both texts.
            if (ci) {
              r = QString::compare(QString::fromUtf8(x.data(), qsizetype(x.size())),
                                   QString::fromUtf8(y.data(), qsizetype(y.size())), Qt::CaseInsensitive);
            } else {
              r = x.compare(y);
            }
            r = r < 0 ? -1 : r > 0 ? 1 : 0;
            break;
          }
        }
      }
    }
    // The turn applies to nulls as well: they come first in an ascending key and last in a
    // descending one.
    if (r != 0) return desc ? -r : r;
  }
  return 0;
}

// Starts from base every time, so the result does not depend on the view before. It tells nobody
// and leaves cursor_ alone, so a caller has to follow it with NotifyReset and SetCursor.
void ClientDataSet::RebuildView() {
  auto &v = rows_->view;
  v.clear();
  v.reserve(rows_->base.size());
  const bool filtering = filtered_ && (filterExpr_ || OnFilterRecord);
  for (std::uint32_t row : rows_->base) {
    if (rows_->status[row] == kDeleted) continue;
    if (filtering && !RowPasses(row)) continue;
    v.push_back(row);
  }
  // The sort has to be stable: records with equal keys stay in natural order, and PlaceInView
  // reckons with that order. Without an index nothing is written out here, and consecutive rows
  // stay a run.
  if (const Index *ix = ActiveIndex()) {
    auto &w = v.Written();
    std::stable_sort(w.begin(), w.end(), [&](std::uint32_t a, std::uint32_t b) { return CompareRows(a, b, *ix) < 0; });
  }
}

// Moves one posted record to its place without building the whole view again, and leaves the
// cursor on it. old is its place before the post, -1 for a new record. hint serves when there is
// no index to decide the place, or when the record drops out of the view.
void ClientDataSet::PlaceInView(std::uint32_t row, int hint, bool inserted) {
  // Views hear of a move as a removal and an insertion, each before and after it happens.
  auto &v = rows_->view.Written();
  const int old = inserted ? -1 : ViewIndexOf(row);
  auto remove = [&](int at) {
    Notify([&](DataSetObserver &o) { o.RecordRemoving(*this, at); });
    v.erase(v.begin() + at);
    Notify([&](DataSetObserver &o) { o.RecordRemoved(*this, at); });
  };
  if (!RowPasses(row)) {
    // The record no longer passes the filter. The cursor goes to the one that moved up into its
    // place, or to the last one when there is none.
    if (old >= 0) remove(old);
    SetCursor(v.empty() ? -1 : std::min(std::max(hint, 0), int(v.size()) - 1));
    return;
  }
  int pos;
  if (const Index *ix = ActiveIndex()) {
    // Equal keys keep their natural order, as RebuildView's stable sort left them: a record whose
    // key did not change stays where it is, so a walk that edits records meets each one once.
    Rows &r = *rows_;
    const auto rank = [&r](std::uint32_t which) {
      // Ranks count along base and are looked up by physical row: for base 4, 9, 5, row 4 gets 1,
      // row 9 gets 2 and row 5 gets 3.
      if (!r.rankValid) {
        r.rank.assign(r.count, 0);
        std::uint32_t n = 0;
        for (std::uint32_t b : r.base) r.rank[b] = ++n;
        r.rankTop = n;
        r.rankValid = true;
      }
      return which < r.rank.size() ? r.rank[which] : 0u;
    };
    const auto before = [&](std::uint32_t a, std::uint32_t b) {
      const int c = CompareRows(a, b, *ix);
      return c != 0 ? c < 0 : rank(a) < rank(b);
    };
    const int n = int(v.size());
    // Looks at the neighbours first: if the record still fits between them it stays, and the
    // search is spared. This is the usual case when an edit did not touch the key.
    if (old >= 0 && (old == 0 || before(v[size_t(old - 1)], row)) && (old + 1 == n || before(row, v[size_t(old + 1)]))) {
      pos = old;
    } else {
      // The changed key would break the sorted order that lower_bound needs, so the row is taken
      // out for the search. pos therefore counts without it, which is how the list stands once
      // remove(old) has run below.
      if (old >= 0) v.erase(v.begin() + old);
      pos = int(std::lower_bound(v.begin(), v.end(), row, before) - v.begin());
      if (old >= 0) v.insert(v.begin() + old, row);  // back in place until views are told
    }
  } else {
    // Without an index an edited record keeps its place and a new one goes to hint. A new record
    // among 5 others may go to position 5, the end; an edited one in a view of 5 reaches 4 at
    // most.
    pos = std::clamp(old >= 0 ? old : hint, 0, int(v.size()) - (old >= 0 ? 1 : 0));
  }
  if (old == pos) {
    Notify([&](DataSetObserver &o) { o.RecordChanged(*this, pos); });
  } else {
    if (old >= 0) remove(old);
    Notify([&](DataSetObserver &o) { o.RecordInserting(*this, pos); });
    v.insert(v.begin() + pos, row);
    Notify([&](DataSetObserver &o) { o.RecordInserted(*this, pos); });
  }
  SetCursor(pos);
}

// Any number is brought into range, so callers may pass a place that was good before the view
// changed; -1 remains only for an empty view. Both end flags are cleared when there are records,
// and the calculated fields are worked out again at the next read.
void ClientDataSet::SetCursor(int record) {
  const int n = ViewSize();
  if (n == 0) {
    cursor_ = -1;
    bof_ = eof_ = true;
  } else {
    cursor_ = std::clamp(record, 0, n - 1);
    bof_ = eof_ = false;
  }
  lastCalcRow_ = kNoRow;
  Notify([&](DataSetObserver &o) { o.CursorMoved(*this, cursor_); });
}

// The move runs after CheckBrowseMode, which may post an edit and so shift the record or change
// the size of the view. A move therefore has to read cursor_ and ViewSize() inside the callback;
// values taken before the call may be stale.
void ClientDataSet::DoScroll(const std::function<void()> &move) {
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeScroll);
  move();
  lastCalcRow_ = kNoRow;
  Notify([&](DataSetObserver &o) { o.CursorMoved(*this, cursor_); });
  Fire(AfterScroll);
}

void ClientDataSet::First() {
  DoScroll([&] {
    cursor_ = ViewSize() ? 0 : -1;
    bof_ = true;
    eof_ = ViewSize() == 0;
  });
}

void ClientDataSet::Last() {
  DoScroll([&] {
    cursor_ = ViewSize() - 1;
    eof_ = true;
    bof_ = ViewSize() == 0;
  });
}

void ClientDataSet::Next() {
  DoScroll([&] {
    if (cursor_ + 1 < ViewSize()) {
      ++cursor_;
      bof_ = false;
    } else {
      // The cursor stays on the last record and only the flag changes. So a loop that tests the
      // end after each Next still visits the last record, and the end is known only after the
      // attempt to pass it.
      eof_ = true;
    }
  });
}

void ClientDataSet::Prior() {
  DoScroll([&] {
    if (cursor_ > 0) {
      --cursor_;
      eof_ = false;
    } else {
      bof_ = true;
    }
  });
}

int ClientDataSet::MoveBy(int distance) {
  int moved = 0;
  DoScroll([&] {
    const int n = ViewSize();
    if (n == 0) return;
    // With 5 records and the cursor at 2, a distance of 4 aims at 6 and is held at 4: the method
    // answers 2, and the end flag is set because the target lay beyond the last record.
    const int target = cursor_ + distance;
    const int clamped = std::clamp(target, 0, n - 1);
    moved = clamped - cursor_;
    cursor_ = clamped;
    eof_ = target > n - 1;
    bof_ = target < 0;
  });
  return moved;
}

// Record numbers start at 1. A number outside the view leaves the cursor where it is, though the
// scroll events still run.
void ClientDataSet::SetRecNo(int recNo) {
  DoScroll([&] {
    if (recNo >= 1 && recNo <= ViewSize()) {
      cursor_ = recNo - 1;
      bof_ = eof_ = false;
    }
  });
}

// --- editing ------------------------------------------------------------------------------

void ClientDataSet::CheckBrowseMode() {
  CheckActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
    // An edit in which nothing was set is cancelled, so merely entering and leaving a record logs
    // no change and an untouched insertion leaves no blank record. Post may raise, and then the
    // caller's operation does not go on.
    if (modified_) Post();
    else Cancel();
  }
}

void ClientDataSet::Edit() {
  CheckActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
  if (ViewSize() == 0) {
    Insert();
    return;
  }
  Fire(BeforeEdit);
  // All editing happens on this copy. The stored row keeps its values until Post, so Cancel has
  // nothing to put back.
  CopyRow(ViewRow(cursor_), kEditRow);
  state_ = DataSetState::Edit;
  modified_ = false;
  lastCalcRow_ = kNoRow;
  Fire(AfterEdit);
}

void ClientDataSet::Insert() {
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeInsert);
  // The buffer still holds the record edited last, so its cells are emptied first.
  for (auto &c : columns_) c->SetNull(kEditRow, true);
  // The place in the view of the record the new one goes in front of. Append stores ViewSize()
  // instead, which lies past the end, so Post finds no row there and adds the record at the end of
  // base.
  insertAt_ = std::max(cursor_, 0);
  state_ = DataSetState::Insert;
  // Reset ahead of OnNewRecord: a default that handler sets through a field counts as a change, so
  // CheckBrowseMode will then post the record instead of cancelling it.
  modified_ = false;
  lastCalcRow_ = kNoRow;
  Fire(OnNewRecord);
  Fire(AfterInsert);
}

void ClientDataSet::Append() {
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeInsert);
  for (auto &c : columns_) c->SetNull(kEditRow, true);
  insertAt_ = ViewSize();
  state_ = DataSetState::Insert;
  modified_ = false;
  lastCalcRow_ = kNoRow;
  Fire(OnNewRecord);
  Fire(AfterInsert);
}

void ClientDataSet::Post() {
  CheckActive();
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  // Comes before the checks, so the handler can still fill a required field or complete a key.
  Fire(BeforePost);
  // This check and the key check both come before any stored row is changed: when one raises, the
  // dataset is still in its edit state with everything typed in the buffer, and Post can be called
  // again.
  for (const auto &f : fields_) {
    if (f->Kind() == FieldKind::Data && f->Required && columns_[size_t(f->column_)]->IsNull(kEditRow))
      throw DataError(QStringLiteral("Campo '%1' precisa ter um valor").arg(f->FieldName()));
  }
  // Unique indexes refuse a second record with the same key.
  const std::uint32_t self = state_ == DataSetState::Edit ? ViewRow(cursor_) : kNoRow;
  const Index *active = ActiveIndex();
  const bool viewHasAll = !filtered_ || (!filterExpr_ && !OnFilterRecord);
  // Null keys compare as equal, so a unique index on one field admits a single record without a
  // value. The record being edited is left out as self, or it would collide with its own stored
  // key.
  for (const Index &ix : indexes_) {
    if (!(ix.options & (IxUnique | IxPrimary))) continue;
    if (&ix == active && viewHasAll) {
      // The view holds every live record in this index's order: the equal keys sit together.
      const auto &v = rows_->view;
      auto it = std::lower_bound(v.begin(), v.end(), kEditRow,
                                 [&](std::uint32_t row, std::uint32_t edit) { return CompareRows(row, edit, ix) < 0; });
      for (; it != v.end() && CompareRows(*it, kEditRow, ix) == 0; ++it)
        if (*it != self) throw DataError(Msg("Violação de chave"));
      continue;
    }
    // For an index that is not the active one the view is in the wrong order, and under a filter
    // it may hide the record with the same key. So every record of base is compared, except
    // deleted ones, whose key is free again.
    for (std::uint32_t row : rows_->base) {
      if (row == self || rows_->status[row] == kDeleted) continue;
      if (CompareRows(row, kEditRow, ix) == 0) throw DataError(Msg("Violação de chave"));
    }
  }
  std::uint32_t row;
  int hint;
  const bool inserting = state_ == DataSetState::Insert;
  if (!inserting) {
    row = self;
    hint = cursor_;
    // Only the first change of a loaded record saves a copy. Later edits find it modified and keep
    // the oldest values, which are the ones OldValue and an undo need; an inserted record has no
    // earlier values to save.
    if (logChanges_ && rows_->status[row] == kLive) {
      const std::uint32_t orig = AddRow();
      rows_->status[orig] = kDead;
      CopyRow(row, orig);
      rows_->originals[row] = orig;
      rows_->status[row] = kModified;
      rows_->log.push_back(row);
    }
    CopyRow(kEditRow, row);
  } else {
    row = AddRow();
    CopyRow(kEditRow, row);
    hint = insertAt_;
    // Natural order: before the record that was current, or at the end for Append.
    const std::uint32_t before = ViewRow(insertAt_);
    auto &base = rows_->base;
    const std::ptrdiff_t at = before == kNoRow ? -1 : base.IndexOf(before);
    if (at >= 0) {
      rows_->rankValid = false;
      auto &w = base.Written();
      w.insert(w.begin() + at, row);
    } else {
      // An appended record is the last of base, so the next number is its rank and the others stay
      // good. The array is lengthened because it is indexed by physical row.
      if (rows_->rankValid) {
        if (rows_->rank.size() <= row) rows_->rank.resize(size_t(row) + 1);
        rows_->rank[row] = ++rows_->rankTop;
      }
      base.push_back(row);
    }
    if (logChanges_) {
      rows_->status[row] = kInserted;
      rows_->log.push_back(row);
    }
  }
  // Set before PlaceInView: its observers may read the record while they are told, and CurrentRow
  // would still send them to the edit buffer.
  state_ = DataSetState::Browse;
  modified_ = false;
  lastCalcRow_ = kNoRow;
  PlaceInView(row, hint, inserting);
  Fire(AfterPost);
}

void ClientDataSet::Cancel() {
  CheckActive();
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
  Fire(BeforeCancel);
  state_ = DataSetState::Browse;
  modified_ = false;
  lastCalcRow_ = kNoRow;
  // The data did not change, but views were showing the buffer for this record and have to draw
  // the stored values again.
  if (cursor_ >= 0) Notify([&](DataSetObserver &o) { o.RecordChanged(*this, cursor_); });
  Fire(AfterCancel);
}

void ClientDataSet::Delete() {
  CheckActive();
  // A record being inserted is not stored yet, so deleting it only gives the insertion up; the
  // delete events do not run.
  if (state_ == DataSetState::Insert) {
    Cancel();
    return;
  }
  if (state_ == DataSetState::Edit) Cancel();
  if (ViewSize() == 0) throw DataError(Msg("Não é possível executar esta operação em um dataset vazio"));
  Fire(BeforeDelete);
  const std::uint32_t row = ViewRow(cursor_);
  const int at = cursor_;
  std::uint8_t &st = rows_->status[row];
  auto &log = rows_->log;
  // An inserted record is unknown to the database, and without a log nobody will ask for the
  // delete: in both cases the row is dead and leaves base at once. Any other record stays in base
  // as deleted, so the provider can still send the delete and an undo finds its place.
  if (st == kInserted || !logChanges_) {
    if (st == kInserted) log.erase(std::remove(log.begin(), log.end(), row), log.end());
    st = kDead;
    rows_->originals.erase(row);
    auto &base = rows_->base.Written();
    base.erase(std::remove(base.begin(), base.end(), row), base.end());
  } else {
    // A modified record is in the log already; adding it again would make the provider meet the
    // same row twice. Its saved copy is kept for the provider and for an undo.
    if (st == kLive) log.push_back(row);
    st = kDeleted;
  }
  Notify([&](DataSetObserver &o) { o.RecordRemoving(*this, at); });
  auto &view = rows_->view.Written();
  view.erase(view.begin() + at);
  Notify([&](DataSetObserver &o) { o.RecordRemoved(*this, at); });
  SetCursor(std::min(at, ViewSize() - 1));
  // The cursor has left the record: the handler may still read it (DeletedRecord), and its row
  // stays stored, only out of the view, until the handler is done.
  excluidas.emplace_back(this, row);
  // Takes the entry off again even when the handler throws; otherwise DeletedRow would go on
  // answering this row after the delete has ended.
  struct Fim {
    ~Fim() { excluidas.pop_back(); }
  } fim;
  Fire(AfterDelete);
}

// Values go to fields by position. Surplus values are ignored, and one that falls on a calculated
// or lookup field is skipped without shifting those after it.
void ClientDataSet::AppendRecord(const QVariantList &values) {
  Append();
  for (int i = 0; i < values.size() && i < FieldCount(); ++i)
    if (fields_[size_t(i)]->Kind() == FieldKind::Data) fields_[size_t(i)]->SetValue(values[i]);
  Post();
}

void ClientDataSet::InsertRecord(const QVariantList &values) {
  Insert();
  for (int i = 0; i < values.size() && i < FieldCount(); ++i)
    if (fields_[size_t(i)]->Kind() == FieldKind::Data) fields_[size_t(i)]->SetValue(values[i]);
  Post();
}

// --- change log ---------------------------------------------------------------------------

int ClientDataSet::ChangeCount() const { return Active() ? int(rows_->log.size()) : 0; }

// Switching the log off makes all changes so far base data: after that there is nothing left to
// apply or to undo.
void ClientDataSet::SetLogChanges(bool on) {
  if (!on && Active()) MergeChangeLog();
  logChanges_ = on;
}

std::uint8_t ClientDataSet::RowStatusOf(std::uint32_t row) const {
  if (row == kNoRow || row >= rows_->count) return kDead;
  return rows_->status[row];
}

UpdateStatus ClientDataSet::RecordUpdateStatus() const {
  std::uint32_t row = ViewRow(cursor_);
  if (state_ == DataSetState::Insert) return UpdateStatus::Inserted;
  switch (RowStatusOf(row)) {
    case kModified: return UpdateStatus::Modified;
    case kInserted: return UpdateStatus::Inserted;
    case kDeleted: return UpdateStatus::Deleted;
    default: return UpdateStatus::Unmodified;
  }
}

std::vector<ClientDataSet::Change> ClientDataSet::PendingChanges() const {
  std::vector<Change> out;
  for (std::uint32_t row : rows_->log) {
    auto it = rows_->originals.find(row);
    out.push_back({row, it == rows_->originals.end() ? 0u : it->second});
  }
  return out;
}

// Removes the record from the log and forgets its old values. A deleted row leaves base only now,
// since until then it marked the place for an undo. The view is not touched, so whoever settles
// records has to rebuild it afterwards.
void ClientDataSet::AcceptChange(std::uint32_t row) {
  auto &log = rows_->log;
  log.erase(std::remove(log.begin(), log.end(), row), log.end());
  std::uint8_t &st = rows_->status[row];
  auto it = rows_->originals.find(row);
  if (it != rows_->originals.end()) rows_->originals.erase(it);
  if (st == kDeleted) {
    st = kDead;
    auto &base = rows_->base.Written();
    base.erase(std::remove(base.begin(), base.end(), row), base.end());
  } else {
    st = kLive;
  }
}

// An inserted row ends dead and out of base; any other is live again. A record that was modified
// and then deleted also gets its first values back, because the delete left its copy in place. As
// in AcceptChange, the view is left to the caller.
void ClientDataSet::RevertRow(std::uint32_t row) {
  auto &log = rows_->log;
  log.erase(std::remove(log.begin(), log.end(), row), log.end());
  std::uint8_t &st = rows_->status[row];
  if (st == kInserted) {
    st = kDead;
    auto &base = rows_->base.Written();
    base.erase(std::remove(base.begin(), base.end(), row), base.end());
  } else {
    auto it = rows_->originals.find(row);
    if (it != rows_->originals.end()) {
      CopyRow(it->second, row);
      rows_->originals.erase(it);
    }
    st = kLive;
  }
}

// Undoes the change first, which clears the log and the saved copy, then marks the row deleted so
// that AcceptChange takes it out of base. The result is a dead row whatever kind of change was
// pending.
void ClientDataSet::DropRow(std::uint32_t row) {
  RevertRow(row);
  rows_->status[row] = kDeleted;
  AcceptChange(row);
}

void ClientDataSet::CancelUpdates() {
  CheckActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Cancel();
  if (rows_->log.empty()) return;
  // RevertRow removes each row from the log, so the walk needs a copy of it. It goes from the
  // latest change back to the first.
  const std::vector<std::uint32_t> log = rows_->log;
  for (auto it = log.rbegin(); it != log.rend(); ++it) RevertRow(*it);
  const int at = cursor_;
  RebuildView();
  lastCalcRow_ = kNoRow;
  NotifyReset();
  SetCursor(at);
}

void ClientDataSet::MergeChangeLog() {
  CheckActive();
  if (rows_->log.empty()) return;
  for (std::uint32_t row : rows_->log) {
    std::uint8_t &st = rows_->status[row];
    st = st == kDeleted ? kDead : kLive;
  }
  rows_->log.clear();
  rows_->originals.clear();
  // The view needs no rebuilding: deleted rows left it when they were deleted, and live ones stay
  // where they are.
  auto &base = rows_->base.Written();
  base.erase(std::remove_if(base.begin(), base.end(), [&](std::uint32_t r) { return rows_->status[r] == kDead; }),
             base.end());
}

bool ClientDataSet::RevertRecord() {
  CheckActive();
  if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) Cancel();
  const std::uint32_t row = ViewRow(cursor_);
  // False tells the caller that there was nothing to undo. Deleted records are out of the view and
  // so never under the cursor; undoing a delete takes CancelUpdates.
  if (row == kNoRow || RowStatusOf(row) == kLive) return false;
  const int at = cursor_;
  RevertRow(row);
  RebuildView();
  lastCalcRow_ = kNoRow;
  NotifyReset();
  SetCursor(at);
  return true;
}

// --- cells --------------------------------------------------------------------------------

void ClientDataSet::EnsureCalc(std::uint32_t row) const {
  // The state test ends the recursion: a handler that reads a calculated field comes back here
  // while the calculation is running, and gets the value as it stands so far.
  if (!hasCalcFields_ || row == kNoRow || state_ == DataSetState::CalcFields) return;
  // The result is kept for the last row only. The edit buffer is worked out again at every read,
  // because its cells may have changed in between.
  if (row == lastCalcRow_ && row != kEditRow) return;
  auto *self = const_cast<ClientDataSet *>(this);
  const DataSetState savedState = state_;
  const std::uint32_t savedRead = readRow_;
  self->state_ = DataSetState::CalcFields;
  readRow_ = row;
  try {
    for (auto &f : fields_) {
      if (!f->IsCalculated()) continue;
      // Emptied first, so a field that the handler leaves alone, or a lookup that is not made,
      // reads null and not the value of an earlier calculation.
      columns_[size_t(f->column_)]->SetNull(row, true);
      if (f->Kind() == FieldKind::Lookup && f->LookupDataSet && f->LookupDataSet->Active()) {
        const QStringList keys = SplitFields(f->KeyFields);
        QVariantList values;
        bool anyNull = false;
        for (const QString &k : keys) {
          const Field &kf = self->FieldByName(k);
          anyNull |= kf.IsNull();
          values << kf.Value();
        }
        // A key with a null part is not searched for, and the field stays null. A search without a
        // match gives an invalid value, which SetCell stores as null too.
        if (!anyNull) {
          const QVariant v = f->LookupDataSet->Lookup(f->LookupKeyFields,
                                                      values.size() == 1 ? values[0] : QVariant(values),
                                                      f->LookupResultField);
          self->SetCell(*f, v);
        }
      }
    }
    // Runs after the loop, so the handler can use the results of all the lookup fields.
    if (OnCalcFields) OnCalcFields(*self);
  } catch (...) {
    self->state_ = savedState;
    readRow_ = savedRead;
    throw;
  }
  self->state_ = savedState;
  readRow_ = savedRead;
  lastCalcRow_ = row;
}

// CellValue and CellFormatted both begin here, so this is where calculated fields are brought up
// to date before their cell is read. No row and a closed dataset both count as null.
bool ClientDataSet::CellNull(const Field &f, std::uint32_t row) const {
  if (row == kNoRow || !Active()) return true;
  if (f.IsCalculated()) EnsureCalc(row);
  return columns_[size_t(f.column_)]->IsNull(row);
}

QVariant ClientDataSet::CellValue(const Field &f, std::uint32_t row) const {
  if (CellNull(f, row)) return {};
  const Column &c = *columns_[size_t(f.column_)];
  switch (f.DataType()) {
    case FieldType::SmallInt:
    case FieldType::Integer: return int(c.Int(row));
    case FieldType::LargeInt: return qlonglong(c.Int(row));
    // A stored 1250 with two decimals gives 12.5. A double cannot hold every amount of 18 digits
    // exactly; where the exact digits matter the cell has to be read as text, as
    // ApplyAccess::ExactValue does.
    case FieldType::BCD: return double(c.Int(row)) / double(valuetext::Pow10(f.Scale()));
    case FieldType::Float:
    case FieldType::Currency:
    case FieldType::Time:
    case FieldType::DateTime: return c.Float(row);
    case FieldType::Date: return double(c.Int(row));
    case FieldType::Boolean: return c.Int(row) != 0;
    case FieldType::Blob: {
      const std::string_view t = c.Text(row);
      return QByteArray(t.data(), qsizetype(t.size()));
    }
    default: {
      const std::string_view t = c.Text(row);
      return QString::fromUtf8(t.data(), qsizetype(t.size()));
    }
  }
}

QString ClientDataSet::CellString(const Field &f, std::uint32_t row) const {
  return CellFormatted(f, row, QString(), false);
}

// Compares the stored forms: BCD by its scaled integers and text byte by byte, so no rounding or
// conversion can make two cells look alike or different. Two nulls are the same, and a null
// differs from any value.
bool ClientDataSet::SameCell(const Field &f, std::uint32_t a, std::uint32_t b) const {
  const Column &c = *columns_[size_t(f.column_)];
  const bool na = c.IsNull(a), nb = c.IsNull(b);
  if (na || nb) return na == nb;
  switch (c.StorageKind()) {
    case detail::Storage::F64: return c.Float(a) == c.Float(b);
    case detail::Storage::Text: return c.Text(a) == c.Text(b);
    default: return c.Int(a) == c.Int(b);
  }
}

QString ClientDataSet::CellDisplay(const Field &f, std::uint32_t row) const {
  if (f.OnGetText) {
    // The handler is given the field and not the row, so readRow_ is turned to the wanted row
    // while it runs and put back afterwards, also after an exception.
    const std::uint32_t saved = readRow_;
    readRow_ = row;
    QString s;
    try {
      s = f.OnGetText(f, true);
    } catch (...) {
      readRow_ = saved;
      throw;
    }
    readRow_ = saved;
    return s;
  }
  return CellFormatted(f, row, f.DisplayFormat, true);
}

QString ClientDataSet::CellFormatted(const Field &f, std::uint32_t row, const QString &format, bool display) const {
  if (CellNull(f, row)) return {};
  const Column &c = *columns_[size_t(f.column_)];
  if (c.StorageKind() == detail::Storage::Text && !(display && f.DataType() == FieldType::Blob)) {
    const std::string_view t = c.Text(row);
    return QString::fromUtf8(t.data(), qsizetype(t.size()));
  }
  // Formatted in bytes, then taken to UTF-16 once: the bytes go to a buffer this thread keeps. It
  // is taken out while in use: the record being edited is calculated again on the way, and a
  // handler reading other cells as text comes back here and finds none, so takes its own.
  thread_local QByteArray guardado;
  QByteArray b = std::move(guardado);
  b.resize(0);
  AppendCellFormatted(b, f, row, format, display);
  QString s = QString::fromUtf8(b);
  guardado = std::move(b);
  return s;
}

void ClientDataSet::AppendCellDisplay(QByteArray &out, const Field &f, std::uint32_t row) const {
  if (f.OnGetText) return runtime::AppendUtf8(out, CellDisplay(f, row));
  AppendCellFormatted(out, f, row, f.DisplayFormat, true);
}

namespace {

// The field's number mask, read the first time it is asked for (PrepareConcurrentDisplay reads it
// ahead of threads that share the field).
const runtime::FloatPattern &NumberMask(const QString &format, std::shared_ptr<const runtime::FloatPattern> &pattern,
                                        QString &patternFormat) {
  // The format the pattern was read from is kept beside it, so a changed format is noticed at the
  // next use and parsed once more.
  if (!pattern || patternFormat != format) {
    pattern = std::make_shared<const runtime::FloatPattern>(format);
    patternFormat = format;
  }
  return *pattern;
}

}  // namespace

// Settles type and format once and hands walk a function that writes one cell, so a long run of
// cells does not choose again for each of them. That function does not test for nulls: walk must
// leave them out. AppendCellFormatted walks a single row with it, AppendDisplayTexts a whole run.
template <class Walk>
void ClientDataSet::FormatCells(runtime::ByteWriter &out, const Field &f, const QString &format, bool display,
                                Walk &&walk) const {
  const Column &c = *columns_[size_t(f.column_)];
  const FieldType type = f.DataType();
  if (!format.isEmpty()) {
    if (IsNumericType(type)) {
      const runtime::FloatPattern &p = NumberMask(format, f.pattern_, f.patternFormat_);
      if (type == FieldType::BCD) {
        const int scale = f.Scale();
        return walk([&](std::uint32_t row) { p.AppendScaled(out, c.Int(row), scale); });
      }
      return walk([&](std::uint32_t row) { p.Append(out, c.Float(row)); });
    }
    if (IsDateType(type)) {
      const runtime::DateTimePattern p(format);
      if (type == FieldType::Date) return walk([&](std::uint32_t row) { p.Append(out, double(c.Int(row))); });
      return walk([&](std::uint32_t row) { p.Append(out, AoMilissegundo(c.Float(row))); });
    }
  }
  const auto &fs = runtime::DefaultFormatSettings();
  switch (type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
    case FieldType::LargeInt: return walk([&](std::uint32_t row) { runtime::AppendInt(out, c.Int(row)); });
    case FieldType::BCD: {
      const int scale = f.Scale();
      return walk([&](std::uint32_t row) { valuetext::AppendScaled(out, c.Int(row), scale); });
    }
    case FieldType::Currency:
      // Only the text meant for display is written as money; any other use falls through to the
      // plain number of a Float.
      if (display) {
        const int decimals = fs.CurrencyDecimals;
        return walk([&](std::uint32_t row) {
          runtime::AppendFloatToStrF(out, c.Float(row), runtime::TFloatFormat::ffCurrency, 15, decimals, fs);
        });
      }
      [[fallthrough]];
    case FieldType::Float: return walk([&](std::uint32_t row) { runtime::AppendFloatToStr(out, c.Float(row), fs); });
    case FieldType::Date: {
      const runtime::DateTimePattern p(fs.ShortDateFormat, fs);
      return walk([&](std::uint32_t row) { p.Append(out, double(c.Int(row))); });
    }
    case FieldType::Time:
    case FieldType::DateTime: {
      const runtime::DateTimePattern p(type == FieldType::Time ? fs.LongTimeFormat : QStringLiteral("c"), fs);
      return walk([&](std::uint32_t row) { p.Append(out, AoMilissegundo(c.Float(row))); });
    }
    case FieldType::Boolean:
      return walk([&](std::uint32_t row) { c.Int(row) ? out.Put("True", 4) : out.Put("False", 5); });
    case FieldType::Blob:
      if (display) return walk([&](std::uint32_t row) { valuetext::AppendHex(out, c.Text(row)); });
      [[fallthrough]];
    default: return walk([&](std::uint32_t row) { runtime::AppendUtf8Checked(out, c.Text(row)); });
  }
}

// The text of a cell as the platform writes it: numbers and dates through the format when one is
// given, else their default texts (Currency shown as money; a binary value's shown as its bytes in
// hexadecimal); text as stored.
void ClientDataSet::AppendCellFormatted(QByteArray &out, const Field &f, std::uint32_t row, const QString &format,
                                        bool display) const {
  if (CellNull(f, row)) return;
  runtime::ByteWriter w(out);
  FormatCells(w, f, format, display, [row](auto &&cell) { cell(row); });
}

// Decides where a write goes: into readRow_ while a row is calculated, loaded or settled, into the
// edit buffer during an edit, and nowhere otherwise. ReadOnly is tested only for edits, so a load
// can fill a read-only field.
std::uint32_t ClientDataSet::WritableRow(const Field &f) const {
  if (state_ == DataSetState::CalcFields) {
    if (!f.IsCalculated() && readRow_ == kNoRow)
      throw DataError(QStringLiteral("Campo '%1' não pode ser modificado").arg(f.FieldName()));
    return readRow_;
  }
  if (state_ != DataSetState::Edit && state_ != DataSetState::Insert)
    throw DataError(QStringLiteral("%1: Dataset não está em modo de edição ou inserção").arg(Name.isEmpty() ? QStringLiteral("DataSet") : Name));
  if (f.ReadOnly) throw DataError(QStringLiteral("Campo '%1' não pode ser modificado").arg(f.FieldName()));
  return kEditRow;
}

void ClientDataSet::SetCell(Field &f, const QVariant &v) {
  CheckActive();
  const std::uint32_t row = WritableRow(f);
  Column &c = *columns_[size_t(f.column_)];
  auto bad = [&](const char *what) {
    throw DataError(QStringLiteral("'%1' não é %2").arg(v.toString(), Msg(what)));
  };
  const bool isString = v.typeId() == QMetaType::QString;
  // An empty text clears a number, date or boolean, as when a user empties an input box. Text and
  // blob fields keep it as a value of its own, apart from null.
  if (!v.isValid() || v.isNull() || (isString && v.toString().isEmpty() && !IsTextType(f.DataType()) &&
                                     f.DataType() != FieldType::Blob)) {
    c.SetNull(row, true);
  } else {
    switch (f.DataType()) {
      case FieldType::SmallInt: case FieldType::Integer: case FieldType::LargeInt: {
        if (isString) {
          const auto n = valuetext::StrToInt(v.toString());
          if (!n) bad("um valor inteiro válido");
          c.SetInt(row, *n);
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
          c.SetInt(row, std::llround(v.toDouble()));
        } else {
          c.SetInt(row, v.toLongLong());
        }
        break;
      }
      case FieldType::BCD: {
        std::optional<long long> n;
        // Tells the two failures of a text apart: StrToScaled reports through it whether the text
        // was no number or a number too large. The other two conversions leave it true, so an
        // empty result from them is always reported as out of range.
        bool foraDaFaixa = true;
        if (isString) {
          n = valuetext::StrToScaled(v.toString(), f.Scale(), &foraDaFaixa);
          if (!n && !foraDaFaixa) bad("um valor numérico válido");
        } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
          n = valuetext::ScaleDouble(v.toDouble(), f.Scale());
        } else {
          n = valuetext::ScaleInt(v.toLongLong(), f.Scale());
        }
        if (!n) ForaDaFaixa(v.toString(), f.FieldName());
        c.SetInt(row, *n);
        break;
      }
      case FieldType::Float: case FieldType::Currency: {
        if (isString) {
          const auto d = valuetext::StrToFloat(v.toString());
          if (!d) bad("um valor de ponto flutuante válido");
          c.SetFloat(row, *d);
        } else {
          c.SetFloat(row, v.toDouble());
        }
        break;
      }
      case FieldType::Date: case FieldType::Time: case FieldType::DateTime: {
        bool ok = true;
        TDateTime t = VariantToDateTime(v, ok);
        if (!ok) bad("uma data e hora válida");
        // 45000.75 is stored as 45000 in a Date, as 0.75 in a Time and unchanged in a DateTime.
        if (f.DataType() == FieldType::Date) c.SetInt(row, std::int64_t(std::trunc(t)));
        else if (f.DataType() == FieldType::Time) c.SetFloat(row, std::fabs(t - std::trunc(t)));
        else c.SetFloat(row, t);
        break;
      }
      case FieldType::Boolean: {
        bool b = v.toBool();
        if (isString) {
          const QString s = v.toString().trimmed().toUpper();
          if (s == u"TRUE" || s == u"T" || s == u"S" || s == u"1") b = true;
          else if (s == u"FALSE" || s == u"F" || s == u"N" || s == u"0") b = false;
          else bad("um valor booleano válido");
        }
        c.SetInt(row, b ? 1 : 0);
        break;
      }
      case FieldType::Blob: {
        if (v.typeId() == QMetaType::QByteArray) {
          const QByteArray b = v.toByteArray();
          c.SetText(row, {b.constData(), size_t(b.size())});
        } else {
          const QByteArray b = v.toString().toUtf8();
          // Bytes just made by toUtf8 are well-formed, so the column may take them as valid text.
          // A byte array from the caller can hold anything and therefore goes through SetText
          // above.
          c.SetValidText(row, {b.constData(), size_t(b.size())});
        }
        break;
      }
      default: {
        QString s;
        if (v.typeId() == QMetaType::Double) s = valuetext::FloatToStr(v.toDouble());
        else if (v.typeId() == QMetaType::Bool) s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (v.typeId() == QMetaType::QByteArray) s = QString::fromUtf8(v.toByteArray());
        else s = v.toString();
        // Fixed and sized text keeps at most its declared characters, as the platform did.
        if (f.Size() > 0 && f.DataType() != FieldType::Memo && s.size() > f.Size()) s.truncate(f.Size());
        const QByteArray u = s.toUtf8();
        c.SetValidText(row, {u.constData(), size_t(u.size())});
        break;
      }
    }
  }
  if (state_ == DataSetState::CalcFields) return;
  lastCalcRow_ = kNoRow;
  modified_ = true;
  FieldChanged(f);
}

void ClientDataSet::FieldChanged(Field &f) {
  // Both handlers run with the new value already in the buffer, so they read it through the field.
  // An OnValidate that raises keeps OnChange from running but does not put the former value back.
  if (f.OnValidate) f.OnValidate(f);
  if (f.OnChange) f.OnChange(f);
  // During an insertion the new record has no place in the view yet, so there is no position to
  // report.
  if (cursor_ >= 0 && state_ == DataSetState::Edit)
    Notify([&](DataSetObserver &o) { o.RecordChanged(*this, cursor_); });
}

QVariant ClientDataSet::ValueAt(int record, int field) const {
  return CellValue(*fields_.at(size_t(field)), ViewRow(record));
}

QString ClientDataSet::DisplayTextAt(int record, int field) const {
  // The record being edited is shown from the buffer, so views follow the typing before anything
  // is posted. An insertion has no line of its own here until Post.
  const std::uint32_t row = (record == cursor_ && (state_ == DataSetState::Edit)) ? kEditRow : ViewRow(record);
  return CellDisplay(*fields_.at(size_t(field)), row);
}

void ClientDataSet::AppendDisplayTextAt(QByteArray &out, int record, int field) const {
  const std::uint32_t row = (record == cursor_ && (state_ == DataSetState::Edit)) ? kEditRow : ViewRow(record);
  AppendCellDisplay(out, *fields_.at(size_t(field)), row);
}

// The cells of a run in pieces: where the records' rows follow one another in the store (a view in
// natural order), the column's own blocks are read as arrays; elsewhere (an index, a filter, the
// record being edited, records outside the view) the values are gathered first.
template <class T>
void ClientDataSet::WriteRun(const detail::RunText &run, runtime::ByteWriter &w, const Column &c, int firstRecord,
                             int count, qsizetype *starts) const {
  // Each pass writes as many records from i on as can go together. quantos starts with all that
  // are left and is cut down in turn by the end of the view, the edited record, the first row out
  // of sequence, the end of the column's block and the size of the local arrays. i then moves on
  // by what is left of it.
  constexpr int kPedaco = 256;
  T valores[kPedaco];
  std::uint8_t nulos[kPedaco];
  const auto escreve = [&](const auto *v, const std::uint8_t *n, int quantos, qsizetype *s) {
    if constexpr (std::is_same_v<T, detail::TextArena::Ref>)
      run.Write(w, c, v, n, quantos, s);
    else
      run.Write(w, v, n, quantos, s);
  };
  const auto le = [&](std::uint32_t row) -> T {
    if constexpr (std::is_same_v<T, std::int64_t>) return c.Int(row);
    else if constexpr (std::is_same_v<T, double>) return c.Float(row);
    else return c.TextRef(row);
  };
  const detail::RowOrder &view = rows_->view;
  const int size = ViewSize();
  // The record that shows the edit buffer (none outside an edit, not even one before the view).
  const int editado = state_ == DataSetState::Edit ? cursor_ : std::numeric_limits<int>::min();
  const Storage armazenado = c.StorageKind();
  int i = 0;
  while (i < count) {
    const int record = firstRecord + i;
    int quantos = 0;
    std::uint32_t row = kNoRow;
    if (record >= 0 && record < size && record != editado) {
      quantos = std::min(count - i, size - record);
      // Stops short of the edited record, whose values are in the buffer: at record 10 with record
      // 14 being edited, 4 records are taken.
      if (editado > record) quantos = std::min(quantos, editado - record);
      row = view[size_t(record)];
      if (!view.IsRun()) {  // an order written out may still hold the rows in turn
        const std::uint32_t *rows = view.Data() + record;
        quantos = std::min(quantos, kPedaco);
        // Eight rows a step with no branch between (most orders written out hold every row in
        // turn), then one at a time from the step that breaks it.
        int k = 1;
        for (; k + 8 <= quantos; k += 8) {
          std::uint32_t fora = 0;
          // The exclusive-or is 0 only where the expected row stands, so fora stays 0 just when
          // all eight follow on: from row 20, places 1 to 8 have to hold 21 to 28.
          for (int j = 0; j < 8; ++j) fora |= rows[k + j] ^ (row + std::uint32_t(k + j));
          if (fora != 0) break;
        }
        while (k < quantos && rows[k] == row + std::uint32_t(k)) ++k;
        quantos = k;
      }
    }
    // In a written order, a stretch below 16 rows is left to the gathering code further down,
    // which takes it together with its neighbours instead of setting up a tiny piece.
    if (quantos > 0 && (view.IsRun() || quantos >= 16)) {
      size_t seguidos = 0;
      const T *v = nullptr;
      const std::int32_t *v32 = nullptr;  // integers and dates read as they are stored
      if constexpr (std::is_same_v<T, std::int64_t>) {
        if (armazenado == Storage::I64) {
          v = c.Cells<std::int64_t>(row, seguidos);
        } else if (armazenado == Storage::I32) {
          v32 = c.Cells<std::int32_t>(row, seguidos);
        } else {  // narrower integers, widened a piece at a time
          quantos = std::min(quantos, kPedaco);
          for (int k = 0; k < quantos; ++k) valores[k] = c.Int(row + std::uint32_t(k));
          seguidos = size_t(quantos);
          v = valores;
        }
      } else if constexpr (std::is_same_v<T, double>) {
        if (armazenado == Storage::F64) {
          v = c.Cells<double>(row, seguidos);
        } else {
          quantos = std::min(quantos, kPedaco);
          for (int k = 0; k < quantos; ++k) valores[k] = c.Float(row + std::uint32_t(k));
          seguidos = size_t(quantos);
          v = valores;
        }
      } else {
        v = c.Cells<detail::TextArena::Ref>(row, seguidos);
      }
      // seguidos is how many cells lie together from this row on. The piece ends there, and the
      // next pass goes on with the block that follows.
      quantos = std::min(quantos, int(seguidos));
      const std::uint8_t *n = nullptr;
      // A stretch without nulls passes no flags at all. Only when there is one are they collected,
      // and the piece is then limited to what nulos can hold.
      if (c.AnyNull(row, row + size_t(quantos))) {
        quantos = std::min(quantos, kPedaco);
        for (int k = 0; k < quantos; ++k) nulos[k] = c.IsNull(row + std::uint32_t(k));
        n = nulos;
      }
      if constexpr (std::is_same_v<T, std::int64_t>) {
        if (v32) escreve(v32, n, quantos, starts + i);
      }
      if (!v32) escreve(v, n, quantos, starts + i);
      i += quantos;
      continue;
    }
    // Records whose rows do not follow one another (an index, a filter): gathered a piece at a
    // time; in a view in natural order only the record being edited and those outside the view.
    quantos = view.IsRun() ? 1 : std::min(count - i, kPedaco);
    for (int k = 0; k < quantos; ++k) {
      const int r = firstRecord + i + k;
      const std::uint32_t row = r == editado ? kEditRow : r >= 0 && r < size ? view[size_t(r)] : kNoRow;
      // A record outside the view is handed on as a null, and no value is read for a null cell.
      nulos[k] = row == kNoRow || c.IsNull(row);
      valores[k] = nulos[k] ? T{} : le(row);
    }
    escreve(valores, nulos, quantos, starts + i);
    i += quantos;
  }
}

// Writes the texts of a run of records one after the other and notes in starts where each begins,
// so a text ends where the next one starts or where out ends. A field with a handler or a
// calculation goes cell by cell; otherwise RunText does the work if it knows the type and format,
// and FormatCells does the rest.
void ClientDataSet::AppendDisplayTexts(QByteArray &out, int field, int firstRecord, int count,
                                       qsizetype *starts) const {
  const Field &f = *fields_.at(size_t(field));
  // Texts drawn by the field's own code, or calculated for each row in turn, go one by one.
  if (!Active() || f.OnGetText || f.IsCalculated()) {
    for (int i = 0; i < count; ++i) {
      starts[i] = out.size();
      AppendDisplayTextAt(out, firstRecord + i, field);
    }
    return;
  }
  if (count <= 0) return;
  const Column &c = *columns_[size_t(f.column_)];
  const runtime::FloatPattern *mask = IsNumericType(f.DataType()) && !f.DisplayFormat.isEmpty()
                                          ? &NumberMask(f.DisplayFormat, f.pattern_, f.patternFormat_)
                                          : nullptr;
  if (const auto run = detail::RunText::For(f.DataType(), f.Scale(), f.DisplayFormat, mask)) {
    runtime::ByteWriter w(out);
    switch (run->Takes()) {
      case detail::RunText::Input::Int: return WriteRun<std::int64_t>(*run, w, c, firstRecord, count, starts);
      case detail::RunText::Input::Float: return WriteRun<double>(*run, w, c, firstRecord, count, starts);
      case detail::RunText::Input::Text: return WriteRun<detail::TextArena::Ref>(*run, w, c, firstRecord, count, starts);
    }
  }
  const detail::RowOrder &view = rows_->view;
  const int size = ViewSize();
  const bool editing = state_ == DataSetState::Edit;  // the current record shows the edit buffer
  runtime::ByteWriter w(out);
  w.Room(qsizetype(count) * 12);  // room for most runs at once; longer texts grow it by half
  FormatCells(w, f, f.DisplayFormat, true, [&](auto &&cell) {
    for (int i = 0; i < count; ++i) {
      const int record = firstRecord + i;
      // Noted for every record, also for a null or one outside the view: its text is empty, so its
      // start equals the next one.
      starts[i] = w.Size();
      const std::uint32_t row = editing && record == cursor_ ? kEditRow
                                : record >= 0 && record < size ? view[size_t(record)]
                                                               : kNoRow;
      if (row != kNoRow && !c.IsNull(row)) cell(row);
    }
  });
}

bool ClientDataSet::AppendDisplayRows(QByteArray &out, const std::vector<int> &fields, int firstRecord, int count,
                                      const RowLayout &layout) const {
  // False tells the caller to write the rows some other way, and out is untouched then. Only
  // Browse is served, because an edited record would have to come from the buffer, which breaks
  // the row sequence.
  if (!Active() || state_ != DataSetState::Browse || fields.empty()) return false;
  const detail::RowOrder &view = rows_->view;
  // Written as a subtraction because firstRecord + count could overflow for large arguments;
  // firstRecord is known not to be negative at this point.
  if (firstRecord < 0 || count < 0 || count > ViewSize() - firstRecord) return false;
  if (count == 0) return true;
  const std::uint32_t first = view[size_t(firstRecord)];
  if (!view.IsRun()) {  // an order written out may still hold the rows in turn
    const std::uint32_t *rows = view.Data() + firstRecord;
    std::uint32_t fora = 0;
    for (int k = 0; k < count; ++k) fora |= rows[k] ^ (first + std::uint32_t(k));
    if (fora != 0) return false;
  }
  // Each column's writer decided once; a field no writer serves has its texts of a piece of rows
  // written by AppendDisplayTexts and laid out from there.
  std::vector<std::optional<detail::RunText>> runs(fields.size());
  std::vector<detail::RunText::RowColumn> columns(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    const Field &f = *fields_.at(size_t(fields[i]));
    const Column &c = *columns_[size_t(f.column_)];
    columns[i].column = &c;
    if (!f.OnGetText && !f.IsCalculated()) {
      const runtime::FloatPattern *mask = IsNumericType(f.DataType()) && !f.DisplayFormat.isEmpty()
                                              ? &NumberMask(f.DisplayFormat, f.pattern_, f.patternFormat_)
                                              : nullptr;
      runs[i] = detail::RunText::For(f.DataType(), f.Scale(), f.DisplayFormat, mask);
    }
    // runs got its full size before the loop, so its elements do not move and the pointer stays
    // good until the rows are written.
    if (runs[i]) columns[i].run = &*runs[i];
    const int field = fields[i];
    // Turns a physical row back into a record number, which works because the rows were found to
    // be consecutive: with firstRecord 10 and first 11, row 15 is record 14.
    columns[i].prepare = [this, field, first, firstRecord](QByteArray &o, std::uint32_t row, int n,
                                                           qsizetype *starts) {
      AppendDisplayTexts(o, field, firstRecord + int(row - first), n, starts);
    };
  }
  runtime::ByteWriter w(out);
  detail::RunText::WriteRows(w, columns, first, count, layout);
  return true;
}

bool ClientDataSet::PrepareConcurrentDisplay(const std::vector<int> &fields) const {
  if (state_ != DataSetState::Browse) return false;
  for (const int i : fields) {
    const Field &f = *fields_.at(size_t(i));
    // A calculation writes cells and both it and a handler turn readRow_, which all readers of the
    // dataset share, so such fields cannot be shown from several threads at once.
    if (f.IsCalculated() || f.OnGetText) return false;
  }
  for (const int i : fields) {
    const Field &f = *fields_.at(size_t(i));
    if (IsNumericType(f.DataType()) && !f.DisplayFormat.isEmpty()) NumberMask(f.DisplayFormat, f.pattern_, f.patternFormat_);
  }
  return true;
}

double ClientDataSet::FloatAt(int record, int field) const {
  const Field &f = *fields_.at(size_t(field));
  const std::uint32_t row = ViewRow(record);
  // A null and a record outside the view both give 0; a caller that has to tell them from a real
  // zero asks IsNullAt.
  if (CellNull(f, row)) return 0;
  const Column &c = *columns_[size_t(f.column_)];
  if (f.DataType() == FieldType::BCD) return double(c.Int(row)) / double(valuetext::Pow10(f.Scale()));
  return c.Float(row);
}

bool ClientDataSet::IsNullAt(int record, int field) const {
  return CellNull(*fields_.at(size_t(field)), ViewRow(record));
}

// --- copying ------------------------------------------------------------------------------

void ClientDataSet::CopyDataFrom(const ClientDataSet &src) {
  // Copies what the source shows: its filter chooses the records, and its index order becomes the
  // natural order here. Only data fields come along, not calculated or lookup ones. The rows
  // arrive as base data, so the copy starts without pending changes.
  src.CheckActive();
  if (&src == this) return;
  Close();
  fields_.clear();
  fieldDefs_.Clear();
  hasCalcFields_ = false;
  std::vector<int> srcCols;
  for (const auto &sf : src.fields_) {
    if (sf->Kind() != FieldKind::Data) continue;
    auto f = std::make_unique<Field>(this, sf->def_, FieldKind::Data);
    f->persistent_ = false;
    f->DisplayLabel = sf->DisplayLabel;
    f->DisplayFormat = sf->DisplayFormat;
    f->EditFormat = sf->EditFormat;
    f->DisplayWidth = sf->DisplayWidth;
    f->Visible = sf->Visible;
    f->Required = sf->Required;
    f->ProviderFlags = sf->ProviderFlags;
    f->OriginTable = sf->OriginTable;
    f->OriginColumn = sf->OriginColumn;
    f->ConstraintErrorMessage = sf->ConstraintErrorMessage;
    fields_.push_back(std::move(f));
    srcCols.push_back(sf->column_);
  }
  CreateColumns();
  state_ = DataSetState::Browse;
  const bool editing = src.state_ == DataSetState::Edit;
  for (int r = 0; r < src.ViewSize(); ++r) {
    // A record being edited in the source is taken with the values typed so far, not the stored
    // ones. A record still being inserted is not in the view and is left out.
    const std::uint32_t from = (editing && r == src.cursor_) ? kEditRow : src.ViewRow(r);
    const std::uint32_t row = AddRow();
    for (size_t i = 0; i < fields_.size(); ++i) {
      const Column &sc = *src.columns_[size_t(srcCols[i])];
      Column &dc = *columns_[i];
      if (sc.IsNull(from)) continue;
      switch (sc.StorageKind()) {
        case Storage::F64: dc.SetFloat(row, sc.Float(from)); break;
        case Storage::Text:
          // Text keeps its standing as valid only when the whole source column has it; otherwise
          // the target takes it like unknown bytes.
          if (sc.TextsValid()) dc.SetValidText(row, sc.Text(from));
          else dc.SetText(row, sc.Text(from));
          break;
        default: dc.SetInt(row, sc.Int(from)); break;
      }
    }
    rows_->base.push_back(row);
  }
  rows_->rankValid = false;
  PrepareFilter();
  RebuildView();
  SetCursor(ViewSize() ? 0 : -1);
  bof_ = true;
  NotifyReset();
}

// --- searching ----------------------------------------------------------------------------

namespace {

// Compares a record's value with a search value the way Locate does: text by text (optionally
// ignoring case or matching a prefix), numbers and dates by value, null only with null.
bool SearchMatches(const Field &f, const QVariant &cell, const QVariant &key, unsigned options) {
  const bool keyNull = !key.isValid() || key.isNull();
  if (!cell.isValid()) return keyNull;
  if (keyNull) return false;
  if (IsTextType(f.DataType())) {
    const QString a = cell.toString(), b = key.toString();
    const Qt::CaseSensitivity cs = (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The key has to be the beginning of the cell: "Ma" finds "Maria", but "ria" does not.
    if (options & PartialKey) return a.startsWith(b, cs);
    return a.compare(b, cs) == 0;
  }
  switch (f.DataType()) {
    case FieldType::Boolean: return cell.toBool() == key.toBool();
    case FieldType::SmallInt: case FieldType::Integer: case FieldType::LargeInt: {
      bool ok = false;
      qlonglong k;
      if (key.typeId() == QMetaType::QString) {
        const auto n = valuetext::StrToInt(key.toString());
        ok = n.has_value();
        k = n.value_or(0);
      } else if (key.typeId() == QMetaType::Double) {
        const double d = key.toDouble();
        // A key such as 2.5 equals no whole number. Converting it would cut it to 2 and find the
        // wrong record.
        if (d != std::floor(d)) return false;
        k = qlonglong(d);
        ok = true;
      } else {
        k = key.toLongLong(&ok);
      }
      return ok && cell.toLongLong() == k;
    }
    case FieldType::Date: case FieldType::Time: case FieldType::DateTime: {
      bool ok = true;
      const TDateTime k = VariantToDateTime(key, ok);
      // The tolerance of 1e-9 days is less than a tenth of a millisecond; it absorbs rounding in
      // the double without joining two different moments of whole milliseconds.
      return ok && std::fabs(cell.toDouble() - k) < 1e-9;
    }
    case FieldType::BCD: {
      std::optional<double> k = key.typeId() == QMetaType::QString ? valuetext::StrToFloat(key.toString())
                                                                  : std::optional<double>(key.toDouble());
      if (!k) return false;
      const double scale = double(valuetext::Pow10(f.Scale()));
      // Both sides are rounded to the field's decimals before they are compared: with two
      // decimals, 0.1 + 0.2 and 0.3 both become 30, though the doubles differ.
      return std::llround(cell.toDouble() * scale) == std::llround(*k * scale);
    }
    case FieldType::Blob: return cell.toByteArray() == key.toByteArray();
    default: {
      std::optional<double> k = key.typeId() == QMetaType::QString ? valuetext::StrToFloat(key.toString())
                                                                  : std::optional<double>(key.toDouble());
      return k && cell.toDouble() == *k;
    }
  }
}

}  // namespace

int ClientDataSet::FindRecord(const QString &keyFields, const QVariant &keyValues, unsigned options) const {
  std::vector<const Field *> fs;
  for (const QString &n : SplitFields(keyFields)) fs.push_back(&FieldByName(n));
  QVariantList keys;
  // A list is taken apart only when several fields are searched. With one field the value is used
  // as it is, and the count is then always right.
  if (fs.size() > 1 && (keyValues.typeId() == QMetaType::QVariantList || keyValues.typeId() == QMetaType::QStringList))
    keys = keyValues.toList();
  else
    keys << keyValues;
  if (keys.size() != qsizetype(fs.size()))
    throw DataError(Msg("Número de valores de busca diferente do número de campos"));
  // Goes through the view from the top and answers the first match, so records hidden by the
  // filter are not found and an index only affects which of several matches comes first.
  for (int r = 0; r < ViewSize(); ++r) {
    const std::uint32_t row = ViewRow(r);
    bool ok = true;
    for (size_t i = 0; i < fs.size() && ok; ++i) ok = SearchMatches(*fs[i], CellValue(*fs[i], row), keys[qsizetype(i)], options);
    if (ok) return r;
  }
  return -1;
}

bool ClientDataSet::Locate(const QString &keyFields, const QVariant &keyValues, unsigned options) {
  CheckActive();
  CheckBrowseMode();
  const int r = FindRecord(keyFields, keyValues, options);
  if (r < 0) return false;
  // When the match is the current record no scroll events run; only the end flags are cleared. A
  // search without a match leaves the cursor alone, though an edit in progress has already been
  // posted or cancelled.
  if (r != cursor_)
    DoScroll([&] {
      cursor_ = r;
      bof_ = eof_ = false;
    });
  else
    bof_ = eof_ = false;
  return true;
}

// Reads a matching record without moving the cursor, ending an edit or running events, which lets
// EnsureCalc call it on another dataset. One result field gives its bare value, several give a
// list in the order asked for; no match gives an invalid value.
QVariant ClientDataSet::Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) {
  CheckActive();
  std::vector<const Field *> rs;
  for (const QString &n : SplitFields(resultFields)) rs.push_back(&FieldByName(n));
  const int r = FindRecord(keyFields, keyValues, 0);
  if (r < 0) return {};
  const std::uint32_t row = ViewRow(r);
  if (rs.size() == 1) return CellValue(*rs[0], row);
  QVariantList out;
  for (const Field *f : rs) out << CellValue(*f, row);
  return out;
}

void ClientDataSet::SetFilter(const QString &expression) {
  std::shared_ptr<detail::FilterExpr> expr;
  // Parsed before any member is changed, so an expression with an error raises and leaves the old
  // filter working. While the dataset is closed only the text is kept, and PrepareFilter parses it
  // at the next opening.
  if (!expression.trimmed().isEmpty() && Active()) expr = detail::FilterExpr::Parse(expression, *this, filterOptions_);
  filter_ = expression;
  filterExpr_ = expr;
  if (Active() && filtered_) {
    CheckBrowseMode();
    RebuildView();
    NotifyReset();
    SetCursor(0);
  }
}

void ClientDataSet::SetFiltered(bool on) {
  if (Active() && on && !filterExpr_ && !filter_.trimmed().isEmpty())
    filterExpr_ = detail::FilterExpr::Parse(filter_, *this, filterOptions_);
  filtered_ = on;
  if (Active()) {
    CheckBrowseMode();
    RebuildView();
    NotifyReset();
    SetCursor(0);
  }
}

void ClientDataSet::SetFilterOptions(unsigned options) {
  filterOptions_ = options;
  // The options are handed to the parser, so an expression parsed under the old ones cannot be
  // used any longer.
  filterExpr_.reset();
  if (Active() && !filter_.trimmed().isEmpty()) SetFilter(filter_);
}

void ClientDataSet::SetIndexFieldNames(const QString &fields) {
  const QStringList list = SplitFields(fields);
  if (Active())
    for (const QString &n : list) FieldByName(n);  // an unknown name raises here
  indexFieldNames_ = fields.trimmed();
  fieldNamesIndex_ = Index{};
  fieldNamesIndex_.fields = list;
  if (!indexFieldNames_.isEmpty()) indexName_.clear();
  if (Active()) {
    CheckBrowseMode();
    // Taken after CheckBrowseMode, since posting may have moved the record. Sorting changes
    // positions but not physical rows, so the cursor finds its record again by this number.
    const std::uint32_t row = ViewRow(cursor_);
    RebuildView();
    NotifyReset();
    SetCursor(row == kNoRow ? 0 : std::max(ViewIndexOf(row), 0));
  }
}

// Only registers the index: nothing is sorted until SetIndexName chooses it, and records already
// present are not tested against a unique option. Post tests each record that is posted from then
// on, whether the index is active or not.
void ClientDataSet::AddIndex(const QString &name, const QString &fields, unsigned options,
                             const QString &descFields, const QString &caseInsFields) {
  for (const Index &ix : indexes_)
    if (ix.name.compare(name, Qt::CaseInsensitive) == 0)
      throw DataError(QStringLiteral("Índice '%1' duplicado").arg(name));
  Index ix;
  ix.name = name;
  ix.fields = SplitFields(fields);
  ix.options = options;
  ix.descFields = SplitFields(descFields);
  ix.caseInsFields = SplitFields(caseInsFields);
  indexes_.push_back(ix);
}

void ClientDataSet::DeleteIndex(const QString &name) {
  indexes_.erase(std::remove_if(indexes_.begin(), indexes_.end(),
                                [&](const Index &ix) { return ix.name.compare(name, Qt::CaseInsensitive) == 0; }),
                 indexes_.end());
  // When the deleted index was the one in use, the view goes back to natural order at once.
  if (indexName_.compare(name, Qt::CaseInsensitive) == 0) SetIndexName({});
}

void ClientDataSet::SetIndexName(const QString &name) {
  if (!name.isEmpty() && std::none_of(indexes_.begin(), indexes_.end(), [&](const Index &ix) {
        return ix.name.compare(name, Qt::CaseInsensitive) == 0;
      }))
    throw DataError(QStringLiteral("Índice '%1' não encontrado").arg(name));
  indexName_ = name;
  // Choosing a named index ends an order by field names. An empty name does not: it drops only the
  // named index, and ActiveIndex goes on using the field names if there are any.
  if (!name.isEmpty()) {
    indexFieldNames_.clear();
    fieldNamesIndex_ = Index{};
  }
  if (Active()) {
    CheckBrowseMode();
    const std::uint32_t row = ViewRow(cursor_);
    RebuildView();
    NotifyReset();
    SetCursor(row == kNoRow ? 0 : std::max(ViewIndexOf(row), 0));
  }
}

QStringList ClientDataSet::IndexNames() const {
  QStringList out;
  for (const Index &ix : indexes_) out << ix.name;
  return out;
}

bool ClientDataSet::FindKey(const QVariantList &values) {
  const Index *ix = ActiveIndex();
  if (!ix) throw DataError(Msg("Nenhum índice ativo"));
  // Fewer values than key fields search the leading fields only: two values on an index over A, B
  // and C look for A and B. The search itself is Locate's walk through the view.
  const QStringList fields = ix->fields.mid(0, values.size());
  return Locate(fields.join(u';'), fields.size() == 1 ? values[0] : QVariant(values.mid(0, fields.size())),
                (ix->options & IxCaseInsensitive) ? unsigned(CaseInsensitive) : 0u);
}

// --- bookmarks ----------------------------------------------------------------------------

Bookmark ClientDataSet::GetBookmark() const {
  // The bookmark is the physical row, so it stays good through sorting, filtering and edits, but
  // not past a new load or Close, where rows are numbered afresh. 0, the edit buffer's row, stands
  // for no record.
  const std::uint32_t row = ViewRow(cursor_);
  return Bookmark{row == kNoRow ? 0u : row};
}

bool ClientDataSet::BookmarkValid(const Bookmark &b) const {
  // The view is asked, so the bookmark of a record that is deleted or hidden by the filter is not
  // valid now, and becomes valid again if the record returns to the view.
  return b.IsValid() && Active() && ViewIndexOf(b.row) >= 0;
}

void ClientDataSet::GotoBookmark(const Bookmark &b) {
  CheckActive();
  const int at = b.IsValid() ? ViewIndexOf(b.row) : -1;
  if (at < 0) throw DataError(Msg("Registro não encontrado"));
  DoScroll([&] {
    cursor_ = at;
    bof_ = eof_ = false;
  });
}

// --- observers ----------------------------------------------------------------------------

void ClientDataSet::AddObserver(DataSetObserver *o) {
  // Kept as a plain pointer, which the dataset does not own: an observer has to remove itself
  // before it goes. Adding it twice still has it told once.
  if (std::find(observers_.begin(), observers_.end(), o) == observers_.end()) observers_.push_back(o);
}

void ClientDataSet::RemoveObserver(DataSetObserver *o) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), o), observers_.end());
}

void ClientDataSet::Notify(const std::function<void(DataSetObserver &)> &f) {
  if (observers_.empty()) return;
  if (disableCount_ > 0) {
    resetPending_ = true;  // views catch up in one reset when controls come back
    return;
  }
  // The walk uses a copy because a handler may add or remove observers. One removed during the
  // walk is still told this time, so it must not be destroyed before the notice has ended.
  const auto copy = observers_;
  for (DataSetObserver *o : copy) f(*o);
}

void ClientDataSet::NotifyReset() {
  Notify([&](DataSetObserver &o) { o.DataSetReset(*this); });
}

void ClientDataSet::EnableControls() {
  // Disabling is counted, so nested uses send a single reset when the last one ends, and only if
  // something was held back. A surplus call does nothing.
  if (disableCount_ > 0 && --disableCount_ == 0 && resetPending_) {
    resetPending_ = false;
    NotifyReset();
  }
}

}  // namespace data
