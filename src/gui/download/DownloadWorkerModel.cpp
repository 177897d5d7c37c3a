/*
 * Mirrors the session's running workers as a table keyed by each worker's ThrTag. A WorkerChanged
 * with an unknown tag appends a row, one with a known tag replaces that row, and WorkerEnded
 * deletes the row. Rows are found by a linear search over FRows. Each row holds its own copy of
 * the worker value, so the table keeps nothing from the session's objects after a signal.
 */
#include "gui/download/DownloadWorkerModel.h"

#include "gui/download/DownloadSessionAdapter.h"
#include "gui/widgets/Appearance.h"

namespace vistrel {

TDownloadWorkerModel::TDownloadWorkerModel(const TDownloadSessionAdapter* session, QObject* parent)
    : QAbstractTableModel(parent),
      FIcons{ResourceIcon("worker-item"), ResourceIcon("worker-picture")} {
  connect(session, &TDownloadSessionAdapter::WorkerChanged, this,
          &TDownloadWorkerModel::WorkerChanged);
  connect(session, &TDownloadSessionAdapter::WorkerEnded, this, &TDownloadWorkerModel::WorkerEnded);
}

int TDownloadWorkerModel::RowOf(const std::string& ThrTag) const {
  for (size_t row = 0; row < FRows.size(); ++row)
    if (FRows[row].ThrTag == ThrTag) return static_cast<int>(row);
  return -1;
}

void TDownloadWorkerModel::WorkerChanged(const TDownloadWorker& worker) {
  if (worker.ThrTag.empty()) return;  // named first thing; nothing to show before
  const int row = RowOf(worker.ThrTag);
  if (row < 0) {
    const int last = rowCount();
    beginInsertRows({}, last, last);
    FRows.push_back(worker);
    endInsertRows();
    return;
  }
  // The whole row is repainted, since either column may have changed.
  FRows[row] = worker;
  Q_EMIT dataChanged(index(row, 0), index(row, kColumns - 1));
}

void TDownloadWorkerModel::WorkerEnded(const TDownloadWorker& worker) {
  const int row = RowOf(worker.ThrTag);
  // An end for a worker never shown, such as one whose tag was still empty, is ignored.
  if (row < 0) return;
  beginRemoveRows({}, row, row);
  FRows.erase(FRows.begin() + row);
  endRemoveRows();
}

int TDownloadWorkerModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TDownloadWorkerModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TDownloadWorkerModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TDownloadWorker& w = FRows[index.row()];
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
    return QString::fromStdString(index.column() == kThrTag ? w.ThrTag : w.Text);
  // Icon values other than 0 and 1 give no picture.
  if (role == Qt::DecorationRole && index.column() == kThrTag && (w.Icon == 0 || w.Icon == 1))
    return FIcons[w.Icon];
  return {};
}

QVariant TDownloadWorkerModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == kThrTag) return QStringLiteral("线程ID");
  if (section == kText) return QStringLiteral("工作状态");
  return {};
}

}  // namespace vistrel
