#include <gtest/gtest.h>

#include "support/object_peer.h"

namespace sqldb {
namespace {

Variant Keys(std::vector<std::u16string> names) {
  std::vector<Variant> elements;
  for (auto& n : names) elements.emplace_back(n);
  return Variant(std::move(elements));
}

int FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.Number();
  }
  return 0;
}

TEST(ObjectFrame, TextPropertiesAreTrimmedOfSpacesOnly) {
  clsSQLDB o;
  o.TableName(u"  Orders  ");
  o.Tag(u" \tnote ");
  o.WhereClause(u"  A=1 ");
  o.OrderClause(u" Code  ");
  EXPECT_EQ(o.TableName(), u"Orders");
  EXPECT_EQ(o.Tag(), u"\tnote");  // a tab is not trimmed
  EXPECT_EQ(o.WhereClause(), u"A=1");
  EXPECT_EQ(o.OrderClause(), u"Code");
}

TEST(ObjectFrame, WhereClauseJoinsStandingAndExtraFilters) {
  struct Case {
    std::u16string base, extra, expected;
  } cases[] = {
      {u"A=1", u"", u"A=1"},
      {u"", u"B=2", u"B=2"},
      {u"A=1", u"B=2", u"(A=1) And (B=2)"},
      // Each filter keeps its own Or.
      {u"A=1 Or C=3", u"B=2 Or D=4", u"(A=1 Or C=3) And (B=2 Or D=4)"},
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    clsSQLDB o;
    o.WhereClause(c.base);
    clsSQLDBTestPeer(o).SetExtra(c.extra, u"");
    EXPECT_EQ(o.WhereClause(), c.expected);
  }
}

TEST(ObjectFrame, OrderClauseKeepsTheTextBeforeDesc) {
  struct Case {
    std::u16string base, extra, expected;
  } cases[] = {
      {u"Code", u"", u"Code"},
      {u"Code", u"   ", u"Code"},
      {u"Code", u"Name", u"Name"},
      {u"Code", u"Name desc", u"Name  Desc"},
      {u"", u"a Desc, b", u"a  Desc"},
      {u"", u"Code, Description", u"Code,  Desc"},
      {u"", u"Price DESC", u"Price  Desc"},
  };
  for (const auto& c : cases) {
    clsSQLDB o;
    o.OrderClause(c.base);
    clsSQLDBTestPeer(o).SetExtra(u"", c.extra);
    EXPECT_EQ(o.OrderClause(), c.expected) << ToUtf8(c.extra);
  }
}

TEST(ObjectFrame, GetIDNameBoundsAndFailures) {
  clsSQLDB o;
  EXPECT_EQ(o.GetIDName(), u"");  // not set yet
  o.IDName(Keys({u"A", u"B"}));
  EXPECT_EQ(o.GetIDName(1), u"B");
  EXPECT_EQ(o.GetIDName(2), u"A");
  EXPECT_EQ(o.GetIDName(7), u"A");
  EXPECT_EQ(o.GetIDName(), u"A");
  EXPECT_EQ(FailureOf([&] { o.GetIDName(-1); }), err::SubscriptOutOfRange);
  o.IDName(Variant(std::vector<Variant>{}));
  EXPECT_EQ(FailureOf([&] { o.GetIDName(); }), err::SubscriptOutOfRange);
  o.IDName(Variant(u"A"));  // stored without complaint
  EXPECT_EQ(FailureOf([&] { o.GetIDName(); }), err::TypeMismatch);
  EXPECT_EQ(o.GetErrNo(), 0);  // none of this touches the error record
}

TEST(ErrorRecord, FixedMessagesAndNumbers) {
  const Failure handled(3021, u"sqldb.Recordset", u"No current record");
  struct Case {
    int16_t code;
    std::u16string given, message;
    int32_t numberWhenHandling;
  } cases[] = {
      {119, u"ignored", u"資料編號已重複, 不可存檔!", -999},
      {120, u"x", u"Snapshot 型態之記錄集是無法修改的!", 3021},
      {121, u"x", u"記錄集已無任何記錄囉!", 3021},
      {122, u"x", u"記錄集原無任何記錄,刪除動作自動取消!", 3021},
      {123, u"x", u"這是最後一筆記錄,無法再退後了!", 3021},
      {124, u"x", u"這是第一筆記錄,無法再前進了!", 3021},
      {126, u"not shown", u"", 3021},
      {199, u"provider text", u"provider text", 3021},
      {199, u"", u"", 3021},
  };
  for (const auto& c : cases) {
    clsSQLDB o;
    clsSQLDBTestPeer peer(o);
    peer.SetError(c.code, c.given);
    EXPECT_EQ(o.GetErrMsg(), c.message) << c.code;
    EXPECT_EQ(o.GetErrNo(), c.code == 119 ? -999 : 0) << c.code;
    peer.SetError(c.code, c.given, handled);
    EXPECT_EQ(o.GetErrNo(), c.numberWhenHandling) << c.code;
  }
}

TEST(ErrorRecord, MessagesReadTrimmedAndStayUntilCleared) {
  clsSQLDB o;
  EXPECT_EQ(o.GetErrNo(), 0);
  EXPECT_EQ(o.GetErrMsg(), u"");
  clsSQLDBTestPeer(o).SetError(114, u"  無法執行!  \r\n因為: x  ", Failure(-2147467259, u"db", u"d"));
  EXPECT_EQ(o.GetErrMsg(), u"無法執行!  \r\n因為: x");
  o.TableName(u"T");  // neither clears nor records
  EXPECT_EQ(o.GetErrNo(), -2147467259);
  o.RecoverState();
  EXPECT_EQ(o.GetErrNo(), 0);
  EXPECT_EQ(o.GetErrMsg(), u"");
}

TEST(ObjectFrame, CloseDBObjResetsAllButConnectionBindingsAndTag) {
  clsSQLDB o;
  EXPECT_TRUE(o.CloseDBObj());
  EXPECT_TRUE(o.CloseDBObj());
  o.TableName(u"T");
  o.Tag(u"kept");
  o.WhereClause(u"A=1");
  o.OrderClause(u"B");
  o.IDName(Keys({u"ID"}));
  clsSQLDBTestPeer(o).SetError(199, u"old", Failure(5, u"s", u"d"));
  EXPECT_TRUE(o.CloseDBObj());
  EXPECT_EQ(o.Tag(), u"kept");
  EXPECT_EQ(o.TableName(), u"");
  EXPECT_EQ(o.WhereClause(), u"");
  EXPECT_EQ(o.OrderClause(), u"");
  EXPECT_EQ(o.GetIDName(), u"");
  EXPECT_EQ(o.GetErrNo(), 0);
  EXPECT_FALSE(o.IsDataChanged());
}

}  // namespace
}  // namespace sqldb
