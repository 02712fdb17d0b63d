// PropertyControl: a headless control built from a table of members.
//
// Tests, services without a screen and scripts use it where a form would use a
// widget. A control is a list of properties and methods:
//  - a property has a name, a stored Variant, a kind that says how an assigned
//    value is converted (PropertyKind), an access rule and optional hooks;
//  - a method is a callable taking the call's arguments;
//  - one property may be the default member.
// Names match without regard to ASCII letter case. Failures carry the source
// u"sqldb.Control" (conversion failures keep their number and description).
//
// The presets in sqldb::controls build the controls of a business form the
// same way; a host builds its own with PropertyControl::Builder:
//
//   auto c = PropertyControl::Builder(u"Gauge")
//                .Property(PropertyDefinition(u"Level", PropertyKind::Integer, int16_t{0})
//                              .Range(0, 100))
//                .Default(u"Level")
//                .Window()
//                .Build();
//
// Everything here can be honoured by a Qt widget (QLineEdit, QLabel,
// QCheckBox, QRadioButton, QComboBox, QListWidget): a property is a value that
// is read and written, a method is a call with a few variant arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sqldb/control.h"
#include "sqldb/export.h"
#include "sqldb/settings.h"
#include "sqldb/variant.h"

namespace sqldb {

// How a property converts the value assigned to it before storing it. An
// object assigned to a Text, Integer, Long or Boolean property stands for its
// default member, as late binding evaluates it (a control gives GetDefault());
// another object, or a default member that is an object, is failure 13.
enum class PropertyKind {
  Text,     // the value's text form (Variant::ToText); Null is failure 94
  Integer,  // 16-bit integer (Variant::ToInteger): 13, 94 or 6 on failure
  Long,     // 32-bit integer (Variant::ToLong)
  Boolean,  // Variant::ToBoolean, stored as a Boolean
  Any,      // stored unchanged, objects included
  Object,   // an object reference or Null; anything else is failure 13
};

enum class PropertyAccess {
  ReadWrite,
  ReadOnly,   // Put and PutRef fail with 383
  WriteOnly,  // Get fails with 438, as for a member the control lacks
};

class PropertyControl;

// Hooks. A getter replaces the stored value on reads (ListCount, the Text of a
// list box). A put hook runs after conversion and range check, before the
// value is stored: it may change the value, refuse it by throwing a Failure,
// or update other members through PropertyControl::SetValue.
using PropertyGetter = std::function<Variant(PropertyControl& self)>;
using PropertyPutHook = std::function<void(PropertyControl& self, Variant& value)>;
using MethodCall = std::function<Variant(PropertyControl& self, const std::vector<Variant>& args)>;

// One property of a control's member table. The setters chain, so a table
// reads as one line per property:
//   PropertyDefinition(u"MaxLength", PropertyKind::Long, int32_t{0}).Range(0, {})
struct PropertyDefinition {
  PropertyDefinition() = default;
  PropertyDefinition(std::u16string name, PropertyKind kind, Variant initial = {})
      : name(std::move(name)), kind(kind), initial(std::move(initial)) {}

  PropertyDefinition& ReadOnly() {
    access = PropertyAccess::ReadOnly;
    return *this;
  }
  PropertyDefinition& WriteOnly() {
    access = PropertyAccess::WriteOnly;
    return *this;
  }
  PropertyDefinition& Range(std::optional<int32_t> lowest, std::optional<int32_t> highest) {
    min = lowest;
    max = highest;
    return *this;
  }
  PropertyDefinition& OnGet(PropertyGetter hook) {
    get = std::move(hook);
    return *this;
  }
  PropertyDefinition& OnPut(PropertyPutHook hook) {
    put = std::move(hook);
    return *this;
  }

  std::u16string name;
  PropertyKind kind = PropertyKind::Any;
  Variant initial;  // stored as given, not converted
  PropertyAccess access = PropertyAccess::ReadWrite;
  // Allowed range of an Integer or Long property; outside it is failure 380.
  std::optional<int32_t> min;
  std::optional<int32_t> max;
  PropertyGetter get;
  PropertyPutHook put;
};

struct MethodDefinition {
  std::u16string name;
  MethodCall call;
};

// Hands out window handles: non-zero, distinct for every control made from
// one source. One source per form keeps handles deterministic in tests;
// controls made without a source take a handle derived from their address.
class HandleSource {
 public:
  explicit HandleSource(int64_t first = 0x10010) : next_(first == 0 ? 1 : first) {}
  int64_t Next() {
    const int64_t handle = next_;
    next_ += 1;
    if (next_ == 0) next_ = 1;
    return handle;
  }

 private:
  int64_t next_;
};

// What a factory needs besides the control's own arguments. Both are used only
// while the control is made: the settings are copied, the handle source is
// asked for one handle.
struct ControlOptions {
  ControlOptions() = default;
  ControlOptions(HandleSource* handles, const Settings* settings = nullptr)
      : handles(handles), settings(settings) {}

  HandleSource* handles = nullptr;
  const Settings* settings = nullptr;  // date format for text forms; defaults when none
};

class SQLDB_API PropertyControl final : public Control {
 public:
  class Builder;

  // Control. PutRef is the assignment of Object and Any properties only (438
  // on any other) and takes an object or Null (13 otherwise). A Get, Put or
  // Call of a method name as a property, or of a property name as a method, is
  // 438.
  Variant Get(std::u16string_view member) override;
  bool Holds(std::u16string_view member, const Variant& value) override;
  void Put(std::u16string_view member, const Variant& value) override;
  void PutRef(std::u16string_view member, const Variant& object) override;
  Variant GetDefault() override;
  void PutDefault(const Variant& value) override;
  Variant Call(std::u16string_view method, const std::vector<Variant>& args) override;

  // The name given to the builder (u"TextBox", u"ListBox", ...).
  const std::u16string& TypeName() const noexcept { return typeName_; }
  bool HasProperty(std::u16string_view name) const noexcept;
  bool HasMethod(std::u16string_view name) const noexcept;

  // The stored value of a property, and storing one, without conversion,
  // access rule, range or hooks: for hooks, and for hosts and tests that act
  // as the user (clicking a check box, typing into a box). Failure 438 when
  // the property does not exist.
  const Variant& StoredValue(std::u16string_view name) const;
  void SetValue(std::u16string_view name, Variant value);

  // The settings text forms are made with.
  const Settings& TextSettings() const noexcept { return settings_; }

  struct Member {
    PropertyDefinition definition;
    Variant value;
  };
  // Use Builder::Build.
  PropertyControl(std::u16string typeName, std::vector<Member> properties,
                  std::vector<MethodDefinition> methods, int defaultIndex, Settings settings);

 private:
  Member* FindProperty(std::u16string_view name) noexcept;
  const Member* FindProperty(std::u16string_view name) const noexcept;
  Member& RequireProperty(std::u16string_view name);
  Variant Convert(const Member& member, const Variant& value) const;
  void Assign(Member& member, const Variant& value);

  std::u16string typeName_;
  std::vector<Member> properties_;
  std::vector<MethodDefinition> methods_;
  int defaultIndex_;  // -1 when the control has no default member
  Settings settings_;
  // The property found last: showing a row puts and then checks the same
  // member, so it is tried first. (A control is used from one thread.)
  mutable size_t lastFound_ = 0;
};
using PropertyControlRef = std::shared_ptr<PropertyControl>;

class SQLDB_API PropertyControl::Builder {
 public:
  explicit Builder(std::u16string typeName);

  // Adds a property or a method; a second member of the same name (in any
  // letter case) makes Build fail with 5.
  Builder& Property(PropertyDefinition definition);
  Builder& Method(std::u16string name, MethodCall call);
  // Makes the named property the default member.
  Builder& Default(std::u16string name);
  // Adds a read-only hWnd (a 64-bit integer) taken from the source, or derived
  // from the control's address when there is none.
  Builder& Window(HandleSource* handles = nullptr);
  Builder& Options(const ControlOptions& options);

  // Failure 5 for a duplicate member or a default member that is not a
  // property.
  PropertyControlRef Build() const;

 private:
  std::u16string typeName_;
  std::vector<PropertyDefinition> properties_;
  std::vector<MethodDefinition> methods_;
  std::u16string defaultName_;
  bool window_ = false;
  HandleSource* handles_ = nullptr;
  std::optional<Settings> settings_;
};

// Failure 438 for a member the control does not have.
[[noreturn]] SQLDB_API void ThrowMemberNotFound(std::u16string_view member);

namespace controls {

// Text box. Text (default member), MaxLength (32-bit, 0 = no limit, negative
// refused with 380), Name (read-only), Enabled, Visible, hWnd.
// Assigning Text stores the value's text form; Null is refused with 94.
// MaxLength limits what the user types (see TypeText), not what a program
// assigns: a longer Text put by a program is stored whole, as a desktop text
// box does. (A QLineEdit cuts such a text to its maxLength, so callers must not
// rely on a long text surviving either way.)
SQLDB_API PropertyControlRef MakeTextBox(std::u16string name, const ControlOptions& options = {});

// Label: Caption (default member, text; Null refused with 94), Name. A label
// has no window: reading or writing hWnd fails with 438.
SQLDB_API PropertyControlRef MakeLabel(std::u16string name, const ControlOptions& options = {});

// Picture box: Picture (default member) holds an object reference or Null
// (no picture). Put and PutRef both take an object or Null; any other value is
// refused with 13. Name, hWnd.
SQLDB_API PropertyControlRef MakePictureBox(std::u16string name, const ControlOptions& options = {});

// Check box: Value (default member, 16-bit) is 0 unchecked, 1 checked or
// 2 grayed; any other number is refused with 380. A Boolean converts to its
// number, so False gives 0 and True (-1) is refused, as a desktop check box
// refuses it. Caption, Name, hWnd.
SQLDB_API PropertyControlRef MakeCheckBox(std::u16string name, const ControlOptions& options = {});

// The option buttons of one group share its name (their Name) and differ by
// Index. Setting one button's Value to True sets the others of the group to
// False, as buttons in one container behave.
class SQLDB_API OptionGroup {
 public:
  static std::shared_ptr<OptionGroup> Make(std::u16string name);
  const std::u16string& Name() const noexcept { return name_; }
  // The live buttons of the group, in the order they were made.
  std::vector<PropertyControlRef> Buttons() const;

  explicit OptionGroup(std::u16string name) : name_(std::move(name)) {}

 private:
  friend SQLDB_API PropertyControlRef MakeOptionButton(const std::shared_ptr<OptionGroup>& group,
                                             int16_t index, const ControlOptions& options);
  std::u16string name_;
  std::vector<std::weak_ptr<PropertyControl>> buttons_;
};

// Option button: Value (default member, Boolean; a number converts as
// non-zero = True), Index (16-bit, read-only), Name (the group's, read-only),
// Caption, hWnd. Failure 5 when the group already has a live button with that
// index, or the index is negative.
SQLDB_API PropertyControlRef MakeOptionButton(const std::shared_ptr<OptionGroup>& group, int16_t index,
                                    const ControlOptions& options = {});

// List box. Methods: Clear (no items, no selection), AddItem(value [, index])
// (adds the value's text form at the end or before position index, 0 to
// ListCount, else failure 5; a selected item stays selected), RemoveItem(index)
// and List(index) (the item's text; 381 for a bad index). Properties:
// ListIndex (32-bit, -1 = no selection, 380 outside -1 .. ListCount - 1),
// ListCount (read-only), Text (default member: the selected item or the
// empty text), Name, hWnd.
// Writing Text selects the first item equal to it (exactly, else without
// regard to ASCII letter case); the empty text with no empty item clears the
// selection; a text without an item is refused with 380.
SQLDB_API PropertyControlRef MakeListBox(std::u16string name, const ControlOptions& options = {});

// Combo box: a list box with an edit text. Text is free: writing it sets the
// edit text and selects the matching item (as above) or none. Setting ListIndex
// shows that item in the edit text (-1 empties it). Clear removes the items
// and the selection but keeps the edit text.
SQLDB_API PropertyControlRef MakeComboBox(std::u16string name, const ControlOptions& options = {});

// A control of the host's own making: uservalue (default member) and zebValue
// hold any variant, PercentMode is a 16-bit integer; Name, hWnd.
SQLDB_API PropertyControlRef MakeCustomControl(std::u16string name, const ControlOptions& options = {});

// The items of a list control, read through ListCount and List(i), so it works
// on any Control that has them.
SQLDB_API std::vector<std::u16string> ListItems(Control& control);

// Replaces the Text of a control as a user typing does: cut to MaxLength when
// the control has one that is not 0 (without splitting a surrogate pair).
SQLDB_API void TypeText(Control& control, std::u16string_view typed);

}  // namespace controls
}  // namespace sqldb
