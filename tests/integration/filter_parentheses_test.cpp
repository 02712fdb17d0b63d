// Filters that hold Or: the standing filter and RecoverRS's extra filter
// each stand in their own parentheses wherever the form joins them with
// key terms or with each other, so the form edits, deletes and looks up
// exactly the row its key list stands on.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeTextBox;

class FilterParentheses : public FormTest {
 protected:
  // Ids 1..5 with A = 1, 2, 1, 3, 2: the standing filter A=1 Or A=2 holds
  // ids 1, 2, 3 and 5.
  void OpenWithOrFilter() {
    db_->Exec(
        "CREATE TABLE T(ID varchar(4) NOT NULL PRIMARY KEY, A int, Name varchar(10));"
        "INSERT INTO T VALUES('1', 1, 'one');"
        "INSERT INTO T VALUES('2', 2, 'two');"
        "INSERT INTO T VALUES('3', 1, 'three');"
        "INSERT INTO T VALUES('4', 3, 'four');"
        "INSERT INTO T VALUES('5', 2, 'five')");
    cn_ = db_->Connect();
    form_.TableName(u"T");
    form_.IDName(KeyNames({u"ID"}));
    form_.WhereClause(u"A=1 Or A=2");
    ASSERT_TRUE(form_.OpenRSObj(cn_)) << ToUtf8(form_.GetErrMsg());
    ASSERT_TRUE(form_.GetAllID());
    form_.RelativeObj(u"ID", id_, 1);
    form_.RelativeObj(u"Name", name_, 1);
    form_.RelativeObj(u"A", a_, 1);
  }
  std::u16string Shown(const PropertyControlRef& box) { return box->Get(u"Text").ToText(); }
  std::u16string RowId() { return form_.GetRSObj()->GetField(Variant(u"ID")).Value().ToText(); }

  PropertyControlRef id_ = MakeTextBox(u"txtID"), name_ = MakeTextBox(u"txtName"),
                     a_ = MakeTextBox(u"txtA");
};

TEST_P(FilterParentheses, EveryKeyOfAnOrFilterShowsUpdatesAndDeletesItsOwnRow) {
  OpenWithOrFilter();
  EXPECT_EQ(form_.GetRSCount(), 4);
  const std::u16string ids[] = {u"1", u"2", u"3", u"5"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(form_.MoveTo(i));
    EXPECT_EQ(form_.GetRSObj()->RecordCount(), 1);
    EXPECT_EQ(RowId(), ids[i]);
  }
  ASSERT_TRUE(form_.MoveTo(2));  // id 3: the form shows it and saves into it
  ASSERT_TRUE(form_.Show());
  EXPECT_EQ(Shown(name_), u"three");
  name_->Put(u"Text", Variant(u"drei"));
  ASSERT_TRUE(form_.Update()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM T WHERE ID='3'"), "drei");
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM T WHERE ID='1'"), "one");

  ASSERT_TRUE(form_.Delete());
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM T WHERE ID='3'"), "0");
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM T"), "4");
  EXPECT_EQ(form_.GetRSCount(), 3);
  EXPECT_EQ(RowId(), u"5");  // the row after the deleted one
}

TEST_P(FilterParentheses, TheDuplicateLookupFindsOnlyItsKey) {
  OpenWithOrFilter();
  ASSERT_TRUE(form_.Show());
  // A key no row has is not a duplicate because some row has A=1.
  id_->Put(u"Text", Variant(u"10"));
  name_->Put(u"Text", Variant(u"ten"));
  a_->Put(u"Text", Variant(u"2"));
  ASSERT_TRUE(form_.Add()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM T WHERE ID='10'"), "ten");
  EXPECT_EQ(RowId(), u"10");
  ASSERT_TRUE(form_.Move(0));
  ASSERT_TRUE(form_.Show());
  name_->Put(u"Text", Variant(u"uno"));
  ASSERT_TRUE(form_.Update()) << form_.GetErrNo() << " " << ToUtf8(form_.GetErrMsg());
  EXPECT_EQ(db_->QueryOne("SELECT Name FROM T WHERE ID='1'"), "uno");
  // An existing key inside the filter is still a duplicate.
  id_->Put(u"Text", Variant(u"2"));
  EXPECT_FALSE(form_.Add());
  EXPECT_EQ(form_.GetErrNo(), -999);
}

TEST_P(FilterParentheses, AnExtraFilterWithOrStaysInsideTheStandingOne) {
  InsertCustomers(12);
  db_->Exec("UPDATE Customer SET Qty = 0 WHERE CustNo IN ('C01', 'C02', 'C03')");
  cn_ = db_->Connect();
  form_.TableName(u"Customer");
  form_.IDName(KeyNames({u"CustNo"}));
  form_.WhereClause(u"Qty > 0");
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  ASSERT_TRUE(form_.GetAllID());
  EXPECT_EQ(form_.GetRSCount(), 9);
  ASSERT_TRUE(form_.RecoverRS(u"Area='N' Or Area='S'", u"", false));
  EXPECT_EQ(form_.WhereClause(), u"(Qty > 0) And (Area='N' Or Area='S')");
  EXPECT_EQ(form_.GetRSCount(), 9);  // not C01..C03, which the standing filter leaves out
  EXPECT_EQ(CurrentKey(), u"C04");
}

TEST_P(FilterParentheses, AFilterThatWouldReachPastItsParenthesesIsRefused) {
  InsertCustomers(4);
  cn_ = db_->Connect();
  form_.TableName(u"Customer");
  form_.IDName(KeyNames({u"CustNo"}));
  form_.WhereClause(u"Area='N'");
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  ASSERT_TRUE(form_.GetAllID());
  try {
    form_.RecoverRS(u"Area='x') Or (1=1", u"", false);
    ADD_FAILURE() << "the filter was joined";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), err::InvalidArgument);
  }
  EXPECT_EQ(form_.WhereClause(), u"Area='N'");  // nothing changed
  EXPECT_EQ(form_.GetRSCount(), 2);
  // A standing filter of that kind cannot fetch a row by its key.
  form_.WhereClause(u"Area='x') Or (1=1");
  EXPECT_FALSE(form_.Move(-1));
  EXPECT_EQ(form_.GetErrNo(), err::InvalidArgument);
  EXPECT_EQ(CurrentKey(), u"C01");
}

SQLDB_ALL_BACKENDS(FilterParentheses);

}  // namespace
}  // namespace sqldb::testing
