// Internals of Connection and Recordset.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/drivers/driver.h"
#include "platform/recordset/index.h"
#include "platform/recordset/storage.h"
#include "sqldb/recordset.h"

namespace sqldb::detail {

// A record set's settings: those of its connection, shared rather than
// copied for every record set; the defaults until it is opened.
class SharedSettings {
 public:
  SharedSettings() : settings_(std::shared_ptr<const Settings>(), &DefaultSettings()) {}
  SharedSettings& operator=(std::shared_ptr<const Settings> settings) {
    settings_ = std::move(settings);
    return *this;
  }
  operator const Settings&() const { return *settings_; }
  const Settings& Get() const { return *settings_; }

 private:
  std::shared_ptr<const Settings> settings_;
};

class ConnectionCore {
 public:
  ConnectionCore(std::u16string connectionString, Settings settings)
      : connectionString_(std::move(connectionString)),
        settings_(std::make_shared<const Settings>(std::move(settings))) {}

  const std::u16string& ConnectionString() const { return connectionString_; }
  const Settings& GetSettings() const { return *settings_; }
  const std::shared_ptr<const Settings>& SharedSettings() const { return settings_; }
  bool IsOpen() const { return driver_ != nullptr; }
  Errors& GetErrors() { return errors_; }
  // The driver of an open connection; failure 3709 when closed.
  drivers::Driver& Driver();
  void Attach(std::unique_ptr<drivers::Driver> driver) { driver_ = std::move(driver); }
  void Close();

  // Runs work against the database: clears the Errors list first and fills
  // it from a ProviderFailure, which is passed on.
  template <class F>
  auto Run(F&& work) -> decltype(work(std::declval<drivers::Driver&>())) {
    errors_.Clear();
    drivers::Driver& driver = Driver();
    try {
      return work(driver);
    } catch (const drivers::ProviderFailure& failure) {
      Record(failure);
      throw;
    } catch (const Failure& failure) {
      // A save that touched no row or several is a refusal of the database too.
      if (failure.Number() == err::RowNotLocated)
        errors_.Add(ProviderError{failure.Description(), failure.Number(), u"", failure.Source(),
                                  failure.Number()});
      throw;
    }
  }
  void Record(const drivers::ProviderFailure& failure);

  // The table's schema, read once per connection (nullptr when the
  // database says there is no such table). A read that fails otherwise (a
  // lock, a lost connection) throws and is not kept. Cleared when Execute
  // runs a statement.
  std::shared_ptr<const drivers::TableSchema> Schema(const std::u16string& table);
  void ForgetSchemas() { schemas_.clear(); }

  // The row store of a small record set that was dropped, kept so that the
  // next record set opened here (the next current row) reuses its memory
  // instead of allocating its columns anew. TakeSpare gives an empty store
  // when none is kept; GiveSpare keeps small stores only.
  RowStore TakeSpare();
  void GiveSpare(RowStore&& rows);

 private:
  std::u16string connectionString_;
  std::shared_ptr<const Settings> settings_;
  std::unique_ptr<drivers::Driver> driver_;
  Errors errors_;
  std::map<std::u16string, std::shared_ptr<const drivers::TableSchema>> schemas_;
  std::vector<RowStore> spares_;
};

// Every member is put back to its first value by Recycle (params keep
// their values' memory, unread until the next Open with parameters): a
// member added here is added there too.
class RecordsetCore : public std::enable_shared_from_this<RecordsetCore> {
 public:
  RecordsetCore() = default;
  RecordsetCore(const RecordsetCore&) = delete;
  RecordsetCore& operator=(const RecordsetCore&) = delete;
  // Hands the rows of a connected record set back to its connection's spares.
  ~RecordsetCore();

  // Settings of a closed record set.
  CursorLocationEnum location = adUseServer;
  CursorTypeEnum cursorType = adOpenForwardOnly;
  LockTypeEnum lockType = adLockReadOnly;
  bool stayInSync = true;
  ConnectionRef connection;

  bool open = false;
  // The statement as the host reads it (Source); for a statement with
  // parameters it is made when it is first read (SourceText).
  mutable std::u16string source;
  std::u16string statement;  // what is sent to the driver when it is not the source
  const std::u16string& Statement() const { return statement.empty() ? source : statement; }
  // A statement with parameters: statement holds its '?' placeholders and
  // params their values, bound by the driver (Driver::QueryWith).
  bool bound = false;
  std::vector<Variant> params;
  drivers::LiteralDialect literals = drivers::LiteralDialect::Standard;  // how Source writes params
  const std::u16string& SourceText() const;
  std::u16string filter;
  RowStore rows;
  detail::SharedSettings settings;
  // How the database the rows came from folds case in Like.
  drivers::LikeCase likeCase = drivers::LikeCase::Broad;

  // The cursor: BOF, EOF, or a slot (possibly of a row deleted while on it).
  enum class At { Bof, Eof, Row } at = At::Bof;
  size_t slot = 0;

  // A pending edit: the assigned values by column (Empty optional = not set).
  struct Edit {
    EditModeEnum mode = adEditNone;
    std::vector<std::optional<Variant>> values;
    At savedAt = At::Bof;  // where AddNew came from
    size_t savedSlot = 0;
  } edit;

  // Local indexes by column ("Optimize").
  std::vector<std::unique_ptr<ValueIndex>> indexes;
  // The base table's schema, once read (schemaRead stays false while a
  // read fails).
  std::shared_ptr<const drivers::TableSchema> schema;
  bool schemaRead = false;

  // Back to the state of a new record set, for a record set nothing refers
  // to any more (RecordsetPool): closed, its columns, texts and lists
  // keeping their memory for the next Open (Load reads into them; until
  // then nothing reads the rows of a closed record set).
  void Recycle();

  // Opening and loading.
  void Open(const std::u16string& source, const ConnectionRef& connection, CursorTypeEnum type,
            LockTypeEnum lock, int32_t options, const std::vector<Variant>* parameters = nullptr);
  // Runs the statement on the connection into fresh rows; false when the
  // statement returns no rows.
  bool Load(ConnectionCore& connection);
  void Close();
  void RequireOpen() const;
  // The description of a column of the open record set, as a Field checks
  // its record set and column before reading: failure 3704 when closed,
  // 3265 for a column it does not have.
  const drivers::ColumnInfo& ColumnInfoAt(int32_t column) const;

  // Position.
  bool IsBof() const;
  bool IsEof() const;
  bool OnRow() const;  // on a visible row, or on the pending new row
  void GoFirst();
  void GoLast();
  void GoPosition(int64_t position);  // 1-based; beyond the ends lands on BOF/EOF
  // Position of the current row counting rows before a deleted one.
  int64_t CurrentRank() const;
  size_t SlotOfBookmark(const Variant& bookmark) const;
  void BeforeMove();  // saves a pending edit as a move does

  // Columns and values.
  int32_t ColumnIndex(std::u16string_view name) const;
  int32_t ResolveField(const Variant& index) const;
  Variant Value(int32_t column) const;
  void ValueInto(int32_t column, Variant& into) const;  // Value, a text into into's memory
  Variant Original(int32_t column) const;
  // The cell as the database holds it (LocateCell), whatever edit is pending.
  void StoredInto(int32_t column, Variant& into) const;
  void Assign(int32_t column, const Variant& value);
  void RequireWritable() const;

  // Search.
  void ApplyFilter(const std::u16string& criteria);
  void Find(const std::u16string& criteria, int32_t skip, SearchDirectionEnum direction,
            const Variant& start);
  // The indexed path of Find for "name = 'text'" on an optimized text
  // column, forward from the current row; false when the criterion or the
  // column is not of that kind (the general path then runs).
  bool FindIndexedText(const std::u16string& criteria);
  void SetOptimize(int32_t column, bool on);
  Variant DefaultOf(int32_t column);
  void RebuildIndexes();

  // Editing and saving.
  void AddNew();
  void Update();
  void CancelUpdate();
  void Delete();

 private:
  std::shared_ptr<const drivers::TableSchema> BaseSchema();
  std::u16string BaseTable() const;
  void SaveInsert(drivers::Driver& driver, std::vector<Variant>& values);
  void SaveUpdate(drivers::Driver& driver, const std::vector<Variant>& values);
  void SaveDelete(drivers::Driver& driver);
  void IndexRemove(size_t slot);
  void IndexInsert(size_t slot);
};

}  // namespace sqldb::detail
