// Reading keys of the key list by position without moving the form: what a
// grid beside the form needs to fetch the rows it shows.
#include <optional>

#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {

// Where a record set stands, and putting it back there. The key list is read
// by moving its cursor; the form never sees it away from its row.
class StandingPlace {
 public:
  explicit StandingPlace(Recordset& rs) : rs_(rs) {
    if (rs.IsBOF() && rs.IsEOF()) {
      place_ = Place::Nowhere;
    } else if (rs.IsBOF()) {
      place_ = Place::Bof;
    } else if (rs.IsEOF()) {
      place_ = Place::Eof;
    } else {
      bookmark_ = rs.Bookmark();  // fails on a deleted row: then nothing is read
      place_ = Place::Row;
    }
  }
  StandingPlace(const StandingPlace&) = delete;
  StandingPlace& operator=(const StandingPlace&) = delete;
  ~StandingPlace() noexcept {
    try {
      switch (place_) {
        case Place::Row:
          rs_.Bookmark(*bookmark_);
          break;
        case Place::Bof:
          rs_.MoveFirst();
          rs_.MovePrevious();
          break;
        case Place::Eof:
          rs_.MoveLast();
          rs_.MoveNext();
          break;
        case Place::Nowhere:
          break;
      }
    } catch (const Failure&) {
      // Only a record set closed under the read gets here; it has no row.
    }
  }

 private:
  enum class Place { Nowhere, Bof, Eof, Row };
  Recordset& rs_;
  Place place_ = Place::Nowhere;
  std::optional<Variant> bookmark_;
};

}  // namespace

int32_t clsSQLDB::GetKeysAt(int32_t lFirst, int32_t lCount, Variant& vKeys) const {
  vKeys = Variant(std::vector<Variant>{});
  if (!rsKeys) return 0;
  Recordset& keys = *rsKeys;
  const int32_t count = keys.RecordCount();
  const int32_t upper = vIDName.UBound();
  // Inside a save the key list may hold a pending row, which a move would
  // store: nothing is read then (no save leaves one behind).
  if (lFirst < 1 || lFirst > count || lCount <= 0 || upper < 0 || keys.EditMode() != adEditNone)
    return count;
  std::vector<Field> fields;
  for (int32_t i = 0; i <= upper; ++i) fields.push_back(keys.GetField(vIDName.At(i)));
  const int32_t last = lCount > count - lFirst ? count : lFirst + lCount - 1;
  std::vector<Variant> rows;
  rows.reserve(static_cast<size_t>(last - lFirst + 1));
  {
    const StandingPlace place(keys);
    keys.AbsolutePosition(lFirst);
    for (int32_t position = lFirst; position <= last; ++position) {
      if (position > lFirst) keys.MoveNext();
      std::vector<Variant> key;
      key.reserve(fields.size());
      // As the database holds it: bound as a parameter, it finds its row.
      for (const Field& field : fields) key.push_back(field.StoredValue());
      rows.emplace_back(std::move(key));
    }
  }
  vKeys = Variant(std::move(rows));
  return count;
}

}  // namespace sqldb
