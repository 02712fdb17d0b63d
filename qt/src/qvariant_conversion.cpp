#include "sqldb/qt/qvariant_conversion.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QStringList>
#include <QTime>
#include <cmath>

#include "failures.h"
#include "sqldb/qt/widget_control.h"

namespace sqldb::qt {

QString ToQString(std::u16string_view text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString& text) {
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()),
                        static_cast<size_t>(text.size()));
}

QDate ToQDate(double serial) {
  if (!std::isfinite(serial) || std::fabs(serial) > 3.0e6) {
    throw detail::ControlFailure(err::Overflow, u"Overflow (a date outside the calendar)");
  }
  const DateParts p = DatePartsFromSerial(serial);
  return QDate(p.year, p.month, p.day);
}

QDateTime ToQDateTime(double serial) {
  const QDate date = ToQDate(serial);
  const DateParts p = DatePartsFromSerial(serial);
  return QDateTime(date, QTime(p.hour, p.minute, p.second));
}

double DateSerialOf(const QDate& date) {
  return DateSerialFromParts(date.year(), date.month(), date.day());
}

double DateSerialOf(const QDateTime& dateTime) {
  const QDate d = dateTime.date();
  const QTime t = dateTime.time();
  return DateSerialFromParts(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

namespace {

bool IsByteArray(const Variant& value) {
  if (!value.IsArray()) return false;
  for (const Variant& e : value.Elements()) {
    if (e.Type() != VarType::Byte) return false;
  }
  return value.UBound() >= 0;
}

}  // namespace

QVariant ToQVariant(const Variant& value) {
  switch (value.Type()) {
    case VarType::Empty:
      return QVariant();
    case VarType::Null:
      return QVariant::fromValue(nullptr);
    case VarType::Integer:
      return QVariant::fromValue(static_cast<short>(value.ToInteger()));
    case VarType::Long:
      return QVariant(static_cast<int>(value.ToLong()));
    case VarType::LongLong:
      return QVariant(static_cast<qlonglong>(value.ToLongLong()));
    case VarType::Byte:
      return QVariant::fromValue(static_cast<uchar>(value.ToByte()));
    case VarType::Single:
      return QVariant(value.ToSingle());
    case VarType::Double:
    case VarType::Currency:
      return QVariant(value.ToDouble());
    case VarType::Date: {
      const double serial = value.DateSerial();
      if (serial == std::floor(serial)) return QVariant(ToQDate(serial));
      return QVariant(ToQDateTime(serial));
    }
    case VarType::String:
      return QVariant(ToQString(value.Text()));
    case VarType::Decimal:
      // Its digits in full, which a double could only approximate.
      return QVariant(ToQString(value.ToText()));
    case VarType::Boolean:
      return QVariant(value.ToBoolean());
    case VarType::Array: {
      if (IsByteArray(value)) {
        QByteArray bytes;
        bytes.reserve(value.UBound() + 1);
        for (const Variant& e : value.Elements()) bytes.append(static_cast<char>(e.ToByte()));
        return QVariant(bytes);
      }
      QVariantList list;
      list.reserve(value.UBound() + 1);
      for (const Variant& e : value.Elements()) list.append(ToQVariant(e));
      return QVariant(list);
    }
    case VarType::Object: {
      if (auto picture = value.ObjectAs<Picture>()) return QVariant(picture->Pixmap());
      if (auto widget = value.ObjectAs<WidgetControl>()) {
        return QVariant::fromValue(widget->Target());
      }
      break;
    }
  }
  throw detail::ControlFailure(err::TypeMismatch, u"Type mismatch (no Qt form of this value)");
}

Variant FromQVariant(const QVariant& value) {
  if (!value.isValid()) return Variant();
  switch (value.typeId()) {
    case QMetaType::Nullptr:
      return Variant::Null();
    case QMetaType::Bool:
      return Variant(value.toBool());
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
      return Variant(static_cast<int16_t>(value.toInt()));
    case QMetaType::UChar:
      return Variant(static_cast<uint8_t>(value.toUInt()));
    case QMetaType::UShort:
    case QMetaType::Int:
      return Variant(static_cast<int32_t>(value.toInt()));
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
      return Variant(static_cast<int64_t>(value.toLongLong()));
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
      const qulonglong u = value.toULongLong();
      if (u <= static_cast<qulonglong>(INT64_MAX)) return Variant(static_cast<int64_t>(u));
      return Variant(static_cast<double>(u));
    }
    case QMetaType::Float:
      return Variant(value.toFloat());
    case QMetaType::Double:
      return Variant(value.toDouble());
    case QMetaType::QString:
      return Variant(FromQString(value.toString()));
    case QMetaType::QChar:
      return Variant(FromQString(QString(value.toChar())));
    case QMetaType::QDate: {
      const QDate d = value.toDate();
      if (!d.isValid()) return Variant::Null();
      return Variant(DateValue{DateSerialOf(d)});
    }
    case QMetaType::QDateTime: {
      const QDateTime dt = value.toDateTime();
      if (!dt.isValid()) return Variant::Null();
      return Variant(DateValue{DateSerialOf(dt)});
    }
    case QMetaType::QTime: {
      const QTime t = value.toTime();
      if (!t.isValid()) return Variant::Null();
      return Variant(DateValue{(t.msecsSinceStartOfDay() / 1000) / 86400.0});
    }
    case QMetaType::QByteArray: {
      const QByteArray bytes = value.toByteArray();
      std::vector<Variant> out;
      out.reserve(static_cast<size_t>(bytes.size()));
      for (char c : bytes) out.emplace_back(static_cast<uint8_t>(c));
      return Variant(std::move(out));
    }
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      const QVariantList list = value.toList();
      std::vector<Variant> out;
      out.reserve(static_cast<size_t>(list.size()));
      for (const QVariant& e : list) out.push_back(FromQVariant(e));
      return Variant(std::move(out));
    }
    case QMetaType::QPixmap: {
      const QPixmap pixmap = value.value<QPixmap>();
      if (pixmap.isNull()) return Variant::Null();
      return Variant(std::make_shared<Picture>(pixmap));
    }
    case QMetaType::QImage: {
      const QImage image = value.value<QImage>();
      if (image.isNull()) return Variant::Null();
      return Variant(std::make_shared<Picture>(QPixmap::fromImage(image)));
    }
    case QMetaType::QObjectStar: {
      QObject* object = value.value<QObject*>();
      if (!object) return Variant::Null();
      return Variant(Bind(object));
    }
    default:
      break;
  }
  if (value.metaType().flags() & QMetaType::PointerToQObject) {
    QObject* object = value.value<QObject*>();
    if (!object) return Variant::Null();
    return Variant(Bind(object));
  }
  if (value.canConvert<QString>()) return Variant(FromQString(value.toString()));
  throw detail::ControlFailure(err::TypeMismatch, u"Type mismatch (a Qt value of type " +
                                                      FromQString(QString::fromLatin1(value.typeName())) +
                                                      u" has no sqldb form)");
}

}  // namespace sqldb::qt
