#pragma once
#include <QAbstractTableModel>
#include <QIcon>
#include <vector>

#include "download/DownloadSession.h"

namespace vistrel {

class TDownloadSessionAdapter;

// The running workers of a download session, one row each: its name and what it is doing,
// with a picture for item work (0) or picture work (1).
class TDownloadWorkerModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn { kThrTag, kText, kColumns };

  // Connects itself to the session's news of its workers.
  explicit TDownloadWorkerModel(const TDownloadSessionAdapter* session, QObject* parent = nullptr);

  const std::vector<TDownloadWorker>& Workers() const { return FRows; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  void WorkerChanged(const TDownloadWorker& worker);
  void WorkerEnded(const TDownloadWorker& worker);
  int RowOf(const std::string& ThrTag) const;

  std::vector<TDownloadWorker> FRows;
  QIcon FIcons[2];
};

}  // namespace vistrel
