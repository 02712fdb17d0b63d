// The databases of the scale benchmarks: one file per size (a million, ten
// million and, on request, a hundred million rows), each with one table R:
//
//   N integer Primary Key       0 .. rows-1 (the rowid: an integer key)
//   ID varchar(8) Not Null Unique   N as eight digits: a text key of 8 bytes
//   Name nvarchar(40), Amount numeric(12,2), Day date
//   Code varchar(16) Not Null   "CODE" and twelve digits: a longer text key
//
// Key order is N order for ID and Code alike. Each file is made once into
// $TMPDIR (or /tmp) with a progress line and reused by later runs (delete it
// to make it again); the test command never makes or reads them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sqldb::bench::scale {

constexpr int64_t k1M = 1'000'000, k10M = 10'000'000, k100M = 100'000'000;

// The sizes asked for: {1M, 10M} with SQLDB_BENCH_10M=1, {1M, 10M, 100M}
// with SQLDB_BENCH_100M=1, none otherwise.
std::vector<int64_t> Sizes();
// "1M", "10M", "100M".
std::string SizeName(int64_t rows);

// The file of that size, made on first use.
const std::string& Path(int64_t rows);
std::u16string ConnectionString(int64_t rows);

// The ID of row i: eight digits, written into out (no terminator).
inline void KeyInto(int64_t i, char out[8]) {
  for (int k = 7; k >= 0; --k) {
    out[k] = static_cast<char>('0' + i % 10);
    i /= 10;
  }
}
inline std::string Key(int64_t i) {
  std::string key(8, '0');
  KeyInto(i, key.data());
  return key;
}

// Resident memory of this process from /proc/self/status, in bytes:
// anonymous pages (the heap; file pages excluded), all pages, and the
// high-water mark of all pages.
struct Resident {
  double anonymous = 0;
  double total = 0;
  double peak = 0;
};
Resident ReadResident();
// Sets the high-water mark back to the pages resident now (Linux's
// clear_refs 5); false where that is not allowed.
bool ResetPeak();

}  // namespace sqldb::bench::scale
