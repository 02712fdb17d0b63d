// Byte length of text in code page 950: the table walk of LenC beside a plain
// iconv conversion of the same text, for a field-sized text and a long one.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"

namespace {

// A typical form field: Chinese with digits, Latin letters and punctuation.
const std::u16string kShort = u"客戶編號 C0012345：台北市中正區重慶南路一段122號 (02)2311-3731";

std::u16string LongText() {
  std::u16string text;
  while (text.size() < 4000) text += kShort;
  return text;
}

const std::u16string& TextOf(const benchmark::State& state) {
  static const std::u16string kLong = LongText();
  return state.range(0) == 0 ? kShort : kLong;
}

void Count(benchmark::State& state, const std::u16string& text, int64_t bytes) {
  state.counters["chars/s"] = benchmark::Counter(
      static_cast<double>(text.size()) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["bytes/s"] = benchmark::Counter(
      static_cast<double>(bytes) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["chars"] = static_cast<double>(text.size());
}

// LenC as the save path calls it: code page lookup and table walk.
void BM_LenC(benchmark::State& state) {
  const std::u16string& text = TextOf(state);
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = sqldb::codepage::LenC(text, sqldb::DefaultSettings());
    benchmark::DoNotOptimize(bytes);
  }
  Count(state, text, bytes);
}

// The table walk alone, with the measure held by the caller.
void BM_MeasureLength(benchmark::State& state) {
  const std::u16string& text = TextOf(state);
  const auto& measure = sqldb::codepage::ByteMeasure::For(950);
  int64_t bytes = 0;
  for (auto _ : state) {
    bytes = measure.Length(text);
    benchmark::DoNotOptimize(bytes);
  }
  Count(state, text, bytes);
}

// A plain conversion: one descriptor opened outside the loop, the whole text
// converted per iteration (the text has a form for every character).
void BM_Iconv(benchmark::State& state) {
  const std::u16string& text = TextOf(state);
  std::string in;
  for (char16_t u : text) {
    in += static_cast<char>(u & 0xFF);
    in += static_cast<char>(u >> 8);
  }
  std::vector<char> out(in.size() * 2 + 16);
  iconv_t cd = iconv_open("CP950", "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv does not know CP950");
    return;
  }
  int64_t bytes = 0;
  for (auto _ : state) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
      state.SkipWithError("conversion failed");
      break;
    }
    bytes = outPtr - out.data();
    benchmark::DoNotOptimize(bytes);
  }
  iconv_close(cd);
  Count(state, text, bytes);
}

}  // namespace

// Argument 0: the short text (~45 characters); 1: the long one (~4000).
BENCHMARK(BM_LenC)->Arg(0)->Arg(1);
BENCHMARK(BM_MeasureLength)->Arg(0)->Arg(1);
BENCHMARK(BM_Iconv)->Arg(0)->Arg(1);
