// Parsing of criteria: a scanner that reads one token at a time and a
// recursive-descent parser over the grammar in criteria.h. Reading stops at
// the first token that does not fit, so the position in a failure is that of
// the first problem in the text.
#include <algorithm>
#include <charconv>
#include <string>

#include "platform/recordset/criteria.h"
#include "sqldb/failure.h"

namespace sqldb::criteria {

std::u16string_view OpText(Op op) {
  switch (op) {
    case Op::Less: return u"<";
    case Op::Greater: return u">";
    case Op::LessEqual: return u"<=";
    case Op::GreaterEqual: return u">=";
    case Op::NotEqual: return u"<>";
    case Op::Equal: return u"=";
    case Op::Like: return u"Like";
  }
  return u"?";
}

namespace {

constexpr int kMaxDepth = 100;

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' ||
         c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Letters, digits and underscore of a column name; see criteria.h for the
// characters above U+007F that do not count as letters.
bool IsNameChar(char16_t c, bool first) {
  if (c < 0x80) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
           (!first && IsAsciiDigit(c));
  }
  if (c <= 0xBF) return c == 0xAA || c == 0xB5 || c == 0xBA;
  if (c == 0xD7 || c == 0xF7) return false;
  if (c >= 0x2000 && c <= 0x206F) return false;
  if (c >= 0x3000 && c <= 0x303F) return c >= 0x3005 && c <= 0x3007;
  if (c >= 0xFF00 && c <= 0xFF0F) return false;
  if (c >= 0xFF1A && c <= 0xFF20) return false;
  if (c >= 0xFF3B && c <= 0xFF40) return false;
  if (c >= 0xFF5B && c <= 0xFF65) return false;
  if (c == 0xFEFF || c >= 0xFFF0) return false;
  return true;
}

bool EqualsKeyword(std::u16string_view word, std::u16string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char16_t c = word[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != keyword[i]) return false;
  }
  return true;
}

std::u16string Number(size_t n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return kDays[month - 1];
}

// Reads the text between # signs: yyyy-mm-dd, m/d/yyyy or hh:nn[:ss[.f...]],
// or a date, blanks and a time. False when it is none of those or not a real date.
bool ReadDate(std::u16string_view text, double& serial) {
  size_t i = 0;
  auto readInt = [&](size_t minDigits, size_t maxDigits, int& out) {
    size_t start = i;
    out = 0;
    while (i < text.size() && IsAsciiDigit(text[i]) && i - start < maxDigits) {
      out = out * 10 + (text[i] - u'0');
      ++i;
    }
    return i - start >= minDigits && !(i < text.size() && IsAsciiDigit(text[i]));
  };
  auto expect = [&](char16_t c) {
    if (i < text.size() && text[i] == c) {
      ++i;
      return true;
    }
    return false;
  };
  double fraction = 0;
  auto readTime = [&](int& h, int& n, int& s) {
    if (!readInt(1, 2, h) || !expect(u':') || !readInt(2, 2, n)) return false;
    s = 0;
    if (expect(u':')) {
      if (!readInt(2, 2, s)) return false;
      if (expect(u'.')) {
        // The fraction of the second: at least one digit.
        size_t digits = 0;
        for (double scale = 0.1; i < text.size() && IsAsciiDigit(text[i]); ++i, ++digits, scale /= 10)
          fraction += (text[i] - u'0') * scale;
        if (digits == 0) return false;
      }
    }
    return h <= 23 && n <= 59 && s <= 59;
  };
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
  size_t digits = 0;
  while (digits < text.size() && IsAsciiDigit(text[digits])) ++digits;
  if (digits < text.size() && text[digits] == u':') {
    if (!readTime(hour, minute, second)) return false;
  } else {
    if (digits < text.size() && text[digits] == u'-') {
      if (!readInt(4, 4, year) || !expect(u'-') || !readInt(1, 2, month) || !expect(u'-') ||
          !readInt(1, 2, day))
        return false;
    } else {
      if (!readInt(1, 2, month) || !expect(u'/') || !readInt(1, 2, day) || !expect(u'/') ||
          !readInt(4, 4, year))
        return false;
    }
    if (year < 100 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
      return false;
    if (i < text.size()) {
      if (!IsBlank(text[i])) return false;
      while (i < text.size() && IsBlank(text[i])) ++i;
      if (!readTime(hour, minute, second)) return false;
    }
  }
  if (i != text.size()) return false;
  serial = DateSerialFromParts(year, month, day, hour, minute, second + fraction);
  return true;
}

enum class Tok { End, Name, And, Or, Like, Null, Op, LParen, RParen, Text, Number, Date, Other };

struct Token {
  Tok kind = Tok::End;
  size_t offset = 0;   // code-unit offset of the token's first character
  std::u16string text; // name, text value, or number/date as written
  Op op = Op::Equal;
  Variant value;
};

class Parser {
 public:
  explicit Parser(std::u16string_view text) : s_(text) {}

  Node ParseAll() {
    Advance();
    if (tok_.kind == Tok::End) Fail(tok_.offset, u"expected a column name");
    Node root = ParseOr();
    if (tok_.kind == Tok::RParen)
      Fail(tok_.offset, u"expected And, Or or the end of the criterion, not ')' without a matching '('");
    if (tok_.kind != Tok::End) Fail(tok_.offset, u"expected And, Or or the end of the criterion");
    return root;
  }

 private:
  // 1-based character position of a code-unit offset; a surrogate pair is
  // one character. Counts on from the last answer when it can, as offsets
  // mostly grow, so reading a long criterion stays linear.
  size_t Position(size_t offset) const {
    if (offset < countedOffset_) {
      countedOffset_ = 0;
      countedPosition_ = 1;
    }
    for (size_t i = countedOffset_; i < offset && i < s_.size(); ++i) {
      bool low = s_[i] >= 0xDC00 && s_[i] <= 0xDFFF;
      bool afterHigh = i > 0 && s_[i - 1] >= 0xD800 && s_[i - 1] <= 0xDBFF;
      if (!(low && afterHigh)) ++countedPosition_;
    }
    countedOffset_ = std::max(countedOffset_, std::min(offset, s_.size()));
    return countedPosition_ + (offset > s_.size() ? offset - s_.size() : 0);
  }

  [[noreturn]] void Fail(size_t offset, std::u16string_view expected) const {
    throw Failure(err::InvalidArgument, u"sqldb.Recordset",
                  u"Criterion cannot be read at position " + Number(Position(offset)) + u": " +
                      std::u16string(expected));
  }

  // Reads the next token into tok_.
  void Advance() {
    while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
    tok_ = Token{};
    tok_.offset = pos_;
    if (pos_ >= s_.size()) return;
    const size_t start = pos_;
    const char16_t c = s_[pos_];
    auto next = [&](size_t k) -> char16_t { return pos_ + k < s_.size() ? s_[pos_ + k] : 0; };
    switch (c) {
      case u'(':
        tok_.kind = Tok::LParen;
        ++pos_;
        return;
      case u')':
        tok_.kind = Tok::RParen;
        ++pos_;
        return;
      case u'<':
        tok_.kind = Tok::Op;
        if (next(1) == u'=') {
          tok_.op = Op::LessEqual;
          pos_ += 2;
        } else if (next(1) == u'>') {
          tok_.op = Op::NotEqual;
          pos_ += 2;
        } else {
          tok_.op = Op::Less;
          pos_ += 1;
        }
        return;
      case u'>':
        tok_.kind = Tok::Op;
        if (next(1) == u'=') {
          tok_.op = Op::GreaterEqual;
          pos_ += 2;
        } else {
          tok_.op = Op::Greater;
          pos_ += 1;
        }
        return;
      case u'=':
        tok_.kind = Tok::Op;
        tok_.op = Op::Equal;
        ++pos_;
        return;
      case u'[': {
        size_t close = s_.find(u']', start + 1);
        if (close == std::u16string_view::npos)
          Fail(s_.size(), u"expected ']' to close the column name begun at position " +
                              Number(Position(start)));
        if (close == start + 1) Fail(close, u"expected a column name between the brackets");
        tok_.kind = Tok::Name;
        tok_.text = std::u16string(s_.substr(start + 1, close - start - 1));
        pos_ = close + 1;
        return;
      }
      case u'\'': {
        std::u16string text;
        size_t i = start + 1;
        for (;;) {
          if (i >= s_.size())
            Fail(s_.size(), u"expected a closing quote (') for the text begun at position " +
                                Number(Position(start)));
          if (s_[i] == u'\'') {
            if (i + 1 < s_.size() && s_[i + 1] == u'\'') {
              text += u'\'';
              i += 2;
              continue;
            }
            break;
          }
          text += s_[i++];
        }
        tok_.kind = Tok::Text;
        tok_.value = Variant(text);
        tok_.text = std::move(text);
        pos_ = i + 1;
        return;
      }
      case u'#': {
        size_t close = s_.find(u'#', start + 1);
        if (close == std::u16string_view::npos)
          Fail(s_.size(), u"expected a closing '#' for the date begun at position " +
                              Number(Position(start)));
        std::u16string_view inner = s_.substr(start + 1, close - start - 1);
        while (!inner.empty() && IsBlank(inner.front())) inner.remove_prefix(1);
        while (!inner.empty() && IsBlank(inner.back())) inner.remove_suffix(1);
        double serial = 0;
        if (!ReadDate(inner, serial))
          Fail(start, u"expected a date such as #2024-01-15#, #2024-01-15 13:45:00# or #1/15/2024#");
        tok_.kind = Tok::Date;
        tok_.text = std::u16string(inner);
        tok_.value = Variant(DateValue{serial});
        pos_ = close + 1;
        return;
      }
      default:
        break;
    }
    if (IsAsciiDigit(c) || c == u'.' || c == u'+' || c == u'-') {
      size_t i = start;
      if (c == u'+' || c == u'-') ++i;
      if (i < s_.size() && (IsAsciiDigit(s_[i]) || (s_[i] == u'.' && i + 1 < s_.size() &&
                                                     IsAsciiDigit(s_[i + 1])))) {
        ScanNumber(start, i);
        return;
      }
      tok_.kind = Tok::Other;
      ++pos_;
      return;
    }
    if (IsNameChar(c, true)) {
      size_t i = start + 1;
      while (i < s_.size() && IsNameChar(s_[i], false)) ++i;
      std::u16string_view word = s_.substr(start, i - start);
      pos_ = i;
      if (EqualsKeyword(word, u"and")) {
        tok_.kind = Tok::And;
      } else if (EqualsKeyword(word, u"or")) {
        tok_.kind = Tok::Or;
      } else if (EqualsKeyword(word, u"like")) {
        tok_.kind = Tok::Like;
        tok_.op = Op::Like;
      } else if (EqualsKeyword(word, u"null")) {
        tok_.kind = Tok::Null;
        tok_.value = Variant::Null();
      } else {
        tok_.kind = Tok::Name;
      }
      tok_.text = std::u16string(word);
      return;
    }
    tok_.kind = Tok::Other;
    ++pos_;
  }

  // A number from start (its sign) with its digits from i.
  void ScanNumber(size_t start, size_t i) {
    bool integral = true;
    while (i < s_.size() && IsAsciiDigit(s_[i])) ++i;
    if (i < s_.size() && s_[i] == u'.') {
      integral = false;
      ++i;
      while (i < s_.size() && IsAsciiDigit(s_[i])) ++i;
    }
    if (i < s_.size() && (s_[i] == u'e' || s_[i] == u'E')) {
      integral = false;
      size_t e = i++;
      if (i < s_.size() && (s_[i] == u'+' || s_[i] == u'-')) ++i;
      if (!(i < s_.size() && IsAsciiDigit(s_[i]))) Fail(e + 1, u"expected the digits of the exponent");
      while (i < s_.size() && IsAsciiDigit(s_[i])) ++i;
    }
    std::u16string_view written = s_.substr(start, i - start);
    // Only ASCII characters here; from_chars takes no '+'.
    std::string narrow(written.begin(), written.end());
    const char* first = narrow.data();
    const char* last = narrow.data() + narrow.size();
    if (*first == '+') ++first;
    if (integral) {
      int64_t n = 0;
      auto [ptr, ec] = std::from_chars(first, last, n);
      if (ec == std::errc() && ptr == last) tok_.value = Variant(n);
    }
    if (tok_.value.IsEmpty()) {
      double d = 0;
      auto [ptr, ec] = std::from_chars(first, last, d);
      if (ec != std::errc() || ptr != last) Fail(start, u"expected a number within range");
      tok_.value = Variant(d);
      // A number that the double nearest it does not give back as written
      // (more digits than a double holds, an integer past 64 bits) is kept
      // exactly, so that it finds the decimal or numeric value it writes and
      // not its neighbours.
      try {
        const Variant exact =
            Variant::Decimal(std::string_view(first, static_cast<size_t>(last - first)));
        if (!(tok_.value.ToDecimal() == exact)) tok_.value = exact;
      } catch (const Failure&) {
        Fail(start, u"expected a number within range");  // digits past what a Decimal keeps
      }
    }
    tok_.kind = Tok::Number;
    tok_.text = std::u16string(written);
    pos_ = i;
  }

  // Appends operand to operands, taking in the operands of a node of the
  // same kind (from parentheses) so that runs stay flat.
  static void Gather(std::vector<Node>& operands, Node&& operand, Node::Kind kind) {
    if (operand.kind == kind) {
      for (Node& inner : operand.operands) operands.push_back(std::move(inner));
    } else {
      operands.push_back(std::move(operand));
    }
  }

  Node ParseOr() {
    Node first = ParseAnd(u"");
    if (tok_.kind != Tok::Or) return first;
    Node node;
    node.kind = Node::Kind::Or;
    Gather(node.operands, std::move(first), Node::Kind::Or);
    while (tok_.kind == Tok::Or) {
      Advance();
      Gather(node.operands, ParseAnd(u" after 'Or'"), Node::Kind::Or);
    }
    return node;
  }

  Node ParseAnd(std::u16string_view after) {
    Node first = ParseFactor(after);
    if (tok_.kind != Tok::And) return first;
    Node node;
    node.kind = Node::Kind::And;
    Gather(node.operands, std::move(first), Node::Kind::And);
    while (tok_.kind == Tok::And) {
      Advance();
      Gather(node.operands, ParseFactor(u" after 'And'"), Node::Kind::And);
    }
    return node;
  }

  Node ParseFactor(std::u16string_view after) {
    if (tok_.kind == Tok::LParen) {
      const size_t open = tok_.offset;
      if (++depth_ > kMaxDepth)
        Fail(open, u"expected at most " + Number(kMaxDepth) + u" levels of parentheses");
      Advance();
      Node inner = ParseOr();
      if (tok_.kind != Tok::RParen)
        Fail(tok_.offset, u"expected And, Or or ')' to close the parenthesis at position " +
                              Number(Position(open)));
      Advance();
      --depth_;
      return inner;
    }
    if (tok_.kind == Tok::Name) return ParseComparison();
    std::u16string expected = u"expected a column name or '('" + std::u16string(after);
    if (tok_.kind == Tok::And || tok_.kind == Tok::Or || tok_.kind == Tok::Like ||
        tok_.kind == Tok::Null)
      expected += u" (a column named " + tok_.text + u" is written [" + tok_.text + u"])";
    Fail(tok_.offset, expected);
  }

  Node ParseComparison() {
    Node node;
    Comparison& c = node.comparison;
    c.column = std::move(tok_.text);
    c.position = Position(tok_.offset);
    Advance();
    if (tok_.kind != Tok::Op && tok_.kind != Tok::Like)
      Fail(tok_.offset, u"expected an operator (=, <>, <, >, <=, >= or Like) after the column name");
    c.op = tok_.op;
    std::u16string opWritten =
        tok_.kind == Tok::Like ? tok_.text : std::u16string(OpText(tok_.op));
    Advance();
    switch (tok_.kind) {
      case Tok::Null:
        if (c.op != Op::Equal && c.op != Op::NotEqual)
          Fail(tok_.offset, u"expected a value after '" + opWritten + u"' (Null only follows = or <>)");
        c.literal = u"Null";
        break;
      case Tok::Text:
      case Tok::Number:
      case Tok::Date:
        c.literal = std::move(tok_.text);
        break;
      default:
        Fail(tok_.offset, u"expected a value after '" + opWritten + u"'");
    }
    c.value = std::move(tok_.value);
    Advance();
    return node;
  }

  std::u16string_view s_;
  size_t pos_ = 0;
  Token tok_;
  int depth_ = 0;
  mutable size_t countedOffset_ = 0;
  mutable size_t countedPosition_ = 1;
};

void AppendText(std::u16string& out, const Node& node) {
  if (node.kind == Node::Kind::Compare) {
    const Comparison& c = node.comparison;
    out += u'[';
    out += c.column;
    out += u"] ";
    out += OpText(c.op);
    out += u' ';
    if (c.value.IsText()) {
      out += u'\'';
      for (char16_t ch : c.literal) {
        if (ch == u'\'') out += u'\'';
        out += ch;
      }
      out += u'\'';
    } else if (c.value.Type() == VarType::Date) {
      out += u'#';
      out += c.literal;
      out += u'#';
    } else {
      out += c.literal;
    }
    return;
  }
  const bool isAnd = node.kind == Node::Kind::And;
  for (size_t i = 0; i < node.operands.size(); ++i) {
    if (i > 0) out += isAnd ? u" And " : u" Or ";
    // Only an Or inside an And needs parentheses.
    const bool parens = isAnd && node.operands[i].kind == Node::Kind::Or;
    if (parens) out += u'(';
    AppendText(out, node.operands[i]);
    if (parens) out += u')';
  }
}

}  // namespace

Expression Expression::Parse(std::u16string_view text) {
  Parser parser(text);
  return Expression(std::make_shared<const Node>(parser.ParseAll()));
}

std::u16string Expression::ToText() const {
  std::u16string out;
  AppendText(out, *root_);
  return out;
}

}  // namespace sqldb::criteria
