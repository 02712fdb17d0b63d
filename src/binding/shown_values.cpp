#include "binding/shown_values.h"

#include <utility>

namespace sqldb::detail {

namespace {
// The one member WriteIn reads for a kind; empty where it reads two (an
// option member) or an object (Picture), which are always read back.
std::u16string_view SingleMember(int16_t kind) {
  switch (kind) {
    case 0:
    case 1: return u"Text";
    case 2: return u"Caption";
    case 4:
    case 6: return u"Value";
    case 5: return u"uservalue";
    case 8: return u"ListIndex";
    case 9: return u"zebValue";
    default: return {};
  }
}
}  // namespace

std::optional<ControlReading> ReadForWrite(Control& control, int16_t kind) {
  ControlReading reading;
  try {
    switch (kind) {
      case 0:
      case 1: reading.first = control.Get(u"Text"); break;
      case 2: reading.first = control.Get(u"Caption"); break;
      case 3: reading.first = control.Get(u"Picture"); break;
      case 4:
      case 6: reading.first = control.Get(u"Value"); break;
      case 5: reading.first = control.Get(u"uservalue"); break;
      case 7:
        reading.first = control.Get(u"Value");
        reading.second = control.Get(u"Index");
        break;
      case 8: reading.first = control.Get(u"ListIndex"); break;
      case 9: reading.first = control.Get(u"zebValue"); break;
      default: break;
    }
  } catch (const Failure&) {
    return std::nullopt;
  }
  return reading;
}

void ShownValues::Begin(const RecordsetRef& row) {
  row_ = row;
  // Record overwrites the entries in place (keeping their storage); until
  // then none counts, so that nothing is kept of a binding that is gone.
  for (Entry& entry : entries_) entry.recorded = false;
}

void ShownValues::Stage(size_t i, std::u16string_view member, Variant&& put) {
  if (entries_.size() <= i) entries_.resize(i + 1);
  Entry& entry = entries_[i];
  entry.stagedMember = member;
  entry.staged = std::move(put);
}

Variant& ShownValues::StageBuffer(size_t i) {
  if (entries_.size() <= i) entries_.resize(i + 1);
  return entries_[i].staged;
}

Variant& ShownValues::ValueBuffer(size_t i) {
  if (entries_.size() <= i) entries_.resize(i + 1);
  return entries_[i].value;
}

void ShownValues::StageFilled(size_t i, std::u16string_view member) {
  if (entries_.size() <= i) entries_.resize(i + 1);
  entries_[i].stagedMember = member;
}

void ShownValues::Record(size_t i, const ControlRef& control, int16_t kind) {
  if (entries_.size() <= i) entries_.resize(i + 1);
  Entry& entry = entries_[i];
  if (entry.controlAddress != control.get() || entry.control.expired()) {
    entry.control = control;
    entry.controlAddress = control.get();
  }
  entry.kind = kind;
  entry.recorded = true;
  const std::u16string_view staged = std::exchange(entry.stagedMember, {});
  const std::u16string_view single = SingleMember(kind);
  // (The same literal mostly: its address settles it.)
  const bool sameMember = !staged.empty() && staged.size() == single.size() &&
                          (staged.data() == single.data() || staged == single);
  if (control && sameMember && control->Holds(staged, entry.staged)) {
    if (!entry.reading) entry.reading.emplace();
    // Swapped, not moved: the staged value keeps the memory of the one it
    // replaces for the next StageBuffer.
    swap(entry.reading->first, entry.staged);
    if (!entry.reading->second.IsEmpty()) entry.reading->second = Variant();
    return;
  }
  entry.reading = control ? ReadForWrite(*control, kind) : std::nullopt;
}

bool ShownValues::Untouched(size_t i, const RecordsetRef& row, const ControlRef& control,
                            int16_t kind) const {
  if (!row || !control || row_.lock() != row || i >= entries_.size()) return false;
  const Entry& entry = entries_[i];
  if (!entry.recorded || !entry.reading || entry.kind != kind || entry.control.lock() != control) return false;
  const std::optional<ControlReading> now = ReadForWrite(*control, kind);
  return now && *now == *entry.reading;
}

}  // namespace sqldb::detail
