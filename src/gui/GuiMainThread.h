#pragma once
#include <QObject>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "core/MainThread.h"

namespace vistrel {

// The desktop program's dispatcher: a worker's step is queued, the Qt event loop is woken to
// serve it, and the worker waits. The main thread also serves the queue from Idle(), so a main
// thread that waits for workers in a loop of Idle() calls (rather than in the event loop)
// never deadlocks with a worker waiting on it.
class TGuiMainThread : public QObject, public IMainThread {
  Q_OBJECT
 public:
  // Binds to the calling thread, which must be the thread of the QApplication.
  TGuiMainThread();
  // Fails the steps still waiting (see Shutdown).
  ~TGuiMainThread() override;

  bool IsMainThread() const override;
  // From a worker: returns after `fn` ran on the main thread. Throws std::runtime_error when
  // the dispatcher was shut down, since no thread is left to run the step.
  void Run(const std::function<void()>& fn) override;
  // Serves queued steps and pending events.
  void Idle() override;

  // Runs every queued step; answers how many ran. Main thread only.
  int ServePending();
  // After this, queued and new steps fail in their worker instead of waiting forever.
  void Shutdown();

 private:
  struct Step {
    std::function<void()> Fn;
    std::exception_ptr Error;
    bool Done = false;
  };
  std::thread::id FOwner;
  std::mutex FMutex;
  std::condition_variable FFinished;
  std::deque<Step*> FQueue;
  bool FClosed = false;
};

// Waits on the main thread until `done` answers true or `timeoutMs` passed, keeping the event
// loop (and so the handed-over steps) running; checks `done` every `tickMs`. Answers done().
bool WaitWithEvents(const std::function<bool()>& done, int timeoutMs, int tickMs = 50);

}  // namespace vistrel
