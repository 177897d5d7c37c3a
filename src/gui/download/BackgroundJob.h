#pragma once
#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

namespace vistrel {

// One piece of blocking work (a page fetch, a shop's page loop) on a thread of its own, so the
// window that started it stays responsive. The work may hand steps to the main thread (the key
// pool, the log) and post news to it; its end is announced on the main thread. Freeing the job
// while the work runs raises the stop flag and waits for the work in an event loop, which keeps
// serving those steps, so the two threads never wait for each other.
class TBackgroundJob : public QObject {
  Q_OBJECT
 public:
  using TWork = std::function<void(const std::atomic<bool>& stop)>;

  explicit TBackgroundJob(QObject* parent = nullptr);
  ~TBackgroundJob() override;

  // Runs `work` on a new thread and then `done` on the main thread. False while a job runs.
  bool Start(TWork work, std::function<void()> done = {});
  bool Running() const { return FRunning; }
  // The work sees the flag between its steps.
  void RequestStop() { FStop = true; }
  bool StopRequested() const { return FStop; }
  // From the work: runs `fn` on the main thread, after the steps posted before it.
  void Post(std::function<void()> fn);
  // Waits until the work has ended, serving events meanwhile.
  void Wait();

 Q_SIGNALS:
  void Ended();

 private:
  void OnEnded();

  std::atomic<bool> FStop{false};
  bool FRunning = false;
  std::function<void()> FDone;
  std::jthread FThread;
};

}  // namespace vistrel
