/*
 * Presents a publishing run's jobs as rows, reading each job from the run when it is painted
 * rather than copying it. FRows is the count taken at the last Reset, so rows follow only the jobs
 * present then. JobChanged repaints a single row within that count.
 */
#include "gui/items/PublishJobModel.h"

#include "gui/items/PublishRunAdapter.h"

namespace vistrel {

TPublishJobModel::TPublishJobModel(TPublishRunAdapter* adapter, QObject* parent)
    : QAbstractTableModel(parent), FRun(adapter->Run()) {
  connect(adapter, &TPublishRunAdapter::JobChanged, this, [this](const TPublishJob&, int row) {
    // Changes to jobs beyond the rows shown since the last Reset are ignored.
    if (row < 0 || row >= FRows) return;
    Q_EMIT dataChanged(index(row, 0), index(row, kColumns - 1));
  });
}

void TPublishJobModel::Reset(bool checkOnly) {
  beginResetModel();
  FRows = static_cast<int>(FRun.Jobs().size());
  FCheckOnly = checkOnly;
  endResetModel();
}

// A finished job shows its new id, or its remark when no id came back; a check shows only its
// result text. An error shows the status text followed by the remark. Every other state shows its
// remark, or the status text when there is none.
QString TPublishJobModel::StatusText(const TPublishJob& job, bool checkOnly) {
  const QString remark = QString::fromStdString(job.Remark);
  switch (job.St) {
    case kPubDone:
      if (checkOnly) return QString::fromUtf8(PubStText(job.St, true));
      return job.NewIid.empty()
                 ? QStringLiteral("已发布 %1").arg(remark)
                 : QStringLiteral("已发布 %1").arg(QString::fromStdString(job.NewIid));
    case kPubError:
      return QStringLiteral("%1 %2").arg(QString::fromUtf8(PubStText(job.St, checkOnly)), remark);
    default:
      return remark.isEmpty() ? QString::fromUtf8(PubStText(job.St)) : remark;
  }
}

int TPublishJobModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FRows;
}

int TPublishJobModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TPublishJobModel::data(const QModelIndex& index, int role) const {
  // Both bounds are checked, because the run's job list may have changed since FRows was taken.
  if (!index.isValid() || index.row() >= FRows ||
      index.row() >= static_cast<int>(FRun.Jobs().size()))
    return {};
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  const TPublishJob& job = FRun.Jobs()[index.row()];
  switch (index.column()) {
    case kNum_iid:
      return QString::fromStdString(job.num_iid);
    case kTitle:
      return QString::fromStdString(job.Title);
    case kStatus:
      return StatusText(job, FCheckOnly);
    default:
      return {};
  }
}

QVariant TPublishJobModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kNum_iid:
      return QStringLiteral("数字ID");
    case kTitle:
      return QStringLiteral("宝贝名称");
    case kStatus:
      return QStringLiteral("发布状态");
    default:
      return {};
  }
}

}  // namespace vistrel
