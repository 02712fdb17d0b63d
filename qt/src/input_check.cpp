#include "sqldb/qt/input_check.h"

#include <QDate>
#include <QLineEdit>

#include "sqldb/failure.h"
#include "sqldb/recordset.h"
#include "sqldb/settings.h"

namespace sqldb::qt {
namespace {

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Integer columns: their range.
struct Range {
  qint64 low, high;
};

bool IntegerRange(DataTypeEnum type, Range& range) {
  switch (type) {
    case adTinyInt:
      range = {-128, 127};
      return true;
    case adUnsignedTinyInt:
      range = {0, 255};
      return true;
    case adSmallInt:
      range = {-32768, 32767};
      return true;
    case adUnsignedSmallInt:
      range = {0, 65535};
      return true;
    case adInteger:
      range = {-2147483648LL, 2147483647LL};
      return true;
    case adUnsignedInt:
      range = {0, 4294967295LL};
      return true;
    case adBigInt:
    case adUnsignedBigInt:
      range = {INT64_MIN, INT64_MAX};
      return true;
    default:
      return false;
  }
}

bool IsDecimal(DataTypeEnum type) { return type == adNumeric || type == adDecimal; }
bool IsFloat(DataTypeEnum type) {
  return type == adSingle || type == adDouble || type == adCurrency;
}
bool IsDate(DataTypeEnum type) {
  return type == adDate || type == adDBDate || type == adDBTimeStamp;
}
bool IsByteText(DataTypeEnum type) { return type == adChar || type == adVarChar; }

bool Blank(const QString& text) {
  for (QChar c : text) {
    if (c != u' ') return false;
  }
  return true;
}

// --- Numbers --------------------------------------------------------------------

class NumberValidator final : public QValidator {
 public:
  // integerDigits, fractionDigits: -1 for no limit; fractionDigits 0 takes
  // no point.
  NumberValidator(int integerDigits, int fractionDigits, bool exponent, bool hasRange, Range range,
                  QObject* parent)
      : QValidator(parent),
        integerDigits_(integerDigits),
        fractionDigits_(fractionDigits),
        exponent_(exponent),
        hasRange_(hasRange),
        range_(range) {}

  State validate(QString& input, int&) const override {
    if (Blank(input)) return Acceptable;
    qsizetype i = 0, n = input.size();
    while (i < n && input[i] == u' ') ++i;
    while (n > i && input[n - 1] == u' ') --n;
    bool negative = false;
    if (input[i] == u'-' || input[i] == u'+') {
      negative = input[i] == u'-';
      if (negative && hasRange_ && range_.low == 0) return Invalid;
      ++i;
    }
    int before = 0, after = 0;
    bool point = false, complete = false;
    for (; i < n; ++i) {
      const QChar c = input[i];
      if (IsDigit(c)) {
        point ? ++after : ++before;
        complete = true;
      } else if (c == u'.' && !point && fractionDigits_ != 0) {
        point = true;
      } else if ((c == u'e' || c == u'E') && exponent_ && complete) {
        return Exponent(input, i + 1, n);
      } else {
        return Invalid;
      }
    }
    if (integerDigits_ >= 0 && before > integerDigits_) return Invalid;
    if (fractionDigits_ >= 0 && after > fractionDigits_) return Invalid;
    if (!complete) return Intermediate;
    if (hasRange_) {
      bool ok = false;
      const qint64 value = QStringView(input).mid(0, n).trimmed().toLongLong(&ok);
      if (!ok || value < range_.low || value > range_.high) {
        // Fewer digits may still come into range (a sign typed first).
        return negative && value >= range_.low ? Intermediate : Invalid;
      }
    }
    return Acceptable;
  }

 private:
  static State Exponent(const QString& input, qsizetype i, qsizetype n) {
    if (i < n && (input[i] == u'-' || input[i] == u'+')) ++i;
    if (i == n) return Intermediate;
    for (int digits = 0; i < n; ++i, ++digits) {
      if (!IsDigit(input[i]) || digits == 3) return Invalid;
    }
    return Acceptable;
  }

  int integerDigits_, fractionDigits_;
  bool exponent_, hasRange_;
  Range range_;
};

// --- Dates ----------------------------------------------------------------------
// The settings' date format: yyyy, mm, dd (m and d take one or two digits)
// and the separators between them.

class DateValidator final : public QValidator {
 public:
  DateValidator(const Settings& settings, bool withTime, QObject* parent)
      : QValidator(parent), format_(settings.dateFormat), withTime_(withTime) {}

  State validate(QString& input, int&) const override {
    if (Blank(input)) return Acceptable;
    int year = -1, month = -1, day = -1;
    bool short_ = false;  // a month or day of one digit where the format has two
    qsizetype at = 0;
    const qsizetype n = input.size();
    const std::u16string& f = format_;
    for (size_t p = 0; p < f.size();) {
      if (at == n) return Intermediate;
      const char16_t token = f[p];
      if (token != u'y' && token != u'm' && token != u'd') {
        if (input[at] != QChar(token)) return Invalid;
        ++at;
        ++p;
        continue;
      }
      size_t width = 0;
      while (p + width < f.size() && f[p + width] == token) ++width;
      p += width;
      const int most = token == u'y' ? 4 : 2;
      int value = 0, digits = 0;
      while (at < n && IsDigit(input[at]) && digits < most) {
        value = value * 10 + (input[at].unicode() - u'0');
        ++at;
        ++digits;
      }
      if (digits == 0) return Invalid;
      if (token == u'y') {
        if (digits < 4) return at == n ? Intermediate : Invalid;
        year = value;
      } else {
        if (value > (token == u'm' ? 12 : 31) || (digits == 2 && value == 0)) return Invalid;
        if (value == 0) return at == n ? Intermediate : Invalid;
        short_ = short_ || (digits == 1 && width >= 2);
        (token == u'm' ? month : day) = value;
      }
    }
    if (year >= 0 && month > 0 && day > 0 && !QDate(year, month, day).isValid()) {
      return Invalid;  // 2023-02-29, 2024-04-31: no such day
    }
    if (year >= 0 && year < 100) return Intermediate;
    if (at == n) return short_ ? Intermediate : Acceptable;
    return withTime_ ? Time(input, at) : Invalid;
  }

 private:
  // " hh:nn" or " hh:nn:ss" after the date.
  static State Time(const QString& input, qsizetype at) {
    const qsizetype n = input.size();
    if (input[at] != u' ') return Invalid;
    ++at;
    const int limits[] = {23, 59, 59};
    for (int part = 0; part < 3; ++part) {
      if (at == n) return part == 0 ? Intermediate : (part == 1 ? Intermediate : Acceptable);
      if (part > 0) {
        if (input[at] != u':') return Invalid;
        if (++at == n) return Intermediate;
      }
      int value = 0, digits = 0;
      while (at < n && IsDigit(input[at]) && digits < 2) {
        value = value * 10 + (input[at].unicode() - u'0');
        ++at;
        ++digits;
      }
      if (digits == 0 || value > limits[part]) return Invalid;
      if (digits < 2) return at == n ? Intermediate : Invalid;
      if (at == n) return part == 0 ? Intermediate : Acceptable;
    }
    return Invalid;
  }

  std::u16string format_;
  bool withTime_;
};

// --- Texts sized in bytes -----------------------------------------------------------

class ByteLengthValidator final : public QValidator {
 public:
  ByteLengthValidator(int32_t bytes, const Settings& settings, QObject* parent)
      : QValidator(parent), bytes_(bytes), settings_(settings) {}

  State validate(QString& input, int&) const override {
    // Texts that take one byte a character (ASCII) need no measuring.
    if (input.size() <= bytes_ / 2) return Acceptable;
    try {
      const std::u16string_view text(reinterpret_cast<const char16_t*>(input.utf16()),
                                     static_cast<size_t>(input.size()));
      return ByteLength(text, settings_) <= bytes_ ? Acceptable : Invalid;
    } catch (const Failure&) {
      return Invalid;  // a code page that cannot be measured
    }
  }

 private:
  int32_t bytes_;
  Settings settings_;
};

constexpr char kInstalled[] = "sqldbColumnValidator";

}  // namespace

QString Requirement(const Field& field, const Settings& settings) {
  const DataTypeEnum type = field.Type();
  Range range{};
  if (IntegerRange(type, range)) {
    // (the range is worth saying where a user can reach it)
    if (range.high > 65535) return QStringLiteral("必須是整數");
    return QStringLiteral("必須是整數 (%1 到 %2)").arg(range.low).arg(range.high);
  }
  if (IsDecimal(type)) {
    const int scale = field.NumericScale();
    const int precision = field.Precision();
    if (precision == 0) return QStringLiteral("必須是數字");
    if (scale == 0) return QStringLiteral("必須是整數 (最多 %1 位)").arg(precision);
    return QStringLiteral("必須是數字 (最多 %1 位整數、%2 位小數)")
        .arg(precision - scale)
        .arg(scale);
  }
  if (IsFloat(type)) return QStringLiteral("必須是數字");
  if (IsDate(type)) {
    QString format;
    for (char16_t c : settings.dateFormat) format += QChar(c);
    return QStringLiteral("必須是日期 (%1)").arg(format);
  }
  if (IsByteText(type) && field.DefinedSize() > 0) {
    return QStringLiteral("最多 %1 位元組 (中文字每字 2 位元組)").arg(field.DefinedSize());
  }
  if ((type == adWChar || type == adVarWChar) && field.DefinedSize() > 0) {
    return QStringLiteral("最多 %1 個字").arg(field.DefinedSize());
  }
  return {};
}

QValidator* MakeColumnValidator(const Field& field, const Settings& settings, QObject* parent) {
  const DataTypeEnum type = field.Type();
  Range range{};
  if (IntegerRange(type, range)) {
    const int digits = type == adBigInt || type == adUnsignedBigInt ? 19 : -1;
    return new NumberValidator(digits, 0, false, true, range, parent);
  }
  if (IsDecimal(type)) {
    const int precision = field.Precision();
    const int scale = field.NumericScale();
    if (precision == 0) return new NumberValidator(-1, -1, false, false, {}, parent);
    return new NumberValidator(precision - scale, scale, false, false, {}, parent);
  }
  if (IsFloat(type)) {
    const int fraction = type == adCurrency ? 4 : -1;
    return new NumberValidator(-1, fraction, type != adCurrency, false, {}, parent);
  }
  if (IsDate(type)) return new DateValidator(settings, type != adDBDate, parent);
  if (IsByteText(type) && field.DefinedSize() > 0) {
    return new ByteLengthValidator(field.DefinedSize(), settings, parent);
  }
  return nullptr;
}

bool CheckInput(QLineEdit* edit, const Field& field, const Settings& settings) {
  if (!edit) return false;
  const QValidator* current = edit->validator();
  if (current && !current->property(kInstalled).toBool()) return false;  // the host's own
  QValidator* validator = MakeColumnValidator(field, settings, edit);
  if (!validator) return false;
  validator->setProperty(kInstalled, true);
  edit->setValidator(validator);
  if (current) delete current;
  return true;
}

}  // namespace sqldb::qt
