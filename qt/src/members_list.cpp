// The members and methods of lists, a combo box and a list widget: Text, ListIndex,
// ListCount; Clear, AddItem, RemoveItem, List.
#include "family_maps.h"

#include <QComboBox>
#include <QListWidget>

namespace sqldb::qt::detail {
namespace {

void RequireArgs(const std::vector<Variant>& args, size_t least, size_t most) {
  if (args.size() < least || args.size() > most) {
    throw ControlFailure(err::WrongArgumentCount,
                         u"Wrong number of arguments or invalid property assignment");
  }
}

// The row of the first item equal to text: exactly, else without regard to case.
template <class FindText>
int FindItem(const QString& text, FindText find) {
  const int exact = find(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
  return exact >= 0 ? exact : find(text, Qt::MatchFixedString);
}

int ComboFind(QComboBox& c, const QString& text) {
  if (c.count() == 0) return -1;  // (a search of no items still builds a match through the model)
  return FindItem(text, [&](const QString& t, Qt::MatchFlags f) { return c.findText(t, f); });
}

int ListFind(QListWidget& l, const QString& text) {
  return FindItem(text, [&](const QString& t, Qt::MatchFlags f) {
    const auto items = l.findItems(t, f);
    return items.isEmpty() ? -1 : l.row(items.first());
  });
}

int32_t InsertPosition(const std::vector<Variant>& args, int count) {
  if (args.size() < 2 || args[1].IsEmpty()) return count;
  const int32_t at = LongOf(args[1]);
  if (at < 0 || at > count) {
    throw ControlFailure(err::InvalidProcedureCall, u"Invalid procedure call or argument");
  }
  return at;
}

int32_t ItemIndex(const std::vector<Variant>& args, int count, int32_t failure) {
  const int32_t at = LongOf(args[0]);
  if (at < 0 || at >= count) {
    throw ControlFailure(failure, failure == err::InvalidPropertyArrayIndex
                                      ? u"Invalid property array index"
                                      : u"Invalid procedure call or argument");
  }
  return at;
}

int32_t ListIndexOf(const Variant& v, int count) {
  const int32_t i = LongOf(v);
  if (i < -1 || i >= count) ThrowInvalidValue(u"ListIndex");
  return i;
}

const MemberEntry kComboMembers[] = {
    {u"Text", [](QObject& o, const Settings&) { return Text(As<QComboBox>(o).currentText()); },
     [](QObject& o, const Variant& v, const Settings& s) {
       auto& c = As<QComboBox>(o);
       const QString text = QText(v, s);
       const int current = c.currentIndex();
       if (current >= 0 && c.currentText() == text && c.itemText(current) == text) return;
       const int found = ComboFind(c, text);
       if (c.isEditable()) {
         if (found != current) c.setCurrentIndex(found);  // shows the item's text
         if (c.currentText() != text) c.setEditText(text);
         return;
       }
       if (found < 0 && !text.isEmpty()) ThrowInvalidValue(u"Text");
       c.setCurrentIndex(found);
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsText(As<QComboBox>(o).currentText(), v); }},
    {u"ListIndex", [](QObject& o, const Settings&) { return Variant(As<QComboBox>(o).currentIndex()); },
     [](QObject& o, const Variant& v, const Settings&) {
       auto& c = As<QComboBox>(o);
       c.setCurrentIndex(ListIndexOf(v, c.count()));
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsLong(As<QComboBox>(o).currentIndex(), v); }},
    {u"ListCount", [](QObject& o, const Settings&) { return Variant(As<QComboBox>(o).count()); },
     nullptr},
};

const MethodEntry kComboMethods[] = {
    {u"Clear",
     [](QObject& o, const std::vector<Variant>& args, const Settings&) -> Variant {
       RequireArgs(args, 0, 0);
       auto& c = As<QComboBox>(o);
       const QString edit = c.currentText();
       c.clear();
       if (c.isEditable()) c.setEditText(edit);  // the edit text stays, the items go
       return {};
     }},
    {u"AddItem",
     [](QObject& o, const std::vector<Variant>& args, const Settings& s) -> Variant {
       RequireArgs(args, 1, 2);
       auto& c = As<QComboBox>(o);
       const QString text = QText(args[0], s);
       const int at = InsertPosition(args, c.count());
       const int selected = c.currentIndex();
       const QString edit = c.currentText();
       c.insertItem(at, text);
       // Qt selects the first item added to an empty box; a list filled by a
       // program keeps the selection it had.
       if (selected < 0 && c.currentIndex() >= 0) {
         c.setCurrentIndex(-1);
         if (c.isEditable()) c.setEditText(edit);
       }
       return {};
     }},
    {u"RemoveItem",
     [](QObject& o, const std::vector<Variant>& args, const Settings&) -> Variant {
       RequireArgs(args, 1, 1);
       auto& c = As<QComboBox>(o);
       c.removeItem(ItemIndex(args, c.count(), err::InvalidProcedureCall));
       return {};
     }},
    {u"List",
     [](QObject& o, const std::vector<Variant>& args, const Settings&) -> Variant {
       RequireArgs(args, 1, 1);
       auto& c = As<QComboBox>(o);
       return Text(c.itemText(ItemIndex(args, c.count(), err::InvalidPropertyArrayIndex)));
     }},
};

QString ListText(QListWidget& l) {
  QListWidgetItem* item = l.currentItem();
  return item && item->isSelected() ? item->text() : QString();
}

int32_t ListRow(QListWidget& l) {
  QListWidgetItem* item = l.currentItem();
  return item && item->isSelected() ? l.currentRow() : -1;
}

void SelectRow(QListWidget& l, int row) {
  if (row < 0) {
    l.clearSelection();
    l.setCurrentRow(-1);
  } else {
    l.setCurrentRow(row);
  }
}

const MemberEntry kListMembers[] = {
    {u"Text", [](QObject& o, const Settings&) { return Text(ListText(As<QListWidget>(o))); },
     [](QObject& o, const Variant& v, const Settings& s) {
       auto& l = As<QListWidget>(o);
       const QString text = QText(v, s);
       const int found = ListFind(l, text);
       if (found < 0 && !text.isEmpty()) ThrowInvalidValue(u"Text");
       SelectRow(l, found);
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsText(ListText(As<QListWidget>(o)), v); }},
    {u"ListIndex",
     [](QObject& o, const Settings&) { return Variant(ListRow(As<QListWidget>(o))); },
     [](QObject& o, const Variant& v, const Settings&) {
       auto& l = As<QListWidget>(o);
       SelectRow(l, ListIndexOf(v, l.count()));
     },
     false,
     [](QObject& o, const Variant& v, const Settings&) { return HoldsLong(ListRow(As<QListWidget>(o)), v); }},
    {u"ListCount", [](QObject& o, const Settings&) { return Variant(As<QListWidget>(o).count()); },
     nullptr},
};

const MethodEntry kListMethods[] = {
    {u"Clear",
     [](QObject& o, const std::vector<Variant>& args, const Settings&) -> Variant {
       RequireArgs(args, 0, 0);
       As<QListWidget>(o).clear();
       return {};
     }},
    {u"AddItem",
     [](QObject& o, const std::vector<Variant>& args, const Settings& s) -> Variant {
       RequireArgs(args, 1, 2);
       auto& l = As<QListWidget>(o);
       l.insertItem(InsertPosition(args, l.count()), QText(args[0], s));
       return {};
     }},
    {u"RemoveItem",
     [](QObject& o, const std::vector<Variant>& args, const Settings&) -> Variant {
       RequireArgs(args, 1, 1);
       auto& l = As<QListWidget>(o);
       delete l.takeItem(ItemIndex(args, l.count(), err::InvalidProcedureCall));
       return {};
     }},
    {u"List",
     [](QObject& o, const std::vector<Variant>& args, const Settings&) -> Variant {
       RequireArgs(args, 1, 1);
       auto& l = As<QListWidget>(o);
       return Text(l.item(ItemIndex(args, l.count(), err::InvalidPropertyArrayIndex))->text());
     }},
};

}  // namespace

const ClassMap kComboMap = {&QComboBox::staticMetaObject, kComboMembers, kComboMethods, u"Text"};
const ClassMap kListMap = {&QListWidget::staticMetaObject, kListMembers, kListMethods, u"Text"};

}  // namespace sqldb::qt::detail
