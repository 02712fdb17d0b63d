#include "sqldb/qt/key_list_model.h"

#include <QColor>
#include <algorithm>
#include <optional>

#include "grid_filter.h"
#include "key_pages.h"
#include "sqldb/qt/qvariant_conversion.h"

namespace sqldb::qt {

using detail::CellKind;

KeyListModel::KeyListModel(clsSQLDB& form, QStringList columns, QObject* parent)
    : QAbstractTableModel(parent), form_(form), pages_(std::make_unique<detail::KeyPages>(form)) {
  std::vector<std::u16string> names;
  for (const QString& c : columns) names.push_back(FromQString(c));
  if (names.empty()) {
    if (RecordsetRef row = form_.GetRSObj()) {
      try {
        const Fields fields = row->GetFields();
        for (int32_t i = 0; i < fields.Count(); ++i) names.push_back(fields.Item(Variant(i)).Name());
      } catch (const Failure&) {
        names.clear();  // a closed record set: no columns to show
      }
    }
  }
  pages_->SetColumns(std::move(names));
  headers_.resize(pages_->Columns().size());
  filters_.resize(pages_->Columns().size());
  Variant none;
  try {
    count_ = form_.GetKeysAt(1, 0, none);
  } catch (const Failure&) {
    count_ = 0;
  }
  Remember();
}

KeyListModel::~KeyListModel() = default;

int KeyListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int KeyListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(pages_->Columns().size());
}

std::u16string KeyListModel::ColumnName(int column) const {
  const auto& columns = pages_->Columns();
  return column >= 0 && static_cast<size_t>(column) < columns.size()
             ? columns[static_cast<size_t>(column)]
             : std::u16string();
}

int KeyListModel::ColumnOf(const std::u16string& name) const {
  const QString wanted = ToQString(name);
  const auto& columns = pages_->Columns();
  for (size_t c = 0; c < columns.size(); ++c) {
    if (ToQString(columns[c]).compare(wanted, Qt::CaseInsensitive) == 0) return static_cast<int>(c);
  }
  return -1;
}

int KeyListModel::FormRow() const {
  const int32_t position = form_.GetRSPosition();
  return position >= 1 && position <= count_ ? position - 1 : -1;
}

int KeyListModel::PagesKept() const { return static_cast<int>(pages_->PagesKept()); }

QVariant KeyListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count_ || index.column() >= columnCount()) return {};
  const CellKind kind = pages_->Kind(index.column());
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(Qt::Alignment(
        (kind == CellKind::Number ? Qt::AlignRight
                                  : kind == CellKind::Boolean ? Qt::AlignHCenter : Qt::AlignLeft) |
        Qt::AlignVCenter));
  }
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::CheckStateRole &&
      role != Qt::ForegroundRole && role != ValueRole) {
    return {};
  }
  int32_t count = count_;
  const detail::Page& page = pages_->PageOf(index.row(), &count);
  if (count != count_ && !reloadQueued_) {
    // The key list changed without a word (a host's own call): read it
    // again, after the paint that asked.
    reloadQueued_ = true;
    QMetaObject::invokeMethod(const_cast<KeyListModel*>(this), &KeyListModel::Reload,
                              Qt::QueuedConnection);
  }
  if (!page.failure.isEmpty()) {
    Report(page.failure);
    return {};
  }
  const auto at = static_cast<size_t>(index.row() - page.first);
  if (at >= page.rows.size()) return {};
  const detail::PageRow& row = page.rows[at];
  const auto column = static_cast<size_t>(index.column());
  if (!row.found) {
    // Another user deleted the row: its key, in grey.
    int keyPart = -1;
    const auto& keys = pages_->KeyFields();
    for (size_t k = 0; k < keys.size(); ++k) {
      if (ColumnOf(keys[k]) == index.column()) keyPart = static_cast<int>(k);
    }
    switch (role) {
      case Qt::DisplayRole:
        return keyPart >= 0 && static_cast<size_t>(keyPart) < row.key.size()
                   ? QVariant(ToQString(row.key[static_cast<size_t>(keyPart)].ToText()))
                   : QVariant(QStringLiteral("已刪除"));
      case Qt::ToolTipRole:
        return QStringLiteral("這一筆已不在資料表中 (別人刪除了它),按 F5 重新整理。");
      case Qt::ForegroundRole:
        return QColor(Qt::gray);
      default:
        return {};
    }
  }
  switch (role) {
    case Qt::DisplayRole:
      return kind == CellKind::Boolean ? QVariant() : QVariant(row.texts[column]);
    case Qt::ToolTipRole: {
      if (kind != CellKind::Text || row.texts[column].size() < 12) return {};
      return row.values[column];
    }
    case Qt::CheckStateRole:
      if (kind != CellKind::Boolean) return {};
      if (!row.values[column].isValid()) return QVariant::fromValue(Qt::PartiallyChecked);
      return QVariant::fromValue(row.values[column].toBool() ? Qt::Checked : Qt::Unchecked);
    case ValueRole:
      return row.values[column];
    default:
      return {};
  }
}

QVariant KeyListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Vertical) {
    if (role == Qt::DisplayRole) return QString::number(section + 1);
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
  }
  if (section < 0 || section >= columnCount()) return {};
  if (role == Qt::DisplayRole) return Label(section);
  if (role == Qt::ToolTipRole) {
    return QStringLiteral("按一下依「%1」排序,再按一下反過來排").arg(Label(section));
  }
  return {};
}

bool KeyListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                 int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() ||
      (role != Qt::EditRole && role != Qt::DisplayRole)) {
    return false;
  }
  headers_[static_cast<size_t>(section)] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

QString KeyListModel::Label(int column) const {
  const QString& label = headers_[static_cast<size_t>(column)];
  return label.isEmpty() ? ToQString(ColumnName(column)) : label;
}

Qt::ItemFlags KeyListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void KeyListModel::Report(const QString& message) const {
  if (message == lastReported_) return;
  lastReported_ = message;
  // After the paint that met it: a slot of the signal may show a message.
  auto* self = const_cast<KeyListModel*>(this);
  QMetaObject::invokeMethod(self, [self, message] { emit self->failed(message); }, Qt::QueuedConnection);
}

// --- keeping in step ----------------------------------------------------------

void KeyListModel::RowChanged(int position) {
  const int row = position - 1;
  if (row < 0 || row >= count_) return;
  pages_->DropPageOf(row);
  // The whole page is read again: its other rows may show others' changes.
  const int first = row - row % detail::KeyPages::kPageRows;
  const int last = std::min(count_, first + detail::KeyPages::kPageRows) - 1;
  emit dataChanged(index(first, 0), index(last, std::max(0, columnCount() - 1)));
}

void KeyListModel::RowInserted(int position) {
  const int row = std::clamp(position - 1, 0, count_);
  beginInsertRows(QModelIndex(), row, row);
  ++count_;
  pages_->DropFrom(row);
  endInsertRows();
}

void KeyListModel::RowRemoved(int position) {
  const int row = position - 1;
  if (row < 0 || row >= count_) return;
  beginRemoveRows(QModelIndex(), row, row);
  --count_;
  pages_->DropFrom(row);
  endRemoveRows();
}

void KeyListModel::Reload() {
  bool dropped = false;
  if (form_.WhereClause() != formWhere_ || form_.OrderClause() != formOrder_) {
    // Someone else re-opened the key list with filters of their own (the
    // navigator's Refresh drops them): the grid's no longer apply.
    dropped = !where_.empty() || sortColumn_ >= 0;
    std::fill(filters_.begin(), filters_.end(), QString());
    where_.clear();
    sortColumn_ = -1;
    sortOrder_ = Qt::AscendingOrder;
    Remember();
  }
  beginResetModel();
  pages_->DropFrom(0);
  pages_->ReadKinds();
  Variant none;
  try {
    count_ = form_.GetKeysAt(1, 0, none);
  } catch (const Failure&) {
    count_ = 0;
  }
  reloadQueued_ = false;
  lastReported_.clear();
  endResetModel();
  if (dropped) emit filtersChanged();
}

void KeyListModel::Remember() {
  formWhere_ = form_.WhereClause();
  formOrder_ = form_.OrderClause();
}

// --- sorting and filtering ------------------------------------------------------

QString KeyListModel::Filter(int column) const {
  return column >= 0 && static_cast<size_t>(column) < filters_.size()
             ? filters_[static_cast<size_t>(column)]
             : QString();
}

bool KeyListModel::SetFilter(int column, const QString& text) {
  if (column < 0 || static_cast<size_t>(column) >= filters_.size()) return false;
  std::vector<QString> filters = filters_;
  filters[static_cast<size_t>(column)] = text;
  return Apply(filters, sortColumn_, sortOrder_);
}

bool KeyListModel::ClearFilters() {
  return Apply(std::vector<QString>(filters_.size()), sortColumn_, sortOrder_);
}

void KeyListModel::sort(int column, Qt::SortOrder order) {
  if (column >= columnCount()) return;
  Apply(filters_, column < 0 ? -1 : column, order);
}

std::u16string KeyListModel::OrderFor(int sortColumn, Qt::SortOrder order) const {
  if (sortColumn < 0) return {};
  std::u16string name = ColumnName(sortColumn);
  if (RecordsetRef row = form_.GetRSObj()) {
    if (ConnectionRef cn = row->ActiveConnection()) name = cn->QuoteName(name);
  }
  return detail::SortOrder(name, order == Qt::DescendingOrder);
}

bool KeyListModel::Apply(const std::vector<QString>& filters, int sortColumn, Qt::SortOrder order) {
  std::u16string where;
  RecordsetRef row = form_.GetRSObj();
  ConnectionRef connection = row ? row->ActiveConnection() : nullptr;
  for (size_t c = 0; c < filters.size(); ++c) {
    if (filters[c].trimmed().isEmpty()) continue;
    if (!connection) {
      emit failed(QStringLiteral("沒有連線,無法篩選。"));
      emit filtersChanged();
      return false;
    }
    std::optional<Field> field;
    try {
      field = row->GetField(Variant(ColumnName(static_cast<int>(c))));
    } catch (const Failure&) {
    }
    const detail::FilterTerm term =
        detail::FilterCondition(connection->QuoteName(ColumnName(static_cast<int>(c))), filters[c],
                                pages_->Kind(static_cast<int>(c)), field ? &*field : nullptr,
                                *connection, Label(static_cast<int>(c)));
    if (!term.problem.isEmpty()) {
      emit failed(term.problem);
      emit filtersChanged();  // the editors show the filters in force
      return false;
    }
    if (!where.empty()) where += u" And ";
    where += term.sql;
  }
  if (where == where_ && sortColumn == sortColumn_ && order == sortOrder_) {
    filters_ = filters;  // the same conditions, written otherwise
    return true;
  }
  const std::u16string orderText = OrderFor(sortColumn, order);
  bool reopened = false;
  if (reopen_) {
    reopened = reopen_(where, orderText);
  } else {
    try {
      form_.RecoverRS(where, orderText, true);
      reopened = true;
    } catch (const Failure& failure) {
      emit failed(QStringLiteral("錯誤 %1:%2").arg(failure.Number()).arg(ToQString(failure.Description())));
      Remember();
      Reload();
    }
  }
  if (!reopened) {
    emit filtersChanged();
    return false;
  }
  filters_ = filters;
  where_ = where;
  sortColumn_ = sortColumn;
  sortOrder_ = order;
  Remember();
  Reload();
  emit filtersChanged();
  return true;
}

}  // namespace sqldb::qt
