// Forms over a schema the form was not designed for: composite text keys,
// nullable texts, numbers and dates, a CHECK constraint between two nullable
// columns, a column typed INTEGER_OR_TEXT that holds text, fractional
// seconds, a trigger and a foreign key. Saving a row the user did not touch
// changes nothing; an edit changes its column only; a refused save says why.
#include <algorithm>
#include <set>

#include "sqldb/property_control.h"
#include "support/form_fixture.h"

namespace sqldb::testing {
namespace {

struct Binding {
  const char16_t* column;
  int16_t kind;
};

struct TableShape {
  const char* name;
  std::vector<const char16_t*> keys;
  std::vector<Binding> bindings;  // every column, each with a control
};

const TableShape kRegion{"Region",
                         {u"Country", u"Code"},
                         {{u"Country", 1},
                          {u"Code", 1},
                          {u"Name", 2},
                          {u"Population", 0},
                          {u"Area", 1},
                          {u"Founded", 1},
                          {u"Surveyed", 1},
                          {u"LowAge", 1},
                          {u"HighAge", 9},
                          {u"Note", 1}}};
const TableShape kReading{"Reading",
                          {u"ID"},
                          {{u"ID", 1},
                           {u"Country", 1},
                           {u"Taken", 1},
                           {u"Level", 1},
                           {u"Valid", 6},
                           {u"Counter", 1},
                           {u"Label", 1}}};

std::string Utf8(const char16_t* s) { return ToUtf8(std::u16string(s)); }

bool ContainsNoCase(std::u16string text, std::u16string part) {
  auto lower = [](std::u16string& s) {
    for (auto& c : s)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  };
  lower(text);
  lower(part);
  return text.find(part) != std::u16string::npos;
}

class RealSchema : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    db_ = MakeTestDatabase(GetParam());
    // PostgreSQL and MariaDB; MariaDB has no domains (a varchar stands for
    // the column that holds integers and texts) and spells fractional
    // seconds datetime(6).
    const bool pg = !Sqlite(), maria = Maria();
    std::string ddl = pg && !maria ? "CREATE DOMAIN integer_or_text AS text;" : "";
    const std::string stamp = maria ? "datetime(6)" : pg ? "timestamp(6)" : "DATETIME";
    ddl += "CREATE TABLE Country(Code varchar(8) NOT NULL PRIMARY KEY, Name varchar(40));";
    ddl +=
        std::string("CREATE TABLE Region(Country VARCHAR(8) NOT NULL REFERENCES Country(Code),") +
        " Code " + (maria ? "varchar(20)" : "INTEGER_OR_TEXT") + " NOT NULL, Name " +
        (pg ? "varchar(40)" : "NVARCHAR(40)") + ", Population " + (pg ? "int" : "INT(11)") +
        ", Area NUMERIC(10,2), Founded DATE, Surveyed " + stamp +
        ", LowAge INTEGER, HighAge INTEGER, Note TEXT, PRIMARY KEY (Country, Code),"
        " CONSTRAINT AgeRange CHECK (HighAge IS NULL OR HighAge > LowAge));";
    ddl += std::string(
               "CREATE TABLE Reading(ID INTEGER PRIMARY KEY, Country VARCHAR(8) REFERENCES "
               "Country(Code),") +
           " Taken " + stamp + ", Level DOUBLE PRECISION, Valid BOOLEAN, Counter " +
           (pg && !maria ? "bigint" : "BIGINT UNSIGNED") + ", Label VARCHAR(255));";
    db_->Exec(ddl);
    db_->Exec(maria ? "CREATE TRIGGER region_frozen BEFORE UPDATE ON Region FOR EACH ROW BEGIN"
                      " IF NEW.Note = 'frozen' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                      "'Note may not be frozen';"
                      " END IF; END"
              : pg
                  ? "CREATE FUNCTION region_frozen() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                    " IF NEW.Note = 'frozen' THEN RAISE EXCEPTION 'Note may not be frozen'; END IF;"
                    " RETURN NEW; END $$;"
                    "CREATE TRIGGER region_frozen BEFORE UPDATE ON Region FOR EACH ROW"
                    " EXECUTE FUNCTION region_frozen();"
                  : "CREATE TRIGGER region_frozen BEFORE UPDATE ON Region WHEN NEW.Note = 'frozen'"
                    " BEGIN SELECT RAISE(ABORT, 'Note may not be frozen'); END;");
    const std::string longNote(3000, 'x');
    db_->Exec(
        "INSERT INTO Country VALUES('AUTH','Authority'),('BETA','Beta');"
        "INSERT INTO Region VALUES"
        "('AUTH','NORTH_WEST','西北區',1200,12.5,'2001-02-03','2024-01-02 10:20:30.123456',18,65,'a note'),"
        "('AUTH','7',NULL,NULL,NULL,NULL,NULL,NULL,NULL,NULL),"
        "('AUTH','SOUTH','South',NULL,3.25,NULL,'2024-03-04 05:06:07.5',NULL,40,'" + longNote + "'),"
        "('BETA','NORTH_WEST','   ',0,0,'1999-12-31','2023-12-31 23:59:59.999',0,1,''),"
        "('BETA','X Y','O''Neil',-5,-0.01,NULL,NULL,5,NULL,'two blanks  ');"
        "INSERT INTO Reading VALUES(1,'AUTH','2024-01-02 10:20:30.5',1.5,TRUE,9000000000,'first'),"
        "(2,NULL,NULL,NULL,NULL,NULL,NULL),"
        "(3,'BETA','2024-05-06 07:08:09.000001',-0.25,FALSE,0,'');");
    if (Sqlite()) {
      // Values of another storage class than the declared type: SQLite keeps them.
      db_->Exec(
          "INSERT INTO Region VALUES('BETA','8','mixed',3.5,'n/a','someday',NULL,NULL,NULL,NULL);"
          "INSERT INTO Reading VALUES(4,'BETA','not a time','n/a',2,'big','x');");
    }
  }

  bool Sqlite() const { return GetParam() == "sqlite"; }
  bool Maria() const { return GetParam() == "mariadb"; }

  // The cells of every row, in key order, each in a form that tells type
  // and value apart (SQLite's quote(); on PostgreSQL and MariaDB, whose
  // columns have one type, the quoted text).
  std::vector<std::vector<std::string>> Dump(const TableShape& t) {
    std::string order, cells;
    for (const char16_t* k : t.keys) order += (order.empty() ? "" : ",") + Utf8(k);
    for (const Binding& b : t.bindings) {
      const std::string c = Utf8(b.column);
      if (Sqlite()) cells += (cells.empty() ? "" : "||char(31)||") + ("quote(" + c + ")");
      else
        cells += (cells.empty() ? "" : ",") + ((Maria() ? "quote(" : "quote_nullable(") + c + ")");
    }
    if (!Sqlite())
      cells = std::string("concat_ws(") + (Maria() ? "char(31)," : "chr(31),") + cells + ")";
    const int rows = std::stoi(db_->QueryOne(std::string("SELECT count(*) FROM ") + t.name));
    std::vector<std::vector<std::string>> dump;
    for (int n = 0; n < rows; ++n) {
      const std::string row = db_->QueryOne("SELECT " + cells + " FROM " + t.name + " ORDER BY " + order +
                                            " LIMIT 1 OFFSET " + std::to_string(n));
      std::vector<std::string> split(1);
      for (char c : row) {
        if (c == '\x1f') split.emplace_back();
        else split.back() += c;
      }
      dump.push_back(std::move(split));
    }
    return dump;
  }

  // A form on the table, every column bound to a control of its kind.
  std::unique_ptr<clsSQLDB> Open(const TableShape& t, const Settings& settings = {}) {
    auto form = std::make_unique<clsSQLDB>(settings);
    cn_ = db_->Connect(settings);
    if (Sqlite()) cn_->Execute(u"PRAGMA foreign_keys = ON");
    form->TableName(FromUtf8(t.name));
    std::vector<Variant> keys;
    for (const char16_t* k : t.keys) keys.emplace_back(k);
    form->IDName(Variant(std::move(keys)));
    EXPECT_TRUE(form->OpenRSObj(cn_)) << ToUtf8(form->GetErrMsg());
    EXPECT_TRUE(form->GetAllID()) << ToUtf8(form->GetErrMsg());
    controls_.clear();
    for (const Binding& b : t.bindings) {
      const std::u16string name = std::u16string(u"c") + b.column;
      PropertyControlRef c = b.kind == 2   ? controls::MakeLabel(name)
                             : b.kind == 6 ? controls::MakeCheckBox(name)
                             : b.kind == 9 ? controls::MakeCustomControl(name)
                                           : controls::MakeTextBox(name);
      controls_.push_back(c);
      EXPECT_TRUE(form->RelativeObj(b.column, c, b.kind));
    }
    return form;
  }
  PropertyControlRef Control(const TableShape& t, const char16_t* column) {
    for (size_t i = 0; i < t.bindings.size(); ++i)
      if (std::u16string(t.bindings[i].column) == column) return controls_[i];
    return nullptr;
  }
  static void Type(const PropertyControlRef& c, const char16_t* text) {
    c->Put(u"Text", Variant(text));
  }

  std::unique_ptr<TestDatabase> db_;
  ConnectionRef cn_;
  std::vector<PropertyControlRef> controls_;
};

TEST_P(RealSchema, EveryRowOfEveryTableBrowsesAndShows) {
  for (const TableShape* t : {&kRegion, &kReading}) {
    SCOPED_TRACE(t->name);
    auto form = Open(*t);
    const size_t rows = Dump(*t).size();
    ASSERT_EQ(form->GetRSCount(), static_cast<int32_t>(rows));
    std::set<std::u16string> seen;
    ASSERT_TRUE(form->Move(0));
    do {
      ASSERT_TRUE(form->Show()) << form->GetErrNo();
      std::u16string key;
      for (const char16_t* k : t->keys) key += form->GetRSObj()->GetField(Variant(k)).Value().ToText() + u"|";
      seen.insert(key);
    } while (form->Move(-1));
    EXPECT_EQ(seen.size(), rows);
  }
  // What Show puts into a control is the value as stored.
  auto form = Open(kRegion);
  ASSERT_TRUE(form->Move(0));  // AUTH/7
  ASSERT_TRUE(form->Show());
  EXPECT_EQ(Control(kRegion, u"Code")->Get(u"Text"), Variant(u"7"));
  ASSERT_TRUE(form->Move(-1));  // AUTH/NORTH_WEST
  ASSERT_TRUE(form->Show());
  EXPECT_EQ(Control(kRegion, u"Code")->Get(u"Text"), Variant(u"NORTH_WEST"));
  EXPECT_EQ(Control(kRegion, u"Surveyed")->Get(u"Text"), Variant(u"2024-01-02 10:20:30"));
  if (Sqlite()) {
    ASSERT_TRUE(form->MoveTo(3));  // BETA/8
    ASSERT_TRUE(form->Show());
    EXPECT_EQ(Control(kRegion, u"Population")->Get(u"Text"), Variant(u"3.5"));
    EXPECT_EQ(Control(kRegion, u"Area")->Get(u"Text"), Variant(u"n/a"));
    EXPECT_EQ(Control(kRegion, u"Founded")->Get(u"Text"), Variant(u"someday"));
  }
}

TEST_P(RealSchema, ShowThenUpdateWithNothingTouchedLeavesEveryRowIdentical) {
  for (const TableShape* t : {&kRegion, &kReading}) {
    SCOPED_TRACE(t->name);
    const auto before = Dump(*t);
    auto form = Open(*t);
    ASSERT_TRUE(form->Move(0));
    int saved = 0;
    do {
      ASSERT_TRUE(form->Show());
      EXPECT_FALSE(form->HasUnsavedChanges());
      EXPECT_TRUE(form->Update()) << "row " << saved << ": " << form->GetErrNo() << " "
                                  << ToUtf8(form->GetErrMsg());
      ++saved;
    } while (form->Move(-1));
    EXPECT_EQ(saved, static_cast<int>(before.size()));
    EXPECT_EQ(Dump(*t), before);
  }
}

TEST_P(RealSchema, AnEditOfOneControlChangesThatColumnOnly) {
  struct Case {
    int32_t row;  // 0-based position in key order
    const char16_t* column;
    const char16_t* typed;
    const char* stored;  // what the cell then holds, without SQL quotes
  };
  const Case cases[] = {
      {1, u"Name", u"東北區", "東北區"},          // the label: a host sets its caption
      {1, u"Population", u"1300", "1300"},
      {1, u"Area", u"12.75", "12.75"},
      {1, u"Founded", u"2001-02-04", "2001-02-04"},
      {1, u"Surveyed", u"2024-01-02 11:00:00", "2024-01-02 11:00:00"},
      {1, u"Note", u"changed", "changed"},
      {0, u"Name", u"七", "七"},                  // a row of Nulls: the other Nulls stay
      {0, u"LowAge", u"3", "3"},
      {2, u"Note", u"short now", "short now"},    // the 3000-character note
      {1, u"Code", u"NW", "NW"},                  // a text key of the INTEGER_OR_TEXT column
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.column) + " of row " + std::to_string(c.row));
    const auto before = Dump(kRegion);
    auto form = Open(kRegion);
    ASSERT_TRUE(form->MoveTo(c.row));
    ASSERT_TRUE(form->Show());
    const PropertyControlRef control = Control(kRegion, c.column);
    if (std::u16string(c.column) == u"Name") control->Put(u"Caption", Variant(c.typed));
    else Type(control, c.typed);
    EXPECT_EQ(form->ChangedFields(), std::vector<std::u16string>{c.column});
    ASSERT_TRUE(form->Update()) << form->GetErrNo() << " " << ToUtf8(form->GetErrMsg());
    const auto after = Dump(kRegion);
    ASSERT_EQ(after.size(), before.size());
    for (size_t r = 0; r < before.size(); ++r) {
      for (size_t k = 0; k < kRegion.bindings.size(); ++k) {
        const bool edited = static_cast<int32_t>(r) == c.row && kRegion.bindings[k].column == c.column;
        if (!edited) {
          EXPECT_EQ(after[r][k], before[r][k]) << "row " << r << " column " << Utf8(kRegion.bindings[k].column);
          continue;
        }
        std::string cell = after[r][k];
        cell.erase(std::remove(cell.begin(), cell.end(), '\''), cell.end());
        // MariaDB's datetime(6) shows its six digits of the second.
        if (Maria() && cell.ends_with(".000000")) cell.resize(cell.size() - 7);
        EXPECT_EQ(cell, c.stored);
      }
    }
  }
}

TEST_P(RealSchema, AShownDateTimeThatReadsAsStoredKeepsItsFractionalSeconds) {
  const auto before = Dump(kRegion);
  auto form = Open(kRegion);
  ASSERT_TRUE(form->MoveTo(1));  // AUTH/NORTH_WEST, surveyed at 10:20:30.123456
  ASSERT_TRUE(form->Show());
  // A second box, bound after Show, that the host filled with the shown text:
  // the text equals the stored value at the precision shown.
  auto again = controls::MakeTextBox(u"txtSurveyed2");
  ASSERT_TRUE(form->RelativeObj(u"Surveyed", again, 1));
  again->Put(u"Text", Control(kRegion, u"Surveyed")->Get(u"Text"));
  Type(Control(kRegion, u"Note"), u"edited");
  ASSERT_TRUE(form->Update()) << form->GetErrNo() << " " << ToUtf8(form->GetErrMsg());
  const auto after = Dump(kRegion);
  EXPECT_EQ(after[1][6], before[1][6]);
  EXPECT_NE(after[1][6].find("10:20:30.123456"), std::string::npos) << after[1][6];
  EXPECT_NE(after[1][9], before[1][9]);
}

TEST_P(RealSchema, TheDuplicateCheckLooksUpTheKeyAsItWillBeWritten) {
  // Reading's ID is an integer: a typed 2.4 is written as 2.
  struct Case {
    bool add;
    const char16_t* typed;
    bool saved;
    const char* rowThen;  // the key that then holds row 1's label
  };
  const Case cases[] = {
      {false, u"2.4", false, "1"},  // would move row 1 onto row 2
      {true, u"3.4", false, "1"},   // would add a second row 3
      {false, u"5.6", true, "6"},   // a free key: row 1 moves to 6
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.typed));
    auto form = Open(kReading);
    ASSERT_TRUE(form->Move(0));
    ASSERT_TRUE(form->Show());
    Type(Control(kReading, u"ID"), c.typed);
    const bool result = c.add ? form->Add() : form->Update();
    EXPECT_EQ(result, c.saved) << form->GetErrNo() << " " << ToUtf8(form->GetErrMsg());
    if (!c.saved) {
      EXPECT_EQ(form->GetErrNo(), -999);
      EXPECT_EQ(form->GetErrMsg(), u"資料編號已重複, 不可存檔!");
    }
    EXPECT_EQ(db_->QueryOne("SELECT ID FROM Reading WHERE Label='first'"), c.rowThen);
  }
}

TEST_P(RealSchema, ASaveTheDatabaseRefusesLeavesItsOwnTextInTheProviderError) {
  struct Case {
    const char* what;
    const TableShape* table;
    bool add;
    const char16_t* column;
    const char16_t* typed;
    const char16_t* said;  // part of the database's text, any letter case
  };
  const Case cases[] = {
      {"CHECK between nullable columns", &kRegion, false, u"LowAge", u"70", u"AgeRange"},
      {"CHECK on a new row", &kRegion, true, u"Code", u"NEW", u"AgeRange"},
      {"trigger", &kRegion, false, u"Note", u"frozen", u"Note may not be frozen"},
      {"foreign key", &kReading, false, u"Country", u"ZZZZ", u"foreign key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = Dump(*c.table);
    auto form = Open(*c.table);
    ASSERT_TRUE(form->MoveTo(c.table == &kRegion ? 1 : 0));
    ASSERT_TRUE(form->Show());
    if (c.add) Type(Control(*c.table, u"LowAge"), u"70");  // above HighAge 65
    Type(Control(*c.table, c.column), c.typed);
    EXPECT_FALSE(c.add ? form->Add() : form->Update());
    EXPECT_NE(form->GetErrNo(), 0);
    EXPECT_EQ(form->GetErrMsg(), u"");
    ASSERT_GT(cn_->GetErrors().Count(), 0);
    const std::u16string description = cn_->GetErrors().Item(0).description;
    EXPECT_TRUE(ContainsNoCase(description, c.said)) << ToUtf8(description);
    EXPECT_EQ(Dump(*c.table), before);
  }
}

SQLDB_ALL_BACKENDS(RealSchema);

}  // namespace
}  // namespace sqldb::testing
