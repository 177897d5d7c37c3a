#pragma once
#include <QObject>
#include <string>
#include <vector>

#include "download/DownloadSession.h"
#include "download/ItemCls.h"

namespace vistrel {

// A download session's news as Qt signals, one for each observer call, so its models and its
// window connect to what each shows itself. Give Observer() to the session; the session calls
// it on the main thread. A task named by a signal is the session's until TaskRemoved or
// TasksRemoved, after which it is freed.
class TDownloadSessionAdapter : public QObject {
  Q_OBJECT
 public:
  explicit TDownloadSessionAdapter(QObject* parent = nullptr);

  IDownloadObserver* Observer() { return &FObserver; }

 Q_SIGNALS:
  void TaskAdded(const vistrel::tItemCls& task);
  void TasksAdded(const std::vector<const vistrel::tItemCls*>& tasks);
  void TaskChanged(const vistrel::tItemCls& task);
  void TasksChanged(const std::vector<const vistrel::tItemCls*>& tasks);
  void TaskRemoved(const vistrel::tItemCls& task);
  void TasksRemoved(const std::vector<const vistrel::tItemCls*>& tasks);
  void WorkerChanged(const vistrel::TDownloadWorker& worker);
  void WorkerEnded(const vistrel::TDownloadWorker& worker);
  void ProgressChanged(const vistrel::TDownloadCounts& counts);
  void LogLine(const std::string& line);
  void Finished();

 private:
  class TForward : public IDownloadObserver {
   public:
    explicit TForward(TDownloadSessionAdapter& adapter) : FAdapter(adapter) {}
    void TaskAdded(const tItemCls& task) override;
    void TasksAdded(const std::vector<const tItemCls*>& tasks) override;
    void TaskChanged(const tItemCls& task) override;
    void TasksChanged(const std::vector<const tItemCls*>& tasks) override;
    void TaskRemoved(const tItemCls& task) override;
    void TasksRemoved(const std::vector<const tItemCls*>& tasks) override;
    void WorkerChanged(const TDownloadWorker& worker) override;
    void WorkerEnded(const TDownloadWorker& worker) override;
    void ProgressChanged(const TDownloadCounts& counts) override;
    void LogLine(const std::string& line) override;
    void Finished() override;

   private:
    TDownloadSessionAdapter& FAdapter;
  };

  TForward FObserver{*this};
};

}  // namespace vistrel
