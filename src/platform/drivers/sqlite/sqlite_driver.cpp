// The SQLite driver: one sqlite3 connection, statements prepared once and
// kept in a small cache, rows streamed straight from sqlite3_step.
#include "platform/drivers/sqlite/sqlite_driver.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/drivers/dialect.h"
#include "platform/drivers/sqlite/type_map.h"

namespace sqldb::drivers::sqlite {
namespace {

constexpr const char16_t* kSource = u"sqldb.SQLite";
constexpr size_t kCacheCapacity = 32;

std::u16string Num(int64_t v) { return FromUtf8(std::to_string(v)); }

[[noreturn]] void Throw(int32_t number, std::u16string description, std::u16string sqlState = u"HY000",
                        int32_t native = 0) {
  ProviderError record{description, native == 0 ? number : native, std::move(sqlState), kSource, number};
  throw ProviderFailure(number, kSource, std::move(description), {std::move(record)});
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// True when the '(' at the start of s closes at its very end.
bool WrappedInParentheses(std::string_view s) {
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
  int depth = 0;
  for (size_t pos = 0; pos < s.size();) {
    const dialect::Token t = dialect::NextToken(s, pos);
    if (t.kind == dialect::TokenKind::Punct) {
      if (s[t.begin] == '(') ++depth;
      if (s[t.begin] == ')' && --depth == 0 && t.end != s.size()) return false;
    }
    pos = t.end;
  }
  return depth == 0;
}

bool IsNumberText(std::string_view s, bool* integral) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  bool dot = false, exponent = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !dot && !exponent) {
      dot = true;
    } else if ((c == 'e' || c == 'E') && digits > 0 && !exponent) {
      exponent = true;
      if (i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) ++i;
      if (i + 1 >= s.size()) return false;
    } else {
      return false;
    }
  }
  *integral = !dot && !exponent;
  return digits > 0;
}

// The value of a hexadecimal integer literal ("0x1F"), as SQLite reads it:
// the 64 bits as a signed integer. False for any other text.
bool HexInteger(std::string_view s, int64_t& out) {
  if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X') || s.size() > 18) return false;
  uint64_t v = 0;
  for (size_t i = 2; i < s.size(); ++i) {
    const char c = s[i];
    const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<uint64_t>(d);
  }
  out = static_cast<int64_t>(v);
  return true;
}

// A signed number as SQLite reads a default: decimal (an integer when it
// fits 64 bits, else a double) or hexadecimal, with a sign that may stand
// apart from it ("- 5"). Nothing for any other text.
std::optional<Variant> NumberDefault(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s = Trim(s.substr(1));
  }
  int64_t hex = 0;
  if (HexInteger(s, hex)) {
    // -(-2^63) does not fit: SQLite makes it a double.
    if (negative && hex == INT64_MIN) return Variant(9223372036854775808.0);
    const int64_t v = negative ? -hex : hex;
    if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
    return Variant(v);
  }
  bool integral = false;
  if (s.empty() || s.front() == '+' || s.front() == '-' || !IsNumberText(s, &integral)) return std::nullopt;
  const std::string digits = (negative ? "-" : "") + std::string(s);
  if (integral) {
    int64_t v = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc() && p == digits.data() + digits.size()) {
      if (v >= INT32_MIN && v <= INT32_MAX) return Variant(static_cast<int32_t>(v));
      return Variant(v);
    }
  }
  return Variant(std::strtod(digits.c_str(), nullptr));
}

// The text of a quoted token: '...' and "..." with the quote doubled
// inside, `...` likewise, [...] as it stands.
std::string Unquoted(std::string_view token) {
  const char close = token.front() == '[' ? ']' : token.front();
  std::string text;
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    text += token[i];
    if (token[i] == close && close != ']') ++i;  // a doubled quote stands for one
  }
  return text;
}

// A column default as SQLite keeps it in the schema: constants become their
// value, anything else (CURRENT_TIMESTAMP, function calls) an expression.
// SQLite takes as text a quoted string, and also a name standing alone
// (DEFAULT "dq", DEFAULT [x], DEFAULT abc); numbers may be hexadecimal.
void ParseDefault(const unsigned char* raw, TableColumn& column) {
  if (raw == nullptr) return;
  const std::string_view original = Trim(reinterpret_cast<const char*>(raw));
  std::string_view s = original;
  while (WrappedInParentheses(s)) s = Trim(s.substr(1, s.size() - 2));

  const dialect::Token token = s.empty() ? dialect::Token{dialect::TokenKind::Blank, 0, 0}
                                         : dialect::NextToken(s, 0);
  const bool whole = !s.empty() && token.end == s.size() && token.closed;
  if (whole && (token.kind == dialect::TokenKind::Text || token.kind == dialect::TokenKind::Identifier)) {
    column.defaultValue = Variant(FromUtf8(Unquoted(s)));
    return;
  }
  if (EqualsNoCase(s, "null")) {
    column.defaultValue = Variant::Null();
    return;
  }
  if (EqualsNoCase(s, "true") || EqualsNoCase(s, "false")) {
    column.defaultValue = Variant(EqualsNoCase(s, "true"));
    return;
  }
  if (auto number = NumberDefault(s)) {
    column.defaultValue = std::move(*number);
    return;
  }
  if (whole && token.kind == dialect::TokenKind::Word && !EqualsNoCase(s, "current_date") &&
      !EqualsNoCase(s, "current_time") && !EqualsNoCase(s, "current_timestamp")) {
    column.defaultValue = Variant(FromUtf8(s));
    return;
  }
  column.defaultExpression = FromUtf8(original);
}

// Removes one pair of [ ], " " or ` ` around a table name.
std::u16string Unquote(std::u16string_view name) {
  if (name.size() >= 2) {
    const char16_t a = name.front(), b = name.back();
    if ((a == u'[' && b == u']') || (a == u'"' && b == u'"') || (a == u'`' && b == u'`')) {
      std::u16string out;
      for (size_t i = 1; i + 1 < name.size(); ++i) {
        out += name[i];
        if (a != u'[' && name[i] == a && i + 2 < name.size() && name[i + 1] == a) ++i;
      }
      return out;
    }
  }
  return std::u16string(name);
}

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

// False when the text holds no "top" in any letter case, so that it has no
// "Select Top n" to rewrite.
bool MayHaveTop(std::u16string_view statement) {
  for (size_t i = 0; i + 2 < statement.size(); ++i)
    if ((statement[i] | 0x20) == u't' && (statement[i + 1] | 0x20) == u'o' && (statement[i + 2] | 0x20) == u'p')
      return true;
  return false;
}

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

// How a column's declared collation compares texts: SQLite's own three
// (any letter case in the name); another one (a host's own function) is
// not known and is taken as exact.
Collation CollationNamed(const char* name) {
  const auto is = [&](const char* known) { return name && sqlite3_stricmp(name, known) == 0; };
  if (is("NOCASE")) return Collation{LikeCase::Ascii, false};
  if (is("RTRIM")) return Collation{LikeCase::Exact, true};
  return Collation{};
}

// A statement of the cache, with the description of its result columns
// from its last run.
struct CacheEntry {
  sqlite3_stmt* stmt = nullptr;
  uint64_t lastUse = 0;
  bool inUse = false;
  // Shared with the record sets that read it (RowSink::SharedColumns).
  std::shared_ptr<const std::vector<ColumnInfo>> columns;
  bool expressions = false;      // some column has no declared type
  int describedAtReprepare = 0;  // SQLite prepares again after a schema change
};

// A prepared statement borrowed from the cache, or owned when it could not
// be cached; reset (or finalized) when it goes out of scope.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3_stmt* stmt, CacheEntry* entry) : stmt_(stmt), entry_(entry) {}
  Statement(Statement&& o) noexcept : stmt_(o.stmt_), entry_(o.entry_) {
    o.stmt_ = nullptr;
    o.entry_ = nullptr;
  }
  Statement& operator=(Statement&& o) noexcept {
    if (this != &o) {
      Release();
      stmt_ = o.stmt_;
      entry_ = o.entry_;
      o.stmt_ = nullptr;
      o.entry_ = nullptr;
    }
    return *this;
  }
  ~Statement() { Release(); }
  sqlite3_stmt* get() const { return stmt_; }
  CacheEntry* entry() const { return entry_; }
  explicit operator bool() const { return stmt_ != nullptr; }

 private:
  void Release() {
    if (!stmt_) return;
    if (entry_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
      entry_->inUse = false;
    } else {
      sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
    entry_ = nullptr;
  }
  sqlite3_stmt* stmt_ = nullptr;
  CacheEntry* entry_ = nullptr;
};

class SqliteDriver final : public Driver {
 public:
  // openFlags: SQLITE_OPEN_READWRITE or SQLITE_OPEN_READONLY, with
  // SQLITE_OPEN_CREATE when a missing file is to be made.
  SqliteDriver(const std::u16string& path, int openFlags, int busyTimeoutMs, bool shapeCache)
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
  ~SqliteDriver() override { Close(); }

  std::u16string DbmsName() const override { return u"SQLite"; }
  // SQLite's Like folds A-Z only (unless a host sets case_sensitive_like).
  LikeCase TextLikeCase() const override { return LikeCase::Ascii; }

  bool Query(std::u16string_view statement, RowSink& sink) override {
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

  bool QueryWith(std::u16string_view statement, const std::vector<Variant>& params,
                 RowSink& sink) override {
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

  int64_t Execute(std::u16string_view statement, const std::vector<Variant>& params) override {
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

  Variant LastIdentity(std::u16string_view, std::u16string_view) override {
    return Variant(static_cast<int64_t>(sqlite3_last_insert_rowid(Db())));
  }

  // A save's transaction: the connection's own (taking the write lock at
  // once) when none is open; inside a transaction the host began on this
  // connection, a savepoint that joins it: released or rolled back with the
  // save, never committing what the host began.
  void BeginTransaction() override {
    if (sqlite3_get_autocommit(Db()) == 0) {
      Exec("SAVEPOINT sqldb_save");
      joined_ = true;
      return;
    }
    Exec("BEGIN IMMEDIATE");
    joined_ = false;
  }
  void Commit() override {
    if (!joined_) return Exec("COMMIT");
    joined_ = false;
    Exec("RELEASE sqldb_save");
  }
  void Rollback() override {
    if (!joined_) return Exec("ROLLBACK");
    joined_ = false;
    Exec("ROLLBACK TO sqldb_save");
    Exec("RELEASE sqldb_save");
  }

  TableSchema DescribeTable(std::u16string_view table) override {
    TableSchema schema;
    schema.name = Unquote(table);
    const std::string name = ToUtf8(schema.name);

    // A table whose key is a separate index (WITHOUT ROWID, or a key that is
    // not a single INTEGER column) has no rowid alias.
    bool keyIndex = false;
    {
      Statement stmt = Prepare("SELECT 1 FROM pragma_index_list(?1) WHERE origin = 'pk'");
      sqlite3_bind_text(stmt.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
      keyIndex = Step(stmt.get()) == SQLITE_ROW;
    }

    Statement stmt = Prepare("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1)");
    sqlite3_bind_text(stmt.get(), 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    int keyColumns = 0;
    std::vector<std::string> declared;
    while (Step(stmt.get()) == SQLITE_ROW) {
      TableColumn c;
      c.name = FromUtf8(ColumnText(stmt.get(), 0));
      declared.emplace_back(ColumnText(stmt.get(), 1));
      const MappedType m = MapDeclaredType(declared.back());
      c.type = m.type;
      c.definedSize = m.definedSize;
      c.nullable = sqlite3_column_int(stmt.get(), 2) == 0;
      ParseDefault(sqlite3_column_text(stmt.get(), 3), c);
      c.primaryKey = sqlite3_column_int(stmt.get(), 4) > 0;
      if (c.primaryKey) ++keyColumns;
      schema.columns.push_back(std::move(c));
    }
    if (schema.columns.empty())
      Throw(err::ItemNotFound, u"Table '" + schema.name + u"' does not exist.");
    if (keyColumns == 1 && !keyIndex) {
      for (size_t i = 0; i < schema.columns.size(); ++i) {
        if (schema.columns[i].primaryKey && EqualsNoCase(Trim(declared[i]), "integer")) {
          schema.columns[i].autoIncrement = true;
          schema.columns[i].nullable = false;
        }
      }
    }
    return schema;
  }

  std::u16string QuoteIdentifier(std::u16string_view name) const override {
    bool plain = !name.empty() && !(name[0] >= u'0' && name[0] <= u'9');
    for (char16_t c : name) {
      if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
            c == u'_' || c >= 0x80))
        plain = false;
    }
    if (plain) {
      const std::string utf8 = ToUtf8(name);
      if (sqlite3_keyword_check(utf8.data(), static_cast<int>(utf8.size())) == 0) return std::u16string(name);
    }
    std::u16string out = u"\"";
    for (char16_t c : name) {
      out += c;
      if (c == u'"') out += u'"';
    }
    return out + u"\"";
  }

  LiteralDialect Literals() const override { return LiteralDialect::SQLite; }

  // SQLite's own keywords and the other servers' reserved words (quoting
  // them is harmless); names keep their case and compare without it.
  NameRules Names() const override {
    NameRules rules;
    rules.reserved = [](std::u16string_view word) {
      const std::string utf8 = ToUtf8(word);
      return sqlite3_keyword_check(utf8.data(), static_cast<int>(utf8.size())) != 0 ||
             IsReservedWord(word);
    };
    return rules;
  }

  void Close() override {
    if (running_ > 0)
      Throw(err::IllegalOperation, u"The SQLite connection cannot be closed while it runs a statement.");
    for (auto& [text, entry] : cache_) sqlite3_finalize(entry.stmt);
    cache_.clear();
    memoEntry_ = nullptr;
    boundEntry_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  // Counts the statements running, so that Close from inside a RowSink is
  // refused rather than pulling the statement from under its loop.
  struct Running {
    explicit Running(int& count) : count_(count) { ++count_; }
    ~Running() { --count_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    int& count_;
  };

  // Shapes sql and remembers its cut for the next statement.
  bool Shape(const std::string& sql) {
    if (!dialect::ShapeQuery(sql, shaped_)) return false;
    memo_.Remember(sql, shaped_);
    plainMemo_ = memo_.PlainPieces() && !memo_.PiecesHold("top");
    memoEntry_ = nullptr;
    return true;
  }

  // Runs shaped_ with its literals bound; nothing when its shaped form
  // cannot be prepared, so that the statement runs as written and its error
  // names the text as the host wrote it.
  std::optional<bool> RunShaped(RowSink& sink) {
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
  Statement PrepareShaped() {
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

  sqlite3* Db() const {
    if (!db_) Throw(err::ObjectClosed, u"The SQLite connection is closed.");
    return db_;
  }

  // The error SQLite reported for rc on this connection.
  [[noreturn]] void Fail(int rc) const {
    const int primary = rc & 0xff;
    const std::u16string native = u" (native " + Num(rc) + u")";
    if (primary == SQLITE_BUSY) {
      Throw(err::DatabaseLocked,
            u"The database is locked by another user (timed out after " + Num(busyTimeoutMs_) + u" ms)" + native,
            u"HY000", rc);
    }
    const std::u16string message = FromUtf8(sqlite3_errmsg(db_)) + native;
    if (rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_ROWID)
      Throw(err::DuplicateKey, message, u"23000", err::DuplicateKey);
    Throw(err::ProviderFailed, message, primary == SQLITE_CONSTRAINT ? u"23000" : u"HY000", rc);
  }

  int Step(sqlite3_stmt* stmt) const {
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) Fail(rc);
    return rc;
  }

  void RunToEnd(sqlite3_stmt* stmt) const {
    while (Step(stmt) == SQLITE_ROW) {
    }
  }

  void Exec(const char* sql) {
    Statement stmt = Prepare(sql);
    RunToEnd(stmt.get());
  }

  static std::string_view ColumnText(sqlite3_stmt* stmt, int i) {
    const unsigned char* text = sqlite3_column_text(stmt, i);
    if (!text) return {};
    return {reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_column_bytes(stmt, i))};
  }

  // A whole text that is one statement.
  Statement Prepare(std::string_view sql) {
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
  Statement Prepare(const std::string& sql, const char* p, const char** tail) {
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
  void Evict() {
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

  void Bind(sqlite3_stmt* stmt, int index, const Variant& v) {
    int rc = SQLITE_OK;
    switch (v.Type()) {
      case VarType::Empty:
      case VarType::Null: rc = sqlite3_bind_null(stmt, index); break;
      case VarType::Integer:
      case VarType::Long:
      case VarType::LongLong:
      case VarType::Byte: rc = sqlite3_bind_int64(stmt, index, v.ToLongLong()); break;
      case VarType::Boolean: rc = sqlite3_bind_int(stmt, index, v.ToBoolean() ? 1 : 0); break;
      case VarType::Single:
      case VarType::Double: rc = sqlite3_bind_double(stmt, index, v.ToDouble()); break;
      case VarType::Currency:
        rc = sqlite3_bind_double(stmt, index, static_cast<double>(v.CurrencyScaled()) / 10000.0);
        break;
      case VarType::Date: {
        // The ISO text the file keeps, with the fraction of the second.
        const std::string text = ToUtf8(IsoDateText(v.DateSerial()));
        rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()),
                               SQLITE_TRANSIENT);
        break;
      }
      case VarType::Decimal: {
        // Its digits: a numeric column keeps them as an integer or a real,
        // as SQLite stores that text, and compares them as numbers.
        const std::string text = ToUtf8(v.ToText());
        rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
      case VarType::String: {
        // As UTF-8: SQLite takes a leading U+FEFF or U+FFFE of UTF-16 text
        // for a byte-order mark and drops or misreads it.
        const std::string text = ToUtf8(v.Text());
        rc = sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
      }
      case VarType::Object:
      case VarType::Array:
        Throw(err::TypeMismatch, u"Type mismatch: parameter " + Num(index) +
                                     u" is an object or an array, which cannot be stored in a column.");
    }
    if (rc != SQLITE_OK) Fail(rc);
  }

  // Binds v as Bind does, a text (and the text of a date or a Decimal) from
  // buffer, which must stay as it is until the statement is reset.
  void BindKept(sqlite3_stmt* stmt, int index, const Variant& v, std::string& buffer) {
    switch (v.Type()) {
      case VarType::String: {
        const std::u16string& text = v.Text();
        bool ascii = true;
        for (char16_t c : text) ascii = ascii && c < 0x80;
        if (ascii) {
          buffer.resize(text.size());
          for (size_t i = 0; i < text.size(); ++i) buffer[i] = static_cast<char>(text[i]);
        } else {
          buffer = ToUtf8(text);
        }
        break;
      }
      case VarType::Date:
        buffer = ToUtf8(IsoDateText(v.DateSerial()));
        break;
      case VarType::Decimal:
        buffer = ToUtf8(v.ToText());
        break;
      default:
        return Bind(stmt, index, v);
    }
    const int rc = sqlite3_bind_text(stmt, index, buffer.data(), static_cast<int>(buffer.size()),
                                     SQLITE_STATIC);
    if (rc != SQLITE_OK) Fail(rc);
  }

  // The result columns of stmt; expression columns (no declared type) are
  // typed afterwards from the first row by TypeExpressionColumns.
  std::vector<ColumnInfo> Describe(sqlite3_stmt* stmt) const {
    const int n = sqlite3_column_count(stmt);
    std::vector<ColumnInfo> columns(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      ColumnInfo& c = columns[static_cast<size_t>(i)];
      const char* name = sqlite3_column_name(stmt, i);
      c.name = FromUtf8(name ? name : "");
      const char* decl = sqlite3_column_decltype(stmt, i);
      MappedType m = MapDeclaredType(decl ? decl : "");
      c.type = m.type;
      c.definedSize = m.definedSize;
      c.precision = m.precision;
      c.scale = m.scale;
      c.declaredType = FromUtf8(decl ? decl : "");
      const char* table = sqlite3_column_table_name(stmt, i);
      const char* origin = sqlite3_column_origin_name(stmt, i);
      const char* database = sqlite3_column_database_name(stmt, i);
      if (table && origin) {
        // Most columns are of one table and named as in it: their texts
        // are taken from the column before and from the name.
        const ColumnInfo* last = i > 0 ? &columns[static_cast<size_t>(i) - 1] : nullptr;
        const char* lastTable = last && !last->baseTable.empty() ? sqlite3_column_table_name(stmt, i - 1) : nullptr;
        c.baseTable = lastTable && std::strcmp(lastTable, table) == 0 ? last->baseTable : FromUtf8(table);
        c.baseColumn = name && std::strcmp(name, origin) == 0 ? c.name : FromUtf8(origin);
        int notNull = 0, primaryKey = 0, autoIncrement = 0;
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(db_, database, table, origin, nullptr, &collation, &notNull,
                                          &primaryKey, &autoIncrement) == SQLITE_OK) {
          c.nullable = notNull == 0;
          c.collation = CollationNamed(collation);
        }
      }
    }
    return columns;
  }

  // An expression column takes the type of the storage class of its first
  // value (adVarWChar 255 when there is no row).
  static void TypeExpressionColumns(sqlite3_stmt* stmt, bool haveRow, std::vector<ColumnInfo>& columns) {
    for (size_t i = 0; i < columns.size(); ++i) {
      if (!columns[i].declaredType.empty()) continue;
      const MappedType m = haveRow ? MapStorageClass(sqlite3_column_type(stmt, static_cast<int>(i))) : MappedType{};
      columns[i].type = m.type;
      columns[i].definedSize = m.definedSize;
      columns[i].precision = m.precision;
      columns[i].scale = m.scale;
    }
  }

  void Stream(const Statement& statement, RowSink& sink) const {
    sqlite3_stmt* stmt = statement.get();
    int rc = Step(stmt);
    // The description of a cached statement is kept until SQLite prepares
    // it again (after a change of schema).
    if (CacheEntry* entry = statement.entry()) {
      const int reprepared = sqlite3_stmt_status(stmt, SQLITE_STMTSTATUS_REPREPARE, 0);
      if (!entry->columns || entry->describedAtReprepare != reprepared) {
        auto described = std::make_shared<std::vector<ColumnInfo>>(Describe(stmt));
        entry->expressions = false;
        for (const ColumnInfo& c : *described) entry->expressions = entry->expressions || c.declaredType.empty();
        entry->columns = std::move(described);
        entry->describedAtReprepare = reprepared;
      }
      if (entry->expressions) {
        // Typed by this run's first row: a list of its own.
        std::vector<ColumnInfo> columns = *entry->columns;
        TypeExpressionColumns(stmt, rc == SQLITE_ROW, columns);
        sink.Columns(std::move(columns));
      } else {
        sink.SharedColumns(entry->columns);
      }
    } else {
      std::vector<ColumnInfo> columns = Describe(stmt);
      TypeExpressionColumns(stmt, rc == SQLITE_ROW, columns);
      sink.Columns(std::move(columns));
    }
    const int n = sqlite3_column_count(stmt);
    while (rc == SQLITE_ROW) {
      for (int i = 0; i < n; ++i) {
        const size_t col = static_cast<size_t>(i);
        // Each cell is read through its value, once: the column functions
        // would take the connection's mutex for every call, and this
        // connection has none (SQLITE_OPEN_NOMUTEX, one thread).
        sqlite3_value* value = sqlite3_column_value(stmt, i);
        switch (sqlite3_value_type(value)) {
          case SQLITE_INTEGER: sink.Integer(col, sqlite3_value_int64(value)); break;
          case SQLITE_FLOAT: sink.Real(col, sqlite3_value_double(value)); break;
          case SQLITE_TEXT: {
            const unsigned char* text = sqlite3_value_text(value);
            sink.Text(col, text ? std::string_view(reinterpret_cast<const char*>(text),
                                                   static_cast<size_t>(sqlite3_value_bytes(value)))
                                : std::string_view());
            break;
          }
          case SQLITE_BLOB: {
            const void* data = sqlite3_value_blob(value);
            sink.Blob(col, data, static_cast<size_t>(sqlite3_value_bytes(value)));
            break;
          }
          default: sink.Null(col); break;
        }
      }
      sink.EndRow();
      rc = Step(stmt);
    }
  }

  sqlite3* db_ = nullptr;
  int busyTimeoutMs_;
  int running_ = 0;
  bool joined_ = false;  // the open save joined the host's transaction
  bool shapeCache_;
  dialect::ShapedQuery shaped_;  // reused to keep its buffers
  dialect::ShapeMemo memo_;
  bool plainMemo_ = false;            // memo_ can match UTF-16 text (ShapeMemo::PlainPieces, no "top")
  CacheEntry* memoEntry_ = nullptr;   // the cache entry of memo_'s shaped text, when known
  CacheEntry* boundEntry_ = nullptr;  // the cache entry of the last statement with parameters
  std::u16string boundText_;          // and its text as given
  std::vector<std::string> boundTexts_;  // the texts bound to it
  std::unordered_map<std::string, CacheEntry> cache_;
  uint64_t clock_ = 0;
};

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
      const std::u16string folded = Folded(part.key);
      const std::u16string_view* known = nullptr;
      for (const std::u16string_view& name : kNames)
        if (Folded(name) == folded) known = &name;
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
  static std::u16string Folded(std::u16string_view key) {
    std::u16string out;
    for (char16_t c : key) {
      if (c == u' ' || c == u'\t') continue;
      out += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    return out;
  }
  std::optional<std::u16string> values_[std::size(kNames)];
};

}  // namespace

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
