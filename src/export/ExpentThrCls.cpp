#include "export/ExpentThrCls.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "core/MainThread.h"
#include "core/MyComm.h"

namespace vistrel {

TExpentThrCls::TExpentThrCls(std::unique_ptr<TItemExpentTools> itemExpentTools,
                             std::function<void()> onEnd, int workers)
    : FItemExpentTools(std::move(itemExpentTools)),
      FOnEnd(std::move(onEnd)),
      FWorkers(std::max(1, workers)),
      FThread([this] { Execute(); }) {}

TExpentThrCls::~TExpentThrCls() = default;  // the jthread joins

// Each step on the main thread costs the worker two thread switches, so what the job shows and
// what it reads there go together: one step at each of the job's three turns (the last one in
// ShowEnded).
bool TExpentThrCls::ExportOne(TItemExpent& expent, TOutcome& outcome, std::string& error,
                              bool& itemOnly) {
  TItemExpentTools& tools = *FItemExpentTools;
  TItemData& item = expent.ItemData();
  const int itemFailed = tools.CopyAllItemImg(item);
  std::vector<std::string> descImages;
  if (!tools.DoFiler(item, &error, &descImages)) {
    itemOnly = tools.RulesValid();
    return false;
  }
  std::vector<TDescImgRow> rows;
  const bool rowsRead = RunOnMainThread([&] {
    expent.SetRemark("正在复制宝贝描述图片......");
    return !tools.CopiesDescPictures() || tools.GetDescImgRows(item.num_iid, rows, &error);
  });
  if (!rowsRead) return false;
  int descFailed = 0;
  if (!tools.CopyDescImgAndChgUrl(item, &error, &descFailed, &descImages, &rows)) return false;
  std::string line;
  bool titleRuleFailed = false;
  if (!tools.FormatLine(item, line, &error, &titleRuleFailed)) {
    itemOnly = titleRuleFailed && tools.RulesValid();
    return false;
  }
  outcome.Line = std::move(line);
  // The working copy is made again by every run; a long job list need not keep it.
  std::string().swap(item.desc);
  outcome.Remark = "写入完成！";
  outcome.Status = kExpStDone;
  if (itemFailed + descFailed > 0) {
    // The line is written, but the package lacks pictures it names: the job must be done again.
    tools.CountFailedJob();
    outcome.Remark = "写入完成，图片复制失败：";
    if (itemFailed > 0) outcome.Remark += "宝贝图片" + std::to_string(itemFailed) + "张";
    if (itemFailed > 0 && descFailed > 0) outcome.Remark += "，";
    if (descFailed > 0) outcome.Remark += "描述图片" + std::to_string(descFailed) + "张";
    outcome.Remark += "（见日志）";
    outcome.Status = kExpStError;
  }
  return true;
}

void TExpentThrCls::Deliver(uint64_t ticket, TOutcome outcome) {
  std::vector<TOutcome> ended;
  std::exception_ptr failure;  // out of memory: what is written yet still shows its end
  {
    std::lock_guard lock(FOrderLock);
    try {
      FReady.emplace(ticket, std::move(outcome));
      while (!FReady.empty() && FReady.begin()->first == FNextWrite) {
        TOutcome& next = FReady.begin()->second;
        ended.reserve(ended.size() + 1);
        if (next.Line) FItemExpentTools->WriteLine(*next.Line);
        ended.push_back({std::move(next.Job), std::nullopt, next.Status, std::move(next.Remark)});
        if (next.Line) ended.back().Line.emplace();  // written; the bytes are not needed again
        FReady.erase(FReady.begin());
        ++FNextWrite;
      }
    } catch (...) {
      failure = std::current_exception();
    }
    if (!ended.empty()) FOrderMoved.notify_all();
  }
  if (!ended.empty()) ShowEnded(ended);
  if (failure) std::rethrow_exception(failure);
}

void TExpentThrCls::ShowEnded(std::vector<TOutcome>& ended) {
  // A job shows its end only once its line is in the file, so a stop or a failure never leaves
  // a job "导出完成" whose line is missing.
  RunOnMainThread([&] {
    for (TOutcome& o : ended) {
      o.Job->SetRemark(o.Remark);
      o.Job->SetExpSt(o.Status);
      if (!o.Line) continue;
      FWrittenJobs.push_back(o.Job);
      if (FWrittenJobs.size() < FPruneAt) continue;
      std::erase_if(FWrittenJobs, [](const auto& job) { return job.expired(); });
      FPruneAt = std::max<size_t>(1024, 2 * FWrittenJobs.size());
    }
  });
}

void TExpentThrCls::Halt(TEnd end, const std::string& error, const std::string& num_iid) {
  {
    std::lock_guard lock(FEndLock);
    if (end == TEnd::Failed && FWorkEnd != TEnd::Failed) {
      FError = error;
      FFailedIid = num_iid;
    }
    if (static_cast<int>(end) > static_cast<int>(FWorkEnd)) FWorkEnd = end;
  }
  FHalted = true;
  std::lock_guard lock(FOrderLock);
  FOrderMoved.notify_all();
}

void TExpentThrCls::Work() {
  while (!FHalted) {
    {
      std::unique_lock lock(FOrderLock);
      FOrderMoved.wait(lock, [&] { return FHalted || FNextTicket - FNextWrite < kMaxAhead; });
    }
    if (FHalted) return;
    TOutcome outcome;
    bool stopped = false;
    uint64_t ticket = 0;
    try {
      std::lock_guard take(FTakeLock);
      if (FHalted) return;
      // The stop is raised on the main thread and read there: a job taken before it is
      // finished, none is taken after it.
      RunOnMainThread([&] {
        stopped = MyComm->bStopExp;
        if (stopped) return;
        outcome.Job = FItemExpentTools->GetItemExpent();
        if (outcome.Job) outcome.Job->SetRemark("正在复制宝贝图片......");
      });
      if (outcome.Job) ticket = FNextTicket++;
    } catch (const std::exception& e) {
      // A job taken without its ticket is put back at the end.
      if (outcome.Job) {
        std::lock_guard lock(FOrderLock);
        FUnticketed.push_back(outcome.Job);
      }
      Halt(TEnd::Failed, e.what());
      return;
    }
    if (!outcome.Job) {
      Halt(stopped ? TEnd::Stopped : TEnd::Done);
      return;
    }
    const std::shared_ptr<TItemExpent> job = outcome.Job;
    std::string error;
    bool ok = false, itemOnly = false;
    try {
      ok = ExportOne(*job, outcome, error, itemOnly);
    } catch (const std::exception& e) {
      error = e.what();
      itemOnly = false;
    }
    if (!ok) {
      outcome.Line.reset();
      outcome.Status = kExpStError;
      outcome.Remark = "导出失败：" + error;
    }
    if (!ok && itemOnly) {
      // The item is left out of the file and the run goes on with the others.
      MyComm->WlogThrNoThrow("导出失败：" + job->Num_iid() + " " + error);
      FItemExpentTools->CountFailedJob();
      ok = true;
    }
    try {
      // The lines of later jobs wait for this ticket, also when it writes nothing.
      Deliver(ticket, std::move(outcome));
    } catch (const std::exception& e) {
      if (ok) error = e.what();  // out of memory; the halt releases the waiting workers
      ok = false;
    }
    if (ok) continue;
    Halt(TEnd::Failed, error, job->Num_iid());
    return;
  }
}

void TExpentThrCls::SettleJobs() {
  // Only when a step failed (out of memory) can a job be taken and its line not be written.
  std::vector<std::shared_ptr<TItemExpent>> unwritten = std::move(FUnticketed);
  for (auto& [ticket, outcome] : FReady) unwritten.push_back(outcome.Job);
  FReady.clear();
  for (const auto& job : unwritten)
    if (job && job->ExpSt() == kExpStRunning) FItemExpentTools->ExpentList().PutBack(job);
  if (FFileWritten) return;
  const std::string remark = "导出文件未能写入：" + FFileError;
  for (const auto& weak : FWrittenJobs) {
    if (auto job = weak.lock()) {
      job->SetRemark(remark);
      job->SetExpSt(kExpStError);
    }
  }
}

void TExpentThrCls::Execute() {
  try {
    FItemExpentTools->WriteHard();
    std::vector<std::jthread> helpers;
    for (int i = 1; i < FWorkers; ++i) helpers.emplace_back([this] { Work(); });
    Work();
  } catch (const std::exception& e) {
    Halt(TEnd::Failed, e.what());
  }  // the helpers have joined
  std::string writeError;
  FFileWritten = FItemExpentTools->Finish(&writeError);
  const TEnd end = FWorkEnd;
  if (end == TEnd::Failed)
    MyComm->WlogThrNoThrow("导出中止：" + (FFailedIid.empty() ? "" : FFailedIid + " ") + FError);
  if (!FFileWritten) MyComm->WlogThrNoThrow("导出文件写入失败：" + writeError);
  MainThread().Run([&] {
    FEnd = end;
    FFileError = writeError;
    FFinished = true;
    try {
      SettleJobs();
    } catch (const std::exception& e) {
      MyComm->Wlog(std::string("导出任务的状态未能更新：") + e.what());
    }
    // The front end's own business; the run is over either way.
    try {
      if (FOnEnd) FOnEnd();
    } catch (const std::exception& e) {
      MyComm->Wlog(std::string("导出结束后的处理失败：") + e.what());
    } catch (...) {
      MyComm->Wlog("导出结束后的处理失败");
    }
  });
}

}  // namespace vistrel
