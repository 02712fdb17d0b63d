// A typical form driven entirely through the dispatch interfaces, as a
// late-bound host or a script drives it: the form object, its record sets and
// fields, the connection and the controls, all by member name.
#include "sqldb/dispatch.h"
#include "sqldb/property_control.h"
#include "support/form_fixture.h"
#include "support/variant_print.h"

namespace sqldb::testing {
namespace {

using namespace sqldb::dispatch;

class DispatchRoad : public FormTest {
 protected:
  // A call on the form by name, arguments by value.
  Variant Call(const char16_t* name, std::vector<Arg> args = {}, Kind kind = Method) {
    return Invoke(form_, name, kind, args);
  }
  Variant Read(const char16_t* name) { return Invoke(form_, name, Kind::Get); }
  void Write(const char16_t* name, Variant value) {
    std::vector<Arg> args{std::move(value)};
    Invoke(form_, name, Kind::Let, args);
  }
  static Variant On(const Variant& object, const char16_t* name, std::vector<Arg> args = {},
                    Kind kind = Method | Kind::Get) {
    return Invoke(object.AsObject(), name, kind, args);
  }
  std::string Stored(const std::string& column, const std::string& key) {
    return db_->QueryOne("SELECT " + column + " FROM Customer WHERE CustNo='" + key + "'");
  }
};

TEST_P(DispatchRoad, BrowseShowAddAndUpdateByName) {
  InsertCustomers(5);
  cn_ = db_->Connect();
  Write(u"TableName", Variant(u"Customer"));
  Write(u"IDName", KeyNames({u"CustNo"}));
  Write(u"OrderClause", Variant(u"CustNo"));
  // The connection goes by reference and comes back the same object.
  std::vector<Arg> open{Variant(ObjectRef(cn_))};
  ASSERT_EQ(Invoke(form_, u"OpenRSObj", Method, open), Variant(true));
  EXPECT_EQ(open[0].Value().AsObject(), ObjectRef(cn_));
  EXPECT_EQ(Read(u"IsDataChanged"), Variant(true));

  const Variant custNo(ObjectRef(controls::MakeTextBox(u"txtCustNo")));
  const Variant name(ObjectRef(controls::MakeTextBox(u"txtName")));
  const Variant qty(ObjectRef(controls::MakeTextBox(u"txtQty")));
  EXPECT_EQ(Call(u"RelativeObj", {u"CustNo", custNo, int16_t{1}}), Variant(true));
  EXPECT_EQ(Call(u"RelativeObj", {u"Name", name, int16_t{1}}), Variant(true));
  EXPECT_EQ(Call(u"RelativeObj", {u"Qty", qty, int16_t{0}}), Variant(true));
  EXPECT_EQ(Call(u"GetProperty", {name}), Variant(int16_t{1}));
  // MaxLength was put on the text box of a varchar(20) field.
  EXPECT_EQ(On(name, u"MaxLength"), Variant(int32_t{20}));
  EXPECT_EQ(Call(u"Show"), Variant(true));
  EXPECT_EQ(On(name, u"Text"), Variant(u"客戶1"));
  EXPECT_EQ(Call(u"GetAllID"), Variant(true));
  EXPECT_EQ(Call(u"GetRSCount"), Variant(int32_t{5}));

  // Browse: the next row is fetched and shown; the end is refused with the
  // fixed message and number 0.
  EXPECT_EQ(Call(u"Move", {int32_t{-1}}), Variant(true));
  EXPECT_EQ(Call(u"Show"), Variant(true));
  EXPECT_EQ(On(custNo, u"Text"), Variant(u"C02"));
  EXPECT_EQ(Call(u"GetRSPosition"), Variant(int32_t{2}));
  EXPECT_EQ(Call(u"Value", {u"Qty"}), Variant(int32_t{2}));
  EXPECT_EQ(Call(u"Move", {int32_t{-2}}), Variant(true));
  EXPECT_EQ(Call(u"Move", {int32_t{-1}}), Variant(false));
  EXPECT_EQ(Read(u"GetErrNo"), Variant(int32_t{0}));
  EXPECT_EQ(Read(u"GetErrMsg"), Variant(u"這是最後一筆記錄,無法再退後了!"));
  EXPECT_EQ(Call(u"MoveTo", {int32_t{2}}), Variant(true));
  EXPECT_EQ(Call(u"GetTempString", {u"CustNo"}), Variant(u"C02"));  // what was shown last
  EXPECT_EQ(Call(u"Show"), Variant(true));
  EXPECT_EQ(Call(u"GetTempString", {u"CustNo"}), Variant(u"C03"));

  // The current row's record set, its fields and their metadata.
  const Variant rs = Read(u"GetRSObj");
  EXPECT_EQ(rs.AsObject(), ObjectRef(form_.GetRSObj()));
  EXPECT_EQ(On(rs, u"RecordCount"), Variant(int32_t{1}));
  EXPECT_EQ(On(rs, u"EOF"), Variant(false));
  const Variant fields = On(rs, u"Fields");
  EXPECT_EQ(On(fields, u"Count"), Variant(int32_t{7}));
  const Variant field = On(fields, u"Item", {u"name"});
  EXPECT_EQ(On(field, u"Name").ToText(), db_->Backend() == "postgres" ? u"name" : u"Name");
  EXPECT_EQ(On(field, u"Value"), Variant(u"客戶3"));
  EXPECT_EQ(On(field, u"DefinedSize"), Variant(int32_t{20}));
  // PostgreSQL's and MariaDB's varchar count characters: wide text.
  EXPECT_EQ(On(field, u"Type"),
            Variant(int32_t{db_->Backend() == "sqlite" ? adVarChar : adVarWChar}));
  std::vector<Arg> item{int32_t{0}};
  EXPECT_EQ(Invoke(fields.AsObject(), kDefaultMember, Kind::Get, item).AsObject() != nullptr, true);

  // The user changes the name; Update stores it.
  std::vector<Arg> text{u"改名"};
  Invoke(name.AsObject(), u"Text", Kind::Let, text);
  EXPECT_EQ(Call(u"Update"), Variant(true)) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(Stored("Name", "C03"), "改名");

  // A new row: the key another row has is refused, a new one is added.
  Invoke(custNo.AsObject(), u"Text", Kind::Let, text = {u"C02"});
  EXPECT_EQ(Call(u"Add"), Variant(false));
  EXPECT_EQ(Read(u"GetErrNo"), Variant(int32_t{-999}));
  Invoke(custNo.AsObject(), u"Text", Kind::Let, text = {u"C09"});
  EXPECT_EQ(Call(u"Add"), Variant(true)) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(Stored("Name", "C09"), "改名");
  EXPECT_EQ(Call(u"GetRSCount"), Variant(int32_t{6}));
  EXPECT_EQ(Call(u"IsReadOnly"), Variant(false));

  // Search, a statement of the host's, delete, defaults and list filling.
  EXPECT_EQ(Call(u"Find", {u"CustNo", u"C04"}), Variant(true)) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(Call(u"GetRSPosition"), Variant(int32_t{4}));
  EXPECT_EQ(Call(u"Execute", {u"Update Customer Set Qty = 40 Where CustNo = 'C04'"}),
            Variant(true));
  EXPECT_EQ(Call(u"ReGetRecords"), Variant(true));
  EXPECT_EQ(Call(u"Value", {u"Qty"}), Variant(int32_t{40}));
  EXPECT_EQ(Call(u"Execute", {u"Select * From NoSuchTable"}), Variant(false));
  EXPECT_NE(Read(u"GetErrNo"), Variant(int32_t{0}));
  EXPECT_EQ(Call(u"Delete"), Variant(true)) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(Stored("Name", "C04"), "<none>");
  EXPECT_EQ(Call(u"GetRSCount"), Variant(int32_t{5}));
  EXPECT_EQ(Call(u"SetDefaultValue"), Variant(true)) << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(Call(u"ReAddItem"), Variant(true)) << ToUtf8(form_.GetErrMsg());

  EXPECT_EQ(Call(u"CloseDBObj"), Variant(true));
  EXPECT_EQ(Read(u"TableName"), Variant(u""));
  EXPECT_EQ(cn_->State(), adStateOpen);  // the connection stays the host's
}

TEST_P(DispatchRoad, UnguardedFailureOfOpenRSObjReachesTheCaller) {
  cn_ = db_->Connect();
  Write(u"TableName", Variant(u"NoSuchTable"));
  Write(u"IDName", KeyNames({u"ID"}));
  std::vector<Arg> open{Variant(ObjectRef(cn_))};
  try {
    Invoke(form_, u"OpenRSObj", Method, open);
    // A trapped open of the record set records 199 and returns False.
    EXPECT_NE(form_.GetErrNo(), 0);
  } catch (const Failure& f) {
    EXPECT_NE(f.Source(), u"sqldb.Dispatch");
  }
}

TEST_P(DispatchRoad, ConnectionAndRecordsetByName) {
  InsertCustomers(4);
  cn_ = db_->Connect();
  const Variant cn{ObjectRef(cn_)};
  const Variant rs = On(cn, u"Execute", {u"Select CustNo, Name From Customer Order By CustNo"});
  EXPECT_EQ(On(rs, u"RecordCount"), Variant(int32_t{4}));
  On(rs, u"MoveLast");
  EXPECT_EQ(On(On(On(rs, u"Fields"), u"Item", {int32_t{0}}), u"Value"), Variant(u"C04"));
  std::vector<Arg> filter{u"Name = '客戶2'"};
  Invoke(rs.AsObject(), u"Filter", Kind::Let, filter);
  EXPECT_EQ(On(rs, u"RecordCount"), Variant(int32_t{1}));
  Invoke(rs.AsObject(), u"Filter", Kind::Let, filter = {u""});
  On(rs, u"MoveFirst");
  On(rs, u"Find", {u"CustNo = 'C03'"});
  EXPECT_EQ(On(rs, u"AbsolutePosition"), Variant(int32_t{3}));
  EXPECT_EQ(On(rs, u"Source"), Variant(u"Select CustNo, Name From Customer Order By CustNo"));

  // A statement the database refuses: the failure, then the provider's records.
  try {
    On(cn, u"Execute", {u"Select * From NoSuchTable"});
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_NE(f.Number(), 0);
  }
  const Variant errors = On(cn, u"Errors");
  ASSERT_GE(On(errors, u"Count").ToLong(), 1);
  EXPECT_FALSE(On(On(errors, u"Item", {int32_t{0}}), u"Description").ToText().empty());
  EXPECT_EQ(InterfaceOf(*cn.AsObject())->Name(), u"Connection");
}

TEST_P(DispatchRoad, ControlsByMemberName) {
  const Variant list{ObjectRef(controls::MakeListBox(u"lstArea"))};
  On(list, u"AddItem", {u"N"});
  On(list, u"AddItem", {u"S"});
  EXPECT_EQ(On(list, u"ListCount"), Variant(int32_t{2}));
  EXPECT_EQ(On(list, u"List", {int32_t{1}}), Variant(u"S"));
  std::vector<Arg> index{int32_t{1}};
  Invoke(list.AsObject(), u"ListIndex", Kind::Let, index);
  EXPECT_EQ(Invoke(list.AsObject(), kDefaultMember, Kind::Get), Variant(u"S"));
  EXPECT_EQ(InterfaceOf(*list.AsObject()), nullptr);
  try {
    On(list, u"NoSuchMember");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), 438);
  }
}

SQLDB_ALL_BACKENDS(DispatchRoad);

}  // namespace
}  // namespace sqldb::testing
