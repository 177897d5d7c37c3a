#pragma once
#include <QObject>
#include <functional>

#include "core/QueueMainThread.h"

namespace vistrel {

// The desktop program's dispatcher: a worker's step is queued, the Qt event loop is woken to
// serve it, and the worker waits. The main thread also serves the queue from Idle(), so a main
// thread that waits for workers in a loop of Idle() calls (rather than in the event loop)
// never deadlocks with a worker waiting on it. Shutdown() (also run by the destructor) fails
// waiting steps with std::runtime_error, since no thread is left to run them.
class TGuiMainThread : public QObject, public TQueueMainThread {
  Q_OBJECT
 public:
  // Binds to the calling thread, which must be the thread of the QApplication.
  TGuiMainThread() = default;

  // Serves queued steps and pending events.
  void Idle() override;

 protected:
  void OnQueued() override;
};

// Waits on the main thread until `done` answers true or `timeoutMs` passed, keeping the event
// loop (and so the handed-over steps) running; checks `done` every `tickMs`. Answers done().
bool WaitWithEvents(const std::function<bool()>& done, int timeoutMs, int tickMs = 50);

}  // namespace vistrel
