// Showing the current row in the bound controls, and reading one control
// back as text.
#include "binding/shown_values.h"
#include "binding/type_sets.h"
#include "core/error_codes.h"
#include "core/text.h"
#include "platform/recordset/field_lookup.h"
#include "sqldb/clsSQLDB.h"

#include <optional>

namespace sqldb {
namespace {
// True when text::Trim would leave nothing of `text` (without making the
// trimmed copy).
bool Blank(std::u16string_view text) {
  return text.find_first_not_of(u' ') == std::u16string_view::npos;
}

// What a binding of `kind` shows when it has nothing of the row to show: an
// empty field that the kind would otherwise leave alone, or a value that
// could not be shown. The member is a literal (ShownValues::Stage keeps
// it); none for a kind outside 0 to 9.
struct ShownBlank {
  std::u16string_view member;
  Variant value;
};
std::optional<ShownBlank> BlankOf(int16_t kind) {
  switch (kind) {
    case 0:
    case 1:
      return ShownBlank{u"Text", Variant(u"")};
    case 2:
      return ShownBlank{u"Caption", Variant(u"")};
    case 3:
      return ShownBlank{u"Picture", Variant::Null()};
    case 4:
      return ShownBlank{u"Value", Variant(int16_t{0})};
    case 5:
      return ShownBlank{u"uservalue", Variant(int16_t{0})};
    case 6:
      return ShownBlank{u"Value", Variant(int32_t{0})};
    case 7:
      return ShownBlank{u"Value", Variant(false)};
    case 8:
      return ShownBlank{u"ListIndex", Variant(int32_t{-1})};
    case 9:
      return ShownBlank{u"zebValue", Variant(u"")};
    default:
      return std::nullopt;
  }
}
}  // namespace

bool clsSQLDB::IsNotSqlProvider() const {
  if (!cnSource) throw Failure(err::ObjectNotSet, u"sqldb.clsSQLDB", u"Object variable not set (no connection)");
  return !text::ContainsIgnoreCase(cnSource->ConnectionString(), u"Provider=SQL");
}

bool clsSQLDB::Show() {
  RecoverState();
  try {
    if (!rsCurrent) {
      ClearRelative();
      return false;
    }
    // No current row: every control blanked, or the first that could not
    // be (recorded by ClearRelative).
    if (rsCurrent->IsBOF() || rsCurrent->IsEOF()) return ClearRelative();
  } catch (const Failure& failure) {
    SetError(kFailed, u"", failure);
    return false;
  }
  // Every binding is shown that can be: one that cannot (a field the row
  // lacks, a value out of the platform's range, a value its control
  // refuses) is blanked, so that no control goes on showing another row,
  // and the first such failure is recorded with its field.
  bool failed = false;
  // Read once per Show, by the first label that needs it: the connection
  // string does not change while the row is shown.
  std::optional<bool> notSqlProvider;
  for (int32_t i = 0; i < iBoundCount; ++i) {
    const int16_t kind = iBoundType[static_cast<size_t>(i)];
    try {
      const detail::FieldRead field = shownFields_->Read(*rsCurrent, static_cast<size_t>(i),
                                                         sBoundField[static_cast<size_t>(i)]);
      // Read into the binding's own buffer: a text keeps the memory of the
      // last one (Show runs on every move).
      Variant& v = shown_->ValueBuffer(static_cast<size_t>(i));
      field.ValueInto(v);
      // The control is reached only where the kind puts something into it.
      auto c = [&]() -> Control& { return BoundControl(i); };
      // Puts `value` into `member` and stages it as what the control now
      // holds (RememberShown checks that, after all the puts).
      auto put = [&](std::u16string_view member, Variant&& value) {
        c().Put(member, value);
        shown_->Stage(static_cast<size_t>(i), member, std::move(value));
      };
      // Puts the text of v (its own, or the text of its value), as `adjust`
      // leaves it, into `member` through the staged value, whose text keeps
      // its memory from one Show to the next.
      auto putText = [&](std::u16string_view member, auto&& adjust) {
        Variant& staged = shown_->StageBuffer(static_cast<size_t>(i));
        // A text is swapped in (v takes the staged memory for the next
        // read); anything else is written as its text.
        if (v.IsText()) {
          swap(staged, v);
        } else {
          v.ToText(staged.TextToFill(), settings_);
        }
        std::u16string& text = staged.TextToFill();
        adjust(text);
        c().Put(member, staged);
        shown_->StageFilled(static_cast<size_t>(i), member);
      };
      if (v.IsNull() || v.IsEmpty()) {
        const DataTypeEnum type = field.Type();
        if (detail::IsZeroType(type)) {
          c().PutDefault(Variant(int16_t{0}));
        } else if (type == adDate) {
          c().PutDefault(Variant(DateValue{settings_.Today()}));
        } else if (kind != 7) {
          // Blank, not left as the last row had it (a Null Boolean unticks
          // its check box). An option group whose field matches none of its
          // members keeps its choice, Null or not.
          if (auto blank = BlankOf(kind)) put(blank->member, std::move(blank->value));
        }
        continue;
      }
      switch (kind) {
        case 0:
          // (An empty field, whose actual size is -1, was blanked above: the
          // field is not read again for its size.)
          putText(u"Text", [](std::u16string&) {});
          break;
        case 1:
          putText(u"Text", [](std::u16string& text) {
            if (Blank(text)) text.clear();
          });
          break;
        case 2: {
          if (!notSqlProvider) notSqlProvider = IsNotSqlProvider();
          const bool notSql = *notSqlProvider;
          putText(u"Caption", [&](std::u16string& text) {
            if (text == u" " && !notSql) text.clear();
          });
          break;
        }
        case 3: c().PutRef(u"Picture", v); break;
        case 4: put(u"Value", std::move(v)); break;
        case 5:
          c().Put(u"PercentMode", Variant(int16_t{1}));
          put(u"uservalue", std::move(v));
          break;
        case 6: put(u"Value", Variant(int32_t{v.ToBoolean() ? 1 : 0})); break;
        case 7:
          if (Compare(v, c().Get(u"Index")) == Comparison::Equal) c().Put(u"Value", Variant(true));
          break;
        case 8: put(u"ListIndex", Variant(v.ToLong())); break;
        case 9: put(u"zebValue", std::move(v)); break;
        default: break;
      }
    } catch (const Failure& failure) {
      if (!failed) SetFieldError(kFailed, u"", failure, sBoundField[static_cast<size_t>(i)]);
      failed = true;
      // A control that refuses its blank too (or is gone) keeps what it
      // held; RememberShown records that, so an untouched save writes
      // nothing of it.
      try {
        if (auto blank = BlankOf(kind)) BoundControl(i).Put(blank->member, blank->value);
      } catch (const Failure&) {
      }
    }
  }
  RememberShown();
  if (failed) return false;
  RecoverState();
  return true;
}

std::u16string clsSQLDB::GetTempString(const std::u16string& sFieldName) {
  int32_t i = 0;
  while (i < iBoundCount && sBoundField[static_cast<size_t>(i)] != sFieldName) ++i;
  try {
    if (i >= iBoundCount) {
      throw Failure(err::SubscriptOutOfRange, u"sqldb.clsSQLDB",
                    u"No control is bound to field '" + sFieldName + u"'");
    }
    // The control is read only for the kinds that read it (not kind 3).
    auto c = [&]() -> Control& { return BoundControl(i); };
    switch (iBoundType[static_cast<size_t>(i)]) {
      case 0:
      case 1: return c().Get(u"Text").ToText(settings_);
      case 2: return c().Get(u"Caption").ToText(settings_);
      case 4:
      case 6: return c().Get(u"Value").ToText(settings_);
      case 5: return c().Get(u"uservalue").ToText(settings_);
      case 8: return c().Get(u"ListIndex").ToText(settings_);
      case 9: return c().Get(u"zebValue").ToText(settings_);
      case 7: {
        const std::u16string group = c().Get(u"Name").ToText(settings_);
        for (int32_t j = 0; j < iBoundCount; ++j) {
          Control& member = BoundControl(j);
          if (member.Get(u"Name").ToText(settings_) != group) continue;
          const Variant selected = member.Get(u"Value");
          if (!selected.IsNull() && selected.ToBoolean()) {
            const std::u16string index = member.Get(u"Index").ToText(settings_);
            return index.empty() ? u"0" : index;
          }
        }
        return {};
      }
      default: return {};
    }
  } catch (const Failure& failure) {
    SetFieldError(kFailed, u"", failure, sFieldName);
    return {};
  }
}

}  // namespace sqldb
