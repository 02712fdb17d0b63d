// The controls of a business form, built from member tables.
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/controls/control_values.h"
#include "sqldb/property_control.h"

namespace sqldb::controls {

namespace {

using controls_internal::ControlFailure;
using controls_internal::LongOf;
using controls_internal::SameName;
using controls_internal::TextOf;

PropertyDefinition NameSpec(std::u16string name) {
  return PropertyDefinition(u"Name", PropertyKind::Text, std::move(name)).ReadOnly();
}

PropertyDefinition TextSpec(std::u16string name) {
  return PropertyDefinition(std::move(name), PropertyKind::Text, u"");
}

PropertyDefinition BooleanSpec(std::u16string name, bool initial) {
  return PropertyDefinition(std::move(name), PropertyKind::Boolean, initial);
}

PropertyControl::Builder Start(std::u16string typeName, const ControlOptions& options) {
  PropertyControl::Builder b(std::move(typeName));
  b.Options(options);
  return b;
}

void RequireArgs(const std::vector<Variant>& args, size_t least, size_t most) {
  if (args.size() < least || args.size() > most) {
    throw ControlFailure(err::WrongArgumentCount,
                         u"Wrong number of arguments or invalid property assignment");
  }
}

// Items and selection of a list box or combo box. The hooks of one control
// share it; it refers to nothing, so no cycle keeps the control alive.
struct ListState {
  explicit ListState(bool combo) : combo(combo) {}
  const bool combo;
  std::vector<std::u16string> items;
  int32_t index = -1;
  std::u16string edit;  // combo box only

  // The first item equal to text, exactly, else without regard to ASCII case.
  int32_t Find(std::u16string_view text) const {
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] == text) return static_cast<int32_t>(i);
    }
    for (size_t i = 0; i < items.size(); ++i) {
      if (SameName(items[i], text)) return static_cast<int32_t>(i);
    }
    return -1;
  }
  int32_t Count() const { return static_cast<int32_t>(items.size()); }
};

PropertyControlRef MakeList(std::u16string typeName, std::u16string name,
                            const ControlOptions& options, bool combo) {
  auto state = std::make_shared<ListState>(combo);
  auto b = Start(std::move(typeName), options);
  b.Property(PropertyDefinition(u"Text", PropertyKind::Text, u"")
                 .OnGet([state](PropertyControl&) -> Variant {
                   if (state->combo) return state->edit;
                   return state->index >= 0 ? state->items[static_cast<size_t>(state->index)]
                                            : std::u16string();
                 })
                 .OnPut([state](PropertyControl&, Variant& value) {
                   const std::u16string& text = value.Text();
                   const int32_t found = state->Find(text);
                   if (state->combo) {
                     state->edit = text;
                     state->index = found;
                     return;
                   }
                   if (found < 0 && !text.empty()) {
                     throw ControlFailure(err::InvalidPropertyValue, u"Invalid property value");
                   }
                   state->index = found;
                 }));
  b.Property(PropertyDefinition(u"ListIndex", PropertyKind::Long, int32_t{-1})
                 .Range(-1, std::nullopt)
                 .OnGet([state](PropertyControl&) -> Variant { return state->index; })
                 .OnPut([state](PropertyControl&, Variant& value) {
                   const int32_t i = value.ToLong();
                   if (i >= state->Count()) {
                     throw ControlFailure(err::InvalidPropertyValue, u"Invalid property value");
                   }
                   state->index = i;
                   if (state->combo) {
                     state->edit = i >= 0 ? state->items[static_cast<size_t>(i)] : std::u16string();
                   }
                 }));
  b.Property(PropertyDefinition(u"ListCount", PropertyKind::Long, int32_t{0})
                 .ReadOnly()
                 .OnGet([state](PropertyControl&) -> Variant { return state->Count(); }));
  b.Property(NameSpec(std::move(name)));
  b.Property(BooleanSpec(u"Enabled", true));
  b.Property(BooleanSpec(u"Visible", true));
  b.Default(u"Text");
  b.Window(options.handles);

  b.Method(u"Clear", [state](PropertyControl&, const std::vector<Variant>& args) -> Variant {
    RequireArgs(args, 0, 0);
    state->items.clear();
    state->index = -1;  // a combo box keeps its edit text
    return {};
  });
  b.Method(u"AddItem", [state](PropertyControl& self, const std::vector<Variant>& args) -> Variant {
    RequireArgs(args, 1, 2);
    std::u16string text = TextOf(args[0], self.TextSettings());
    int32_t at = state->Count();
    if (args.size() == 2 && !args[1].IsEmpty()) {
      at = LongOf(args[1]);
      if (at < 0 || at > state->Count()) {
        throw ControlFailure(err::InvalidProcedureCall, u"Invalid procedure call or argument");
      }
    }
    state->items.insert(state->items.begin() + at, std::move(text));
    if (state->index >= at) ++state->index;  // the selected item stays selected
    return {};
  });
  b.Method(u"RemoveItem", [state](PropertyControl&, const std::vector<Variant>& args) -> Variant {
    RequireArgs(args, 1, 1);
    const int32_t at = LongOf(args[0]);
    if (at < 0 || at >= state->Count()) {
      throw ControlFailure(err::InvalidProcedureCall, u"Invalid procedure call or argument");
    }
    state->items.erase(state->items.begin() + at);
    if (state->index == at) {
      state->index = -1;
    } else if (state->index > at) {
      --state->index;
    }
    return {};
  });
  b.Method(u"List", [state](PropertyControl&, const std::vector<Variant>& args) -> Variant {
    RequireArgs(args, 1, 1);
    const int32_t at = LongOf(args[0]);
    if (at < 0 || at >= state->Count()) {
      throw ControlFailure(err::InvalidPropertyArrayIndex, u"Invalid property array index");
    }
    return state->items[static_cast<size_t>(at)];
  });
  return b.Build();
}

}  // namespace

PropertyControlRef MakeTextBox(std::u16string name, const ControlOptions& options) {
  return Start(u"TextBox", options)
      .Property(TextSpec(u"Text"))
      .Property(
          PropertyDefinition(u"MaxLength", PropertyKind::Long, int32_t{0}).Range(0, std::nullopt))
      .Property(NameSpec(std::move(name)))
      .Property(BooleanSpec(u"Enabled", true))
      .Property(BooleanSpec(u"Visible", true))
      .Default(u"Text")
      .Window(options.handles)
      .Build();
}

PropertyControlRef MakeLabel(std::u16string name, const ControlOptions& options) {
  return Start(u"Label", options)
      .Property(TextSpec(u"Caption"))
      .Property(NameSpec(std::move(name)))
      .Property(BooleanSpec(u"Enabled", true))
      .Property(BooleanSpec(u"Visible", true))
      .Default(u"Caption")
      .Build();
}

PropertyControlRef MakePictureBox(std::u16string name, const ControlOptions& options) {
  return Start(u"PictureBox", options)
      .Property(PropertyDefinition(u"Picture", PropertyKind::Object, Variant::Null()))
      .Property(NameSpec(std::move(name)))
      .Property(BooleanSpec(u"Enabled", true))
      .Property(BooleanSpec(u"Visible", true))
      .Default(u"Picture")
      .Window(options.handles)
      .Build();
}

PropertyControlRef MakeCheckBox(std::u16string name, const ControlOptions& options) {
  return Start(u"CheckBox", options)
      .Property(PropertyDefinition(u"Value", PropertyKind::Integer, int16_t{0}).Range(0, 2))
      .Property(TextSpec(u"Caption"))
      .Property(NameSpec(std::move(name)))
      .Property(BooleanSpec(u"Enabled", true))
      .Property(BooleanSpec(u"Visible", true))
      .Default(u"Value")
      .Window(options.handles)
      .Build();
}

std::shared_ptr<OptionGroup> OptionGroup::Make(std::u16string name) {
  return std::make_shared<OptionGroup>(std::move(name));
}

std::vector<PropertyControlRef> OptionGroup::Buttons() const {
  std::vector<PropertyControlRef> live;
  for (const auto& weak : buttons_) {
    if (auto b = weak.lock()) live.push_back(std::move(b));
  }
  return live;
}

PropertyControlRef MakeOptionButton(const std::shared_ptr<OptionGroup>& group, int16_t index,
                                    const ControlOptions& options) {
  if (!group) throw ControlFailure(err::InvalidProcedureCall, u"An option button needs a group");
  if (index < 0) {
    throw ControlFailure(err::InvalidProcedureCall, u"An option button's index cannot be negative");
  }
  for (const auto& other : group->Buttons()) {
    if (other->StoredValue(u"Index") == Variant(index)) {
      throw ControlFailure(err::InvalidProcedureCall, u"Group " + group->Name() +
                                                          u" already has a button with index " +
                                                          Variant(index).ToText());
    }
  }
  // A button keeps its group alive; the group holds its buttons weakly, so
  // there is no cycle.
  auto button = Start(u"OptionButton", options)
                    .Property(PropertyDefinition(u"Value", PropertyKind::Boolean, false)
                                  .OnPut([group](PropertyControl& self, Variant& value) {
                                    if (!value.ToBoolean()) return;
                                    for (const auto& other : group->Buttons()) {
                                      if (other.get() != &self) other->SetValue(u"Value", false);
                                    }
                                  }))
                    .Property(PropertyDefinition(u"Index", PropertyKind::Integer, index).ReadOnly())
                    .Property(TextSpec(u"Caption"))
                    .Property(NameSpec(group->Name()))
                    .Property(BooleanSpec(u"Enabled", true))
                    .Property(BooleanSpec(u"Visible", true))
                    .Default(u"Value")
                    .Window(options.handles)
                    .Build();
  auto& buttons = group->buttons_;
  buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                               [](const std::weak_ptr<PropertyControl>& w) { return w.expired(); }),
                buttons.end());
  buttons.push_back(button);
  return button;
}

PropertyControlRef MakeListBox(std::u16string name, const ControlOptions& options) {
  return MakeList(u"ListBox", std::move(name), options, false);
}

PropertyControlRef MakeComboBox(std::u16string name, const ControlOptions& options) {
  return MakeList(u"ComboBox", std::move(name), options, true);
}

PropertyControlRef MakeCustomControl(std::u16string name, const ControlOptions& options) {
  return Start(u"CustomControl", options)
      .Property(PropertyDefinition(u"uservalue", PropertyKind::Any))
      .Property(PropertyDefinition(u"zebValue", PropertyKind::Any))
      .Property(PropertyDefinition(u"PercentMode", PropertyKind::Integer, int16_t{0}))
      .Property(NameSpec(std::move(name)))
      .Property(BooleanSpec(u"Enabled", true))
      .Property(BooleanSpec(u"Visible", true))
      .Default(u"uservalue")
      .Window(options.handles)
      .Build();
}

std::vector<std::u16string> ListItems(Control& control) {
  const int32_t count = LongOf(control.Get(u"ListCount"));
  std::vector<std::u16string> items;
  items.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t i = 0; i < count; ++i) {
    items.push_back(TextOf(control.Call(u"List", {Variant(i)}), DefaultSettings()));
  }
  return items;
}

void TypeText(Control& control, std::u16string_view typed) {
  int32_t limit = 0;
  try {
    limit = LongOf(control.Get(u"MaxLength"));
  } catch (const Failure& f) {
    if (f.Number() != err::MemberNotFound) throw;
  }
  std::u16string text(typed);
  if (limit > 0 && text.size() > static_cast<size_t>(limit)) {
    size_t keep = static_cast<size_t>(limit);
    if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;  // half a pair
    text.resize(keep);
  }
  control.Put(u"Text", Variant(std::move(text)));
}

}  // namespace sqldb::controls
