#pragma once
#include <QAbstractTableModel>
#include <QIcon>
#include <QTimer>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gui/widgets/CellTextSort.h"

namespace vistrel {

class tItemCls;
class TDownloadSessionAdapter;

// The task list of a download session as a table, one row per task in list order, fed by the
// session's adapter. Rows come and go in the signal that tells of them, many tasks at once in
// one insertion or removal; only the changes the workers make are gathered and shown once a
// tick, so many workers cost one repaint, and the last of them when the run ends. Each row has
// a tick box while the list is idle, and a status picture while it runs.
class TDownloadTaskModel : public QAbstractTableModel, public ICellTexts {
  Q_OBJECT
 public:
  enum TColumn { kNum_iid, kTitle, kItemTag, kGetSt, kIsLoadImgA, kIsLoadImgB, kRemark, kColumns };
  // The task's status as a number, for filtering.
  static constexpr int StatusRole = Qt::UserRole + 1;
  // How long a task's change waits to be shown with the changes after it.
  static constexpr int kBatchMs = 60;

  explicit TDownloadTaskModel(const TDownloadSessionAdapter* session, QObject* parent = nullptr);

  // Tick boxes (idle) or status pictures (running); the ticks go with the boxes.
  void SetShowChecks(bool show);
  bool ShowChecks() const { return FShowChecks; }
  // The ticked tasks in list order.
  std::vector<const tItemCls*> CheckedTasks() const;
  void SetChecked(int row, bool checked);
  // Ticks or clears the rows in one change, however many.
  void SetChecked(const std::vector<int>& rows, bool checked);
  bool Checked(int row) const;
  std::string_view CellText(int row, int column) const override;
  const tItemCls* Task(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void Add(const std::vector<const tItemCls*>& tasks);
  void Remove(const std::vector<const tItemCls*>& tasks);
  void ChangeLater(const tItemCls& task);
  void ChangeNow(const std::vector<const tItemCls*>& tasks);
  void ShowChanges();
  void SignalChanged(std::vector<int> rows);

  std::vector<const tItemCls*> FRows;
  std::vector<char> FChecked;
  std::unordered_map<const tItemCls*, int> FRowOf;
  std::unordered_set<const tItemCls*> FChanged;  // waiting for the next tick
  bool FShowChecks = true;
  QTimer FBatch;
  QIcon FStatusIcons[4];
};

}  // namespace vistrel
