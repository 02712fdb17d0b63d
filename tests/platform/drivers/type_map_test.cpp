/*
 * Checks how declared SQLite column types, and storage classes where a column has no declaration,
 * turn into an ADO-style type code, a defined size, and a precision and scale. The first test pins
 * exact results for a table of spellings. The second compares two readings of the same spelling,
 * so it needs no expected values and can include malformed ones. The last covers the empty
 * declaration and the storage class mapping. The tests share no state and can run in any order.
 */
#include "platform/drivers/sqlite/type_map.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace sqldb::drivers::sqlite {
namespace {

TEST(TypeMapTest, DeclaredTypes) {
  // One row of the table: a declared spelling and the complete result it must give.
  struct Case {
    const char* declared;
    DataTypeEnum type;
    // Holds the declared length for sized text and binary types, as in varchar(10) giving 10, and
    // 2147483647 for the long types. Numeric rows expect 19 whatever their precision.
    int32_t size;
    // The zero defaults are expectations too: a row that omits these members asserts that
    // precision and scale come back as 0. A bare numeric therefore has to spell out its 18 and 0.
    uint8_t precision = 0, scale = 0;
  };
  // Rows near the end guard against matching by substring or prefix: "points" contains "int" and
  // "floating" starts with "float", yet both must map to long wide text.
  const Case cases[] = {
      {"int", adInteger, 4},
      {"INTEGER", adInteger, 4},
      {"smallint", adSmallInt, 2},
      {"tinyint", adUnsignedTinyInt, 1},
      {"bigint", adBigInt, 8},
      {"real", adDouble, 8},  // SQLite stores it as a double
      {"REAL", adDouble, 8},
      {"float4", adDouble, 8},
      {"float", adDouble, 8},
      {"double", adDouble, 8},
      {"double precision", adDouble, 8},
      {"money", adCurrency, 8},
      {"smallmoney", adCurrency, 8},
      {"decimal(10,3)", adNumeric, 19, 10, 3},
      {"numeric( 12 , 2 )", adNumeric, 19, 12, 2},
      {"numeric", adNumeric, 19, 18, 0},
      {"bit", adBoolean, 2},
      {"boolean", adBoolean, 2},
      {"date", adDate, 8},
      {"datetime", adDate, 8},
      {"smalldatetime", adDate, 8},
      {"timestamp", adDate, 8},
      {"char(3)", adChar, 3},
      {"varchar(10)", adVarChar, 10},
      {"VarChar (40)", adVarChar, 40},
      {"text", adLongVarChar, 2147483647},
      {"varchar(max)", adLongVarChar, 2147483647},
      {"nchar(4)", adWChar, 4},
      {"nvarchar(20)", adVarWChar, 20},
      {"ntext", adLongVarWChar, 2147483647},
      {"nvarchar(MAX)", adLongVarWChar, 2147483647},
      {"binary(16)", adBinary, 16},
      {"varbinary(50)", adVarBinary, 50},
      {"image", adLongVarBinary, 2147483647},
      {"blob", adLongVarBinary, 2147483647},
      // Spellings of schemas written for other databases.
      {"INT(11)", adInteger, 4},
      {"int(10) unsigned", adBigInt, 8},  // unsigned: the next wider code holds the range
      {"INTEGER UNSIGNED", adBigInt, 8},
      {"BIGINT UNSIGNED", adBigInt, 8},
      {"bigint(20) unsigned zerofill", adBigInt, 8},
      {"smallint unsigned", adInteger, 4},
      {"tinyint(3) unsigned", adUnsignedTinyInt, 1},
      {"UNSIGNED BIG INT", adBigInt, 8},
      {"mediumint", adInteger, 4},
      {"int2", adSmallInt, 2},
      {"int8", adBigInt, 8},
      {"DOUBLE PRECISION", adDouble, 8},
      {"double  precision", adDouble, 8},
      {"float8", adDouble, 8},
      {"NUMERIC(10,2)", adNumeric, 19, 10, 2},
      {"number(5)", adNumeric, 19, 5, 0},
      {"BOOLEAN", adBoolean, 2},
      {"DATETIME", adDate, 8},
      {"datetime(6)", adDate, 8},
      {"timestamp without time zone", adDate, 8},
      {"VARCHAR(255)", adVarChar, 255},
      {"varchar(10) binary", adVarChar, 10},
      {"character varying(30)", adVarChar, 30},
      {"varchar2(12)", adVarChar, 12},
      {"NVARCHAR", adVarWChar, 255},
      {"NVARCHAR(40)", adVarWChar, 40},
      {"national character varying(9)", adVarWChar, 9},
      {"varying character(30)", adVarWChar, 30},
      {"native character(70)", adWChar, 70},
      {"clob", adLongVarChar, 2147483647},
      {"longtext", adLongVarChar, 2147483647},
      {"nclob", adLongVarWChar, 2147483647},
      {"longblob", adLongVarBinary, 2147483647},
      // Any other name is text, whatever words it contains.
      {"INTEGER_OR_TEXT", adLongVarWChar, 2147483647},
      {"NUMBER_OR_TEXT", adLongVarWChar, 2147483647},
      {"points", adLongVarWChar, 2147483647},
      {"PostCode", adLongVarWChar, 2147483647},
      {"int_or_null(4)", adLongVarWChar, 2147483647},
      {"floating point", adLongVarWChar, 2147483647},
      {"floating", adLongVarWChar, 2147483647},
      {"json", adLongVarWChar, 2147483647},
      {"unsigned", adLongVarWChar, 2147483647},
  };
  for (const Case& c : cases) {
    // Adds the declared spelling to any failure below, since the loop reports the same source
    // lines for every row.
    SCOPED_TRACE(c.declared);
    // Starts false so that the check below passes only if the call sets it. Fallback names such as
    // "json" must set it as well, so true does not mean the name was recognized.
    bool known = false;
    const MappedType m = MapDeclaredType(c.declared, &known);
    EXPECT_TRUE(known);
    EXPECT_EQ(m.type, c.type);
    EXPECT_EQ(m.definedSize, c.size);
    EXPECT_EQ(m.precision, c.precision);
    EXPECT_EQ(m.scale, c.scale);
  }
}

// A type of one word is read on a short path; a blank in front sends the
// same type down the general one, which must say the same.
TEST(TypeMapTest, OneWordTypesReadAsTheGeneralRuleReadsThem) {
  // Besides ordinary types, the list holds modifiers standing alone, empty or unclosed
  // parentheses, and odd arguments such as varchar(-1). For these only agreement between the two
  // readings is required, not a particular result.
  const char* const declared[] = {
      "int", "INTEGER", "Int(11)", "int4", "serial", "smallint", "int2", "tinyint", "bigint", "int8",
      "real", "FLOAT", "double", "float8", "decimal(10,3)", "NUMERIC(12,2)", "numeric(40,50)", "numeric(12)",
      "numeric", "dec(5,1)", "number", "money", "bit", "boolean", "bool", "date", "datetime", "timestamp",
      "datetime2", "char", "char(3)", "character(2)", "varchar", "varchar(8)", "VARCHAR(MAX)", "varchar2(5)",
      "varchar(0)", "varchar(-1)", "varchar(x)", "varchar()", "text", "clob", "nchar(4)", "nvarchar(40)",
      "NVARCHAR(max)", "ntext", "binary", "binary(16)", "varbinary(8)", "varbinary(max)", "image", "blob",
      "bytea", "unsigned", "signed", "zerofill", "ascii", "unicode", "with", "without", "(10)", "()", "x(",
      "int(", "postcode", "integer_or_text", "varchar(10", "numeric(1,2,3)", "money(4)",
  };
  for (const char* d : declared) {
    bool oneWordKnown = false, generalKnown = false;
    const MappedType oneWord = MapDeclaredType(d, &oneWordKnown);
    // The leading blank is the sole difference between the two inputs, so a mismatch below points
    // to the paths diverging, or to the blank itself affecting the result.
    const MappedType general = MapDeclaredType(std::string(" ") + d, &generalKnown);
    EXPECT_EQ(oneWord.type, general.type) << d;
    EXPECT_EQ(oneWord.definedSize, general.definedSize) << d;
    EXPECT_EQ(oneWord.precision, general.precision) << d;
    EXPECT_EQ(oneWord.scale, general.scale) << d;
    EXPECT_EQ(oneWordKnown, generalKnown) << d;
  }
}

// An empty declaration must be reported as not known, which tells it apart from an unfamiliar
// name; the type is then taken from the storage class of a value.
TEST(TypeMapTest, ExpressionColumnsGoByStorageClass) {
  // Starts true, the reverse of the other tests, so that the check proves the call cleared it.
  bool known = true;
  MapDeclaredType("", &known);
  EXPECT_FALSE(known);
  EXPECT_EQ(MapStorageClass(SQLITE_INTEGER).type, adInteger);
  EXPECT_EQ(MapStorageClass(SQLITE_FLOAT).type, adDouble);
  EXPECT_EQ(MapStorageClass(SQLITE_TEXT).type, adVarWChar);
  // The same 255 that a bare NVARCHAR gets in the table above.
  EXPECT_EQ(MapStorageClass(SQLITE_TEXT).definedSize, 255);
  // A null value says nothing about its column's type, so it is expected to share the text
  // mapping.
  EXPECT_EQ(MapStorageClass(SQLITE_NULL).type, adVarWChar);
}

}  // namespace
}  // namespace sqldb::drivers::sqlite
