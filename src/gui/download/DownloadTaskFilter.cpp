#include "gui/download/DownloadTaskFilter.h"

#include "download/ItemCls.h"
#include "gui/download/DownloadTaskModel.h"

namespace vistrel {

TDownloadTaskFilter::TDownloadTaskFilter(QObject* parent) : QSortFilterProxyModel(parent) {
  setDynamicSortFilter(true);
  setSortRole(Qt::DisplayRole);
}

void TDownloadTaskFilter::SetOnlyErrors(bool only) {
  if (FOnlyErrors == only) return;
  FOnlyErrors = only;
  invalidateFilter();
}

bool TDownloadTaskFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (!FOnlyErrors) return true;
  const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
  return index.data(TDownloadTaskModel::StatusRole).toInt() == tItemCls::kFailed;
}

}  // namespace vistrel
