// The worker's three picture passes and its picture file names.
#include <vector>

#include "core/CommonFuncs.h"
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
      FDecsImage->SaveReused();
      ++good;
    } else {
      FDecsImage->FileName = GetDescImageFileName(url);
      std::string file =
          FImageDescPath.empty() ? std::string() : FImageDescPath + FDecsImage->FileName;
      if (FGetImageCls->GetImage(url, file) > 0) {
        if (FDecsImage->Save()) ++good;
      } else if (MyComm) {
        MyComm->WlogThr("下载宝贝说明图片失败：" + url + "（" + FGetImageCls->LastError() + "）");
      }
    }
    if (Stopped()) break;
  }
  return good == urls.size();
}

}  // namespace vistrel
