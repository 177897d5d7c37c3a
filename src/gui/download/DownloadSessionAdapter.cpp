/*
 * Turns each observer call from a download session into the adapter's Qt signal of the same name,
 * with the same arguments. The nested forwarder holds a reference to its adapter, and each of its
 * overrides only emits the matching signal. The forwarder is a member built from *this, so it
 * lives exactly as long as the adapter. Whatever the session passes reaches the connected models
 * and window through those signals.
 */
#include "gui/download/DownloadSessionAdapter.h"

namespace vistrel {

TDownloadSessionAdapter::TDownloadSessionAdapter(QObject* parent) : QObject(parent) {}

void TDownloadSessionAdapter::TForward::TaskAdded(const tItemCls& task) {
  Q_EMIT FAdapter.TaskAdded(task);
}
void TDownloadSessionAdapter::TForward::TasksAdded(const std::vector<const tItemCls*>& tasks) {
  Q_EMIT FAdapter.TasksAdded(tasks);
}
void TDownloadSessionAdapter::TForward::TaskChanged(const tItemCls& task) {
  Q_EMIT FAdapter.TaskChanged(task);
}
void TDownloadSessionAdapter::TForward::TasksChanged(const std::vector<const tItemCls*>& tasks) {
  Q_EMIT FAdapter.TasksChanged(tasks);
}
void TDownloadSessionAdapter::TForward::TaskRemoved(const tItemCls& task) {
  Q_EMIT FAdapter.TaskRemoved(task);
}
void TDownloadSessionAdapter::TForward::TasksRemoved(const std::vector<const tItemCls*>& tasks) {
  Q_EMIT FAdapter.TasksRemoved(tasks);
}
void TDownloadSessionAdapter::TForward::WorkerChanged(const TDownloadWorker& worker) {
  Q_EMIT FAdapter.WorkerChanged(worker);
}
void TDownloadSessionAdapter::TForward::WorkerEnded(const TDownloadWorker& worker) {
  Q_EMIT FAdapter.WorkerEnded(worker);
}
void TDownloadSessionAdapter::TForward::ProgressChanged(const TDownloadCounts& counts) {
  Q_EMIT FAdapter.ProgressChanged(counts);
}
void TDownloadSessionAdapter::TForward::LogLine(const std::string& line) {
  Q_EMIT FAdapter.LogLine(line);
}
void TDownloadSessionAdapter::TForward::Finished() { Q_EMIT FAdapter.Finished(); }

}  // namespace vistrel
