// The fallback for members no map names: the object's own Qt properties
// (declared with Q_PROPERTY, or dynamic) and its invokable methods and slots,
// reached through the meta-object system as late binding reaches a control.
#include <QMetaMethod>
#include <QMetaProperty>
#include <QPixmap>
#include <array>
#include <optional>

#include "failures.h"
#include "member_map.h"
#include "sqldb/control.h"
#include "sqldb/qt/qvariant_conversion.h"

namespace sqldb::qt::detail {
namespace {

bool SameLatin1(const char* qtName, std::u16string_view name) {
  const QString q = QString::fromLatin1(qtName);
  return SameName(FromQString(q), name);
}

std::optional<QMetaProperty> DeclaredProperty(const QObject& object, std::u16string_view name) {
  const QMetaObject* meta = object.metaObject();
  for (int i = meta->propertyCount() - 1; i >= 0; --i) {  // the subclass's own first
    const QMetaProperty p = meta->property(i);
    if (SameLatin1(p.name(), name)) return p;
  }
  return std::nullopt;
}

QByteArray DynamicProperty(const QObject& object, std::u16string_view name) {
  for (const QByteArray& n : object.dynamicPropertyNames()) {
    if (SameLatin1(n.constData(), name)) return n;
  }
  return {};
}

// The value converted to a property's or parameter's type; failure 94 for a
// Null, 13 for a value Qt cannot convert.
QVariant Converted(const Variant& value, QMetaType type) {
  QVariant q = ToQVariant(value);
  if (type.id() == QMetaType::QVariant) return q;
  if (value.IsNull()) throw ControlFailure(err::InvalidUseOfNull, u"Invalid use of Null");
  if (q.metaType() == type) return q;
  if (!q.isValid()) return QVariant(type);  // Empty: the type's zero
  if (!q.canConvert(type) || !q.convert(type)) {
    throw ControlFailure(err::TypeMismatch, u"Type mismatch");
  }
  return q;
}

bool HoldsObjects(QMetaType type) {
  return type.id() == QMetaType::QVariant || type.id() == QMetaType::QPixmap ||
         type.id() == QMetaType::QImage || (type.flags() & QMetaType::PointerToQObject);
}

}  // namespace

bool HasQtProperty(const QObject& object, std::u16string_view name) {
  return DeclaredProperty(object, name) || !DynamicProperty(object, name).isEmpty();
}

bool QtPropertyTakesObject(const QObject& object, std::u16string_view name) {
  if (auto p = DeclaredProperty(object, name)) return HoldsObjects(p->metaType());
  return !DynamicProperty(object, name).isEmpty();
}

Variant GetQtProperty(QObject& object, std::u16string_view name) {
  if (auto p = DeclaredProperty(object, name)) {
    if (!p->isReadable()) ThrowMissing(name);
    return FromQVariant(p->read(&object));
  }
  const QByteArray dynamic = DynamicProperty(object, name);
  if (dynamic.isEmpty()) ThrowMissing(name);
  return FromQVariant(object.property(dynamic.constData()));
}

void PutQtProperty(QObject& object, std::u16string_view name, const Variant& value) {
  if (auto p = DeclaredProperty(object, name)) {
    if (!p->isWritable()) ThrowReadOnly(name);
    const bool object_value = value.IsObject() && HoldsObjects(p->metaType());
    const QVariant q = Converted(object_value ? value : ValueOf(value), p->metaType());
    if (!p->write(&object, q)) ThrowInvalidValue(name);
    return;
  }
  // A dynamic property the object already has takes any value; a name the
  // object has nowhere is a missing member, never a new property.
  const QByteArray dynamic = DynamicProperty(object, name);
  if (dynamic.isEmpty()) ThrowMissing(name);
  object.setProperty(dynamic.constData(), ToQVariant(value));
}

std::u16string UserPropertyName(const QObject& object) {
  const QMetaProperty user = object.metaObject()->userProperty();
  if (!user.isValid()) return {};
  return FromQString(QString::fromLatin1(user.name()));
}

Variant InvokeQtMethod(QObject& object, std::u16string_view name, const std::vector<Variant>& args,
                       const QMetaObject* mapped) {
  const QMetaObject* meta = object.metaObject();
  bool nameFound = false;
  // Only the methods of the object's own classes, above the widget class whose
  // map names its members: a QLineEdit's clear() slot must not make it a list.
  const int first = mapped ? mapped->methodCount() : 0;
  for (int i = meta->methodCount() - 1; i >= first; --i) {
    const QMetaMethod m = meta->method(i);
    if (m.access() != QMetaMethod::Public) continue;
    if (m.methodType() != QMetaMethod::Method && m.methodType() != QMetaMethod::Slot) continue;
    if (!SameLatin1(m.name().constData(), name)) continue;
    nameFound = true;
    if (m.parameterCount() != static_cast<int>(args.size())) continue;
    if (args.size() > 10) break;

    std::array<QVariant, 10> values;
    std::array<QGenericArgument, 10> generic;
    for (size_t a = 0; a < args.size(); ++a) {
      const QMetaType type = m.parameterMetaType(static_cast<int>(a));
      values[a] = Converted(args[a], type);
      // A QVariant parameter receives the QVariant itself.
      generic[a] = type.id() == QMetaType::QVariant
                       ? QGenericArgument("QVariant", &values[a])
                       : QGenericArgument(type.name(), values[a].constData());
    }
    const QMetaType returnType = m.returnMetaType();
    QVariant result;
    bool ok;
    if (returnType.id() == QMetaType::Void) {
      ok = m.invoke(&object, Qt::DirectConnection, generic[0], generic[1], generic[2], generic[3],
                    generic[4], generic[5], generic[6], generic[7], generic[8], generic[9]);
    } else {
      QVariant holder = returnType.id() == QMetaType::QVariant ? QVariant() : QVariant(returnType);
      void* data = returnType.id() == QMetaType::QVariant ? static_cast<void*>(&holder) : holder.data();
      ok = m.invoke(&object, Qt::DirectConnection, QGenericReturnArgument(returnType.name(), data),
                    generic[0], generic[1], generic[2], generic[3], generic[4], generic[5],
                    generic[6], generic[7], generic[8], generic[9]);
      result = holder;
    }
    if (!ok) throw ControlFailure(err::InvalidProcedureCall, u"Invalid procedure call or argument");
    return FromQVariant(result);
  }
  if (nameFound) {
    throw ControlFailure(err::WrongArgumentCount,
                         u"Wrong number of arguments or invalid property assignment");
  }
  ThrowMissing(name);
}

}  // namespace sqldb::qt::detail
