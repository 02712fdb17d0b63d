// The line edits' check of a text column sized in bytes: what the user types
// stops at the column's size in bytes of the settings' code page (a Chinese
// character takes two in 950, one in 1252, where it has no form), and a text
// a program puts is never refused.
#include "sqldb/qt/input_check.h"

#include <QLineEdit>
#include <QTest>

#include "sqldb/settings.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

using InputCheck = FormTest;

TEST_P(InputCheck, TypingStopsAtTheColumnsSizeInBytes) {
  if (GetParam() == "postgres" || GetParam() == "mariadb")
    GTEST_SKIP() << "PostgreSQL and MariaDB size varchar in characters";
  InsertCustomers(1);
  OpenCustomers();
  const Field area = form_.GetRSObj()->GetField(Variant(u"Area"));  // varchar(4)
  ASSERT_EQ(area.DefinedSize(), 4);
  Settings western;
  western.codePage = 1252;
  const struct {
    const Settings* settings;
    const char16_t* typed;
    const char16_t* kept;
  } cases[] = {
      {&DefaultSettings(), u"台北市", u"台北"},
      {&DefaultSettings(), u"a台北", u"a台"},
      {&DefaultSettings(), u"abcdef", u"abcd"},
      {&western, u"台北市台北", u"台北市台"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.typed));
    QLineEdit edit;
    ASSERT_TRUE(qt::CheckInput(&edit, area, *c.settings));
    // One key a character, as an input method gives a Chinese character.
    for (QChar ch : QString::fromUtf16(c.typed))
      QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    EXPECT_EQ(edit.text(), QString::fromUtf16(c.kept));
    edit.setText(QStringLiteral("台北市台北市"));  // a program's text stays whole
    EXPECT_EQ(edit.text(), QStringLiteral("台北市台北市"));
  }
}

SQLDB_ALL_BACKENDS(InputCheck);

}  // namespace
}  // namespace sqldb::testing
