// A form object on a fresh test database of each backend, with a small
// customer table.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sqldb/clsSQLDB.h"
#include "support/test_db.h"

namespace sqldb::testing {

inline std::u16string TrimSpaces(std::u16string s) {
  while (!s.empty() && s.back() == u' ') s.pop_back();
  while (!s.empty() && s.front() == u' ') s.erase(0, 1);
  return s;
}

inline Variant KeyNames(std::initializer_list<const char16_t*> names) {
  std::vector<Variant> elements;
  for (auto n : names) elements.emplace_back(n);
  return Variant(std::move(elements));
}

// A statement as the form composes it on cn's database: each name in
// braces as the database reads it (Connection::QuoteName: MariaDB's
// backticks), the rest as written. "Select {CustNo} From {Customer}".
inline std::u16string Spelled(const Connection& cn, std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t close = text[i] == u'{' ? text.find(u'}', i) : std::u16string_view::npos;
    if (close == std::u16string_view::npos) {
      out += text[i];
      continue;
    }
    out += cn.QuoteName(std::u16string(text.substr(i + 1, close - i - 1)));
    i = close;
  }
  return out;
}

class FormTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = MakeTestDatabase(GetParam());
    db_->Exec(
        "CREATE TABLE Customer(CustNo varchar(10) NOT NULL PRIMARY KEY, Name varchar(20),"
        " Area varchar(4), Credit numeric(12,2), Qty int, Since date, Active boolean)");
  }
  // Rows C01..Cnn, area N for odd numbers and S for even ones.
  void InsertCustomers(int count) {
    std::string sql;
    for (int i = 1; i <= count; ++i) {
      char row[200];
      std::snprintf(row, sizeof row,
                    "INSERT INTO Customer VALUES('C%02d','客戶%d','%s',%d.5,%d,'2024-01-%02d',%s);", i,
                    i, i % 2 ? "N" : "S", i * 10, i, 1 + i % 28, i % 3 ? "true" : "false");
      sql += row;
    }
    db_->Exec(sql);
  }
  // Opens the form on Customer with key CustNo and loads every key.
  void OpenCustomers(bool allKeys = true) {
    cn_ = db_->Connect();
    form_.TableName(u"Customer");
    form_.IDName(KeyNames({u"CustNo"}));
    ASSERT_TRUE(form_.OpenRSObj(cn_)) << ToUtf8(form_.GetErrMsg());
    if (allKeys) {
      ASSERT_TRUE(form_.GetAllID()) << ToUtf8(form_.GetErrMsg());
    }
  }
  std::u16string CurrentKey() {
    auto rs = form_.GetRSObj();
    if (!rs || rs->IsEOF() || rs->IsBOF()) return u"<none>";
    return rs->GetField(Variant(u"CustNo")).Value().ToText();
  }

  std::u16string Spelled(std::u16string_view text) const { return testing::Spelled(*cn_, text); }

  std::unique_ptr<TestDatabase> db_;
  ConnectionRef cn_;
  clsSQLDB form_;
};

#define SQLDB_ALL_BACKENDS(Suite) \
  INSTANTIATE_TEST_SUITE_P(Backends, Suite, ::testing::ValuesIn(::sqldb::testing::AvailableBackends()), \
                           [](const auto& info) { return info.param; })

}  // namespace sqldb::testing
