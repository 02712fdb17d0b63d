// clsSQLDB: the data-access object behind one database form.
//
// A host creates one instance per table that a form edits, names the table,
// its key fields, a standing filter and a sort order, hands over an open
// Connection and binds its controls. The object keeps a client-side list of
// the key columns of the matching rows (browsed, counted and searched
// locally) and fetches the full current row by key on every move.
//
// Failures: most operations record an error number and a Traditional
// Chinese message, read with GetErrNo and GetErrMsg, and return their
// failure result (False, 0, -1, the empty text or none). The operations
// documented as unguarded let a sqldb::Failure reach the host instead, with
// the error record untouched.
//
// An instance and the record sets it holds are used from one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sqldb/control.h"
#include "sqldb/export.h"
#include "sqldb/failure.h"
#include "sqldb/recordset.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb {

namespace detail {
class FieldLookup;
class RecordsetPool;
class ShownValues;
// Frees a ShownValues where the binding layer knows its type
// (src/binding/changed_fields.cpp), so that the rest of the object needs
// none of its parts.
struct ShownValuesDeleter {
  void operator()(ShownValues* shown) const noexcept;
};
using ShownValuesPtr = std::unique_ptr<ShownValues, ShownValuesDeleter>;
}

class SQLDB_API clsSQLDB {
 public:
  // settings: the code page, date format and clock the object uses for
  // byte lengths, text forms of dates and today's date.
  explicit clsSQLDB(Settings settings = {});
  // Runs CloseDBObj, then releases the connection and the bound controls.
  ~clsSQLDB();
  clsSQLDB(const clsSQLDB&) = delete;
  clsSQLDB& operator=(const clsSQLDB&) = delete;

  // Re-opens the key list with the standing filter and order, returns to the
  // row of the key it stood on (every key field, as the database holds it:
  // with two key fields, not merely the first row whose first field
  // agrees; or, when another user wrote that key again in a form the
  // database calls the same, such as c04 for C04 where letter case does not
  // count, that row), and fetches that row; when that row is gone, the
  // first row (False, with an empty current row, when no row is left). The
  // new key list replaces the old one only once it is open and its row
  // fetched: a row that cannot be fetched returns False with the failure
  // recorded (code 199), and the form stays on the key list, the row and
  // the filter it had. Unguarded: a re-open the database refuses raises its
  // own failure (a lost connection stays a lost connection, a lock a lock,
  // a closed connection 3709), after recording it, and leaves the form as
  // it was.
  bool Refresh();
  // Re-opens the key list with an additional filter and order, fetches the
  // current row and, with ShowToFront, shows it. The additional filter is
  // joined to the standing one in parentheses (WhereClause); one that
  // cannot stand in parentheses raises failure 3001 and changes nothing. As
  // Refresh, a failure leaves the form on the key list, the row and the
  // filter it had: a row that cannot be fetched returns False with the
  // failure recorded (and is not shown, so the record stays for the host);
  // a re-open the database refuses raises its own failure, after recording
  // it (code 199).
  bool RecoverRS(const std::u16string& sWhereClause = u"", const std::u16string& sOrderClause = u"",
                 bool ShowToFront = true);
  // Fetches the current row again and clears the error record. A fetch that
  // fails returns False with the failure in the record (code 199), and the
  // form keeps the row it showed. Unguarded: a failure the database did not
  // report (no key list, a closed connection: 3709) is raised.
  bool ReGetRecords();

  // The table name, trimmed of spaces.
  std::u16string TableName() const;
  void TableName(const std::u16string& sTableName);

  // Free text kept for the host, trimmed of spaces.
  std::u16string Tag() const;
  void Tag(const std::u16string& sTag);

  // The key field name at Index (an Index past the last one reads the
  // first). Unguarded: a negative Index, or any Index when there are no key
  // fields, is failure 9; key fields that are not an array are failure 13.
  // The empty text before IDName has been set.
  std::u16string GetIDName(int16_t Index = 0) const;
  // The key fields: a zero-based array of field names, in key order; an
  // empty array means no key fields. Stored as given, unchecked.
  void IDName(const Variant& vIDName);

  // The standing filter, joined with " And " to the filter last given to
  // RecoverRS, each in its own parentheses: "(A=1 Or A=2) And (B=3)"; one
  // of them alone as it was given. Wherever the object joins a filter with
  // another condition (the key list's filters, the current row's and the
  // duplicate-key lookup's key terms) the filter stands in parentheses, so
  // that an Or in it never reaches past them. A filter that cannot stand
  // in parentheses (one that closes a parenthesis it did not open, or
  // leaves a parenthesis, a quote or a comment open) makes the statement
  // that would join it fail with failure 3001 instead.
  std::u16string WhereClause() const;
  void WhereClause(const std::u16string& sWhereClause);

  // The sort order last given to RecoverRS, or the standing one. An order
  // that contains " Desc" (any case) reads as its part before that text
  // followed by " Desc".
  std::u16string OrderClause() const;
  void OrderClause(const std::u16string& sOrderClause);

  // Stores what the bound controls hold as a new row: refuses a key that
  // another row has (code 119, -999), writes the controls into a new row
  // (WriteIn), saves it and adds its key to the key list as the current row.
  // A typed key holding U+0000 or a lone surrogate, which no statement can
  // carry to every database, is refused first (code 118, number 0). The
  // lookup binds the entered key values as parameters, as the save binds
  // them, so the database compares them with its keys as it compares its
  // own (exact numbers, the blanks of a char(n)); a date key's text is read
  // in the settings' date format. Update looks for another row with the
  // key, leaving out the row it updates by its key as the database holds
  // it; a key field the save leaves as it is is looked up as it is stored.
  //
  // Add and Update store the row whole or not at all, and a False result
  // leaves nothing pending to be written by a later save. Neither raises:
  // a check before saving that cannot run (the key lookup under a lock,
  // over a lost connection; no key list or current row) returns False with
  // the failure's number and description (code 199), having written
  // nothing. The record says which: a message that begins "資料已存檔,"
  // means the row was stored and only the key list or the re-read of the
  // row failed; the number of a lost connection (-2147467260) with the
  // provider's "unknown" description means the outcome is unknown (the
  // reply to the commit was lost): read the row again before retrying. Any
  // other False result stored nothing.
  //
  // Each save (Add, Update, Delete) commits on its own, unless the host has
  // begun a transaction on the connection (a BEGIN run as a statement): then
  // the save joins it as a savepoint, undone alone when it fails, and is
  // stored only when the host commits (SQLite and PostgreSQL).
  bool Add();

  // Clears the error record.
  void RecoverState();

  // Blanks every bound control through the member of its binding kind
  // (kind 0: Value 0, or Text "0" on a control without a Value; a list
  // position is left as it is). A control that cannot be blanked (it
  // lacks the member, refuses the value or is gone) does not stop the
  // others: False, with the first such failure recorded (code 199, its
  // number, an empty message, its field in GetErrField). True clears the
  // error record.
  bool ClearRelative();

  // Closes and drops both record sets and resets the state; the connection,
  // the read-only flag, the bindings and Tag are kept. Always True.
  bool CloseDBObj();

  // Removes the current row from the table (with IsActual False only from
  // the key list) and fetches the row after it, or the one before it when
  // it was the last. False with code 122 when the key list is at its end. A
  // delete the table refuses (another user deleted or changed the row's
  // key, so that no row or several would go) is rolled back and recorded;
  // a key whose row is gone leaves the key list all the same. When the row
  // is deleted and its neighbour cannot be fetched, the result is False
  // with a message that begins "資料已刪除,": the row is gone; with IsActual
  // False the message begins "資料已自記錄清單移除,": its key is gone from
  // the key list (the table keeps the row). Either way, deleting again
  // would delete the next row.
  bool Delete(bool IsActual = true);
  // Runs a statement of the host's on the connection; code 114 with the
  // statement and the database's description when it fails. When the link
  // to the server broke while the statement was out, the second line says
  // that it may have run ("執行結果不明: ...", number -2147467260): look at
  // the data before running it again. A connection already known to be
  // lost sends nothing, and says "無法執行!". The key list and the current
  // row are not re-read.
  bool Execute(const std::u16string& sSQL);
  // Searches the key list's column sFieldName for a row that compares with
  // sCriteria by iCompareMode (1 <, 2 =, 3 <=, 4 >, 5 <>, 6 >=, 7 =,
  // 8 Like, on a text column anywhere in the value; any other =) and
  // fetches it: the first such row, or with iDirection 0 (and a mode other
  // than 2) the last. sCriteria is a value, never criteria syntax: its
  // quotes stand for themselves (O'Neil finds O'Neil). In mode 8 it is a
  // pattern: * and % stand for any run of characters, ? and _ for any one,
  // [abc], [a-z] and [!a-z] for one of (or none of) a set; [*], [?], [_],
  // [%] and [[] stand for those characters themselves ("A*1" finds A01,
  // "50[%]" finds 50%). The search runs on the key list in memory; no
  // statement is sent with the criterion.
  // Texts compare as the connection's database compares the column: =, <>
  // and the order modes ignore trailing blanks where the database does
  // (PostgreSQL's char(n), SQLite's RTRIM columns, SQL Server, MariaDB's
  // PAD SPACE collations) and letter case where the column's collation does
  // (SQLite's NOCASE columns for A-Z; SQL Server's usual case-insensitive
  // collations and MariaDB's _ci ones for the letters of ASCII, Latin-1,
  // Greek, Cyrillic and the full-width forms), so that Find("ab") finds a
  // char(8) 'ab' and Find("c04") a C04 there. The order beyond that is by
  // code point, as in the C collations. Mode 8 follows the database's Like:
  // ASCII letter case ignored on SQLite, exact on PostgreSQL, ignored on SQL
  // Server, as the column's collation says on MariaDB; trailing blanks count. When nothing
  // matches, the key list is loaded again (rows other users added become
  // findable) and searched once more; a second miss returns to the row
  // that was current (the first row when that one is gone) and returns
  // False with a clear error record. A search that fails (a reload or a
  // fetch the database refuses) leaves the form where it was: the key
  // list on the row shown and that row current. bAllCase has no effect.
  bool Find(const std::u16string& sFieldName, const std::u16string& sCriteria,
            int16_t iCompareMode = 2, int16_t iDirection = 1, bool bAllCase = true);

  // The message of the error record, trimmed of spaces.
  std::u16string GetErrMsg() const;
  // The number of the error record: the number of the failure being handled,
  // 0 for a refused condition, -999 for a duplicate key found before saving.
  int32_t GetErrNo() const;
  // The bound field the error record is about, as it was bound: the
  // binding whose control could not be written into the row (WriteIn, Add,
  // Update: a value that does not convert, overflows or is too long), could
  // not show its field or be blanked (Show, ClearRelative), could not be
  // read (GetTempString: the field asked for) or refilled (ReAddItem).
  // Empty when the recorded error concerns no single field. Cleared and
  // replaced with the rest of the record. Not a member of the dispatch
  // interface's original set; reached by name like the others.
  std::u16string GetErrField() const;

  // The number of fields of the current row; 0 (code 199) without one.
  int16_t GetFieldCount();
  // The field bound to a control (compared by window handle), or the name of
  // the field at a 0-based position of the current row. The position branch
  // is unguarded.
  std::u16string GetFieldName(const Variant& vField);
  // The binding index of the binding of a control (by window handle) or of
  // a field name; a field name argument is written back as text. 0 when
  // nothing matches. Unguarded.
  int16_t GetFieldNumber(Variant& vField);
  // The binding kind of the control's first binding (by identity), or -1.
  int16_t GetProperty(const ControlRef& oTempObj) const;
  // The current-row record set itself (shared with the host), or none.
  RecordsetRef GetRSObj() const;
  // True when there is no current-row record set or it holds no row.
  // Unguarded.
  bool IsZeroRecords() const;
  // The number of rows of the key list; clears the error record.
  int32_t GetRSCount();
  // The 1-based position in the key list, or the position codes -1, -2, -3.
  int32_t GetRSPosition() const;
  // The keys of the key list's rows at the 1-based positions lFirst to
  // lFirst + lCount - 1, read without moving the key list: the form stays
  // on its row and its current row is not fetched. vKeys receives an array
  // with one element per row that exists, each an array of that row's key
  // values in key order, as the database holds them (Field::StoredValue:
  // bound as parameters, they find that row and no other); it is empty when
  // lFirst is outside 1 to the row count, lCount is not positive, there are
  // no key fields or a save is pending in the key list. Returns the row
  // count (0 without a key list) and, unlike GetRSCount, neither clears
  // nor records an error: a grid beside the form reads its rows this way.
  // Not a member of the dispatch interface's original set. Unguarded: key
  // fields that are not an array are failure 13, a key list standing on a
  // row deleted under it fails as reading its bookmark fails.
  int32_t GetKeysAt(int32_t lFirst, int32_t lCount, Variant& vKeys) const;
  // The statement of the key list, or the empty text. Unguarded.
  std::u16string GetRSSource() const;
  // What the control bound to a field shows, as text. The empty text when
  // no control is bound to the field or it cannot be read, with code 199
  // recorded (the failure's number, an empty message, sFieldName in
  // GetErrField); a successful call leaves the error record as it was.
  std::u16string GetTempString(const std::u16string& sFieldName);

  // True once a record source has been opened or a row added, updated or
  // deleted; False again after the list controls have been refilled.
  bool IsDataChanged() const;

  // True (and code 120 recorded) when the source was opened read-only.
  // Unguarded.
  bool IsReadOnly();
  // Moves the key list: 0 first, -1 next, -2 last, -3 previous, any other
  // value that many rows from the current one; then fetches the row. A fetch
  // that fails (a lock, a lost connection) fails the move: False, the
  // failure recorded (code 199), and the form stays on the row it showed.
  // A row deleted by another user is fetched as an empty current row.
  bool Move(int32_t lMoveTarget);
  // Moves to the row at 0-based offset lTargetPos (modulo the row count)
  // and fetches it; a fetch that fails returns False as Move does.
  // Unguarded: no rows is failure 11 (division by zero).
  bool MoveTo(int32_t lTargetPos);
  // Loads the complete key list after OpenRSObj opened only its first key.
  // Unguarded.
  bool GetAllID();
  // Takes the host's connection, opens the first key of the source and
  // fetches its row, empties the binding table. sRecordsrc is not used: the
  // statement is composed from TableName, IDName, WhereClause and
  // OrderClause. iRecordType 0 opens read-only. Unguarded: a statement the
  // database refuses returns False (code 199, its description); a failure
  // it did not report (no connection, a closed one: 3709) is raised.
  // IDName not set, or not an array, is raised as failure 13 (type
  // mismatch) whose description names IDName; an empty array opens the
  // first whole row.
  //
  // The table and key names go into the statements as the connection's
  // database reads them (Connection::QuoteName: a reserved word such as
  // Key or Order quoted, a name the host quoted itself as written). The
  // key list holds each key as the database stores it (Field::StoredValue:
  // the exact digits of a numeric, the text of an SQLite date-time, the
  // blanks of a char(n)), and every statement that finds a row by its key
  // (the current row's, the duplicate-key lookup's, the save's) binds those
  // values as parameters, so that it finds exactly that row and no other,
  // on every server; a Null key value is looked for with Is Null, so rows
  // whose keys hold Null open and browse. The current row's Source reads
  // the statement with each key value written in as a literal of the
  // connection's database ("Select * From Customer Where (Area='N') And
  // CustNo='C01'"); what ran is that statement with its values bound.
  bool OpenRSObj(ConnectionRef& cnSrc, const std::u16string& sRecordsrc = u"",
                 int16_t iRecordType = -1);
  // Reopens the form on another connection where it stood: after the link
  // to the server was lost (a number -2147467260 in the record), or to move
  // the form to another node of a cluster. Keeps the table, the key fields,
  // the filters (the standing one and RecoverRS's), the order, the bindings,
  // the read-only flag and how much of the key list was loaded, and returns
  // to the row of the current key, fetched anew (not shown: call Show). The
  // connection's reads first wait for what the cluster committed
  // (Connection::AwaitClusterWrites), so that a row saved through the old
  // node reads as saved. False with the record when the key list or the row
  // cannot be read through cnSrc: the form then stays as it was, on its old
  // connection, and another connection can be tried. False with a message
  // that begins "資料已重新開啟," when the form was reopened but its row is
  // gone (deleted meanwhile): it stands on the first row. Not a member of
  // the dispatch interface's original set.
  bool ReopenOn(ConnectionRef& cnSrc);
  // Fills every bound list control (one that accepts Clear) with the
  // values its field takes in every row of the table, in the source's
  // order, and puts back the text it showed before, which selects that
  // value again; only when the data changed since the last fill. Rows whose
  // field is Null add no item. A list bound as a list position (kind 8)
  // holds the host's own items and is left alone. A list that showed what
  // Show put there still counts as untouched afterwards, so a save writes
  // nothing of it. The first list that cannot be filled ends the call:
  // False, the lists after it wait for the next call, and the record holds
  // the failure's number with code 135 (no Text), 199 (the list statement)
  // or 128 (an item or the text refused: "整理<name> 時發生錯誤!..."),
  // with the list's field in GetErrField.
  bool ReAddItem();
  // Binds a field to a control with a binding kind (0 numeric text, 1 text,
  // 2 caption, 3 picture, 4 value, 5 user value, 6 on/off, 7 option member,
  // 8 list position, 9 custom value).
  bool RelativeObj(const std::u16string& sFieldName, const ControlRef& oAnyObj,
                   int16_t iPropertyType);
  // Prefills every bound control for a new row with its column's declared
  // default, or with a default of the column's type (0, today's date, True,
  // the empty text) where the column has none or its default is an
  // expression (CURRENT_TIMESTAMP, nextval, getdate()). Text defaults lose
  // their enclosing double quotes for kinds 1 and 2. When the table's
  // declared defaults cannot be read (a lock, a lost connection) it puts
  // nothing and returns False with the failure's number and description
  // (code 199); the next call reads them again.
  bool SetDefaultValue();
  // Takes the host's record set as the key list, unchanged, and fetches the
  // current row. Unguarded.
  void SetRecords(RecordsetRef& rsObj);
  // Shows the current row in the bound controls; with no current row,
  // blanks them (ClearRelative: True, or False with its failure recorded;
  // without a record set at all, False). An empty field shows 0 (number
  // types), today's date (dates) or the kind's blank (the empty text, an
  // unticked check box, no list position, ...), except that an option
  // group keeps its choice. A binding that cannot be shown (a field the
  // row lacks, a value outside the platform's range, a value its control
  // refuses) is blanked and the others are still shown: False, with the
  // first such failure recorded (code 199, its number, an empty message,
  // its field in GetErrField). Either way what the controls hold counts as
  // untouched, so a save writes nothing of a blanked field.
  bool Show();
  // Stores what the user changed in the bound controls into the current row,
  // after the same key checks as Add (a key the row already has is kept,
  // whatever it holds); a changed key follows into the key list. Controls
  // left alone write nothing (see WriteIn). Without a row to write into (an
  // empty source, a row another user deleted that the form read again) it
  // stores nothing and returns False with code 199, number 3021 and an
  // empty message. Failures are recorded, never raised, as for Add.
  bool Update();
  // The value of a field of the current row: trimmed text (" " for an empty
  // one) for text fields, the value (0 for an empty one) for number fields.
  Variant Value(const std::u16string& sFieldName);
  // Writes the bound controls into the current row, converting each value
  // to its field's type and cutting text to the field's size in bytes. Does
  // not save. On an existing row, a control that still holds what Show,
  // ClearRelative or the column defaults put there for this row writes
  // nothing (unless Settings::writeUntouchedControls); a new row (AddNew)
  // takes every control. False when a control could not be written (the
  // first such failure stays in the error record, GetErrField naming its
  // field): nothing is dropped silently. A number column takes text that
  // reads as a number (blanks around it, a sign, a decimal point '.', an
  // exponent); other text is failure 13, never 0, and a value beyond the
  // column's range failure 6 (64-bit columns take every 64-bit value). An
  // emptied text box (empty, or only blanks) writes Null to a date,
  // currency or decimal column that takes Null (13 where it does not), and
  // 0 or False to an integer, floating-point or Boolean one, Null where the
  // column takes it with Settings::emptiedBoxStoresNull.
  bool WriteIn();

  // Bytes sSource takes in the code page of the settings, counted as
  // ByteLength (sqldb/settings.h) counts them. Unguarded: failure 6
  // (overflow) above 32767 bytes.
  int16_t LenC(const std::u16string& sSource) const;

  // Unsaved changes, for a host that enables its Save button or asks before
  // moving away. Not members of the dispatch interface.
  //
  // The bound fields whose control no longer holds what the object last put
  // into it for the current row (Show, ClearRelative, the column defaults;
  // a successful Add or Update makes what the controls hold the new
  // baseline), in binding order, each name once as it was bound. A binding
  // made since then, or a current row fetched since (a move without Show),
  // counts as changed. Bindings without a control are left out. Only reads
  // the controls: never fails and records nothing.
  std::vector<std::u16string> ChangedFields() const;
  // True when ChangedFields() is not empty.
  bool HasUnsavedChanges() const;

 private:
  friend class clsSQLDBTestPeer;

  void InitState();
  // Records code and message; with a failure being handled, its number.
  // The record then concerns no single field. The codes and their messages
  // are named in src/core/error_codes.h.
  void SetError(int16_t iErrCode, const std::u16string& sErrText = {});
  void SetError(int16_t iErrCode, const std::u16string& sErrText, const Failure& handled);
  // The same, about the bound field sFieldName (GetErrField).
  void SetFieldError(int16_t iErrCode, const std::u16string& sErrText, const Failure& handled,
                     const std::u16string& sFieldName);

  std::u16string LeftBytes(const std::u16string& sText, int16_t iMaxBytes) const;

  // Opening and the current-row fetch.
  // Opens sStatement in recordset (a new record set when none is given).
  RecordsetRef OpenRecordset(const std::u16string& sStatement, int32_t lLockType,
                             int32_t lCursorType, RecordsetRef recordset = nullptr);
  // The same, with the statement's '?' placeholders bound to parameters.
  RecordsetRef OpenRecordset(const std::u16string& sStatement,
                             const std::vector<Variant>& parameters, int32_t lLockType,
                             int32_t lCursorType, RecordsetRef recordset = nullptr);
  // The table, the key fields and the standing filter as the statements
  // that find rows by their key write them: the names as the connection's
  // database reads them (Connection::QuoteName), the filter in its
  // parentheses. Made again when one of them or the connection changes.
  // Failure 13 for key fields that are not an array, 3001 for a standing
  // filter that cannot stand in parentheses.
  struct KeyParts {
    bool ready = false;
    const Connection* connection = nullptr;
    std::u16string table;
    std::vector<std::u16string> keys;
    std::u16string joinedKeys;  // "k1,k2"
    std::u16string standing;    // "(filter)", or empty
  };
  const KeyParts& KeyStatementParts();
  // The key-list statement (BuildKeyListSql) with the table and key names
  // written for the connection.
  std::u16string KeyListStatement(const std::u16string& sWhere);
  void DetachKeys();
  bool FetchCurrent();
  bool SyncCurrent();
  bool ReopenKeys(const std::u16string& sWhereClause, const std::u16string& sOrderClause);
  // Puts the key list on the first row whose key fields hold exactly
  // vStored (as the database holds them, Field::StoredValue); false, on
  // its end, when no row does. vFirst is the first key field's value.
  bool PositionOnStoredKey(const std::vector<Variant>& vStored, const Variant& vFirst);
  // Where the form stands: the key list's row (none off the rows) and the
  // current row fetched for it. A move whose fetch fails returns there.
  struct FormPosition {
    std::optional<Variant> bookmark;
    RecordsetRef current;
  };
  FormPosition SavePosition() const;
  void RestorePosition(const FormPosition& position);
  // The connection's first provider error when it is the failure's own
  // (the database reported it), else none: no connection, an empty list,
  // or an entry left from an earlier call.
  const ProviderError* ProviderErrorFor(const Failure& failure) const;
  Recordset& Keys() const;
  Recordset& Current() const;

  Variant NormalizeValue(const Variant& vValue, bool bIsText) const;
  bool IsNumericField(const std::u16string& sFieldName) const;
  bool IsNotSqlProvider() const;
  Control& BoundControl(int32_t i) const;
  // An empty record of what the bound controls were shown, for shown_.
  static detail::ShownValuesPtr NewShownValues();
  // Records what every bound control holds now as what was put there for
  // the current row. Every operation that puts the row, blanks or defaults
  // into the controls ends with it.
  void RememberShown();
  // True when binding i's control still holds what RememberShown recorded
  // for the current row.
  bool IsUntouched(int32_t i) const;

  // Searching: positions the key list on the first (or last) row matching
  // sCriteria, True when on one.
  bool FindInKeys(const std::u16string& sCriteria, bool bBackward);
  // Loads the key list again with its own statement; False (recorded) when
  // that fails, with the old list kept.
  bool ReloadKeys();
  // Puts the key list on the row with the key vKey, or its first row.
  void PositionOnKey(const std::vector<Variant>& vKey);
  // The same, and fetches that row.
  bool ReturnToKey(const std::vector<Variant>& vKey);
  // The statement that lists a field's value in every row of the source.
  std::u16string ListStatement(const std::u16string& sFieldName) const;
  // The part of sDefault between the first and the second sQuote (one
  // character); sDefault itself when sQuote does not occur.
  static std::u16string StripDefault(const std::u16string& sDefault, const std::u16string& sQuote);

  // Saving.
  bool CheckDuplicateKey(bool bIsNew);
  // Records the refusal of an entered key that no statement can carry
  // (U+0000, a lone surrogate) and returns true; false for any other key.
  bool RefuseUnwritableKey(bool bIsNew);
  Variant ReadBoundValue(Control& control, int16_t kind, const Field& field);
  // What binding i assigns to its field in WriteIn, the field holding *now
  // so far (the field's own value when now is null): the value (before the
  // record set converts it), or nothing. pastNullTest is set once the
  // control's default member has been read and is not Null. Throws the
  // binding's failures.
  std::optional<Variant> BindingWrite(int32_t i, Control& control, const Field& field,
                                      const Variant* now, bool adding, bool& pastNullTest);
  // The write rule: whether a binding of `kind` that produced v assigns it
  // to a field holding now.
  bool ShouldAssign(int16_t kind, const Variant& v, const Variant& now, bool adding) const;
  // The value field sFieldName of the row will hold once WriteIn has run,
  // converted as assigning it converts it.
  Variant ValueToBeWritten(const std::u16string& sFieldName, bool adding);
  // The provider's description of a failure when the connection holds one
  // for it, else the failure's own.
  std::u16string DescriptionOf(const Failure& failure) const;
  bool IsDuplicateKey(const Failure& failure) const;
  // After a refused delete: a key whose row is gone leaves the key list.
  void FollowGoneRow();
  // Cancels the pending edit or new row of the current row and of the key
  // list, so that nothing a failed save started is written by a later one.
  // Every failure exit of a save runs it. Never fails.
  void CancelPendingSave() noexcept;
  // Records a failure of the checks before a save writes anything (the
  // duplicate-key lookup under a lock or without its connection, no key
  // list or current row): 199 with its description.
  void RecordCheckFailure(const Failure& failure);
  // Records a refused save: 113 for a duplicate key, 199 otherwise (with
  // the provider's description when the connection was lost).
  void RecordSaveFailure(const Failure& failure);
  // Records a save that stored the row but could not bring the key list
  // into step (a failure) or fetch the row again (the record holds that).
  void RecordSavedButNotInStep(const Failure& failure);
  void RecordSavedButNotFetched();

  Settings settings_;

  // The instance's state, in the order the object's data model lists it.
  ConnectionRef cnSource;
  RecordsetRef rsCurrent;
  RecordsetRef rsKeys;
  int16_t bUpdatable = 0;
  std::vector<std::u16string> sBoundField;
  std::vector<ControlRef> oBoundControl;
  std::vector<int16_t> iBoundType;
  int16_t iBoundCount = 0;
  // What the bound controls held when the object last put the current row
  // into them; made and freed by the binding layer (NewShownValues).
  detail::ShownValuesPtr shown_;
  // Where Show finds each binding's field in the current rows.
  std::unique_ptr<detail::FieldLookup> shownFields_;
  bool bDataChanged = false;
  std::u16string sErrMsg;
  int32_t lErrNo = 0;
  std::u16string sErrField;
  std::u16string sRecordSource;
  std::u16string sTableName;
  Variant vIDName;
  std::u16string sBaseWhere;
  std::u16string sExtraWhere;
  std::u16string sBaseOrder;
  std::u16string sExtraOrder;
  std::u16string sTag;

  KeyParts keyParts_;
  // The current-row statement of the last fetch and its key values, kept
  // for their memory, and the record sets the current rows are fetched
  // into.
  std::u16string sFetchStatement;
  std::vector<Variant> fetchValues_;
  std::shared_ptr<detail::RecordsetPool> currentRows_;
};

}  // namespace sqldb
