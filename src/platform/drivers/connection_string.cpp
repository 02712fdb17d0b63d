#include "platform/drivers/connection_string.h"

#include "sqldb/failure.h"

namespace sqldb::drivers {
namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool IsSecretKey(std::u16string_view key) { return SameKey(key, u"Pwd") || SameKey(key, u"Password"); }

[[noreturn]] void Malformed(size_t partNumber, const char16_t* what) {
  throw Failure(err::InvalidArgument, u"sqldb.Connection",
                u"The connection string is malformed: part " + FromUtf8(std::to_string(partNumber)) +
                    u" " + what + u".");
}

}  // namespace

bool IsConnectionBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

std::u16string_view TrimBlanks(std::u16string_view s) {
  while (!s.empty() && IsConnectionBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsConnectionBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool SameKey(std::u16string_view a, std::u16string_view b) {
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

ConnectionString ConnectionString::Parse(std::u16string_view text, Reading reading) {
  const bool strict = reading == Reading::Strict;
  ConnectionString result;
  size_t pos = 0;
  size_t partNumber = 0;
  while (pos < text.size()) {
    ++partNumber;
    // The key runs to '=' (or to ';' for a part that has none).
    size_t keyEnd = pos;
    while (keyEnd < text.size() && text[keyEnd] != u'=' && text[keyEnd] != u';') ++keyEnd;
    const std::u16string_view key = TrimBlanks(text.substr(pos, keyEnd - pos));
    if (keyEnd == text.size() || text[keyEnd] == u';') {
      if (strict && !key.empty()) Malformed(partNumber, u"has no '='");
      pos = keyEnd + 1;  // an empty part (or, read leniently, one without '=')
      continue;
    }
    if (strict && key.empty()) Malformed(partNumber, u"has no key before '='");

    size_t v = keyEnd + 1;
    while (v < text.size() && IsConnectionBlank(text[v])) ++v;
    std::u16string value;
    if (v < text.size() && (text[v] == u'"' || text[v] == u'{' || (!strict && text[v] == u'\''))) {
      const char16_t close = text[v] == u'{' ? u'}' : text[v];
      size_t i = v + 1;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == close) {
          if (i + 1 < text.size() && text[i + 1] == close) {
            value += close;
            i += 2;
            continue;
          }
          closed = true;
          ++i;
          break;
        }
        value += text[i++];
      }
      if (strict) {
        if (!closed) Malformed(partNumber, u"has an unterminated quoted value");
        while (i < text.size() && IsConnectionBlank(text[i])) ++i;
        if (i < text.size() && text[i] != u';') Malformed(partNumber, u"has text after its quoted value");
      } else {
        while (i < text.size() && text[i] != u';') ++i;
      }
      pos = i + 1;
    } else {
      size_t end = v;
      while (end < text.size() && text[end] != u';') ++end;
      value = std::u16string(TrimBlanks(text.substr(v, end - v)));
      pos = end + 1;
    }
    if (!key.empty()) result.parts_.push_back({std::u16string(key), std::move(value)});
  }
  return result;
}

std::optional<std::u16string> ConnectionString::Get(std::u16string_view key) const {
  for (auto it = parts_.rbegin(); it != parts_.rend(); ++it)
    if (SameKey(it->key, key)) return it->value;
  return std::nullopt;
}

std::u16string ConnectionString::Redacted() const {
  std::u16string out;
  for (const Part& p : parts_) {
    if (!out.empty()) out += u';';
    out += p.key;
    out += u'=';
    out += IsSecretKey(p.key) ? std::u16string(u"***") : QuoteValue(p.value);
  }
  return out;
}

std::u16string RedactConnectionString(std::u16string_view text) {
  try {
    return ConnectionString::Parse(text).Redacted();
  } catch (const Failure&) {
    return u"(connection string not shown)";
  }
}

std::u16string QuoteValue(std::u16string_view value) {
  bool plain = value.empty() || (!IsConnectionBlank(value.front()) && !IsConnectionBlank(value.back()));
  for (char16_t c : value)
    if (c == u';' || c == u'"' || c == u'{' || c == u'}' || c == u'=') plain = false;
  if (plain) return std::u16string(value);
  std::u16string out = u"{";
  for (char16_t c : value) {
    out += c;
    if (c == u'}') out += u'}';
  }
  return out + u"}";
}

}  // namespace sqldb::drivers
