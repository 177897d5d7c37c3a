/*
 * Keeps a download session's tasks as a table, fed by the adapter's signals: additions append
 * rows, removals delete them, and changes mark rows for repaint. FRows holds the task pointers in
 * row order, FChecked the tick of the same row, and FRowOf maps each pointer back to its row, so
 * all three must move together. Single-task changes wait in FChanged until the single-shot timer
 * fires or the session finishes. Changed and removed rows are grouped into stretches of
 * neighbours, and past a limit the model sends one wide signal or a reset instead.
 */
#include "gui/download/DownloadTaskModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "download/ItemCls.h"
#include "gui/download/DownloadSessionAdapter.h"
#include "gui/widgets/Appearance.h"

namespace vistrel {

namespace {

// Beyond this many separate stretches of changed rows, one range is cheaper than a signal each.
constexpr size_t kChangedStretches = 64;
// Beyond this many separate stretches of removed rows, the view is told to start afresh.
constexpr size_t kRemovalStretches = 16;

// Sorted rows as runs of neighbours: first and last of each.
std::vector<std::pair<int, int>> Stretches(std::vector<int> rows) {
  // Sorting and dropping duplicates first lets one pass join neighbours; e.g. rows {5,3,4,9,3}
  // become 3,4,5,9 and give the stretches (3,5) and (9,9).
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  std::vector<std::pair<int, int>> stretches;
  for (int row : rows) {
    if (!stretches.empty() && stretches.back().second == row - 1)
      stretches.back().second = row;
    else
      stretches.emplace_back(row, row);
  }
  return stretches;
}

}  // namespace

// The status icons are indexed by a task's GetSt() value from 0 to 3, listed in the same order as
// the status texts in CellText.
TDownloadTaskModel::TDownloadTaskModel(const TDownloadSessionAdapter* session, QObject* parent)
    : QAbstractTableModel(parent),
      FStatusIcons{ResourceIcon("status-wait"), ResourceIcon("status-loading"),
                   ResourceIcon("status-done"), ResourceIcon("status-error")} {
  // Single-shot: the first ChangeLater starts it and later ones only add to FChanged, so a change
  // waits at most kBatchMs before it is shown.
  FBatch.setSingleShot(true);
  FBatch.setInterval(kBatchMs);
  connect(&FBatch, &QTimer::timeout, this, &TDownloadTaskModel::ShowChanges);
  using S = TDownloadSessionAdapter;
  // A single added or removed task takes the same path as a batch, as a one-element list.
  connect(session, &S::TaskAdded, this, [this](const tItemCls& task) { Add({&task}); });
  connect(session, &S::TasksAdded, this, &TDownloadTaskModel::Add);
  // Single-task changes wait for the timer; batch changes are signalled at once and drop any
  // pending wait for those tasks.
  connect(session, &S::TaskChanged, this, &TDownloadTaskModel::ChangeLater);
  connect(session, &S::TasksChanged, this, &TDownloadTaskModel::ChangeNow);
  connect(session, &S::TaskRemoved, this, [this](const tItemCls& task) { Remove({&task}); });
  connect(session, &S::TasksRemoved, this, &TDownloadTaskModel::Remove);
  // The run's last changes are shown as it ends, before anyone reads the list.
  connect(session, &S::Finished, this, &TDownloadTaskModel::ShowChanges);
}

// New rows always go at the end, so each task's row is the size before push_back; e.g. with 10
// rows, adding 3 inserts rows 10 to 12. An empty list returns first, since beginInsertRows would
// get last < first.
void TDownloadTaskModel::Add(const std::vector<const tItemCls*>& tasks) {
  if (tasks.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(tasks.size()) - 1);
  for (const tItemCls* task : tasks) {
    FRowOf[task] = static_cast<int>(FRows.size());
    FRows.push_back(task);
    FChecked.push_back(0);
  }
  endInsertRows();
}

void TDownloadTaskModel::Remove(const std::vector<const tItemCls*>& tasks) {
  std::vector<int> rows;
  rows.reserve(tasks.size());
  for (const tItemCls* task : tasks) {
    // A removed task leaves FChanged even if it has no row, so ShowChanges never looks up a
    // pointer FRowOf no longer holds; a task listed twice is found only once, because its entry is
    // erased the first time.
    FChanged.erase(task);
    if (auto it = FRowOf.find(task); it != FRowOf.end()) {
      rows.push_back(it->second);
      FRowOf.erase(it);
    }
  }
  if (rows.empty()) return;
  const std::vector<std::pair<int, int>> stretches = Stretches(std::move(rows));
  // With more than kRemovalStretches stretches, e.g. every other row of a long list, the rows are
  // compacted in one pass under a reset instead of one removal signal per stretch.
  if (stretches.size() > kRemovalStretches) {
    beginResetModel();
    // gone marks every removed row; the loop then copies the kept rows down in order, so FRows and
    // FChecked stay aligned.
    std::vector<char> gone(FRows.size(), 0);
    for (const auto& [first, last] : stretches)
      std::fill(gone.begin() + first, gone.begin() + last + 1, 1);
    size_t kept = 0;
    for (size_t row = 0; row < FRows.size(); ++row) {
      if (gone[row]) continue;
      FRows[kept] = FRows[row];
      FChecked[kept] = FChecked[row];
      ++kept;
    }
    FRows.resize(kept);
    FChecked.resize(kept);
    endResetModel();
  } else {
    // From the end, so the rows of the stretches still to come keep their numbers.
    for (auto s = stretches.rbegin(); s != stretches.rend(); ++s) {
      beginRemoveRows({}, s->first, s->second);
      FRows.erase(FRows.begin() + s->first, FRows.begin() + s->second + 1);
      FChecked.erase(FChecked.begin() + s->first, FChecked.begin() + s->second + 1);
      endRemoveRows();
    }
  }
  // Rows before the first removed one keep their numbers, and every later row may have moved, so
  // their FRowOf entries are rewritten; e.g. removing rows 2 and 5 of 8 leaves 6 rows and
  // renumbers rows 2 to 5.
  for (int row = stretches.front().first; row < rowCount(); ++row) FRowOf[FRows[row]] = row;
}

void TDownloadTaskModel::ChangeLater(const tItemCls& task) {
  // Changes to a task without a row are ignored, so FChanged only holds tasks that FRowOf knows.
  if (!FRowOf.count(&task)) return;
  FChanged.insert(&task);
  // A running timer is not restarted, so a steady stream of changes is still shown every kBatchMs
  // rather than waiting for a pause.
  if (!FBatch.isActive()) FBatch.start();
}

void TDownloadTaskModel::ChangeNow(const std::vector<const tItemCls*>& tasks) {
  std::vector<int> rows;
  rows.reserve(tasks.size());
  for (const tItemCls* task : tasks) {
    // Taking these tasks out of FChanged keeps the next tick from signalling them again.
    FChanged.erase(task);
    if (auto it = FRowOf.find(task); it != FRowOf.end()) rows.push_back(it->second);
  }
  SignalChanged(std::move(rows));
}

void TDownloadTaskModel::ShowChanges() {
  // Stopped first because Finished can call this before the timer fires; everything pending is
  // shown now and nothing is left for a later tick.
  FBatch.stop();
  std::vector<int> rows;
  rows.reserve(FChanged.size());
  // at() relies on FChanged holding only tasks with rows, which ChangeLater and Remove maintain.
  for (const tItemCls* task : FChanged) rows.push_back(FRowOf.at(task));
  FChanged.clear();
  SignalChanged(std::move(rows));
}

void TDownloadTaskModel::SignalChanged(std::vector<int> rows) {
  if (rows.empty()) return;
  const std::vector<std::pair<int, int>> stretches = Stretches(std::move(rows));
  // Past kChangedStretches, one dataChanged spans the first to the last changed row and repaints
  // the unchanged rows between them too; e.g. 100 scattered rows between 3 and 900 give one range
  // from 3 to 900.
  if (stretches.size() > kChangedStretches) {
    Q_EMIT dataChanged(index(stretches.front().first, 0),
                       index(stretches.back().second, kColumns - 1));
    return;
  }
  for (const auto& [first, last] : stretches)
    Q_EMIT dataChanged(index(first, 0), index(last, kColumns - 1));
}

void TDownloadTaskModel::SetShowChecks(bool show) {
  if (FShowChecks == show) return;
  FShowChecks = show;
  // The boxes come back empty after a run, as the rows' states have moved on.
  if (!show) std::fill(FChecked.begin(), FChecked.end(), 0);
  // Only the first column changes, in both roles, because that column shows either the box or the
  // status picture.
  if (!FRows.empty())
    Q_EMIT dataChanged(index(0, kNum_iid), index(rowCount() - 1, kNum_iid),
                       {Qt::CheckStateRole, Qt::DecorationRole});
}

std::vector<const tItemCls*> TDownloadTaskModel::CheckedTasks() const {
  std::vector<const tItemCls*> tasks;
  for (size_t row = 0; row < FRows.size(); ++row)
    if (FChecked[row]) tasks.push_back(FRows[row]);
  return tasks;
}

void TDownloadTaskModel::SetChecked(int row, bool checked) {
  // Out-of-range rows and ticks that change nothing return without a signal.
  if (row < 0 || row >= rowCount() || bool(FChecked[row]) == checked) return;
  FChecked[row] = checked;
  Q_EMIT dataChanged(index(row, kNum_iid), index(row, kNum_iid), {Qt::CheckStateRole});
}

void TDownloadTaskModel::SetChecked(const std::vector<int>& rows, bool checked) {
  // first and last start crossed, so a list where nothing changes emits nothing; otherwise one
  // signal spans the lowest to the highest changed row.
  int first = rowCount(), last = -1;
  for (int row : rows) {
    if (row < 0 || row >= rowCount() || bool(FChecked[row]) == checked) continue;
    FChecked[row] = checked;
    first = std::min(first, row);
    last = std::max(last, row);
  }
  if (last >= first)
    Q_EMIT dataChanged(index(first, kNum_iid), index(last, kNum_iid), {Qt::CheckStateRole});
}

bool TDownloadTaskModel::Checked(int row) const {
  // Bounds-checked, so callers may ask about any row number.
  return row >= 0 && row < rowCount() && FChecked[row];
}

const tItemCls* TDownloadTaskModel::Task(int row) const {
  return row >= 0 && row < rowCount() ? FRows[row] : nullptr;
}

std::string_view TDownloadTaskModel::CellText(int row, int column) const {
  // Built once on first use, so the view returned for the status column stays valid; a status
  // outside 0 to 3 gives an empty text.
  static const std::string kStatusTexts[] = {
      tItemCls::GetStText(tItemCls::kWaiting), tItemCls::GetStText(tItemCls::kLoading),
      tItemCls::GetStText(tItemCls::kLoaded), tItemCls::GetStText(tItemCls::kFailed)};
  const tItemCls* task = Task(row);
  if (!task) return {};
  switch (column) {
    case kNum_iid:
      return task->Num_iid();
    case kTitle:
      return task->Title();
    case kItemTag:
      return task->ItemTag();
    case kGetSt:
      return task->GetSt() >= 0 && task->GetSt() < 4 ? std::string_view(kStatusTexts[task->GetSt()])
                                                     : std::string_view();
    case kIsLoadImgA:
      return task->IsLoadImgA() ? "是" : "否";
    case kIsLoadImgB:
      return task->IsLoadImgB() ? "是" : "否";
    case kRemark:
      return task->Remark();
  }
  return {};
}

int TDownloadTaskModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TDownloadTaskModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TDownloadTaskModel::data(const QModelIndex& index, int role) const {
  // A row out of range yields a null task and an empty variant.
  const tItemCls* task = index.isValid() ? Task(index.row()) : nullptr;
  if (!task) return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      const std::string_view text = CellText(index.row(), column);
      return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    case Qt::TextAlignmentRole:
      // Columns kItemTag through kIsLoadImgB are centred; the rest are left-aligned.
      return column >= kItemTag && column <= kIsLoadImgB
                 ? QVariant(int(Qt::AlignCenter))
                 : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::CheckStateRole:
      // The first column shows a box while ticks are on and a status picture otherwise, never
      // both.
      if (column == kNum_iid && FShowChecks)
        return FChecked[index.row()] ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::DecorationRole:
      if (column == kNum_iid && !FShowChecks && task->GetSt() >= 0 && task->GetSt() < 4)
        return FStatusIcons[task->GetSt()];
      return {};
    case Qt::ForegroundRole:
      if (column == kGetSt && task->GetSt() == tItemCls::kFailed) return QBrush(QColor(0xdc2626));
      if (column == kGetSt && task->GetSt() == tItemCls::kLoaded) return QBrush(QColor(0x047857));
      return {};
    // StatusRole gives the raw status number in every column, for the filter.
    case StatusRole:
      return task->GetSt();
  }
  return {};
}

bool TDownloadTaskModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only the first column's tick is editable, and only while the boxes are shown.
  if (role != Qt::CheckStateRole || index.column() != kNum_iid || !FShowChecks) return false;
  SetChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags TDownloadTaskModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == kNum_iid && FShowChecks) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TDownloadTaskModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // One caption per column, in TColumn order.
  static const char* const captions[kColumns] = {
      "数字ID", "宝贝名称", "宝贝标志", "下载状态", "是否下载宝贝图片", "是否下载描述图片", "备注"};
  return section >= 0 && section < kColumns ? QString::fromUtf8(captions[section]) : QVariant();
}

}  // namespace vistrel
