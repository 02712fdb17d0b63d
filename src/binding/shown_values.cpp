#include "binding/shown_values.h"

namespace sqldb::detail {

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
  // The entries are overwritten by Record; those past the bindings are
  // dropped so that nothing is kept of a binding that is gone.
  for (Entry& entry : entries_) entry.reading.reset();
}

void ShownValues::Record(size_t i, const ControlRef& control, int16_t kind) {
  if (entries_.size() <= i) entries_.resize(i + 1);
  Entry& entry = entries_[i];
  entry.control = control;
  entry.kind = kind;
  entry.reading = control ? ReadForWrite(*control, kind) : std::nullopt;
}

bool ShownValues::Untouched(size_t i, const RecordsetRef& row, const ControlRef& control,
                            int16_t kind) const {
  if (!row || !control || row_.lock() != row || i >= entries_.size()) return false;
  const Entry& entry = entries_[i];
  if (!entry.reading || entry.kind != kind || entry.control.lock() != control) return false;
  const std::optional<ControlReading> now = ReadForWrite(*control, kind);
  return now && *now == *entry.reading;
}

}  // namespace sqldb::detail
