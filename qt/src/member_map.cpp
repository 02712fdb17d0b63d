// The table of the member maps: which maps apply to an object's class.
#include "family_maps.h"

namespace sqldb::qt::detail {
namespace {

// Subclasses before their bases, so that the first match is the most specific.
const ClassMap* const kMaps[] = {
    &kCheckBoxMap,
    &kRadioMap,
    &kButtonMap,
    &kLineEditMap,
    &kLabelMap,
    &kComboMap,
    &kListMap,
    &kPlainTextMap,
    &kTextEditMap,
    &kSpinMap,
    &kDoubleSpinMap,
    &kDateMap,
    &kWidgetMap,
    &kObjectMap,
};

}  // namespace

int MapsFor(const QObject& object, const ClassMap** out, int capacity) {
  const QMetaObject* meta = object.metaObject();
  int n = 0;
  for (const ClassMap* map : kMaps) {
    if (n < capacity && meta->inherits(map->meta)) out[n++] = map;
  }
  return n;
}

}  // namespace sqldb::qt::detail
