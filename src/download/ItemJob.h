#pragma once
#include <string>
#include <vector>

#include "api/ItemGet.h"
#include "download/GetImageCls.h"
#include "store/ItemAdd.h"

namespace vistrel {

class tItemCls;

// The pictures of one item that go out together: the main, property and description passes'
// transfers in pass order, and what each pass shows in the worker row.
struct TPictureBatch {
  enum { kMain, kProp, kDesc };
  struct TPass {
    const char* EachText;
    const char* DoneText;  // none: the pass's count says it is done
    size_t Total = 0, Ended = 0;
  };
  // A description picture, settled after the transfers in the order the description shows it.
  struct TDescPicture {
    std::string Url;
    std::string FileName;
    int Job = -1;         // its transfer, or -1: reused, or settled when the item is recorded
    bool Reused = false;  // a recent download of the address counts
  };

  TPass Passes[3] = {{"正在下载宝贝图片", "正在下载宝贝图片成功！"},
                     {"正在下载款式图片", "正在下载款式图片成功！"},
                     {"正在下载宝贝说明图片", nullptr}};
  std::vector<TGetImageCls::TImageJob> Jobs;
  std::vector<int> PassOf;
  std::vector<bool*> LoadOk;  // a main or property picture's success mark, or none
  std::vector<TDescPicture> DescPictures;
  size_t Ended = 0;  // transfers that have ended
  bool Queued = false;

  void Add(int pass, const std::string& url, const std::string& file, bool* ok) {
    Jobs.push_back({url, file, -1, {}});
    PassOf.push_back(pass);
    LoadOk.push_back(ok);
    ++Passes[pass].Total;
  }
  bool AllEnded() const { return Queued && Ended == Jobs.size(); }
  // The batch fetches the address for its description.
  bool Fetches(const std::string& url) const {
    for (const auto& picture : DescPictures)
      if (picture.Job >= 0 && picture.Url == url) return true;
    return false;
  }
};

// A task a worker holds, from the step that took it until it ends or waits again.
struct TItemJob {
  tItemCls* Task = nullptr;
  // The task's values, copied on the main thread when it was taken.
  std::string Num_iid;
  bool IsLoadImgA = false, IsLoadImgB = false;

  Titem_get_Send Send;
  Titem_get_respons Response;
  bool Called = false;   // the item call has ended
  int Found = 0;         // what the response took from the reply: 1 an item
  std::string CallError;  // why not, when the call said
  // The platform answered that it no longer has the item (not found, off the shelves).
  bool Gone = false;

  tItemAdd ItemAdd;
  std::string DescRecordError;  // the first refused description picture record
  TPictureBatch Batch;
};

}  // namespace vistrel
