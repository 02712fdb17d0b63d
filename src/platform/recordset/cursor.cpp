// The client cursor: opening, loading, positions, fields, Find and Filter.
#include <algorithm>
#include <cmath>

#include "platform/recordset/core.h"
#include "platform/recordset/criteria.h"
#include "platform/recordset/values.h"

#include "platform/recordset/names.h"

namespace sqldb::detail {

namespace {

// A recycled record set keeps the memory of rows this few (a current row).
constexpr size_t kRecycledRows = 64;

[[noreturn]] void NoCurrentRecord() {
  Fail(err::NoCurrentRecord,
       u"Either BOF or EOF is True, or the current record has been deleted. Requested operation "
       u"requires a current record.");
}

[[noreturn]] void BadArgument(std::u16string what) {
  Fail(err::InvalidArgument, u"Arguments are of the wrong type, are out of acceptable range, or "
                             u"are in conflict with one another: " + what);
}

}  // namespace

// ---- opening -------------------------------------------------------------

void RecordsetCore::RequireOpen() const {
  if (!open) Fail(err::ObjectClosed, u"Operation is not allowed when the object is closed.");
}

const drivers::ColumnInfo& RecordsetCore::ColumnInfoAt(int32_t column) const {
  RequireOpen();
  if (column < 0 || static_cast<size_t>(column) >= rows.columns.size())
    Fail(err::ItemNotFound, u"Item cannot be found in the collection corresponding to the "
                            u"requested name or ordinal.");
  return rows.columns[static_cast<size_t>(column)].info;
}

void RecordsetCore::Open(const std::u16string& text, const ConnectionRef& conn, CursorTypeEnum type,
                         LockTypeEnum lock, int32_t options,
                         const std::vector<Variant>* parameters) {
  if (open) Fail(err::ObjectOpen, u"Operation is not allowed when the object is open.");
  ConnectionRef use = conn ? conn : connection;
  if (!use || !use->Core().IsOpen())
    Fail(err::InvalidConnection,
         u"The connection cannot be used to perform this operation. It is either closed or "
         u"invalid in this context.");
  bound = parameters != nullptr;
  if (bound) {
    statement = text;  // Source writes the values into it when it is read
    source.clear();
    // Element by element, so that a text goes into the memory the last
    // value held (a recycled record set keeps its values for that).
    params.resize(parameters->size());
    for (size_t i = 0; i < params.size(); ++i) params[i] = (*parameters)[i];
    literals = use->Core().Driver().Literals();
  } else {
    params.clear();
    if (options == adCmdTable) {
      statement = u"Select * From " + use->Core().Driver().QuoteIdentifier(text);
    } else {
      statement.clear();  // the source itself
    }
    source = text;
  }
  connection = use;
  settings = use->Core().SharedSettings();
  likeCase = use->Core().Driver().TextLikeCase();
  // Every cursor is served by the one client engine; a client cursor is
  // static, a server cursor reports the type that was asked for.
  cursorType = (location == adUseClient || type == adOpenUnspecified) ? adOpenStatic : type;
  lockType = lock == adLockUnspecified ? adLockReadOnly : lock;
  if (!Load(use->Core())) return;  // no rows: the record set stays closed
  open = true;
  filter.clear();
  edit = Edit{};
  schema = nullptr;
  schemaRead = false;
  indexes.clear();
  indexes.resize(rows.columns.size());
  GoFirst();
}

RecordsetCore::~RecordsetCore() {
  if (connection) connection->Core().GiveSpare(std::move(rows));
}

void RecordsetCore::Recycle() {
  // The rows' columns and memory stay for the next result, which Load
  // reads into them (emptying them first, and giving back what a large
  // text left unused), unless they are many rows.
  if (rows.Slots() > kRecycledRows) rows = RowStore{};
  location = adUseServer;
  cursorType = adOpenForwardOnly;
  lockType = adLockReadOnly;
  stayInSync = true;
  connection.reset();
  open = false;
  source.clear();
  statement.clear();
  bound = false;  // params keep their memory for the next values; unread while not bound
  literals = drivers::LiteralDialect::Standard;
  filter.clear();
  settings = SharedSettings();
  likeCase = drivers::LikeCase::Broad;
  at = At::Bof;
  slot = 0;
  edit.mode = adEditNone;
  edit.values.clear();
  edit.savedAt = At::Bof;
  edit.savedSlot = 0;
  indexes.clear();
  schema.reset();
  schemaRead = false;
}

bool RecordsetCore::Load(ConnectionCore& conn) {
  // The rows of an open record set go into a store of their own and
  // replace the old ones only when the whole result was read: a failed
  // load changes nothing. A closed one has no rows to keep; one that was
  // recycled reads into the columns it kept.
  RowStore spare;
  const bool inPlace = !open && !rows.columns.empty();
  if (!inPlace) spare = conn.TakeSpare();
  RowStore& fresh = inPlace ? rows : spare;
  StoreSink sink(fresh);
  bool hasRows = false;
  try {
    hasRows = conn.Run([&](drivers::Driver& d) {
      return bound ? d.QueryWith(Statement(), params, sink) : d.Query(Statement(), sink);
    });
  } catch (...) {
    if (inPlace) rows = RowStore{};
    conn.GiveSpare(std::move(spare));
    throw;
  }
  if (!hasRows) {
    if (inPlace) rows = RowStore{};
    conn.GiveSpare(std::move(spare));
    return false;
  }
  sink.Finish();
  // The arrays grew by doubling; what they will not use goes back (realloc
  // shrinks in place).
  fresh.ShrinkToFit();
  fresh.ShowAlive();
  if (!inPlace) {
    std::swap(rows, spare);
    conn.GiveSpare(std::move(spare));
  }
  return true;
}

const std::u16string& RecordsetCore::SourceText() const {
  if (bound && source.empty()) source = drivers::WithLiterals(statement, params, literals);
  return source;
}

void RecordsetCore::Close() {
  RequireOpen();
  open = false;
  RowStore empty;
  rows = std::move(empty);
  edit = Edit{};
  indexes.clear();
  filter.clear();
  schema = nullptr;
  schemaRead = false;
  at = At::Bof;
}

// ---- position ------------------------------------------------------------

bool RecordsetCore::IsBof() const {
  RequireOpen();
  if (edit.mode == adEditAdd) return false;
  return at == At::Bof || rows.VisibleCount() == 0;
}

bool RecordsetCore::IsEof() const {
  RequireOpen();
  if (edit.mode == adEditAdd) return false;
  return at == At::Eof || rows.VisibleCount() == 0;
}

bool RecordsetCore::OnRow() const {
  return edit.mode == adEditAdd || (at == At::Row && rows.IsVisible(slot));
}

void RecordsetCore::GoPosition(int64_t position) {
  const int64_t count = rows.VisibleCount();
  if (count == 0) {
    at = At::Eof;
  } else if (position < 1) {
    at = At::Bof;
  } else if (position > count) {
    at = At::Eof;
  } else {
    at = At::Row;
    slot = rows.SlotAt(position);
  }
}

void RecordsetCore::GoFirst() { GoPosition(1); }
void RecordsetCore::GoLast() {
  const int64_t count = rows.VisibleCount();
  GoPosition(count == 0 ? 1 : count);
}

int64_t RecordsetCore::CurrentRank() const {
  switch (at) {
    case At::Bof: return 0;
    case At::Eof: return rows.VisibleCount() + 1;
    case At::Row: return rows.RowsBefore(slot) + (rows.IsVisible(slot) ? 1 : 0);
  }
  return 0;
}

size_t RecordsetCore::SlotOfBookmark(const Variant& bookmark) const {
  if (!bookmark.IsNumber() && !IsNumeric(bookmark)) BadArgument(u"a bookmark must be a number");
  const double d = bookmark.ToDouble();
  if (!(d >= 3) || d != std::floor(d) || d - 3 >= static_cast<double>(rows.Slots()))
    BadArgument(u"the bookmark is not one of this record set");
  const auto s = static_cast<size_t>(d - 3);
  if (!rows.IsVisible(s)) NoCurrentRecord();
  return s;
}

void RecordsetCore::BeforeMove() {
  if (edit.mode != adEditNone) Update();
}

// ---- fields --------------------------------------------------------------

int32_t RecordsetCore::ColumnIndex(std::u16string_view name) const {
  for (size_t i = 0; i < rows.columns.size(); ++i)
    if (SameName(rows.columns[i].info.name, name)) return static_cast<int32_t>(i);
  return -1;
}

int32_t RecordsetCore::ResolveField(const Variant& index) const {
  RequireOpen();
  int32_t column = -1;
  if (index.IsText()) {
    column = ColumnIndex(index.Text());
  } else if (index.IsNumber()) {
    const double d = index.ToDouble();
    if (d >= 0 && d < static_cast<double>(rows.columns.size()) && d == std::floor(d))
      column = static_cast<int32_t>(d);
  }
  if (column < 0)
    Fail(err::ItemNotFound,
         u"Item cannot be found in the collection corresponding to the requested name or "
         u"ordinal.");
  return column;
}

Variant RecordsetCore::Value(int32_t column) const {
  RequireOpen();
  if (!OnRow()) NoCurrentRecord();
  const auto c = static_cast<size_t>(column);
  if (edit.mode != adEditNone && edit.values[c]) return *edit.values[c];
  if (edit.mode == adEditAdd) return Variant::Null();
  return ReadCell(rows.columns[c], slot, settings);
}

void RecordsetCore::ValueInto(int32_t column, Variant& into) const {
  RequireOpen();
  if (!OnRow()) NoCurrentRecord();
  const auto c = static_cast<size_t>(column);
  if (edit.mode != adEditNone && edit.values[c]) {
    into = *edit.values[c];
  } else if (edit.mode == adEditAdd) {
    into = Variant::Null();
  } else {
    ReadCellInto(rows.columns[c], slot, settings, into);
  }
}

Variant RecordsetCore::Original(int32_t column) const {
  RequireOpen();
  if (!OnRow()) NoCurrentRecord();
  if (edit.mode == adEditAdd) return Variant::Null();
  return ReadCell(rows.columns[static_cast<size_t>(column)], slot, settings);
}

void RecordsetCore::StoredInto(int32_t column, Variant& into) const {
  RequireOpen();
  if (!OnRow()) NoCurrentRecord();
  if (edit.mode == adEditAdd) {
    into = Variant::Null();
    return;
  }
  LocateCellInto(rows.columns[static_cast<size_t>(column)], slot, settings, into);
}

void RecordsetCore::RequireWritable() const {
  if (lockType == adLockReadOnly)
    Fail(err::FeatureNotAvailable,
         u"The operation requested is not supported by the record set (it was opened read-only).");
}

void RecordsetCore::Assign(int32_t column, const Variant& value) {
  RequireOpen();
  RequireWritable();
  if (!OnRow()) NoCurrentRecord();
  Variant converted = ConvertForColumn(rows.columns[static_cast<size_t>(column)].info, value, settings);
  if (edit.mode == adEditNone) {
    edit.mode = adEditInProgress;
    edit.values.assign(rows.columns.size(), std::nullopt);
  }
  edit.values[static_cast<size_t>(column)] = std::move(converted);
}

// ---- search ---------------------------------------------------------------

namespace {

criteria::BoundExpression Bind(const RecordsetCore& rs, const criteria::Expression& expression) {
  return criteria::BoundExpression(
      expression, [&](std::u16string_view name) { return rs.ColumnIndex(name); },
      [&](int32_t c) { return rs.rows.columns[static_cast<size_t>(c)].info.type; }, rs.settings,
      rs.likeCase,
      [&](int32_t c) { return rs.rows.columns[static_cast<size_t>(c)].info.collation; });
}

}  // namespace

void RecordsetCore::ApplyFilter(const std::u16string& criteria) {
  RequireOpen();
  BeforeMove();
  if (criteria.empty() && filter.empty()) {
    // Without a filter every alive row is visible already.
    GoFirst();
    return;
  }
  if (criteria.empty()) {
    rows.ShowAlive();
  } else {
    const criteria::Expression expression = criteria::Expression::Parse(criteria);
    const criteria::BoundExpression bound = Bind(*this, expression);
    RowBits visible;
    for (size_t s = 0; s < rows.Slots(); ++s) {
      visible.push_back(rows.alive[s] && bound.Matches([&](int32_t c) {
        return ReadCell(rows.columns[static_cast<size_t>(c)], s, settings);
      }));
    }
    rows.visible.Assign(std::move(visible));
  }
  filter = criteria;
  GoFirst();
}

namespace {

// Reads the commonest criterion of a form, "name = 'text'" (blanks around
// the operator allowed, a doubled quote standing for one), into its parts;
// false for anything else, which the general parser reads.
bool ReadEqualText(std::u16string_view text, std::u16string_view& name, std::u16string& value) {
  size_t i = 0;
  const auto blanks = [&] {
    while (i < text.size() && text[i] == u' ') ++i;
  };
  const auto nameChar = [](char16_t c, bool first) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || (!first && c >= u'0' && c <= u'9');
  };
  blanks();
  const size_t begin = i;
  while (i < text.size() && nameChar(text[i], i == begin)) ++i;
  if (i == begin) return false;
  name = text.substr(begin, i - begin);
  // A keyword is no column name.
  for (std::u16string_view keyword : {u"and", u"or", u"like", u"null"}) {
    if (name.size() != keyword.size()) continue;
    bool same = true;
    for (size_t k = 0; k < name.size() && same; ++k) {
      const char16_t c = name[k] >= u'A' && name[k] <= u'Z' ? static_cast<char16_t>(name[k] + 32) : name[k];
      same = c == keyword[k];
    }
    if (same) return false;
  }
  blanks();
  if (i >= text.size() || text[i] != u'=') return false;
  ++i;
  blanks();
  if (i >= text.size() || text[i] != u'\'') return false;
  ++i;
  value.clear();
  for (;;) {
    if (i >= text.size()) return false;
    if (text[i] == u'\'') {
      if (i + 1 < text.size() && text[i + 1] == u'\'') {
        value += u'\'';
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    value += text[i++];
  }
  blanks();
  return i == text.size();
}

}  // namespace

bool RecordsetCore::FindIndexedText(const std::u16string& criteria) {
  std::u16string_view name;
  std::u16string value;
  if (!ReadEqualText(criteria, name, value)) return false;
  const int32_t column = ColumnIndex(name);
  if (column < 0 || static_cast<size_t>(column) >= indexes.size()) return false;
  const ValueIndex* index = indexes[static_cast<size_t>(column)].get();
  if (!index || !IsTextType(rows.columns[static_cast<size_t>(column)].info.type)) return false;
  if (at == At::Row && !rows.IsVisible(slot)) return false;  // on a deleted row
  BeforeMove();
  const int64_t from = std::max<int64_t>(CurrentRank(), 1);
  if (from > rows.VisibleCount()) {
    at = At::Eof;
    return true;
  }
  const size_t first = rows.SlotAt(from);
  IndexKey key;
  key.kind = IndexKey::Text;
  key.text = ToUtf8(value);
  const auto slots = index->Lookup(key);
  for (auto it = std::lower_bound(slots.begin(), slots.end(), first); it != slots.end(); ++it) {
    if (rows.IsVisible(*it)) {
      at = At::Row;
      slot = *it;
      return true;
    }
  }
  at = At::Eof;
  return true;
}

void RecordsetCore::Find(const std::u16string& criteria, int32_t skip, SearchDirectionEnum direction,
                         const Variant& start) {
  RequireOpen();
  // An equality with a text on an indexed text column, forward from the
  // current row, goes straight to the index: what the general path below
  // does for it, without building a tree for one comparison.
  if (skip == 0 && direction == adSearchForward && (start.IsEmpty() || start.IsNull()) &&
      FindIndexedText(criteria))
    return;
  const criteria::Expression expression = criteria::Expression::Parse(criteria);
  if (!expression.IsSingleComparison())
    Fail(err::InvalidArgument, u"Find takes one comparison (column operator value): '" + criteria +
                                   u"' joins several");
  const criteria::BoundExpression bound = Bind(*this, expression);
  if (direction != adSearchForward && direction != adSearchBackward)
    BadArgument(u"the search direction must be 1 (forward) or -1 (backward)");
  if (skip < 0) BadArgument(u"the number of rows to skip cannot be negative");
  BeforeMove();
  const bool forward = direction == adSearchForward;
  const int64_t count = rows.VisibleCount();

  // The 1-based position where the search begins.
  int64_t from;
  bool current = start.IsEmpty() || start.IsNull();
  int64_t base = 0;
  if (!current) {
    if (!start.IsNumber() && !IsNumeric(start)) BadArgument(u"the start must be a bookmark");
    const double d = start.ToDouble();
    if (d == double{adBookmarkCurrent}) {
      current = true;
    } else if (d == double{adBookmarkFirst}) {
      base = 1;
    } else if (d == double{adBookmarkLast}) {
      base = count;
    } else {
      base = rows.RowsBefore(SlotOfBookmark(start)) + 1;
    }
  }
  if (current && at == At::Row && !rows.IsVisible(slot)) {
    // On a deleted row: the rows around it are the nearest candidates.
    const int64_t before = rows.RowsBefore(slot);
    const int64_t step = std::max<int64_t>(skip, 1);
    from = forward ? before + step : before + 1 - step;
  } else {
    if (current) base = CurrentRank();
    from = forward ? base + skip : base - skip;
  }

  // An equality with a value (not "= Null") on an optimized field uses its index.
  static const criteria::BoundExpression::Resolved kNone{-1, criteria::Op::Like, Variant()};
  const criteria::BoundExpression::Resolved& only =
      bound.Comparisons().empty() ? kNone : bound.Comparisons().front();
  const ValueIndex* index = only.op == criteria::Op::Equal && !only.value.IsNull() &&
                                    only.column >= 0 &&
                                    static_cast<size_t>(only.column) < indexes.size()
                                ? indexes[static_cast<size_t>(only.column)].get()
                                : nullptr;

  // A Like on a text column matches the stored UTF-8 as it lies.
  const criteria::LikePattern* like = bound.SingleLike();
  const Column* likeColumn =
      like && IsTextType(rows.columns[static_cast<size_t>(only.column)].info.type)
          ? &rows.columns[static_cast<size_t>(only.column)]
          : nullptr;
  auto matches = [&](size_t s) {
    if (likeColumn && likeColumn->TagAt(s) == Tag::Text) return like->MatchesUtf8(likeColumn->BytesAt(s));
    return bound.Matches([&](int32_t c) { return ReadCell(rows.columns[static_cast<size_t>(c)], s, settings); });
  };

  if (forward) {
    from = std::max<int64_t>(from, 1);
    if (from > count) {
      at = At::Eof;
      return;
    }
    const size_t first = rows.SlotAt(from);
    if (index) {
      const auto slots = index->Lookup(KeyOf(only.value));
      for (auto it = std::lower_bound(slots.begin(), slots.end(), first); it != slots.end(); ++it)
        if (rows.IsVisible(*it)) {
          at = At::Row;
          slot = *it;
          return;
        }
    } else {
      for (size_t s = first; s < rows.Slots(); ++s) {
        if (!rows.visible[s]) continue;
        if (matches(s)) {
          at = At::Row;
          slot = s;
          return;
        }
      }
    }
    at = At::Eof;
  } else {
    from = std::min<int64_t>(from, count);
    if (from < 1) {
      at = At::Bof;
      return;
    }
    const size_t last = rows.SlotAt(from);
    if (index) {
      const auto slots = index->Lookup(KeyOf(only.value));
      for (auto it = std::upper_bound(slots.begin(), slots.end(), last); it != slots.begin();) {
        --it;
        if (rows.IsVisible(*it)) {
          at = At::Row;
          slot = *it;
          return;
        }
      }
    } else {
      for (size_t s = last + 1; s-- > 0;) {
        if (!rows.visible[s]) continue;
        if (matches(s)) {
          at = At::Row;
          slot = s;
          return;
        }
      }
    }
    at = At::Bof;
  }
}

void RecordsetCore::SetOptimize(int32_t column, bool on) {
  RequireOpen();
  auto& index = indexes[static_cast<size_t>(column)];
  if (!on) {
    index.reset();
    return;
  }
  if (index) return;
  index = std::make_unique<ValueIndex>(rows.columns[static_cast<size_t>(column)], settings);
  index->Build(rows.alive);
}

void RecordsetCore::RebuildIndexes() {
  for (size_t c = 0; c < indexes.size(); ++c) {
    if (!indexes[c]) continue;
    indexes[c]->Rebind(rows.columns[c]);
    indexes[c]->Build(rows.alive);
  }
}

void RecordsetCore::IndexRemove(size_t s) {
  for (auto& index : indexes)
    if (index) index->Remove(static_cast<uint32_t>(s));
}
void RecordsetCore::IndexInsert(size_t s) {
  for (auto& index : indexes)
    if (index) index->Insert(static_cast<uint32_t>(s));
}

}  // namespace sqldb::detail
