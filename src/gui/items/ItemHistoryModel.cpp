/*
 * Shows a list of item changes that is handed over as a whole. SetChanges replaces the list inside
 * a model reset, and data() reads each row straight from it. A non-empty reason is appended to the
 * new value in full-width brackets.
 */
#include "gui/items/ItemHistoryModel.h"

namespace vistrel {

void TItemHistoryModel::SetChanges(std::vector<TItemChange> changes) {
  beginResetModel();
  FChanges = std::move(changes);
  endResetModel();
}

int TItemHistoryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FChanges.size());
}

int TItemHistoryModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TItemHistoryModel::data(const QModelIndex& index, int role) const {
  // Rows beyond the list give nothing.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const TItemChange& c = FChanges[static_cast<size_t>(index.row())];
  switch (index.column()) {
    case kTime:
      return QString::fromStdString(c.ChangeTime);
    case kField:
      return QString::fromStdString(c.Field);
    case kOld:
      return QString::fromStdString(c.OldValue);
    case kNew:
      // A new value with a reason reads "new（reason）".
      return QString::fromStdString(c.Reason.empty() ? c.NewValue
                                                     : c.NewValue + "（" + c.Reason + "）");
    default:
      return {};
  }
}

QVariant TItemHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  // Titles are indexed by the column enum, so their order must follow kTime through kNew.
  static const char* const titles[kColumns] = {"时间", "变动项", "原值", "新值"};
  return section >= 0 && section < kColumns ? QString::fromUtf8(titles[section]) : QVariant();
}

}  // namespace vistrel
