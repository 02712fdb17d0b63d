// Moving through the key list, positions and counts.
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using Navigation = FormTest;

TEST_P(Navigation, NamedMovesAndTheirEnds) {
  InsertCustomers(10);
  OpenCustomers();
  struct Step {
    int32_t move;
    bool result;
    const char16_t* key;
    const char16_t* message;
  } steps[] = {
      {-3, false, u"C01", u"這是第一筆記錄,無法再前進了!"},
      {-1, true, u"C02", u""},
      {-2, true, u"C10", u""},
      {-1, false, u"C10", u"這是最後一筆記錄,無法再退後了!"},
      {-3, true, u"C09", u""},
      {0, true, u"C01", u""},
      {5, true, u"C06", u""},
      {1, true, u"C07", u""},
      {5, true, u"C10", u""},    // past the end lands on the last row
      {1, true, u"C10", u""},    // a one-row step, unlike -1, succeeds at the end
      {-10, true, u"C01", u""},  // past the start lands on the first row
  };
  for (const auto& s : steps) {
    EXPECT_EQ(form_.Move(s.move), s.result) << s.move;
    EXPECT_EQ(CurrentKey(), s.key) << s.move;
    EXPECT_EQ(form_.GetErrMsg(), s.message) << s.move;
    EXPECT_EQ(form_.GetErrNo(), 0) << s.move;
  }
}

TEST_P(Navigation, MoveOnNoRowsOrNoKeyList) {
  clsSQLDB fresh;
  EXPECT_FALSE(fresh.Move(0));
  EXPECT_NE(fresh.GetErrNo(), 0);  // code 127 with the failure's number
  OpenCustomers();
  EXPECT_FALSE(form_.Move(-1));
  EXPECT_EQ(form_.GetErrMsg(), u"");
  EXPECT_EQ(form_.GetErrNo(), 0);
}

TEST_P(Navigation, MoveToIsZeroBasedModuloTheCount) {
  InsertCustomers(10);
  OpenCustomers();
  struct Case {
    int32_t target;
    const char16_t* key;
    int32_t position;
  } cases[] = {{0, u"C01", 1}, {10, u"C01", 1}, {13, u"C04", 4}, {-3, u"C01", 1}, {9, u"C10", 10}};
  for (const auto& c : cases) {
    EXPECT_TRUE(form_.MoveTo(c.target));
    EXPECT_EQ(CurrentKey(), c.key) << c.target;
    EXPECT_EQ(form_.GetRSPosition(), c.position) << c.target;
  }
  // GetRSPosition p and MoveTo(p - 1) name the same row.
  form_.MoveTo(6);
  const int32_t p = form_.GetRSPosition();
  form_.Move(-2);
  form_.MoveTo(p - 1);
  EXPECT_EQ(form_.GetRSPosition(), p);
}

TEST_P(Navigation, MoveToWithoutRowsFailsAsTheCall) {
  OpenCustomers();
  try {
    form_.MoveTo(3);
    FAIL() << "no rows: division by zero";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), err::DivisionByZero);
  }
  clsSQLDB fresh;
  EXPECT_THROW(fresh.MoveTo(1), Failure);
}

TEST_P(Navigation, CountsPositionsAndEmptiness) {
  clsSQLDB fresh;
  EXPECT_EQ(fresh.GetRSCount(), 0);
  EXPECT_EQ(fresh.GetRSPosition(), -1);
  EXPECT_TRUE(fresh.IsZeroRecords());
  InsertCustomers(10);
  OpenCustomers(false);
  EXPECT_EQ(form_.GetRSCount(), 1);  // the first key only
  ASSERT_TRUE(form_.GetAllID());
  EXPECT_EQ(form_.GetRSCount(), 10);
  EXPECT_EQ(form_.GetRSPosition(), 1);
  EXPECT_FALSE(form_.IsZeroRecords());
  db_->Exec("DELETE FROM Customer WHERE CustNo='C05'");
  form_.MoveTo(4);
  EXPECT_TRUE(form_.IsZeroRecords());  // the re-fetch found no row
  EXPECT_EQ(form_.GetRSCount(), 10);   // the key list is not re-read
}

TEST_P(Navigation, GetRSCountClearsTheErrorRecord) {
  InsertCustomers(2);
  OpenCustomers();
  form_.Move(-3);
  ASSERT_FALSE(form_.GetErrMsg().empty());
  EXPECT_EQ(form_.GetRSCount(), 2);
  EXPECT_EQ(form_.GetErrMsg(), u"");
}

SQLDB_ALL_BACKENDS(Navigation);

}  // namespace
}  // namespace sqldb::testing
