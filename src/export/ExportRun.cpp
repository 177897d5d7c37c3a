/*
 * Drives an export run from the main thread. It owns the job list, feeds a choice into it portion
 * by portion, starts a TExpentThrCls worker and tells the observer of each change. Each job
 * reports through FRow to JobShown, which counts progress and tops the list up. The list's refill
 * hook calls Feed. When the worker is done it calls Ended, which copies its outcome into FResult
 * and clears FRunning. Until then Start, SetChoice and RemoveCheckedWaiting refuse.
 */
#include "export/ExportRun.h"

#include <filesystem>

#include "core/CommonFuncs.h"
#include "core/InstallConfig.h"
#include "core/MainThread.h"
#include "core/MyComm.h"

namespace vistrel {

std::string TExportResult::FileFailure() const {
  if (FileWritten) return {};
  return "导出文件未能写入：" + File + "（" + FileError + "）";
}

TExportRun::TExportRun(IExportObserver* observer)
    : FObserver(observer), FWorkers(InstallConfig().ExportWorkers()) {
  // Every job shares the one row FRow, so all their changes reach JobShown.
  FJobs->SetRowMaker([this](const TItemData&) { return &FRow; });
}

TExportRun::~TExportRun() {
  FObserver = nullptr;
  if (FRunning) {
    Stop();
    // Ended clears FRunning, and it runs only through a main-thread step, so the wait must keep
    // serving that thread.
    ServeMainThreadUntil([this] { return !FRunning; });
  }
  FWorker.reset();
}

TItemExpent* TExportRun::AddItem(std::unique_ptr<TItemData> item) {
  const size_t before = FJobs->Count();
  TItemExpent* job = FJobs->AddItem(std::move(item));
  // The list may answer with the job already listed, so only growth is counted and told.
  if (FJobs->Count() > before) {
    // With a choice, Total is already the choice's stored count.
    if (FRunning && !FChoice) ++FProgress.Total;
    TellAdded(before);
  }
  return job;
}

int TExportRun::RemoveCheckedWaiting() {
  if (FRunning) return 0;
  std::vector<size_t> removed;
  const int count = FJobs->RemoveCheckedWaiting(&removed);
  TellRemoved(removed);
  return count;
}

void TExportRun::TellAdded(size_t before) {
  const size_t after = FJobs->Count();
  if (!FObserver || after <= before) return;
  // For example, before 5 and after 8 gives JobsAdded({5, 3}).
  if (after - before == 1) {
    if (auto job = FJobs->Item(before)) FObserver->JobAdded(*job, before);
  } else {
    FObserver->JobsAdded({before, after - before});
  }
}

void TExportRun::TellRemoved(const std::vector<size_t>& removed) {
  if (!FObserver || removed.empty()) return;
  if (removed.size() == 1) {
    FObserver->JobRemoved(removed.front());
    return;
  }
  std::vector<TJobSpan> spans;
  for (size_t index : removed) {
    // Adjacent positions merge: removed {2,3,4,7} gives spans {2,3} and {7,1}.
    if (!spans.empty() && spans.back().First + spans.back().Count == index)
      ++spans.back().Count;
    else
      spans.push_back({index, 1});
  }
  FObserver->JobsRemoved(spans);
}

bool TExportRun::SetChoice(TExportChoice choice) {
  if (FRunning) {
    FLastError = "an export is running";
    return false;
  }
  FChoice = std::move(choice);
  FChoiceUsedUp = false;
  FJobs->SetRefill([this] { Feed(); });
  FChoiceTotal = FChoice->Count();
  const size_t before = FJobs->Count();
  // When Count fails, FeedNext is not tried at all.
  const bool fed = FChoiceTotal >= 0 && FChoice->FeedNext(*FJobs, kPortion) >= 0;
  TellAdded(before);  // rows read before a failure are listed
  if (!fed) {
    FLastError = FChoice->LastError();
    return false;
  }
  return true;
}

bool TExportRun::Start(const std::string& expFileName, int expType,
                       const TPackageOptions& package) {
  if (FRunning) {
    FLastError = "an export is running";
    return false;
  }
  // With FRunning false the previous worker has called Ended; the reset waits for its thread.
  FWorker.reset();  // the previous run's thread has ended
  auto tools =
      TItemExpentTools::Prepare(FJobs, expFileName, expType, package, FChoice ? FChoiceTotal : 0);
  if (!tools) {
    FLastError = "the export was refused (see the warning)";
    if (FChoice) FResult.Missing = FChoice->Missing();
    return false;
  }
  FLastError.clear();
  FResult = {};
  std::error_code ec;
  FResult.File = std::filesystem::absolute(TrimStr(expFileName), ec).string();
  FResult.ImageItemPath = tools->ItemExpentOption().ImageItemPath();
  FResult.ImageDescPath = tools->ItemExpentOption().ImageDescPath();
  FProgress = {0, FChoice ? FChoiceTotal : static_cast<int>(FJobs->WaitingCount())};
  if (MyComm) {
    // The flag is cleared before the worker exists; otherwise a stop left from the last run would
    // end this one before any job.
    MyComm->bStopExp = false;
    MyComm->AddLogListener(&FLogListener);
  }
  FRunning = true;
  // The worker's steps wait for this thread, so its end cannot come before FWorker is set.
  FWorker = std::make_unique<TExpentThrCls>(std::move(tools), [this] { Ended(); }, FWorkers);
  return true;
}

void TExportRun::Stop() {
  if (FRunning && MyComm) MyComm->bStopExp = true;
}

void TExportRun::JobShown(const TItemExpent& expent) {
  // Once the worker has ended, a change is its settling of the jobs, not a job's end.
  const bool written =
      FRunning && !Settling() && (expent.ExpSt() == kExpStDone || expent.ExpSt() == kExpStError);
  if (written) ++FProgress.Done;
  if (written && expent.ExpSt() == kExpStError) ++FProgress.Failed;
  if (FObserver) FObserver->JobChanged(expent);
  if (!written) return;
  // TopUp runs before the progress is told, so the list can refill as jobs end.
  TopUp();
  if (FObserver) FObserver->ProgressChanged(FProgress);
}

void TExportRun::Feed() {
  if (!FChoice) return;
  std::vector<size_t> removed;
  FJobs->RemoveDone(&removed);  // a choice's written jobs are not needed again
  TellRemoved(removed);
  if (FChoiceUsedUp) return;
  const size_t before = FJobs->Count();
  const int used = FChoice->FeedNext(*FJobs, kPortion);
  TellAdded(before);
  // Rows read before a failure are exported; the failure ends the reading and the run's result.
  if (used < 0) FResult.ReadError = FChoice->LastError();
  // A failed read (-1) also ends the feeding, like an empty portion (0).
  FChoiceUsedUp = used <= 0;
}

void TExportRun::TopUp() {
  // The list refills once fewer than 100 jobs (half of kPortion) wait.
  if (!FChoice || FChoiceUsedUp || FJobs->WaitingCount() >= kPortion / 2) return;
  Feed();
}

void TExportRun::Ended() {
  FResult.End = FWorker->End();
  FResult.Error = FWorker->Error();
  FResult.FileWritten = FWorker->FileWritten();
  FResult.FileError = FWorker->FileError();
  // When the file is not in place, every job that ended is counted as failed. Their settling to
  // "导出错误" is not counted by JobShown.
  if (!FResult.FileWritten) FProgress.Failed = FProgress.Done;
  FResult.Counts = FWorker->ItemExpentTools().Counts();
  if (FWorker->ItemExpentTools().ZipWritten())
    FResult.Zip = TItemExpentOption::PackageZipPath(FResult.File);
  else
    FResult.ZipFailed = FWorker->ItemExpentTools().ItemExpentOption().Package().Zip;
  if (FChoice) FResult.Missing = FChoice->Missing();
  // FRunning is cleared before Finished is told, so the observer sees Running() false.
  FRunning = false;
  if (MyComm) MyComm->RemoveLogListener(&FLogListener);
  if (FObserver) FObserver->Finished();
}

}  // namespace vistrel
