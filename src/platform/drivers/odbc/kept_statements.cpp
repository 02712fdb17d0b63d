// The ODBC driver's kept statements: a query that differs from an earlier
// one only in the quoted texts of its Where clause (the current row of each
// key) runs through one statement prepared for its shape, the texts bound as
// parameters. The last statement's cut is remembered (TextShapeMemo), so the
// next key's statement is recognised without being tokenized.
#include "platform/drivers/odbc/odbc_driver_impl.h"

#include <algorithm>

namespace sqldb::drivers::odbc {

// Forgets every kept statement, those with parameters too (and the memos
// that point into them).
void OdbcDriver::DropPrepared() {
  memo_.Forget();
  memoEntry_ = nullptr;
  prepared_.clear();
  lastBound_ = nullptr;
  bound_.clear();
}

void OdbcDriver::ErasePrepared(Prepared* entry) {
  memo_.Forget();
  memoEntry_ = nullptr;
  for (auto i = prepared_.begin(); i != prepared_.end(); ++i)
    if (i->second.get() == entry) {
      prepared_.erase(i);
      return;
    }
}

// The kept statement for text's shape, with its texts in literals_;
// nullptr when text has no such shape or it cannot be prepared.
OdbcDriver::Prepared* OdbcDriver::PreparedFor(std::u16string_view text) {
  // The current row of the next key: the last statement with other texts.
  if (memoEntry_ && memo_.Match(text, literals_)) return memoEntry_;
  const std::string utf8 = ToUtf8(text);
  if (!dialect::ShapeQuery(utf8, shaped_, /*textOnly=*/true)) return nullptr;
  std::u16string key = FromUtf8(shaped_.text);
  auto it = prepared_.find(key);
  if (it == prepared_.end()) {
    // A shape is prepared the second time it comes: a statement whose
    // other literals change with each key (integer keys stay in the text)
    // runs as written every time rather than being prepared once per key.
    if (seen_.insert(key).second) {
      if (seen_.size() > 64) seen_ = {key};
      return nullptr;
    }
    seen_.erase(key);
    auto entry = std::make_unique<Prepared>();
    entry->stmt = NewStatement();
    if (!SQL_SUCCEEDED(SQLPrepareW(entry->stmt.get(), W(key.data()), static_cast<SQLINTEGER>(key.size()))))
      return nullptr;
    if (prepared_.size() >= static_cast<size_t>(std::max(options_.preparedStatements, 1))) {
      auto oldest = prepared_.begin();
      for (auto i = prepared_.begin(); i != prepared_.end(); ++i)
        if (i->second->lastUse < oldest->second->lastUse) oldest = i;
      ErasePrepared(oldest->second.get());
    }
    it = prepared_.emplace(std::move(key), std::move(entry)).first;
  }
  literals_.resize(shaped_.literals.size());
  for (size_t i = 0; i < literals_.size(); ++i) literals_[i] = FromUtf8(shaped_.literals[i].text);
  memo_.Remember(utf8, shaped_);
  memoEntry_ = it->second.get();
  return memoEntry_;
}

// Runs a query whose Where texts can be parameters through the statement
// kept for its shape. nullopt when it has no such shape or cannot be
// prepared: the caller then runs it as written (so that an error names
// the text as the host wrote it).
std::optional<bool> OdbcDriver::QueryShaped(std::u16string_view text, RowSink& sink) {
  EnsureUsable();
  Prepared* entry = PreparedFor(text);
  if (!entry) return std::nullopt;
  Prepared& p = *entry;
  p.lastUse = ++clock_;
  const size_t n = literals_.size();
  p.params.resize(n);
  p.lengths.resize(n);
  p.boundAt.resize(n, nullptr);
  p.boundSize.resize(n, 0);
  for (size_t i = 0; i < n; ++i) {
    std::u16string& value = p.params[i];
    if (value.capacity() < 64) value.reserve(64);
    value.assign(literals_[i]);
    p.lengths[i] = static_cast<SQLLEN>(value.size() * sizeof(char16_t));
    // Bound for the room of its buffer: a later text that fits needs no
    // new binding, only its length.
    const SQLULEN room = value.size() > kMaxBoundText ? value.capacity() : std::min<SQLULEN>(value.capacity(), kMaxBoundText);
    if (p.boundAt[i] == value.data() && p.boundSize[i] == room) continue;
    p.boundAt[i] = nullptr;
    if (!SQL_SUCCEEDED(SQLBindParameter(p.stmt.get(), static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_WCHAR,
                                        room > kMaxBoundText ? SQL_WLONGVARCHAR : SQL_WVARCHAR, room, 0,
                                        value.data(), static_cast<SQLLEN>(value.capacity() * sizeof(char16_t)),
                                        &p.lengths[i]))) {
      ErasePrepared(entry);
      return std::nullopt;
    }
    p.boundAt[i] = value.data();
    p.boundSize[i] = room;
  }
  const SQLRETURN r = SQLExecute(p.stmt.get());
  if (!SQL_SUCCEEDED(r)) {
    // The statement is prepared afresh next time, in case it no longer
    // fits the table. A table that another session changed under the kept
    // statement (0A000, "cached plan must not change result type") is no
    // refusal of these values: the query runs as written. Any other
    // failure is the database's own refusal.
    Handle failed = std::move(p.stmt);
    ErasePrepared(entry);
    const auto records = Diagnostics(SQL_HANDLE_STMT, failed.get(), secret_);
    if (!records.empty() && records.front().sqlState == u"0A000" && !inTransaction_) return std::nullopt;
    FailOn(failed, u"run the query");
  }
  try {
    SQLSMALLINT count = 0;
    Check(SQLNumResultCols(p.stmt.get(), &count), p.stmt, u"read the result columns");
    if (count <= 0) {
      SQLFreeStmt(p.stmt.get(), SQL_CLOSE);
      return false;
    }
    if (!p.plan.infos || p.plan.columns.size() != static_cast<size_t>(count)) {
      p.plan = Describe(p.stmt, static_cast<size_t>(count));
      BindPlan(p.stmt, p.plan);
    }
    sink.SharedColumns(p.plan.infos);
    FetchRows(p.stmt, p.plan, sink);
  } catch (...) {
    ErasePrepared(entry);
    throw;
  }
  SQLFreeStmt(p.stmt.get(), SQL_CLOSE);
  return true;
}

}  // namespace sqldb::drivers::odbc
