// Test access to the object's private state and operations.
#pragma once

#include "sqldb/clsSQLDB.h"

namespace sqldb {

class clsSQLDBTestPeer {
 public:
  explicit clsSQLDBTestPeer(clsSQLDB& object) : o_(object) {}
  void SetError(int16_t code, const std::u16string& text) { o_.SetError(code, text); }
  void SetError(int16_t code, const std::u16string& text, const Failure& f) { o_.SetError(code, text, f); }
  void SetExtra(const std::u16string& where, const std::u16string& order) {
    o_.sExtraWhere = where;
    o_.sExtraOrder = order;
  }
  std::u16string LeftBytes(const std::u16string& text, int16_t max) { return o_.LeftBytes(text, max); }
  RecordsetRef Keys() { return o_.rsKeys; }
  static std::u16string StripDefault(const std::u16string& value, const std::u16string& quote) {
    return clsSQLDB::StripDefault(value, quote);
  }
  // Drops the current-row record set, as a failed open leaves it.
  void DropCurrent() { o_.rsCurrent.reset(); }
  clsSQLDB& Object() { return o_; }

 private:
  clsSQLDB& o_;
};

}  // namespace sqldb
