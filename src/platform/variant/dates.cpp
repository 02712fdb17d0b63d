// Dates: serials and their calendar parts, a date written in the format of
// the settings, and a date read from text.
#include "platform/variant/variant_internal.h"

#include <charconv>
#include <cmath>

namespace sqldb {

using namespace variant_detail;

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counts the year from March, so that the leap day falls at its very end and January and
  // February belong to the year before. For 2024-02-29, y becomes 2023 and doy 365, the last day
  // of a 366-day year.
  y -= m <= 2;
  // Integer division truncates towards zero, so a negative year is first moved down by 399 to get
  // the floor: year -1 gives era -1, and yoe stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // With March as month 0, (153 * month + 2) / 5 gives the days before it: 0, 31, 61, 92 and so
  // on.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A 400-year era has 146097 days, and 719468 is the distance from 0000-03-01 to 1970-01-01.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365, or the last days of an era would spill into a
  // year 400. For doe 146096 this is (146096 - 100 + 4 - 1) / 365 = 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Inverts the month formula of DaysFromCivil: doy 365 gives mp 11, hence February, and day 365 -
  // 337 + 1 = 29.
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February go back to the following calendar year, undoing the March-based count.
  year = static_cast<int>(y + (month <= 2));
}

constexpr int64_t kEpochOffset = 25569;  // 1970-01-01 is serial 25569

// The platform's dates: 0100-01-01 (serial -657434; before the epoch the
// time of day counts up from the day, so -657434.5 is its noon) to the end
// of 9999-12-31 (serial 2958465).
constexpr double kLastDay = 2958465.0;

// Both bounds are exclusive, so that any time of day on the first and the last day passes. NaN
// fails the comparisons and is out of range too.
bool InDateRange(double serial) { return serial > -657435.0 && serial < kLastDay + 1.0; }

// Needs a month from 1 to 12, since it indexes the table unchecked; ValidParts tests the month
// first.
int DaysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

// v in at least width characters, zeros after the sign, as "%0<width>d".
void AppendPadded(std::u16string& out, int v, int width) {
  char buffer[16];
  // Widened before it is negated, because the smallest int has no positive counterpart in an int.
  char* end = std::to_chars(buffer, buffer + sizeof buffer, v < 0 ? -static_cast<int64_t>(v) : v).ptr;
  const int digits = static_cast<int>(end - buffer);
  if (v < 0) {
    out += u'-';
    // The sign uses up one place of the width: -5 in width 4 becomes "-005".
    --width;
  }
  for (int i = digits; i < width; ++i) out += u'0';
  out.append(buffer, end);
}

// Reads a date by a token pattern (the tokens of FormatDate); true when the
// whole text matched.
bool ParseByPattern(std::u16string_view text, std::u16string_view pattern, DateParts& p) {
  // Parts the pattern doesn't name stay 0, so a date without a time is midnight, while a pattern
  // without a month or day ends in parts that ValidParts refuses.
  p = DateParts{0, 0, 0, 0, 0, 0};
  size_t t = 0;
  for (size_t i = 0; i < pattern.size();) {
    std::u16string_view rest = pattern.substr(i);
    int* target = nullptr;
    size_t maxDigits = 2;
    auto starts = [&](std::u16string_view token) {
      return rest.size() >= token.size() && EqualsIgnoreCase(rest.substr(0, token.size()), token);
    };
    if (starts(u"yyyy")) target = &p.year, maxDigits = 4, i += 4;
    else if (starts(u"mm")) target = &p.month, i += 2;
    else if (starts(u"dd")) target = &p.day, i += 2;
    else if (starts(u"hh")) target = &p.hour, i += 2;
    else if (starts(u"nn")) target = &p.minute, i += 2;
    else if (starts(u"ss")) target = &p.second, i += 2;
    if (target) {
      size_t digits = 0;
      int value = 0;
      // Takes up to maxDigits digits but is content with one, so "2026-1-5" matches yyyy-mm-dd. At
      // most four digits are read, so value can't overflow.
      while (t < text.size() && digits < maxDigits && text[t] >= u'0' && text[t] <= u'9') {
        value = value * 10 + (text[t++] - u'0');
        ++digits;
      }
      if (digits == 0) return false;
      *target = value;
    } else {
      // Anything that isn't a token must match the text exactly, including its case.
      if (t >= text.size() || text[t] != pattern[i]) return false;
      ++t;
      ++i;
    }
  }
  // Text left over is a failure. That is how "2026-12-21 10:00" gets past yyyy-mm-dd and on to a
  // pattern with a time.
  return t == text.size();
}

bool ValidParts(const DateParts& p) {
  // The month is tested ahead of the day because DaysInMonth relies on it.
  return p.year >= 100 && p.year <= 9999 && p.month >= 1 && p.month <= 12 && p.day >= 1 &&
         p.day <= DaysInMonth(p.year, p.month) && p.hour >= 0 && p.hour < 24 && p.minute >= 0 &&
         p.minute < 60 && p.second >= 0 && p.second < 60;
}

}  // namespace

namespace variant_detail {

std::u16string FormatDate(double serial, const Settings& settings) {
  DateParts p = DatePartsFromSerial(serial);
  // Judged on parts already rounded to the second: a time less than half a second past midnight is
  // shown as a date alone.
  const bool hasTime = p.hour || p.minute || p.second;
  const std::u16string& format = hasTime ? settings.dateTimeFormat : settings.dateFormat;
  // The default ISO forms, written straight (every date a form shows).
  if (p.year >= 0 && p.year <= 9999 &&
      (format == u"yyyy-mm-dd" || format == u"yyyy-mm-dd hh:nn:ss")) {
    // Exactly the length of "yyyy-mm-dd hh:nn:ss"; no terminator is stored, as the strings below
    // are built with a length.
    char16_t text[19];
    const auto put = [&text](size_t at, int v, int width) {
      // Fills the digits from right to left, which leaves leading zeros in place: month 3 in width
      // 2 becomes "03".
      for (int k = width - 1; k >= 0; --k, v /= 10) text[at + static_cast<size_t>(k)] = static_cast<char16_t>(u'0' + v % 10);
    };
    put(0, p.year, 4);
    text[4] = u'-';
    put(5, p.month, 2);
    text[7] = u'-';
    put(8, p.day, 2);
    // The two formats that reach this point differ in length, so 10 characters means the date
    // alone.
    if (format.size() == 10) return std::u16string(text, 10);
    text[10] = u' ';
    put(11, p.hour, 2);
    text[13] = u':';
    put(14, p.minute, 2);
    text[16] = u':';
    put(17, p.second, 2);
    return std::u16string(text, 19);
  }
  std::u16string out;
  out.reserve(format.size() + 4);
  auto two = [&out](int v) -> std::u16string& {
    AppendPadded(out, v, 2);
    return out;
  };
  for (size_t i = 0; i < format.size();) {
    std::u16string_view rest(format.data() + i, format.size() - i);
    auto starts = [&](std::u16string_view token) {
      return rest.size() >= token.size() && EqualsIgnoreCase(rest.substr(0, token.size()), token);
    };
    if (starts(u"yyyy")) {
      AppendPadded(out, p.year, 4);
      i += 4;
    } else if (starts(u"mm")) {
      two(p.month);
      i += 2;
    } else if (starts(u"dd")) {
      two(p.day);
      i += 2;
    } else if (starts(u"hh")) {
      two(p.hour);
      i += 2;
    } else if (starts(u"nn")) {
      two(p.minute);
      i += 2;
    } else if (starts(u"ss")) {
      two(p.second);
      i += 2;
    } else {
      // Whatever starts no token is copied as it stands, a lone "m" included.
      out += format[i++];
    }
  }
  return out;
}

}  // namespace variant_detail

DateValue Variant::ToDate(const Settings& settings) const {
  switch (type_) {
    case VarType::Date:
      if (!InDateRange(std::get<double>(value_))) Overflow();
      return DateValue{std::get<double>(value_)};
    case VarType::String:
      // Text is read only as a written date here, not as a number that would then serve as a
      // serial.
      return DateValue{ParseDateText(std::get<std::u16string>(value_), settings)};
    case VarType::Null:
      NullUse();
    case VarType::Object:
    case VarType::Array:
      TypeMismatch();
    default: {
      // Other kinds count as serials through their number. Empty gives 0, which is 1899-12-30.
      double serial = ToDouble();
      // Years 100 to 9999, as the platform's dates allow.
      if (!InDateRange(serial)) Overflow();
      return DateValue{serial};
    }
  }
}

double DateSerialFromParts(int year, int month, int day, int hour, int minute, double second) {
  // The parts aren't checked here, so the caller must pass a real date; ParseDateText does so by
  // way of ValidParts.
  const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + kEpochOffset;
  const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Before the epoch the day counts down while the time of day still counts up.
  return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

DateParts DatePartsFromSerial(double serial) {
  // Must come before the conversion to an integer below, which is undefined for NaN or a value out
  // of its range.
  if (!InDateRange(serial)) Overflow();
  // Truncating towards zero and taking the absolute rest splits -1.25 into day -1 and 06:00; a
  // floor would give day -2 and 18:00.
  double whole = std::trunc(serial);
  double fraction = std::fabs(serial - whole);
  // Rounds to the nearest second, since most times have no exact binary fraction and cutting off
  // could show one second too few.
  int64_t seconds = std::llround(fraction * 86400.0);
  int64_t days = static_cast<int64_t>(whole);
  if (seconds >= 86400) {
    // Rounded up to midnight: the next calendar day, on either side of the
    // epoch, except after the last second of the last day.
    if (days == static_cast<int64_t>(kLastDay)) {
      // Held at 23:59:59, as the next day would lie in the year 10000.
      seconds = 86399;
    } else {
      seconds -= 86400;
      days += 1;
    }
  }
  DateParts p{};
  CivilFromDays(days - kEpochOffset, p.year, p.month, p.day);
  p.hour = static_cast<int>(seconds / 3600);
  p.minute = static_cast<int>(seconds / 60 % 60);
  p.second = static_cast<int>(seconds % 60);
  return p;
}

double ParseDateText(std::u16string_view text, const Settings& settings) {
  text = TrimBlanks(text);
  // ISO forms first, then the settings' own formats.
  static constexpr std::u16string_view kPatterns[] = {
      u"yyyy-mm-dd", u"yyyy-mm-dd hh:nn:ss", u"yyyy-mm-dd hh:nn", u"yyyy-mm-ddThh:nn:ss",
      u"yyyy/mm/dd", u"yyyy/mm/dd hh:nn:ss", u"yyyy/mm/dd hh:nn"};
  std::u16string_view withoutFraction = text;
  // A timestamp with fractional seconds ("2026-12-21 23:04:49.039328").
  size_t dot = text.rfind(u'.');
  double fraction = 0;
  // The point must come after the tenth character and the text must hold a colon, so the points of
  // a date such as "21.12.2026" aren't taken for a fraction of a second.
  if (dot != std::u16string_view::npos && dot > 10 && text.find(u':') != std::u16string_view::npos) {
    double parsed = 0;
    // Turns ".039328" into "0.039328". If the tail isn't a number, the text stays whole for the
    // patterns to judge.
    std::u16string digits = u"0" + std::u16string(text.substr(dot));
    if (ParseNumber(digits, parsed)) {
      withoutFraction = text.substr(0, dot);
      fraction = parsed;
    }
  }
  DateParts p{};
  auto tryPattern = [&](std::u16string_view pattern) {
    // A match with impossible parts counts as no match, so the next pattern gets its turn;
    // ParseByPattern resets p for each attempt.
    return ParseByPattern(withoutFraction, pattern, p) && ValidParts(p);
  };
  bool ok = false;
  for (auto pattern : kPatterns) {
    if (tryPattern(pattern)) {
      ok = true;
      break;
    }
  }
  // Coming last, the settings can't reinterpret an ISO text: "2026-12-05" is 5 December even under
  // a format of yyyy-dd-mm.
  if (!ok) ok = tryPattern(settings.dateTimeFormat) || tryPattern(settings.dateFormat);
  if (!ok) TypeMismatch();
  // The fraction rejoins the seconds here, so 49 and 0.039328 enter the serial as 49.039328.
  return DateSerialFromParts(p.year, p.month, p.day, p.hour, p.minute, p.second + fraction);
}

}  // namespace sqldb
