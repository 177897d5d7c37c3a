#pragma once
#include <QObject>

#include "publish/PublishRun.h"

namespace vistrel {

// The publishing run's observer in the desktop program: each report of the run comes out as a
// signal, on the main thread, while the report is made (a job passed by reference is whole while
// the slots run). It observes the run from its making to its end; the run must outlive it.
class TPublishRunAdapter : public QObject {
  Q_OBJECT
 public:
  explicit TPublishRunAdapter(TPublishRun& run, QObject* parent = nullptr);
  ~TPublishRunAdapter() override;

  TPublishRun& Run() const { return FRun; }

 Q_SIGNALS:
  void JobChanged(const vistrel::TPublishJob& job, int index);
  void ProgressChanged(const vistrel::TPublishProgress& progress);
  void Finished();

 private:
  class TObserver : public IPublishObserver {
   public:
    explicit TObserver(TPublishRunAdapter& adapter) : A(adapter) {}
    void JobChanged(const TPublishJob& job, size_t index) override {
      Q_EMIT A.JobChanged(job, static_cast<int>(index));
    }
    void ProgressChanged(const TPublishProgress& progress) override {
      Q_EMIT A.ProgressChanged(progress);
    }
    void Finished() override { Q_EMIT A.Finished(); }

   private:
    TPublishRunAdapter& A;
  };

  TPublishRun& FRun;
  TObserver FObserver{*this};
};

}  // namespace vistrel
