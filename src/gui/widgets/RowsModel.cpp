/*
 * Holds rows handed in as lists of values and shows them under the chosen columns, centred, with
 * the raw value under SortRole. SetRows replaces everything with a model reset. UpdateRows, when
 * the row count is unchanged, replaces only the rows that differ, so the views keep their
 * selection and scroll position. TSortProxy sorts by the raw values.
 */
#include "gui/widgets/RowsModel.h"

namespace vistrel {

TRowsModel::TRowsModel(std::vector<TColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), FColumns(std::move(columns)) {}

void TRowsModel::SetRows(std::vector<QVariantList> rows) {
  beginResetModel();
  FRows = std::move(rows);
  endResetModel();
}

void TRowsModel::UpdateRows(std::vector<QVariantList> rows) {
  // Example: 3 rows held and 4 given: a full reset. With 3 given and only row 1 different, one
  // dataChanged covers row 1's columns.
  if (rows.size() != FRows.size()) {
    SetRows(std::move(rows));
    return;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    // QVariantList equality compares element by element.
    if (rows[i] == FRows[i]) continue;
    FRows[i] = std::move(rows[i]);
    const int row = static_cast<int>(i);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
  }
}

int TRowsModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TRowsModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const QVariantList& row = FRows[index.row()];
  // A row shorter than the columns shows empty cells for its missing values.
  QVariant v = index.column() < row.size() ? row[index.column()] : QVariant();
  switch (role) {
    case Qt::DisplayRole:
      if (FColumns[index.column()].Kind == TKind::Boolean)
        return v.toBool() ? QStringLiteral("是") : QStringLiteral("否");
      return v.toString();
    case Qt::TextAlignmentRole:
      return int(Qt::AlignCenter);
    case SortRole:
      // The raw value is returned unchanged, for lessThan to judge its type.
      return v;
    default:
      return {};
  }
}

QVariant TRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal && section >= 0 && section < columnCount())
    return FColumns[section].Title;
  return section + 1;
}

QVariant TSortProxy::headerData(int section, Qt::Orientation orientation, int role) const {
  // Record numbers count the rows as shown, whatever the sort.
  if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
  return QSortFilterProxyModel::headerData(section, orientation, role);
}

bool TSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  QVariant a = left.data(TRowsModel::SortRole), b = right.data(TRowsModel::SortRole);
  auto numeric = [](const QVariant& v) {
    switch (v.typeId()) {
      // A Bool counts as a number, so false and true sort as 0 and 1. Any other type, an invalid
      // value among them, compares as text.
      case QMetaType::Bool:
      case QMetaType::Int:
      case QMetaType::LongLong:
      case QMetaType::Double:
        return true;
      default:
        return false;
    }
  };
  if (numeric(a) && numeric(b)) return a.toDouble() < b.toDouble();
  // An empty value sorts before any number, like an empty text before any word.
  if (numeric(a) != numeric(b)) return !numeric(a);
  return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
}

}  // namespace vistrel
