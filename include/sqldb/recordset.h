// The record-set service: connections, record sets, fields, field properties
// and provider errors, over a client cursor engine.
//
// A Recordset holds its whole result on the client (client cursor, static).
// It can be disconnected (ActiveConnection(nullptr)) and stays browsable,
// searchable and changeable locally. A connected record set writes its
// changes back to the base table of its statement with parameterised
// INSERT, UPDATE and DELETE statements, locating rows by primary key (by
// every original value where the table has none); a statement that touches
// no row or more than one is refused and rolled back, so another user's
// change is never overwritten unnoticed.
//
// Numeric values of cursor locations, cursor types, lock types, states, edit
// modes, data types, Supports options, search directions, positions and
// bookmark constants are the published ones of the ADO 2.x interface.
//
// Every error is a sqldb::Failure. Operations on a Connection clear its
// Errors list when they start and fill it with the database's own records
// when the database refuses them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sqldb/export.h"
#include "sqldb/failure.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb {

enum CursorLocationEnum : int32_t { adUseServer = 2, adUseClient = 3 };
enum CursorTypeEnum : int32_t {
  adOpenUnspecified = -1,
  adOpenForwardOnly = 0,
  adOpenKeyset = 1,
  adOpenDynamic = 2,
  adOpenStatic = 3,
};
enum LockTypeEnum : int32_t {
  adLockUnspecified = -1,
  adLockReadOnly = 1,
  adLockPessimistic = 2,
  adLockOptimistic = 3,
  adLockBatchOptimistic = 4,
};
enum ObjectStateEnum : int32_t {
  adStateClosed = 0,
  adStateOpen = 1,
  adStateConnecting = 2,
  adStateExecuting = 4,
  adStateFetching = 8,
};
enum EditModeEnum : int32_t {
  adEditNone = 0,
  adEditInProgress = 1,
  adEditAdd = 2,
  adEditDelete = 4,
};
enum DataTypeEnum : int32_t {
  adEmpty = 0,
  adSmallInt = 2,
  adInteger = 3,
  adSingle = 4,
  adDouble = 5,
  adCurrency = 6,
  adDate = 7,
  adBSTR = 8,
  adBoolean = 11,
  adDecimal = 14,
  adTinyInt = 16,
  adUnsignedTinyInt = 17,
  adUnsignedSmallInt = 18,
  adUnsignedInt = 19,
  adBigInt = 20,
  adUnsignedBigInt = 21,
  adGUID = 72,
  adBinary = 128,
  adChar = 129,
  adWChar = 130,
  adNumeric = 131,
  adDBDate = 133,
  adDBTime = 134,
  adDBTimeStamp = 135,
  adVarChar = 200,
  adLongVarChar = 201,
  adVarWChar = 202,
  adLongVarWChar = 203,
  adVarBinary = 204,
  adLongVarBinary = 205,
};
enum CursorOptionEnum : int32_t {
  adHoldRecords = 0x100,
  adMovePrevious = 0x200,
  adBookmark = 0x2000,
  adApproxPosition = 0x4000,
  adUpdateBatch = 0x10000,
  adResync = 0x20000,
  adNotify = 0x40000,
  adFind = 0x80000,
  adAddNew = 0x1000400,
  adDelete = 0x1000800,
  adUpdate = 0x1008000,
};
// Field attributes: only whether the column takes Null is reported.
enum FieldAttributeEnum : int32_t { adFldIsNullable = 0x20, adFldMayBeNull = 0x40 };
enum SearchDirectionEnum : int32_t { adSearchBackward = -1, adSearchForward = 1 };
enum PositionEnum : int32_t { adPosUnknown = -1, adPosBOF = -2, adPosEOF = -3 };
enum BookmarkEnum : int32_t { adBookmarkCurrent = 0, adBookmarkFirst = 1, adBookmarkLast = 2 };
enum AffectEnum : int32_t { adAffectCurrent = 1, adAffectGroup = 2, adAffectAll = 3 };
enum CommandTypeEnum : int32_t { adCmdUnspecified = -1, adCmdText = 1, adCmdTable = 2 };
enum ExecuteOptionEnum : int32_t { adOptionUnspecified = -1 };

class Recordset;
namespace detail {
class ConnectionCore;
class FieldLookup;
class RecordsetCore;
}  // namespace detail

// One record of a connection's Errors list.
struct ProviderError {
  std::u16string description;  // the database's own text
  int32_t nativeError = 0;     // the database's code (-2147217887 for a duplicate key)
  std::u16string sqlState;     // five characters, or empty where the database has none
  std::u16string source;       // the component that reported it
  int32_t number = 0;          // the failure number raised for it
};

class SQLDB_API Errors {
 public:
  int32_t Count() const;
  // Item 0 of an empty list is failure 3265.
  const ProviderError& Item(int32_t index) const;
  void Clear();
  void Add(ProviderError error);

 private:
  std::vector<ProviderError> items_;
};

// A connection to one database.
//
// Connection strings:
//   Data Source=<file path or :memory:>      the embedded SQLite database; a
//                                            missing file is created unless
//                                            FailIfMissing=True; Read Only=True
//                                            opens an existing file read-only;
//                                            Busy Timeout=<ms>; Shape Cache=False
//   Driver=...; or DSN=...;                   unixODBC, passed as given
//   Provider=SQLOLEDB;Data Source=...;...     SQL Server through FreeTDS
// Keys are matched without regard to case. A SQLite string takes only the
// keys above, also written without their blanks (ReadOnly, BusyTimeout); any
// other key is failure 3001, naming it. A password never appears in an error
// text.
class SQLDB_API Connection : public Object, public std::enable_shared_from_this<Connection> {
 public:
  // Opens a connection. Throws a sqldb::Failure when the database cannot be
  // opened (-2147467259 with the database's message for a file SQLite cannot
  // open, a server that does not answer or a refused login; 3001 or 3709 for
  // a connection string it cannot read; 3706 for an unknown Provider).
  static std::shared_ptr<Connection> Open(std::u16string connectionString,
                                          Settings settings = {});
  ~Connection() override;

  // The connection string exactly as the host gave it.
  const std::u16string& ConnectionString() const;
  ObjectStateEnum State() const;
  const Settings& GetSettings() const;
  // The database system's name ("SQLite", "PostgreSQL", "Microsoft SQL Server").
  std::u16string DbmsName() const;

  // The value as a literal of this database's SQL, for statements composed
  // as text: read back as that same value whatever the server's settings
  // (PostgreSQL's standard_conforming_strings) and the host's date format,
  // and never ending the literal early. Texts 'O''Neil' (E'a\\b' on
  // PostgreSQL for a text with a backslash), numbers and Booleans as quoted
  // decimal text with a '.' ('7', '1.5', '1'), dates as ISO text
  // ('2024-02-01', '2024-02-01 10:20:30.5'; 'yyyymmdd' and
  // 'yyyy-mm-ddThh:nn:ss' for SQL Server), Null as Null. Failure 3001 for a
  // text the database cannot hold in a statement (U+0000 outside SQLite, a
  // lone surrogate) and for a backslash on a server whose quoting rules are
  // not known (MariaDB and MySQL read it as an escape), 13 for an object or
  // array, 6 for a date outside years 100 to 9999, 3704 when the connection
  // is closed. The form itself writes no values into its statements: it
  // binds them (Recordset::Open with parameters).
  std::u16string SqlLiteral(const Variant& value) const;

  // A name the host wrote (a table, a field; a dotted schema.table), as
  // this database reads it in a statement: a part that is a reserved word
  // of the database (Key, Order, User) or not a plain name (a blank, a
  // hyphen, a leading digit) quoted the database's way (SQL Server
  // [brackets], "double quotes" elsewhere), in the letter case the
  // database gives the name written without quotes (PostgreSQL's lower
  // case), so that it names the same thing; every other part, and a part
  // the host quoted itself, as written. A text with blanks, parentheses,
  // commas, quotes or semicolons around or between its names (an alias, a
  // join, a sub-select) is the host's own SQL and comes back unchanged.
  // Failure 3704 when the connection is closed.
  std::u16string QuoteName(const std::u16string& name) const;

  // Runs a statement. Returns an open static, read-only record set for a
  // statement that returns rows, a closed one otherwise. Forgets the table
  // schemas the connection has read (the statement may have altered them).
  std::shared_ptr<Recordset> Execute(const std::u16string& statement,
                                     int32_t options = adOptionUnspecified);
  // The records of the last refused operation; cleared when the next starts.
  Errors& GetErrors();
  const Errors& GetErrors() const;
  void Close();

  detail::ConnectionCore& Core();

 private:
  Connection();
  std::unique_ptr<detail::ConnectionCore> core_;
};
using ConnectionRef = std::shared_ptr<Connection>;

class Field;

// The dynamic properties of a field, by name or number: "Optimize" (0; False
// until set; True builds a local hash index on the field that equality Find
// uses and that follows AddNew, Update and Delete, finding what the search
// without it finds: texts equal as the database compares the column; False
// drops it) and
// "Default" (1; read-only: the declared default of the column in the base
// table; Empty when it has none, when its default is an expression, or when
// the statement has no single base table). Table schemas are read once per
// connection.
class SQLDB_API Property {
 public:
  std::u16string Name() const;
  Variant Value() const;
  void Value(const Variant& value);

 private:
  friend class Properties;
  Property(std::shared_ptr<detail::RecordsetCore> core, int32_t column, int32_t which);
  std::shared_ptr<detail::RecordsetCore> core_;
  int32_t column_;
  int32_t which_;
};

class SQLDB_API Properties {
 public:
  int32_t Count() const;
  // By name (any letter case) or 0-based number; failure 3265 when absent.
  Property Item(const Variant& index) const;

 private:
  friend class Field;
  Properties(std::shared_ptr<detail::RecordsetCore> core, int32_t column);
  std::shared_ptr<detail::RecordsetCore> core_;
  int32_t column_;
};

// One column of a record set, at the record set's current row. A Field is a
// handle: it stays valid while the record set exists.
class SQLDB_API Field {
 public:
  std::u16string Name() const;
  DataTypeEnum Type() const;
  // Characters for text, bytes of storage for numbers; 2147483647 for long text.
  int32_t DefinedSize() const;
  // Bytes the value takes: char, varchar and text columns in bytes of the
  // code page of the settings, wide text in UTF-16 bytes, numbers their
  // storage size, bytes their count; -1 for a Null value.
  int32_t ActualSize() const;
  uint8_t Precision() const;
  uint8_t NumericScale() const;
  // adFldIsNullable | adFldMayBeNull when the column takes Null, as the
  // database describes it (0 for a NOT NULL column); no other attribute is
  // reported.
  int32_t Attributes() const;
  // The value at the current row as a Variant of the column's type (a
  // pending edit's value while one is pending): a numeric or decimal
  // column's as a Decimal of every digit, a date's as a Date; failure 3021
  // at BOF, EOF or on a deleted row.
  Variant Value() const;
  // The same value written into `into`: a text goes into the text `into`
  // holds, using its memory, so that reading row after row into the same
  // Variant allocates nothing for texts that fit. The same failures.
  void ValueInto(Variant& into) const;
  // Converts to the column's type (failure 13 or 6 as the conversions
  // raise; Empty becomes Null) and starts an edit of the current row unless
  // AddNew is pending. Failure 3163 for a text longer than the column
  // (char and varchar: counted in bytes of the code page; nchar and
  // nvarchar: in characters); 3021 without a current row; 3251 on a
  // read-only record set.
  void Value(const Variant& value);
  // What Value(value) would store, without storing it or starting an edit:
  // the same conversion and the same failures (13, 6, 3163). For checks
  // that must see the value a save will write.
  Variant Converted(const Variant& value) const;
  // The value as read from the database (or as last saved); Null on a new row.
  Variant OriginalValue() const;
  // The value as the database holds it, to find its row again (a key): as
  // the database gave it, before the column's type is applied, so nothing
  // of it is converted away. An integer as LongLong, a real as Double, a
  // text as String (the blanks of a char(n), the digits of a numeric as
  // the server writes them, the text of a date-time as SQLite keeps it:
  // '2024-01-01' and '2024-01-01 00:00:00' are two values), bytes as an
  // array; a Boolean, and a date in the plain ISO forms every driver
  // writes back ("yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss"), come typed, so that
  // each server compares them with its own column's type. A value assigned
  // here and saved is the value as assigned. Bound as a parameter
  // (Recordset::Open with parameters), it finds the row it came from and
  // no other. A pending edit is not looked at; Null on a new row. Failure
  // 3021 without a current row.
  Variant StoredValue() const;
  // The same value written into `into`, a text into the text `into` holds.
  void StoredValueInto(Variant& into) const;
  Properties GetProperties() const;

 private:
  friend class Fields;
  friend class Recordset;
  friend class detail::FieldLookup;
  Field(std::shared_ptr<detail::RecordsetCore> core, int32_t column);
  std::shared_ptr<detail::RecordsetCore> core_;
  int32_t column_;
};

class SQLDB_API Fields {
 public:
  int32_t Count() const;
  // By name (any letter case) or 0-based number; failure 3265 when absent.
  Field Item(const Variant& index) const;
  Field operator[](const Variant& index) const { return Item(index); }

 private:
  friend class Recordset;
  explicit Fields(std::shared_ptr<detail::RecordsetCore> core);
  std::shared_ptr<detail::RecordsetCore> core_;
};

// A record set. Both cursor locations are served by one client engine that
// holds the whole result; a client cursor reports adOpenStatic, a server
// cursor the type asked for. adLockUnspecified opens read-only.
//
// Every operation on a closed record set is failure 3704; those that need
// the database on a disconnected one (Requery) are 3709. Editing a
// read-only record set is failure 3251. A move (any Move*, Bookmark,
// AbsolutePosition, Filter, Find, AddNew) first saves a pending edit, as
// Update would.
//
// Saving (Update, Delete, AddNew with values) on a connected record set
// writes at once, in a transaction, to the statement's single base table;
// a statement without one is failure 3251 on save. A save that touches no
// row or several is rolled back and is failure -2147217864 (another user
// changed or deleted the row); a duplicate key is the driver's failure
// -2147217887. A failed save changes nothing, in the database or in the
// client rows, and leaves the edit pending. A disconnected record set
// changes only its client rows.
class SQLDB_API Recordset : public Object {
 public:
  Recordset();
  ~Recordset() override;

  // Opening and state.
  void Open(const std::u16string& source, const ConnectionRef& connection,
            CursorTypeEnum cursorType = adOpenStatic, LockTypeEnum lockType = adLockReadOnly,
            int32_t options = adCmdText);
  // Opens a statement with parameters: each '?' of statement (outside
  // quotes, quoted names and comments) stands for the value at its place
  // in parameters, which the driver binds as a parameter of that value's
  // type and never writes into the text (Field::StoredValue gives a key's
  // value in the form that finds its row). So no value can change what the
  // statement does, on any server, and the statement stays prepared for
  // the next values. Requery runs it again with the same values. Failure
  // 3001 when the statement has another number of placeholders.
  void Open(const std::u16string& statement, const std::vector<Variant>& parameters,
            const ConnectionRef& connection, CursorTypeEnum cursorType = adOpenStatic,
            LockTypeEnum lockType = adLockReadOnly);
  // The statement as given. For a statement with parameters, the statement
  // with each value written where its '?' stands, as a literal of the
  // connection's database (Connection::SqlLiteral; a value it cannot write
  // shows between quotes as it is): what was asked for, to read, log or
  // compare. What ran is the statement with its parameters.
  const std::u16string& Source() const;
  ObjectStateEnum State() const;
  void Close();
  void Cancel();
  // Runs the statement again on the active connection (failure 3709 when
  // disconnected), drops a pending edit, keeps the filter and the local
  // indexes, and goes to the first row.
  void Requery(int32_t options = adOptionUnspecified);

  CursorLocationEnum CursorLocation() const;
  void CursorLocation(CursorLocationEnum location);
  CursorTypeEnum CursorType() const;
  LockTypeEnum LockType() const;
  bool StayInSync() const;
  void StayInSync(bool value);
  ConnectionRef ActiveConnection() const;
  // nullptr disconnects the record set; it stays usable locally.
  void ActiveConnection(const ConnectionRef& connection);

  // Position. IsBOF/IsEOF (not BOF/EOF: EOF is a macro of the C library)
  // are both true when there is no row. Moving past an end sets BOF or EOF;
  // MoveNext at EOF and MovePrevious at BOF are failure 3021.
  bool IsBOF() const;
  bool IsEOF() const;
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  // n rows from start: a bookmark, or one of adBookmarkCurrent (0),
  // adBookmarkFirst (1) and adBookmarkLast (2). Bookmarks never take the
  // values 0, 1 or 2. Moving past an end lands on BOF or EOF.
  void Move(int32_t n, const Variant& start = Variant(int32_t{adBookmarkCurrent}));
  // A Double that identifies the current row for the record set's lifetime
  // (its storage slot + 3); it survives deletions of other rows, filters
  // and AddNew (not Requery, which reads the rows anew). Assignment takes any numeric Variant of that
  // value; a deleted row's bookmark (or one outside the filter) is failure
  // 3021, a value that is no bookmark of this record set 3001.
  Variant Bookmark() const;
  void Bookmark(const Variant& bookmark);
  // 1-based ordinal of the current row, or adPosBOF / adPosEOF / adPosUnknown
  // (on a deleted row or a pending new row). Assigning a position outside
  // 1..RecordCount is failure 3001.
  int32_t AbsolutePosition() const;
  void AbsolutePosition(int32_t position);
  // Exact; deleted rows and rows outside the filter are not counted.
  int32_t RecordCount() const;
  bool Supports(int32_t options) const;

  // Search. Criteria: "column op value" with op one of < > <= >= <> = Like;
  // values 'text', numbers or #dates#. Like patterns: * or % any run of
  // characters, ? or _ any one, [abc], [a-z], [!a-z] (or [^a-z]) one of or
  // none of a set; [*], [%], [?], [_] and [[] the characters themselves.
  // Filter also takes comparisons joined by And/Or.
  // Texts compare as the database the rows came from compares that column:
  // =, <> and the order operators (and an optimized field's index) ignore
  // trailing blanks where it does (PostgreSQL's char(n), SQLite's RTRIM
  // collation, SQL Server) and letter case where the column's collation
  // does (SQLite's NOCASE: A-Z; SQL Server's case-insensitive collations:
  // ASCII, Latin-1, Greek, Cyrillic and full-width letters); beyond that by
  // code point. Like follows the database's own Like: ASCII letter case
  // ignored on SQLite, exact on PostgreSQL, ignored on SQL Server; trailing
  // blanks count. Numbers and dates compare by value.
  // The empty text clears the filter; setting a filter moves to its first row.
  const std::u16string& Filter() const;
  void Filter(const std::u16string& criteria);
  // One comparison only (else 3001). From the current row (or start: a
  // bookmark, or adBookmarkCurrent/First/Last), skipping skipRows rows; no
  // match leaves EOF (forward) or BOF (backward). From EOF forward finds
  // nothing; from BOF forward starts at the first row. An equality search on
  // an optimized field uses its index.
  void Find(const std::u16string& criteria, int32_t skipRows = 0,
            SearchDirectionEnum direction = adSearchForward, const Variant& start = Variant());

  // Editing. AddNew starts a new row (EditMode adEditAdd), which is the
  // current row and goes at the end of the rows when saved; CancelUpdate
  // drops it and returns to where AddNew was called.
  void AddNew();
  // A field name or an array of names, and a value or an array of values.
  void AddNew(const Variant& fieldList, const Variant& values);
  void Update();
  void CancelUpdate();
  // Deletes the current row (adAffectCurrent only; others are 3251). The
  // record set stays on the deleted row's place: its fields are 3021 until
  // the next move, and MoveNext goes to the row after it.
  void Delete(AffectEnum affect = adAffectCurrent);
  EditModeEnum EditMode() const;

  Fields GetFields() const;
  // Shorthand for GetFields().Item(index).
  Field GetField(const Variant& index) const;

  // For the connection's Execute and the tests.
  detail::RecordsetCore& Core();

 private:
  std::shared_ptr<detail::RecordsetCore> core_;
};
using RecordsetRef = std::shared_ptr<Recordset>;

}  // namespace sqldb
