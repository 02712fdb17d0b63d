// Opening statements and fetching the current row of the key list.
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using FetchCurrent = FormTest;

TEST_P(FetchCurrent, CurrentRowIsFetchedByKeyUnderTheStandingFilter) {
  InsertCustomers(3);
  cn_ = db_->Connect();
  form_.TableName(u"Customer");
  form_.IDName(KeyNames({u"CustNo"}));
  form_.WhereClause(u"Area='N'");
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  EXPECT_EQ(form_.GetRSObj()->Source(),
            u"Select * From Customer Where (Area='N') And CustNo='C01'");
  EXPECT_EQ(form_.GetRSSource(), u"Select Top 1 CustNo From Customer Where Area='N' Order By CustNo");
  ASSERT_TRUE(form_.GetAllID());
  EXPECT_EQ(form_.GetRSCount(), 2);
  EXPECT_EQ(form_.GetRSSource(), u"Select CustNo From Customer Where Area='N' Order By CustNo");
}

TEST_P(FetchCurrent, DeletedFirstKeyRowGivesAnEmptyCurrentRowWithoutMovingOn) {
  InsertCustomers(2);
  OpenCustomers();
  db_->Exec("DELETE FROM Customer WHERE CustNo='C01'");
  EXPECT_TRUE(form_.ReGetRecords());
  EXPECT_EQ(form_.GetRSPosition(), 1);
  EXPECT_TRUE(form_.IsZeroRecords());
  ASSERT_NE(form_.GetRSObj(), nullptr);
  EXPECT_EQ(form_.GetRSObj()->GetFields().Count(), 7);
}

// What a host sees of an empty source: a current row with the table's
// columns and no row, which a new row starts in (an integer key:
// EmptySource in failed_fetch_test.cpp).
TEST_P(FetchCurrent, AnEmptyKeyListGivesACurrentRowOfTheTablesColumnsAndNoRow) {
  OpenCustomers();
  EXPECT_TRUE(form_.IsZeroRecords());
  EXPECT_EQ(form_.GetRSCount(), 0);
  const RecordsetRef row = form_.GetRSObj();
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->GetFields().Count(), 7);
  std::u16string first = row->GetFields().Item(Variant(int32_t{0})).Name();
  for (char16_t& c : first) c = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  EXPECT_EQ(first, u"custno");  // in the letter case the database gives it
  EXPECT_TRUE(row->IsEOF());
  EXPECT_EQ(form_.GetFieldCount(), 7);
}

TEST_P(FetchCurrent, WithoutKeyFieldsTheWholeTableIsTheCurrentRow) {
  InsertCustomers(3);
  cn_ = db_->Connect();
  form_.TableName(u"Customer");
  form_.IDName(KeyNames({}));
  form_.WhereClause(u"Area='N'");
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  EXPECT_EQ(form_.GetRSSource(), u"Select Top 1 * From Customer Where Area='N'");
  EXPECT_EQ(form_.GetRSObj()->Source(), u"Select * From Customer");
  EXPECT_EQ(form_.GetRSObj()->RecordCount(), 3);
}

TEST_P(FetchCurrent, RejectedStatementRecordsTheProviderDescription) {
  cn_ = db_->Connect();
  form_.TableName(u"NoSuchTable");
  form_.IDName(KeyNames({u"ID"}));
  EXPECT_FALSE(form_.OpenRSObj(cn_));
  EXPECT_NE(form_.GetErrNo(), 0);
  ASSERT_GT(cn_->GetErrors().Count(), 0);
  EXPECT_EQ(form_.GetErrMsg(), TrimSpaces(cn_->GetErrors().Item(0).description));
  EXPECT_EQ(form_.GetRSObj(), nullptr);
}

TEST_P(FetchCurrent, AFailedFetchFailsTheCallAndTheFormStaysOnItsRow) {
  InsertCustomers(4);
  OpenCustomers();
  ASSERT_TRUE(form_.Move(-1));
  const RecordsetRef shown = form_.GetRSObj();
  db_->Exec("DROP TABLE Customer");  // every fetch is now refused by the database
  EXPECT_FALSE(form_.Move(-1));       // no walk over the keys whose fetch fails
  EXPECT_EQ(form_.GetRSObj(), shown);
  EXPECT_EQ(form_.GetRSPosition(), 2);
  EXPECT_NE(form_.GetErrNo(), 0);
  EXPECT_FALSE(form_.GetErrMsg().empty());
  form_.RecoverState();
  EXPECT_FALSE(form_.ReGetRecords());
  EXPECT_NE(form_.GetErrNo(), 0);  // the failed open stays in the record
  EXPECT_EQ(form_.GetRSObj(), shown);
  EXPECT_EQ(CurrentKey(), u"C02");
}

TEST_P(FetchCurrent, FiveKeyFieldsAreRefusedRatherThanFetchingOtherRows) {
  InsertCustomers(2);
  cn_ = db_->Connect();
  form_.TableName(u"Customer");
  form_.IDName(KeyNames({u"CustNo", u"Name", u"Area", u"Credit", u"Qty"}));
  EXPECT_FALSE(form_.OpenRSObj(cn_));
  EXPECT_EQ(form_.GetRSObj(), nullptr);
  EXPECT_EQ(form_.GetErrMsg(), u"鍵值欄位超過 4 個,無法讀取目前記錄!");
}

TEST_P(FetchCurrent, FourKeyFieldsFetchExactlyTheirRow) {
  InsertCustomers(3);
  cn_ = db_->Connect();
  form_.TableName(u"Customer");
  form_.IDName(KeyNames({u"CustNo", u"Name", u"Area", u"Qty"}));
  ASSERT_TRUE(form_.OpenRSObj(cn_));
  ASSERT_TRUE(form_.GetAllID());
  ASSERT_TRUE(form_.Move(-2));
  EXPECT_EQ(form_.GetRSObj()->RecordCount(), 1);
  EXPECT_EQ(CurrentKey(), u"C03");
}

// Every move gives a record set of its own: one the host holds, or a field
// of it, keeps its row however far the form moves on, and a reference to
// an earlier row never turns into a later one.
TEST_P(FetchCurrent, RowsTheHostHoldsKeepTheirValuesAsTheFormMovesOn) {
  InsertCustomers(6);
  OpenCustomers();
  const RecordsetRef first = form_.GetRSObj();
  ASSERT_TRUE(form_.Move(-1));
  const Field second = form_.GetRSObj()->GetField(Variant(u"Name"));  // the field only
  ASSERT_TRUE(form_.Move(-1));
  const std::weak_ptr<Recordset> third = form_.GetRSObj();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(form_.Move(-1));
  EXPECT_EQ(CurrentKey(), u"C06");
  EXPECT_EQ(first->Source(), u"Select * From Customer Where CustNo='C01'");
  EXPECT_EQ(first->GetField(Variant(u"CustNo")).Value().ToText(), u"C01");
  EXPECT_EQ(second.Value().ToText(), u"客戶2");
  EXPECT_TRUE(third.expired());
  ASSERT_TRUE(form_.Move(0));
  EXPECT_EQ(first->GetField(Variant(u"CustNo")).Value().ToText(), u"C01");
  EXPECT_NE(form_.GetRSObj(), first);
  EXPECT_EQ(form_.GetRSObj()->Source(), u"Select * From Customer Where CustNo='C01'");
}

// Keys written as plain quoted texts and keys that need the database's own
// literal (a quote, a backslash, Chinese text) are fetched alike, and the
// statement reads as the database's literal writes it.
TEST_P(FetchCurrent, EveryKindOfTextKeyFetchesItsRow) {
  db_->Exec("INSERT INTO Customer(CustNo, Name) VALUES('A''1', 'quote');"
            "INSERT INTO Customer(CustNo, Name) VALUES('B\\2', 'backslash');"
            "INSERT INTO Customer(CustNo, Name) VALUES('C 3', 'blank');"
            "INSERT INTO Customer(CustNo, Name) VALUES('客戶4', 'chinese');");
  OpenCustomers();
  const char16_t* names[] = {u"quote", u"backslash", u"blank", u"chinese"};
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      ASSERT_TRUE(form_.Move(-1)) << ToUtf8(form_.GetErrMsg());
    }
    const RecordsetRef row = form_.GetRSObj();
    ASSERT_EQ(row->RecordCount(), 1);
    EXPECT_EQ(row->GetField(Variant(u"Name")).Value().ToText(), names[i]);
    const Variant key = row->GetField(Variant(u"CustNo")).Value();
    EXPECT_EQ(row->Source(), u"Select * From Customer Where CustNo=" + cn_->SqlLiteral(key));
  }
}

SQLDB_ALL_BACKENDS(FetchCurrent);

}  // namespace
}  // namespace sqldb::testing
