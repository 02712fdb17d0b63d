// Checks while typing: a line edit bound to a column takes only what the
// column can hold, so that a save is not refused for a value the user could
// have been stopped from typing.
//
//   integer columns       digits and a leading sign, within the type's range
//   decimal(p, s)         a decimal number with at most p - s digits before
//                         the point and s after it ("1,234" is refused: the
//                         object reads no thousands separators)
//   float, real, money    a decimal number (an exponent for float and real)
//   date, date-time       a date in the settings' date format (yyyy-mm-dd by
//                         default; a day the month does not have is refused),
//                         for a date-time optionally followed by hh:nn[:ss]
//   char, varchar         at most the column's size in bytes of the settings'
//                         code page (a Chinese character takes two in 950);
//                         a size in characters is the line edit's MaxLength
//
// A blank text is always taken (it saves as the column's empty value).
// While typing, a partial value ("-", "12.", "2024-02") is taken; the value
// is complete when the user saves. A text a program puts is never refused or
// cut: the check applies to what the user types.
//
// The checks are cheap (a scan of the text, no locale or pattern): a line
// edit runs its validator on every text put, and Show puts one per move.
#pragma once

#include <QString>
#include <QValidator>

#include "sqldb/recordset.h"
#include "sqldb/settings.h"

class QLineEdit;

namespace sqldb::qt {

// What a column takes, as a sentence part for a message:
// 「信用額度」 + Requirement(field) gives 「信用額度」必須是數字 (最多 10 位整數、2 位小數).
// Empty for a column with no rule to state.
QString Requirement(const Field& field, const Settings& settings = DefaultSettings());

// The validator of a column, or nullptr where it has nothing to check (a
// text column sized in characters, a picture). parent owns it.
QValidator* MakeColumnValidator(const Field& field, const Settings& settings, QObject* parent);

// Installs the column's validator on edit (replacing one installed here
// before; a validator of the host's own is kept). Returns whether one was
// installed.
bool CheckInput(QLineEdit* edit, const Field& field, const Settings& settings = DefaultSettings());

}  // namespace sqldb::qt
