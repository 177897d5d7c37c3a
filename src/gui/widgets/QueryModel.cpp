/*
 * TQueryModel copies the query's rows on Reload, one value per chosen column, and serves them as
 * centred display text and as raw values under SortRole. TSortProxy sorts by those raw values:
 * numbers as numbers, anything else as text in the locale's order. GotoRow steps the query's
 * cursor from its first row.
 */
#include "gui/widgets/QueryModel.h"

namespace vistrel {

TQueryModel::TQueryModel(TQuery& query, std::vector<TColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), FQuery(query), FColumns(std::move(columns)) {}

void TQueryModel::Reload() {
  beginResetModel();
  FRows.clear();
  // An inactive query leaves the model with no rows.
  if (FQuery.Active()) {
    for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) {
      std::vector<TVariant> row;
      for (const TColumn& c : FColumns) {
        int i = FQuery.FieldIndex(c.Field);
        // A column whose field the query lacks shows an empty value in every row.
        row.push_back(i >= 0 ? FQuery.Value(i) : TVariant());
      }
      FRows.push_back(std::move(row));
    }
    FQuery.First();
  }
  endResetModel();
}

int TQueryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TQueryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FColumns.size());
}

QVariant TQueryModel::data(const QModelIndex& index, int role) const {
  // Indexes outside the copied rows and columns answer an empty QVariant.
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const TVariant& v = FRows[index.row()][index.column()];
  const TColumn& c = FColumns[index.column()];
  switch (role) {
    case Qt::DisplayRole:
      if (c.Kind == TKind::Boolean) return v.AsBool() ? QStringLiteral("是") : QStringLiteral("否");
      return QString::fromStdString(v.AsString());
    case Qt::TextAlignmentRole:
      return int(Qt::AlignCenter);
    case SortRole:
      // Integers come as qlonglong and reals as double, the two types lessThan takes as numbers.
      if (v.IsInteger()) return QVariant::fromValue<qlonglong>(v.AsInt64());
      if (v.IsReal()) return v.AsDouble();
      return QString::fromStdString(v.AsString());
    default:
      return {};
  }
}

QVariant TQueryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
  if (orientation == Qt::Horizontal && section >= 0 && section < columnCount())
    return FColumns[section].Title;
  // Vertical headers, and horizontal sections past the columns, show 1-based numbers.
  return section + 1;
}

QVariant TSortProxy::headerData(int section, Qt::Orientation orientation, int role) const {
  // Record numbers count the rows as shown, whatever the sort.
  if (orientation == Qt::Vertical && role == Qt::DisplayRole) return section + 1;
  return QSortFilterProxyModel::headerData(section, orientation, role);
}

bool TSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  QVariant a = left.data(TQueryModel::SortRole), b = right.data(TQueryModel::SortRole);
  auto numeric = [](const QVariant& v) {
    return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
  };
  if (numeric(a) && numeric(b)) return a.toDouble() < b.toDouble();
  // An empty value sorts before any number, like an empty text before any word.
  if (numeric(a) != numeric(b)) return !numeric(a);
  // Both sides are text: compared in the locale's order.
  return QString::localeAwareCompare(a.toString(), b.toString()) < 0;
}

bool GotoRow(TQuery& query, int row) {
  if (!query.Active() || row < 0 || row >= query.RecordCount()) return false;
  query.First();
  // Counts in the query's own order, stepping Next once per row.
  for (int i = 0; i < row; ++i) query.Next();
  return true;
}

}  // namespace vistrel
