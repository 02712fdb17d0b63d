// GetKeysAt: the keys of the key list by position, read without moving the
// form, against the database's own ordered query.
#include <string>
#include <vector>

#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using KeysAt = FormTest;

// The keys as texts, one "a|b" per row.
std::vector<std::string> Texts(const Variant& rows) {
  std::vector<std::string> out;
  for (int32_t r = 0; r <= rows.UBound(); ++r) {
    std::string row;
    for (int32_t k = 0; k <= rows.At(r).UBound(); ++k) {
      if (k > 0) row += "|";
      row += ToUtf8(rows.At(r).At(k).ToText());
    }
    out.push_back(row);
  }
  return out;
}

TEST_P(KeysAt, PagesMatchTheDatabasesOrder) {
  InsertCustomers(25);
  OpenCustomers();
  // The database's own order, read on the side.
  std::vector<std::string> expected;
  for (int i = 0; i < 25; ++i) {
    expected.push_back(db_->QueryOne("SELECT CustNo FROM Customer ORDER BY CustNo LIMIT 1 OFFSET " +
                                     std::to_string(i)));
  }
  struct Case {
    int32_t first, count;
    size_t from, rows;  // the expected slice, 0-based
  } cases[] = {
      {1, 10, 0, 10},  {11, 10, 10, 10}, {21, 10, 20, 5},  // top, middle, a short last page
      {25, 1, 24, 1},  {1, 25, 0, 25},   {1, 100, 0, 25},
      {0, 5, 0, 0},    {-3, 5, 0, 0},    {26, 5, 0, 0},    // outside the rows: none
      {5, 0, 0, 0},    {5, -1, 0, 0},
  };
  for (const Case& c : cases) {
    Variant rows;
    EXPECT_EQ(form_.GetKeysAt(c.first, c.count, rows), 25) << c.first << "," << c.count;
    const std::vector<std::string> want(expected.begin() + static_cast<long>(c.from),
                                        expected.begin() + static_cast<long>(c.from + c.rows));
    EXPECT_EQ(Texts(rows), want) << c.first << "," << c.count;
  }
}

TEST_P(KeysAt, TheFormStaysWhereItWasWithItsRowAndErrorRecord) {
  InsertCustomers(12);
  OpenCustomers();
  ASSERT_TRUE(form_.MoveTo(6));
  EXPECT_FALSE(form_.Move(-1) && form_.Move(-1) && form_.Move(-1) && form_.Move(-1) &&
               form_.Move(-1) && form_.Move(-1));  // the last row, then a refused step
  const std::u16string message = form_.GetErrMsg();
  ASSERT_EQ(message, u"這是最後一筆記錄,無法再退後了!");
  const RecordsetRef last = form_.GetRSObj();
  Variant rows;
  EXPECT_EQ(form_.GetKeysAt(2, 4, rows), 12);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"C02", "C03", "C04", "C05"}));
  EXPECT_EQ(form_.GetRSPosition(), 12);
  EXPECT_EQ(form_.GetRSObj(), last);  // nothing fetched
  EXPECT_EQ(CurrentKey(), u"C12");
  EXPECT_EQ(form_.GetErrMsg(), message);
  EXPECT_TRUE(form_.Move(-3));  // and it moves on from where it was
  EXPECT_EQ(CurrentKey(), u"C11");
}

TEST_P(KeysAt, AHostsKeyListOffItsRowsOrWithAPendingRowStaysSo) {
  InsertCustomers(4);
  OpenCustomers();
  enum class Place { Bof, Eof, Pending };
  for (Place place : {Place::Bof, Place::Eof, Place::Pending}) {
    auto keys = std::make_shared<Recordset>();
    keys->CursorLocation(adUseClient);
    keys->Open(u"Select CustNo From Customer Order By CustNo", cn_, adOpenStatic, adLockOptimistic);
    keys->ActiveConnection(nullptr);
    form_.SetRecords(keys);
    Variant rows;
    switch (place) {
      case Place::Bof:
        keys->MoveFirst();
        keys->MovePrevious();
        EXPECT_EQ(form_.GetKeysAt(3, 2, rows), 4);
        EXPECT_EQ(Texts(rows), (std::vector<std::string>{"C03", "C04"}));
        EXPECT_TRUE(keys->IsBOF());
        EXPECT_FALSE(keys->IsEOF());
        break;
      case Place::Eof:
        keys->MoveLast();
        keys->MoveNext();
        EXPECT_EQ(form_.GetKeysAt(1, 2, rows), 4);
        EXPECT_EQ(Texts(rows), (std::vector<std::string>{"C01", "C02"}));
        EXPECT_TRUE(keys->IsEOF());
        EXPECT_FALSE(keys->IsBOF());
        break;
      case Place::Pending:
        keys->AddNew();
        keys->GetField(Variant(u"CustNo")).Value(Variant(u"C99"));
        EXPECT_EQ(form_.GetKeysAt(1, 2, rows), 4);
        EXPECT_EQ(rows.UBound(), -1);  // a move would have stored the pending row
        EXPECT_EQ(keys->EditMode(), adEditAdd);
        keys->CancelUpdate();
        EXPECT_EQ(keys->RecordCount(), 4);
        break;
    }
  }
}

TEST_P(KeysAt, SeveralKeyFieldsInKeyOrderAndNoKeyList) {
  clsSQLDB none;
  Variant rows(u"untouched");
  EXPECT_EQ(none.GetKeysAt(1, 5, rows), 0);
  EXPECT_EQ(rows.UBound(), -1);

  db_->Exec(
      "CREATE TABLE Line(OrderNo int NOT NULL, LineNo int NOT NULL, Item varchar(10),"
      " PRIMARY KEY(OrderNo, LineNo));"
      "INSERT INTO Line VALUES(2,1,'b'),(1,2,'a'),(1,1,'c'),(3,7,'d')");
  cn_ = db_->Connect();
  clsSQLDB lines;
  lines.TableName(u"Line");
  lines.IDName(KeyNames({u"OrderNo", u"LineNo"}));
  ASSERT_TRUE(lines.OpenRSObj(cn_));
  EXPECT_EQ(lines.GetKeysAt(1, 9, rows), 1);  // the first key only, before GetAllID
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"1|1"}));
  ASSERT_TRUE(lines.GetAllID());
  EXPECT_EQ(lines.GetKeysAt(2, 9, rows), 4);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"1|2", "2|1", "3|7"}));
}

TEST_P(KeysAt, AddAndDeleteShowInTheNextRead) {
  InsertCustomers(3);
  OpenCustomers();
  auto custNo = controls::MakeTextBox(u"txtCustNo");
  auto name = controls::MakeTextBox(u"txtName");
  form_.RelativeObj(u"CustNo", custNo, 1);
  form_.RelativeObj(u"Name", name, 1);
  ASSERT_TRUE(form_.Show());
  custNo->Put(u"Text", Variant(u"A00"));  // before every key, added at the end of the list
  name->Put(u"Text", Variant(u"新客戶"));
  ASSERT_TRUE(form_.Add()) << ToUtf8(form_.GetErrMsg());
  Variant rows;
  EXPECT_EQ(form_.GetKeysAt(1, 9, rows), 4);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"C01", "C02", "C03", "A00"}));
  EXPECT_EQ(form_.GetRSPosition(), 4);
  ASSERT_TRUE(form_.MoveTo(1));
  ASSERT_TRUE(form_.Delete());
  EXPECT_EQ(form_.GetKeysAt(1, 9, rows), 3);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"C01", "C03", "A00"}));
  EXPECT_EQ(form_.GetRSPosition(), 2);
}

SQLDB_ALL_BACKENDS(KeysAt);

}  // namespace
}  // namespace sqldb::testing
