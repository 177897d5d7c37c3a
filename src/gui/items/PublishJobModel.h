#pragma once
#include <QAbstractTableModel>

#include "publish/PublishRun.h"

namespace vistrel {

class TPublishRunAdapter;

// The items of a publishing run as a table: 数字ID, 宝贝名称 and 发布状态 — "等待发布", the step at
// hand, "已发布 <new id>" or "发布错误 <why>" (for a check: "可以发布" or "不能发布 <why>"). Rows
// follow the run's jobs: Reset() after a start, a row redrawn as its job changes.
class TPublishJobModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn { kNum_iid, kTitle, kStatus, kColumns };

  explicit TPublishJobModel(TPublishRunAdapter* adapter, QObject* parent = nullptr);

  // The run has started with a new list of jobs; `checkOnly` for a check.
  void Reset(bool checkOnly);
  // The text of the job's status cell.
  static QString StatusText(const TPublishJob& job, bool checkOnly);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  const TPublishRun& FRun;
  bool FCheckOnly = false;
  int FRows = 0;
};

}  // namespace vistrel
