// Opening, states, moves, bookmarks, positions, counts and Supports.
#include <vector>

#include "recordset_test_util.h"

namespace sqldb::testing {
namespace {

using CursorTest = PeopleTest;

TEST_P(CursorTest, ClosedRecordsetRefusesEverythingWith3704) {
  Recordset rs;
  EXPECT_EQ(rs.State(), adStateClosed);
  EXPECT_EQ(rs.CursorLocation(), adUseServer);
  const std::vector<std::function<void()>> operations = {
      [&] { rs.MoveNext(); },        [&] { rs.MoveFirst(); },      [&] { (void)rs.IsEOF(); },
      [&] { (void)rs.RecordCount(); }, [&] { (void)rs.Bookmark(); }, [&] { rs.Filter(u"id = 1"); },
      [&] { rs.Find(u"id = 1"); },   [&] { rs.AddNew(); },         [&] { rs.Update(); },
      [&] { rs.Delete(); },          [&] { rs.Close(); },          [&] { (void)rs.GetFields().Count(); },
      [&] { (void)rs.GetField(0); }, [&] { rs.Requery(); },        [&] { (void)rs.Supports(adFind); },
      [&] { (void)rs.AbsolutePosition(); }, [&] { rs.Move(1); },    [&] { (void)rs.EditMode(); },
  };
  for (size_t i = 0; i < operations.size(); ++i)
    EXPECT_EQ(FailureOf(operations[i]), err::ObjectClosed) << "operation " << i;
  rs.Cancel();  // nothing to cancel, never a failure
}

TEST_P(CursorTest, OpenReportsStateSourceAndSettings) {
  auto rs = OpenPeople();
  EXPECT_EQ(rs->State(), adStateOpen);
  EXPECT_EQ(rs->Source(), u"Select id, name, amount, born From people Order By id");
  EXPECT_EQ(rs->CursorLocation(), adUseClient);
  EXPECT_EQ(rs->CursorType(), adOpenStatic);
  EXPECT_EQ(rs->LockType(), adLockOptimistic);
  EXPECT_EQ(rs->ActiveConnection(), conn_);
  EXPECT_EQ(rs->RecordCount(), 5);
  EXPECT_EQ(Id(rs), 1);
  EXPECT_EQ(FailureOf([&] { rs->Open(u"Select * From people", conn_); }), err::ObjectOpen);
  rs->Cancel();
  rs->Close();
  EXPECT_EQ(rs->State(), adStateClosed);
  rs->Open(u"Select * From people Where id > 3", conn_);  // reopens after Close
  EXPECT_EQ(rs->RecordCount(), 2);

  Recordset server;
  server.Open(u"Select * From people", conn_, adOpenKeyset, adLockOptimistic);
  EXPECT_EQ(server.CursorLocation(), adUseServer);
  EXPECT_EQ(server.CursorType(), adOpenKeyset);
  EXPECT_EQ(server.RecordCount(), 5);
}

TEST_P(CursorTest, RefusedStatementFillsTheConnectionErrors) {
  Recordset rs;
  EXPECT_NE(FailureOf([&] { rs.Open(u"Select * From nowhere", conn_); }), 0);
  EXPECT_EQ(rs.State(), adStateClosed);
  ASSERT_GT(conn_->GetErrors().Count(), 0);
  EXPECT_FALSE(conn_->GetErrors().Item(0).description.empty());
  // The next operation starts with an empty list.
  rs.Open(u"Select * From people", conn_);
  EXPECT_EQ(conn_->GetErrors().Count(), 0);
  EXPECT_EQ(FailureOf([&] { (void)conn_->GetErrors().Item(0); }), err::ItemNotFound);
}

TEST_P(CursorTest, ExecuteReturnsOpenReadOnlyRowsOrAClosedRecordset) {
  auto rows = conn_->Execute(u"Select name From people Where id = 2");
  ASSERT_EQ(rows->State(), adStateOpen);
  EXPECT_EQ(rows->LockType(), adLockReadOnly);
  EXPECT_EQ(rows->GetField(0).Value().Text(), u"Bob");
  EXPECT_FALSE(rows->Supports(adUpdate));
  auto none = conn_->Execute(u"Update people Set amount = 1 Where id = 1");
  EXPECT_EQ(none->State(), adStateClosed);
  EXPECT_EQ(Query("select amount from people where id = 1").substr(0, 1), "1");
  EXPECT_EQ(conn_->ConnectionString(), db_->ConnectionString());
  EXPECT_FALSE(conn_->DbmsName().empty());
}

TEST_P(CursorTest, MovesThroughEveryRowAndPastTheEnds) {
  auto rs = OpenPeople();
  struct Step {
    const char* what;
    std::function<void()> move;
    int32_t id;  // 0: BOF, -1: EOF
  };
  const std::vector<Step> steps = {
      {"MoveNext", [&] { rs->MoveNext(); }, 2},
      {"MoveLast", [&] { rs->MoveLast(); }, 5},
      {"MoveNext past the end", [&] { rs->MoveNext(); }, -1},
      {"MovePrevious from EOF", [&] { rs->MovePrevious(); }, 5},
      {"MoveFirst", [&] { rs->MoveFirst(); }, 1},
      {"MovePrevious past the start", [&] { rs->MovePrevious(); }, 0},
      {"MoveNext from BOF", [&] { rs->MoveNext(); }, 1},
      {"Move 3", [&] { rs->Move(3); }, 4},
      {"Move -2", [&] { rs->Move(-2); }, 2},
      {"Move 10", [&] { rs->Move(10); }, -1},
      {"Move 2 from first", [&] { rs->Move(2, Variant(int32_t{adBookmarkFirst})); }, 3},
      {"Move -1 from last", [&] { rs->Move(-1, Variant(int32_t{adBookmarkLast})); }, 4},
      {"Move -9 from last", [&] { rs->Move(-9, Variant(int32_t{adBookmarkLast})); }, 0},
      {"Move 0 from first", [&] { rs->Move(0, Variant(int32_t{adBookmarkFirst})); }, 1},
  };
  for (const Step& step : steps) {
    step.move();
    if (step.id == 0) {
      EXPECT_TRUE(rs->IsBOF()) << step.what;
      EXPECT_FALSE(rs->IsEOF()) << step.what;
      EXPECT_EQ(rs->AbsolutePosition(), adPosBOF) << step.what;
    } else if (step.id == -1) {
      EXPECT_TRUE(rs->IsEOF()) << step.what;
      EXPECT_EQ(rs->AbsolutePosition(), adPosEOF) << step.what;
    } else {
      EXPECT_EQ(Id(rs), step.id) << step.what;
      EXPECT_EQ(rs->AbsolutePosition(), step.id) << step.what;  // ids equal positions here
    }
  }
}

TEST_P(CursorTest, MovingBeyondAnEndThatIsAlreadyReachedIs3021) {
  auto rs = OpenPeople();
  rs->MoveLast();
  rs->MoveNext();
  EXPECT_EQ(FailureOf([&] { rs->MoveNext(); }), err::NoCurrentRecord);
  rs->MoveFirst();
  rs->MovePrevious();
  EXPECT_EQ(FailureOf([&] { rs->MovePrevious(); }), err::NoCurrentRecord);
  EXPECT_EQ(FailureOf([&] { (void)rs->GetField(u"name").Value(); }), err::NoCurrentRecord);
}

TEST_P(CursorTest, EmptyResultIsBothBofAndEof) {
  auto rs = OpenPeople(adLockOptimistic, u"Select * From people Where id > 100");
  EXPECT_TRUE(rs->IsBOF());
  EXPECT_TRUE(rs->IsEOF());
  EXPECT_EQ(rs->RecordCount(), 0);
  rs->MoveFirst();
  rs->MoveLast();
  rs->Move(1, Variant(int32_t{adBookmarkFirst}));
  EXPECT_TRUE(rs->IsEOF());
  EXPECT_EQ(FailureOf([&] { (void)rs->Bookmark(); }), err::NoCurrentRecord);
}

TEST_P(CursorTest, BookmarksIdentifyRowsAcrossDeletionFilterAndAddNew) {
  auto rs = OpenPeople();
  std::vector<Variant> marks;
  for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) {
    const Variant mark = rs->Bookmark();
    ASSERT_TRUE(mark.IsNumber());
    const double d = mark.ToDouble();
    EXPECT_TRUE(d != 0 && d != 1 && d != 2) << d;
    marks.push_back(mark);
  }
  // The object keeps bookmarks as 32-bit integers and gives them back.
  rs->Bookmark(Variant(marks[3].ToLong()));
  EXPECT_EQ(Id(rs), 4);
  rs->Move(-2, Variant(marks[3].ToLong()));
  EXPECT_EQ(Id(rs), 2);
  rs->Move(1, marks[3]);
  EXPECT_EQ(Id(rs), 5);

  rs->Bookmark(marks[1]);
  rs->Delete();
  rs->AddNew(Variant(std::vector<Variant>{u"id", u"name"}), Variant(std::vector<Variant>{int32_t{9}, u"New"}));
  rs->Filter(u"id >= 3");
  rs->Bookmark(marks[4]);
  EXPECT_EQ(Id(rs), 5);
  EXPECT_EQ(rs->AbsolutePosition(), 3);  // 3, 4, 5 in the filter
  EXPECT_EQ(FailureOf([&] { rs->Bookmark(marks[1]); }), err::NoCurrentRecord);  // deleted
  rs->Filter(u"");
  rs->Bookmark(marks[0]);
  EXPECT_EQ(Id(rs), 1);
  EXPECT_NE(FailureOf([&] { rs->Bookmark(Variant(int32_t{1000})); }), 0);
  EXPECT_NE(FailureOf([&] { rs->Bookmark(Variant(u"x")); }), 0);
}

TEST_P(CursorTest, AbsolutePositionAndRecordCount) {
  auto rs = OpenPeople();
  rs->AbsolutePosition(4);
  EXPECT_EQ(Id(rs), 4);
  EXPECT_EQ(FailureOf([&] { rs->AbsolutePosition(0); }), err::InvalidArgument);
  EXPECT_EQ(FailureOf([&] { rs->AbsolutePosition(6); }), err::InvalidArgument);
  rs->AbsolutePosition(2);
  rs->Delete();
  EXPECT_EQ(rs->RecordCount(), 4);
  EXPECT_EQ(rs->AbsolutePosition(), adPosUnknown);  // on the deleted row's place
  rs->MoveNext();
  EXPECT_EQ(Id(rs), 3);
  EXPECT_EQ(rs->AbsolutePosition(), 2);
  rs->Filter(u"amount = 20");
  EXPECT_EQ(rs->RecordCount(), 1);  // Bob is gone, Dee remains
  EXPECT_EQ(Id(rs), 4);
}

// Positions and rows agree, whether every row is visible (positions are
// then read without the position tree) or some are deleted or filtered out.
TEST_P(CursorTest, PositionsAgreeWithTheRowOrderWhetherOrNotRowsAreHidden) {
  auto rs = OpenPeople();
  auto check = [&](const char* stage) {
    SCOPED_TRACE(stage);
    std::vector<int32_t> ids;
    for (rs->MoveFirst(); !rs->IsEOF(); rs->MoveNext()) ids.push_back(Id(rs));
    ASSERT_EQ(rs->RecordCount(), static_cast<int32_t>(ids.size()));
    for (int32_t p = 1; p <= static_cast<int32_t>(ids.size()); ++p) {
      rs->AbsolutePosition(p);
      EXPECT_EQ(Id(rs), ids[static_cast<size_t>(p - 1)]);
      EXPECT_EQ(rs->AbsolutePosition(), p);
      rs->Move(p - 1, Variant(int32_t{adBookmarkFirst}));
      EXPECT_EQ(Id(rs), ids[static_cast<size_t>(p - 1)]);
    }
    rs->MoveLast();
    rs->MoveNext();
    EXPECT_TRUE(rs->IsEOF());
  };
  check("every row");
  rs->Filter(u"id >= 2");
  check("filtered");
  rs->Filter(u"");
  check("filter cleared");
  rs->AddNew(Variant(std::vector<Variant>{u"id", u"name"}), Variant(std::vector<Variant>{int32_t{9}, u"New"}));
  check("a row added");
  rs->AbsolutePosition(3);
  rs->Delete();
  check("a row deleted");
}

TEST_P(CursorTest, SupportsFollowsTheLockType) {
  const int32_t always[] = {adBookmark, adApproxPosition, adFind, adMovePrevious, adHoldRecords,
                            adBookmark | adFind};
  const int32_t changes[] = {adAddNew, adDelete, adUpdate};
  auto readOnly = OpenPeople(adLockReadOnly);
  auto optimistic = OpenPeople(adLockOptimistic);
  for (int32_t option : always) {
    EXPECT_TRUE(readOnly->Supports(option)) << option;
    EXPECT_TRUE(optimistic->Supports(option)) << option;
  }
  for (int32_t option : changes) {
    EXPECT_FALSE(readOnly->Supports(option)) << option;
    EXPECT_TRUE(optimistic->Supports(option)) << option;
  }
  optimistic->ActiveConnection(nullptr);
  EXPECT_TRUE(optimistic->Supports(adAddNew | adDelete | adUpdate));
  EXPECT_EQ(FailureOf([&] { readOnly->GetField(u"name").Value(Variant(u"X")); }), err::FeatureNotAvailable);
  EXPECT_EQ(FailureOf([&] { readOnly->AddNew(); }), err::FeatureNotAvailable);
  EXPECT_EQ(FailureOf([&] { readOnly->Delete(); }), err::FeatureNotAvailable);
}

TEST_P(CursorTest, RequeryReadsTheRowsAgainAndDisconnectedIs3709) {
  auto rs = OpenPeople();
  rs->MoveLast();
  db_->Exec("insert into people values (6, 'Fay', 1, null)");
  rs->Requery();
  EXPECT_EQ(rs->RecordCount(), 6);
  EXPECT_EQ(Id(rs), 1);
  rs->ActiveConnection(nullptr);
  EXPECT_EQ(FailureOf([&] { rs->Requery(); }), err::InvalidConnection);
  EXPECT_EQ(rs->RecordCount(), 6);  // still browsable
}

INSTANTIATE_TEST_SUITE_P(Backends, CursorTest, ::testing::ValuesIn(AvailableBackends()), BackendName);

}  // namespace
}  // namespace sqldb::testing
