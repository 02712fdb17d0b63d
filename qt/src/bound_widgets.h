// The widgets of a window that are bound to a form object, found by asking
// the object (GetFieldName matches a control by its window handle), and what
// a person reads beside each one.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "sqldb/clsSQLDB.h"

namespace sqldb::qt::detail {

struct BoundWidget {
  QPointer<QWidget> widget;
  std::u16string field;  // as it was bound
};

// The widgets under root bound to a field of form, in the order the Tab key
// visits them; the widgets under skip (the navigator's own) are passed over.
std::vector<BoundWidget> FindBoundWidgets(clsSQLDB& form, QWidget* root, const QWidget* skip);

// The label beside a widget: its row label in a QFormLayout, or a QLabel
// whose buddy it is; without '&' and a trailing colon. Empty when none.
QString LabelOf(const QWidget* widget);

// Whether the user can type or click a value into the widget now.
bool TakesInput(const QWidget* widget);

}  // namespace sqldb::qt::detail
