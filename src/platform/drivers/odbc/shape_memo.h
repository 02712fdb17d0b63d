// Recognises the next current-row statement by comparison with the last one.
//
// A form fetches its current row with the same statement for every key, only
// the quoted texts of the Where clause changing. The driver keeps that shape
// prepared; this memo remembers the cut of the last statement that ran
// through it, so that the next one is matched in the UTF-16 it arrives in
// instead of being converted to UTF-8 and tokenized whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/drivers/dialect.h"

namespace sqldb::drivers::odbc {

class TextShapeMemo {
 public:
  // sql (UTF-8) as dialect::ShapeQuery shaped it with textOnly; every
  // literal of shaped is a quoted text.
  void Remember(std::string_view sql, const dialect::ShapedQuery& shaped);
  void Forget() { pieces_.clear(); }

  // True, with the unescaped texts of sql's literals in texts, when sql is
  // the remembered statement with other texts in the literals' places: the
  // text around them the same, each literal one closed quoted text ('' for a
  // quote). Such a statement reads exactly as the remembered one, so
  // ShapeQuery would give it the same shape with these texts. A literal
  // holding half of a surrogate pair does not match: the shaper reads it
  // through UTF-8, where it becomes U+FFFD.
  bool Match(std::u16string_view sql, std::vector<std::u16string>& texts) const;

 private:
  std::vector<std::u16string> pieces_;  // before, between and after the literals
};

}  // namespace sqldb::drivers::odbc
