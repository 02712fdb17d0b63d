// The statement timeout on PostgreSQL: the connection limits a statement to
// its query timeout (30 s) through the session's statement_timeout, only
// where the session has none, and never sets it again, so that a limit the
// host sets with Execute, or the connection's options give, holds through
// every move, save and re-read of the form.
#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using controls::MakeTextBox;
using StatementTimeout = FormTest;

std::u16string SessionTimeout(const ConnectionRef& cn) {
  Recordset rs;
  rs.CursorLocation(adUseClient);
  rs.Open(u"Select current_setting('statement_timeout') As t", cn, adOpenStatic, adLockReadOnly);
  return rs.GetField(u"t").Value().ToText();
}

TEST_P(StatementTimeout, TheHostsLimitHoldsThroughEverySave) {
  if (GetParam() != "postgres") GTEST_SKIP() << "PostgreSQL's statement_timeout";
  InsertCustomers(3);
  OpenCustomers();
  EXPECT_EQ(SessionTimeout(cn_), u"30s");  // the query timeout, in force by default
  PropertyControlRef custNo = MakeTextBox(u"txtCustNo"), name = MakeTextBox(u"txtName");
  form_.RelativeObj(u"CustNo", custNo, 1);
  form_.RelativeObj(u"Name", name, 1);
  ASSERT_TRUE(form_.Show());
  ASSERT_TRUE(form_.Execute(u"SET statement_timeout = 1234")) << ToUtf8(form_.GetErrMsg());
  // Each step runs statements of its own (fetches, the table's description
  // for a save, the duplicate-key check, the save, the re-read).
  const struct {
    const char* step;
    std::function<bool()> run;
  } steps[] = {
      {"Move", [&] { return form_.Move(1) && form_.Show(); }},
      {"Update",
       [&] {
         name->Put(u"Text", Variant(u"改過"));
         return form_.Update();
       }},
      {"Add",
       [&] {
         custNo->Put(u"Text", Variant(u"C50"));
         name->Put(u"Text", Variant(u"新客戶"));
         return form_.Add();
       }},
      {"Refresh", [&] { return form_.Refresh(); }},
      {"Find", [&] { return form_.Find(u"CustNo", u"C02"); }},
      {"Delete", [&] { return form_.Delete(); }},
      {"GetAllID", [&] { return form_.GetAllID(); }},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    EXPECT_TRUE(s.run()) << ToUtf8(form_.GetErrMsg());
    EXPECT_EQ(SessionTimeout(cn_), u"1234ms");
  }
  EXPECT_EQ(db_->QueryOne("SELECT count(*) FROM Customer"), "3");
}

// A limit the session has from its start (here the connection string's
// server options; a role's or database's default alike) is kept, not
// replaced by the query timeout.
TEST_P(StatementTimeout, ASessionsOwnLimitIsKept) {
  if (GetParam() != "postgres") GTEST_SKIP() << "PostgreSQL's statement_timeout";
  InsertCustomers(2);
  cn_ = Connection::Open(db_->ConnectionString() + u";pqopt={options=-cstatement_timeout=4321}");
  EXPECT_EQ(SessionTimeout(cn_), u"4321ms");
  form_.TableName(u"Customer");
  form_.IDName(KeyNames({u"CustNo"}));
  ASSERT_TRUE(form_.OpenRSObj(cn_)) << ToUtf8(form_.GetErrMsg());
  ASSERT_TRUE(form_.GetAllID());
  ASSERT_TRUE(form_.Move(1));
  EXPECT_EQ(SessionTimeout(cn_), u"4321ms");
}

SQLDB_ALL_BACKENDS(StatementTimeout);

}  // namespace
}  // namespace sqldb::testing
