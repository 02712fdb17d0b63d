// Keys the user entered that no statement can carry.
#include "core/error_codes.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {

// U+0000 ends a statement on SQLite and has no place in PostgreSQL text; a
// surrogate without its partner is no character at all.
bool HasUnwritableUnit(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\0') return true;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return true;
  }
  return false;
}

}  // namespace

bool clsSQLDB::RefuseUnwritableKey(bool bIsNew) {
  const int32_t upper = vIDName.UBound();
  for (int32_t i = 0; i <= upper; ++i) {
    const std::u16string name = vIDName.At(i).ToText(settings_);
    const std::u16string entered = GetTempString(name);
    if (!HasUnwritableUnit(entered)) continue;
    // A stored key that the row already has (SQLite keeps U+0000) can still
    // be saved under: the user did not type it.
    if (!bIsNew && rsKeys && !rsKeys->IsBOF() && !rsKeys->IsEOF()) {
      const Variant stored = rsKeys->GetField(Variant(name)).Value();
      if (stored.IsText() && stored.Text() == entered) continue;
    }
    SetError(kUnwritableKey, UnwritableKeyMessage(name));
    return true;
  }
  return false;
}

}  // namespace sqldb
