#include "gui/widgets/BackgroundCall.h"

#include <QtGlobal>

namespace vistrel {

bool TBackgroundCall::Start(std::function<void()> job) {
  if (FThread) return false;
  FThread = QThread::create([job = std::move(job)] {
    try {
      job();
    } catch (const std::exception& e) {
      // Typically a step refused because the program ends while the job runs.
      qWarning("a background job ended early: %s", e.what());
    }
  });
  connect(FThread, &QThread::finished, FThread, &QObject::deleteLater);
  connect(FThread, &QThread::finished, this, [this] {
    FThread = nullptr;
    Q_EMIT Finished();
  });
  FThread->start();
  return true;
}

}  // namespace vistrel
