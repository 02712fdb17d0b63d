// Numbers and dates kept as text (as ODBC drivers give decimals and dates)
// read as the column's type: the same value whether the text is read from
// its bytes or converted through a text Variant as any other text is; a
// numeric or decimal column's text as a Decimal of every digit.
#include <gtest/gtest.h>

#include <string>

#include "platform/recordset/values.h"
#include "support/variant_print.h"

namespace sqldb::detail {
namespace {

Variant Read(DataTypeEnum type, const std::string& text) {
  Column column;
  column.info.type = type;
  column.PushBytes(text, Tag::Text);
  return ReadCell(column, 0, DefaultSettings());
}

TEST(CellValueTest, DecimalTextsReadAsTheirTextVariantConverts) {
  const std::string texts[] = {"0", "-0", "7", "007", "1421.57", "-1421.57", "12345678901234567890.1234",
                               "0.1", "-0.0001", "3.14159265358979323846264338327950288", "5.", ".5", "-", "-.5",
                               "1e3", "1E-3", " 12", "12 ", "+12", "1,000", "NaN", "Infinity", "12x", "",
                               "1.2.3", "--1", std::string(400, '9'), "0." + std::string(400, '0') + "1"};
  for (const DataTypeEnum type : {adNumeric, adDecimal, adDouble}) {
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      const Variant asText(FromUtf8(text));
      Variant expected = asText;
      try {
        expected = type == adDouble ? Variant(asText.ToDouble()) : asText.ToDecimal();
      } catch (const Failure&) {
        // kept as text
      }
      EXPECT_EQ(Read(type, text), expected);
    }
  }
}

TEST(CellValueTest, DateTextsReadAsDates) {
  struct Case {
    std::string text;
    Variant expected;
  } cases[] = {
      {"2000-01-01", Variant(DateValue{36526})},
      {"2020-01-01 08:00:17", Variant(DateValue{43831 + (8 * 3600 + 17) / 86400.0})},
      {"1899-12-30", Variant(DateValue{0})},
      {"not a date", Variant(u"not a date")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Read(adDBTimeStamp, c.text), c.expected);
    EXPECT_EQ(Read(adDate, c.text), c.expected);
  }
}

}  // namespace
}  // namespace sqldb::detail
