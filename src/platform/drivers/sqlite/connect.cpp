// The connection string of a SQLite database, opening the database it names
// and closing it.
#include "platform/drivers/sqlite/sqlite_driver_impl.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace sqldb::drivers::sqlite {
namespace {

// True when the main database file of db starts with SQLite's header or is
// empty (a new database), read through the file SQLite opened: one read,
// no lock. False leaves the question to SQLite itself (a file it must
// first recover from its journal, an in-memory database, a file that is
// not a database).
bool HasDatabaseHeader(sqlite3* db) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
      !file->pMethods)
    return false;
  static constexpr char kHeader[16] = "SQLite format 3";  // with its terminating zero
  char header[16] = {};
  const int rc = file->pMethods->xRead(file, header, sizeof header, 0);
  if (rc == SQLITE_OK) return std::memcmp(header, kHeader, sizeof header) == 0;
  sqlite3_int64 size = -1;
  return rc == SQLITE_IOERR_SHORT_READ && file->pMethods->xFileSize(file, &size) == SQLITE_OK && size == 0;
}

// The keys of a SQLite connection string, by the names this driver reads.
// Each matches without regard to letter case and to the blanks inside it,
// so "ReadOnly" and "BusyTimeout" (the spellings other SQLite libraries
// use) are "Read Only" and "Busy Timeout". Any other key is refused, naming
// it, so that a misspelt key never leaves a file writable that the host
// meant to open for reading only.
class SqliteKeys {
 public:
  explicit SqliteKeys(const ConnectionString& connection) {
    for (const ConnectionString::Part& part : connection.Parts()) {
      const std::u16string_view* known = nullptr;
      for (const std::u16string_view& name : kNames)
        if (SameFolded(name, part.key)) known = &name;
      if (!known)
        Throw(err::InvalidArgument, u"The connection string key '" + part.key +
                                        u"' is not one of a SQLite database (Data Source, Read Only, "
                                        u"FailIfMissing, Busy Timeout, Shape Cache).");
      values_[static_cast<size_t>(known - kNames)] = part.value;  // a later value wins
    }
  }
  std::optional<std::u16string> Get(std::u16string_view name) const {
    for (size_t i = 0; i < std::size(kNames); ++i)
      if (kNames[i] == name) return values_[i];
    return std::nullopt;
  }
  // A True/False key (also Yes/No, 1/0), or fallback when it is absent;
  // failure 3001 for any other value.
  bool Switch(std::u16string_view key, bool fallback) const {
    const auto text = Get(key);
    if (!text) return fallback;
    if (SameKey(*text, u"True") || SameKey(*text, u"Yes") || *text == u"1") return true;
    if (SameKey(*text, u"False") || SameKey(*text, u"No") || *text == u"0") return false;
    Throw(err::InvalidArgument, std::u16string(key) + u" must be True or False, not '" + *text + u"'.");
  }

 private:
  static constexpr std::u16string_view kNames[] = {u"Data Source", u"Database",    u"Busy Timeout",
                                                   u"Shape Cache", u"Read Only",   u"FailIfMissing"};
  // Whether a and b are the same key but for letter case (A-Z) and blanks,
  // compared in place (a connection is opened often).
  static bool SameFolded(std::u16string_view a, std::u16string_view b) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    size_t i = 0, j = 0;
    for (;;) {
      while (i < a.size() && blank(a[i])) ++i;
      while (j < b.size() && blank(b[j])) ++j;
      if (i == a.size() || j == b.size()) return i == a.size() && j == b.size();
      if (lower(a[i++]) != lower(b[j++])) return false;
    }
  }
  std::optional<std::u16string> values_[std::size(kNames)];
};

}  // namespace

// openFlags: SQLITE_OPEN_READWRITE or SQLITE_OPEN_READONLY, with
// SQLITE_OPEN_CREATE when a missing file is to be made.
SqliteDriver::SqliteDriver(const std::u16string& path, int openFlags, int busyTimeoutMs, bool shapeCache)
    : busyTimeoutMs_(busyTimeoutMs), shapeCache_(shapeCache) {
  const std::string utf8 = ToUtf8(path);
  const int rc = sqlite3_open_v2(utf8.c_str(), &db_, openFlags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::u16string message = db_ ? FromUtf8(sqlite3_errmsg(db_)) : u"out of memory";
    struct stat info;
    if (!(openFlags & SQLITE_OPEN_CREATE) && (rc & 0xff) == SQLITE_CANTOPEN &&
        stat(utf8.c_str(), &info) != 0 && errno == ENOENT)
      message = u"there is no such file, and the connection string does not let it be created";
    sqlite3_close(db_);
    db_ = nullptr;
    Throw(err::ProviderFailed,
          u"Cannot open the SQLite database '" + path + u"': " + message + u" (native " + Num(rc) + u")",
          u"HY000", rc);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, busyTimeoutMs_);
  // A file that is not a database is reported here rather than at the
  // first statement. The schema itself is read by the first statement
  // that needs it, as it would be anyway.
  const int check = HasDatabaseHeader(db_) ? SQLITE_OK
                                           : sqlite3_exec(db_, "PRAGMA schema_version", nullptr, nullptr, nullptr);
  if (check != SQLITE_OK) {
    const std::u16string message = FromUtf8(sqlite3_errmsg(db_));
    sqlite3_close(db_);
    db_ = nullptr;
    Throw(err::ProviderFailed,
          u"Cannot open the SQLite database '" + path + u"': " + message + u" (native " + Num(check) + u")",
          u"HY000", check);
  }
}

SqliteDriver::~SqliteDriver() { Close(); }

std::u16string SqliteDriver::DbmsName() const { return u"SQLite"; }

// SQLite's Like folds A-Z only (unless a host sets case_sensitive_like).
LikeCase SqliteDriver::TextLikeCase() const { return LikeCase::Ascii; }

void SqliteDriver::Close() {
  if (running_ > 0)
    Throw(err::IllegalOperation, u"The SQLite connection cannot be closed while it runs a statement.");
  for (auto& [text, entry] : cache_) sqlite3_finalize(entry.stmt);
  cache_.clear();
  memoEntry_ = nullptr;
  boundEntry_ = nullptr;
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
}

std::unique_ptr<Driver> Open(const ConnectionString& connection, const Settings&) {
  const SqliteKeys keys(connection);
  std::optional<std::u16string> path = keys.Get(u"Data Source");
  if (!path) path = keys.Get(u"Database");
  if (!path || path->empty())
    Throw(err::InvalidConnection, u"The connection string names no SQLite database (Data Source).");
  int busy = kDefaultBusyTimeoutMs;
  if (const auto text = keys.Get(u"Busy Timeout")) {
    const std::string digits = ToUtf8(*text);
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), busy);
    if (ec != std::errc() || p != digits.data() + digits.size() || busy < 0)
      Throw(err::InvalidArgument, u"Busy Timeout must be a whole number of milliseconds, not '" + *text + u"'.");
  }
  const bool shapeCache = keys.Switch(u"Shape Cache", true);
  const bool readOnly = keys.Switch(u"Read Only", false);
  const bool failIfMissing = keys.Switch(u"FailIfMissing", false);
  int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
  if (!readOnly && !failIfMissing) flags |= SQLITE_OPEN_CREATE;
  return std::make_unique<SqliteDriver>(*path, flags, busy, shapeCache);
}

}  // namespace sqldb::drivers::sqlite
