// What the benchmark files share: the generated database of 1,000,000 rows
// (table T), its 10,000-row copy (table S, declared like T), a wide table of
// 10,000 rows (table W: a dozen columns, long texts, Nulls and a key of two
// text columns), the heap counter, the key formatting, and the plain SQLite
// C API pieces our figures are set beside.
//
// The database is generated once into $TMPDIR (or /tmp) and reused by later
// runs; delete the file to rebuild it. Heap figures count what malloc
// holds in use (glibc's mallinfo2), less what SQLite's own allocator holds
// (its page cache among them).
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sqldb::bench {

constexpr int kRows = 1'000'000;
constexpr int kSmallRows = 10'000;
constexpr int kWideRows = 10'000;

// Heap bytes in use in this process, less SQLite's own.
int64_t LiveBytes();

// The key of row i: "K" and seven digits, so that text order is number order.
std::string Key(int i);

// Throws std::runtime_error with SQLite's message unless rc is OK, ROW or DONE.
void Check(int rc, sqlite3* db, const char* what);

// The benchmark database, generated on first use.
const std::string& DatabasePath();

// "Data Source=<the benchmark database>" followed by extra.
std::u16string ConnectionString(const char16_t* extra = u"");

// A plain connection with the same flags as our driver: one thread, no mutex.
sqlite3* OpenPlain();

// Reads every column of the current row of stmt, as a form would.
int64_t ReadRow(sqlite3_stmt* stmt);

// Prepares sql, reads the first column of every row into a vector.
std::vector<std::string> PlainKeyList(sqlite3* db,
                                      const char* sql = "Select ID From T Order By ID");

// Prepares the fresh text "Select * From <table> Where ID='<key>'", steps it
// and reads every column of the row; what a form's current-row fetch does.
int64_t PlainFetchRow(sqlite3* db, const std::string& key, const char* table = "T");

// The same fetch as a program that knows its table writes it: the
// statement "Select * From <table> Where ID=?" prepared once, the key bound,
// stepped, every column read, reset.
class PreparedRow {
 public:
  PreparedRow(sqlite3* db, const std::string& sql);
  ~PreparedRow();
  PreparedRow(const PreparedRow&) = delete;
  PreparedRow& operator=(const PreparedRow&) = delete;
  // Binds the key values in order, steps, and reads every column of the
  // row; 0 when no row matched.
  int64_t Read(std::initializer_list<std::string_view> key);
  // The same, with each column also taken as the UTF-16 text a text box
  // shows (sqlite3_column_text16), into shown[i]; Null gives "".
  int64_t Show(std::initializer_list<std::string_view> key, std::vector<std::u16string>& shown);

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// The two key columns of every row of W in key order.
std::vector<std::pair<std::string, std::string>> WideKeys(sqlite3* db);

// Random keys of the million rows, the same sequence in every benchmark.
class Keys {
 public:
  std::string Next() { return Key(static_cast<int>(random_() % kRows)); }

 private:
  std::mt19937 random_{7};
};

}  // namespace sqldb::bench
