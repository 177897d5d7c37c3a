/*
 * Holds the items a pick window found, each paired with a tick, as a two-column table whose first
 * column carries the tick box. Rows are only ever appended, in batches, and all ticks can be set
 * together; either action emits one signal for the whole batch. CellText gives the same text as
 * the display role.
 */
#include "gui/download/PickListModel.h"

namespace vistrel {

void TPickListModel::Append(const std::vector<tItemUrl>& items) {
  // An empty batch returns before beginInsertRows, which needs last >= first; e.g. 2 rows plus 3
  // items insert rows 2 to 4.
  if (items.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(items.size()) - 1);
  FRows.reserve(FRows.size() + items.size());
  // New rows start unticked.
  for (const tItemUrl& item : items) FRows.push_back({item, false});
  endInsertRows();
}

void TPickListModel::SetAllChecked(bool checked) {
  if (FRows.empty()) return;
  for (TRow& row : FRows) row.Checked = checked;
  // One dataChanged over the first column covers every row, however many.
  Q_EMIT dataChanged(index(0, kItemID), index(rowCount() - 1, kItemID), {Qt::CheckStateRole});
}

std::string_view TPickListModel::CellText(int row, int column) const {
  if (row < 0 || row >= rowCount()) return {};
  // Any column other than kItemID gives the item's text.
  return column == kItemID ? std::string_view(FRows[row].Item.ItemID)
                           : std::string_view(FRows[row].Item.Text);
}

int TPickListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TPickListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TPickListModel::data(const QModelIndex& index, int role) const {
  // Rows past the end give an empty variant.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    const std::string_view text = CellText(index.row(), index.column());
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  if (role == Qt::CheckStateRole && index.column() == kItemID)
    return FRows[index.row()].Checked ? Qt::Checked : Qt::Unchecked;
  return {};
}

bool TPickListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::CheckStateRole || index.column() != kItemID || index.row() >= rowCount())
    return false;
  // Any value other than Qt::Checked clears the tick, Qt::PartiallyChecked included.
  FRows[index.row()].Checked = value.toInt() == Qt::Checked;
  Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags TPickListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only the first column can be ticked.
  if (index.column() == kItemID) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TPickListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == kItemID) return QStringLiteral("宝贝ID");
  if (section == kText) return QStringLiteral("宝贝名称");
  return {};
}

}  // namespace vistrel
