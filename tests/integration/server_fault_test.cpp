// A form session whose database server goes away in the middle. Stops the
// shared PostgreSQL server, so it runs alone (scripts/test runs it after the
// other tests):
//   sqldb_tests --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_Fault*'
#include <cstdlib>

#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

void Server(const char* script, const char* verb) {
  ASSERT_EQ(std::system((std::string(script) + " " + verb).c_str()), 0) << verb;
}

TEST(ServerFault, DISABLED_FaultFormSessionFailsCleanlyAndNothingSavedIsLost) {
  const char* script = std::getenv("SQLDB_POSTGRES_SCRIPT");
  const auto backends = AvailableBackends();
  if (!script || !*script || backends.size() < 2) GTEST_SKIP() << "no PostgreSQL server to stop";
  auto db = MakeTestDatabase("postgres");
  db->Exec("CREATE TABLE Customer(CustNo varchar(10) NOT NULL PRIMARY KEY, Name varchar(20))");
  db->Exec("INSERT INTO Customer VALUES('C01','a'),('C02','b')");
  ConnectionRef cn = db->Connect();
  clsSQLDB form;
  form.TableName(u"Customer");
  form.IDName(KeyNames({u"CustNo"}));
  ASSERT_TRUE(form.OpenRSObj(cn));
  ASSERT_TRUE(form.GetAllID());
  auto key = controls::MakeTextBox(u"k"), name = controls::MakeTextBox(u"n");
  form.RelativeObj(u"CustNo", key, 1);
  form.RelativeObj(u"Name", name, 1);
  key->Put(u"Text", Variant(u"C03"));
  name->Put(u"Text", Variant(u"saved before"));
  ASSERT_TRUE(form.Add()) << ToUtf8(form.GetErrMsg());

  Server(script, "pause");
  // Guarded calls fail with the server's error recorded; unguarded ones fail
  // as the call. None crashes or hangs.
  // The key list is local, the row fetch fails: the move fails and the form
  // stays on the row it showed (C03), with the lost connection recorded.
  const RecordsetRef shown = form.GetRSObj();
  EXPECT_FALSE(form.Move(0));
  EXPECT_EQ(form.GetRSObj(), shown);
  EXPECT_EQ(form.GetRSPosition(), 3);
  EXPECT_EQ(form.GetErrNo(), err::ConnectionLost);
  EXPECT_FALSE(form.GetErrMsg().empty());
  form.RecoverState();
  EXPECT_FALSE(form.ReGetRecords());
  EXPECT_EQ(form.GetErrNo(), err::ConnectionLost);
  EXPECT_EQ(form.GetRSObj(), shown);
  key->Put(u"Text", Variant(u"C04"));
  EXPECT_FALSE(form.Add());  // the duplicate-key lookup cannot run: recorded
  EXPECT_EQ(form.GetErrNo(), err::ConnectionLost);
  EXPECT_EQ(form.GetRSObj()->EditMode(), adEditNone);
  try {
    form.Refresh();
    ADD_FAILURE() << "Refresh succeeded without a server";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), err::ConnectionLost) << f.what();  // the connection's own failure, not 91
  }
  EXPECT_GT(cn->GetErrors().Count(), 0);
  EXPECT_EQ(form.GetRSObj(), shown);  // the failed re-open kept the form where it was
  EXPECT_EQ(form.GetRSCount(), 3);
  Server(script, "resume");

  // The broken connection stays broken and a new one sees every saved row.
  EXPECT_FALSE(form.ReGetRecords());
  EXPECT_EQ(form.GetErrNo(), err::ConnectionLost);
  EXPECT_THROW(cn->Execute(u"Select 1"), Failure);
  ConnectionRef fresh = db->Connect();
  clsSQLDB again;
  again.TableName(u"Customer");
  again.IDName(KeyNames({u"CustNo"}));
  ASSERT_TRUE(again.OpenRSObj(fresh));
  ASSERT_TRUE(again.GetAllID());
  EXPECT_EQ(again.GetRSCount(), 3);
  EXPECT_TRUE(again.Move(-2));
  EXPECT_EQ(again.Value(u"Name").ToText(), u"saved before");
}

}  // namespace
}  // namespace sqldb::testing
