// AddNew, Update, CancelUpdate and Delete: locally and saved to the database,
// and two connections to one database acting as two users.
#include <vector>

#include "recordset_test_util.h"

namespace sqldb::testing {
namespace {

using EditTest = PeopleTest;

TEST_P(EditTest, UpdateWritesOnlyTheChangedRow) {
  auto rs = OpenPeople();
  rs->Move(1, Variant(int32_t{adBookmarkFirst}));
  rs->GetField(u"name").Value(Variant(u"Bobby"));
  rs->GetField(u"amount").Value(Variant(21.5));
  EXPECT_EQ(rs->GetField(u"name").OriginalValue(), Variant(u"Bob"));
  rs->Update();
  EXPECT_EQ(rs->EditMode(), adEditNone);
  EXPECT_EQ(Query("select name from people where id = 2"), "Bobby");
  EXPECT_EQ(Query("select amount from people where id = 2"), "21.5");
  EXPECT_EQ(Query("select count(*) from people where name = 'Bobby'"), "1");
  EXPECT_EQ(rs->GetField(u"name").Value(), Variant(u"Bobby"));
  EXPECT_EQ(Id(rs), 2);
  // A move saves a pending edit, as Update would.
  rs->GetField(u"name").Value(Variant(u"Rob"));
  rs->MoveNext();
  EXPECT_EQ(Query("select name from people where id = 2"), "Rob");
  // Null into a row located by its other values.
  rs->GetField(u"amount").Value(Variant::Null());
  rs->Update();
  EXPECT_EQ(Query("select amount from people where id = 3"), "<null>");
}

TEST_P(EditTest, AddNewThenUpdateAppendsTheRow) {
  auto rs = OpenPeople();
  rs->MoveFirst();
  const Variant before = rs->Bookmark();
  rs->AddNew();
  EXPECT_EQ(rs->EditMode(), adEditAdd);
  EXPECT_FALSE(rs->IsEOF());
  rs->GetField(u"id").Value(Variant(int32_t{6}));
  rs->GetField(u"name").Value(Variant(u"Fay"));
  rs->Update();
  EXPECT_EQ(rs->RecordCount(), 6);
  EXPECT_EQ(rs->AbsolutePosition(), 6);
  EXPECT_EQ(Id(rs), 6);
  EXPECT_TRUE(rs->GetField(u"amount").Value().IsNull());
  EXPECT_EQ(Query("select name from people where id = 6"), "Fay");
  rs->Bookmark(before);
  EXPECT_EQ(Id(rs), 1);

  // CancelUpdate drops the new row and goes back.
  rs->AddNew();
  rs->GetField(u"id").Value(Variant(int32_t{7}));
  rs->CancelUpdate();
  EXPECT_EQ(rs->EditMode(), adEditNone);
  EXPECT_EQ(Id(rs), 1);
  EXPECT_EQ(rs->RecordCount(), 6);
  EXPECT_EQ(Query("select count(*) from people"), "6");
}

TEST_P(EditTest, AddNewWithListsSavesAtOnce) {
  auto rs = OpenPeople();
  rs->AddNew(Variant(std::vector<Variant>{u"id", u"name", u"born"}),
             Variant(std::vector<Variant>{int32_t{8}, u"Hal", u"2000-01-02"}));
  EXPECT_EQ(rs->EditMode(), adEditNone);
  EXPECT_EQ(Id(rs), 8);
  EXPECT_EQ(rs->GetField(u"born").Value().Type(), VarType::Date);
  EXPECT_EQ(Query("select name from people where id = 8"), "Hal");
  rs->AddNew(Variant(u"id"), Variant(int32_t{9}));
  EXPECT_EQ(Query("select count(*) from people where id = 9"), "1");
  EXPECT_EQ(FailureOf([&] {
              rs->AddNew(Variant(std::vector<Variant>{u"id"}), Variant(std::vector<Variant>{}));
            }),
            err::InvalidArgument);
  EXPECT_EQ(FailureOf([&] { rs->AddNew(Variant(u"nothere"), Variant(int32_t{1})); }), err::ItemNotFound);
  EXPECT_EQ(rs->EditMode(), adEditNone);
}

TEST_P(EditTest, DeleteAtStartMiddleAndEnd) {
  auto rs = OpenPeople();
  struct Case {
    int32_t position;
    int32_t nextId;  // after MoveNext; -1 EOF
  };
  // Positions are taken after the earlier deletions: 1 (Ann), 2 (Cid), 3 (Eve).
  const std::vector<Case> cases = {{1, 2}, {2, 4}, {3, -1}};
  for (const Case& c : cases) {
    rs->AbsolutePosition(c.position);
    rs->Delete();
    EXPECT_EQ(FailureOf([&] { (void)rs->GetField(u"name").Value(); }), err::NoCurrentRecord);
    rs->MoveNext();
    if (c.nextId < 0) EXPECT_TRUE(rs->IsEOF());
    else EXPECT_EQ(Id(rs), c.nextId);
  }
  EXPECT_EQ(rs->RecordCount(), 2);
  EXPECT_EQ(Query("select count(*) from people"), "2");
  EXPECT_EQ(Query("select count(*) from people where id in (2, 4)"), "2");
}

TEST_P(EditTest, DisconnectedChangesStayLocal) {
  auto rs = OpenPeople();
  rs->ActiveConnection(nullptr);
  EXPECT_EQ(rs->ActiveConnection(), nullptr);
  rs->MoveFirst();
  rs->GetField(u"name").Value(Variant(u"Local"));
  rs->Update();
  rs->MoveNext();
  rs->Delete();
  rs->AddNew(Variant(std::vector<Variant>{u"id", u"name"}), Variant(std::vector<Variant>{int32_t{1}, u"Dup"}));
  EXPECT_EQ(rs->RecordCount(), 5);
  rs->MoveFirst();
  EXPECT_EQ(rs->GetField(u"name").Value(), Variant(u"Local"));
  rs->Find(u"name = 'Dup'");
  EXPECT_EQ(Id(rs), 1);
  EXPECT_EQ(Query("select name from people where id = 1"), "Ann");
  EXPECT_EQ(Query("select count(*) from people"), "5");
}

TEST_P(EditTest, UserBsUpdateOfARowUserAChangedFailsAndOverwritesNothing) {
  auto a = OpenPeople();
  auto userB = db_->Connect();
  auto b = std::make_shared<Recordset>();
  b->Open(u"Select id, name, amount, born From people Order By id", userB, adOpenStatic, adLockOptimistic);

  a->Move(1, Variant(int32_t{adBookmarkFirst}));
  a->GetField(u"name").Value(Variant(u"ByA"));
  a->Update();
  b->Move(1, Variant(int32_t{adBookmarkFirst}));
  b->GetField(u"name").Value(Variant(u"ByB"));
  try {
    b->Update();
    FAIL() << "B overwrote A's change";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Number(), err::RowNotLocated);
  }
  EXPECT_EQ(b->EditMode(), adEditInProgress);  // B's change is still pending
  EXPECT_EQ(userB->GetErrors().Item(0).nativeError, err::RowNotLocated);
  EXPECT_EQ(Query("select name from people where id = 2"), "ByA");
  b->CancelUpdate();
  EXPECT_EQ(b->GetField(u"name").Value(), Variant(u"Bob"));

  // A change of another column by A does not stop B: only what B changes is checked.
  a->GetField(u"amount").Value(Variant(99.0));
  a->Update();
  b->MoveNext();
  b->MovePrevious();
  b->Requery();
  b->Move(1, Variant(int32_t{adBookmarkFirst}));
  b->GetField(u"born").Value(Variant(u"1990-01-01"));
  a->GetField(u"name").Value(Variant(u"AgainA"));
  a->Update();
  b->Update();
  EXPECT_EQ(Query("select name from people where id = 2"), "AgainA");
}

TEST_P(EditTest, DeleteOfARowAnotherUserDeletedFails) {
  auto a = OpenPeople();
  auto b = std::make_shared<Recordset>();
  b->Open(u"Select id, name From people Order By id", db_->Connect(), adOpenStatic, adLockOptimistic);
  a->MoveLast();
  a->Delete();
  b->MoveLast();
  EXPECT_EQ(FailureOf([&] { b->Delete(); }), err::RowNotLocated);
  EXPECT_EQ(b->RecordCount(), 5);
  EXPECT_EQ(b->GetField(u"name").Value(), Variant(u"Eve"));
  b->GetField(u"name").Value(Variant(u"Gone"));
  EXPECT_EQ(FailureOf([&] { b->Update(); }), err::RowNotLocated);
  EXPECT_EQ(Query("select count(*) from people"), "4");
}

TEST_P(EditTest, DuplicateKeyIsReportedAndLeavesNoRow) {
  auto rs = OpenPeople();
  rs->AddNew();
  rs->GetField(u"id").Value(Variant(int32_t{3}));
  rs->GetField(u"name").Value(Variant(u"Twin"));
  try {
    rs->Update();
    FAIL() << "duplicate accepted";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Number(), err::DuplicateKey);
  }
  ASSERT_GT(conn_->GetErrors().Count(), 0);
  EXPECT_EQ(conn_->GetErrors().Item(0).nativeError, err::DuplicateKey);
  EXPECT_EQ(rs->EditMode(), adEditAdd);  // still pending, nothing stored locally
  EXPECT_EQ(rs->RecordCount(), 5);
  EXPECT_EQ(Query("select count(*) from people where name = 'Twin'"), "0");
  // Fixing the key and saving again works; the list is cleared by the next operation.
  rs->GetField(u"id").Value(Variant(int32_t{30}));
  rs->Update();
  EXPECT_EQ(conn_->GetErrors().Count(), 0);
  EXPECT_EQ(Query("select name from people where id = 30"), "Twin");

  // An update to a key that exists is refused the same way and changes nothing.
  rs->MoveFirst();
  rs->GetField(u"id").Value(Variant(int32_t{2}));
  rs->GetField(u"name").Value(Variant(u"Clash"));
  EXPECT_EQ(FailureOf([&] { rs->Update(); }), err::DuplicateKey);
  EXPECT_EQ(rs->GetField(u"id").OriginalValue(), Variant(int32_t{1}));
  EXPECT_EQ(Query("select name from people where id = 1"), "Ann");
  EXPECT_EQ(Query("select count(*) from people where name = 'Clash'"), "0");
}

TEST_P(EditTest, StatementWithoutOneBaseTableIsReadOnlyForSaving) {
  db_->Exec("create table other (oid int primary key, label varchar(10)); insert into other values (1, 'x');");
  auto rs = OpenPeople(adLockOptimistic, u"Select p.id, o.label From people p, other o");
  rs->GetField(u"label").Value(Variant(u"y"));
  EXPECT_EQ(FailureOf([&] { rs->Update(); }), err::FeatureNotAvailable);
  rs->CancelUpdate();
}

TEST_P(EditTest, ClosedConnectionKeepsTheRowsButRefusesSaves) {
  auto rs = OpenPeople();
  conn_->Close();
  EXPECT_EQ(conn_->State(), adStateClosed);
  EXPECT_EQ(FailureOf([&] { (void)conn_->Execute(u"Select 1"); }), err::ObjectClosed);
  rs->MoveLast();
  EXPECT_EQ(Id(rs), 5);
  rs->GetField(u"name").Value(Variant(u"Late"));
  EXPECT_EQ(FailureOf([&] { rs->Update(); }), err::InvalidConnection);
  EXPECT_EQ(rs->EditMode(), adEditInProgress);
  rs->CancelUpdate();
  Recordset other;
  EXPECT_EQ(FailureOf([&] { other.Open(u"Select * From people", conn_); }), err::InvalidConnection);
  EXPECT_EQ(Query("select name from people where id = 5"), "Eve");
}

INSTANTIATE_TEST_SUITE_P(Backends, EditTest, ::testing::ValuesIn(AvailableBackends()), BackendName);

TEST(SqliteEditTest, AutoincrementKeyAndDefaultsAreReadBackAfterInsert) {
  auto db = MakeTestDatabase("sqlite");
  db->Exec("create table orders (no integer primary key autoincrement, item varchar(20) not null,"
           " status varchar(8) default 'new');"
           "insert into orders (item) values ('first');");
  auto conn = db->Connect();
  Recordset rs;
  rs.Open(u"Select * From orders", conn, adOpenStatic, adLockOptimistic);
  rs.AddNew();
  rs.GetField(u"item").Value(Variant(u"second"));
  rs.Update();
  EXPECT_EQ(rs.GetField(u"no").Value().ToLong(), 2);
  EXPECT_EQ(rs.GetField(u"status").Value(), Variant(u"new"));
  // Null into a NOT NULL column is allowed locally and refused on save.
  rs.AddNew();
  rs.GetField(u"item").Value(Variant::Null());
  EXPECT_NE(FailureOf([&] { rs.Update(); }), 0);
  EXPECT_GT(conn->GetErrors().Count(), 0);
  EXPECT_EQ(db->QueryOne("select count(*) from orders"), "2");
  rs.CancelUpdate();
  EXPECT_EQ(rs.RecordCount(), 2);
}

TEST(SqliteEditTest, TableWithoutKeyIsLocatedByEveryOriginalValue) {
  auto db = MakeTestDatabase("sqlite");
  db->Exec("create table loose (a int, b varchar(5));"
           "insert into loose values (1, 'x'), (1, null), (2, 'y');");
  auto conn = db->Connect();
  Recordset rs;
  rs.Open(u"Select a, b From loose", conn, adOpenStatic, adLockOptimistic);
  rs.MoveNext();  // (1, Null): found by "b IS NULL"
  rs.GetField(u"b").Value(Variant(u"z"));
  rs.Update();
  EXPECT_EQ(db->QueryOne("select count(*) from loose where a = 1 and b = 'z'"), "1");
  EXPECT_EQ(db->QueryOne("select count(*) from loose where b is null"), "0");
  rs.MoveFirst();
  rs.Delete();
  EXPECT_EQ(db->QueryOne("select count(*) from loose"), "2");
  // Two identical rows cannot be told apart: the save touches both and is refused.
  db->Exec("insert into loose values (5, 'q'), (5, 'q');");
  rs.Requery();
  rs.Find(u"a = 5");
  rs.GetField(u"b").Value(Variant(u"r"));
  EXPECT_EQ(FailureOf([&] { rs.Update(); }), err::RowNotLocated);
  EXPECT_EQ(db->QueryOne("select count(*) from loose where b = 'r'"), "0");
}

TEST(SqliteEditTest, RowsWithDatesAndBooleansAreLocatedWithoutAKey) {
  auto db = MakeTestDatabase("sqlite");
  db->Exec("create table marks (d datetime, flag bit, note varchar(10));"
           "insert into marks values ('2001-02-03', 1, 'a'), ('2024-02-29 13:14:15', 0, 'b'),"
           " ('2024-01-01 00:00:00', 'true', 'c'), ('2024-01-01T10:00:00', null, 'd'),"
           " ('2024-01-01 10:00:00.250', 1, 'e');");
  auto conn = db->Connect();
  Recordset rs;
  rs.Open(u"Select d, flag, note From marks", conn, adOpenStatic, adLockOptimistic);
  for (; !rs.IsEOF(); rs.MoveNext()) {
    const std::u16string note = rs.GetField(u"note").Value().Text();
    rs.GetField(u"note").Value(Variant(note + u"!"));
    rs.Update();
    EXPECT_EQ(db->QueryOne("select count(*) from marks where note = '" + ToUtf8(note) + "!'"), "1") << ToUtf8(note);
  }
}

}  // namespace
}  // namespace sqldb::testing
