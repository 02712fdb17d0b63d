// The members of a QLabel: Caption and Picture.
#include "family_maps.h"

#include <QBuffer>
#include <QLabel>
#include <QPixmap>

namespace sqldb::qt::detail {
namespace {

// A picture read from a column comes back as the very bytes it was made
// from, so that showing a row and saving it writes the column unchanged; a
// pixmap from anywhere else reads as PNG bytes, which a binary column stores.
constexpr char kPictureBytes[] = "sqldbPictureBytes";
constexpr char kPictureKey[] = "sqldbPictureKey";

void PutPicture(QLabel& label, const Variant& value) {
  label.setProperty(kPictureBytes, QVariant());
  label.setProperty(kPictureKey, QVariant());
  if (value.IsNull() || value.IsEmpty()) {
    label.setPixmap(QPixmap());
    return;
  }
  if (auto picture = value.IsObject() ? value.ObjectAs<Picture>() : nullptr) {
    label.setPixmap(picture->Pixmap());
    return;
  }
  if (value.IsArray()) {
    const QVariant bytes = ToQVariant(value);
    QPixmap pixmap;
    if (bytes.typeId() != QMetaType::QByteArray || !pixmap.loadFromData(bytes.toByteArray())) {
      throw ControlFailure(481, u"Invalid picture");
    }
    label.setPixmap(pixmap);
    label.setProperty(kPictureBytes, bytes);
    label.setProperty(kPictureKey, label.pixmap().cacheKey());
    return;
  }
  throw ControlFailure(err::TypeMismatch, u"Type mismatch (Picture takes a picture or Null)");
}

Variant GetPicture(const QLabel& label) {
  const QPixmap pixmap = label.pixmap();
  if (pixmap.isNull()) return Variant::Null();
  if (label.property(kPictureKey).toLongLong() == pixmap.cacheKey()) {
    return FromQVariant(label.property(kPictureBytes));
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  pixmap.save(&buffer, "PNG");
  return FromQVariant(QVariant(png));
}

const MemberEntry kLabelMembers[] = {
    {u"Caption", [](QObject& o, const Settings&) { return Text(As<QLabel>(o).text()); },
     [](QObject& o, const Variant& v, const Settings& s) {
       auto& label = As<QLabel>(o);
       const QString text = QText(v, s);
       if (label.text() != text || !label.pixmap().isNull()) label.setText(text);
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsText(As<QLabel>(o).text(), v); }},
    {u"Picture", [](QObject& o, const Settings&) { return GetPicture(As<QLabel>(o)); },
     [](QObject& o, const Variant& v, const Settings&) { PutPicture(As<QLabel>(o), v); }, true},
};

}  // namespace

const ClassMap kLabelMap = {&QLabel::staticMetaObject, kLabelMembers, {}, u"Caption"};

}  // namespace sqldb::qt::detail
