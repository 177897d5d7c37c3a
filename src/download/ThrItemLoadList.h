#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vistrel {

class tThrItemLoad;

// The running workers of one download window, guarded by its own lock. A worker enters when
// it is built and leaves when its run ends; the list then keeps the ended worker until its
// thread has finished and frees it (FreeEnded), so no thread is ever left detached.
class TThrItemLoadList {
 public:
  // `onIdle` runs on the main thread when the last running worker has left.
  explicit TThrItemLoadList(std::function<void()> onIdle = {});
  // Frees every ended worker. The owner waits until Count() is 0 before it lets the list go.
  ~TThrItemLoadList();
  TThrItemLoadList(const TThrItemLoadList&) = delete;
  TThrItemLoadList& operator=(const TThrItemLoadList&) = delete;

  // Sets the program-wide stop flag MyComm->bStopGet; workers see it between steps.
  void StopAll();
  // Running workers.
  int Count() const;
  // Joins and frees the ended workers whose thread has finished. Main thread.
  void FreeEnded();

  // The workers' own steps.
  void Enter(tThrItemLoad* worker);
  // Removes a running worker and takes it over for freeing; main thread.
  void Leave(tThrItemLoad* worker);

 private:
  std::function<void()> FOnIdle;
  mutable std::mutex FLock;
  std::vector<tThrItemLoad*> FRunning;
  std::vector<std::unique_ptr<tThrItemLoad>> FEnded;
};

}  // namespace vistrel
