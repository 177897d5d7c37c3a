/*
 * A table model with one row per export job, showing ID, title, export status and remark. FRows
 * holds the run's job pointers in the run's order, and FRowOf maps each job's address back to its
 * row, so a JobChanged signal finds its row without a search. Signals from the adapter drive
 * Insert, Remove and Changed, and they have to arrive in the order the run changed. SetRunning
 * switches the ID column's check boxes off and the status icons on.
 */
#include "gui/items/ExportJobModel.h"

#include "gui/items/ExportRunAdapter.h"
#include "gui/widgets/Appearance.h"

namespace vistrel {

namespace {
// Maps a status code from 0 to 3 to the icons wait, running, done and failed; any other value
// gives an empty icon.
QIcon StatusIcon(int expSt) {
  static const char* names[] = {"wait", "running", "done", "failed"};
  return expSt >= 0 && expSt < 4 ? ResourceIcon(names[expSt]) : QIcon();
}
}  // namespace

TExportJobModel::TExportJobModel(TExportRunAdapter* adapter, QObject* parent)
    : QAbstractTableModel(parent), FRun(adapter->Run()) {
  // The model keeps its own list of job pointers, so every change to the run's list has to reach
  // it through these signals.
  connect(adapter, &TExportRunAdapter::JobAdded, this,
          [this](const TItemExpent&, int index) { Insert(index, 1); });
  connect(adapter, &TExportRunAdapter::JobsAdded, this, &TExportJobModel::Insert);
  connect(adapter, &TExportRunAdapter::JobRemoved, this, [this](int index) {
    Remove({TJobSpan{static_cast<size_t>(index), 1}});
  });
  connect(adapter, &TExportRunAdapter::JobsRemoved, this, &TExportJobModel::Remove);
  connect(adapter, &TExportRunAdapter::JobChanged, this, &TExportJobModel::Changed);
  // Loads the jobs the run already holds when the model is made.
  Insert(0, static_cast<int>(FRun.Jobs().Count()));
}

void TExportJobModel::Insert(int first, int count) {
  // first may equal rowCount() to append; an empty or out-of-range insert is ignored.
  if (count <= 0 || first < 0 || first > rowCount()) return;
  beginInsertRows({}, first, first + count - 1);
  std::vector<std::shared_ptr<TItemExpent>> jobs;
  // The new rows are read from the run, so the run must already hold them at the same positions.
  // Example: with 5 rows, Insert(2, 3) copies run jobs 2 to 4, the old rows 2 to 4 become 5 to 7,
  // and Reindex(2) updates their positions.
  for (int i = first; i < first + count; ++i) jobs.push_back(FRun.Jobs().Item(i));
  FRows.insert(FRows.begin() + first, jobs.begin(), jobs.end());
  Reindex(first);
  endInsertRows();
}

void TExportJobModel::Remove(const std::vector<TJobSpan>& spans) {
  // From the last span back, so the earlier positions still hold.
  for (auto s = spans.rbegin(); s != spans.rend(); ++s) {
    const int first = static_cast<int>(s->First), last = first + static_cast<int>(s->Count) - 1;
    // Spans with no rows, or that run past the last row, are skipped.
    if (s->Count == 0 || last >= rowCount()) continue;
    beginRemoveRows({}, first, last);
    for (int row = first; row <= last; ++row) FRowOf.erase(FRows[row].get());
    FRows.erase(FRows.begin() + first, FRows.begin() + last + 1);
    endRemoveRows();
  }
  // Rows after the first removed span have moved. Reindexing from its start assumes the spans come
  // in ascending order. Example: spans {1,2} and {5,1} on 8 rows remove row 5, then rows 1 and 2,
  // leaving 5 rows renumbered from row 1.
  if (!spans.empty()) Reindex(static_cast<int>(spans.front().First));
}

void TExportJobModel::Reindex(int from) {
  // Overwrites the positions of every row from from onward; Remove erases the entries of removed
  // jobs before calling this.
  for (int row = from; row < rowCount(); ++row) FRowOf[FRows[row].get()] = row;
}

void TExportJobModel::Changed(const TItemExpent& job) {
  const QModelIndex first = IndexOf(job);
  // Refreshes the job's whole row, from the first column to the last; a job not in the model is
  // ignored.
  if (first.isValid()) Q_EMIT dataChanged(first, index(first.row(), kColumns - 1));
}

void TExportJobModel::SetRunning(bool running) {
  FRunning = running;
  // Whether check boxes or status icons show depends on FRunning, so every cell is refreshed.
  if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

QModelIndex TExportJobModel::IndexOf(const TItemExpent& job, int column) const {
  // The lookup goes by address, so job must be the very object the run holds, not a copy of it.
  auto it = FRowOf.find(&job);
  return it == FRowOf.end() ? QModelIndex() : index(it->second, column);
}

TItemExpent* TExportJobModel::JobAt(int row) const {
  return row >= 0 && row < rowCount() ? FRows[row].get() : nullptr;
}

int TExportJobModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TExportJobModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TExportJobModel::data(const QModelIndex& index, int role) const {
  const TItemExpent* job = index.isValid() ? JobAt(index.row()) : nullptr;
  if (!job) return {};
  switch (role) {
    case Qt::DisplayRole:
      switch (index.column()) {
        case kNum_iid:
          return QString::fromStdString(job->Num_iid());
        case kTitle:
          return QString::fromStdString(job->Title());
        case kStatus:
          return QString::fromUtf8(ExpStText(job->ExpSt()));
        case kRemark:
          return QString::fromStdString(job->Remark());
      }
      return {};
    case Qt::CheckStateRole:
      // Check boxes show only outside a run; during a run, the status column shows an icon
      // instead.
      if (index.column() == kNum_iid && !FRunning)
        return job->Checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::DecorationRole:
      if (index.column() == kStatus && FRunning) return StatusIcon(job->ExpSt());
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() == kStatus) return int(Qt::AlignCenter);
      return {};
  }
  return {};
}

QVariant TExportJobModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumns) return {};
  static const char* titles[] = {"数字ID", "宝贝名称", "导出状态", "备注"};
  if (role == Qt::DisplayRole) return QString::fromUtf8(titles[section]);
  if (role == Qt::TextAlignmentRole && section == kStatus) return int(Qt::AlignCenter);
  return {};
}

Qt::ItemFlags TExportJobModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == kNum_iid && !FRunning) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool TExportJobModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  TItemExpent* job = index.isValid() ? JobAt(index.row()) : nullptr;
  // Only the check state of the ID column can be set, and only while no run is in progress.
  if (!job || role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable)) return false;
  // A partially checked value counts as unchecked.
  job->Checked = value.toInt() == Qt::Checked;
  Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

}  // namespace vistrel
