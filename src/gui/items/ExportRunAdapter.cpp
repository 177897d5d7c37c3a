/*
 * Turns the export run's observer calls into Qt signals. The constructor registers the nested
 * observer with the run, and the destructor removes it again. Each observer method passes its
 * arguments on to the signal of the same name, casting size_t positions to int and converting log
 * lines to QString.
 */
#include "gui/items/ExportRunAdapter.h"

namespace vistrel {

TExportRunAdapter::TExportRunAdapter(TExportRun& run, QObject* parent)
    : QObject(parent), FRun(run) {
  FRun.SetObserver(&FObserver);
}

// The observer is cleared before the adapter and its observer member go away, so later reports
// from the run reach no observer.
TExportRunAdapter::~TExportRunAdapter() { FRun.SetObserver(nullptr); }

void TExportRunAdapter::TObserver::JobAdded(const TItemExpent& job, size_t index) {
  Q_EMIT A.JobAdded(job, static_cast<int>(index));
}

void TExportRunAdapter::TObserver::JobsAdded(const TJobSpan& added) {
  Q_EMIT A.JobsAdded(static_cast<int>(added.First), static_cast<int>(added.Count));
}

void TExportRunAdapter::TObserver::JobRemoved(size_t index) {
  Q_EMIT A.JobRemoved(static_cast<int>(index));
}

void TExportRunAdapter::TObserver::JobsRemoved(const std::vector<TJobSpan>& spans) {
  Q_EMIT A.JobsRemoved(spans);
}

void TExportRunAdapter::TObserver::JobChanged(const TItemExpent& job) { Q_EMIT A.JobChanged(job); }

void TExportRunAdapter::TObserver::ProgressChanged(const TExportProgress& progress) {
  Q_EMIT A.ProgressChanged(progress);
}

void TExportRunAdapter::TObserver::LogLine(const std::string& line) {
  Q_EMIT A.LogLine(QString::fromStdString(line));
}

void TExportRunAdapter::TObserver::Finished() { Q_EMIT A.Finished(); }

}  // namespace vistrel
