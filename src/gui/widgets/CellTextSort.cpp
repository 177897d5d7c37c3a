#include "gui/widgets/CellTextSort.h"

namespace vistrel {

void TCellTextSortProxy::setSourceModel(QAbstractItemModel* model) {
  FCells = dynamic_cast<const ICellTexts*>(model);
  QSortFilterProxyModel::setSourceModel(model);
}

bool TCellTextSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  if (!FCells || sortRole() != Qt::DisplayRole || sortCaseSensitivity() != Qt::CaseSensitive ||
      isSortLocaleAware())
    return QSortFilterProxyModel::lessThan(left, right);
  // UTF-8 bytes compare as code points; QString compares UTF-16 units, which differs only
  // between characters beyond the basic plane and the last few thousand within it.
  return FCells->CellText(left.row(), left.column()) < FCells->CellText(right.row(), right.column());
}

}  // namespace vistrel
