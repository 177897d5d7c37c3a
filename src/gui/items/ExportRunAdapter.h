#pragma once
#include <QObject>
#include <QString>
#include <vector>

#include "export/ExportRun.h"

namespace vistrel {

// The export run's observer in the desktop program: each report of the run comes out as a
// signal. Reports come on the main thread and the signals are delivered while the report is
// made, so a job passed by reference is whole while the slots run. It is the run's observer from
// its making to its end; the run must outlive it.
class TExportRunAdapter : public QObject {
  Q_OBJECT
 public:
  explicit TExportRunAdapter(TExportRun& run, QObject* parent = nullptr);
  ~TExportRunAdapter() override;

  TExportRun& Run() const { return FRun; }

 Q_SIGNALS:
  void JobAdded(const vistrel::TItemExpent& job, int index);
  void JobsAdded(int first, int count);
  void JobRemoved(int index);
  // Spans of positions before the drop, ascending.
  void JobsRemoved(const std::vector<vistrel::TJobSpan>& spans);
  void JobChanged(const vistrel::TItemExpent& job);
  void ProgressChanged(const vistrel::TExportProgress& progress);
  void LogLine(const QString& line);
  void Finished();

 private:
  // The observer the run calls; each call becomes the signal of the same name.
  class TObserver : public IExportObserver {
   public:
    explicit TObserver(TExportRunAdapter& adapter) : A(adapter) {}
    void JobAdded(const TItemExpent& job, size_t index) override;
    void JobsAdded(const TJobSpan& added) override;
    void JobRemoved(size_t index) override;
    void JobsRemoved(const std::vector<TJobSpan>& spans) override;
    void JobChanged(const TItemExpent& job) override;
    void ProgressChanged(const TExportProgress& progress) override;
    void LogLine(const std::string& line) override;
    void Finished() override;

   private:
    TExportRunAdapter& A;
  };

  TExportRun& FRun;
  TObserver FObserver{*this};
};

}  // namespace vistrel
