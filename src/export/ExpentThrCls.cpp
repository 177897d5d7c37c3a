#include "export/ExpentThrCls.h"

#include <algorithm>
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
// what it reads there go together: one step at each of the job's three turns.
bool TExpentThrCls::ExportOne(TItemExpent& expent, std::string& line, std::string& error) {
  TItemExpentTools& tools = *FItemExpentTools;
  TItemData& item = expent.ItemData();
  const int itemFailed = tools.CopyAllItemImg(item);
  std::vector<std::string> descImages;
  if (!tools.DoFiler(item, &error, &descImages)) return false;
  std::vector<TDescImgRow> rows;
  const bool rowsRead = RunOnMainThread([&] {
    expent.SetRemark("正在复制宝贝描述图片......");
    return !tools.CopiesDescPictures() || tools.GetDescImgRows(item.num_iid, rows, &error);
  });
  if (!rowsRead) return false;
  int descFailed = 0;
  if (!tools.CopyDescImgAndChgUrl(item, &error, &descFailed, &descImages, &rows)) return false;
  if (!tools.FormatLine(item, line, &error)) return false;
  // The working copy is made again by every run; a long job list need not keep it.
  std::string().swap(item.desc);
  std::string remark = "写入完成！";
  int status = kExpStDone;
  if (itemFailed + descFailed > 0) {
    // The line is written, but the package lacks pictures it names: the job must be done again.
    tools.CountFailedJob();
    remark = "写入完成，图片复制失败：";
    if (itemFailed > 0) remark += "宝贝图片" + std::to_string(itemFailed) + "张";
    if (itemFailed > 0 && descFailed > 0) remark += "，";
    if (descFailed > 0) remark += "描述图片" + std::to_string(descFailed) + "张";
    remark += "（见日志）";
    status = kExpStError;
  }
  RunOnMainThread([&] {
    expent.SetRemark(remark);
    expent.SetExpSt(status);
  });
  return true;
}

void TExpentThrCls::Deliver(uint64_t ticket, std::optional<std::string> line) {
  std::lock_guard lock(FOrderLock);
  FReady.emplace(ticket, std::move(line));
  bool moved = false;
  while (!FReady.empty() && FReady.begin()->first == FNextWrite) {
    if (FReady.begin()->second) FItemExpentTools->WriteLine(*FReady.begin()->second);
    FReady.erase(FReady.begin());
    ++FNextWrite;
    moved = true;
  }
  if (moved) FOrderMoved.notify_all();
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
    std::shared_ptr<TItemExpent> expent;
    uint64_t ticket = 0;
    try {
      std::lock_guard take(FTakeLock);
      if (FHalted) return;
      RunOnMainThread([&] {
        expent = FItemExpentTools->GetItemExpent();
        if (expent && !MyComm->bStopExp) expent->SetRemark("正在复制宝贝图片......");
      });
      if (expent) ticket = FNextTicket++;
    } catch (const std::exception& e) {
      Halt(TEnd::Failed, e.what());
      return;
    }
    if (!expent || MyComm->bStopExp) {
      // A job taken as the stop came keeps its status "正在导出..." and writes nothing;
      // "重新导出" puts it back.
      if (expent) Deliver(ticket, std::nullopt);
      Halt(expent ? TEnd::Stopped : TEnd::Done);
      return;
    }
    std::string line, error;
    bool ok = false;
    try {
      ok = ExportOne(*expent, line, error);
    } catch (const std::exception& e) {
      error = e.what();
    }
    try {
      // The lines of later jobs wait for this ticket, also when it writes nothing.
      Deliver(ticket, ok ? std::optional<std::string>(std::move(line)) : std::nullopt);
    } catch (const std::exception& e) {
      if (ok) error = e.what();  // out of memory; the halt releases the waiting workers
      ok = false;
    }
    if (ok) continue;
    Halt(TEnd::Failed, error, expent->Num_iid());
    return;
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
    FFinished = true;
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
