// libFuzzer target for the readers of declared column defaults: the ODBC
// driver's (the COLUMN_DEF texts of SQL Server, PostgreSQL, MariaDB and
// other servers) and the SQLite driver's, which reads the default text SQLite
// keeps for a column.
//
// The input is UTF-8. Every dialect reads it as a COLUMN_DEF. Then, unless
// it holds a ';' (one statement only), it is declared as the default of a
// column of an in-memory SQLite table: when SQLite accepts it, the default
// the driver reads must be the value SQLite stores for a row that takes
// it, or an expression. A sqldb::Failure is a fine outcome; anything else
// escaping is a bug.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/drivers/driver.h"
#if SQLDB_WITH_ODBC
#include "platform/drivers/odbc/odbc_dialect.h"
#endif

namespace {

using namespace sqldb;
using namespace sqldb::drivers;

class FirstValue : public RowSink {
 public:
  void Columns(std::vector<ColumnInfo>) override {}
  void Null(size_t) override { value = Variant::Null(); }
  void Integer(size_t, int64_t v) override { value = Variant(v); }
  void Real(size_t, double v) override { value = Variant(v); }
  void Text(size_t, std::string_view utf8) override { value = Variant(FromUtf8(utf8)); }
  void Text16(size_t, std::u16string_view utf16) override { value = Variant(utf16); }
  void Blob(size_t, const void*, size_t) override { blob = true; }
  void EndRow() override {}
  Variant value;
  bool blob = false;
};

bool SameValue(const Variant& declared, const Variant& stored) {
  if (declared.IsNull() || stored.IsNull()) return declared.IsNull() && stored.IsNull();
  if (declared.IsText() || stored.IsText()) return declared.IsText() && stored.IsText() && declared.Text() == stored.Text();
  const double a = declared.Type() == VarType::Boolean ? (declared.ToBoolean() ? 1.0 : 0.0) : declared.ToDouble();
  const double b = stored.ToDouble();
  // SQLite's own reading of a long decimal may be a unit in the last place
  // off the correctly rounded one.
  return a == b || (a != a && b != b) || std::fabs(a - b) <= 4e-16 * std::fabs(a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::u16string text = FromUtf8(input);

#if SQLDB_WITH_ODBC
  for (odbc::Dialect dialect :
       {odbc::Dialect::SqlServer, odbc::Dialect::PostgreSQL, odbc::Dialect::MariaDB, odbc::Dialect::Other}) {
    try {
      const odbc::ParsedDefault parsed = odbc::ParseColumnDefault(dialect, std::u16string_view(text));
      if (!parsed.value.IsEmpty() && !parsed.expression.empty()) std::abort();  // one or the other
    } catch (const Failure&) {
    }
  }
#endif

  if (input.find(';') != std::string_view::npos || input.find('\0') != std::string_view::npos) return 0;
  static std::unique_ptr<Driver> db = OpenDriver(u"Data Source=:memory:", Settings{});
  try {
    db->Execute(u"DROP TABLE IF EXISTS T", {});
    db->Execute(u"CREATE TABLE T(id INTEGER PRIMARY KEY, c DEFAULT " + text + u")", {});
  } catch (const Failure&) {
    return 0;  // SQLite does not take it as a default
  }
  TableSchema schema;
  try {
    schema = db->DescribeTable(u"T");
  } catch (const Failure&) {
    std::abort();  // the table was just made
  }
  // The text may go on to declare more columns ("1, d"): c is the second.
  if (schema.columns.size() < 2 || schema.columns[1].name != u"c") std::abort();
  const TableColumn& c = schema.columns[1];
  if (!c.defaultValue.IsEmpty() && !c.defaultExpression.empty()) std::abort();
  if (c.defaultValue.IsEmpty()) return 0;  // an expression: nothing to compare
  FirstValue stored;
  try {
    db->Execute(u"INSERT INTO T(id) VALUES(1)", {});
    db->Query(u"SELECT c FROM T", stored);
  } catch (const Failure&) {
    return 0;  // a default SQLite cannot evaluate
  }
  if (!stored.blob && !SameValue(c.defaultValue, stored.value)) std::abort();
  return 0;
}
