// The pipelined run of a worker: the next task's call and pictures go out while the current
// item's pictures come in, all through the one queue of the worker's connections.
#include <stdexcept>

#include "core/HttpTransfer.h"
#include "download/GetImageCls.h"
#include "download/ThrItemLoad.h"

namespace vistrel {

bool tThrItemLoad::Await(const std::function<bool()>& until) {
  THttpTransfer& transfer = FGetImageCls->Transfer();
  while (!until()) {
    if (!transfer.Run(THttpTransfer::kQueued, FPictureTransfers, until,
                      [this] { return Stopped(); }))
      return false;
    if (!until() && transfer.Pending(THttpTransfer::kQueued) == 0)
      throw std::logic_error("download queue ran dry");
  }
  return true;
}

void tThrItemLoad::Launch() {
  // Fills the free transfer slots and returns: what is under way goes on during a main-thread
  // step.
  FGetImageCls->Transfer().Launch(THttpTransfer::kQueued, FPictureTransfers);
}

bool tThrItemLoad::QueuePictures(TItemJob& job, const TItemJob* earlier) {
  if (!PreparePictures(job, earlier)) return false;
  FGetImageCls->QueueImages(job.Batch.Jobs, [this, &job](size_t i) { PictureEnded(job, i); });
  job.Batch.Queued = true;
  Launch();
  return true;
}

void tThrItemLoad::RunTasksPipelined() {
  FGetAppKey_OK = GetAppKeyInfo();
  if (FGetAppKey_OK) FJob = GetItem();
  if (FJob) SendItemCall(*FJob);
  Launch();
  while (!Stopped() && FJob) {
    TItemJob& job = *FJob;
    if (!Await([&] { return job.Called; })) break;
    if (job.Found >= 1) {
      // The next task's call goes out now, before the current item's pictures.
      if (!FNextJob) {
        FNextJob = GetItem();
        if (FNextJob) SendItemCall(*FNextJob);
      }
      if (!job.Batch.Queued && !QueuePictures(job, nullptr)) break;
      // The next item's pictures join as soon as its call is in.
      auto nextReady = [&] {
        return FNextJob && FNextJob->Called && FNextJob->Found >= 1 && !FNextJob->Batch.Queued;
      };
      bool stopped = false;
      while (!job.Batch.AllEnded()) {
        if (!Await([&] { return job.Batch.AllEnded() || nextReady(); })) {
          stopped = true;
          break;
        }
        if (nextReady() && !QueuePictures(*FNextJob, &job)) {
          stopped = true;
          break;
        }
      }
      if (stopped) break;
      SettlePictures(job);
      Launch();
    }
    EndItem(job);
    if (Stopped()) break;
    FJob = std::move(FNextJob);
    if (!FJob) {
      FJob = GetItem();
      if (FJob) SendItemCall(*FJob);
    }
    Launch();
  }
  // Whatever is under way is abandoned; the task taken ahead leaves no file behind.
  FGetImageCls->Transfer().Drop(THttpTransfer::kQueued);
  if (FNextJob) RemoveBatchFiles(*FNextJob);
  ReturnHeldTasks();
}

}  // namespace vistrel
