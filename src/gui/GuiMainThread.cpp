#include "gui/GuiMainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <stdexcept>

namespace vistrel {

TGuiMainThread::TGuiMainThread() : FOwner(std::this_thread::get_id()) {}

TGuiMainThread::~TGuiMainThread() { Shutdown(); }

bool TGuiMainThread::IsMainThread() const { return std::this_thread::get_id() == FOwner; }

void TGuiMainThread::Run(const std::function<void()>& fn) {
  if (IsMainThread()) {
    fn();
    return;
  }
  Step step{fn, nullptr, false};
  std::unique_lock lock(FMutex);
  if (FClosed) throw std::runtime_error("the main thread no longer serves steps");
  FQueue.push_back(&step);
  // Posting an event never blocks, so this cannot deadlock even when the main thread is busy;
  // the step then runs at its next return to the event loop or Idle().
  QMetaObject::invokeMethod(
      this, [this] { ServePending(); }, Qt::QueuedConnection);
  FFinished.wait(lock, [&] { return step.Done || FClosed; });
  if (!step.Done) {
    std::erase(FQueue, &step);
    throw std::runtime_error("the main thread no longer serves steps");
  }
  if (step.Error) std::rethrow_exception(step.Error);
}

int TGuiMainThread::ServePending() {
  int count = 0;
  for (;;) {
    Step* step = nullptr;
    {
      std::lock_guard lock(FMutex);
      if (FClosed || FQueue.empty()) return count;
      step = FQueue.front();
      FQueue.pop_front();
    }
    try {
      step->Fn();
    } catch (...) {
      step->Error = std::current_exception();
    }
    {
      std::lock_guard lock(FMutex);
      step->Done = true;
    }
    FFinished.notify_all();
    ++count;
  }
}

void TGuiMainThread::Idle() {
  ServePending();
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Main thread only, so no step is running while the queue closes.
void TGuiMainThread::Shutdown() {
  {
    std::lock_guard lock(FMutex);
    FClosed = true;
  }
  FFinished.notify_all();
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
