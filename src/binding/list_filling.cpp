// Filling the bound list controls with the values their fields take.
#include <optional>
#include <vector>

#include "binding/shown_values.h"
#include "core/error_codes.h"
#include "core/text.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {

// The list record set of the control being filled: opening the next one
// closes the previous one, and the last is closed however the call ends.
class ListRecordset {
 public:
  ~ListRecordset() { Close(); }
  Recordset& Open(const std::u16string& statement, const ConnectionRef& connection) {
    Close();
    recordset_ = std::make_shared<Recordset>();
    recordset_->CursorLocation(adUseClient);
    recordset_->Open(statement, connection, adOpenStatic, adLockUnspecified, adCmdText);
    return *recordset_;
  }

 private:
  void Close() {
    try {
      if (recordset_ && recordset_->State() == adStateOpen) recordset_->Close();
    } catch (const Failure&) {
    }
    recordset_.reset();
  }
  RecordsetRef recordset_;
};

}  // namespace

std::u16string clsSQLDB::ListStatement(const std::u16string& sFieldName) const {
  // The words are found anywhere in the source, inside names too, as the
  // statement's own clauses are; positions count from 1, 0 for none.
  auto at = [&](std::u16string_view word) -> size_t {
    const size_t p = text::FindIgnoreCase(sRecordSource, word);
    return p == std::u16string::npos ? 0 : p + 1;
  };
  const size_t pS = at(u"Select "), pF = at(u"From "), pW = at(u"Where "), pO = at(u"Order By ");
  auto from = [&](size_t position, size_t count = std::u16string::npos) {
    const size_t start = position - 1;
    return start > sRecordSource.size() ? std::u16string() : sRecordSource.substr(start, count);
  };
  std::u16string statement;
  if (pS > 0) statement += from(pS, 7) + Current().GetField(Variant(sFieldName)).Name() + u" ";
  if (pF > 0) statement += from(pF, 5);
  if (pW > 0) {
    if (pW < pF + 5) {
      throw Failure(err::InvalidProcedureCall, u"sqldb.clsSQLDB",
                    u"Invalid procedure call or argument (\"Where \" comes before the table)");
    }
    statement += from(pF + 5, pW - pF - 5);
    if (pO > 0) statement += from(pO);
  } else {
    statement += from(pF + 5);
  }
  return statement;
}

bool clsSQLDB::ReAddItem() {
  if (!bDataChanged) {
    RecoverState();
    return true;
  }
  // A binding that still shows what the object put there for the current
  // row is recorded again once the lists are refilled, however the call
  // ends: a refill is not the user's edit, and an untouched save writes
  // nothing of it. (Asked before any list is emptied: a control may be
  // bound twice.)
  const auto count = static_cast<size_t>(iBoundCount);
  std::vector<bool> untouched(count);
  for (size_t i = 0; i < count; ++i) untouched[i] = IsUntouched(static_cast<int32_t>(i));
  struct RecordAgain {
    clsSQLDB& self;
    const std::vector<bool>& untouched;
    ~RecordAgain() {
      for (size_t i = 0; i < untouched.size(); ++i) {
        if (untouched[i]) self.shown_->Record(i, self.oBoundControl[i], self.iBoundType[i]);
      }
    }
  } recordAgain{*this, untouched};
  ListRecordset list;
  for (int32_t i = 0; i < iBoundCount; ++i) {
    const std::u16string& fieldName = sBoundField[static_cast<size_t>(i)];
    // A list position indexes the host's own items: they are neither
    // emptied nor replaced by the values of the field.
    if (iBoundType[static_cast<size_t>(i)] == 8) continue;
    // What the control shows, read before the probe empties a list (a list
    // box shows no text once its items are gone); nothing for a control
    // without a Text, which the probe then tells apart.
    std::optional<std::u16string> shown;
    Control* control = nullptr;
    try {
      control = &BoundControl(i);
      shown = control->Get(u"Text").ToText(settings_);
    } catch (const Failure&) {
    }
    // Which controls are lists is found out by trying: a list accepts Clear.
    try {
      if (!control) continue;
      control->Call(u"Clear", {});
    } catch (const Failure&) {
      continue;
    }
    Control& c = *control;
    std::u16string saved;
    try {
      saved = shown ? std::move(*shown) : c.Get(u"Text").ToText(settings_);
    } catch (const Failure& failure) {
      SetFieldError(kListTextNotRead, u"", failure, fieldName);
      return false;
    }
    Recordset* rs = nullptr;
    try {
      const std::u16string statement = ListStatement(fieldName);
      rs = &list.Open(statement, cnSource);
      rs->MoveLast();
      rs->MoveFirst();
    } catch (const Failure& failure) {
      SetFieldError(kFailed, u"", failure, fieldName);
      return false;
    }
    try {
      c.Call(u"Clear", {});
      const int16_t n = Variant(rs->RecordCount()).ToInteger();
      const Field value = rs->GetField(Variant(int32_t{0}));
      std::vector<Variant> item(1);  // one argument vector for every call
      for (int16_t row = 0; row < n; ++row) {
        item[0] = value.Value();
        if (!item[0].IsNull()) c.Call(u"AddItem", item);
        rs->MoveNext();
      }
      // The text it showed, which selects the same value among the new
      // items.
      c.Put(u"Text", Variant(saved));
    } catch (const Failure& failure) {
      std::u16string name;
      try {
        name = c.Get(u"Name").ToText(settings_);
      } catch (const Failure&) {
      }
      SetFieldError(kListNotFilled, ListNotFilledMessage(name, failure), failure, fieldName);
      return false;
    }
  }
  RecoverState();
  bDataChanged = false;
  return true;
}

}  // namespace sqldb
