#include "platform/codepage/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sqldb/failure.h"

namespace sqldb::codepage {
namespace {

constexpr char16_t kSource[] = u"sqldb.CodePage";

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool IsSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// Code units taken by the character that starts at text[i]: 2 for a surrogate
// pair, 1 for anything else (a lone surrogate included).
size_t CharUnits(std::u16string_view text, size_t i) {
  return IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]) ? 2 : 1;
}

// An iconv descriptor from UTF-16LE to one code page, closed on scope exit.
class Converter {
 public:
  explicit Converter(int codePage) {
    const std::string name = "CP" + std::to_string(codePage);
    cd_ = iconv_open(name.c_str(), "UTF-16LE");
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw Failure(err::InvalidProcedureCall, kSource,
                    u"Code page " + FromUtf8(std::to_string(codePage)) + u" is not supported");
    }
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() { iconv_close(cd_); }

  // Bytes that one BMP code unit (not a surrogate) takes in the code page:
  // the converted form including whatever a stateful code page emits on
  // flushing, or 1 (the substitute byte) when the unit has no form.
  int UnitBytes(char16_t unit) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    char out[32];
    char* inPtr = in;
    size_t inLeft = sizeof in;
    char* outPtr = out;
    size_t outLeft = sizeof out;
    if (iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
      return 1;
    }
    if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<size_t>(-1)) return 1;
    return static_cast<int>(outPtr - out);
  }

 private:
  iconv_t cd_;
};

}  // namespace

ByteMeasure::ByteMeasure(int codePage) : codePage_(codePage) {
  Converter converter(codePage);
  for (uint32_t u = 0; u < 65536; ++u) {
    const auto unit = static_cast<char16_t>(u);
    // Surrogates stand for characters beyond the BMP, which no supported
    // code page has: the whole pair (or a lone half) is one substitute byte,
    // counted on its first unit.
    const int bytes = IsSurrogate(unit) ? 1 : converter.UnitBytes(unit);
    unitBytes_[u] = static_cast<uint8_t>(bytes > 255 ? 255 : bytes);
  }
  unitBytes_[0] = 0;  // measuring ends there anyway
}

// Measures are built under one lock, once per code page, and never change or
// go away afterwards, so the reference handed out stays valid for the life of
// the process and may be read from any thread without locking.
const ByteMeasure& ByteMeasure::For(int codePage) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<const ByteMeasure>> measures;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = measures.find(codePage);
  if (it == measures.end()) {
    it = measures.emplace(codePage, std::unique_ptr<const ByteMeasure>(new ByteMeasure(codePage))).first;
  }
  return *it->second;
}

int64_t ByteMeasure::Length(std::u16string_view text) const noexcept {
  int64_t total = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t u = text[i];
    if (u == 0) break;
    if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(text[i + 1])) ++i;
    total += unitBytes_[u];
  }
  return total;
}

// One greedy walk: characters are taken while they fit. Reaching the end of
// the text or a U+0000 without overflowing means the whole text measures at
// most maxBytes, and it is returned as it stands (what follows a U+0000
// included, since the measure does not see it).
std::u16string ByteMeasure::LeftBytes(std::u16string_view text, int32_t maxBytes) const {
  if (maxBytes <= 0) return {};
  int64_t used = 0;
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const char16_t u = text[i];
    if (u == 0) break;
    const size_t units = CharUnits(text, i);
    used += unitBytes_[u];
    if (used > maxBytes) return std::u16string(text.substr(0, i));
    i += units;
  }
  return std::u16string(text);
}

int16_t LenC(std::u16string_view text, const Settings& settings) {
  const int64_t bytes = ByteLength(text, settings);
  if (bytes > INT16_MAX) throw Failure(err::Overflow, kSource, u"Overflow");
  return static_cast<int16_t>(bytes);
}

}  // namespace sqldb::codepage

namespace sqldb {

int64_t ByteLength(std::u16string_view text, const Settings& settings) {
  return codepage::ByteMeasure::For(settings.codePage).Length(text);
}

}  // namespace sqldb
