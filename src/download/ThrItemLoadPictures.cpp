// The worker's three picture passes, one picture at a time or all of an item's pictures
// together, and its picture file names.
#include <chrono>
#include <set>
#include <vector>

#include "core/CommonFuncs.h"
#include "core/MainThread.h"
#include "core/MyComm.h"
#include "download/GetImageCls.h"
#include "download/ItemLoadInfo.h"
#include "download/PictureNames.h"
#include "download/ThrItemLoad.h"
#include "html/DescImageList.h"
#include "core/dmData.h"
#include "store/DescImage.h"
#include "store/ItemStore.h"

namespace vistrel {

std::string tThrItemLoad::GetItemImageFileName(const std::string& FileName) const {
  // Without a picture folder there is no file to write (never the current folder).
  return FImageItemPath.empty() ? std::string() : ItemImageFileName(FImageItemPath, FileName);
}

std::string tThrItemLoad::GetDescImageFileName(const std::string& url) {
  return DescImageFileName(url, TDateTime::Now(), NewGuidName());
}

template <class TImg>
bool tThrItemLoad::GetImagePass(TObjectList<TImg>& images, const char* eachText,
                                const char* doneText) {
  for (auto& img : images) {
    WThrSt(eachText + img->url, 1);
    img->FileName = NewGuidName();
    img->IsLoadOk = FGetImageCls->GetImage(img->url, GetItemImageFileName(img->FileName)) > 0;
    if (!img->IsLoadOk && MyComm)
      MyComm->WlogThr("下载宝贝图片失败：" + img->url + "（" + FGetImageCls->LastError() + "）");
    // A stopped pass leaves the later pictures without a name and a success mark.
    if (Stopped()) return false;
  }
  WThrSt(doneText, 1);
  return true;
}

bool tThrItemLoad::GetItemImage(TItemJob& job) {
  return GetImagePass(job.Response.Item->item_imgs, "正在下载宝贝图片", "正在下载宝贝图片成功！");
}

bool tThrItemLoad::GetPropImage(TItemJob& job) {
  return GetImagePass(job.Response.Item->prop_imgs, "正在下载款式图片", "正在下载款式图片成功！");
}

bool tThrItemLoad::GetDescImage(TItemJob& job) {
  FDecsImage->num_iid = job.Num_iid;
  std::vector<std::string> urls;
  GetDescImageList(job.Response.Item->desc, urls);
  size_t good = 0;
  for (const std::string& url : urls) {
    FDecsImage->Url = url;
    WThrSt("正在下载宝贝说明图片" + url, 1);
    // A recent download is reused as it is; its date is not renewed, so the window counts
    // from the last real fetch. The item still gets its row, so its export finds the picture.
    if (FDecsImage->ImageExists() && FDecsImage->FileNameExists()) {
      if (RecordDescImage(job, true)) ++good;
    } else if (FetchDescImage(job, url)) {
      ++good;
    }
    if (Stopped()) break;
  }
  return good == urls.size();
}

bool tThrItemLoad::FetchDescImage(TItemJob& job, const std::string& url) {
  FDecsImage->Url = url;
  FDecsImage->FileName = GetDescImageFileName(url);
  std::string file = FImageDescPath.empty() ? std::string() : FImageDescPath + FDecsImage->FileName;
  if (FGetImageCls->GetImage(url, file) > 0) return RecordDescImage(job, false);
  if (MyComm)
    MyComm->WlogThr("下载宝贝说明图片失败：" + url + "（" + FGetImageCls->LastError() + "）");
  return false;
}

bool tThrItemLoad::RecordDescImage(TItemJob& job, bool reused) {
  std::string why;
  if (reused ? FDecsImage->SaveReused(&why) : FDecsImage->Save(&why)) return true;
  if (MyComm) MyComm->WlogThr("保存宝贝说明图片记录失败：" + FDecsImage->Url + "（" + why + "）");
  if (job.DescRecordError.empty()) job.DescRecordError = why;
  return false;
}

void tThrItemLoad::GetPicturesTogether(TItemJob& job) {
  if (!PreparePictures(job, nullptr)) return;
  job.Batch.Queued = true;
  // A stopped batch stores nothing: the item itself is not stored.
  if (!FGetImageCls->GetImages(job.Batch.Jobs, FPictureTransfers,
                               [this, &job](size_t i) { PictureEnded(job, i); },
                               [this] { return Stopped(); }))
    return;
  SettlePictures(job);
}

bool tThrItemLoad::PreparePictures(TItemJob& job, const TItemJob* earlier) {
  // The three passes' pictures go out in one batch, in pass order; each pass still reports
  // its progress and end, and its records are written in list order afterwards. Lookups and
  // records go to the main thread in one step each, not one per picture: each step wakes it.
  TPictureBatch& batch = job.Batch;
  TItem& item = *job.Response.Item;
  // The passes' first texts are shown with the description's lookups, in one step.
  std::vector<std::string> texts;
  auto showTexts = [&] {
    for (const std::string& text : texts) FItemLoadInfo->WThrSt(text, 1);
  };
  if (job.IsLoadImgA) {
    texts.push_back("正在下载宝贝图片...");
    for (auto& img : item.item_imgs) {
      img->FileName = NewGuidName();
      batch.Add(TPictureBatch::kMain, img->url, GetItemImageFileName(img->FileName),
                &img->IsLoadOk);
    }
    for (auto& img : item.prop_imgs) {
      img->FileName = NewGuidName();
      batch.Add(TPictureBatch::kProp, img->url, GetItemImageFileName(img->FileName),
                &img->IsLoadOk);
    }
    for (int pass : {TPictureBatch::kMain, TPictureBatch::kProp})
      if (batch.Passes[pass].Total == 0) texts.push_back(batch.Passes[pass].DoneText);
  }
  if (!job.IsLoadImgB) {
    if (!texts.empty()) RunOnMainThread(showTexts);
    return true;
  }
  texts.push_back("正在下载宝贝说明图片...");
  std::vector<std::string> urls;
  GetDescImageList(item.desc, urls);
  std::set<std::string> fetched;
  RunOnMainThread([&] {
    showTexts();
    FDecsImage->num_iid = job.Num_iid;
    for (const std::string& url : urls) {
      TPictureBatch::TDescPicture picture;
      picture.Url = url;
      FDecsImage->Url = url;
      if (FDecsImage->ImageExists() && FDecsImage->FileNameExists()) {
        picture.Reused = true;
        picture.FileName = FDecsImage->FileName;
      } else if (fetched.insert(url).second && !(earlier && earlier->Batch.Fetches(url))) {
        picture.FileName = GetDescImageFileName(url);
        picture.Job = static_cast<int>(batch.Jobs.size());
        batch.Add(TPictureBatch::kDesc, url,
                  FImageDescPath.empty() ? std::string() : FImageDescPath + picture.FileName,
                  nullptr);
      }
      // An address met again, here or in the item before, is settled after that one's
      // record, as one at a time would.
      batch.DescPictures.push_back(std::move(picture));
    }
  });
  return !Stopped();
}

void tThrItemLoad::PictureEnded(TItemJob& job, size_t i) {
  // Progress at most every 100 ms (pictures end in bursts), and each pass's end.
  using Clock = std::chrono::steady_clock;
  TPictureBatch& batch = job.Batch;
  ++batch.Ended;
  TPictureBatch::TPass& pass = batch.Passes[batch.PassOf[i]];
  ++pass.Ended;
  const bool last = pass.Ended == pass.Total;
  if (last && pass.DoneText) {
    WThrSt(pass.DoneText, 1);
  } else if (last || Clock::now() - FProgressShown >= std::chrono::milliseconds(100)) {
    WThrSt(std::string(pass.EachText) + " " + std::to_string(pass.Ended) + "/" +
               std::to_string(pass.Total),
           1);
    FProgressShown = Clock::now();
  }
}

void tThrItemLoad::SettlePictures(TItemJob& job) {
  TPictureBatch& batch = job.Batch;
  for (size_t i = 0; i < batch.Jobs.size(); ++i) {
    if (!batch.LoadOk[i]) continue;
    *batch.LoadOk[i] = batch.Jobs[i].Bytes > 0;
    if (!*batch.LoadOk[i] && MyComm)
      MyComm->WlogThr("下载宝贝图片失败：" + batch.Jobs[i].Url + "（" + batch.Jobs[i].Error + "）");
  }
  // Both passes ran to their end; each picture keeps its own success mark.
  if (job.IsLoadImgA) job.ItemAdd.ImgAPassed = true;
  if (!job.IsLoadImgB) return;

  std::vector<TPictureBatch::TDescPicture>& pictures = batch.DescPictures;
  size_t good = 0, at = 0;
  bool stopped = false;
  while (at < pictures.size() && !stopped) {
    // The item's records reach the file in one commit.
    auto records = [&] {
      for (; at < pictures.size() && !stopped; ++at) {
        const TPictureBatch::TDescPicture& picture = pictures[at];
        FDecsImage->Url = picture.Url;
        if (picture.Reused) {
          FDecsImage->FileName = picture.FileName;
          if (RecordDescImage(job, true)) ++good;
        } else if (picture.Job >= 0) {
          const TGetImageCls::TImageJob& transfer = batch.Jobs[picture.Job];
          FDecsImage->FileName = picture.FileName;
          if (transfer.Bytes > 0) {
            if (RecordDescImage(job, false)) ++good;
          } else if (MyComm) {
            MyComm->WlogThr("下载宝贝说明图片失败：" + picture.Url + "（" + transfer.Error + "）");
          }
        } else if (FDecsImage->ImageExists() && FDecsImage->FileNameExists()) {
          if (RecordDescImage(job, true)) ++good;
        } else {
          return;  // its first fetch failed: fetched again below, off the main thread
        }
        stopped = Stopped();
      }
    };
    RunOnMainThread([&] {
      FDecsImage->num_iid = job.Num_iid;
      if (dmData) {
        TItemStore(*dmData).WriteTogether(records);
      } else {
        records();
      }
    });
    if (at < pictures.size() && !stopped) {
      FDecsImage->num_iid = job.Num_iid;
      if (FetchDescImage(job, pictures[at].Url)) ++good;
      ++at;
      stopped = Stopped();
    }
  }
  job.ItemAdd.IsimgBOk = good == pictures.size();
}

}  // namespace vistrel
