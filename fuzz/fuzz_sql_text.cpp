// libFuzzer target for the outside texts the drivers read: connection
// strings, the "Select Top n" rewrite and the shaping of query literals;
// and for the host's texts the object writes into its statements: a filter
// put in parentheses, a table or key name quoted for its database.
//
// The input is UTF-8. It is parsed as a connection string (whose redacted
// form must parse again to the same keys), rewritten from Top to Limit, and
// run as a query on two in-memory SQLite databases holding the same small
// table, one sharing prepared statements by shape and one preparing each
// text as written: both must succeed or fail alike and give the same rows.
// A sqldb::Failure is a fine outcome; anything else is a bug.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/drivers/connection_string.h"
#include "platform/drivers/dialect.h"
#include "platform/drivers/driver.h"
#include "platform/drivers/identifiers.h"
#include "source/sql_composition.h"

namespace {

using namespace sqldb;
using namespace sqldb::drivers;

class RowText : public RowSink {
 public:
  void Columns(std::vector<ColumnInfo> columns) override {
    for (const ColumnInfo& c : columns) out += ToUtf8(c.name) + "/" + std::to_string(c.type) + ";";
    out += "\n";
  }
  void Null(size_t) override { out += "N|"; }
  void Integer(size_t, int64_t v) override { out += "I" + std::to_string(v) + "|"; }
  void Real(size_t, double v) override { out += "R" + std::to_string(v) + "|"; }
  void Text(size_t, std::string_view utf8) override { out += "T" + std::string(utf8) + "|"; }
  void Text16(size_t, std::u16string_view utf16) override { out += "T" + ToUtf8(utf16) + "|"; }
  void Blob(size_t, const void*, size_t size) override { out += "B" + std::to_string(size) + "|"; }
  void EndRow() override { out += "\n"; }
  std::string out;
};

std::unique_ptr<Driver> Database(const char16_t* options) {
  auto driver = OpenDriver(std::u16string(u"Data Source=:memory:") + options, Settings{});
  driver->Execute(
      u"Create Table T (ID varchar(10) Primary Key, N int, Name text, R real);"
      u"Insert Into T Values ('7', 7, '中文', 1.5), ('8', 8, 'it''s', 2.5), ('9', 10, '07', 3), ('10', -1, 'x', 0)",
      {});
  return driver;
}

// The query's outcome as text: its rows, or that it failed.
std::string Outcome(Driver& driver, const std::u16string& sql) {
  RowText sink;
  try {
    const bool rows = driver.Query(sql, sink);
    return (rows ? "rows\n" : "none\n") + sink.out;
  } catch (const Failure&) {
    return "failed";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::u16string text = FromUtf8(input);

  try {
    const ConnectionString cs = ConnectionString::Parse(text);
    const ConnectionString again = ConnectionString::Parse(cs.Redacted());
    if (again.Parts().size() != cs.Parts().size()) std::abort();
    for (size_t i = 0; i < cs.Parts().size(); ++i) {
      const auto& a = cs.Parts()[i];
      const auto& b = again.Parts()[i];
      const bool secret = SameKey(a.key, u"Pwd") || SameKey(a.key, u"Password");
      if (!SameKey(a.key, b.key) || (secret ? b.value != u"***" : a.value != b.value)) std::abort();
    }
  } catch (const Failure&) {
  }

  (void)RewriteTopToLimit(text);

  // A filter that stands in parentheses closes them at the very end, with
  // nothing of it left open.
  try {
    const std::u16string p = detail::Parenthesized(text);
    int depth = 0;
    for (size_t at = 0; at < p.size();) {
      const dialect::Token t = dialect::NextToken(std::u16string_view(p), at);
      if (!t.closed) std::abort();
      if (t.kind == dialect::TokenKind::Punct && p[t.begin] == u'(') ++depth;
      if (t.kind == dialect::TokenKind::Punct && p[t.begin] == u')' && --depth == 0 &&
          t.end != p.size())
        std::abort();
      at = t.end;
    }
    if (depth != 0) std::abort();
  } catch (const Failure&) {
  }
  // A host name comes back as written, or as names (quoted where they were
  // not plain) between dots: nothing a statement could read otherwise.
  for (const NameRules& rules :
       {NameRules{}, NameRules{u'[', u']', NameRules::Fold::None, IsReservedWord},
        NameRules{u'"', u'"', NameRules::Fold::Lower, IsReservedWord}}) {
    const std::u16string q = QuoteHostName(text, rules);
    if (q == text) continue;
    for (size_t at = 0; at < q.size();) {
      const dialect::Token t = dialect::NextToken(std::u16string_view(q), at);
      // (A name may begin with # or @ and go on with digits: "@5555".)
      const bool name = t.kind == dialect::TokenKind::Identifier ||
                        t.kind == dialect::TokenKind::Word || t.kind == dialect::TokenKind::Number;
      const bool mark = t.kind == dialect::TokenKind::Punct &&
                        (q[t.begin] == u'.' || q[t.begin] == u'#' || q[t.begin] == u'@');
      if (!t.closed || !(name || mark)) std::abort();
      at = t.end;
    }
  }
  (void)WithLiterals(text, {Variant(text), Variant(int32_t{7})}, LiteralDialect::PostgreSQL);

  dialect::ShapedQuery shaped;
  if (dialect::ShapeQuery(input, shaped)) {
    size_t marks = 0;
    const std::string_view s = shaped.text;
    for (size_t pos = 0; pos < s.size();) {
      const dialect::Token t = dialect::NextToken(s, pos);
      if (t.kind == dialect::TokenKind::Punct && s[t.begin] == '?') ++marks;
      pos = t.end;
    }
    if (marks != shaped.literals.size()) std::abort();
  }

  // The remembered cut of the last input shaped: an input that matches it
  // is shaped exactly as ShapeQuery shapes it.
  static dialect::ShapeMemo memo;
  dialect::ShapedQuery matched;
  if (memo.Match(input, matched)) {
    dialect::ShapedQuery full;
    if (!dialect::ShapeQuery(input, full) || full.text != matched.text || full.literals.size() != matched.literals.size())
      std::abort();
    for (size_t i = 0; i < full.literals.size(); ++i)
      if (full.literals[i].isText != matched.literals[i].isText || full.literals[i].text != matched.literals[i].text ||
          full.literals[i].integer != matched.literals[i].integer)
        std::abort();
  }
  if (dialect::ShapeQuery(input, shaped)) memo.Remember(input, shaped);

  // Only queries: shaping applies to nothing else, and statements that change
  // the databases would only make them diverge for reasons of their own.
  size_t pos = 0;
  dialect::Token first{dialect::TokenKind::Blank, 0, 0};
  while (pos < input.size()) {
    first = dialect::NextToken(input, pos);
    if (first.kind != dialect::TokenKind::Blank && first.kind != dialect::TokenKind::Comment) break;
    pos = first.end;
  }
  if (!dialect::IsKeyword(input, first, "select") || input.find(';') != std::string_view::npos) return 0;
  static std::unique_ptr<Driver> withShapes = Database(u"");
  static std::unique_ptr<Driver> asWritten = Database(u";Shape Cache=False");
  const std::string before = Outcome(*asWritten, text);
  const std::string shapedOutcome = Outcome(*withShapes, text);
  if (shapedOutcome != before) {
    // random(), or the clock ticking under 'now': the text does not give
    // the same answer twice as written either.
    const std::string after = Outcome(*asWritten, text);
    if (after == before) std::abort();
  }
  return 0;
}
