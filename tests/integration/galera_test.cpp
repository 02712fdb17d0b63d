// Forms on a three-node Galera cluster (scripts/galera start; skipped unless
// SQLDB_TEST_GALERA_ODBC names the nodes): two forms on two nodes saving one
// row at once, and a soak of forms spread over the nodes with one node
// killed mid-run, after which a form of the dead node is reopened on
// another. The killing test stops a node of the shared cluster, so it runs
// alone (scripts/test runs it after the other tests):
//   sqldb_tests --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_Fault*'
#if SQLDB_WITH_ODBC
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "sqldb/clsSQLDB.h"
#include "sqldb/property_control.h"
#include "support/form_fixture.h"
#include "support/galera_cluster.h"
#include "support/soak.h"

namespace sqldb::testing {
namespace {

using controls::MakeTextBox;

class Galera : public ::testing::Test {
 protected:
  void SetUp() override {
    if (GaleraNodes().empty())
      GTEST_SKIP() << "SQLDB_TEST_GALERA_ODBC is not set (scripts/galera start)";
    db_ = std::make_unique<GaleraDatabase>();
  }
  // The whole table as one text, read through node n.
  std::string Dump(int n, const std::string& table) {
    return db_->QueryOne(
        n, "SELECT group_concat(concat_ws('|', Code, Owner, Balance) ORDER BY Code) FROM " + table);
  }
  std::unique_ptr<GaleraDatabase> db_;
};

struct Form {
  ConnectionRef cn;
  clsSQLDB form;
  PropertyControlRef owner = MakeTextBox(u"txtOwner");
  void Open(const std::u16string& connection) {
    cn = Connection::Open(connection);
    cn->AwaitClusterWrites();  // a fair start: each reads what the other saved
    form.TableName(u"Account");
    form.IDName(KeyNames({u"Code"}));
    ASSERT_TRUE(form.OpenRSObj(cn)) << ToUtf8(form.GetErrMsg());
    ASSERT_TRUE(form.GetAllID());
    form.RelativeObj(u"Owner", owner, 1);
  }
};

// Both forms read a row, the users type, and both save at the same moment
// through two nodes: one save wins, the other is told another user changed
// the row (after the one retry of a transaction the cluster undid), nothing
// of the loser is stored, and every node holds the winner's row.
TEST_F(Galera, TwoFormsOnTwoNodesSavingOneRowAtOnce) {
  std::string rows;
  for (int i = 1; i <= 12; ++i)
    rows += std::string(rows.empty() ? "" : ",") + "('A" + std::to_string(100 + i) +
            "', 'first', " + std::to_string(i) + ")";
  db_->Exec(
      "CREATE TABLE Account(Code varchar(10) NOT NULL PRIMARY KEY, Owner varchar(20), Balance int);"
      "INSERT INTO Account VALUES " +
      rows);
  Form a, b;
  a.Open(db_->Node(1));
  b.Open(db_->Node(2));
  ASSERT_EQ(b.form.GetRSCount(), 12);
  int winsA = 0, winsB = 0, certified = 0;
  for (int32_t i = 0; i < 12; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(a.form.MoveTo(i));
    ASSERT_TRUE(b.form.MoveTo(i));
    ASSERT_TRUE(a.form.Show());
    ASSERT_TRUE(b.form.Show());
    a.owner->Put(u"Text", Variant(u"Anna " + FromUtf8(std::to_string(i))));
    b.owner->Put(u"Text", Variant(u"Ben " + FromUtf8(std::to_string(i))));
    std::atomic<int> ready{0};
    bool savedA = false, savedB = false;
    const auto save = [&](Form& f, bool& saved) {
      ++ready;
      while (ready.load() < 2) {
      }
      saved = f.form.Update();
    };
    std::thread ta(save, std::ref(a), std::ref(savedA));
    std::thread tb(save, std::ref(b), std::ref(savedB));
    ta.join();
    tb.join();
    ASSERT_NE(savedA, savedB) << "exactly one save wins: " << a.form.GetErrNo() << " "
                              << b.form.GetErrNo();
    Form& loser = savedA ? b : a;
    (savedA ? winsA : winsB)++;
    EXPECT_EQ(loser.form.GetErrNo(), err::RowNotLocated) << ToUtf8(loser.form.GetErrMsg());
    EXPECT_EQ(loser.form.GetRSObj()->EditMode(), adEditNone);
    if (loser.cn->GetErrors().Count() > 0 && loser.cn->GetErrors().Item(0).sqlState == u"40001")
      ++certified;
    const std::string code = "A" + std::to_string(101 + i);
    const std::string winner = (savedA ? "Anna " : "Ben ") + std::to_string(i);
    for (int n = 1; n <= 3; ++n)
      EXPECT_EQ(db_->QueryOne(n, "SELECT Owner FROM Account WHERE Code='" + code + "'"), winner)
          << "node " << n;
  }
  const std::string whole = Dump(1, "Account");
  EXPECT_EQ(Dump(2, "Account"), whole);
  EXPECT_EQ(Dump(3, "Account"), whole);
  std::printf("wins on node 1: %d, on node 2: %d; losers refused by certification twice: %d\n",
              winsA, winsB, certified);
}

// Forms spread over the three nodes add, update and delete while node 3 is
// killed by its PID: every result they were told is what the table holds
// (operations caught by the kill say their outcome is unknown or were
// refused, none says saved for a row that is not there), the forms of the
// dead node go on on the others, and a form that stood on a row of the dead
// node is reopened on node 1 on that row, with what it saved there.
TEST_F(Galera, DISABLED_FaultANodeKilledMidSoakLosesNothingAndItsFormsReopenElsewhere) {
  if (!std::getenv("SQLDB_GALERA_SCRIPT")) GTEST_SKIP() << "SQLDB_GALERA_SCRIPT is not set";
  struct Restart {  // node 3 comes back whatever the test found
    ~Restart() { GaleraScript("startnode 3"); }
  };
  db_->Exec(
      "CREATE TABLE Account(Code varchar(10) NOT NULL PRIMARY KEY, Owner varchar(20), Balance int);"
      "INSERT INTO Account VALUES ('A1', 'one', 1), ('A2', 'two', 2), ('A3', 'three', 3)");
  Form onDead;
  onDead.Open(db_->Node(3));
  ASSERT_TRUE(onDead.form.MoveTo(1));
  ASSERT_TRUE(onDead.form.Show());
  onDead.owner->Put(u"Text", Variant(u"saved on node 3"));
  ASSERT_TRUE(onDead.form.Update()) << ToUtf8(onDead.form.GetErrMsg());

  soak::Options options;
  options.connection = db_->Node(1);
  options.connections = {db_->Node(1), db_->Node(2), db_->Node(3)};
  options.workers = 3;
  options.seconds = 10;
  options.duringAt = 2;
  Restart restart;
  options.during = [] { EXPECT_TRUE(GaleraScript("kill 3")); };
  const soak::Report report = soak::Run(options);
  std::printf("%s", report.Summary().c_str());
  EXPECT_EQ(report.mismatches, 0) << report.Summary();
  EXPECT_GT(report.saved, 50) << report.Summary();
  EXPECT_GE(report.reopened, 1) << report.Summary();

  // The form of the dead node: its fetch fails with the lost link, and it
  // comes back on node 1 where it stood.
  EXPECT_FALSE(onDead.form.Move(-1));
  EXPECT_EQ(onDead.form.GetErrNo(), err::ConnectionLost);
  ConnectionRef other = Connection::Open(db_->Node(1));
  ASSERT_TRUE(onDead.form.ReopenOn(other))
      << onDead.form.GetErrNo() << " " << ToUtf8(onDead.form.GetErrMsg());
  EXPECT_EQ(onDead.form.GetRSPosition(), 2);
  ASSERT_TRUE(onDead.form.Show());
  EXPECT_EQ(onDead.owner->Get(u"Text").ToText(), u"saved on node 3");
  onDead.owner->Put(u"Text", Variant(u"saved on node 1"));
  ASSERT_TRUE(onDead.form.Update()) << ToUtf8(onDead.form.GetErrMsg());
  EXPECT_EQ(db_->QueryOne(2, "SELECT Owner FROM Account WHERE Code='A2'"), "saved on node 1");
}

}  // namespace
}  // namespace sqldb::testing
#endif  // SQLDB_WITH_ODBC
