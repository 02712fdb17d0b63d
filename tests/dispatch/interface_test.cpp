// The dispatch table of clsSQLDB against the class's header and the
// interface's documented member list; calls that do not reach their member;
// failures of members reaching the caller as from a direct call; by-reference
// write-back.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "sqldb/dispatch.h"
#include "sqldb/property_control.h"
#include "support/form_fixture.h"
#include "support/variant_print.h"

namespace sqldb::testing {
namespace {

using namespace sqldb::dispatch;

// The interface as documented: member, kind, parameters (name, type, ByRef,
// = default), result.
struct Documented {
  const char16_t* name;
  Kind kind;
  const char16_t* parameters;
  Type result;
};
constexpr Documented kDocumented[] = {
    {u"Refresh", Method, u"", Type::Boolean},
    {u"RecoverRS", Method,
     u"sWhereClause String = \"\"; sOrderClause String = \"\"; ShowToFront Boolean = True",
     Type::Boolean},
    {u"ReGetRecords", Method, u"", Type::Boolean},
    {u"TableName", Get, u"", Type::Text},
    {u"TableName", Let, u"sTableName String", Type::None},
    {u"Tag", Get, u"", Type::Text},
    {u"Tag", Let, u"sTag String", Type::None},
    {u"GetIDName", Method, u"Index Integer = 0", Type::Text},
    {u"IDName", Let, u"vIDName Variant", Type::None},
    {u"WhereClause", Get, u"", Type::Text},
    {u"WhereClause", Let, u"sWhereClause String", Type::None},
    {u"OrderClause", Get, u"", Type::Text},
    {u"OrderClause", Let, u"sOrderClause String", Type::None},
    {u"Add", Method, u"", Type::Boolean},
    {u"RecoverState", Method, u"", Type::None},
    {u"ClearRelative", Method, u"", Type::Boolean},
    {u"CloseDBObj", Method, u"", Type::Boolean},
    {u"Delete", Method, u"IsActual Boolean = True", Type::Boolean},
    {u"Execute", Method, u"sSQL String", Type::Boolean},
    {u"Find", Method,
     u"sFieldName String; sCriteria String; iCompareMode Integer = 2; iDirection Integer = 1; "
     u"bAllCase Boolean = True",
     Type::Boolean},
    {u"GetErrMsg", Get, u"", Type::Text},
    {u"GetErrNo", Get, u"", Type::Long},
    {u"GetFieldCount", Method, u"", Type::Integer},
    {u"GetFieldName", Method, u"vField Variant ByRef", Type::Text},
    {u"GetFieldNumber", Method, u"vField Variant ByRef", Type::Integer},
    {u"GetProperty", Method, u"oTempObj Object ByRef", Type::Integer},
    {u"GetRSObj", Get, u"", Type::Recordset},
    {u"IsZeroRecords", Method, u"", Type::Boolean},
    {u"GetRSCount", Method, u"", Type::Long},
    {u"GetRSPosition", Method, u"", Type::Long},
    {u"GetRSSource", Method, u"", Type::Text},
    {u"GetTempString", Method, u"sFieldName String", Type::Text},
    {u"IsDataChanged", Get, u"", Type::Boolean},
    {u"IsReadOnly", Method, u"", Type::Boolean},
    {u"Move", Method, u"lMoveTarget Long", Type::Boolean},
    {u"MoveTo", Method, u"lTargetPos Long", Type::Boolean},
    {u"GetAllID", Method, u"", Type::Boolean},
    {u"OpenRSObj", Method,
     u"cnSrc Connection ByRef; sRecordsrc String = \"\"; iRecordType Integer = -1", Type::Boolean},
    {u"ReAddItem", Method, u"", Type::Boolean},
    {u"RelativeObj", Method, u"sFieldName String; oAnyObj Object ByRef; iPropertyType Integer",
     Type::Boolean},
    {u"SetDefaultValue", Method, u"", Type::Boolean},
    {u"SetRecords", Set, u"rsObj Recordset ByRef", Type::None},
    {u"Show", Method, u"", Type::Boolean},
    {u"Update", Method, u"", Type::Boolean},
    {u"Value", Method, u"sFieldName String", Type::Variant},
    {u"WriteIn", Method, u"", Type::Boolean},
    {u"LenC", Method, u"sSource String", Type::Integer},
    {u"ChangedFields", Method, u"", Type::Variant},
    {u"HasUnsavedChanges", Method, u"", Type::Boolean},
    {u"GetErrField", Get, u"", Type::Text},
    {u"GetKeysAt", Method, u"lFirst Long; lCount Long; vKeys Variant ByRef", Type::Long},
};

std::u16string Literal(const Variant& v) {
  if (v.IsText()) return u"\"" + v.Text() + u"\"";
  if (v.Type() == VarType::Boolean) return v.ToBoolean() ? u"True" : u"False";
  return v.ToText();
}

std::u16string ParametersOf(const Member& m) {
  std::u16string out;
  for (const Parameter& p : m.parameters) {
    if (!out.empty()) out += u"; ";
    out += p.name + u" " + std::u16string(TypeName(p.type));
    if (p.byRef) out += u" ByRef";
    if (p.optional) out += u" = " + Literal(p.defaultValue);
  }
  return out;
}

// The names of the public member functions that clsSQLDB.h declares.
std::set<std::u16string> HeaderMembers() {
  std::ifstream in(SQLDB_SOURCE_DIR "/include/sqldb/clsSQLDB.h");
  std::stringstream text;
  text << in.rdbuf();
  std::string header = text.str();
  const size_t start = header.find(" public:");
  const size_t end = header.find(" private:");
  header = header.substr(start, end - start);
  // A declaration starts a line indented by two spaces; the member's name is
  // the identifier just before its first parenthesis.
  std::set<std::u16string> names;
  std::istringstream lines(header);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ' || line[2] == '/')
      continue;
    const size_t paren = line.find('(');
    if (paren == std::string::npos) continue;
    size_t begin = paren;
    while (begin > 0 &&
           (std::isalnum(static_cast<unsigned char>(line[begin - 1])) || line[begin - 1] == '_')) {
      --begin;
    }
    const std::string name = line.substr(begin, paren - begin);
    if (!name.empty() && std::isupper(static_cast<unsigned char>(name[0])))
      names.insert(FromUtf8(name));
  }
  return names;
}

TEST(DispatchTable, EveryPublicMemberOfTheHeaderIsReachable) {
  const std::set<std::u16string> header = HeaderMembers();
  ASSERT_GE(header.size(), 38u);
  std::set<std::u16string> table;
  for (const Member& m : ClassInterface().Members()) table.insert(m.name);
  EXPECT_EQ(table, header);
}

TEST(DispatchTable, EntriesAreTheDocumentedOnes) {
  const std::set<std::u16string> header = HeaderMembers();
  const Interface& table = ClassInterface();
  size_t expected = 0;
  DispId position = 0;
  std::u16string previous;
  for (const Documented& d : kDocumented) {
    if (d.name != previous) ++position;  // ids follow the documented order
    previous = d.name;
    if (!header.count(d.name)) continue;  // not declared by this build of the class
    ++expected;
    const DispId id = table.GetIDsOfNames(d.name);
    EXPECT_EQ(id, position) << ToUtf8(d.name);
    const Member* m = table.Find(id, d.kind);
    ASSERT_NE(m, nullptr) << ToUtf8(d.name) << " " << ToUtf8(KindName(d.kind));
    EXPECT_EQ(m->kind, d.kind) << ToUtf8(d.name);
    EXPECT_EQ(ParametersOf(*m), d.parameters) << ToUtf8(d.name);
    EXPECT_EQ(m->result, d.result) << ToUtf8(d.name);
    EXPECT_FALSE(m->description.empty()) << ToUtf8(d.name);
  }
  EXPECT_EQ(table.Members().size(), expected);
}

TEST(DispatchTable, NamesMatchWithoutRegardToAsciiCase) {
  const Interface& table = ClassInterface();
  const DispId move = table.GetIDsOfNames(u"Move");
  for (const char16_t* name : {u"move", u"MOVE", u"mOvE"})
    EXPECT_EQ(table.GetIDsOfNames(name), move);
  EXPECT_NE(table.GetIDsOfNames(u"MoveTo"), move);
  for (const char16_t* name : {u"", u"Mov", u"Moves", u"Ｍove", u"Move "}) {
    EXPECT_EQ(table.GetIDsOfNames(name), kUnknownName) << ToUtf8(name);
  }
}

TEST(DispatchTable, DescribeListsEveryEntry) {
  const std::u16string listing = ClassInterface().Describe();
  EXPECT_NE(listing.find(u"  34 method  OpenRSObj(ByRef cnSrc As Connection, [sRecordsrc As "
                         u"String = \"\"], [iRecordType As Integer = -1]) As Boolean"),
            std::u16string::npos)
      << ToUtf8(listing);
  EXPECT_NE(listing.find(u"   4 let     TableName = sTableName As String"), std::u16string::npos);
  size_t lines = 0;
  for (char16_t c : listing) lines += c == u'\n';
  EXPECT_EQ(lines, ClassInterface().Members().size() + 1);
}

// --- Calls that do not reach their member -------------------------------------

struct BadCall {
  const char* what;
  const char16_t* name;
  Kind kind;
  std::vector<Arg> args;
  int32_t number;
};

TEST(DispatchCalls, BadCallsFailAsLateBindingReportsThem) {
  const ObjectRef recordset = std::make_shared<Recordset>();
  const ObjectRef box = controls::MakeTextBox(u"txt");
  std::vector<BadCall> cases = {
      {"unknown name", u"Moove", Method, {}, 438},
      {"let of a read-only property", u"GetErrNo", Let, {int32_t{1}}, 438},
      {"get of a write-only property", u"IDName", Get, {}, 438},
      {"a property called as a method", u"TableName", Method, {}, 438},
      {"set of a value property", u"TableName", Set, {u"x"}, 438},
      {"missing required argument", u"Move", Method, {}, 449},
      {"absent required argument", u"Move", Method, {Arg()}, 449},
      {"missing second required", u"RelativeObj", Method, {u"Name", box}, 449},
      {"too many arguments", u"Move", Method, {int32_t{1}, int32_t{2}}, 450},
      {"arguments to a method without", u"Refresh", Method, {true}, 450},
      {"let with two values", u"TableName", Let, {u"a", u"b"}, 450},
      {"text for a number", u"Move", Method, {u"next"}, 13},
      {"Null for a number", u"Move", Method, {Variant::Null()}, 13},
      {"Null for a text", u"LenC", Method, {Variant::Null()}, 13},
      {"an array for a text", u"LenC", Method, {Variant(std::vector<Variant>{})}, 13},
      {"text for a Boolean", u"RecoverRS", Method, {u"", u"", u"maybe"}, 13},
      {"text for a connection", u"OpenRSObj", Method, {u"Data Source=x.db"}, 13},
      {"record set for a connection", u"OpenRSObj", Method, {recordset}, 13},
      {"text for a control", u"RelativeObj", Method, {u"Name", u"txt", int16_t{1}}, 13},
      {"number for a record set", u"SetRecords", Set, {int32_t{1}}, 13},
      {"overflow of an Integer", u"GetIDName", Method, {int32_t{70000}}, 6},
  };
  for (BadCall& c : cases) {
    clsSQLDB form;
    try {
      Invoke(form, c.name, c.kind, c.args);
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), c.number) << c.what << ": " << f.what();
      EXPECT_EQ(f.Source(), u"sqldb.Dispatch") << c.what;
      EXPECT_FALSE(f.Description().empty()) << c.what;
    }
    EXPECT_EQ(form.GetErrNo(), 0) << c.what;
    EXPECT_EQ(form.GetErrMsg(), u"") << c.what;
  }
}

TEST(DispatchCalls, UnknownIdsFail) {
  clsSQLDB form;
  for (DispId id : {-5, 0, 48, 100000}) {
    try {
      Invoke(form, id, Method | Get);
      ADD_FAILURE() << id;
    } catch (const Failure& f) {
      EXPECT_EQ(f.Number(), 438) << id;
    }
  }
}

// A failure raised inside an unguarded member: the same number, source and
// description through Invoke as from the direct call.
template <class Direct>
void ExpectSameFailure(Direct direct, clsSQLDB& form, const char16_t* name, std::vector<Arg> args) {
  Failure expected(0, u"", u"");
  try {
    direct();
    FAIL() << "the direct call did not fail";
  } catch (const Failure& f) {
    expected = f;
  }
  try {
    Invoke(form, name, Method, args);
    ADD_FAILURE() << ToUtf8(name) << ": no failure through Invoke";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), expected.Number()) << ToUtf8(name);
    EXPECT_EQ(f.Source(), expected.Source()) << ToUtf8(name);
    EXPECT_EQ(f.Description(), expected.Description()) << ToUtf8(name);
  }
}

TEST(DispatchCalls, UnguardedFailuresReachTheCallerUnchanged) {
  clsSQLDB form;
  form.IDName(KeyNames({u"A", u"B"}));
  ExpectSameFailure([&] { form.GetIDName(-1); }, form, u"GetIDName", {int16_t{-1}});
  ExpectSameFailure([&] { form.MoveTo(3); }, form, u"MoveTo", {int32_t{3}});
  const std::u16string longText(40000, u'x');
  ExpectSameFailure([&] { form.LenC(longText); }, form, u"LenC", {longText});
  form.IDName(Variant(u"A"));  // not an array
  ExpectSameFailure([&] { form.GetIDName(); }, form, u"GetIDName", {});
  EXPECT_EQ(form.GetErrNo(), 0);
}

TEST(DispatchCalls, DefaultsAndConversions) {
  clsSQLDB form;
  form.IDName(KeyNames({u"A", u"B"}));
  struct Case {
    std::vector<Arg> args;
    const char16_t* result;
  } cases[] = {
      {{}, u"A"},                            // Index defaults to 0
      {{Arg()}, u"A"},                       // an absent argument too
      {{int16_t{1}}, u"B"}, {{u"1"}, u"B"},  // numeric text
      {{1.5}, u"A"},   // halves to the even neighbour: 2 is past the end, reads 0
      {{true}, u"A"},  // True is -1: fails below
  };
  for (size_t i = 0; i + 1 < std::size(cases); ++i) {
    EXPECT_EQ(Invoke(form, u"GetIDName", Method, cases[i].args), Variant(cases[i].result)) << i;
  }
  EXPECT_THROW(Invoke(form, u"GetIDName", Method, cases[5].args), Failure);
  // Property write and read; the id of a name works for both.
  std::vector<Arg> value{u"  Orders  "};
  Invoke(form, u"tablename", Let, value);
  EXPECT_EQ(form.TableName(), u"Orders");
  EXPECT_EQ(Invoke(form, ClassInterface().GetIDsOfNames(u"TableName"), Method | Get),
            Variant(u"Orders"));
  // A control given for a text stands for its value.
  auto box = controls::MakeTextBox(u"txt");
  box->Put(u"Text", Variant(u"中文"));
  std::vector<Arg> control{ObjectRef(box)};
  EXPECT_EQ(Invoke(form, u"LenC", Method, control), Variant(int16_t{4}));
}

TEST(DispatchCalls, ByReferenceArgumentsAreWrittenBack) {
  clsSQLDB form;
  auto box = controls::MakeTextBox(u"txtName");
  // GetFieldNumber writes a field name argument back as text.
  std::vector<Arg> field{int32_t{12}};
  EXPECT_EQ(Invoke(form, u"GetFieldNumber", Method, field), Variant(int16_t{0}));
  EXPECT_EQ(field[0].Value(), Variant(u"12"));
  // An object given by reference keeps its identity.
  std::vector<Arg> control{ObjectRef(box)};
  EXPECT_EQ(Invoke(form, u"GetFieldNumber", Method, control), Variant(int16_t{0}));
  EXPECT_EQ(control[0].Value().AsObject(), ObjectRef(box));
  // Parameters the member does not change are left as the caller gave them.
  std::vector<Arg> same{ObjectRef(box)};
  EXPECT_EQ(Invoke(form, u"GetProperty", Method, same), Variant(int16_t{-1}));
  EXPECT_EQ(same[0].Value().AsObject(), ObjectRef(box));
  std::vector<Arg> position{int32_t{7}};
  EXPECT_THROW(Invoke(form, u"GetFieldName", Method, position), Failure);  // no current row
  EXPECT_EQ(position[0].Value(), Variant(int32_t{7}));
}

}  // namespace
}  // namespace sqldb::testing
