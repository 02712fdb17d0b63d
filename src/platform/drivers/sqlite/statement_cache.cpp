// Preparing statements, and the cache that keeps the last ones prepared with
// the description of their columns.
#include "platform/drivers/sqlite/sqlite_driver_impl.h"

namespace sqldb::drivers::sqlite {
namespace {

constexpr size_t kCacheCapacity = 32;

}  // namespace

// A whole text that is one statement.
Statement SqliteDriver::Prepare(std::string_view sql) {
  const char* tail = nullptr;
  const std::string text(sql);
  Statement stmt = Prepare(text, text.data(), &tail);
  if (!stmt) Throw(err::ProviderFailed, u"The statement is empty.");
  return stmt;
}

// The statement that starts at p in the text sql. A text that is one
// statement comes from (and goes into) the cache; the statements of a
// text with several are prepared each time, since one may depend on what
// an earlier one creates. Null when only blanks or comments are left.
Statement SqliteDriver::Prepare(const std::string& sql, const char* p, const char** tail) {
  sqlite3* db = Db();
  const char* end = sql.data() + sql.size();
  const bool whole = p == sql.data();
  if (whole) {
    auto it = cache_.find(sql);
    if (it != cache_.end() && !it->second.inUse) {
      it->second.inUse = true;
      it->second.lastUse = ++clock_;
      *tail = end;
      return Statement(it->second.stmt, &it->second);
    }
  }
  sqlite3_stmt* stmt = nullptr;
  const int rc = sqlite3_prepare_v3(db, p, static_cast<int>(end - p),
                                    whole ? SQLITE_PREPARE_PERSISTENT : 0, &stmt, tail);
  if (rc != SQLITE_OK) Fail(rc);
  if (!stmt) return {};
  if (whole && dialect::IsBlankSql(std::string_view(*tail, static_cast<size_t>(end - *tail))) &&
      !cache_.contains(sql)) {
    if (cache_.size() >= kCacheCapacity) Evict();
    CacheEntry& entry = cache_[sql];
    entry.stmt = stmt;
    entry.inUse = true;
    entry.lastUse = ++clock_;
    return Statement(stmt, &entry);
  }
  return Statement(stmt, nullptr);
}

// Drops the least recently used statement that is not in use.
void SqliteDriver::Evict() {
  auto victim = cache_.end();
  for (auto it = cache_.begin(); it != cache_.end(); ++it)
    if (!it->second.inUse && (victim == cache_.end() || it->second.lastUse < victim->second.lastUse))
      victim = it;
  if (victim == cache_.end()) return;
  if (&victim->second == memoEntry_) memoEntry_ = nullptr;
  if (&victim->second == boundEntry_) boundEntry_ = nullptr;
  sqlite3_finalize(victim->second.stmt);
  cache_.erase(victim);
}

}  // namespace sqldb::drivers::sqlite
