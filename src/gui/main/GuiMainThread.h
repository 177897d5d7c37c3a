#pragma once
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>

#include "core/QueueMainThread.h"

namespace vistrel {

// The desktop program's dispatcher: a worker's step is queued and the Qt event loop is woken
// to serve it while the worker waits. Idle(), which blocking calls on the main thread make
// while they wait, serves the queued steps only: running the event loop there would nest it
// inside the call and let a second click start the same work again. Blocking work therefore
// belongs on a worker (TBackgroundCall). Shutdown() (also run by the destructor) fails waiting
// steps with std::runtime_error, since no thread is left to run them.
class TGuiMainThread : public QObject, public TQueueMainThread {
  Q_OBJECT
 public:
  // Binds to the calling thread, which must be the thread of the QApplication.
  TGuiMainThread() = default;

 protected:
  void OnQueued() override;
};

// Waits on the main thread in a local event loop, which keeps painting and serving the steps
// workers hand over, until `done` answers true when asked at the start or after `sender` emits
// `signal`, or until `timeoutMs` passed. Answers done(). `done` must not touch a deleted sender.
template <class Sender, class Signal>
bool WaitUntil(const Sender* sender, Signal signal, const std::function<bool()>& done,
               int timeoutMs) {
  QEventLoop loop;
  // Connected before the first look, so a completion in between still ends the wait.
  QObject::connect(sender, signal, &loop, [&] {
    if (done()) loop.quit();
  });
  QObject::connect(sender, &QObject::destroyed, &loop, &QEventLoop::quit);
  if (done()) return true;
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

}  // namespace vistrel
