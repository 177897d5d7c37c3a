/*
 * Tracks download workers. Enter records a running worker. Leave moves it to the ended list, which
 * owns it, and calls the idle hook once no worker is running. FreeEnded and the destructor destroy
 * ended workers outside the lock.
 */
#include "download/ThrItemLoadList.h"

#include <algorithm>

#include "core/MyComm.h"
#include "download/ThrItemLoad.h"

namespace vistrel {

TThrItemLoadList::TThrItemLoadList(std::function<void()> onIdle) : FOnIdle(std::move(onIdle)) {}

TThrItemLoadList::~TThrItemLoadList() {
  std::vector<std::unique_ptr<tThrItemLoad>> ended;
  {
    std::lock_guard lock(FLock);
    ended.swap(FEnded);
  }
  ended.clear();  // joins each thread; they have left, so none waits for the main thread
}

void TThrItemLoadList::StopAll() {
  if (MyComm) MyComm->bStopGet = true;
}

int TThrItemLoadList::Count() const {
  std::lock_guard lock(FLock);
  return static_cast<int>(FRunning.size());
}

void TThrItemLoadList::FreeEnded() {
  std::vector<std::unique_ptr<tThrItemLoad>> finished;
  {
    std::lock_guard lock(FLock);
    // Only workers whose Finished flag is set are destroyed. A worker that has left may still be
    // running its last steps, and stable_partition keeps those workers in their order.
    auto split = std::stable_partition(FEnded.begin(), FEnded.end(),
                                       [](const auto& w) { return !w->Finished(); });
    std::move(split, FEnded.end(), std::back_inserter(finished));
    FEnded.erase(split, FEnded.end());
  }
  finished.clear();
}

void TThrItemLoadList::Enter(tThrItemLoad* worker) {
  std::lock_guard lock(FLock);
  FRunning.push_back(worker);
}

void TThrItemLoadList::Leave(tThrItemLoad* worker) {
  bool idle = false;
  {
    std::lock_guard lock(FLock);
    auto it = std::find(FRunning.begin(), FRunning.end(), worker);
    // Leaving with a worker that is not running does nothing, so no worker is moved to the ended
    // list twice.
    if (it == FRunning.end()) return;
    FRunning.erase(it);
    FEnded.emplace_back(worker);
    idle = FRunning.empty();
  }
  // Outside the lock, so the owner may ask Count() from it.
  if (idle && FOnIdle) FOnIdle();
}

}  // namespace vistrel
