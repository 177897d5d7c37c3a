#pragma once
#include <QObject>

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

  // How long one turn of the event loop serves steps before painting and input get theirs.
  static constexpr std::chrono::milliseconds kServeBudget{15};

 protected:
  void OnQueued() override;

 private:
  void ServeSome();
};

}  // namespace vistrel
