#pragma once
#include <QAbstractTableModel>
#include <QIcon>
#include <QTimer>
#include <unordered_map>
#include <vector>

namespace vistrel {

class tItemCls;

// The task list of a download session as a table, one row per task in list order. The
// session's news (a task added, changed, about to be removed) is gathered and shown in
// batches: changes from many workers cost one repaint a tick, and ten thousand rows added at
// once are one insertion. Each row has a tick box while the list is idle, and a status
// picture while it runs.
class TDownloadTaskModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn { kNum_iid, kTitle, kItemTag, kGetSt, kIsLoadImgA, kIsLoadImgB, kRemark, kColumns };
  // The task's status as a number, for filtering.
  static constexpr int StatusRole = Qt::UserRole + 1;
  // How long news waits to be shown with the news after it.
  static constexpr int kBatchMs = 60;

  explicit TDownloadTaskModel(QObject* parent = nullptr);

  // What the session tells.
  void TaskAdded(tItemCls& task);
  void TaskChanged(const tItemCls& task);
  void TaskRemoved(const tItemCls& task);
  // Shows the news gathered so far at once.
  void Flush();

  // Tick boxes (idle) or status pictures (running); the ticks go with the boxes.
  void SetShowChecks(bool show);
  bool ShowChecks() const { return FShowChecks; }
  // The ticked tasks in list order.
  std::vector<tItemCls*> CheckedTasks() const;
  void SetChecked(int row, bool checked);
  bool Checked(int row) const;
  // None for a row whose task has just been removed.
  tItemCls* Task(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void Later();
  void ShowChanges();
  void ShowRemovals();
  void ShowAdditions();

  std::vector<tItemCls*> FRows;  // none where a task was removed and the row not yet
  std::vector<char> FChecked;
  std::unordered_map<const tItemCls*, int> FRowOf;
  std::vector<tItemCls*> FAdded;
  std::vector<int> FChanged;
  int FRemoved = 0;
  bool FShowChecks = true;
  QTimer FBatch;
  QIcon FStatusIcons[4];
};

}  // namespace vistrel
