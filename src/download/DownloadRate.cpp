/*
 * Measures a run against the counts Start records: tasks already ended at that moment are
 * subtracted, so the pace counts only this run's work.
 */
#include "download/DownloadRate.h"

#include <cmath>

namespace vistrel {

void TDownloadRate::Start(const TDownloadCounts& counts, TClock::time_point now) {
  FStart = now;
  FEndedAtStart = counts.Loaded + counts.Failed;
  Update(counts, now);
}

void TDownloadRate::Update(const TDownloadCounts& counts, TClock::time_point now) {
  FElapsed = now - FStart;
  FEnded = counts.Loaded + counts.Failed - FEndedAtStart;
  FLeft = counts.Waiting + counts.Loading;
}

double TDownloadRate::ItemsPerMinute() const {
  const double minutes = std::chrono::duration<double>(FElapsed).count() / 60.0;
  return FEnded > 0 && minutes > 0 ? FEnded / minutes : 0.0;
}

int TDownloadRate::SecondsLeft() const {
  const double rate = ItemsPerMinute();
  if (FLeft == 0) return 0;
  if (rate <= 0) return -1;
  // Thirty left at 12 a minute: 30 / 12 * 60 = 150 seconds, with ceil rounding any fraction up.
  return static_cast<int>(std::ceil(FLeft / rate * 60.0));
}

}  // namespace vistrel
