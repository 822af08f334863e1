#pragma once
// In-memory client dataset: fields over compact typed columns, a cursor, the states browse, edit
// and insert, a change log that keeps original values (the delta a Provider applies), filters,
// Locate, indexes, bookmarks, calculated and lookup fields, and the dataset events.
// The dataset owns its fields and rows; a Field reference stays valid until the fields are
// redefined (Close keeps them, CreateDataSet/opening without persistent fields rebuilds them).
// The provider, a lookup dataset and observers are not owned and must outlive their use.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/data/Connection.h"
#include "platform/data/FieldType.h"
#include "platform/data/Params.h"
#include "platform/runtime/DateTime.h"

namespace runtime {
class ByteWriter;
class FloatPattern;
}

namespace data {

class ClientDataSet;
class Provider;
class Statement;
struct RowLayout;
namespace detail {
class ApplyAccess;
class LoadAccess;
class Column;
class FilterExpr;
class RunText;
}

enum class DataSetState { Inactive, Browse, Edit, Insert, CalcFields };
enum class FieldKind { Data, Calculated, Lookup };
enum class UpdateStatus { Unmodified, Modified, Inserted, Deleted };
enum class UpdateKind { Modify, Insert, Delete };
enum class UpdateMode { WhereAll, WhereChanged, WhereKeyOnly };
enum class ReconcileAction { Skip, Abort, Merge, Correct, Cancel, Refresh };

// Which statements of an apply a field takes part in (the defaults: update and where).
enum ProviderFlag : unsigned { InUpdate = 1, InWhere = 2, InKey = 4, Hidden = 8 };

enum LocateOption : unsigned { CaseInsensitive = 1, PartialKey = 2 };
enum FilterOption : unsigned { FilterCaseInsensitive = 1, FilterNoPartialCompare = 2 };
enum IndexOption : unsigned { IxPrimary = 1, IxUnique = 2, IxDescending = 4, IxCaseInsensitive = 8 };

struct FieldDef {
  QString name;
  FieldType type = FieldType::String;
  int size = 0;  // characters for text
  bool required = false;
  int precision = 0;
  int scale = 0;  // BCD decimals
};

class FieldDefList {
 public:
  FieldDef &Add(const QString &name, FieldType type, int size = 0, bool required = false);
  void Clear() { items_.clear(); }
  int Count() const { return int(items_.size()); }
  FieldDef &operator[](int i) { return items_.at(size_t(i)); }
  const FieldDef &operator[](int i) const { return items_.at(size_t(i)); }
  int IndexOf(const QString &name) const;

 private:
  std::vector<FieldDef> items_;
};

// A position in a dataset that survives reordering and filtering (not Close).
struct Bookmark {
  std::uint32_t row = 0;  // 0: none
  bool IsValid() const { return row != 0; }
};

class Field {
 public:
  Field(ClientDataSet *ds, FieldDef def, FieldKind kind);
  Field(const Field &) = delete;
  Field &operator=(const Field &) = delete;

  const QString &FieldName() const { return def_.name; }
  FieldType DataType() const { return def_.type; }
  FieldKind Kind() const { return kind_; }
  int Size() const { return def_.size; }
  int Precision() const { return def_.precision; }
  int Scale() const { return def_.scale; }
  int Index() const { return index_; }  // position in the dataset's field list, from 0
  ClientDataSet &DataSet() const { return *ds_; }
  bool IsCalculated() const { return kind_ != FieldKind::Data; }

  // Settings.
  QString DisplayLabel;   // empty: the field name
  QString DisplayFormat;  // numbers and dates, the platform's pattern notation
  QString EditFormat;
  int DisplayWidth = 0;
  bool Visible = true;
  bool ReadOnly = false;
  bool Required = false;
  unsigned ProviderFlags = InUpdate | InWhere;
  QString OriginTable;   // base table of the column it came from
  QString OriginColumn;  // base column (the alias may differ)
  // The message of a failed constraint; reports also mark fields the user is never offered with it.
  QString ConstraintErrorMessage;

  // Lookup fields: the value of LookupResultField in the LookupDataSet row whose
  // LookupKeyFields equal this dataset's KeyFields (";"-separated lists).
  QString KeyFields;
  ClientDataSet *LookupDataSet = nullptr;
  QString LookupKeyFields;
  QString LookupResultField;

  // Nested-dataset fields (FieldType::DataSet): every record holds a dataset of detail rows of the
  // structure NestedFieldDefs gives (set before the first use). NestedDataSet is the current
  // record's, made and opened empty on first use; it lives until the record's dataset closes or
  // is emptied. The rows travel with no provider: the code that fills them keeps them.
  FieldDefList &NestedFieldDefs();
  ClientDataSet &NestedDataSet();
  int NestedRecordCount() const;  // the current record's detail rows, 0 when none were made

  std::function<void(Field &)> OnChange;
  std::function<void(Field &)> OnValidate;  // raise to refuse the value
  std::function<QString(const Field &, bool displayText)> OnGetText;
  std::function<void(Field &, const QString &)> OnSetText;

  // The current record's value.
  bool IsNull() const;
  QString AsString() const;
  int AsInteger() const;
  qint64 AsLargeInt() const;
  double AsFloat() const;
  double AsCurrency() const { return AsFloat(); }
  TDateTime AsDateTime() const;
  bool AsBoolean() const;
  QByteArray AsBytes() const;
  QVariant Value() const;  // null: invalid QVariant; dates: TDateTime as double
  QVariant AsVariant() const { return Value(); }
  QString DisplayText() const;  // as a grid shows it (DisplayFormat, OnGetText)
  QString Text() const;         // as an edit shows it (EditFormat)
  QVariant OldValue() const;    // before the change log (the current value when unchanged)

  void SetAsString(const QString &v);
  void SetAsInteger(int v);
  void SetAsLargeInt(qint64 v);
  void SetAsFloat(double v);
  void SetAsCurrency(double v) { SetAsFloat(v); }
  void SetAsDateTime(TDateTime v);
  void SetAsBoolean(bool v);
  void SetAsBytes(const QByteArray &v);
  void SetValue(const QVariant &v);
  void SetText(const QString &v);  // through OnSetText when set
  void Clear();

 private:
  friend class ClientDataSet;
  ClientDataSet *ds_;
  FieldDef def_;
  FieldKind kind_;
  int index_ = 0;
  int column_ = 0;          // column in the store
  bool persistent_ = true;  // false: made from a result set, dropped on Close
  // DisplayFormat of a number as last read, so that many values format without reading it again.
  mutable std::shared_ptr<const runtime::FloatPattern> pattern_;
  mutable QString patternFormat_;
  struct NestedRows;
  std::shared_ptr<NestedRows> nested_;  // DataSet fields only
};

// The server's refusal of one changed record, as the reconcile handler sees it.
struct ReconcileFieldValue {
  QString fieldName;
  QVariant oldValue;  // before the change
  QVariant newValue;  // as the user left it (a Correct action may rewrite it)
  QVariant curValue;  // in the database now (invalid when unknown or the row is gone)
  bool changed = false;
};

class ReconcileError {
 public:
  ReconcileError() = default;
  ReconcileError(QString message, QString sql, int errorCode, UpdateKind kind)
      : message_(std::move(message)), sql_(std::move(sql)), errorCode_(errorCode), kind_(kind) {}
  QString Message() const { return message_; }  // the server's message
  QString Sql() const { return sql_; }
  int ErrorCode() const { return errorCode_; }
  UpdateKind Kind() const { return kind_; }
  std::vector<ReconcileFieldValue> &Values() { return values_; }
  const std::vector<ReconcileFieldValue> &Values() const { return values_; }
  ReconcileFieldValue *Find(const QString &fieldName);
  // For ReconcileAction::Correct: the value to keep in the record for the next apply.
  void SetNewValue(const QString &fieldName, const QVariant &value);

 private:
  QString message_;
  QString sql_;
  int errorCode_ = 0;
  UpdateKind kind_ = UpdateKind::Modify;
  std::vector<ReconcileFieldValue> values_;
};

// Told about changes so that views (the Qt model) can follow the dataset.
class DataSetObserver {
 public:
  virtual ~DataSetObserver() = default;
  virtual void DataSetReset(ClientDataSet &) {}           // opened, closed, reordered, refiltered
  virtual void RecordChanged(ClientDataSet &, int) {}     // a visible record (from 0) changed
  virtual void RecordInserting(ClientDataSet &, int) {}   // a record is about to appear here
  virtual void RecordInserted(ClientDataSet &, int) {}    // ... and now it has
  virtual void RecordRemoving(ClientDataSet &, int) {}    // the record here is about to leave
  virtual void RecordRemoved(ClientDataSet &, int) {}     // ... and now it has
  virtual void CursorMoved(ClientDataSet &, int) {}
  virtual void DataSetDestroyed(ClientDataSet &) {}       // stop using it
};

class ClientDataSet {
 public:
  using Event = std::function<void(ClientDataSet &)>;

  ClientDataSet();
  explicit ClientDataSet(QString name);
  ~ClientDataSet();
  ClientDataSet(const ClientDataSet &) = delete;
  ClientDataSet &operator=(const ClientDataSet &) = delete;

  QString Name;  // component name (cdsClientes); modules bind providers by it
  // Names of the dataset's aggregates, in list order. No values are computed here: registration
  // modules keep the audit log's table and key fields in these names.
  QStringList AggregateNames;

  // --- structure ---
  FieldDefList &FieldDefs() { return fieldDefs_; }
  // Persistent fields (before opening). Data fields bind to result columns of the same name.
  Field &AddField(const QString &name, FieldType type, int size = 0, FieldKind kind = FieldKind::Data);
  Field &AddCalculatedField(const QString &name, FieldType type, int size = 0);
  Field &AddLookupField(const QString &name, FieldType type, int size, const QString &keyFields,
                        ClientDataSet *lookupDataSet, const QString &lookupKeyFields,
                        const QString &lookupResultField);
  void ClearFields();  // closed datasets only
  int FieldCount() const { return int(fields_.size()); }
  Field &Fields(int i) { return *fields_.at(size_t(i)); }
  const Field &Fields(int i) const { return *fields_.at(size_t(i)); }
  Field &FieldByName(const QString &name);  // raises DataError when missing
  const Field &FieldByName(const QString &name) const;
  Field *FindField(const QString &name);
  QVariant FieldValues(const QString &name) const { return FieldByName(name).Value(); }
  void SetFieldValues(const QString &name, const QVariant &v) { FieldByName(name).SetValue(v); }
  QStringList FieldNames() const;

  // Creates the fields from FieldDefs (plus persistent calculated/lookup fields) and opens
  // the dataset empty.
  void CreateDataSet();

  // --- opening ---
  void Open();   // through the provider, or an already built in-memory dataset
  void Close();  // keeps fields and provider; drops rows and the change log
  bool Active() const { return state_ != DataSetState::Inactive; }
  void SetActive(bool a) { a ? Open() : Close(); }
  void EmptyDataSet();  // removes every row and the change log; stays open
  void Refresh();       // reopens through the provider; refused while changes are pending

  // --- provider ---
  // The parameters are read again as the provider's database kind reads the command.
  void SetProvider(Provider *p);
  Provider *GetProvider() const { return provider_; }
  const QString &CommandText() const { return commandText_; }
  void SetCommandText(const QString &sql);  // also rebuilds Params from its ":NAME" markers
  data::Params &Params() { return params_; }
  const data::Params &Params() const { return params_; }
  Param &ParamByName(const QString &name) { return params_.ParamByName(name); }
  // Applies the change log through the provider; returns the number of records that failed.
  int ApplyUpdates(int maxErrors);

  // --- cursor ---
  void First();
  void Last();
  void Next();
  void Prior();
  int MoveBy(int distance);
  bool Eof() const { return eof_; }
  bool Bof() const { return bof_; }
  int RecNo() const { return cursor_ < 0 ? 0 : cursor_ + 1; }  // from 1; 0 when empty
  void SetRecNo(int recNo);
  int RecordCount() const;
  bool IsEmpty() const { return RecordCount() == 0; }

  // --- editing ---
  DataSetState State() const { return state_; }
  void Edit();
  void Insert();
  void Append();
  void Post();
  void Cancel();
  void Delete();
  void AppendRecord(const QVariantList &values);  // by field position
  void InsertRecord(const QVariantList &values);
  bool Modified() const { return modified_; }
  void CheckBrowseMode();  // posts a modified record, cancels an unmodified one

  // --- change log ---
  int ChangeCount() const;
  bool LogChanges() const { return logChanges_; }
  void SetLogChanges(bool on);
  UpdateStatus RecordUpdateStatus() const;  // of the current record
  void CancelUpdates();   // every change goes back
  void MergeChangeLog();  // every change becomes base data
  bool RevertRecord();    // the current record's change goes back

  // --- searching and order ---
  bool Locate(const QString &keyFields, const QVariant &keyValues, unsigned options = 0);
  QVariant Lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields);
  const QString &Filter() const { return filter_; }
  void SetFilter(const QString &expression);  // raises DataError on a malformed expression
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool on);
  unsigned FilterOptions() const { return filterOptions_; }
  void SetFilterOptions(unsigned options);
  std::function<bool(ClientDataSet &)> OnFilterRecord;  // with Filtered: false hides the record
  const QString &IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(const QString &fields);  // ";"-separated; empty: natural order
  void AddIndex(const QString &name, const QString &fields, unsigned options = 0,
                const QString &descFields = {}, const QString &caseInsFields = {});
  void DeleteIndex(const QString &name);
  const QString &IndexName() const { return indexName_; }
  void SetIndexName(const QString &name);
  QStringList IndexNames() const;
  bool FindKey(const QVariantList &values);  // on the current index's fields

  // --- bookmarks ---
  Bookmark GetBookmark() const;
  bool BookmarkValid(const Bookmark &b) const;
  void GotoBookmark(const Bookmark &b);  // raises DataError when the record is not visible

  // --- views ---
  void DisableControls() { ++disableCount_; }
  void EnableControls();
  bool ControlsDisabled() const { return disableCount_ > 0; }
  void AddObserver(DataSetObserver *o);
  void RemoveObserver(DataSetObserver *o);

  // --- copying and loading ---
  // Defines fields from the statement's columns (unless persistent data fields exist) and
  // appends all its rows; the statement must have been executed.
  void LoadFromStatement(Statement &st);
  // Bounds on what a load from a statement may hold, in bytes (0: none): the values of all its
  // rows, as the columns store them, with the rows' index; one value. A load past one raises
  // LoadLimitError and keeps nothing (an open made by the load is undone). For results from
  // outside the program, which may be larger than the memory there is.
  struct LoadLimits {
    std::size_t result = 0;
    std::size_t cell = 0;
  };
  void SetLoadLimits(const LoadLimits &limits) { loadLimits_ = limits; }
  const LoadLimits &GetLoadLimits() const { return loadLimits_; }
  // This dataset becomes a copy of src: its fields (data fields only, with their settings) and
  // its visible rows in the current order, as base data with an empty change log.
  void CopyDataFrom(const ClientDataSet &src);

  // Reading any visible record without moving the cursor (views, exports): record from 0.
  QVariant ValueAt(int record, int field) const;
  QString DisplayTextAt(int record, int field) const;
  // DisplayTextAt appended as UTF-8, formatted straight into the buffer (writers of many values).
  void AppendDisplayTextAt(QByteArray &out, int record, int field) const;
  // AppendDisplayTextAt of one field for `count` records from firstRecord on, one after the other:
  // starts[i] receives where record firstRecord + i begins in out (it ends where the next begins,
  // the last at out.size()). The field's format and type are looked at once for the run, which is
  // how writers that go column by column (exports) spend their time on the values alone.
  void AppendDisplayTexts(QByteArray &out, int field, int firstRecord, int count, qsizetype *starts) const;
  // The display texts of these fields for `count` records from firstRecord on, a line each, laid out
  // as `layout` says, appended to out: each cell written straight into its line. False, with
  // nothing written, where the records are not the stored rows in turn (an index, a filter, an
  // edit), for which AppendDisplayTexts serves.
  bool AppendDisplayRows(QByteArray &out, const std::vector<int> &fields, int firstRecord, int count,
                         const RowLayout &layout) const;
  // Whether AppendDisplayTextAt of these fields may run on several threads at once while nothing
  // changes the dataset: only stored fields drawn without OnGetText, outside an edit. When it
  // may, the fields' number masks are read here, so that the readers only look them up.
  bool PrepareConcurrentDisplay(const std::vector<int> &fields) const;
  bool IsNullAt(int record, int field) const;
  // The value of a number or date field as a double (dates: days since 30/12/1899); 0 when null.
  double FloatAt(int record, int field) const;

  // --- events ---
  Event BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  Event BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  Event BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
  Event BeforeScroll, AfterScroll, OnNewRecord, OnCalcFields;
  std::function<void(ClientDataSet &, ReconcileError &, UpdateKind, ReconcileAction &)>
      OnReconcileError;

 private:
  friend class Field;
  friend class detail::ApplyAccess;
  friend class detail::LoadAccess;
  struct Index {
    QString name;
    QStringList fields;
    unsigned options = 0;
    QStringList descFields;
    QStringList caseInsFields;
  };
  struct Change {  // one record of the change log
    std::uint32_t row;
    std::uint32_t original;  // 0 when the row is new
  };

  static constexpr std::uint32_t kEditRow = 0;
  static constexpr std::uint32_t kNoRow = 0xFFFFFFFFu;
  enum RowStatus : std::uint8_t { kLive = 0, kModified = 1, kInserted = 2, kDeleted = 3, kDead = 4 };

  void CheckActive() const;
  void CheckBrowse(const char *what) const;
  void BuildFields();
  void CreateColumns();
  std::uint32_t AddRow();  // a new all-null physical row
  void CopyRow(std::uint32_t from, std::uint32_t to);
  std::uint32_t CurrentRow() const;  // physical row the fields read now
  std::uint32_t ViewRow(int record) const;
  int ViewSize() const;
  int ViewIndexOf(std::uint32_t row) const;
  void RebuildView();
  void PrepareFilter();
  bool RowPasses(std::uint32_t row) const;
  int CompareRows(std::uint32_t a, std::uint32_t b, const Index &ix) const;
  const Index *ActiveIndex() const;
  // After a post: where the row belongs now. A row just inserted is in no view yet, which spares
  // the search for it (appending many records stays linear).
  void PlaceInView(std::uint32_t row, int hint, bool inserted);
  // The first record of the view whose key fields match (Locate's rules), -1 when none.
  int FindRecord(const QString &keyFields, const QVariant &keyValues, unsigned options) const;
  void SetCursor(int record);
  void EnsureCalc(std::uint32_t row) const;
  void Notify(const std::function<void(DataSetObserver &)> &f);
  void NotifyReset();
  void Fire(const Event &e) {
    if (e) e(*this);
  }
  void DoScroll(const std::function<void()> &move);

  // Cell access by field and physical row.
  bool CellNull(const Field &f, std::uint32_t row) const;
  QVariant CellValue(const Field &f, std::uint32_t row) const;
  QString CellString(const Field &f, std::uint32_t row) const;
  QString CellDisplay(const Field &f, std::uint32_t row) const;
  void AppendCellDisplay(QByteArray &out, const Field &f, std::uint32_t row) const;
  void AppendCellFormatted(QByteArray &out, const Field &f, std::uint32_t row, const QString &format,
                           bool display) const;
  // The formatting of f's cells with `format` decided once: walk(cell) calls cell(row) for each
  // non-null row to write, in the order the texts go to out.
  template <class Walk>
  void FormatCells(runtime::ByteWriter &out, const Field &f, const QString &format, bool display, Walk &&walk) const;
  QString CellFormatted(const Field &f, std::uint32_t row, const QString &format, bool display) const;
  // AppendDisplayTexts through a writer decided for the field's whole run.
  template <class T>
  void WriteRun(const detail::RunText &run, runtime::ByteWriter &w, const detail::Column &c, int firstRecord,
                int count, qsizetype *starts) const;
  void SetCell(Field &f, const QVariant &v);  // converts to the field's type
  std::uint32_t WritableRow(const Field &f) const;
  void FieldChanged(Field &f);
  QVariant CellCompareValue(const Field &f, std::uint32_t row) const;
  bool SameCell(const Field &f, std::uint32_t a, std::uint32_t b) const;  // stored values alike

  // Apply support (detail::ApplyAccess).
  std::vector<Change> PendingChanges() const;
  void AcceptChange(std::uint32_t row);  // merges one record's change
  void RevertRow(std::uint32_t row);
  void DropRow(std::uint32_t row);  // the record no longer exists anywhere
  std::uint8_t RowStatusOf(std::uint32_t row) const;

  FieldDefList fieldDefs_;
  std::vector<std::unique_ptr<Field>> fields_;
  std::vector<std::unique_ptr<detail::Column>> columns_;
  struct Rows;
  std::unique_ptr<Rows> rows_;

  DataSetState state_ = DataSetState::Inactive;
  LoadLimits loadLimits_;
  int cursor_ = -1;  // index into the view, -1 when empty
  bool bof_ = true, eof_ = true;
  bool modified_ = false;
  bool logChanges_ = true;
  int insertAt_ = -1;               // view position of the record being inserted
  mutable std::uint32_t readRow_ = kNoRow;  // row the fields read while calculating/filtering
  mutable std::uint32_t lastCalcRow_ = kNoRow;
  bool hasCalcFields_ = false;
  int disableCount_ = 0;
  bool resetPending_ = false;

  Provider *provider_ = nullptr;
  QString commandText_;
  data::Params params_;

  QString filter_;
  bool filtered_ = false;
  unsigned filterOptions_ = 0;
  std::shared_ptr<detail::FilterExpr> filterExpr_;
  QString indexFieldNames_;
  QString indexName_;
  std::vector<Index> indexes_;
  Index fieldNamesIndex_;

  std::vector<DataSetObserver *> observers_;
};

}  // namespace data
