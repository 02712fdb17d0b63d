// Prefilling the bound controls with the columns' defaults for a new row.
#include "binding/type_sets.h"
#include "core/error_codes.h"
#include "core/text.h"
#include "sqldb/clsSQLDB.h"

namespace sqldb {
namespace {

// Positions in a default's text are 16-bit, as the platform counts them.
constexpr size_t kMaxDefaultLength = 32767;

// A default's text for a text member. A column declared "Default Null"
// defaults to no value, which a text box shows as the empty text (its Null
// has no text form, and failing there would leave the controls after it
// holding the previous row's values).
std::u16string DefaultText(const Variant& d, const Settings& settings) {
  if (d.IsNull()) return {};
  return d.ToText(settings);
}

}  // namespace

std::u16string clsSQLDB::StripDefault(const std::u16string& sDefault,
                                      const std::u16string& sQuote) {
  if (sDefault.size() > kMaxDefaultLength) {
    throw Failure(err::Overflow, u"sqldb.clsSQLDB",
                  u"Overflow (a default longer than 32767 characters)");
  }
  const size_t p = text::FindIgnoreCase(sDefault, sQuote);
  if (p == std::u16string::npos) return sDefault;
  std::u16string s = sDefault.substr(p + 1);
  const size_t q = text::FindIgnoreCase(s, sQuote);
  if (q != std::u16string::npos) s.resize(q);
  return s;
}

bool clsSQLDB::SetDefaultValue() {
  // Until the first binding whose column has a default, failures reach the
  // caller; from there on they are recorded under code 134.
  bool armed = false;
  int32_t i = 0;
  try {
    for (; i < iBoundCount; ++i) {
      const int16_t k = iBoundType[static_cast<size_t>(i)];
      Control& c = BoundControl(i);
      const Field f = Current().GetField(Variant(sBoundField[static_cast<size_t>(i)]));
      Variant d;
      try {
        d = f.GetProperties().Item(Variant(u"Default")).Value();
      } catch (const Failure& failure) {
        // The table's defaults could not be read (its description under a
        // lock, without its connection): no control gets a type's default
        // in place of a declared one, which Add would store. Tried again on
        // the next call.
        RememberShown();
        SetError(kFailed, DescriptionOf(failure), failure);
        return false;
      }
      if (d.IsEmpty()) {
        // No constant default (none declared, or an expression such as
        // CURRENT_TIMESTAMP or nextval): the type's own default.
        const DataTypeEnum type = f.Type();
        if (detail::IsZeroType(type)) {
          c.PutDefault(Variant(int16_t{0}));
        } else if (type == adDate) {
          c.PutDefault(Variant(DateValue{settings_.Today()}));
        } else if (type == adBoolean) {
          // True; a check box (kind 6) takes it as checked, 1, as it
          // refuses True itself.
          c.Put(u"Value", k == 6 ? Variant(int32_t{1}) : Variant(true));
        } else {
          c.PutDefault(Variant(u""));
        }
        continue;
      }
      armed = true;
      switch (k) {
        case 0:
        case 4:
          c.Put(u"Value", d);
          break;
        case 1:
          c.Put(u"Text", Variant(StripDefault(DefaultText(d, settings_), u"\"")));
          break;
        case 2:
          c.Put(u"Caption", Variant(StripDefault(DefaultText(d, settings_), u"\"")));
          break;
        case 3:
          c.Put(u"Picture", d);
          break;
        case 5:
          c.Put(u"PercentMode", Variant(int16_t{1}));
          c.Put(u"uservalue", d);
          break;
        case 6:
          c.Put(u"Value", Variant(int32_t{!d.IsNull() && d.ToBoolean() ? 1 : 0}));
          break;
        case 7: {
          const int16_t index = c.Get(u"Index").ToInteger();
          // A text default is read as a number; one that is not is a failure.
          const bool selected =
              !d.IsNull() && (d.IsText() ? Variant(d.ToDouble()) : d).ToDouble() == index;
          c.Put(u"Value", Variant(selected));
          break;
        }
        // A Null default selects no item.
        case 8:
          c.Put(u"ListIndex", Variant(d.IsNull() ? int32_t{-1} : d.ToLong()));
          break;
        case 9:
          c.Put(u"zebValue", d);
          break;
        default:
          break;
      }
    }
  } catch (const Failure& failure) {
    // What the controls hold now is what the object put there, also when it
    // stopped half-way: none of it was typed by the user.
    RememberShown();
    if (!armed) throw;
    std::u16string name;
    try {
      name = BoundControl(i).Get(u"Name").ToText(settings_);
    } catch (const Failure&) {
    }
    SetError(kDefaultNotSet, DefaultNotSetMessage(name), failure);
    return false;
  }
  RememberShown();
  RecoverState();
  return true;
}

}  // namespace sqldb
