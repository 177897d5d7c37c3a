#include "gui/download/DownloadTaskFilter.h"

#include <algorithm>

#include "download/ItemCls.h"
#include "gui/download/DownloadTaskModel.h"

namespace vistrel {

TDownloadTaskFilter::TDownloadTaskFilter(QObject* parent) : TCellTextSortProxy(parent) {
  setDynamicSortFilter(true);
  setSortRole(Qt::DisplayRole);
}

void TDownloadTaskFilter::SetOnlyErrors(bool only) {
  if (FOnlyErrors == only) return;
  // A reset, not invalidateFilter(): that removes the hidden rows stretch by stretch, and the
  // view's header walks every row for each stretch, which takes seconds over a big list.
  beginResetModel();
  FOnlyErrors = only;
  endResetModel();
}

std::vector<const tItemCls*> TDownloadTaskFilter::CheckedTasks() const {
  const auto* model = qobject_cast<const TDownloadTaskModel*>(sourceModel());
  if (!model) return {};
  std::vector<int> rows;
  rows.reserve(rowCount());
  for (int row = 0; row < rowCount(); ++row) rows.push_back(mapToSource(index(row, 0)).row());
  std::sort(rows.begin(), rows.end());
  std::vector<const tItemCls*> tasks;
  for (int row : rows)
    if (model->Checked(row)) tasks.push_back(model->Task(row));
  return tasks;
}

bool TDownloadTaskFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (!FOnlyErrors) return true;
  const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
  return index.data(TDownloadTaskModel::StatusRole).toInt() == tItemCls::kFailed;
}

}  // namespace vistrel
