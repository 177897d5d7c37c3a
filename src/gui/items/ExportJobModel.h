#pragma once
#include <QAbstractTableModel>
#include <memory>
#include <unordered_map>
#include <vector>

#include "export/ExportRun.h"

namespace vistrel {

class TExportRunAdapter;

// The export window's job list as a table: 数字ID, 宝贝名称, 导出状态 and 备注 per job, in the
// run's order. It follows the run through its adapter: rows are inserted and removed as the run
// adds and drops jobs, and a job's row is redrawn when it changes. While idle the first column
// has a tick box (written to the job's Checked); while running the status column shows the
// status picture instead.
class TExportJobModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn { kNum_iid, kTitle, kStatus, kRemark, kColumns };

  explicit TExportJobModel(TExportRunAdapter* adapter, QObject* parent = nullptr);

  void SetRunning(bool running);
  bool Running() const { return FRunning; }
  // The row of a job; invalid for a job not listed.
  QModelIndex IndexOf(const TItemExpent& job, int column = kNum_iid) const;
  TItemExpent* JobAt(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 private:
  void Insert(int first, int count);
  void Remove(const std::vector<TJobSpan>& spans);
  void Changed(const TItemExpent& job);
  void Reindex(int from);

  const TExportRun& FRun;
  // The jobs shown, shared with the run's list so a dropped job stays whole until its row goes.
  std::vector<std::shared_ptr<TItemExpent>> FRows;
  std::unordered_map<const TItemExpent*, int> FRowOf;
  bool FRunning = false;
};

}  // namespace vistrel
