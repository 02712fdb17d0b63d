// The cursor engine against a plain model: random deletions, additions,
// changes, moves and searches on a disconnected record set must agree with
// a vector of rows searched one by one, with and without the local index.
#include <random>
#include <vector>

#include "recordset_test_util.h"

namespace sqldb::testing {
namespace {

struct ModelRow {
  int32_t id;
  std::u16string name;
  bool alive = true;
};

class ModelTest : public ::testing::TestWithParam<bool> {};

TEST_P(ModelTest, RandomOperationsAgreeWithAPlainModel) {
  auto db = MakeTestDatabase("sqlite");
  std::mt19937 random(12345);
  const std::vector<std::u16string> names = {u"a", u"b", u"c", u"d", u"e", u"f"};
  std::vector<ModelRow> model;
  std::string sql = "begin; create table m (id int primary key, name varchar(4));";
  for (int32_t i = 1; i <= 300; ++i) {
    model.push_back({i, names[random() % names.size()]});
    sql += "insert into m values (" + std::to_string(i) + ", '" + ToUtf8(model.back().name) + "');";
  }
  db->Exec(sql + "commit;");
  Recordset rs;
  rs.CursorLocation(adUseClient);
  rs.Open(u"Select id, name From m Order By id", db->Connect(), adOpenStatic, adLockOptimistic);
  rs.ActiveConnection(nullptr);
  if (GetParam()) {
    rs.GetField(u"name").GetProperties().Item(u"Optimize").Value(Variant(true));
    rs.GetField(u"id").GetProperties().Item(u"Optimize").Value(Variant(true));
  }

  // Model position: index into model of the current row, or -1 BOF / size EOF.
  auto visible = [&] {
    std::vector<size_t> out;
    for (size_t i = 0; i < model.size(); ++i)
      if (model[i].alive) out.push_back(i);
    return out;
  };
  int32_t nextId = 1000;
  for (int step = 0; step < 3000; ++step) {
    const std::vector<size_t> rows = visible();
    ASSERT_EQ(rs.RecordCount(), static_cast<int32_t>(rows.size())) << "step " << step;
    if (rows.empty()) break;
    const auto target = static_cast<int32_t>(random() % rows.size());
    rs.AbsolutePosition(target + 1);
    ASSERT_EQ(rs.GetField(u"id").Value().ToLong(), model[rows[static_cast<size_t>(target)]].id);
    switch (random() % 6) {
      case 0: {  // delete, then the next row follows
        rs.Delete();
        model[rows[static_cast<size_t>(target)]].alive = false;
        rs.MoveNext();
        if (static_cast<size_t>(target) + 1 < rows.size()) {
          ASSERT_EQ(rs.GetField(u"id").Value().ToLong(), model[rows[static_cast<size_t>(target) + 1]].id);
        } else {
          ASSERT_TRUE(rs.IsEOF());
        }
        break;
      }
      case 1: {  // add at the end
        const std::u16string name = names[random() % names.size()];
        rs.AddNew(Variant(std::vector<Variant>{u"id", u"name"}),
                  Variant(std::vector<Variant>{nextId, name}));
        model.push_back({nextId++, name});
        ASSERT_EQ(rs.AbsolutePosition(), static_cast<int32_t>(rows.size()) + 1);
        break;
      }
      case 2: {  // change the name, or the id (to one no row has)
        if (random() % 4 == 0) {
          rs.GetField(u"id").Value(Variant(nextId));
          rs.Update();
          model[rows[static_cast<size_t>(target)]].id = nextId++;
          break;
        }
        const std::u16string name = names[random() % names.size()];
        rs.GetField(u"name").Value(Variant(name));
        rs.Update();
        model[rows[static_cast<size_t>(target)]].name = name;
        break;
      }
      case 3: {  // search an id, of a row alive, deleted or never made, from the first row
        const size_t pick = random() % (model.size() + 1);
        const int32_t id = pick == model.size() ? nextId + 7 : model[pick].id;
        rs.Find(u"id = " + FromUtf8(std::to_string(id)), 0, adSearchForward,
                Variant(int32_t{adBookmarkFirst}));
        if (pick < model.size() && model[pick].alive) {
          ASSERT_FALSE(rs.IsEOF()) << "step " << step;
          ASSERT_EQ(rs.GetField(u"id").Value().ToLong(), id) << "step " << step;
        } else {
          ASSERT_TRUE(rs.IsEOF()) << "step " << step;
        }
        break;
      }
      default: {  // search from here, in either direction, maybe skipping the current row
        const std::u16string name = names[random() % names.size()];
        const bool forward = random() % 2 == 0;
        const int32_t skip = static_cast<int32_t>(random() % 2);
        rs.Find(u"name = '" + name + u"'", skip, forward ? adSearchForward : adSearchBackward);
        int64_t expected = -1;
        if (forward) {
          for (size_t k = static_cast<size_t>(target) + skip; k < rows.size(); ++k)
            if (model[rows[k]].name == name) {
              expected = model[rows[k]].id;
              break;
            }
          if (expected < 0) {
          ASSERT_TRUE(rs.IsEOF()) << "step " << step;
        }
        } else {
          for (int64_t k = target - skip; k >= 0; --k)
            if (model[rows[static_cast<size_t>(k)]].name == name) {
              expected = model[rows[static_cast<size_t>(k)]].id;
              break;
            }
          if (expected < 0) {
          ASSERT_TRUE(rs.IsBOF()) << "step " << step;
        }
        }
        if (expected >= 0) {
          ASSERT_EQ(rs.GetField(u"id").Value().ToLong(), expected) << "step " << step;
        }
        break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Index, ModelTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "optimized" : "plain"; });

}  // namespace
}  // namespace sqldb::testing
