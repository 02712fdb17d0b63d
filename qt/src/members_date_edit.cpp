// The members of date edits: Value (a date or Null) and Text (the settings' date
// format).
#include "family_maps.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <cmath>
#include <optional>

namespace sqldb::qt::detail {
namespace {

// A date edit cannot be empty; its blank is the minimum date shown as the
// special value text, Qt's own idiom for "no date".

bool DateOnly(const QDateTimeEdit& e) {
  return qobject_cast<const QDateEdit*>(&e) != nullptr ||
         !(e.displayedSections() & QDateTimeEdit::TimeSections_Mask);
}

bool IsBlank(const QDateTimeEdit& e) {
  if (e.specialValueText().isEmpty()) return false;
  return DateOnly(e) ? e.date() == e.minimumDate() : e.dateTime() == e.minimumDateTime();
}

void PutBlank(QDateTimeEdit& e) {
  if (e.specialValueText().isEmpty()) e.setSpecialValueText(QStringLiteral(" "));
  if (DateOnly(e)) {
    if (e.date() != e.minimumDate()) e.setDate(e.minimumDate());
  } else {
    e.setDateTime(e.minimumDateTime());
  }
}

Variant DateValueOf(const QDateTimeEdit& e) {
  if (IsBlank(e)) return Variant::Null();
  if (DateOnly(e)) return Variant(DateValue{DateSerialOf(e.date())});
  return Variant(DateValue{DateSerialOf(e.dateTime())});
}

// Puts a date into a widget that shows no time of day. Dates compare as
// dates: no local-time conversion (which reads the time zone) for a widget
// that shows none. A date outside the range is refused: Qt would clamp it,
// so a clamped result is undone. (Each read of the range or the date
// converts local time, which reads the time zone: the fewer, the faster a
// row shows.)
void PutDate(QDateTimeEdit& e, const QDate& d, std::u16string_view member) {
  if (!d.isValid()) ThrowInvalidValue(member);
  const QDate before = e.date();
  if (d == before) return;
  e.setDate(d);
  if (e.date() != d) {
    e.setDate(before);
    ThrowInvalidValue(member);
  }
}

void PutSerial(QDateTimeEdit& e, double serial, std::u16string_view member) {
  if (DateOnly(e)) {
    PutDate(e, ToQDate(std::floor(serial)), member);
    return;
  }
  const QDateTime dt = ToQDateTime(serial);
  if (!dt.isValid() || dt < e.minimumDateTime() || dt > e.maximumDateTime()) {
    ThrowInvalidValue(member);
  }
  if (dt != e.dateTime()) e.setDateTime(dt);
}

// The digits of text[at, at + count) as a number, or -1 when one is not a
// digit.
int Digits(std::u16string_view text, size_t at, size_t count) {
  int n = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return -1;
    n = n * 10 + (text[i] - u'0');
  }
  return n;
}

// A text that is exactly an ISO date, "yyyy-mm-dd" (the form in which the
// object shows a date column with the default settings), as the date
// ParseDateText reads in it (ISO is the first form it tries, whatever the
// settings); an invalid date for any other text, which is then read the
// general way.
QDate IsoDate(std::u16string_view text) {
  if (text.size() != 10 || text[4] != u'-' || text[7] != u'-') return {};
  const int year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  if (year < 100 || month < 0 || day < 0) return {};  // (the platform's dates start at 0100)
  return QDate(year, month, day);  // invalid where the day is not in the month
}

// Whether text is the ISO form of date (as FormatDate writes it); nullopt
// where that form is not the one the settings give a date, or the year is
// outside the platform's.
std::optional<bool> ShowsAsIsoDate(const QDate& date, std::u16string_view text, const Settings& s) {
  int year = 0, month = 0, day = 0;
  date.getDate(&year, &month, &day);  // (each of year(), month(), day() works out all three)
  if (s.dateFormat != u"yyyy-mm-dd" || year < 100 || year > 9999) return std::nullopt;
  return text.size() == 10 && text[4] == u'-' && text[7] == u'-' && Digits(text, 0, 4) == year &&
         Digits(text, 5, 2) == month && Digits(text, 8, 2) == day;
}

void PutDateText(QDateTimeEdit& e, std::u16string_view text, const Settings& s,
                 std::u16string_view member) {
  bool blank = true;
  for (char16_t c : text) blank = blank && c == u' ';
  if (blank) {
    PutBlank(e);
    return;
  }
  if (DateOnly(e)) {
    if (const QDate iso = IsoDate(text); iso.isValid()) {
      PutDate(e, iso, member);
      return;
    }
  }
  double serial = 0;
  try {
    serial = ParseDateText(text, s);
  } catch (const Failure& f) {
    throw ControlFailure(f.Number(), f.Description());
  }
  PutSerial(e, serial, member);
}

const MemberEntry kDateMembers[] = {
    {u"Value", [](QObject& o, const Settings&) { return DateValueOf(As<QDateTimeEdit>(o)); },
     [](QObject& o, const Variant& v, const Settings& s) {
       auto& e = As<QDateTimeEdit>(o);
       const Variant x = ValueOf(v);
       if (x.IsNull() || x.IsEmpty()) {
         PutBlank(e);
       } else if (x.IsText()) {
         PutDateText(e, x.Text(), s, u"Value");
       } else {
         PutSerial(e, x.Type() == VarType::Date ? x.DateSerial() : DoubleOf(x), u"Value");
       }
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) {
       auto& e = As<QDateTimeEdit>(o);
       if (IsBlank(e)) return v.IsNull();
       if (v.Type() != VarType::Date) return false;
       return v.DateSerial() == (DateOnly(e) ? DateSerialOf(e.date()) : DateSerialOf(e.dateTime()));
     }},
    {u"Text",
     [](QObject& o, const Settings& s) -> Variant {
       const Variant v = DateValueOf(As<QDateTimeEdit>(o));
       if (v.IsNull()) return Variant(u"");
       return Variant(v.ToText(s));
     },
     [](QObject& o, const Variant& v, const Settings& s) {
       if (v.IsText()) {
         PutDateText(As<QDateTimeEdit>(o), v.Text(), s, u"Text");
       } else {
         PutDateText(As<QDateTimeEdit>(o), TextOf(v, s), s, u"Text");
       }
     },
     false,
     [](QObject& o, const Variant& v, const Settings& s) {
       if (!v.IsText()) return false;
       auto& e = As<QDateTimeEdit>(o);
       if (IsBlank(e)) return v.Text().empty();
       if (DateOnly(e)) {
         // (compared digit by digit: no text is made of the date shown)
         if (const std::optional<bool> iso = ShowsAsIsoDate(e.date(), v.Text(), s)) return *iso;
       }
       const Variant shown = DateValueOf(e);
       return shown.ToText(s) == v.Text();  // a failure here is one of Get's: false
     }},
};

}  // namespace

const ClassMap kDateMap = {&QDateTimeEdit::staticMetaObject, kDateMembers, {}, u"Value"};

}  // namespace sqldb::qt::detail
