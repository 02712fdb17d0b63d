// What each bound control held right after the object last put the current
// row into the controls: one more column of the binding table.
//
// Every operation that puts values into the bound controls for the current
// row (Show, ClearRelative, the column defaults) ends by recording, for
// every binding, what its control then holds (clsSQLDB::RememberShown). A
// control that still reads the same has not been touched by the user, and
// WriteIn leaves its field alone when it changes an existing row; the host
// asks the same question through clsSQLDB::ChangedFields.
//
// What is recorded is what WriteIn reads as the binding's value, as the
// control holds it after all the puts, not what was put: a control may hold
// a value in its own form (a number put into a text box reads back as text,
// a date edit keeps no time of day), and the comparison is exact (same type,
// same value). Reading every control back costs a copy of every value, so
// Show stages what it put into the member WriteIn reads (Stage); Record asks
// the control whether it holds exactly that (Control::Holds, which compares
// in place) and keeps the staged value, and reads the control back only when
// it does not.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "sqldb/control.h"
#include "sqldb/recordset.h"
#include "sqldb/variant.h"

namespace sqldb::detail {

// What WriteIn reads from a control bound with binding kind `kind` as the
// binding's value: the kind's member (Text, Caption, Picture, Value,
// uservalue, ListIndex or zebValue), Value and Index for an option member,
// nothing for a kind outside 0 to 9. Nothing when a member cannot be read.
// (The default member, which WriteIn reads only to test for Null, is left
// out: reading it too would double the price of every Show.)
struct ControlReading {
  Variant first;
  Variant second;  // the Index of an option member
  friend bool operator==(const ControlReading&, const ControlReading&) = default;
};
std::optional<ControlReading> ReadForWrite(Control& control, int16_t kind);

class ShownValues {
 public:
  // Drops what was recorded and starts a record for the current-row record
  // set `row`.
  void Begin(const RecordsetRef& row);
  // Notes that `put` was put into `member` (a name with static storage, as
  // a literal has) of binding i's control: Record's
  // first guess at what the control holds, taken (moved) by the next Record
  // of binding i whether it is right or not.
  void Stage(size_t i, std::u16string_view member, Variant&& put);
  // The same without a move: the value binding i's next Stage would take,
  // to be filled in place (it holds what was recorded the time before
  // last, so that a text filled into it uses that text's memory), then
  // staged for `member` by StageFilled.
  Variant& StageBuffer(size_t i);
  // Binding i's own place to read its field's value into, kept with its
  // memory from one Show to the next.
  Variant& ValueBuffer(size_t i);
  void StageFilled(size_t i, std::u16string_view member);
  // Records what the control of binding i (bound with `kind`) holds now.
  void Record(size_t i, const ControlRef& control, int16_t kind);
  // True when binding i was recorded for `row` with this control and kind,
  // and the control still reads exactly the same.
  bool Untouched(size_t i, const RecordsetRef& row, const ControlRef& control, int16_t kind) const;

 private:
  struct Entry {
    std::weak_ptr<Control> control;
    const Control* controlAddress = nullptr;  // to skip reassigning the same control
    int16_t kind = 0;
    bool recorded = false;  // by the last Begin's Record
    std::optional<ControlReading> reading;
    std::u16string_view stagedMember;  // empty: nothing staged
    Variant staged;
    Variant value;  // ValueBuffer
  };
  // Weak: a row fetched anew is another record set, and a freed one never
  // matches, even when a new one takes its address.
  std::weak_ptr<Recordset> row_;
  std::vector<Entry> entries_;
};

}  // namespace sqldb::detail
