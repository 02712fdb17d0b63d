#include "bench_data.h"

#include <malloc.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <stdexcept>

#include "sqldb/failure.h"

namespace sqldb::bench {

int64_t LiveBytes() {
  const struct mallinfo2 heap = mallinfo2();
  return static_cast<int64_t>(heap.uordblks + heap.hblkhd) - sqlite3_memory_used();
}

std::string Key(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%07d", i);
  return buf;
}

void Check(int rc, sqlite3* db, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

namespace {

constexpr const char* kTableColumns =
    "Create Table T (ID varchar(10) Primary Key, N int, Big bigint, R real,"
    " Amount numeric(12,2), Price money, Flag bit, Day date, Stamp datetime,"
    " Name varchar(40), Code nvarchar(20))";

// n characters of Chinese and ASCII text, varied by seed.
std::string LongText(std::mt19937& random, int n) {
  static const char* const words[] = {"客戶", "訂單", "出貨", "付款", "備註", "地址", "電話",
                                      "Notes ", "check ", "2024 ", "台北市", "，", "。"};
  std::string text;
  int chars = 0;
  while (chars < n) {
    const char* w = words[random() % 13];
    text += w;
    // Each Chinese character is three bytes of UTF-8.
    chars += static_cast<unsigned char>(w[0]) >= 0x80 ? static_cast<int>(std::strlen(w)) / 3
                                                       : static_cast<int>(std::strlen(w));
  }
  return text;
}

// W: rows of a dozen columns as real schemas have them: a key of two text
// columns, nullable texts, numbers and dates, long texts up to 3,000
// characters.
void GenerateWide(sqlite3* db) {
  Check(sqlite3_exec(db,
                     "Create Table W (K1 varchar(12) Not Null, K2 nvarchar(20) Not Null,"
                     " Title nvarchar(100), Body text, Notes text, Qty int, Price numeric(10,2),"
                     " Made date, Stamp datetime, Flag bit, Code varchar(20), Memo nvarchar(500),"
                     " Primary Key (K1, K2))",
                     nullptr, nullptr, nullptr),
        db, "create W");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "Insert Into W Values (?,?,?,?,?,?,?,?,?,?,?,?)", -1, &insert,
                           nullptr),
        db, "prepare W");
  std::mt19937 random(9);
  char text[96];
  for (int i = 0; i < kWideRows; ++i) {
    const int n = static_cast<int>((static_cast<int64_t>(i) * 3571) % kWideRows);
    std::snprintf(text, sizeof text, "G%05d", n / 10);
    sqlite3_bind_text(insert, 1, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "項目-%03d", n % 10);
    sqlite3_bind_text(insert, 2, text, -1, SQLITE_TRANSIENT);
    const std::string title = LongText(random, 10 + static_cast<int>(random() % 40));
    sqlite3_bind_text(insert, 3, title.c_str(), -1, SQLITE_TRANSIENT);
    const std::string body = LongText(random, 100 + static_cast<int>(random() % 2900));
    sqlite3_bind_text(insert, 4, body.c_str(), -1, SQLITE_TRANSIENT);
    if (random() % 10 < 6) {
      sqlite3_bind_null(insert, 5);
    } else {
      const std::string notes = LongText(random, 50 + static_cast<int>(random() % 200));
      sqlite3_bind_text(insert, 5, notes.c_str(), -1, SQLITE_TRANSIENT);
    }
    if (random() % 5 == 0) sqlite3_bind_null(insert, 6); else sqlite3_bind_int(insert, 6, n % 500);
    if (random() % 10 < 3) sqlite3_bind_null(insert, 7); else sqlite3_bind_double(insert, 7, (random() % 1'000'000) / 100.0);
    if (random() % 4 == 0) {
      sqlite3_bind_null(insert, 8);
    } else {
      std::snprintf(text, sizeof text, "20%02d-%02d-%02d", n % 25, 1 + n % 12, 1 + n % 28);
      sqlite3_bind_text(insert, 8, text, -1, SQLITE_TRANSIENT);
    }
    std::snprintf(text, sizeof text, "2024-%02d-%02d %02d:%02d:%02d", 1 + n % 12, 1 + n % 28, n % 24,
                  n % 60, (n / 60) % 60);
    sqlite3_bind_text(insert, 9, text, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 10, n % 2);
    if (random() % 2 == 0) {
      sqlite3_bind_null(insert, 11);
    } else {
      std::snprintf(text, sizeof text, "CODE-%d", n % 977);
      sqlite3_bind_text(insert, 11, text, -1, SQLITE_TRANSIENT);
    }
    if (random() % 10 < 4) {
      sqlite3_bind_null(insert, 12);
    } else {
      const std::string memo = LongText(random, 20 + static_cast<int>(random() % 300));
      sqlite3_bind_text(insert, 12, memo.c_str(), -1, SQLITE_TRANSIENT);
    }
    Check(sqlite3_step(insert), db, "insert W");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
}

void Generate(const std::string& path) {
  const std::string building = path + ".building";
  std::remove(building.c_str());
  sqlite3* db = nullptr;
  Check(sqlite3_open(building.c_str(), &db), db, "open");
  const std::string create =
      std::string("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;") + kTableColumns + "; BEGIN";
  Check(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), db, "create");
  sqlite3_stmt* insert = nullptr;
  Check(
      sqlite3_prepare_v2(db, "Insert Into T Values (?,?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr),
      db, "prepare");
  static const char* const names[] = {"台北市信義區", "高雄市前鎮區", "新竹科學園區",
                                      "臺中市西屯區", "花蓮縣吉安鄉"};
  std::mt19937 random(42);
  char text[96];
  for (int n = 0; n < kRows; ++n) {
    // Keys in a scrambled order, so that key order is not the rowid order.
    const int i = static_cast<int>((static_cast<int64_t>(n) * 7919) % kRows);
    const std::string key = Key(i);
    sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(insert, 2, i);
    sqlite3_bind_int64(insert, 3, static_cast<int64_t>(i) * 1'000'003);
    sqlite3_bind_double(insert, 4, i / 7.0);
    sqlite3_bind_double(insert, 5, (random() % 10'000'000) / 100.0);
    sqlite3_bind_double(insert, 6, (random() % 1'000'000) / 10'000.0);
    sqlite3_bind_int(insert, 7, i % 2);
    std::snprintf(text, sizeof text, "20%02d-%02d-%02d", i % 25, 1 + i % 12, 1 + i % 28);
    sqlite3_bind_text(insert, 8, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "20%02d-%02d-%02d %02d:%02d:%02d", i % 25, 1 + i % 12,
                  1 + i % 28, i % 24, i % 60, (i / 60) % 60);
    sqlite3_bind_text(insert, 9, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "%s第%d號", names[i % 5], i % 1000);
    sqlite3_bind_text(insert, 10, text, -1, SQLITE_TRANSIENT);
    std::snprintf(text, sizeof text, "C-%d", i % 9973);
    sqlite3_bind_text(insert, 11, text, -1, SQLITE_TRANSIENT);
    Check(sqlite3_step(insert), db, "insert");
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  // S is declared like T, so that its columns have the same types.
  const std::string copy = std::string(kTableColumns).replace(0, 14, "Create Table S") +
                           "; Insert Into S Select * From T Where ID < '" + Key(kSmallRows) + "';";
  Check(sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr), db, "copy");
  GenerateWide(db);
  Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
  sqlite3_close(db);
  if (std::rename(building.c_str(), path.c_str()) != 0)
    throw std::runtime_error("rename " + building);
}

}  // namespace

const std::string& DatabasePath() {
  static const std::string path = [] {
    const char* dir = std::getenv("TMPDIR");
    std::string p = std::string(dir && *dir ? dir : "/tmp") + "/sqldb-bench-1m-v2.db";
    struct stat st;
    if (stat(p.c_str(), &st) != 0) Generate(p);
    return p;
  }();
  return path;
}

std::u16string ConnectionString(const char16_t* extra) {
  return u"Data Source=" + sqldb::FromUtf8(DatabasePath()) + extra;
}

sqlite3* OpenPlain() {
  sqlite3* db = nullptr;
  Check(sqlite3_open_v2(DatabasePath().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr),
        db, "open");
  return db;
}

int64_t ReadRow(sqlite3_stmt* stmt) {
  int64_t sum = 0;
  const int n = sqlite3_column_count(stmt);
  for (int i = 0; i < n; ++i) {
    switch (sqlite3_column_type(stmt, i)) {
      case SQLITE_INTEGER:
        sum += sqlite3_column_int64(stmt, i);
        break;
      case SQLITE_FLOAT:
        sum += static_cast<int64_t>(sqlite3_column_double(stmt, i));
        break;
      case SQLITE_TEXT:
        sum += sqlite3_column_bytes(stmt, i);
        break;
      default:
        break;
    }
  }
  return sum;
}

std::vector<std::string> PlainKeyList(sqlite3* db, const char* sql) {
  std::vector<std::string> keys;
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, "prepare");
  while (sqlite3_step(stmt) == SQLITE_ROW)
    keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                      static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
  sqlite3_finalize(stmt);
  return keys;
}

int64_t PlainFetchRow(sqlite3* db, const std::string& key, const char* table) {
  const std::string sql = std::string("Select * From ") + table + " Where ID='" + key + "'";
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db, "prepare");
  int64_t sum = 0;
  if (sqlite3_step(stmt) == SQLITE_ROW) sum = ReadRow(stmt);
  sqlite3_finalize(stmt);
  return sum;
}

PreparedRow::PreparedRow(sqlite3* db, const std::string& sql) {
  Check(sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr), db,
        "prepare");
}
PreparedRow::~PreparedRow() { sqlite3_finalize(stmt_); }

int64_t PreparedRow::Read(std::initializer_list<std::string_view> key) {
  int bound = 0;
  for (std::string_view k : key)
    sqlite3_bind_text(stmt_, ++bound, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
  int64_t sum = 0;
  if (sqlite3_step(stmt_) == SQLITE_ROW) sum = 1 + ReadRow(stmt_);
  sqlite3_reset(stmt_);
  return sum;
}

int64_t PreparedRow::Show(std::initializer_list<std::string_view> key, std::vector<std::u16string>& shown) {
  int bound = 0;
  for (std::string_view k : key)
    sqlite3_bind_text(stmt_, ++bound, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
  int64_t sum = 0;
  if (sqlite3_step(stmt_) == SQLITE_ROW) {
    const int n = sqlite3_column_count(stmt_);
    shown.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(stmt_, i));
      const size_t units = static_cast<size_t>(sqlite3_column_bytes16(stmt_, i)) / 2;
      if (text) shown[static_cast<size_t>(i)].assign(text, units); else shown[static_cast<size_t>(i)].clear();
      sum += static_cast<int64_t>(units);
    }
    ++sum;
  }
  sqlite3_reset(stmt_);
  return sum;
}

std::vector<std::pair<std::string, std::string>> WideKeys(sqlite3* db) {
  std::vector<std::pair<std::string, std::string>> keys;
  sqlite3_stmt* stmt = nullptr;
  Check(sqlite3_prepare_v2(db, "Select K1, K2 From W Order By K1, K2", -1, &stmt, nullptr), db, "prepare");
  while (sqlite3_step(stmt) == SQLITE_ROW)
    keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                      reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
  sqlite3_finalize(stmt);
  return keys;
}

}  // namespace sqldb::bench
