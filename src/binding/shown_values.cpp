#include "binding/shown_values.h"

namespace sqldb::detail {

std::optional<std::vector<Variant>> ReadForWrite(Control& control, int16_t kind) {
  std::vector<Variant> reading;
  try {
    reading.push_back(control.GetDefault());
    switch (kind) {
      case 0:
      case 1: reading.push_back(control.Get(u"Text")); break;
      case 2: reading.push_back(control.Get(u"Caption")); break;
      case 3: reading.push_back(control.Get(u"Picture")); break;
      case 4:
      case 6: reading.push_back(control.Get(u"Value")); break;
      case 5: reading.push_back(control.Get(u"uservalue")); break;
      case 7:
        reading.push_back(control.Get(u"Value"));
        reading.push_back(control.Get(u"Index"));
        break;
      case 8: reading.push_back(control.Get(u"ListIndex")); break;
      case 9: reading.push_back(control.Get(u"zebValue")); break;
      default: break;
    }
  } catch (const Failure&) {
    return std::nullopt;
  }
  return reading;
}

void ShownValues::Begin(const RecordsetRef& row) {
  row_ = row;
  entries_.clear();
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
  const std::optional<std::vector<Variant>> now = ReadForWrite(*control, kind);
  return now && *now == *entry.reading;
}

}  // namespace sqldb::detail
