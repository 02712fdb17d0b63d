#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sqldb/failure.h"
#include "sqldb/property_control.h"

namespace sqldb {
namespace {

using controls::MakeCheckBox;
using controls::MakeComboBox;
using controls::MakeCustomControl;
using controls::MakeLabel;
using controls::MakeListBox;
using controls::MakePictureBox;
using controls::MakeTextBox;
using controls::OptionGroup;

struct Picture : Object {};

std::string U8(std::u16string_view s) { return ToUtf8(s); }

// The number of the Failure that f throws, or 0 when it throws none.
int32_t FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.Source(), u"sqldb.Control") << failure.what();
    return failure.Number();
  }
  return 0;
}

PropertyControlRef MakeOption(int16_t index) {
  return controls::MakeOptionButton(OptionGroup::Make(u"optKind"), index);
}

PropertyControlRef ListWith(PropertyControlRef list, std::vector<std::u16string> items) {
  for (auto& item : items) list->Call(u"AddItem", {Variant(item)});
  return list;
}

using Factory = std::function<PropertyControlRef()>;

TEST(PropertyControl, EachPresetHasItsDefaultMember) {
  auto picture = std::make_shared<Picture>();
  struct Case {
    const char* what;
    Factory make;
    std::u16string member;
    Variant put;
    Variant expected;
  };
  const std::vector<Case> cases = {
      {"text box", [] { return MakeTextBox(u"txt"); }, u"Text", Variant(u"abc"), Variant(u"abc")},
      {"label", [] { return MakeLabel(u"lbl"); }, u"Caption", Variant(int16_t{7}), Variant(u"7")},
      {"picture", [] { return MakePictureBox(u"pic"); }, u"Picture", Variant(picture),
       Variant(picture)},
      {"check box", [] { return MakeCheckBox(u"chk"); }, u"Value", Variant(int32_t{1}),
       Variant(int16_t{1})},
      {"option", [] { return MakeOption(0); }, u"Value", Variant(int16_t{3}), Variant(true)},
      {"list box",
       [] {
         return ListWith(MakeListBox(u"lst"), {u"a", u"b"});
       },
       u"Text", Variant(u"b"), Variant(u"b")},
      {"combo box", [] { return MakeComboBox(u"cbo"); }, u"Text", Variant(u"free"),
       Variant(u"free")},
      {"custom", [] { return MakeCustomControl(u"usr"); }, u"uservalue", Variant(2.5),
       Variant(2.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto control = c.make();
    control->PutDefault(c.put);
    EXPECT_EQ(control->Get(c.member), c.expected);
    EXPECT_EQ(control->GetDefault(), c.expected);
  }
}

TEST(PropertyControl, MemberNamesIgnoreAsciiCase) {
  auto box = MakeTextBox(u"txtName");
  box->Put(u"TEXT", Variant(u"x"));
  EXPECT_EQ(box->Get(u"text"), Variant(u"x"));
  box->Put(u"maxlength", Variant(int16_t{30}));
  EXPECT_EQ(box->Get(u"MaxLength"), Variant(int32_t{30}));
  EXPECT_EQ(box->Get(u"NAME"), Variant(u"txtName"));
  EXPECT_EQ(box->Get(u"HWND"), box->Get(u"hWnd"));

  auto list = MakeListBox(u"lst");
  list->Call(u"additem", {Variant(u"a")});
  EXPECT_EQ(list->Get(u"listcount"), Variant(int32_t{1}));
  list->Call(u"CLEAR", {});
  EXPECT_EQ(list->Get(u"ListCount"), Variant(int32_t{0}));
  // Only ASCII letters fold: a full-width "Ｔ" is another letter.
  EXPECT_EQ(FailureOf([&] { box->Get(u"\uFF34ext"); }), err::MemberNotFound);
}

TEST(PropertyControl, MissingMemberIs438WithTheName) {
  try {
    MakeTextBox(u"txt")->Get(u"Caption");
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.Number(), err::MemberNotFound);
    EXPECT_EQ(f.Source(), u"sqldb.Control");
    EXPECT_EQ(f.Description(), u"Object doesn't support this property or method: Caption");
  }

  struct Case {
    const char* what;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {"label hWnd", [] { MakeLabel(u"lbl")->Get(u"hWnd"); }},
      {"text box Value put", [] { MakeTextBox(u"t")->Put(u"Value", Variant(int16_t{0})); }},
      {"text box Clear", [] { MakeTextBox(u"t")->Call(u"Clear", {}); }},
      {"check box AddItem", [] { MakeCheckBox(u"c")->Call(u"AddItem", {Variant(u"a")}); }},
      {"unknown method", [] { MakeListBox(u"l")->Call(u"Sort", {}); }},
      {"property called as a method", [] { MakeListBox(u"l")->Call(u"ListCount", {}); }},
      {"method read as a property", [] { MakeListBox(u"l")->Get(u"Clear"); }},
      {"reference put on a text property",
       [] { MakeTextBox(u"t")->PutRef(u"Text", Variant(std::make_shared<Picture>())); }},
      {"empty name", [] { MakeCustomControl(u"u")->Get(u""); }},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOf(c.call), err::MemberNotFound) << c.what;
  }
}

TEST(PropertyControl, RefusedValuesFailAndLeaveTheValue) {
  struct Case {
    const char* what;
    Factory make;
    std::u16string member;
    Variant value;
    int32_t number;
  };
  const std::vector<Case> cases = {
      {"text Null", [] { return MakeTextBox(u"t"); }, u"Text", Variant::Null(),
       err::InvalidUseOfNull},
      {"text array", [] { return MakeTextBox(u"t"); }, u"Text",
       Variant(std::vector<Variant>{Variant(1)}), err::TypeMismatch},
      {"caption Null", [] { return MakeLabel(u"l"); }, u"Caption", Variant::Null(),
       err::InvalidUseOfNull},
      {"MaxLength text", [] { return MakeTextBox(u"t"); }, u"MaxLength", Variant(u"abc"),
       err::TypeMismatch},
      {"MaxLength negative", [] { return MakeTextBox(u"t"); }, u"MaxLength", Variant(-1),
       err::InvalidPropertyValue},
      {"Name at run time", [] { return MakeTextBox(u"t"); }, u"Name", Variant(u"x"),
       err::PropertyReadOnly},
      {"hWnd", [] { return MakeTextBox(u"t"); }, u"hWnd", Variant(5), err::PropertyReadOnly},
      {"check 3", [] { return MakeCheckBox(u"c"); }, u"Value", Variant(3),
       err::InvalidPropertyValue},
      {"check -1", [] { return MakeCheckBox(u"c"); }, u"Value", Variant(-1),
       err::InvalidPropertyValue},
      {"check True", [] { return MakeCheckBox(u"c"); }, u"Value", Variant(true),
       err::InvalidPropertyValue},
      {"check text", [] { return MakeCheckBox(u"c"); }, u"Value", Variant(u"abc"),
       err::TypeMismatch},
      {"check Null", [] { return MakeCheckBox(u"c"); }, u"Value", Variant::Null(),
       err::InvalidUseOfNull},
      {"option text", [] { return MakeOption(0); }, u"Value", Variant(u"maybe"), err::TypeMismatch},
      {"option Index", [] { return MakeOption(0); }, u"Index", Variant(int16_t{3}),
       err::PropertyReadOnly},
      {"picture text", [] { return MakePictureBox(u"p"); }, u"Picture", Variant(u"a.bmp"),
       err::TypeMismatch},
      {"picture number", [] { return MakePictureBox(u"p"); }, u"Picture", Variant(int16_t{0}),
       err::TypeMismatch},
      {"ListIndex past the end", [] { return ListWith(MakeListBox(u"l"), {u"a"}); }, u"ListIndex",
       Variant(1), err::InvalidPropertyValue},
      {"ListIndex -2", [] { return ListWith(MakeListBox(u"l"), {u"a"}); }, u"ListIndex",
       Variant(-2), err::InvalidPropertyValue},
      {"ListCount", [] { return MakeListBox(u"l"); }, u"ListCount", Variant(3),
       err::PropertyReadOnly},
      {"list Text without item", [] { return ListWith(MakeListBox(u"l"), {u"a"}); }, u"Text",
       Variant(u"zzz"), err::InvalidPropertyValue},
      {"combo ListIndex", [] { return MakeComboBox(u"c"); }, u"ListIndex", Variant(0),
       err::InvalidPropertyValue},
      {"PercentMode overflow", [] { return MakeCustomControl(u"u"); }, u"PercentMode",
       Variant(40000), err::Overflow},
      {"PercentMode text", [] { return MakeCustomControl(u"u"); }, u"PercentMode", Variant(u"x"),
       err::TypeMismatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto control = c.make();
    const Variant before = control->Get(c.member);
    EXPECT_EQ(FailureOf([&] { control->Put(c.member, c.value); }), c.number);
    EXPECT_EQ(control->Get(c.member), before);
  }
  auto picture = MakePictureBox(u"p");
  EXPECT_EQ(FailureOf([&] { picture->PutRef(u"Picture", Variant(5)); }), err::TypeMismatch);
  auto bad = std::make_shared<Picture>();
  EXPECT_EQ(FailureOf([&] { MakeTextBox(u"t")->Put(u"Text", Variant(bad)); }), err::TypeMismatch);
}

TEST(PropertyControl, AcceptedValuesAreConvertedToTheKind) {
  Settings dayFirst;
  dayFirst.dateFormat = u"dd/mm/yyyy";
  const Variant jan31(DateValue{DateSerialFromParts(2024, 1, 31)});
  struct Case {
    const char* what;
    Factory make;
    std::u16string member;
    Variant value;
    Variant stored;
  };
  const std::vector<Case> cases = {
      {"text number", [] { return MakeTextBox(u"t"); }, u"Text", Variant(12.5), Variant(u"12.5")},
      {"text zero", [] { return MakeTextBox(u"t"); }, u"Text", Variant(int16_t{0}), Variant(u"0")},
      {"text Boolean", [] { return MakeTextBox(u"t"); }, u"Text", Variant(true), Variant(u"True")},
      {"text Empty", [] { return MakeTextBox(u"t"); }, u"Text", Variant(), Variant(u"")},
      {"text date", [] { return MakeTextBox(u"t"); }, u"Text", jan31, Variant(u"2024-01-31")},
      {"text date, host format",
       [&] {
         return MakeTextBox(u"t", {nullptr, &dayFirst});
       },
       u"Text", jan31, Variant(u"31/01/2024")},
      {"MaxLength 16-bit", [] { return MakeTextBox(u"t"); }, u"MaxLength", Variant(int16_t{30}),
       Variant(int32_t{30})},
      {"check False", [] { return MakeCheckBox(u"c"); }, u"Value", Variant(false),
       Variant(int16_t{0})},
      {"check grayed text", [] { return MakeCheckBox(u"c"); }, u"Value", Variant(u"2"),
       Variant(int16_t{2})},
      {"check 32-bit", [] { return MakeCheckBox(u"c"); }, u"Value", Variant(int32_t{1}),
       Variant(int16_t{1})},
      {"option 0", [] { return MakeOption(0); }, u"Value", Variant(int16_t{0}), Variant(false)},
      {"option -1", [] { return MakeOption(0); }, u"Value", Variant(-1), Variant(true)},
      {"option text", [] { return MakeOption(0); }, u"Value", Variant(u"true"), Variant(true)},
      {"picture Null", [] { return MakePictureBox(u"p"); }, u"Picture", Variant::Null(),
       Variant::Null()},
      {"uservalue Null", [] { return MakeCustomControl(u"u"); }, u"uservalue", Variant::Null(),
       Variant::Null()},
      {"zebValue empty text", [] { return MakeCustomControl(u"u"); }, u"zebValue", Variant(u""),
       Variant(u"")},
      {"PercentMode", [] { return MakeCustomControl(u"u"); }, u"PercentMode", Variant(int16_t{1}),
       Variant(int16_t{1})},
      {"Enabled from a number", [] { return MakeTextBox(u"t"); }, u"Enabled", Variant(0),
       Variant(false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto control = c.make();
    control->Put(c.member, c.value);
    EXPECT_EQ(control->Get(c.member), c.stored);
  }
}

TEST(PropertyControl, AControlAssignedAsAValueGivesItsDefaultMember) {
  auto source = MakeTextBox(u"txtA");
  source->Put(u"Text", Variant(u"from A"));
  auto label = MakeLabel(u"lbl");
  label->Put(u"Caption", Variant(source));
  EXPECT_EQ(label->Get(u"Caption"), Variant(u"from A"));
  // A picture box's default member is an object, which has no text; an empty
  // one is Null.
  auto pictureBox = MakePictureBox(u"p");
  EXPECT_EQ(FailureOf([&] { label->Put(u"Caption", Variant(pictureBox)); }), err::InvalidUseOfNull);
  pictureBox->PutRef(u"Picture", Variant(std::make_shared<Picture>()));
  EXPECT_EQ(FailureOf([&] { label->Put(u"Caption", Variant(pictureBox)); }), err::TypeMismatch);
  EXPECT_EQ(label->Get(u"Caption"), Variant(u"from A"));
}

TEST(PropertyControl, PictureTakesAReferenceAndNull) {
  auto box = MakePictureBox(u"pic");
  EXPECT_TRUE(box->Get(u"Picture").IsNull());
  auto picture = std::make_shared<Picture>();
  box->PutRef(u"Picture", Variant(picture));
  EXPECT_EQ(box->Get(u"Picture").AsObject(), picture);
  box->Put(u"Picture", Variant::Null());
  EXPECT_TRUE(box->Get(u"Picture").IsNull());
  box->PutRef(u"picture", Variant(picture));
  box->PutRef(u"Picture", Variant::Null());
  EXPECT_TRUE(box->GetDefault().IsNull());
}

TEST(PropertyControl, MaxLengthCutsTypingNotAssignment) {
  auto box = MakeTextBox(u"txt");
  box->Put(u"MaxLength", Variant(int16_t{3}));
  box->Put(u"Text", Variant(u"abcdef"));
  EXPECT_EQ(box->Get(u"Text"), Variant(u"abcdef"));
  controls::TypeText(*box, u"abcdef");
  EXPECT_EQ(box->Get(u"Text"), Variant(u"abc"));
  controls::TypeText(*box, u"ab\U00020000c");  // the pair would be cut in half
  EXPECT_EQ(box->Get(u"Text"), Variant(u"ab"));
  box->Put(u"MaxLength", Variant(0));
  controls::TypeText(*box, u"abcdef");
  EXPECT_EQ(box->Get(u"Text"), Variant(u"abcdef"));
  auto label = MakeLabel(u"lbl");  // no MaxLength, no Text
  EXPECT_EQ(FailureOf([&] { controls::TypeText(*label, u"x"); }), err::MemberNotFound);
}

TEST(ListControls, ClearEmptiesTheListTextOnlyOfAListBox) {
  struct Case {
    const char* what;
    Factory make;
    std::u16string textAfterClear;
  };
  const std::vector<Case> cases = {
      {"list box", [] { return MakeListBox(u"lst"); }, u""},
      {"combo box", [] { return MakeComboBox(u"cbo"); }, u"b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto list = ListWith(c.make(), {u"a", u"b", u"c"});
    list->Put(u"ListIndex", Variant(1));
    EXPECT_EQ(list->Get(u"Text"), Variant(u"b"));
    EXPECT_EQ(list->Call(u"Clear", {}), Variant());
    EXPECT_EQ(list->Get(u"ListCount"), Variant(int32_t{0}));
    EXPECT_EQ(list->Get(u"ListIndex"), Variant(int32_t{-1}));
    EXPECT_EQ(list->Get(u"Text"), Variant(c.textAfterClear));
    EXPECT_TRUE(controls::ListItems(*list).empty());
  }
}

TEST(ListControls, AddItemListIndexAndTextWorkTogether) {
  for (auto make :
       std::vector<Factory>{[] { return MakeListBox(u"l"); }, [] { return MakeComboBox(u"c"); }}) {
    auto list = make();
    SCOPED_TRACE(U8(list->TypeName()));
    list->Call(u"AddItem", {Variant(u"b")});
    list->Call(u"AddItem", {Variant(3.5)});               // text form
    list->Call(u"AddItem", {Variant(u"a"), Variant(0)});  // before the first
    list->Call(u"AddItem", {Variant(u"z"), Variant()});   // omitted position: at the end
    EXPECT_EQ(controls::ListItems(*list), (std::vector<std::u16string>{u"a", u"b", u"3.5", u"z"}));
    EXPECT_EQ(list->Get(u"ListIndex"), Variant(int32_t{-1}));

    list->Put(u"ListIndex", Variant(2.5));  // halves to even: 2
    EXPECT_EQ(list->Get(u"Text"), Variant(u"3.5"));
    list->Call(u"AddItem", {Variant(u"first"), Variant(0)});  // selection follows its item
    EXPECT_EQ(list->Get(u"ListIndex"), Variant(int32_t{3}));
    EXPECT_EQ(list->Get(u"Text"), Variant(u"3.5"));
    list->Call(u"RemoveItem", {Variant(0)});
    EXPECT_EQ(list->Get(u"ListIndex"), Variant(int32_t{2}));
    list->Call(u"AddItem", {Variant(u"gone")});
    list->Put(u"ListIndex", Variant(4));
    list->Call(u"RemoveItem", {Variant(4)});  // removing the selected item selects none
    EXPECT_EQ(list->Get(u"ListIndex"), Variant(int32_t{-1}));

    list->Put(u"Text", Variant(u"B"));  // no exact item: case-insensitive match
    EXPECT_EQ(list->Get(u"ListIndex"), Variant(int32_t{1}));
    list->Put(u"ListIndex", Variant(-1));
    EXPECT_EQ(list->Get(u"Text"), Variant(u""));
    EXPECT_EQ(list->Call(u"List", {Variant(3)}), Variant(u"z"));

    const std::vector<std::pair<std::vector<Variant>, int32_t>> badCalls = {
        {{}, err::WrongArgumentCount},
        {{Variant(u"x"), Variant(0), Variant(0)}, err::WrongArgumentCount},
        {{Variant(u"x"), Variant(5)}, err::InvalidProcedureCall},
        {{Variant(u"x"), Variant(-1)}, err::InvalidProcedureCall},
        {{Variant::Null()}, err::InvalidUseOfNull},
    };
    for (const auto& call : badCalls) {
      EXPECT_EQ(FailureOf([&] { list->Call(u"AddItem", call.first); }), call.second);
    }
    EXPECT_EQ(list->Get(u"ListCount"), Variant(int32_t{4}));
    EXPECT_EQ(FailureOf([&] { list->Call(u"List", {Variant(4)}); }),
              err::InvalidPropertyArrayIndex);
    EXPECT_EQ(FailureOf([&] { list->Call(u"RemoveItem", {Variant(4)}); }),
              err::InvalidProcedureCall);
    EXPECT_EQ(FailureOf([&] { list->Call(u"Clear", {Variant(1)}); }), err::WrongArgumentCount);
  }
}

TEST(ListControls, TextPrefersTheExactItem) {
  for (auto make :
       std::vector<Factory>{[] { return MakeListBox(u"l"); }, [] { return MakeComboBox(u"c"); }}) {
    auto list = ListWith(make(), {u"abc", u"ABC"});
    list->Put(u"Text", Variant(u"ABC"));
    EXPECT_EQ(list->Get(u"ListIndex"), Variant(int32_t{1}));
    list->Put(u"Text", Variant(u"Abc"));
    EXPECT_EQ(list->Get(u"ListIndex"), Variant(int32_t{0}));
  }
}

TEST(ListControls, ListBoxTextSelectsComboBoxTextIsFree) {
  auto list = ListWith(MakeListBox(u"lst"), {u"a", u"b"});
  list->Put(u"Text", Variant(u"b"));
  EXPECT_EQ(list->Get(u"ListIndex"), Variant(int32_t{1}));
  list->Put(u"Text", Variant(u""));  // no empty item: nothing selected
  EXPECT_EQ(list->Get(u"ListIndex"), Variant(int32_t{-1}));

  auto combo = ListWith(MakeComboBox(u"cbo"), {u"a", u"b"});
  combo->Put(u"ListIndex", Variant(0));
  EXPECT_EQ(combo->Get(u"Text"), Variant(u"a"));
  combo->Put(u"Text", Variant(u"typed"));
  EXPECT_EQ(combo->Get(u"Text"), Variant(u"typed"));
  EXPECT_EQ(combo->Get(u"ListIndex"), Variant(int32_t{-1}));
  combo->Put(u"Text", Variant(u"b"));
  EXPECT_EQ(combo->Get(u"ListIndex"), Variant(int32_t{1}));
  combo->Call(u"AddItem", {Variant(u"c")});  // the edit text stays
  EXPECT_EQ(combo->Get(u"Text"), Variant(u"b"));
  combo->Put(u"ListIndex", Variant(-1));
  EXPECT_EQ(combo->Get(u"Text"), Variant(u""));
}

TEST(OptionButtons, AGroupSharesItsNameAndSelectsOneMember) {
  auto group = OptionGroup::Make(u"optKind");
  HandleSource handles;
  std::vector<PropertyControlRef> buttons;
  for (int16_t i = 0; i < 3; ++i) {
    buttons.push_back(controls::MakeOptionButton(group, i, {&handles}));
  }
  for (int16_t i = 0; i < 3; ++i) {
    EXPECT_EQ(buttons[i]->Get(u"Name"), Variant(u"optKind"));
    EXPECT_EQ(buttons[i]->Get(u"Index"), Variant(i));
    EXPECT_EQ(buttons[i]->Get(u"Value"), Variant(false));
  }
  buttons[2]->Put(u"Value", Variant(true));
  buttons[0]->Put(u"Value", Variant(false));  // False switches nothing else
  EXPECT_EQ(buttons[2]->Get(u"Value"), Variant(true));
  buttons[1]->PutDefault(Variant(int32_t{1}));
  EXPECT_EQ(buttons[0]->Get(u"Value"), Variant(false));
  EXPECT_EQ(buttons[1]->Get(u"Value"), Variant(true));
  EXPECT_EQ(buttons[2]->Get(u"Value"), Variant(false));
  EXPECT_EQ(group->Buttons().size(), 3u);

  EXPECT_EQ(FailureOf([&] { controls::MakeOptionButton(group, 1); }), err::InvalidProcedureCall);
  EXPECT_EQ(FailureOf([&] { controls::MakeOptionButton(group, -1); }), err::InvalidProcedureCall);
  buttons.pop_back();  // a destroyed button leaves the group; its index is free again
  EXPECT_EQ(group->Buttons().size(), 2u);
  EXPECT_NE(controls::MakeOptionButton(group, 2), nullptr);
}

// A control of the host's own making, built from a member table.
PropertyControlRef MakeGauge(HandleSource* handles) {
  std::vector<PropertyDefinition> table = {
      PropertyDefinition(u"Level", PropertyKind::Integer, int16_t{0}).Range(0, 100),
      PropertyDefinition(u"Percent", PropertyKind::Text)
          .ReadOnly()
          .OnGet([](PropertyControl& self) -> Variant {
            return self.StoredValue(u"Level").ToText() + u"%";
          }),
      PropertyDefinition(u"Secret", PropertyKind::Any).WriteOnly(),
      PropertyDefinition(u"Label", PropertyKind::Text, u"").OnPut([](PropertyControl&, Variant& v) {
        v = Variant(u"[" + v.Text() + u"]");
      }),
  };
  PropertyControl::Builder b(u"Gauge");
  for (auto& definition : table) b.Property(definition);
  b.Method(u"Bump", [](PropertyControl& self, const std::vector<Variant>& args) -> Variant {
    if (args.size() != 1) throw Failure(err::WrongArgumentCount, u"Gauge", u"Bump takes one step");
    self.Put(u"Level", Variant(self.StoredValue(u"Level").ToLong() + args[0].ToLong()));
    return self.Get(u"Level");
  });
  return b.Default(u"level").Window(handles).Build();
}

TEST(PropertyControl, AHostBuildsItsOwnControlFromAMemberTable) {
  HandleSource handles(500);
  auto gauge = MakeGauge(&handles);
  EXPECT_EQ(gauge->TypeName(), u"Gauge");
  EXPECT_EQ(gauge->Get(u"hWnd"), Variant(int64_t{500}));
  gauge->PutDefault(Variant(40));
  EXPECT_EQ(gauge->Get(u"percent"), Variant(u"40%"));
  EXPECT_EQ(gauge->Call(u"bump", {Variant(2)}), Variant(int16_t{42}));
  EXPECT_EQ(FailureOf([&] { gauge->Call(u"Bump", {Variant(59)}); }), err::InvalidPropertyValue);
  EXPECT_EQ(gauge->GetDefault(), Variant(int16_t{42}));
  EXPECT_EQ(FailureOf([&] { gauge->Put(u"Percent", Variant(u"1")); }), err::PropertyReadOnly);
  gauge->Put(u"Secret", Variant(7));
  EXPECT_EQ(FailureOf([&] { gauge->Get(u"Secret"); }), err::MemberNotFound);
  EXPECT_EQ(gauge->StoredValue(u"Secret"), Variant(7));
  gauge->Put(u"Label", Variant(1));
  EXPECT_EQ(gauge->Get(u"Label"), Variant(u"[1]"));
  EXPECT_TRUE(gauge->HasMethod(u"BUMP"));
  EXPECT_FALSE(gauge->HasProperty(u"Bump"));

  // A control without a default member.
  auto bare = PropertyControl::Builder(u"Bare").Build();
  EXPECT_EQ(FailureOf([&] { bare->GetDefault(); }), err::MemberNotFound);
  EXPECT_EQ(FailureOf([&] { bare->PutDefault(Variant(1)); }), err::MemberNotFound);
}

TEST(PropertyControl, BuilderRefusesABadTable) {
  auto prop = [](const char16_t* name) { return PropertyDefinition(name, PropertyKind::Any); };
  struct Case {
    const char* what;
    std::function<void()> build;
  };
  const std::vector<Case> cases = {
      {"same name twice",
       [&] { PropertyControl::Builder(u"X").Property(prop(u"a")).Property(prop(u"A")).Build(); }},
      {"property and method",
       [&] {
         PropertyControl::Builder(u"X")
             .Property(prop(u"Go"))
             .Method(u"go", [](auto&, auto&) { return Variant(); })
             .Build();
       }},
      {"own hWnd and a window",
       [&] { PropertyControl::Builder(u"X").Property(prop(u"HWND")).Window().Build(); }},
      {"default not a property",
       [&] {
         PropertyControl::Builder(u"X")
             .Method(u"Go", [](auto&, auto&) { return Variant(); })
             .Default(u"Go")
             .Build();
       }},
      {"method without body",
       [&] { PropertyControl::Builder(u"X").Method(u"Go", nullptr).Build(); }},
      {"no name", [&] { PropertyControl::Builder(u"X").Property(prop(u"")).Build(); }},
  };
  for (const auto& c : cases) EXPECT_EQ(FailureOf(c.build), err::InvalidProcedureCall) << c.what;
}

TEST(PropertyControl, IdentityIsTheObjectAndHandlesDiffer) {
  auto a = MakeTextBox(u"txt");
  auto b = MakeTextBox(u"txt");
  a->Put(u"Text", Variant(u"same"));
  b->Put(u"Text", Variant(u"same"));
  EXPECT_NE(Variant(a), Variant(b));
  EXPECT_EQ(Variant(a), Variant(ControlRef(a)));
  EXPECT_NE(a->Get(u"hWnd"), b->Get(u"hWnd"));
  EXPECT_NE(a->Get(u"hWnd"), Variant(int64_t{0}));

  HandleSource handles;
  std::vector<Factory> windowed = {
      [&] { return MakeTextBox(u"t", {&handles}); },
      [&] { return MakePictureBox(u"p", {&handles}); },
      [&] { return MakeCheckBox(u"c", {&handles}); },
      [&] { return MakeListBox(u"l", {&handles}); },
      [&] { return MakeComboBox(u"c", {&handles}); },
      [&] { return MakeCustomControl(u"u", {&handles}); },
      [&] { return controls::MakeOptionButton(OptionGroup::Make(u"o"), 0, {&handles}); },
  };
  std::vector<Variant> seen;
  for (const auto& make : windowed) {
    auto control = make();
    const Variant handle = control->Get(u"hWnd");
    EXPECT_EQ(handle.Type(), VarType::LongLong);
    EXPECT_NE(handle, Variant(int64_t{0}));
    for (const auto& other : seen) EXPECT_NE(handle, other);
    seen.push_back(handle);
  }
  EXPECT_EQ(seen.front(), Variant(int64_t{0x10010}));
}

TEST(PropertyControl, HandleSourceNeverGivesZero) {
  HandleSource handles(-1);
  EXPECT_EQ(handles.Next(), -1);
  EXPECT_EQ(handles.Next(), 1);
  EXPECT_EQ(HandleSource(0).Next(), 1);
}

}  // namespace
}  // namespace sqldb
