// Connection and Errors.
#include "platform/recordset/core.h"
#include "platform/recordset/values.h"

namespace sqldb {

int32_t Errors::Count() const { return static_cast<int32_t>(items_.size()); }

const ProviderError& Errors::Item(int32_t index) const {
  // The sign is tested before the cast, which would turn -1 into a huge unsigned index.
  if (index < 0 || static_cast<size_t>(index) >= items_.size())
    throw Failure(err::ItemNotFound, detail::kSource,
                  u"Item cannot be found in the collection corresponding to the requested name or "
                  u"ordinal.");
  return items_[static_cast<size_t>(index)];
}
void Errors::Clear() { items_.clear(); }
void Errors::Add(ProviderError error) { items_.push_back(std::move(error)); }

namespace detail {

drivers::Driver& ConnectionCore::Driver() {
  if (!driver_)
    Fail(err::InvalidConnection,
         u"The connection cannot be used to perform this operation. It is either closed or invalid "
         u"in this context.");
  return *driver_;
}

namespace {
// A store that is kept for reuse holds a few rows (a current row) and at
// most this much memory; a key list is given back to the system.
constexpr size_t kSpareRows = 64;
// 1,048,576 bytes, compared with the store's capacity, so a store with few rows but large buffers
// is dropped too.
constexpr size_t kSpareBytes = 1 << 20;
constexpr size_t kSpares = 2;
}  // namespace

// Takes the store given back last. It is neither emptied here nor in GiveSpare, so the taker must
// expect the columns of its former record set.
RowStore ConnectionCore::TakeSpare() {
  if (spares_.empty()) return RowStore{};
  RowStore rows = std::move(spares_.back());
  spares_.pop_back();
  return rows;
}

void ConnectionCore::GiveSpare(RowStore&& rows) {
  // A closed connection keeps nothing, since Close has already emptied the spares, and a store
  // without columns has no column memory worth reusing.
  if (!IsOpen() || spares_.size() >= kSpares || rows.columns.empty() || rows.Slots() > kSpareRows ||
      rows.Capacity() > kSpareBytes)
    return;
  spares_.push_back(std::move(rows));
}

void ConnectionCore::Close() {
  errors_.Clear();
  schemas_.clear();
  spares_.clear();
  if (!driver_) return;
  // Moving the driver out first makes IsOpen false before the driver closes, and it stays false if
  // that fails. A second Close returns at the check above.
  std::unique_ptr<drivers::Driver> driver = std::move(driver_);
  try {
    driver->Close();
  } catch (const Failure&) {
    // Closing never fails for the host; the link is gone either way.
  }
}

void ConnectionCore::Record(const drivers::ProviderFailure& failure) {
  errors_.Clear();
  for (const ProviderError& record : failure.Records()) errors_.Add(record);
  // A failure without records of its own still leaves one entry, built from the failure itself, so
  // the Errors list is never empty after a provider failure.
  if (errors_.Count() == 0)
    errors_.Add(ProviderError{failure.Description(), failure.Number(), u"", failure.Source(),
                              failure.Number()});
}

std::shared_ptr<const drivers::TableSchema> ConnectionCore::Schema(const std::u16string& table) {
  std::u16string key;
  for (char16_t c : table) key += (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  auto it = schemas_.find(key);
  if (it != schemas_.end()) return it->second;
  std::shared_ptr<const drivers::TableSchema> schema;
  try {
    schema = std::make_shared<const drivers::TableSchema>(Driver().DescribeTable(table));
  } catch (const drivers::ProviderFailure& failure) {
    // Only the database's answer is kept: "no such table" is one. A read
    // that failed (a lock, a lost link) tells nothing of the table; it goes
    // to the caller, with the database's records in Errors, and is tried
    // again the next time.
    if (failure.Number() != err::ItemNotFound) {
      Record(failure);
      throw;
    }
  } catch (const Failure& failure) {
    if (failure.Number() != err::ItemNotFound) throw;
  }
  schemas_[key] = schema;
  return schema;
}

}  // namespace detail

Connection::Connection() = default;
Connection::~Connection() {
  // The core is null when its construction throws in Open, because the Connection exists before
  // its core does.
  if (core_) core_->Close();
}

std::shared_ptr<Connection> Connection::Open(std::u16string connectionString, Settings settings) {
  std::shared_ptr<Connection> connection(new Connection());
  connection->core_ = std::make_unique<detail::ConnectionCore>(connectionString, settings);
  // A failure to open the driver leaves through here, so a caller that gets a connection back gets
  // one with its driver attached.
  connection->core_->Attach(drivers::OpenDriver(connectionString, settings));
  return connection;
}

const std::u16string& Connection::ConnectionString() const { return core_->ConnectionString(); }
ObjectStateEnum Connection::State() const { return core_->IsOpen() ? adStateOpen : adStateClosed; }
const Settings& Connection::GetSettings() const { return core_->GetSettings(); }

std::u16string Connection::DbmsName() const {
  // Tested here because Driver() would report a closed connection as InvalidConnection instead of
  // ObjectClosed.
  if (!core_->IsOpen())
    detail::Fail(err::ObjectClosed, u"Operation is not allowed when the object is closed.");
  return core_->Driver().DbmsName();
}

std::u16string Connection::SqlLiteral(const Variant& value) const {
  if (!core_->IsOpen())
    detail::Fail(err::ObjectClosed, u"Operation is not allowed when the object is closed.");
  return drivers::SqlLiteral(value, core_->Driver().Literals());
}

std::u16string Connection::QuoteName(const std::u16string& name) const {
  if (!core_->IsOpen())
    detail::Fail(err::ObjectClosed, u"Operation is not allowed when the object is closed.");
  return drivers::QuoteHostName(name, core_->Driver().Names());
}

std::shared_ptr<Recordset> Connection::Execute(const std::u16string& statement, int32_t options) {
  if (!core_->IsOpen())
    detail::Fail(err::ObjectClosed, u"Operation is not allowed when the object is closed.");
  // The statement may alter tables: read their schemas afresh.
  core_->ForgetSchemas();
  // The result is set up by hand as a static, read-only client record set rather than through
  // RecordsetCore::Open.
  auto recordset = std::make_shared<Recordset>();
  detail::RecordsetCore& rs = recordset->Core();
  rs.location = adUseClient;
  rs.cursorType = adOpenStatic;
  rs.lockType = adLockReadOnly;
  rs.source = statement;
  rs.settings = core_->SharedSettings();
  rs.connection = shared_from_this();
  // A statement that returns no rows gives a record set that stays closed and is detached from
  // this connection; callers get an object, not null.
  if (!rs.Load(*core_)) {
    rs.connection = nullptr;
    return recordset;
  }
  // Marked open only after the rows are loaded, and before GoFirst places the cursor, so a failing
  // Load never leaves an open record set.
  rs.open = true;
  rs.GoFirst();
  return recordset;
}

Errors& Connection::GetErrors() { return core_->GetErrors(); }
const Errors& Connection::GetErrors() const { return core_->GetErrors(); }
// The core outlives the close, so State, ConnectionString and GetErrors can still be called
// afterwards; the Errors list is then empty.
void Connection::Close() { core_->Close(); }
detail::ConnectionCore& Connection::Core() { return *core_; }

}  // namespace sqldb
