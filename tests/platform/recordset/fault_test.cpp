// Failures of the database on demand: a driver that wraps the real SQLite
// driver and refuses, or misreports, what a test asks it to.
#include <vector>

#include "platform/drivers/driver.h"
#include "platform/recordset/core.h"
#include "recordset_test_util.h"

namespace sqldb::testing {
namespace {

struct Faults {
  bool failQuery = false;
  bool failCommit = false;
  int64_t executeResult = -1;  // -1: what the database says
  int begins = 0, commits = 0, rollbacks = 0;
  std::vector<std::u16string> statements;
};

class FaultyDriver : public drivers::Driver {
 public:
  FaultyDriver(std::unique_ptr<drivers::Driver> real, Faults& faults) : real_(std::move(real)), f_(faults) {}
  std::u16string DbmsName() const override { return real_->DbmsName(); }
  bool Query(std::u16string_view statement, drivers::RowSink& sink) override {
    if (f_.failQuery) Refuse(u"the query was refused");
    return real_->Query(statement, sink);
  }
  bool QueryWith(std::u16string_view statement, const std::vector<Variant>& params,
                 drivers::RowSink& sink) override {
    if (f_.failQuery) Refuse(u"the query was refused");
    return real_->QueryWith(statement, params, sink);
  }
  int64_t Execute(std::u16string_view statement, const std::vector<Variant>& params) override {
    f_.statements.emplace_back(statement);
    const int64_t n = real_->Execute(statement, params);
    return f_.executeResult >= 0 ? f_.executeResult : n;
  }
  Variant LastIdentity(std::u16string_view t, std::u16string_view c) override { return real_->LastIdentity(t, c); }
  void BeginTransaction() override {
    ++f_.begins;
    real_->BeginTransaction();
  }
  void Commit() override {
    if (f_.failCommit) Refuse(u"the commit was refused");
    ++f_.commits;
    real_->Commit();
  }
  void Rollback() override {
    ++f_.rollbacks;
    real_->Rollback();
  }
  drivers::TableSchema DescribeTable(std::u16string_view table) override { return real_->DescribeTable(table); }
  std::u16string QuoteIdentifier(std::u16string_view name) const override { return real_->QuoteIdentifier(name); }
  void Close() override { real_->Close(); }

 private:
  [[noreturn]] static void Refuse(const std::u16string& what) {
    throw drivers::ProviderFailure(err::ProviderFailed, u"test", what,
                                   {ProviderError{what, 77, u"HY000", u"test", err::ProviderFailed}});
  }
  std::unique_ptr<drivers::Driver> real_;
  Faults& f_;
};

class FaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = MakeTestDatabase("sqlite");
    db_->Exec("create table t (id int primary key, name varchar(10));"
              "insert into t values (1, 'one'), (2, 'two');");
    conn_ = db_->Connect();
    conn_->Core().Attach(std::make_unique<FaultyDriver>(
        drivers::OpenDriver(db_->ConnectionString(), Settings{}), faults_));
    rs_ = std::make_shared<Recordset>();
    rs_->Open(u"Select id, name From t Order By id", conn_, adOpenStatic, adLockOptimistic);
  }
  Faults faults_;
  std::unique_ptr<TestDatabase> db_;
  ConnectionRef conn_;
  RecordsetRef rs_;
};

TEST_F(FaultTest, EveryOpenFails) {
  faults_.failQuery = true;
  Recordset rs;
  try {
    rs.Open(u"Select * From t", conn_);
    FAIL() << "opened";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Number(), err::ProviderFailed);
  }
  EXPECT_EQ(rs.State(), adStateClosed);
  ASSERT_EQ(conn_->GetErrors().Count(), 1);
  EXPECT_EQ(conn_->GetErrors().Item(0).nativeError, 77);
  EXPECT_EQ(conn_->GetErrors().Item(0).sqlState, u"HY000");
  // Requery keeps the rows it had when the database refuses.
  EXPECT_EQ(FailureOf([&] { rs_->Requery(); }), err::ProviderFailed);
  EXPECT_EQ(rs_->RecordCount(), 2);
}

TEST_F(FaultTest, SaveThatTouchesNoRowOrSeveralIsRolledBack) {
  for (int64_t reported : {int64_t{0}, int64_t{2}}) {
    faults_ = Faults{};
    faults_.executeResult = reported;
    rs_->MoveFirst();
    rs_->GetField(u"name").Value(Variant(u"changed"));
    EXPECT_EQ(FailureOf([&] { rs_->Update(); }), err::RowNotLocated) << reported;
    EXPECT_EQ(faults_.rollbacks, 1);
    EXPECT_EQ(faults_.commits, 0);
    EXPECT_EQ(rs_->EditMode(), adEditInProgress);
    EXPECT_EQ(rs_->GetField(u"name").OriginalValue(), Variant(u"one"));
    EXPECT_EQ(db_->QueryOne("select name from t where id = 1"), "one");
    rs_->CancelUpdate();
  }
  faults_.executeResult = 0;
  EXPECT_EQ(FailureOf([&] { rs_->Delete(); }), err::RowNotLocated);
  EXPECT_EQ(rs_->RecordCount(), 2);
  EXPECT_EQ(db_->QueryOne("select count(*) from t"), "2");
}

TEST_F(FaultTest, RefusedCommitLeavesNoHalfWrittenRow) {
  faults_.failCommit = true;
  rs_->AddNew();
  rs_->GetField(u"id").Value(Variant(int32_t{3}));
  rs_->GetField(u"name").Value(Variant(u"three"));
  EXPECT_EQ(FailureOf([&] { rs_->Update(); }), err::ProviderFailed);
  EXPECT_EQ(faults_.rollbacks, 1);
  EXPECT_EQ(rs_->EditMode(), adEditAdd);
  EXPECT_EQ(rs_->RecordCount(), 2);
  EXPECT_EQ(db_->QueryOne("select count(*) from t"), "2");
  EXPECT_EQ(conn_->GetErrors().Item(0).description, u"the commit was refused");
  rs_->CancelUpdate();

  rs_->MoveFirst();
  rs_->GetField(u"name").Value(Variant(u"uno"));
  EXPECT_EQ(FailureOf([&] { rs_->Update(); }), err::ProviderFailed);
  EXPECT_EQ(db_->QueryOne("select name from t where id = 1"), "one");
  EXPECT_EQ(rs_->GetField(u"name").OriginalValue(), Variant(u"one"));
  faults_.failCommit = false;
  rs_->Update();  // the pending change goes through once the database accepts it
  EXPECT_EQ(db_->QueryOne("select name from t where id = 1"), "uno");
}

TEST_F(FaultTest, SavesAreParameterisedAndChangeOnlyWhatChanged) {
  rs_->MoveLast();
  rs_->GetField(u"name").Value(Variant(u"it's"));
  rs_->GetField(u"id").Value(Variant(int32_t{2}));  // the same value: not written
  rs_->Update();
  ASSERT_EQ(faults_.statements.size(), 1u);
  const std::u16string& sql = faults_.statements[0];
  EXPECT_EQ(sql.find(u"it's"), std::u16string::npos) << Utf8(sql);
  EXPECT_NE(sql.find(u"UPDATE"), std::u16string::npos);
  EXPECT_EQ(sql.find(u"SET id"), std::u16string::npos) << Utf8(sql);
  EXPECT_EQ(db_->QueryOne("select name from t where id = 2"), "it's");
  // Nothing changed: nothing is sent.
  rs_->GetField(u"name").Value(Variant(u"it's"));
  rs_->Update();
  EXPECT_EQ(faults_.statements.size(), 1u);
}

}  // namespace
}  // namespace sqldb::testing
