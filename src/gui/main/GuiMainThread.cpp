#include "gui/main/GuiMainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace vistrel {

void TGuiMainThread::OnQueued() {
  // Posting an event never blocks, so this cannot deadlock even when the main thread is busy;
  // the step then runs at its next return to the event loop or Idle().
  QMetaObject::invokeMethod(
      this, [this] { ServePending(); }, Qt::QueuedConnection);
}

void TGuiMainThread::Idle() {
  ServePending();
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

bool WaitWithEvents(const std::function<bool()>& done, int timeoutMs, int tickMs) {
  if (done()) return true;
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer tick;
  tick.setInterval(tickMs);
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (done() || clock.elapsed() >= timeoutMs) loop.quit();
  });
  tick.start();
  loop.exec();
  return done();
}

}  // namespace vistrel
