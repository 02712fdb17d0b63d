// The public Recordset, Field and Property handles over RecordsetCore.
#include "platform/recordset/core.h"
#include "platform/recordset/values.h"

namespace sqldb {

using detail::Fail;

// Fields, Field, Properties and Property each hold their own shared_ptr to this core, so such a
// handle stays usable after the Recordset it came from is destroyed.
Recordset::Recordset() : core_(std::make_shared<detail::RecordsetCore>()) {}
Recordset::~Recordset() = default;
detail::RecordsetCore& Recordset::Core() { return *core_; }

void Recordset::Open(const std::u16string& source, const ConnectionRef& connection,
                     CursorTypeEnum cursorType, LockTypeEnum lockType, int32_t options) {
  core_->Open(source, connection, cursorType, lockType, options);
}
void Recordset::Open(const std::u16string& statement, const std::vector<Variant>& parameters,
                     const ConnectionRef& connection, CursorTypeEnum cursorType,
                     LockTypeEnum lockType) {
  // The command type is fixed to adCmdText here, since parameter values only go with the text of a
  // statement; the caller has no options argument to say otherwise.
  core_->Open(statement, connection, cursorType, lockType, adCmdText, &parameters);
}
const std::u16string& Recordset::Source() const { return core_->SourceText(); }
// Read from the open flag alone, without RequireOpen, so it can be asked of a closed recordset.
ObjectStateEnum Recordset::State() const { return core_->open ? adStateOpen : adStateClosed; }
void Recordset::Close() { core_->Close(); }
void Recordset::Cancel() {}

void Recordset::Requery(int32_t) {
  detail::RecordsetCore& rs = *core_;
  rs.RequireOpen();
  // ActiveConnection accepts a null reference, so null is tested before Core() is called on it.
  if (!rs.connection || !rs.connection->Core().IsOpen())
    Fail(err::InvalidConnection,
         u"The connection cannot be used to perform this operation. It is either closed or "
         u"invalid in this context.");
  // A pending edit is dropped, not saved: it belongs to rows that Load is about to replace.
  rs.edit = detail::RecordsetCore::Edit{};
  if (!rs.Load(rs.connection->Core())) {
    rs.Close();  // the statement no longer returns rows
    return;
  }
  // indexes runs parallel to the columns, with a null entry for a column that is not optimized.
  // When the column count changes, clearing before resizing makes every entry null; resizing alone
  // would leave old indexes attached to whatever columns now have those numbers. With an unchanged
  // count the optimized columns stay as they were, by position.
  if (rs.indexes.size() != rs.rows.columns.size()) {
    rs.indexes.clear();
    rs.indexes.resize(rs.rows.columns.size());
  }
  // The indexes that were kept describe the earlier rows, so they are rebuilt from the new ones.
  // The filter is then applied again, and only after that is the first row sought, so that it is
  // the first one the filter lets through.
  rs.RebuildIndexes();
  if (!rs.filter.empty()) rs.ApplyFilter(rs.filter);
  rs.GoFirst();
}

CursorLocationEnum Recordset::CursorLocation() const { return core_->location; }
void Recordset::CursorLocation(CursorLocationEnum location) {
  if (location != adUseClient && location != adUseServer)
    Fail(err::InvalidArgument, u"The cursor location must be adUseServer (2) or adUseClient (3).");
  core_->location = location;
}
CursorTypeEnum Recordset::CursorType() const { return core_->cursorType; }
LockTypeEnum Recordset::LockType() const { return core_->lockType; }
bool Recordset::StayInSync() const { return core_->stayInSync; }
void Recordset::StayInSync(bool value) { core_->stayInSync = value; }
ConnectionRef Recordset::ActiveConnection() const { return core_->connection; }
void Recordset::ActiveConnection(const ConnectionRef& connection) {
  // A null reference is let through and leaves the recordset without a connection; only a
  // connection that is present but closed is refused.
  if (connection && !connection->Core().IsOpen())
    Fail(err::InvalidConnection,
         u"The connection cannot be used to perform this operation. It is either closed or "
         u"invalid in this context.");
  core_->connection = connection;
  // A schema already held still counts as read. When none is held the flag goes back to false,
  // whatever it was under the previous connection.
  core_->schemaRead = core_->schema != nullptr;
}

bool Recordset::IsBOF() const { return core_->IsBof(); }
bool Recordset::IsEOF() const { return core_->IsEof(); }

void Recordset::MoveFirst() {
  core_->RequireOpen();
  // BeforeMove comes ahead of any reading of the position, here and in the other moves, so the
  // target is worked out from the state it leaves behind.
  core_->BeforeMove();
  core_->GoFirst();
}
void Recordset::MoveLast() {
  core_->RequireOpen();
  core_->BeforeMove();
  core_->GoLast();
}

namespace {
[[noreturn]] void PastEnd() {
  Fail(err::NoCurrentRecord,
       u"Either BOF or EOF is True, or the current record has been deleted. Requested operation "
       u"requires a current record.");
}

// Moves n rows from the current row (rows around a deleted current row
// count from its place).
void Step(detail::RecordsetCore& rs, int64_t n) {
  using At = detail::RecordsetCore::At;
  // Only a move that starts beyond the rows and leads further out fails. Stepping from the last
  // row onto EOF is allowed, and n == 0 passes both tests.
  if (n > 0 && rs.IsEof()) PastEnd();
  if (n < 0 && rs.IsBof()) PastEnd();
  // The current row can be one that is no longer visible and so has no rank. With 4 visible rows
  // before its place, n = 1 goes to position 5, the row that followed it, and n = -1 goes to 4 + 1
  // - 1 = 4, the row just before it. A move by 0 stays where it is.
  if (rs.at == At::Row && !rs.rows.IsVisible(rs.slot)) {
    const int64_t before = rs.rows.RowsBefore(rs.slot);
    if (n == 0) return;
    rs.GoPosition(n > 0 ? before + n : before + 1 + n);
    return;
  }
  // The target is not limited to the rows: from the last of 5 rows, n = 1 asks GoPosition for
  // position 6.
  rs.GoPosition(rs.CurrentRank() + n);
}
}  // namespace

void Recordset::MoveNext() {
  core_->RequireOpen();
  core_->BeforeMove();
  Step(*core_, 1);
}
void Recordset::MovePrevious() {
  core_->RequireOpen();
  core_->BeforeMove();
  Step(*core_, -1);
}

void Recordset::Move(int32_t n, const Variant& start) {
  detail::RecordsetCore& rs = *core_;
  rs.RequireOpen();
  rs.BeforeMove();
  // Without a start the move counts from the current row and keeps Step's checks for BOF and EOF;
  // the starts handled further down go straight to GoPosition.
  if (start.IsEmpty() || start.IsNull()) return Step(rs, n);
  if (!start.IsNumber() && !IsNumeric(start))
    Fail(err::InvalidArgument, u"The start of Move must be a bookmark or 0, 1 or 2.");
  const double d = start.ToDouble();
  // The three special starts are compared before the value is taken as a row's bookmark. They
  // cannot collide, because Bookmark() numbers rows from 3 upwards.
  if (d == double{adBookmarkCurrent}) return Step(rs, n);
  // Positions count from 1, so n = 2 from the first row is position 3. From the last of 10 rows, n
  // = -1 is position 9.
  if (d == double{adBookmarkFirst}) return rs.GoPosition(1 + int64_t{n});
  if (d == double{adBookmarkLast}) return rs.GoPosition(rs.rows.VisibleCount() + n);
  // A bookmark names a slot, not a position, so it is turned into a rank first: with 6 rows before
  // its slot the row is at position 7, and n = 2 leads to 9.
  rs.GoPosition(rs.rows.RowsBefore(rs.SlotOfBookmark(start)) + 1 + n);
}

Variant Recordset::Bookmark() const {
  core_->RequireOpen();
  // While a row is being added, its bookmark is that of the slot just past the existing ones: with
  // 10 slots, numbered 0 to 9, it is 13.
  if (core_->edit.mode == adEditAdd) return Variant(static_cast<double>(core_->rows.Slots() + 3));
  if (!core_->OnRow()) PastEnd();
  return Variant(static_cast<double>(core_->slot + 3));
}
void Recordset::Bookmark(const Variant& bookmark) {
  detail::RecordsetCore& rs = *core_;
  rs.RequireOpen();
  // The bookmark is resolved before BeforeMove, so one that is refused raises its error before a
  // pending edit or the position is touched.
  const size_t slot = rs.SlotOfBookmark(bookmark);
  rs.BeforeMove();
  rs.at = detail::RecordsetCore::At::Row;
  rs.slot = slot;
}

int32_t Recordset::AbsolutePosition() const {
  const detail::RecordsetCore& rs = *core_;
  rs.RequireOpen();
  if (rs.edit.mode == adEditAdd) return adPosUnknown;
  // IsEof and IsBof can both hold, as when there are no rows; the at field then decides which of
  // the two is reported.
  if (rs.IsEof() && rs.at != detail::RecordsetCore::At::Bof) return adPosEOF;
  if (rs.IsBof()) return adPosBOF;
  if (!rs.rows.IsVisible(rs.slot)) return adPosUnknown;
  return static_cast<int32_t>(rs.CurrentRank());
}
void Recordset::AbsolutePosition(int32_t position) {
  detail::RecordsetCore& rs = *core_;
  rs.RequireOpen();
  rs.BeforeMove();
  // The count is taken after BeforeMove has run. Unlike Move, which may lead past the ends, this
  // accepts existing rows only, from 1 to the visible count.
  if (position < 1 || position > rs.rows.VisibleCount())
    Fail(err::InvalidArgument, u"Arguments are of the wrong type, are out of acceptable range, or "
                               u"are in conflict with one another: no row at that position.");
  rs.GoPosition(position);
}

int32_t Recordset::RecordCount() const {
  core_->RequireOpen();
  // Counts the visible rows, so rows hidden by the filter are left out.
  return static_cast<int32_t>(core_->rows.VisibleCount());
}

bool Recordset::Supports(int32_t options) const {
  core_->RequireOpen();
  int32_t supported = adBookmark | adApproxPosition | adFind | adMovePrevious | adHoldRecords;
  if (core_->lockType != adLockReadOnly) supported |= adAddNew | adDelete | adUpdate;
  // True only when every requested bit is supported: adFind | adAddNew on a read-only recordset
  // gives false, and 0 gives true.
  return (options & ~supported) == 0;
}

const std::u16string& Recordset::Filter() const { return core_->filter; }
void Recordset::Filter(const std::u16string& criteria) { core_->ApplyFilter(criteria); }
void Recordset::Find(const std::u16string& criteria, int32_t skipRows, SearchDirectionEnum direction,
                     const Variant& start) {
  core_->Find(criteria, skipRows, direction, start);
}

void Recordset::AddNew() { core_->AddNew(); }

void Recordset::AddNew(const Variant& fieldList, const Variant& values) {
  detail::RecordsetCore& rs = *core_;
  rs.RequireOpen();
  std::vector<Variant> names = fieldList.IsArray() ? fieldList.Elements() : std::vector<Variant>{fieldList};
  // An array of values is split only when the field list is an array too. For a single field name
  // it stays whole, as that one field's value.
  std::vector<Variant> items = values.IsArray() && fieldList.IsArray() ? values.Elements()
                                                                       : std::vector<Variant>{values};
  if (names.size() != items.size())
    Fail(err::InvalidArgument, u"AddNew needs as many values as field names.");
  std::vector<int32_t> columns;
  // All names are resolved before the row is begun, so an unknown field raises its error with no
  // new row to undo.
  for (const Variant& name : names) columns.push_back(rs.ResolveField(name));
  rs.AddNew();
  try {
    for (size_t i = 0; i < columns.size(); ++i) rs.Assign(columns[i], items[i]);
  } catch (const Failure&) {
    // A value that cannot be assigned takes the half-filled row back before the error goes on to
    // the caller. Update stands outside the try, so its failure does not lead to this
    // CancelUpdate.
    rs.CancelUpdate();
    throw;
  }
  rs.Update();
}

void Recordset::Update() { core_->Update(); }
void Recordset::CancelUpdate() { core_->CancelUpdate(); }
void Recordset::Delete(AffectEnum affect) {
  if (affect != adAffectCurrent)
    Fail(err::FeatureNotAvailable, u"Delete removes the current row only (adAffectCurrent).");
  core_->Delete();
}
EditModeEnum Recordset::EditMode() const {
  core_->RequireOpen();
  return core_->edit.mode;
}

Fields Recordset::GetFields() const { return Fields(core_); }
// The name or number is resolved once; the Field then keeps the column number and does not look
// the name up again.
Field Recordset::GetField(const Variant& index) const { return Field(core_, core_->ResolveField(index)); }

// ---- fields ---------------------------------------------------------------

Fields::Fields(std::shared_ptr<detail::RecordsetCore> core) : core_(std::move(core)) {}
int32_t Fields::Count() const {
  core_->RequireOpen();
  return static_cast<int32_t>(core_->rows.columns.size());
}
Field Fields::Item(const Variant& index) const { return Field(core_, core_->ResolveField(index)); }

Field::Field(std::shared_ptr<detail::RecordsetCore> core, int32_t column)
    : core_(std::move(core)), column_(column) {}

std::u16string Field::Name() const { return core_->ColumnInfoAt(column_).name; }
DataTypeEnum Field::Type() const { return core_->ColumnInfoAt(column_).type; }
int32_t Field::DefinedSize() const { return core_->ColumnInfoAt(column_).definedSize; }
int32_t Field::Attributes() const {
  return core_->ColumnInfoAt(column_).nullable ? adFldIsNullable | adFldMayBeNull : 0;
}
int32_t Field::ActualSize() const {
  const drivers::ColumnInfo& info = core_->ColumnInfoAt(column_);
  return detail::ActualSize(info, core_->Value(column_), core_->settings);
}
uint8_t Field::Precision() const { return core_->ColumnInfoAt(column_).precision; }
uint8_t Field::NumericScale() const { return core_->ColumnInfoAt(column_).scale; }
Variant Field::Value() const {
  // The result is unused: the call is there to check the column number, since a handle can outlive
  // the columns it was made for, for example across a Requery. The other accessors do the same.
  core_->ColumnInfoAt(column_);
  return core_->Value(column_);
}
void Field::ValueInto(Variant& into) const {
  core_->ColumnInfoAt(column_);
  core_->ValueInto(column_, into);
}
void Field::Value(const Variant& value) {
  core_->ColumnInfoAt(column_);
  core_->Assign(column_, value);
}
Variant Field::Converted(const Variant& value) const {
  // Gives the value as the column would take it, without assigning it to the row.
  return detail::ConvertForColumn(core_->ColumnInfoAt(column_), value, core_->settings);
}
Variant Field::OriginalValue() const {
  core_->ColumnInfoAt(column_);
  return core_->Original(column_);
}
Variant Field::StoredValue() const {
  Variant value;
  StoredValueInto(value);
  return value;
}
void Field::StoredValueInto(Variant& into) const {
  core_->ColumnInfoAt(column_);
  core_->StoredInto(column_, into);
}
Properties Field::GetProperties() const {
  core_->ColumnInfoAt(column_);
  return Properties(core_, column_);
}

// ---- properties -------------------------------------------------------------

namespace {
// These numbers are the places in kPropertyNames, and Count() and both branches of
// Properties::Item rely on there being two; a new property has to be added in all of them.
constexpr int32_t kOptimize = 0;
constexpr int32_t kDefault = 1;
const char16_t* const kPropertyNames[] = {u"Optimize", u"Default"};
}  // namespace

Properties::Properties(std::shared_ptr<detail::RecordsetCore> core, int32_t column)
    : core_(std::move(core)), column_(column) {}
int32_t Properties::Count() const { return 2; }

Property Properties::Item(const Variant& index) const {
  int32_t which = -1;
  if (index.IsText()) {
    const std::u16string& name = index.Text();
    for (int32_t i = 0; i < 2; ++i) {
      std::u16string_view known = kPropertyNames[i];
      // The lengths are compared first, which also keeps known[k] within the known name. Only the
      // letters A to Z are folded, so "OPTIMIZE" finds Optimize.
      bool same = known.size() == name.size();
      for (size_t k = 0; same && k < name.size(); ++k) {
        char16_t a = name[k], b = known[k];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
        same = a == b;
      }
      if (same) which = i;
    }
  } else if (index.IsNumber()) {
    const double d = index.ToDouble();
    // Only exactly 0 or 1 is an ordinal; 0.5 is not found. The text "1" is compared as a name and
    // is not found either.
    if (d == 0 || d == 1) which = static_cast<int32_t>(d);
  }
  if (which < 0)
    Fail(err::ItemNotFound, u"Item cannot be found in the collection corresponding to the "
                            u"requested name or ordinal.");
  return Property(core_, column_, which);
}

Property::Property(std::shared_ptr<detail::RecordsetCore> core, int32_t column, int32_t which)
    : core_(std::move(core)), column_(column), which_(which) {}
std::u16string Property::Name() const { return kPropertyNames[which_]; }

Variant Property::Value() const {
  core_->ColumnInfoAt(column_);
  // Optimize is not stored as a flag: it is true exactly when the column has an index.
  if (which_ == kOptimize) return Variant(core_->indexes[static_cast<size_t>(column_)] != nullptr);
  return core_->DefaultOf(column_);
}

void Property::Value(const Variant& value) {
  core_->ColumnInfoAt(column_);
  if (which_ == kDefault)
    Fail(err::FeatureNotAvailable, u"The Default property of a field is read-only.");
  core_->SetOptimize(column_, value.ToBoolean());
}

}  // namespace sqldb
