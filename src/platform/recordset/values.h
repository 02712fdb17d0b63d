// Conversions between stored cells and Variants of a column's type.
#pragma once

#include <string>
#include <string_view>

#include "platform/recordset/storage.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb::detail {

inline constexpr char16_t kSource[] = u"sqldb.Recordset";
[[noreturn]] void Fail(int32_t number, std::u16string description);

bool IsTextType(DataTypeEnum type);        // every character type
bool IsByteMeasured(DataTypeEnum type);    // char and varchar: sizes in code-page bytes
bool IsWideBounded(DataTypeEnum type);     // nchar and nvarchar: sizes in characters
bool IsBinaryType(DataTypeEnum type);

// UTF-8 text of a cell as UTF-16, exactly as FromUtf8 converts it, read
// eight bytes at a time: runs of ASCII widened, two- and three-byte
// sequences (Chinese two at a time) decoded from the word.
std::u16string CellText(std::string_view utf8);
// The same, written into out (its memory used again).
void CellTextInto(std::string_view utf8, std::u16string& out);

// The value of a cell as a Variant of its column's type.
Variant ReadCell(const Column& column, size_t slot, const Settings& settings);
// The same value written into `into`: the text of a text column into the
// text `into` holds, using its memory.
void ReadCellInto(const Column& column, size_t slot, const Settings& settings, Variant& into);
// The value of a cell as the database gave it (integer, double, text,
// bytes), for locating the row in the database.
Variant RawCell(const Column& column, size_t slot);
// The value that finds a cell's row in the database: the raw value, except
// that Booleans and dates are given typed, as the driver binds typed values
// in the database's own form (a date typed only where its text is the plain
// ISO form the driver writes back).
Variant LocateCell(const Column& column, size_t slot, const Settings& settings);
// The same value written into `into`: a text into the text `into` holds,
// using its memory.
void LocateCellInto(const Column& column, size_t slot, const Settings& settings, Variant& into);
// Whether a cell holds a date the driver could not read (RowSink): its
// value cannot be stated in a statement.
bool IsUnreadableDate(const Column& column, size_t slot);
// A value converted to the column's type for assignment (Empty becomes
// Null); failure 13 or 6 as the conversions raise, 3163 when too long.
Variant ConvertForColumn(const drivers::ColumnInfo& info, const Variant& value,
                         const Settings& settings);
// Stores a converted value into a cell.
void WriteCell(Column& column, size_t slot, const Variant& value);
// Appends a converted value as a new cell.
void PushCell(Column& column, const Variant& value);
// Bytes the value takes (text: code-page bytes for char types, UTF-16
// bytes for wide text), -1 for Null.
int32_t ActualSize(const drivers::ColumnInfo& info, const Variant& value, const Settings& settings);

}  // namespace sqldb::detail
