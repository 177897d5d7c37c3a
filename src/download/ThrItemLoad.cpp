#include "download/ThrItemLoad.h"

#include <filesystem>

#include "api/AppKeyInfo.h"
#include "api/GetAppKey.h"
#include "core/HttpTransfer.h"
#include "core/InstallConfig.h"
#include "core/MainThread.h"
#include "core/MyComm.h"
#include "download/GetImageCls.h"
#include "download/ItemCls.h"
#include "download/ItemLoadInfo.h"
#include "download/ThrItemLoadList.h"
#include "store/DescImage.h"

namespace vistrel {

tThrItemLoad* tThrItemLoad::Create(std::unique_ptr<TItemLoadInfo> ItemLoadInfo,
                                   TThrItemLoadList& ItemLoadThrList, bool pipeline) {
  const std::string tag = ItemLoadInfo ? ItemLoadInfo->ThrTag() : std::string();
  tThrItemLoad* worker = nullptr;
  try {
    worker = new tThrItemLoad(std::move(ItemLoadInfo), ItemLoadThrList, pipeline);
  } catch (const std::exception& e) {
    if (MyComm) MyComm->Wlog(tag + ": 线程未能启动：" + e.what());
    return nullptr;
  }
  ItemLoadThrList.Enter(worker);
  try {
    worker->FThread = std::jthread([worker] { worker->Execute(); });
  } catch (const std::exception& e) {
    if (MyComm) MyComm->Wlog(tag + ": 线程未能启动：" + e.what());
    // No thread: leave at once, so the list frees the worker and the run can end.
    worker->FItemLoadInfo.reset();
    worker->FFinished = true;
    ItemLoadThrList.Leave(worker);
    return nullptr;
  }
  return worker;
}

tThrItemLoad::tThrItemLoad(std::unique_ptr<TItemLoadInfo> ItemLoadInfo,
                           TThrItemLoadList& ItemLoadThrList, bool pipeline)
    : FItemLoadInfo(std::move(ItemLoadInfo)), FItemLoadThrList(ItemLoadThrList) {
  FAppKeyInfo = std::make_unique<tAppKeyInfo>(AppKeyProvider());
  FTaobaoClient =
      std::make_unique<TItemClient>(FAppKeyInfo.get(), MyComm ? MyComm->MaxReGetAppKeyCount() : 0);
  FGetImageCls = std::make_unique<TGetImageCls>();
  FGetImageCls->ShareConnections(*FTaobaoClient);
  FPictureTransfers = InstallConfig().PictureTransfers();
  // One picture at a time leaves no room for a second item's transfers.
  FPipeline = pipeline && FPictureTransfers > 1;
  if (MyComm) {
    FImageDescPath = MyComm->ImageDescPath();
    FImageItemPath = MyComm->ImageItemPath();
    FReGetDescDiff = MyComm->ReGetDescDiff();
  }
  FDecsImage = std::make_unique<TDecsImage>(FImageDescPath, FReGetDescDiff);
}

tThrItemLoad::~tThrItemLoad() = default;

bool tThrItemLoad::Stopped() const { return MyComm && MyComm->bStopGet; }

void tThrItemLoad::Execute() {
  try {
    if (FPipeline) {
      RunTasksPipelined();
    } else {
      RunTasks();
    }
  } catch (const std::exception& e) {
    // Left to the user: the held task keeps "下载中..." and can be downloaded again.
    if (MyComm) MyComm->WlogThrNoThrow(FItemLoadInfo->ThrTag() + ": " + e.what());
  }
  // Nothing queued may outlive the tasks it was sent for.
  if (FGetImageCls) FGetImageCls->Transfer().Drop(THttpTransfer::kQueued);
  FJob.reset();
  FNextJob.reset();
  FTaobaoClient.reset();
  FAppKeyInfo.reset();
  FGetImageCls.reset();
  DoStop();
  FDecsImage.reset();
  FFinished = true;
}

void tThrItemLoad::RunTasks() {
  FGetAppKey_OK = GetAppKeyInfo();
  if (FGetAppKey_OK) FJob = GetItem();
  while (!Stopped() && FJob && FGetAppKey_OK) {
    LoadItem(*FJob);
    if (Stopped()) break;
    FJob = GetItem();
  }
  ReturnHeldTasks();
}

void tThrItemLoad::LoadItem(TItemJob& job) {
  CallItem(job);
  if (job.Found >= 1) {
    if (FPictureTransfers > 1 && (job.IsLoadImgA || job.IsLoadImgB)) {
      GetPicturesTogether(job);
    } else {
      if (job.IsLoadImgA) {
        WThrSt("正在下载宝贝图片...", 1);
        job.ItemAdd.ImgAPassed = GetItemImage(job) && GetPropImage(job);
      }
      if (job.IsLoadImgB) {
        WThrSt("正在下载宝贝说明图片...", 1);
        job.ItemAdd.IsimgBOk = GetDescImage(job);
      }
    }
  }
  EndItem(job);
}

void tThrItemLoad::MarkGone(TItemJob& job) {
  // A stored item stays with its pictures: the seller may still want it, or the shop may put
  // it back.
  std::string why;
  bool marked = false;
  RunOnMainThread([&] { marked = FItemLoadInfo->MarkGone(job.Num_iid, kItemGoneRemark, why); });
  if (!marked && MyComm) MyComm->WlogThr("标记下架宝贝失败：" + job.Num_iid + "（" + why + "）");
  ChgGetSt(job, tItemCls::kFailed, kItemGoneRemark);
}

bool tThrItemLoad::GetAppKeyInfo() { return FAppKeyInfo->GetAppKeyInfo(); }

std::unique_ptr<TItemJob> tThrItemLoad::GetItem() {
  auto job = std::make_unique<TItemJob>();
  // Picking a task and marking it taken are one step, so no two workers hold the same task.
  RunOnMainThread([&] {
    tItemCls* held = FItemLoadInfo->GetItem();
    if (!held) return;
    held->SetGetSt(tItemCls::kLoading);
    held->SetRemark("");
    job->Task = held;
    job->Num_iid = held->Num_iid();
    job->IsLoadImgA = held->IsLoadImgA();
    job->IsLoadImgB = held->IsLoadImgB();
    FItemLoadInfo->WThrSt("正在下载宝贝信息...", 0);
    FItemLoadInfo->WThrSt("下载宝贝详情...", 0);
  });
  if (!job->Task) return nullptr;
  job->Send.num_iid = job->Num_iid;
  return job;
}

void tThrItemLoad::CallItem(TItemJob& job) {
  TookReply(job, FTaobaoClient->Execute(job.Send));
}

void tThrItemLoad::SendItemCall(TItemJob& job) {
  FTaobaoClient->ExecuteQueued(job.Send, [this, &job](std::unique_ptr<TJsonDocument> reply) {
    TookReply(job, std::move(reply));
  });
}

void tThrItemLoad::TookReply(TItemJob& job, std::unique_ptr<TJsonDocument> reply) {
  job.Found = job.Response.GetData(reply.get());
  job.Gone = job.Found < 1 && reply && job.Response.GetErrorCode(reply.get()) != 0 &&
             job.Response.Error_response()->ItemMissing();
  // The platform's own error, or why no reply came (time-out, HTTP error, broken or
  // oversized body, every key refused).
  if (job.Found < 1) job.CallError = FTaobaoClient->LastError();
  job.Called = true;
}

void tThrItemLoad::EndItem(TItemJob& job) {
  if (job.Gone) {
    MarkGone(job);
    return;
  }
  if (job.Found < 1) {
    const std::string& why = job.CallError;
    ChgGetSt(job, tItemCls::kFailed,
             "下載宝贝信息失败！" +
                 (why.empty() ? "[" + std::to_string(job.Found) + "]" : "（" + why + "）"));
    return;
  }
  TItem& item = *job.Response.Item;
  if (job.IsLoadImgA) {
    // A picture that failed keeps the item among those to download again.
    bool all = job.ItemAdd.ImgAPassed;
    for (const auto& img : item.item_imgs) all = all && img->IsLoadOk;
    for (const auto& img : item.prop_imgs) all = all && img->IsLoadOk;
    job.ItemAdd.IsimgAOk = all;
  }
  // An interrupted item is not stored: its task goes back to waiting.
  if (Stopped()) return;
  const bool failA = job.IsLoadImgA && !job.ItemAdd.IsimgAOk;
  const bool failB = job.IsLoadImgB && !job.ItemAdd.IsimgBOk;
  std::string remark = "下载成功！";
  if (failA || failB) {
    remark = "宝贝信息下载成功！";
    if (failA) remark += "宝贝图片下载失败！";
    if (failB) remark += "详情图片图片下载失败！";
    // A picture that is in the folder but has no row for this item is not found on export.
    if (!job.DescRecordError.empty()) remark += "（" + job.DescRecordError + "）";
  }
  std::string whyNotStored;
  bool stored = false;
  // Stored and told in one step.
  RunOnMainThread([&] {
    job.ItemAdd.ItemTag = job.Task->ItemTag();
    job.Task->ItemID = FItemLoadInfo->SaveItem(item, job.ItemAdd, whyNotStored);
    stored = job.Task->ItemID >= 0;
    if (!stored) return;
    if (!failA && !failB) {
      job.Task->SetTitle(item.title);
    } else if (Stopped()) {
      return;
    }
    job.Task->SetGetSt(failA || failB ? tItemCls::kFailed : tItemCls::kLoaded);
    job.Task->SetRemark(remark);
  });
  if (stored) return;
  // Reported as a success before: the task said "下载成功！" though nothing was kept.
  if (MyComm) MyComm->WlogThr("保存宝贝信息失败：" + job.Num_iid + "（" + whyNotStored + "）");
  RemoveUnstoredPictures(item);
  if (Stopped()) return;
  ChgGetSt(job, tItemCls::kFailed, "宝贝信息保存失败！（" + whyNotStored + "）");
}

void tThrItemLoad::RemoveUnstoredPictures(const TItem& item) const {
  // Each download names its main and property pictures afresh, so no stored row shows these;
  // description pictures may be shared with other items and stay.
  auto removeAll = [this](const auto& pictures) {
    std::error_code ec;
    for (const auto& img : pictures)
      if (!img->FileName.empty()) std::filesystem::remove(GetItemImageFileName(img->FileName), ec);
  };
  removeAll(item.item_imgs);
  removeAll(item.prop_imgs);
}

void tThrItemLoad::RemoveBatchFiles(const TItemJob& job) const {
  // Every file of the batch has a fresh name that no row shows yet.
  std::error_code ec;
  for (const auto& picture : job.Batch.Jobs)
    if (!picture.FileName.empty()) std::filesystem::remove(picture.FileName, ec);
}

void tThrItemLoad::ChgGetSt(TItemJob& job, int32_t GetSt, const std::string& Remark) {
  RunOnMainThread([&] {
    if (GetSt == tItemCls::kLoaded) job.Task->SetTitle(job.Response.Item->title);
    job.Task->SetGetSt(GetSt);
    job.Task->SetRemark(Remark);
  });
}

void tThrItemLoad::ReturnHeldTasks() {
  if (!FJob && !FNextJob) return;
  RunOnMainThread([&] {
    for (TItemJob* job : {FJob.get(), FNextJob.get()}) {
      if (!job || job->Task->GetSt() != tItemCls::kLoading) continue;
      job->Task->SetGetSt(tItemCls::kWaiting);
      job->Task->SetRemark("");
    }
  });
}

void tThrItemLoad::WThrSt(const std::string& text, int icon) {
  RunOnMainThread([&] { FItemLoadInfo->WThrSt(text, icon); });
}

void tThrItemLoad::DoStop() {
  try {
    RunOnMainThread([this] {
      FItemLoadThrList.Leave(this);
      FItemLoadInfo.reset();  // removes the worker row
    });
  } catch (const std::exception& e) {
    // The main thread no longer serves steps, or the owner's idle hook failed.
    if (MyComm)
      MyComm->WlogThrNoThrow((FItemLoadInfo ? FItemLoadInfo->ThrTag() : "") + ": " + e.what());
  }
}

int StartItemLoadWorkers(TItemClsList& ItemList, TThrItemLoadList& ItemLoadThrList, int count,
                         const std::function<std::unique_ptr<IListRow>()>& newWorkerRow,
                         bool pipeline) {
  ItemLoadThrList.FreeEnded();
  int started = 0;
  for (int i = 0; i < count; ++i) {
    auto info = std::make_unique<TItemLoadInfo>("线程" + std::to_string(i), ItemList,
                                                newWorkerRow ? newWorkerRow() : nullptr);
    if (tThrItemLoad::Create(std::move(info), ItemLoadThrList, pipeline)) ++started;
  }
  return started;
}

}  // namespace vistrel
