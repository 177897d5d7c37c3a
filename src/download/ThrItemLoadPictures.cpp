// The worker's three picture passes, one picture at a time or all of an item's pictures
// together, and its picture file names.
#include <chrono>
#include <set>
#include <vector>

#include "core/CommonFuncs.h"
#include "core/MainThread.h"
#include "core/MyComm.h"
#include "download/GetImageCls.h"
#include "download/PictureNames.h"
#include "download/ThrItemLoad.h"
#include "html/DescImageList.h"
#include "store/DescImage.h"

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

bool tThrItemLoad::GetItemImage(TItem& item) {
  return GetImagePass(item.item_imgs, "正在下载宝贝图片", "正在下载宝贝图片成功！");
}

bool tThrItemLoad::GetPropImage(TItem& item) {
  return GetImagePass(item.prop_imgs, "正在下载款式图片", "正在下载款式图片成功！");
}

bool tThrItemLoad::GetDescImage(const std::string& desc) {
  FDecsImage->num_iid = FNum_iid;
  std::vector<std::string> urls;
  GetDescImageList(desc, urls);
  size_t good = 0;
  for (const std::string& url : urls) {
    FDecsImage->Url = url;
    WThrSt("正在下载宝贝说明图片" + url, 1);
    // A recent download is reused as it is; its date is not renewed, so the window counts
    // from the last real fetch. The item still gets its row, so its export finds the picture.
    if (FDecsImage->ImageExists() && FDecsImage->FileNameExists()) {
      if (RecordDescImage(true)) ++good;
    } else if (FetchDescImage(url)) {
      ++good;
    }
    if (Stopped()) break;
  }
  return good == urls.size();
}

bool tThrItemLoad::FetchDescImage(const std::string& url) {
  FDecsImage->Url = url;
  FDecsImage->FileName = GetDescImageFileName(url);
  std::string file = FImageDescPath.empty() ? std::string() : FImageDescPath + FDecsImage->FileName;
  if (FGetImageCls->GetImage(url, file) > 0) return RecordDescImage(false);
  if (MyComm)
    MyComm->WlogThr("下载宝贝说明图片失败：" + url + "（" + FGetImageCls->LastError() + "）");
  return false;
}

bool tThrItemLoad::RecordDescImage(bool reused) {
  std::string why;
  if (reused ? FDecsImage->SaveReused(&why) : FDecsImage->Save(&why)) return true;
  if (MyComm) MyComm->WlogThr("保存宝贝说明图片记录失败：" + FDecsImage->Url + "（" + why + "）");
  if (FDescRecordError.empty()) FDescRecordError = why;
  return false;
}

void tThrItemLoad::GetPicturesTogether(TItem& item) {
  // The three passes' pictures go out in one batch, in pass order; each pass still reports
  // its progress and end, and its records are written in list order afterwards. Lookups and
  // records go to the main thread in one step each, not one per picture: each step wakes it.
  struct TPass {
    const char* EachText;
    const char* DoneText;
    size_t Total = 0, Ended = 0;
  };
  enum { kMain, kProp, kDesc };
  TPass passes[] = {{"正在下载宝贝图片", "正在下载宝贝图片成功！"},
                    {"正在下载款式图片", "正在下载款式图片成功！"},
                    {"正在下载宝贝说明图片", nullptr}};
  std::vector<TGetImageCls::TImageJob> jobs;
  std::vector<int> passOf;
  std::vector<bool*> loadOk;  // a main or property picture's success mark
  auto addJob = [&](int pass, const std::string& url, const std::string& file, bool* ok) {
    jobs.push_back({url, file, -1, {}});
    passOf.push_back(pass);
    loadOk.push_back(ok);
    ++passes[pass].Total;
  };

  if (FIsLoadImgA) {
    WThrSt("正在下载宝贝图片...", 1);
    for (auto& img : item.item_imgs) {
      img->FileName = NewGuidName();
      addJob(kMain, img->url, GetItemImageFileName(img->FileName), &img->IsLoadOk);
    }
    for (auto& img : item.prop_imgs) {
      img->FileName = NewGuidName();
      addJob(kProp, img->url, GetItemImageFileName(img->FileName), &img->IsLoadOk);
    }
    for (int pass : {kMain, kProp})
      if (passes[pass].Total == 0) WThrSt(passes[pass].DoneText, 1);
  }

  struct TDescPicture {
    std::string Url;
    std::string FileName;
    int Job = -1;         // its transfer, or -1
    bool Reused = false;  // a recent download of the address counts
  };
  std::vector<TDescPicture> descPictures;
  if (FIsLoadImgB) {
    WThrSt("正在下载宝贝说明图片...", 1);
    FDecsImage->num_iid = FNum_iid;
    std::vector<std::string> urls;
    GetDescImageList(item.desc, urls);
    std::set<std::string> fetched;
    RunOnMainThread([&] {
      for (const std::string& url : urls) {
        TDescPicture picture;
        picture.Url = url;
        FDecsImage->Url = url;
        if (FDecsImage->ImageExists() && FDecsImage->FileNameExists()) {
          picture.Reused = true;
          picture.FileName = FDecsImage->FileName;
        } else if (fetched.insert(url).second) {
          picture.FileName = GetDescImageFileName(url);
          picture.Job = static_cast<int>(jobs.size());
          addJob(kDesc, url,
                 FImageDescPath.empty() ? std::string() : FImageDescPath + picture.FileName,
                 nullptr);
        }
        // An address met again is settled after the transfers, as one at a time would.
        descPictures.push_back(std::move(picture));
      }
    });
    if (Stopped()) return;
  }

  // Progress at most every 100 ms (pictures end in bursts), and each pass's end.
  using Clock = std::chrono::steady_clock;
  Clock::time_point shown{};
  auto onDone = [&](size_t i) {
    TPass& pass = passes[passOf[i]];
    ++pass.Ended;
    const bool last = pass.Ended == pass.Total;
    if (last && pass.DoneText) {
      WThrSt(pass.DoneText, 1);
    } else if (last || Clock::now() - shown >= std::chrono::milliseconds(100)) {
      WThrSt(std::string(pass.EachText) + " " + std::to_string(pass.Ended) + "/" +
                 std::to_string(pass.Total),
             1);
      shown = Clock::now();
    }
  };
  // A stopped batch stores nothing: the item itself is not stored.
  if (!FGetImageCls->GetImages(jobs, FPictureTransfers, onDone, [this] { return Stopped(); }))
    return;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (!loadOk[i]) continue;
    *loadOk[i] = jobs[i].Bytes > 0;
    if (!*loadOk[i] && MyComm)
      MyComm->WlogThr("下载宝贝图片失败：" + jobs[i].Url + "（" + jobs[i].Error + "）");
  }
  // Both passes ran to their end; each picture keeps its own success mark.
  if (FIsLoadImgA) FItemAdd.ImgAPassed = true;
  if (!FIsLoadImgB) return;

  size_t good = 0, at = 0;
  bool stopped = false;
  while (at < descPictures.size() && !stopped) {
    RunOnMainThread([&] {
      for (; at < descPictures.size() && !stopped; ++at) {
        const TDescPicture& picture = descPictures[at];
        FDecsImage->Url = picture.Url;
        if (picture.Reused) {
          FDecsImage->FileName = picture.FileName;
          if (RecordDescImage(true)) ++good;
        } else if (picture.Job >= 0) {
          FDecsImage->FileName = picture.FileName;
          if (jobs[picture.Job].Bytes > 0) {
            if (RecordDescImage(false)) ++good;
          } else if (MyComm) {
            MyComm->WlogThr("下载宝贝说明图片失败：" + picture.Url + "（" + jobs[picture.Job].Error +
                            "）");
          }
        } else if (FDecsImage->ImageExists() && FDecsImage->FileNameExists()) {
          if (RecordDescImage(true)) ++good;
        } else {
          return;  // its first fetch failed: fetched again below, off the main thread
        }
        stopped = Stopped();
      }
    });
    if (at < descPictures.size() && !stopped) {
      if (FetchDescImage(descPictures[at].Url)) ++good;
      ++at;
      stopped = Stopped();
    }
  }
  FItemAdd.IsimgBOk = good == descPictures.size();
}

}  // namespace vistrel
