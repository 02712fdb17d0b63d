// Variant <-> QVariant: the one place where values cross between sqldb and Qt.
//
//   Variant                      QVariant
//   Empty                        invalid QVariant()
//   Null                         std::nullptr_t
//   Integer / Long / LongLong    short / int / qlonglong
//   Byte                         uchar
//   Single / Double              float / double
//   Currency                     double (the amount, not the scaled integer)
//   Date                         QDate when it has no time of day, else a
//                                local QDateTime (to the second)
//   String                       QString, code unit for code unit
//   Boolean                      bool
//   Array                        QVariantList (an array of Bytes: QByteArray)
//   Object                       a widget's adapter: its QObject*; a Picture:
//                                its QPixmap; any other object is failure 13
//
// Back from Qt, the other integer widths and QTime / QDateTime / QChar /
// QStringList / QPixmap / QImage / QObject* are read as the nearest of these;
// a type without a counterpart is read through its text form, else failure 13.
#pragma once

#include <QVariant>

#include "sqldb/variant.h"

namespace sqldb::qt {

QVariant ToQVariant(const Variant& value);
Variant FromQVariant(const QVariant& value);

QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString& text);

// Date serials and Qt dates; a serial outside Qt's calendar is failure 6.
QDate ToQDate(double serial);
QDateTime ToQDateTime(double serial);
double DateSerialOf(const QDate& date);
double DateSerialOf(const QDateTime& dateTime);

}  // namespace sqldb::qt
