// libFuzzer target for the criteria of Find and Filter.
//
// The input is UTF-8 text, or UTF-16 (little-endian pairs of bytes) when it
// begins with the bytes FF FE. A criterion that parses must print as a
// canonical text that parses back to the same canonical text; it is then
// bound to a fixed set of columns of several types and evaluated on a few
// fixed rows, with each letter-case rule of Like and a collation for the
// text columns. The whole input is also a Like pattern, which must match a
// few texts alike in UTF-16 and in UTF-8, and a text, which must be equal to
// them under a collation exactly when the index's key forms are equal. A
// sqldb::Failure is a fine outcome of any step; anything else escaping
// (another exception, a crash, a sanitizer report) is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/recordset/criteria.h"
#include "platform/recordset/text_compare.h"
#include "sqldb/failure.h"

namespace {

using namespace sqldb;
using namespace sqldb::criteria;

struct Column {
  const char16_t* name;
  DataTypeEnum type;
};

constexpr Column kColumns[] = {
    {u"Id", adInteger},      {u"Name", adVarWChar},   {u"Price", adCurrency},
    {u"Born", adDate},       {u"Flag", adBoolean},    {u"Weight", adSingle},
    {u"Ratio", adDouble},    {u"Blob", adVarBinary},  {u"Big", adBigInt},
    {u"Any", adEmpty},       {u"Tiny", adUnsignedTinyInt}, {u"Num", adNumeric},
    {u"At", adDBTime},       {u"編號", adChar},
};
constexpr int32_t kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// A known name in any letter case; any one-character name also stands for a
// column, so that short inputs reach binding and evaluation.
int32_t IndexOf(std::u16string_view name) {
  for (int32_t i = 0; i < kColumnCount; ++i) {
    std::u16string_view known = kColumns[i].name;
    if (known.size() != name.size()) continue;
    bool same = true;
    for (size_t k = 0; k < known.size() && same; ++k) same = Lower(known[k]) == Lower(name[k]);
    if (same) return i;
  }
  if (name.size() == 1) return static_cast<int32_t>(name[0] % kColumnCount);
  return -1;
}

struct SomeObject : Object {};

std::vector<std::vector<Variant>> MakeRows() {
  const double day = DateSerialFromParts(2024, 1, 15, 13, 45, 0);
  std::vector<std::vector<Variant>> rows;
  rows.push_back({Variant(int32_t{1}), Variant(u"O'Brien"), Variant(CurrencyValue{12500}),
                  Variant(DateValue{day}), Variant(true), Variant(0.1f), Variant(2.5),
                  Variant(std::vector<Variant>{Variant(uint8_t{1})}), Variant(int64_t{1} << 60),
                  Variant(u"x"), Variant(uint8_t{200}), Variant(1e300),
                  Variant(DateValue{0.5}), Variant(u"編號")});
  rows.push_back({Variant(u"5"), Variant(int32_t{42}), Variant(u"abc"), Variant(u"2024-01-15"),
                  Variant(int16_t{0}), Variant(), Variant(-0.0),
                  Variant(std::make_shared<SomeObject>()), Variant(u"9"), Variant(3.5),
                  Variant(), Variant(u""), Variant(u"13:45"), Variant()});
  rows.push_back(std::vector<Variant>(kColumnCount, Variant::Null()));
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
    for (size_t i = 2; i + 1 < size; i += 2)
      text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  } else {
    text = FromUtf8(std::string_view(reinterpret_cast<const char*>(data), size));
  }

  // The input as a pattern and as a text, against texts of every kind.
  static const std::u16string kTexts[] = {u"", u"ab", u"AB  ", u"a*b?c", u"[x]", u"É1", u"é1 ",
                                          u"𠀀x", u"ｘ", std::u16string(u"ab\0c", 4)};
  const bool wellFormed = ToUtf8(text).size() == 0 || FromUtf8(ToUtf8(text)) == text;
  for (drivers::LikeCase rule : {drivers::LikeCase::Exact, drivers::LikeCase::Ascii, drivers::LikeCase::Broad}) {
    const LikePattern pattern(text, rule);
    const drivers::Collation collation{rule, rule != drivers::LikeCase::Ascii};
    for (const std::u16string& other : kTexts) {
      if (pattern.Matches(other) != pattern.MatchesUtf8(ToUtf8(other))) std::abort();
      if (!wellFormed) continue;
      std::string a, b;
      const bool sameKeys = detail::CollationKey(ToUtf8(text), collation, a) ==
                            detail::CollationKey(ToUtf8(other), collation, b);
      if (sameKeys != (detail::CompareTexts(text, other, collation) == 0)) std::abort();
    }
  }

  std::optional<Expression> parsed;
  try {
    parsed.emplace(Expression::Parse(text));
  } catch (const Failure&) {
    return 0;
  }

  // The canonical text reads back as the same expression.
  const std::u16string canonical = parsed->ToText();
  try {
    Expression again = Expression::Parse(canonical);
    if (again.ToText() != canonical || again.IsSingleComparison() != parsed->IsSingleComparison())
      std::abort();
  } catch (const Failure&) {
    std::abort();
  }

  static const std::vector<std::vector<Variant>> rows = MakeRows();
  for (drivers::LikeCase rule : {drivers::LikeCase::Exact, drivers::LikeCase::Ascii, drivers::LikeCase::Broad}) {
    std::optional<BoundExpression> bound;
    try {
      bound.emplace(
          *parsed, IndexOf, [](int32_t i) { return kColumns[static_cast<size_t>(i)].type; }, DefaultSettings(),
          rule, [rule](int32_t i) { return drivers::Collation{rule, i % 2 == 1}; });
    } catch (const Failure&) {
      return 0;
    }
    if (bound->IsSingleComparison() != parsed->IsSingleComparison()) std::abort();
    if (bound->Comparisons().empty()) std::abort();

    for (const std::vector<Variant>& row : rows) {
      try {
        (void)bound->Matches([&](int32_t i) { return row.at(static_cast<size_t>(i)); });
      } catch (const Failure&) {
      }
    }
  }
  return 0;
}
