// A RowSink that keeps what a driver streams: the columns and every row as
// variants, and how many texts came as UTF-8 and as UTF-16.
#pragma once

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "platform/drivers/driver.h"

namespace sqldb::testing {

class Collect : public drivers::RowSink {
 public:
  std::vector<drivers::ColumnInfo> columns;
  std::vector<std::vector<Variant>> rows;
  size_t texts16 = 0;
  size_t texts8 = 0;

  void Columns(std::vector<drivers::ColumnInfo> c) override { columns = std::move(c); }
  void Null(size_t column) override { Put(column, Variant::Null()); }
  void Integer(size_t column, int64_t value) override { Put(column, Variant(value)); }
  void Real(size_t column, double value) override { Put(column, Variant(value)); }
  void Text(size_t column, std::string_view utf8) override {
    ++texts8;
    Put(column, Variant(FromUtf8(utf8)));
  }
  void Text16(size_t column, std::u16string_view utf16) override {
    ++texts16;
    Put(column, Variant(utf16));
  }
  void Blob(size_t column, const void* data, size_t size) override {
    const auto* bytes = static_cast<const unsigned char*>(data);
    Put(column, Variant(std::u16string(bytes, bytes + size)));
  }
  void EndRow() override {
    EXPECT_EQ(current_.size(), columns.size());
    rows.push_back(std::move(current_));
    current_.clear();
  }

 private:
  void Put(size_t column, Variant v) {
    EXPECT_EQ(column, current_.size()) << "values must arrive in column order";
    current_.push_back(std::move(v));
  }
  std::vector<Variant> current_;
};

}  // namespace sqldb::testing
