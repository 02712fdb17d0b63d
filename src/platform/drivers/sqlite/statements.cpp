// Running statements: Query (a statement of the remembered shape runs with
// its literals bound), QueryWith and Execute, and the last identity.
#include "platform/drivers/sqlite/sqlite_driver_impl.h"

namespace sqldb::drivers::sqlite {
namespace {

// The UTF-8 text SQLite reads: like SQLite, a NUL character ends it.
std::string SqlText(std::u16string_view statement) {
  size_t ascii = 0;
  while (ascii < statement.size() && statement[ascii] < 0x80 && statement[ascii] != 0) ++ascii;
  std::string sql;
  if (ascii == statement.size()) {
    sql.resize(ascii);
    for (size_t i = 0; i < ascii; ++i) sql[i] = static_cast<char>(statement[i]);
    return sql;
  }
  sql = ToUtf8(statement);
  const size_t nul = sql.find('\0');
  if (nul != std::string::npos) sql.resize(nul);
  return sql;
}


}  // namespace

bool SqliteDriver::Query(std::u16string_view statement, RowSink& sink) {
  const Running running(running_);
  // A statement run from inside a RowSink leaves the shapes alone: the
  // running one reads its texts from shaped_.
  const bool shaping = shapeCache_ && running_ == 1;
  // The statement of the remembered shape with other values (the current
  // row of the next key) is matched in its own text, without converting
  // it first. Its text around the values holds no "top", so there is no
  // "Select Top n" to rewrite.
  bool tried = false;
  if (shaping && plainMemo_ && memo_.Match(statement, shaped_)) {
    if (const std::optional<bool> rows = RunShaped(sink)) return *rows;
    tried = true;
  }
  const std::string sql = MayHaveTop(statement) ? SqlText(RewriteTopToLimit(statement)) : SqlText(statement);
  if (shaping && !tried && (memo_.Match(sql, shaped_) || Shape(sql))) {
    if (const std::optional<bool> rows = RunShaped(sink)) return *rows;
  }
  const char* p = sql.data();
  const char* end = sql.data() + sql.size();
  while (p < end) {
    const char* tail = nullptr;
    Statement stmt = Prepare(sql, p, &tail);
    if (!stmt) break;  // only blanks or comments were left
    const bool last = dialect::IsBlankSql(std::string_view(tail, static_cast<size_t>(end - tail)));
    if (!last || sqlite3_column_count(stmt.get()) == 0) {
      RunToEnd(stmt.get());
      if (last) return false;
      p = tail;
      continue;
    }
    Stream(stmt, sink);
    return true;
  }
  return false;
}

bool SqliteDriver::QueryWith(std::u16string_view statement, const std::vector<Variant>& params,
                             RowSink& sink) {
  const Running running(running_);
  // The statement of the last call (the current row of the next key) is
  // taken from the cache entry kept for it, recognised by its own text.
  Statement stmt;
  if (boundEntry_ && !boundEntry_->inUse && statement == boundText_) {
    boundEntry_->inUse = true;
    boundEntry_->lastUse = ++clock_;
    stmt = Statement(boundEntry_->stmt, boundEntry_);
  } else {
    const std::string sql =
        MayHaveTop(statement) ? SqlText(RewriteTopToLimit(statement)) : SqlText(statement);
    const char* tail = nullptr;
    stmt = Prepare(sql, sql.data(), &tail);
    if (!stmt) Throw(err::ProviderFailed, u"The statement is empty.");
    if (!dialect::IsBlankSql(
            std::string_view(tail, static_cast<size_t>(sql.data() + sql.size() - tail))))
      Throw(err::InvalidArgument, u"A statement with parameters must be one statement.");
    if (stmt.entry()) {
      boundEntry_ = stmt.entry();
      boundText_.assign(statement);
    }
  }
  const int count = sqlite3_bind_parameter_count(stmt.get());
  if (static_cast<size_t>(count) != params.size())
    Throw(err::InvalidArgument, u"The statement has " + Num(count) + u" placeholders but " +
                                    Num(static_cast<int64_t>(params.size())) +
                                    u" values were given.");
  // Texts are bound from buffers kept for the next call, which stay put
  // until the statement is reset at the end of this one.
  if (boundTexts_.size() < params.size()) boundTexts_.resize(params.size());
  for (size_t i = 0; i < params.size(); ++i)
    BindKept(stmt.get(), static_cast<int>(i + 1), params[i], boundTexts_[i]);
  if (sqlite3_column_count(stmt.get()) == 0) {
    RunToEnd(stmt.get());
    return false;
  }
  Stream(stmt, sink);
  return true;
}

int64_t SqliteDriver::Execute(std::u16string_view statement, const std::vector<Variant>& params) {
  const Running running(running_);
  const std::string sql = SqlText(statement);
  const char* p = sql.data();
  const char* end = sql.data() + sql.size();
  size_t next = 0;
  int64_t changes = 0;
  while (p < end) {
    const char* tail = nullptr;
    Statement stmt = Prepare(sql, p, &tail);
    if (!stmt) break;
    const bool last = dialect::IsBlankSql(std::string_view(tail, static_cast<size_t>(end - tail)));
    const int count = sqlite3_bind_parameter_count(stmt.get());
    if (next + static_cast<size_t>(count) > params.size() ||
        (last && next + static_cast<size_t>(count) != params.size())) {
      Throw(err::InvalidArgument, u"The statement has " + Num(count) + u" placeholders but " +
                                      Num(static_cast<int64_t>(params.size() - next)) +
                                      u" values were given.");
    }
    for (int i = 1; i <= count; ++i) Bind(stmt.get(), i, params[next++]);
    const int64_t before = sqlite3_total_changes64(db_);
    RunToEnd(stmt.get());
    if (sqlite3_total_changes64(db_) != before) changes += sqlite3_changes64(db_);
    p = tail;
    if (last) break;
  }
  if (next != params.size())
    Throw(err::InvalidArgument, u"The statement has no placeholders for " +
                                    Num(static_cast<int64_t>(params.size() - next)) + u" of the values given.");
  return changes;
}

Variant SqliteDriver::LastIdentity(std::u16string_view, std::u16string_view) {
  return Variant(static_cast<int64_t>(sqlite3_last_insert_rowid(Db())));
}

// Shapes sql and remembers its cut for the next statement.
bool SqliteDriver::Shape(const std::string& sql) {
  if (!dialect::ShapeQuery(sql, shaped_)) return false;
  memo_.Remember(sql, shaped_);
  plainMemo_ = memo_.PlainPieces() && !memo_.PiecesHold("top");
  memoEntry_ = nullptr;
  return true;
}

// Runs shaped_ with its literals bound; nothing when its shaped form
// cannot be prepared, so that the statement runs as written and its error
// names the text as the host wrote it.
std::optional<bool> SqliteDriver::RunShaped(RowSink& sink) {
  Statement stmt;
  try {
    stmt = PrepareShaped();
  } catch (const ProviderFailure& f) {
    if (f.Number() == err::DatabaseLocked) throw;  // as written it would wait as long again
  }
  if (!stmt) return std::nullopt;
  int index = 1;
  for (const dialect::ShapedQuery::Literal& literal : shaped_.literals) {
    // The texts stay in shaped_ until the statement is reset and its
    // bindings cleared, at the end of this run: SQLite need not copy them.
    const int rc = literal.isText ? sqlite3_bind_text(stmt.get(), index, literal.text.data(),
                                                      static_cast<int>(literal.text.size()), SQLITE_STATIC)
                                  : sqlite3_bind_int64(stmt.get(), index, literal.integer);
    if (rc != SQLITE_OK) Fail(rc);
    ++index;
  }
  if (sqlite3_column_count(stmt.get()) == 0) {
    RunToEnd(stmt.get());
    return false;
  }
  Stream(stmt, sink);
  return true;
}

// The prepared statement of shaped_.text, which is the remembered shape's:
// its cache entry is kept at hand, without looking the text up again.
Statement SqliteDriver::PrepareShaped() {
  if (memoEntry_ && !memoEntry_->inUse) {
    memoEntry_->inUse = true;
    memoEntry_->lastUse = ++clock_;
    return Statement(memoEntry_->stmt, memoEntry_);
  }
  const char* tail = nullptr;
  Statement stmt = Prepare(shaped_.text, shaped_.text.data(), &tail);
  if (stmt.entry()) memoEntry_ = stmt.entry();
  return stmt;
}

}  // namespace sqldb::drivers::sqlite
