#include "gui/download/BackgroundJob.h"

#include <QEventLoop>

namespace vistrel {

TBackgroundJob::TBackgroundJob(QObject* parent) : QObject(parent) {}

TBackgroundJob::~TBackgroundJob() {
  FDone = nullptr;  // whoever asked for it is going away
  RequestStop();
  Wait();
}

bool TBackgroundJob::Start(TWork work, std::function<void()> done) {
  if (FRunning) return false;
  if (FThread.joinable()) FThread.join();
  FRunning = true;
  FStop = false;
  FDone = std::move(done);
  FThread = std::jthread([this, work = std::move(work)] {
    try {
      work(FStop);
    } catch (...) {
      // A step refused because the program is closing; the end is announced all the same.
    }
    QMetaObject::invokeMethod(this, &TBackgroundJob::OnEnded, Qt::QueuedConnection);
  });
  return true;
}

void TBackgroundJob::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void TBackgroundJob::Wait() {
  if (!FRunning) return;
  QEventLoop loop;
  connect(this, &TBackgroundJob::Ended, &loop, &QEventLoop::quit);
  loop.exec();
}

void TBackgroundJob::OnEnded() {
  FThread.join();
  FRunning = false;
  std::function<void()> done = std::move(FDone);
  FDone = nullptr;
  if (done) done();
  Q_EMIT Ended();
}

}  // namespace vistrel
