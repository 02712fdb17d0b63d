// Shared helpers of the record-set tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "sqldb/recordset.h"
#include "support/test_db.h"

namespace sqldb::testing {

// Runs work and returns the number of the Failure it raised (0 when none).
inline int32_t FailureOf(const std::function<void()>& work) {
  try {
    work();
  } catch (const Failure& failure) {
    return failure.Number();
  }
  return 0;
}

inline std::string Utf8(const std::u16string& text) { return ToUtf8(text); }

// A fresh database per test with the table "people":
//   id int primary key, name varchar(10), amount float, born date
// holding ids 1..5 (Ann, Bob, Cid, Dee, Eve) in that order.
class PeopleTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = MakeTestDatabase(GetParam());
    db_->Exec(
        "create table people (id int primary key, name varchar(10), amount float, born date);"
        "insert into people values (1, 'Ann', 10.5, '2001-02-03');"
        "insert into people values (2, 'Bob', 20, '1999-12-31');"
        "insert into people values (3, 'Cid', null, null);"
        "insert into people values (4, 'Dee', 20, '2010-06-01');"
        "insert into people values (5, 'Eve', 5.25, '2020-01-01');");
    conn_ = db_->Connect();
  }
  RecordsetRef OpenPeople(LockTypeEnum lock = adLockOptimistic,
                          const std::u16string& sql = u"Select id, name, amount, born From people Order By id") {
    auto rs = std::make_shared<Recordset>();
    rs->CursorLocation(adUseClient);
    rs->Open(sql, conn_, adOpenStatic, lock);
    return rs;
  }
  static int32_t Id(const RecordsetRef& rs) { return rs->GetField(u"id").Value().ToLong(); }
  std::string Query(const std::string& sql) { return db_->QueryOne(sql); }

  std::unique_ptr<TestDatabase> db_;
  ConnectionRef conn_;
};

inline std::string BackendName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace sqldb::testing
