#include "gui/download/DownloadTaskModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "download/ItemCls.h"
#include "gui/widgets/Appearance.h"

namespace vistrel {

namespace {

// Beyond this many rows changed in one batch, one range is cheaper than a signal per row.
constexpr size_t kRowsSignalledOneByOne = 64;
// Beyond this many separate stretches of removed rows, the view is told to start afresh.
constexpr int kRemovalStretches = 16;

QString Text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TDownloadTaskModel::TDownloadTaskModel(QObject* parent)
    : QAbstractTableModel(parent),
      FStatusIcons{ResourceIcon("status-wait"), ResourceIcon("status-loading"),
                   ResourceIcon("status-done"), ResourceIcon("status-error")} {
  FBatch.setSingleShot(true);
  FBatch.setInterval(kBatchMs);
  connect(&FBatch, &QTimer::timeout, this, &TDownloadTaskModel::Flush);
}

void TDownloadTaskModel::Later() {
  if (!FBatch.isActive()) FBatch.start();
}

void TDownloadTaskModel::TaskAdded(tItemCls& task) {
  FAdded.push_back(&task);
  Later();
}

void TDownloadTaskModel::TaskChanged(const tItemCls& task) {
  // A task not shown yet shows its latest values when it is.
  auto it = FRowOf.find(&task);
  if (it == FRowOf.end()) return;
  FChanged.push_back(it->second);
  Later();
}

void TDownloadTaskModel::TaskRemoved(const tItemCls& task) {
  auto it = FRowOf.find(&task);
  if (it == FRowOf.end()) {
    std::erase(FAdded, &task);
    return;
  }
  // The row stays, empty, until the batch is shown: the task is freed right after this.
  FRows[it->second] = nullptr;
  FRowOf.erase(it);
  ++FRemoved;
  Later();
}

void TDownloadTaskModel::Flush() {
  FBatch.stop();
  // Changes first: their row numbers are those from before the removals.
  ShowChanges();
  ShowRemovals();
  ShowAdditions();
}

void TDownloadTaskModel::ShowChanges() {
  if (FChanged.empty()) return;
  std::sort(FChanged.begin(), FChanged.end());
  FChanged.erase(std::unique(FChanged.begin(), FChanged.end()), FChanged.end());
  if (FChanged.size() > kRowsSignalledOneByOne) {
    Q_EMIT dataChanged(index(FChanged.front(), 0), index(FChanged.back(), kColumns - 1));
  } else {
    for (int row : FChanged) Q_EMIT dataChanged(index(row, 0), index(row, kColumns - 1));
  }
  FChanged.clear();
}

void TDownloadTaskModel::ShowRemovals() {
  if (FRemoved == 0) return;
  FRemoved = 0;
  std::vector<std::pair<int, int>> stretches;
  for (int row = 0; row < static_cast<int>(FRows.size()); ++row) {
    if (FRows[row]) continue;
    if (!stretches.empty() && stretches.back().second == row - 1)
      stretches.back().second = row;
    else
      stretches.emplace_back(row, row);
  }
  if (static_cast<int>(stretches.size()) > kRemovalStretches) {
    beginResetModel();
    for (auto s = stretches.rbegin(); s != stretches.rend(); ++s) {
      FRows.erase(FRows.begin() + s->first, FRows.begin() + s->second + 1);
      FChecked.erase(FChecked.begin() + s->first, FChecked.begin() + s->second + 1);
    }
    endResetModel();
  } else {
    for (auto s = stretches.rbegin(); s != stretches.rend(); ++s) {
      beginRemoveRows({}, s->first, s->second);
      FRows.erase(FRows.begin() + s->first, FRows.begin() + s->second + 1);
      FChecked.erase(FChecked.begin() + s->first, FChecked.begin() + s->second + 1);
      endRemoveRows();
    }
  }
  FRowOf.clear();
  for (int row = 0; row < static_cast<int>(FRows.size()); ++row) FRowOf[FRows[row]] = row;
}

void TDownloadTaskModel::ShowAdditions() {
  if (FAdded.empty()) return;
  const int first = static_cast<int>(FRows.size());
  beginInsertRows({}, first, first + static_cast<int>(FAdded.size()) - 1);
  for (tItemCls* task : FAdded) {
    FRowOf[task] = static_cast<int>(FRows.size());
    FRows.push_back(task);
    FChecked.push_back(0);
  }
  FAdded.clear();
  endInsertRows();
}

void TDownloadTaskModel::SetShowChecks(bool show) {
  if (FShowChecks == show) return;
  FShowChecks = show;
  // The boxes come back empty after a run, as the rows' states have moved on.
  if (!show) std::fill(FChecked.begin(), FChecked.end(), 0);
  if (!FRows.empty())
    Q_EMIT dataChanged(index(0, kNum_iid), index(rowCount() - 1, kNum_iid),
                       {Qt::CheckStateRole, Qt::DecorationRole});
}

std::vector<tItemCls*> TDownloadTaskModel::CheckedTasks() const {
  std::vector<tItemCls*> tasks;
  for (size_t row = 0; row < FRows.size(); ++row)
    if (FChecked[row] && FRows[row]) tasks.push_back(FRows[row]);
  return tasks;
}

void TDownloadTaskModel::SetChecked(int row, bool checked) {
  if (row < 0 || row >= rowCount() || bool(FChecked[row]) == checked) return;
  FChecked[row] = checked;
  Q_EMIT dataChanged(index(row, kNum_iid), index(row, kNum_iid), {Qt::CheckStateRole});
}

bool TDownloadTaskModel::Checked(int row) const {
  return row >= 0 && row < rowCount() && FChecked[row];
}

tItemCls* TDownloadTaskModel::Task(int row) const {
  return row >= 0 && row < rowCount() ? FRows[row] : nullptr;
}

int TDownloadTaskModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TDownloadTaskModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant TDownloadTaskModel::data(const QModelIndex& index, int role) const {
  const tItemCls* task = index.isValid() ? Task(index.row()) : nullptr;
  if (!task) return {};
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      switch (column) {
        case kNum_iid:
          return Text(task->Num_iid());
        case kTitle:
          return Text(task->Title());
        case kItemTag:
          return Text(task->ItemTag());
        case kGetSt:
          return Text(tItemCls::GetStText(task->GetSt()));
        case kIsLoadImgA:
          return task->IsLoadImgA() ? QStringLiteral("是") : QStringLiteral("否");
        case kIsLoadImgB:
          return task->IsLoadImgB() ? QStringLiteral("是") : QStringLiteral("否");
        case kRemark:
          return Text(task->Remark());
      }
      return {};
    case Qt::TextAlignmentRole:
      return column >= kItemTag && column <= kIsLoadImgB
                 ? QVariant(int(Qt::AlignCenter))
                 : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::CheckStateRole:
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
    case StatusRole:
      return task->GetSt();
  }
  return {};
}

bool TDownloadTaskModel::setData(const QModelIndex& index, const QVariant& value, int role) {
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
  static const char* const captions[kColumns] = {
      "数字ID", "宝贝名称", "宝贝标志", "下载状态", "是否下载宝贝图片", "是否下载描述图片", "备注"};
  return section >= 0 && section < kColumns ? QString::fromUtf8(captions[section]) : QVariant();
}

}  // namespace vistrel
