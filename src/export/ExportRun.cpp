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
  FJobs->SetRowMaker([this](const TItemData&) { return &FRow; });
}

TExportRun::~TExportRun() {
  FObserver = nullptr;
  if (FRunning) {
    Stop();
    ServeMainThreadUntil([this] { return !FRunning; });
  }
  FWorker.reset();
}

TItemExpent* TExportRun::AddItem(std::unique_ptr<TItemData> item) {
  const size_t before = FJobs->Count();
  TItemExpent* job = FJobs->AddItem(std::move(item));
  if (FRunning && !FChoice && FJobs->Count() > before) ++FProgress.Total;
  return job;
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
  if (FChoiceTotal < 0 || FChoice->FeedNext(*FJobs, kPortion) < 0) {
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
  TopUp();
  if (FObserver) FObserver->ProgressChanged(FProgress);
}

void TExportRun::Feed() {
  if (!FChoice) return;
  FJobs->RemoveDone();  // a choice's written jobs are not needed again
  if (FChoiceUsedUp) return;
  const int used = FChoice->FeedNext(*FJobs, kPortion);
  // Rows read before a failure are exported; the failure ends the reading and the run's result.
  if (used < 0) FResult.ReadError = FChoice->LastError();
  FChoiceUsedUp = used <= 0;
}

void TExportRun::TopUp() {
  if (!FChoice || FChoiceUsedUp || FJobs->WaitingCount() >= kPortion / 2) return;
  Feed();
}

void TExportRun::Ended() {
  FResult.End = FWorker->End();
  FResult.Error = FWorker->Error();
  FResult.FileWritten = FWorker->FileWritten();
  FResult.FileError = FWorker->FileError();
  if (!FResult.FileWritten) FProgress.Failed = FProgress.Done;
  FResult.Counts = FWorker->ItemExpentTools().Counts();
  if (FWorker->ItemExpentTools().ZipWritten())
    FResult.Zip = TItemExpentOption::PackageZipPath(FResult.File);
  else
    FResult.ZipFailed = FWorker->ItemExpentTools().ItemExpentOption().Package().Zip;
  if (FChoice) FResult.Missing = FChoice->Missing();
  FRunning = false;
  if (MyComm) MyComm->RemoveLogListener(&FLogListener);
  if (FObserver) FObserver->Finished();
}

}  // namespace vistrel
