#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "sqldb/failure.h"
#include "sqldb/variant.h"

namespace sqldb {
namespace {

int FailureNumber(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.Number();
  }
  return 0;
}

TEST(VariantText, StandardForms) {
  struct Case {
    Variant value;
    std::u16string text;
  } cases[] = {
      {Variant(), u""},
      {Variant(int16_t{-5}), u"-5"},
      {Variant(int32_t{42}), u"42"},
      {Variant(int64_t{9007199254740993}), u"9007199254740993"},
      {Variant(uint8_t{255}), u"255"},
      {Variant(0.1), u"0.1"},
      {Variant(1.0 / 3), u"0.3333333333333333"},
      {Variant(2.5), u"2.5"},
      {Variant(-0.0), u"0"},
      {Variant(1e20), u"1E+20"},
      {Variant(0.1f), u"0.1"},
      {Variant(true), u"True"},
      {Variant(false), u"False"},
      {Variant(CurrencyValue{125000}), u"12.5"},
      {Variant(CurrencyValue{-30000}), u"-3"},
      {Variant(DateValue{DateSerialFromParts(2024, 1, 15)}), u"2024-01-15"},
      {Variant(DateValue{DateSerialFromParts(2024, 1, 15, 13, 5, 9)}), u"2024-01-15 13:05:09"},
      {Variant(DateValue{DateSerialFromParts(100, 1, 2, 23, 59, 59)}), u"0100-01-02 23:59:59"},
      {Variant(DateValue{DateSerialFromParts(9999, 12, 31)}), u"9999-12-31"},
      {Variant(CurrencyValue{12345}), u"1.2345"},
      {Variant(CurrencyValue{10001}), u"1.0001"},
      {Variant(CurrencyValue{-1}), u"-0.0001"},
      {Variant(CurrencyValue{INT64_MIN}), u"-922337203685477.5808"},
      {Variant(int64_t{INT64_MIN}), u"-9223372036854775808"},
      {Variant(int16_t{-7}), u"-7"},
      {Variant(u"  abc "), u"  abc "},
      {Variant(std::numeric_limits<double>::infinity()), u"Infinity"},
      {Variant(std::nan("")), u"NaN"},
      {Variant(-2.5e-7), u"-2.5E-07"},
      {Variant(3.25f), u"3.25"},
  };
  // ToText(into) writes the same text over whatever into held.
  std::u16string into = u"a longer text that was there before";
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.ToText(), c.text) << ToUtf8(c.text);
    c.value.ToText(into);
    EXPECT_EQ(into, c.text) << ToUtf8(c.text);
  }
}

// TextToFill keeps a String's text and its memory, and makes anything else
// the empty String.
TEST(VariantText, TextToFillKeepsTheTextsMemory) {
  Variant v(u"a text longer than any short-string buffer");
  const char16_t* memory = v.Text().data();
  std::u16string& text = v.TextToFill();
  EXPECT_EQ(text, u"a text longer than any short-string buffer");
  text.assign(u"short");
  EXPECT_EQ(v.Text(), u"short");
  EXPECT_EQ(v.Text().data(), memory);
  for (Variant other : {Variant(), Variant::Null(), Variant(2.5), Variant(true)}) {
    EXPECT_EQ(other.TextToFill(), u"");
    EXPECT_TRUE(other.IsText());
  }
}

TEST(VariantText, DateFormatComesFromSettings) {
  Settings settings;
  settings.dateFormat = u"dd/mm/yyyy";
  Variant date(DateValue{DateSerialFromParts(2024, 3, 7)});
  EXPECT_EQ(date.ToText(settings), u"07/03/2024");
  EXPECT_EQ(Variant(u"07/03/2024").ToDate(settings).serial, date.DateSerial());
}

TEST(VariantText, NullHasNoText) {
  EXPECT_EQ(FailureNumber([] { Variant::Null().ToText(); }), err::InvalidUseOfNull);
  std::u16string into;
  EXPECT_EQ(FailureNumber([&] { Variant::Null().ToText(into); }), err::InvalidUseOfNull);
}

TEST(VariantNumbers, RoundHalvesToEven) {
  struct Case {
    double in;
    int32_t out;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2}, {2.4999, 2}, {2.51, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(Variant(c.in).ToLong(), c.out) << c.in;
    EXPECT_EQ(Variant(c.in).ToInteger(), c.out) << c.in;
  }
  EXPECT_EQ(Variant(u"3.5").ToInteger(), 4);
  EXPECT_EQ(Variant(CurrencyValue{25000}).ToLongLong(), 2);
  EXPECT_EQ(Variant(CurrencyValue{35000}).ToLongLong(), 4);
}

TEST(VariantNumbers, FailuresByKind) {
  struct Case {
    const char* what;
    std::function<void()> call;
    int number;
  } cases[] = {
      {"int16 above", [] { Variant(int32_t{32768}).ToInteger(); }, err::Overflow},
      {"int16 rounds up past the top", [] { Variant(32767.5).ToInteger(); }, err::Overflow},
      {"int16 lowest fits", [] { Variant(int32_t{-32768}).ToInteger(); }, 0},
      {"byte negative", [] { Variant(int16_t{-1}).ToByte(); }, err::Overflow},
      {"byte 300", [] { Variant(u"300").ToByte(); }, err::Overflow},
      {"long beyond 32 bits", [] { Variant(int64_t{1} << 31).ToLong(); }, err::Overflow},
      {"long from big text", [] { Variant(u"4294967296").ToLong(); }, err::Overflow},
      {"single too large", [] { Variant(1e300).ToSingle(); }, err::Overflow},
      {"currency too large", [] { Variant(1e300).ToCurrency(); }, err::Overflow},
      {"text not a number", [] { Variant(u"abc").ToDouble(); }, err::TypeMismatch},
      {"empty text", [] { Variant(u"").ToLong(); }, err::TypeMismatch},
      {"two points", [] { Variant(u"1.2.3").ToDouble(); }, err::TypeMismatch},
      {"null", [] { Variant::Null().ToLong(); }, err::InvalidUseOfNull},
      {"object", [] { Variant(std::make_shared<Object>()).ToDouble(); }, err::TypeMismatch},
      {"array", [] { Variant(std::vector<Variant>{}).ToLong(); }, err::TypeMismatch},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureNumber(c.call), c.number) << c.what;
}

TEST(VariantNumbers, TextForms) {
  struct Case {
    std::u16string text;
    double value;
  } cases[] = {{u" 12 ", 12}, {u"-1.5", -1.5}, {u"+3", 3}, {u".5", 0.5}, {u"5.", 5},
               {u"1e3", 1000}, {u"2.5E-1", 0.25}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(Variant(c.text).ToDouble(), c.value) << ToUtf8(c.text);
    EXPECT_TRUE(IsNumeric(Variant(c.text))) << ToUtf8(c.text);
  }
  EXPECT_EQ(Variant().ToLong(), 0);
  EXPECT_EQ(Variant(true).ToInteger(), -1);
}

TEST(VariantNumeric, Test) {
  EXPECT_TRUE(IsNumeric(Variant(int16_t{1})));
  EXPECT_TRUE(IsNumeric(Variant()));  // Empty reads as 0
  EXPECT_TRUE(IsNumeric(Variant(true)));
  for (const char16_t* text : {u"", u" ", u"abc", u"1e", u"-", u".", u"1 2", u"0x10"}) {
    EXPECT_FALSE(IsNumeric(Variant(text))) << ToUtf8(text);
  }
  EXPECT_FALSE(IsNumeric(Variant::Null()));
  EXPECT_FALSE(IsNumeric(Variant(DateValue{1})));
}

TEST(VariantBoolean, Conversions) {
  EXPECT_TRUE(Variant(int32_t{5}).ToBoolean());
  EXPECT_FALSE(Variant(0.0).ToBoolean());
  EXPECT_TRUE(Variant(u"tRuE").ToBoolean());
  EXPECT_FALSE(Variant(u"FALSE").ToBoolean());
  EXPECT_TRUE(Variant(u"-1").ToBoolean());
  EXPECT_EQ(FailureNumber([] { Variant(u"yes").ToBoolean(); }), err::TypeMismatch);
  EXPECT_EQ(FailureNumber([] { Variant::Null().ToBoolean(); }), err::InvalidUseOfNull);
}

TEST(VariantCompare, PlatformRules) {
  struct Case {
    Variant a, b;
    Comparison expected;
  } cases[] = {
      {Variant(int16_t{2}), Variant(2.0), Comparison::Equal},
      {Variant(int32_t{1}), Variant(int64_t{2}), Comparison::Less},
      {Variant(CurrencyValue{20000}), Variant(int16_t{2}), Comparison::Equal},
      {Variant(true), Variant(int32_t{-1}), Comparison::Equal},
      {Variant(u"abc"), Variant(u"abc"), Comparison::Equal},
      {Variant(u"abc"), Variant(u"ABC"), Comparison::Greater},
      {Variant(u"ab "), Variant(u"ab"), Comparison::Greater},
      {Variant(u"2"), Variant(int16_t{2}), Comparison::Unequal},
      {Variant(u"2024-01-15"), Variant(DateValue{DateSerialFromParts(2024, 1, 15)}), Comparison::Unequal},
      {Variant(DateValue{5}), Variant(5.0), Comparison::Equal},
      {Variant::Null(), Variant(int16_t{1}), Comparison::NullSide},
      {Variant(u""), Variant::Null(), Comparison::NullSide},
      {Variant(), Variant(int16_t{0}), Comparison::Equal},
      {Variant(), Variant(u""), Comparison::Equal},
      // A NaN is only ever the same value as a NaN, and sorts after every number.
      {Variant(2.5), Variant(std::nan("")), Comparison::Less},
      {Variant(std::nan("")), Variant(2.5f), Comparison::Greater},
      {Variant(std::nan("")), Variant(std::numeric_limits<double>::infinity()), Comparison::Greater},
      {Variant(std::nan("")), Variant(static_cast<float>(std::nan(""))), Comparison::Equal},
      {Variant(int32_t{0}), Variant(std::nan("")), Comparison::Less},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compare(c.a, c.b), c.expected) << ToUtf8(c.a.IsNull() ? u"Null" : c.a.ToText());
  }
}

// Decimals keep every digit: their text is the value in full, equal values
// have equal texts, and they convert exactly wherever the target can hold
// the value.
TEST(VariantDecimal, TextIsTheExactValueInFull) {
  struct Case {
    std::u16string in, text;
  } cases[] = {
      {u"9007199254740993", u"9007199254740993"},
      {u"12345678901234567890", u"12345678901234567890"},
      {u"12345678901234567.1234567890", u"12345678901234567.123456789"},
      {u" -0012.50 ", u"-12.5"},
      {u"+.5", u"0.5"},
      {u"0.0001", u"0.0001"},
      {u"-0.000", u"0"},
      {u"1.5E+3", u"1500"},
      {u"25e-3", u"0.025"},
      {u"7.", u"7"},
  };
  for (const auto& c : cases) {
    const Variant d = Variant::Decimal(c.in);
    EXPECT_EQ(d.Type(), VarType::Decimal);
    EXPECT_EQ(d.ToText(), c.text) << ToUtf8(c.in);
    EXPECT_EQ(d, Variant::Decimal(c.text));
    EXPECT_TRUE(d.IsNumber());
    EXPECT_TRUE(IsNumeric(d));
  }
  for (const std::u16string bad : {u"", u"-", u"1e", u"1.2.3", u"12a", u"0x10", u"NaN", u"."}) {
    EXPECT_EQ(FailureNumber([&] { Variant::Decimal(bad); }), err::TypeMismatch) << ToUtf8(bad);
  }
  EXPECT_EQ(FailureNumber([] { Variant::Decimal(u"1e99999"); }), err::Overflow);
  std::u16string into = u"old";
  Variant::Decimal(u"-3.25").ToText(into);
  EXPECT_EQ(into, u"-3.25");
}

TEST(VariantDecimal, ConversionsAreExactWhereTheTargetHoldsTheValue) {
  EXPECT_EQ(Variant::Decimal(u"9007199254740993").ToLongLong(), 9007199254740993LL);
  EXPECT_EQ(Variant::Decimal(u"-9223372036854775808").ToLongLong(),
            std::numeric_limits<int64_t>::min());
  EXPECT_EQ(FailureNumber([] { Variant::Decimal(u"9223372036854775808").ToLongLong(); }),
            err::Overflow);
  EXPECT_EQ(Variant::Decimal(u"2.5").ToLong(), 2);  // halves to the even neighbour
  EXPECT_EQ(Variant::Decimal(u"3.5").ToLong(), 4);
  EXPECT_EQ(Variant::Decimal(u"2.5000000000000000001").ToLong(), 3);
  EXPECT_EQ(Variant::Decimal(u"-2.5").ToInteger(), -2);
  EXPECT_EQ(FailureNumber([] { Variant::Decimal(u"32768").ToInteger(); }), err::Overflow);
  EXPECT_EQ(FailureNumber([] { Variant::Decimal(u"-1").ToByte(); }), err::Overflow);
  EXPECT_EQ(Variant::Decimal(u"1.23455").ToCurrency().scaled, 12346);
  EXPECT_EQ(Variant::Decimal(u"1.23445").ToCurrency().scaled, 12344);
  EXPECT_EQ(Variant::Decimal(u"922337203685477.5807").ToCurrency().scaled,
            std::numeric_limits<int64_t>::max());
  EXPECT_DOUBLE_EQ(Variant::Decimal(u"0.1").ToDouble(), 0.1);
  EXPECT_TRUE(Variant::Decimal(u"0.5").ToBoolean());
  EXPECT_FALSE(Variant::Decimal(u"0").ToBoolean());
  // Into a Decimal.
  EXPECT_EQ(Variant(int64_t{-9007199254740993}).ToDecimal().ToText(), u"-9007199254740993");
  EXPECT_EQ(Variant(CurrencyValue{-12345}).ToDecimal().ToText(), u"-1.2345");
  EXPECT_EQ(Variant(0.1).ToDecimal().ToText(), u"0.1");
  EXPECT_EQ(Variant(1e21).ToDecimal().ToText(), u"1000000000000000000000");
  EXPECT_EQ(Variant(0.1f).ToDecimal().ToText(), u"0.1");
  EXPECT_EQ(Variant(true).ToDecimal().ToText(), u"-1");
  EXPECT_EQ(Variant().ToDecimal().ToText(), u"0");
  EXPECT_EQ(Variant(u" 12.340 ").ToDecimal().ToText(), u"12.34");
  EXPECT_EQ(FailureNumber([] { Variant(u"abc").ToDecimal(); }), err::TypeMismatch);
  EXPECT_EQ(FailureNumber([] { Variant::Null().ToDecimal(); }), err::InvalidUseOfNull);
  EXPECT_EQ(FailureNumber([] { Variant(std::nan("")).ToDecimal(); }), err::Overflow);
}

TEST(VariantDecimal, ComparesExactlyWithExactValuesAndAsADoubleWithFloatingOnes) {
  struct Case {
    Variant a, b;
    Comparison expected;
  } cases[] = {
      {Variant::Decimal(u"9007199254740993"), Variant::Decimal(u"9007199254740992"),
       Comparison::Greater},
      {Variant::Decimal(u"9007199254740993"), Variant(int64_t{9007199254740993}),
       Comparison::Equal},
      {Variant::Decimal(u"9007199254740993"), Variant(int64_t{9007199254740992}),
       Comparison::Greater},
      {Variant::Decimal(u"-1.5"), Variant::Decimal(u"-1.25"), Comparison::Less},
      {Variant::Decimal(u"-1"), Variant::Decimal(u"0.5"), Comparison::Less},
      {Variant::Decimal(u"10"), Variant::Decimal(u"9.99"), Comparison::Greater},
      {Variant::Decimal(u"1.25"), Variant(CurrencyValue{12500}), Comparison::Equal},
      {Variant::Decimal(u"-1"), Variant(true), Comparison::Equal},
      {Variant::Decimal(u"0"), Variant(), Comparison::Equal},
      {Variant::Decimal(u"0.1"), Variant(0.1), Comparison::Equal},
      {Variant::Decimal(u"9007199254740993"), Variant(9007199254740992.0), Comparison::Equal},
      {Variant::Decimal(u"2"), Variant(u"2"), Comparison::Unequal},
      {Variant::Decimal(u"2"), Variant::Null(), Comparison::NullSide},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Compare(c.a, c.b), c.expected)
        << ToUtf8(c.a.ToText()) << " " << ToUtf8(c.b.IsNull() ? u"Null" : c.b.ToText());
  }
  EXPECT_FALSE(Variant::Decimal(u"2") == Variant(int32_t{2}));  // == is the same type and value
}

TEST(VariantCompare, SameValueTreatsNaNAsItself) {
  EXPECT_TRUE(Variant(std::nan("")) == Variant(std::nan("")));
  EXPECT_FALSE(Variant(std::nan("")) == Variant(2.5));
  EXPECT_FALSE(Variant(2.5) == Variant(std::nan("")));
  EXPECT_TRUE(Variant(2.5) == Variant(2.5));
  EXPECT_FALSE(Variant(2.5) == Variant(2.5f));  // another type
}

// Every 64-bit integer typed as text reads exactly, halves to the even
// neighbour; beyond 64 bits is an overflow.
TEST(VariantNumbers, SixtyFourBitTextsReadExactly) {
  struct Case {
    const char16_t* text;
    int64_t value;
  } cases[] = {
      {u"9007199254740993", 9007199254740993},
      {u"1099511627776", int64_t{1} << 40},
      {u" -9223372036854775808 ", INT64_MIN},
      {u"9223372036854775807", INT64_MAX},
      {u"+12", 12},
      {u"2.5", 2},
      {u"3.5", 4},
      {u"-2.5", -2},
      {u"2.50000000000000000001", 3},
      {u"9007199254740992.5", 9007199254740992},
      {u"9007199254740993.5", 9007199254740994},
      {u".5", 0},
      {u"7.", 7},
      {u"1e3", 1000},  // with an exponent: through a double
  };
  for (const auto& c : cases) EXPECT_EQ(Variant(c.text).ToLongLong(), c.value) << ToUtf8(c.text);
  for (const char16_t* text : {u"9223372036854775808", u"-9223372036854775809", u"9223372036854775807.5",
                               u"99999999999999999999"}) {
    EXPECT_EQ(FailureNumber([&] { Variant(text).ToLongLong(); }), err::Overflow) << ToUtf8(text);
  }
  for (const char16_t* text : {u"", u"12abc", u"1,234", u".", u"-"}) {
    EXPECT_EQ(FailureNumber([&] { Variant(text).ToLongLong(); }), err::TypeMismatch) << ToUtf8(text);
  }
}

TEST(VariantDates, SerialsAndParsing) {
  EXPECT_DOUBLE_EQ(DateSerialFromParts(1899, 12, 30), 0);
  EXPECT_DOUBLE_EQ(DateSerialFromParts(1900, 1, 1), 2);
  EXPECT_DOUBLE_EQ(DateSerialFromParts(2024, 1, 15, 12), 45306.5);
  DateParts p = DatePartsFromSerial(45306.5);
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.day, 15);
  EXPECT_EQ(p.hour, 12);
  EXPECT_DOUBLE_EQ(ParseDateText(u"2024-01-15"), 45306);
  EXPECT_DOUBLE_EQ(ParseDateText(u"2024-01-15 12:00:00"), 45306.5);
  EXPECT_NEAR(ParseDateText(u"2026-12-21 23:04:49.5"), DateSerialFromParts(2026, 12, 21, 23, 4, 49.5), 1e-9);
  for (const char16_t* bad : {u"2024-02-30", u"2024-13-01", u"15.01.2024", u"", u"2024-01-15 25:00:00"}) {
    EXPECT_EQ(FailureNumber([&] { ParseDateText(bad); }), err::TypeMismatch) << ToUtf8(bad);
  }
  // Before the epoch the time of day still counts forward.
  DateParts before = DatePartsFromSerial(DateSerialFromParts(1899, 12, 29, 6));
  EXPECT_EQ(before.day, 29);
  EXPECT_EQ(before.hour, 6);
}

// Dates run from year 100 to 9999; a serial outside them is failure 6
// wherever it enters, and a text outside them does not read as a date.
TEST(VariantDates, OutOfRangeDatesAreRefusedEverywhere) {
  const double outside[] = {1e300, -1e300, std::nan(""), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), DateSerialFromParts(99, 12, 31),
                            DateSerialFromParts(10000, 1, 1), 9.3e18};
  for (double serial : outside) {
    const Variant date(DateValue{serial});
    EXPECT_EQ(FailureNumber([&] { date.ToText(); }), err::Overflow) << serial;
    EXPECT_EQ(FailureNumber([&] { date.ToDate(); }), err::Overflow) << serial;
    EXPECT_EQ(FailureNumber([&] { DatePartsFromSerial(serial); }), err::Overflow) << serial;
    EXPECT_EQ(FailureNumber([&] { Variant(serial).ToDate(); }), err::Overflow) << serial;
  }
  // Rounding up to midnight goes to the next calendar day before the epoch
  // too, and never past the last second of 9999-12-31.
  const DateParts late = DatePartsFromSerial(DateSerialFromParts(1899, 12, 28, 23, 59, 59.9999));
  EXPECT_EQ(std::vector<int>({late.year, late.month, late.day, late.hour, late.second}),
            std::vector<int>({1899, 12, 29, 0, 0}));
  const DateParts last = DatePartsFromSerial(DateSerialFromParts(9999, 12, 31, 23, 59, 59.9999));
  EXPECT_EQ(std::vector<int>({last.year, last.day, last.hour, last.second}), std::vector<int>({9999, 31, 23, 59}));
  EXPECT_EQ(Variant(DateValue{DateSerialFromParts(100, 1, 1, 12)}).ToText(), u"0100-01-01 12:00:00");
  // The two ends themselves are dates.
  EXPECT_EQ(Variant(DateValue{DateSerialFromParts(100, 1, 1)}).ToText(), u"0100-01-01");
  EXPECT_EQ(Variant(DateValue{DateSerialFromParts(9999, 12, 31, 23, 59, 59)}).ToText(), u"9999-12-31 23:59:59");
  for (const char16_t* text : {u"0099-12-31", u"0000-01-01", u"10000-01-01", u"99999-12-31"})
    EXPECT_EQ(FailureNumber([&] { ParseDateText(text); }), err::TypeMismatch) << ToUtf8(text);
}

TEST(VariantArrays, BoundsAndCopies) {
  Variant keys(std::vector<Variant>{Variant(u"A"), Variant(u"B")});
  EXPECT_EQ(keys.UBound(), 1);
  EXPECT_EQ(keys.At(1).Text(), u"B");
  EXPECT_EQ(FailureNumber([&] { keys.At(2); }), err::SubscriptOutOfRange);
  EXPECT_EQ(FailureNumber([&] { keys.At(-1); }), err::SubscriptOutOfRange);
  EXPECT_EQ(Variant(std::vector<Variant>{}).UBound(), -1);
  EXPECT_EQ(FailureNumber([] { Variant(u"A").UBound(); }), err::TypeMismatch);
  Variant copy = keys;
  copy.At(0) = Variant(u"Z");
  EXPECT_EQ(keys.At(0).Text(), u"A");  // copies do not share elements
}

}  // namespace
}  // namespace sqldb
