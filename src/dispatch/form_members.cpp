// The table of _clsSQLDB, the dispatch interface of clsSQLDB: one row per
// member and kind, in the interface's order. The id of a member is its
// position in that order and never changes; a new member is one new row with
// the next free id.
#include "dispatch/engine.h"

namespace sqldb::dispatch {
namespace {

using detail::ByRef;
using detail::Entry;
using detail::In;
using detail::Opt;

// The read and the write of a text property share a name in C++.
using TextGet = std::u16string (clsSQLDB::*)() const;
using TextLet = void (clsSQLDB::*)(const std::u16string&);

std::vector<detail::Row> Rows() {
  const Variant empty(u"");
  return {
      Entry<&clsSQLDB::Refresh>(u"Refresh", 1, Method, {},
                                u"Re-opens the key list and returns to the current row."),
      Entry<&clsSQLDB::RecoverRS>(
          u"RecoverRS", 2, Method,
          {Opt(u"sWhereClause", empty), Opt(u"sOrderClause", empty), Opt(u"ShowToFront", true)},
          u"Re-opens the key list with an additional filter and order."),
      Entry<&clsSQLDB::ReGetRecords>(u"ReGetRecords", 3, Method, {},
                                     u"Fetches the current row again."),
      Entry<TextGet(&clsSQLDB::TableName)>(u"TableName", 4, Get, {}, u"The table name."),
      Entry<TextLet(&clsSQLDB::TableName)>(u"TableName", 4, Let, {In(u"sTableName")},
                                           u"Sets the table name, trimmed of spaces."),
      Entry<TextGet(&clsSQLDB::Tag)>(u"Tag", 5, Get, {}, u"Free text kept for the host."),
      Entry<TextLet(&clsSQLDB::Tag)>(u"Tag", 5, Let, {In(u"sTag")},
                                     u"Sets the free text, trimmed of spaces."),
      Entry<&clsSQLDB::GetIDName>(u"GetIDName", 6, Method, {Opt(u"Index", int16_t{0})},
                                  u"The key field name at Index."),
      Entry<&clsSQLDB::IDName>(u"IDName", 7, Let, {In(u"vIDName")},
                               u"Sets the key fields: an array of field names."),
      Entry<TextGet(&clsSQLDB::WhereClause)>(u"WhereClause", 8, Get, {},
                                             u"The standing filter and the additional one."),
      Entry<TextLet(&clsSQLDB::WhereClause)>(u"WhereClause", 8, Let, {In(u"sWhereClause")},
                                             u"Sets the standing filter."),
      Entry<TextGet(&clsSQLDB::OrderClause)>(u"OrderClause", 9, Get, {}, u"The sort order."),
      Entry<TextLet(&clsSQLDB::OrderClause)>(u"OrderClause", 9, Let, {In(u"sOrderClause")},
                                             u"Sets the standing sort order."),
      Entry<&clsSQLDB::Add>(u"Add", 10, Method, {},
                            u"Stores what the bound controls hold as a new row."),
      Entry<&clsSQLDB::RecoverState>(u"RecoverState", 11, Method, {}, u"Clears the error record."),
      Entry<&clsSQLDB::ClearRelative>(u"ClearRelative", 12, Method, {},
                                      u"Blanks every bound control."),
      Entry<&clsSQLDB::CloseDBObj>(u"CloseDBObj", 13, Method, {},
                                   u"Closes both record sets and resets the state."),
      Entry<&clsSQLDB::Delete>(u"Delete", 14, Method, {Opt(u"IsActual", true)},
                               u"Deletes the current row and fetches its neighbour."),
      Entry<&clsSQLDB::Execute>(u"Execute", 15, Method, {In(u"sSQL")},
                                u"Runs a statement of the host's on the connection."),
      Entry<&clsSQLDB::Find>(u"Find", 16, Method,
                             {In(u"sFieldName"), In(u"sCriteria"), Opt(u"iCompareMode", int16_t{2}),
                              Opt(u"iDirection", int16_t{1}), Opt(u"bAllCase", true)},
                             u"Searches the key list for a row whose field compares with a value."),
      Entry<&clsSQLDB::GetErrMsg>(u"GetErrMsg", 17, Get, {}, u"The message of the error record."),
      Entry<&clsSQLDB::GetErrNo>(u"GetErrNo", 18, Get, {}, u"The number of the error record."),
      Entry<&clsSQLDB::GetFieldCount>(u"GetFieldCount", 19, Method, {},
                                      u"The number of fields of the current row."),
      Entry<&clsSQLDB::GetFieldName>(u"GetFieldName", 20, Method, {ByRef(u"vField")},
                                     u"The field bound to a control, or at a position."),
      Entry<&clsSQLDB::GetFieldNumber>(u"GetFieldNumber", 21, Method, {ByRef(u"vField")},
                                       u"The binding index of a control or a field name."),
      Entry<&clsSQLDB::GetProperty>(u"GetProperty", 22, Method, {ByRef(u"oTempObj")},
                                    u"The binding kind of a control, or -1."),
      Entry<&clsSQLDB::GetRSObj>(u"GetRSObj", 23, Get, {}, u"The current-row record set."),
      Entry<&clsSQLDB::IsZeroRecords>(u"IsZeroRecords", 24, Method, {},
                                      u"True when there is no current row."),
      Entry<&clsSQLDB::GetRSCount>(u"GetRSCount", 25, Method, {},
                                   u"The number of rows of the key list."),
      Entry<&clsSQLDB::GetRSPosition>(u"GetRSPosition", 26, Method, {},
                                      u"The 1-based position in the key list."),
      Entry<&clsSQLDB::GetRSSource>(u"GetRSSource", 27, Method, {},
                                    u"The statement of the key list."),
      Entry<&clsSQLDB::GetTempString>(u"GetTempString", 28, Method, {In(u"sFieldName")},
                                      u"What the control bound to a field shows."),
      Entry<&clsSQLDB::IsDataChanged>(u"IsDataChanged", 29, Get, {},
                                      u"True once data has been opened or changed."),
      Entry<&clsSQLDB::IsReadOnly>(u"IsReadOnly", 30, Method, {},
                                   u"True when the source was opened read-only."),
      Entry<&clsSQLDB::Move>(u"Move", 31, Method, {In(u"lMoveTarget")},
                             u"Moves the key list (0 first, -1 next, -2 last, -3 previous)."),
      Entry<&clsSQLDB::MoveTo>(u"MoveTo", 32, Method, {In(u"lTargetPos")},
                               u"Moves to a 0-based position."),
      Entry<&clsSQLDB::GetAllID>(u"GetAllID", 33, Method, {}, u"Loads the complete key list."),
      Entry<&clsSQLDB::OpenRSObj>(
          u"OpenRSObj", 34, Method,
          {ByRef(u"cnSrc"), Opt(u"sRecordsrc", empty), Opt(u"iRecordType", int16_t{-1})},
          u"Takes the connection and opens the first key of the source."),
      Entry<&clsSQLDB::ReAddItem>(u"ReAddItem", 35, Method, {},
                                  u"Fills the bound list controls with their fields' values."),
      Entry<&clsSQLDB::RelativeObj>(u"RelativeObj", 36, Method,
                                    {In(u"sFieldName"), ByRef(u"oAnyObj"), In(u"iPropertyType")},
                                    u"Binds a field to a control with a binding kind."),
      Entry<&clsSQLDB::SetDefaultValue>(u"SetDefaultValue", 37, Method, {},
                                        u"Prefills the bound controls with the columns' defaults."),
      Entry<&clsSQLDB::SetRecords>(u"SetRecords", 38, Set, {ByRef(u"rsObj")},
                                   u"Takes the host's record set as the key list."),
      Entry<&clsSQLDB::Show>(u"Show", 39, Method, {}, u"Shows the current row in the controls."),
      Entry<&clsSQLDB::Update>(u"Update", 40, Method, {},
                               u"Stores what the bound controls hold into the current row."),
      Entry<&clsSQLDB::Value>(u"Value", 41, Method, {In(u"sFieldName")},
                              u"The value of a field of the current row."),
      Entry<&clsSQLDB::WriteIn>(u"WriteIn", 42, Method, {},
                                u"Writes the bound controls into the current row."),
      Entry<&clsSQLDB::LenC>(u"LenC", 43, Method, {In(u"sSource")},
                             u"Bytes a text takes in the code page."),
      // Beyond the interface's own members: what the user changed since the
      // last Show, for hosts that ask before moving away from an edit.
      Entry(u"ChangedFields", 44, Method, {},
            u"The bound fields whose controls the user changed since the last Show.",
            [](clsSQLDB& o) {
              std::vector<Variant> names;
              for (std::u16string& name : o.ChangedFields()) names.emplace_back(std::move(name));
              return Variant(std::move(names));
            }),
      Entry<&clsSQLDB::HasUnsavedChanges>(u"HasUnsavedChanges", 45, Method, {},
                                          u"True when a bound control holds an unsaved change."),
      Entry<&clsSQLDB::GetErrField>(u"GetErrField", 46, Get, {},
                                    u"The bound field the error record is about, or empty."),
      Entry<&clsSQLDB::GetKeysAt>(u"GetKeysAt", 47, Method,
                                  {In(u"lFirst"), In(u"lCount"), ByRef(u"vKeys")},
                                  u"The keys of rows of the key list by position, without moving."),
  };
}

}  // namespace

const Interface& ClassInterface() {
  static const std::unique_ptr<Interface> table = MakeInterface(u"_clsSQLDB", Rows());
  return *table;
}

Variant Invoke(clsSQLDB& object, DispId id, Kind kind, std::span<Arg> args) {
  return ClassInterface().impl().Call(&object, id, kind, args);
}

Variant Invoke(clsSQLDB& object, std::u16string_view name, Kind kind, std::span<Arg> args) {
  const DispId id = ClassInterface().GetIDsOfNames(name);
  if (id == kUnknownName) detail::MemberNotFound(name);
  return Invoke(object, id, kind, args);
}

}  // namespace sqldb::dispatch
