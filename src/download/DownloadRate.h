#pragma once
#include <chrono>

#include "download/DownloadSession.h"

namespace vistrel {

// How fast a run goes: tasks ended (done or failed) per minute since the run started, and the
// time the tasks still waiting or being downloaded will take at that pace.
class TDownloadRate {
 public:
  using TClock = std::chrono::steady_clock;

  // The run starts with these counts.
  void Start(const TDownloadCounts& counts, TClock::time_point now = TClock::now());
  void Update(const TDownloadCounts& counts, TClock::time_point now = TClock::now());

  // Tasks ended since the start.
  int Ended() const { return FEnded; }
  // 0 until a task has ended.
  double ItemsPerMinute() const;
  // -1 while the pace is not known yet.
  int SecondsLeft() const;

 private:
  TClock::time_point FStart{};
  TClock::duration FElapsed{};
  int FEndedAtStart = 0;
  int FEnded = 0;
  int FLeft = 0;
};

}  // namespace vistrel
