#include "download/ThrItemLoad.h"

#include <filesystem>

#include "api/AppKeyInfo.h"
#include "api/GetAppKey.h"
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
                                   TThrItemLoadList& ItemLoadThrList) {
  const std::string tag = ItemLoadInfo ? ItemLoadInfo->ThrTag() : std::string();
  tThrItemLoad* worker = nullptr;
  try {
    worker = new tThrItemLoad(std::move(ItemLoadInfo), ItemLoadThrList);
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
                           TThrItemLoadList& ItemLoadThrList)
    : FItemLoadInfo(std::move(ItemLoadInfo)), FItemLoadThrList(ItemLoadThrList) {
  Fitem_get_Send = std::make_unique<Titem_get_Send>();
  Fitem_get_respons = std::make_unique<Titem_get_respons>();
  FAppKeyInfo = std::make_unique<tAppKeyInfo>(AppKeyProvider());
  FTaobaoClient =
      std::make_unique<TItemClient>(FAppKeyInfo.get(), MyComm ? MyComm->MaxReGetAppKeyCount() : 0);
  FGetImageCls = std::make_unique<TGetImageCls>();
  FGetImageCls->ShareConnections(*FTaobaoClient);
  FPictureTransfers = InstallConfig().PictureTransfers();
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
    RunTasks();
  } catch (const std::exception& e) {
    // Left to the user: the held task keeps "下载中..." and can be downloaded again.
    if (MyComm) MyComm->WlogThrNoThrow(FItemLoadInfo->ThrTag() + ": " + e.what());
  }
  Fitem_get_Send.reset();
  Fitem_get_respons.reset();
  FTaobaoClient.reset();
  FAppKeyInfo.reset();
  FGetImageCls.reset();
  DoStop();
  FDecsImage.reset();
  FFinished = true;
}

void tThrItemLoad::RunTasks() {
  FGetAppKey_OK = GetAppKeyInfo();
  if (FGetAppKey_OK) GetItem();
  while (!Stopped() && FItemCls && FGetAppKey_OK) {
    LoadCurrentItem();
    if (Stopped()) break;
    GetItem();
  }
  ReturnHeldTask();
}

void tThrItemLoad::LoadCurrentItem() {
  FItemAdd.Clear();
  FDescRecordError.clear();
  WThrSt("正在下载宝贝信息...", 0);
  WThrSt("下载宝贝详情...", 0);
  Fitem_get_Send->num_iid = FNum_iid;
  std::unique_ptr<TJsonDocument> reply = FTaobaoClient->Execute(*Fitem_get_Send);
  int n = Fitem_get_respons->GetData(reply.get());
  if (n < 1 && reply && Fitem_get_respons->GetErrorCode(reply.get()) != 0 &&
      Fitem_get_respons->Error_response()->ItemMissing()) {
    MarkGone();
    return;
  }
  if (n < 1) {
    // The platform's own error, or why no reply came (time-out, HTTP error, broken or
    // oversized body, every key refused).
    const std::string& why = FTaobaoClient->LastError();
    ChgGetSt(tItemCls::kFailed, "下載宝贝信息失败！" + (why.empty() ? "[" + std::to_string(n) + "]"
                                                                   : "（" + why + "）"));
    return;
  }
  TItem& item = *Fitem_get_respons->Item;
  if (FPictureTransfers > 1 && (FIsLoadImgA || FIsLoadImgB)) {
    GetPicturesTogether(item);
  } else {
    if (FIsLoadImgA) {
      WThrSt("正在下载宝贝图片...", 1);
      FItemAdd.ImgAPassed = GetItemImage(item) && GetPropImage(item);
    }
    if (FIsLoadImgB) {
      WThrSt("正在下载宝贝说明图片...", 1);
      FItemAdd.IsimgBOk = GetDescImage(item.desc);
    }
  }
  if (FIsLoadImgA) {
    // A picture that failed keeps the item among those to download again.
    bool all = FItemAdd.ImgAPassed;
    for (const auto& img : item.item_imgs) all = all && img->IsLoadOk;
    for (const auto& img : item.prop_imgs) all = all && img->IsLoadOk;
    FItemAdd.IsimgAOk = all;
  }
  // An interrupted item is not stored: its task goes back to waiting.
  if (Stopped()) return;
  std::string whyNotStored;
  if (!SaveItem(item, whyNotStored)) {
    // Reported as a success before: the task said "下载成功！" though nothing was kept.
    if (MyComm) MyComm->WlogThr("保存宝贝信息失败：" + FNum_iid + "（" + whyNotStored + "）");
    RemoveUnstoredPictures(item);
    if (Stopped()) return;
    ChgGetSt(tItemCls::kFailed, "宝贝信息保存失败！（" + whyNotStored + "）");
    return;
  }
  const bool failA = FIsLoadImgA && !FItemAdd.IsimgAOk;
  const bool failB = FIsLoadImgB && !FItemAdd.IsimgBOk;
  if (failA || failB) {
    std::string remark = "宝贝信息下载成功！";
    if (failA) remark += "宝贝图片下载失败！";
    if (failB) remark += "详情图片图片下载失败！";
    // A picture that is in the folder but has no row for this item is not found on export.
    if (!FDescRecordError.empty()) remark += "（" + FDescRecordError + "）";
    if (Stopped()) return;
    ChgGetSt(tItemCls::kFailed, remark);
  } else {
    ChgGetSt(tItemCls::kLoaded, "下载成功！");
  }
}

void tThrItemLoad::MarkGone() {
  // A stored item stays with its pictures: the seller may still want it, or the shop may put
  // it back.
  std::string why;
  bool marked = false;
  RunOnMainThread([&] { marked = FItemLoadInfo->MarkGone(FNum_iid, kItemGoneRemark, why); });
  if (!marked && MyComm) MyComm->WlogThr("标记下架宝贝失败：" + FNum_iid + "（" + why + "）");
  ChgGetSt(tItemCls::kFailed, kItemGoneRemark);
}

bool tThrItemLoad::GetAppKeyInfo() { return FAppKeyInfo->GetAppKeyInfo(); }

bool tThrItemLoad::GetItem() {
  tItemCls* held = nullptr;
  // Picking a task and marking it taken are one step, so no two workers hold the same task.
  RunOnMainThread([&] {
    held = FItemLoadInfo->GetItem();
    if (!held) return;
    held->SetGetSt(tItemCls::kLoading);
    held->SetRemark("");
    FNum_iid = held->Num_iid();
    FIsLoadImgA = held->IsLoadImgA();
    FIsLoadImgB = held->IsLoadImgB();
  });
  FItemCls = held;
  return held != nullptr;
}

bool tThrItemLoad::SaveItem(TItem& item, std::string& why) {
  bool stored = false;
  RunOnMainThread([&] {
    FItemAdd.ItemTag = FItemCls->ItemTag();
    FItemCls->ItemID = FItemLoadInfo->SaveItem(item, FItemAdd, why);
    stored = FItemCls->ItemID >= 0;
  });
  return stored;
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

void tThrItemLoad::ChgGetSt(int32_t GetSt, const std::string& Remark) {
  if (!FItemCls) return;
  RunOnMainThread([&] {
    if (GetSt == tItemCls::kLoaded) FItemCls->SetTitle(Fitem_get_respons->Item->title);
    FItemCls->SetGetSt(GetSt);
    FItemCls->SetRemark(Remark);
  });
}

void tThrItemLoad::ReturnHeldTask() {
  if (!FItemCls) return;
  RunOnMainThread([&] {
    if (FItemCls->GetSt() != tItemCls::kLoading) return;
    FItemCls->SetGetSt(tItemCls::kWaiting);
    FItemCls->SetRemark("");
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
                         const std::function<std::unique_ptr<IListRow>()>& newWorkerRow) {
  ItemLoadThrList.FreeEnded();
  int started = 0;
  for (int i = 0; i < count; ++i) {
    auto info = std::make_unique<TItemLoadInfo>("线程" + std::to_string(i), ItemList,
                                                newWorkerRow ? newWorkerRow() : nullptr);
    if (tThrItemLoad::Create(std::move(info), ItemLoadThrList)) ++started;
  }
  return started;
}

}  // namespace vistrel
