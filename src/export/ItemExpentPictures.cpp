#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>
#include <unordered_map>

#include "core/CommonFuncs.h"
#include "core/MainThread.h"
#include "core/MyComm.h"
#include "core/dmData.h"
#include "export/ExportLayout.h"
#include "export/FileCopy.h"
#include "export/ItemExpentTools.h"
#include "export/ItemRules.h"
#include "export/PackageAddress.h"
#include "html/DescImageList.h"

namespace vistrel {
namespace fs = std::filesystem;
namespace {

// Description pictures above this size are re-encoded when the rules ask for it.
constexpr std::uintmax_t kZipAbove = 2097152;
constexpr int kZipQuality = 40;

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Boyer-Moore-Horspool over bytes, letters compared without regard to case; the table is built
// once per pattern on the stack (the standard searcher with a custom hash allocated a hash
// table for every search, a tenth of an export's own time).
class TNoCaseSearcher {
 public:
  explicit TNoCaseSearcher(const std::string& pattern) : FPattern(pattern) {
    const size_t m = FPattern.size();
    for (size_t& s : FSkip) s = m;
    for (size_t i = 0; i + 1 < m; ++i) {
      const auto c = static_cast<unsigned char>(LowerChar(FPattern[i]));
      FSkip[c] = m - 1 - i;
      if (c >= 'a' && c <= 'z') FSkip[c - 'a' + 'A'] = m - 1 - i;
    }
  }
  // The first match at or after `from`; npos when none.
  size_t Find(const std::string& text, size_t from) const {
    const size_t m = FPattern.size();
    if (m == 0) return from <= text.size() ? from : std::string::npos;
    if (text.size() < m) return std::string::npos;
    for (size_t at = from; at + m <= text.size();) {
      size_t k = m;
      while (k > 0 && LowerChar(text[at + k - 1]) == LowerChar(FPattern[k - 1])) --k;
      if (k == 0) return at;
      at += FSkip[static_cast<unsigned char>(text[at + m - 1])];
    }
    return std::string::npos;
  }

 private:
  const std::string& FPattern;
  size_t FSkip[256];
};

// Every occurrence of `from`, letters compared without regard to case, replaced by `to`;
// answers how many.
int ReplaceAllNoCase(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return 0;
  const TNoCaseSearcher search(from);
  std::string out;
  int count = 0;
  size_t copied = 0;
  for (size_t at = search.Find(text, 0); at != std::string::npos; at = search.Find(text, copied)) {
    out.append(text, copied, at - copied);
    out += to;
    copied = at + from.size();
    ++count;
  }
  if (count == 0) return 0;
  out.append(text, copied, std::string::npos);
  text = std::move(out);
  return count;
}

bool ContainsNoCase(const std::string& text, const std::string& part) {
  return TNoCaseSearcher(part).Find(text, 0) != std::string::npos;
}

// False only when no element of `html` can have `address` as an attribute value: markup can
// write a plain character (ASCII, no control character, none of & " ' < >) only as itself,
// unless through a numeric reference, so every run of them must be in the text.
bool MayHoldAddress(const std::string& html, const std::string& address) {
  if (html.find("&#") != std::string::npos) return true;
  auto plain = [](char c) {
    return c >= 0x20 && c < 0x7F && std::string_view("&\"'<>").find(c) == std::string::npos;
  };
  for (size_t i = 0; i < address.size();) {
    if (!plain(address[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < address.size() && plain(address[end])) ++end;
    if (!ContainsNoCase(html, address.substr(i, end - i))) return false;
    i = end;
  }
  return true;
}

// The address as the filtered description writes it inside an attribute, where "&" is "&amp;".
std::string HtmlAttrForm(const std::string& url) {
  std::string out;
  for (char c : url) out += c == '&' ? std::string("&amp;") : std::string(1, c);
  return out;
}

// Names come from the database; one that would leave the picture folder is not a picture.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// 1 copied, 0 nothing to do (no source, or the copy is there already), -1 failed.
int CopyCode(TCopyResult result) {
  switch (result) {
    case TCopyResult::Copied:
      return 1;
    case TCopyResult::Failed:
      return -1;
    default:
      return 0;
  }
}

}  // namespace

int TItemExpentTools::CopyAllItemImg(const TItemData& itemData) {
  const tFilerOptions flags = FItemExpentOption->FilerDescCls().FilerOption();
  int failed = 0;
  auto copy = [&](const std::string& name) {
    const int copied = CopyItemImg(name);
    if (copied == 1) Count(&TCounts::ItemPictures);
    if (copied < 0) ++failed;
  };
  if (flags.Contains(foLoadItemImg))
    for (const auto& img : itemData.item_imgs) copy(img->FileName);
  // Paipai takes main pictures only.
  if (flags.Contains(foLoadPropImg) && FItemExpentOption->ExpType() != kExpPaipai)
    for (const auto& img : itemData.prop_imgs) copy(img->FileName);
  return failed;
}

int TItemExpentTools::CopyItemImg(const std::string& imgFils) {
  if (!IsPlainFileName(imgFils)) return 0;
  const std::string source = FItemExpentOption->CommImageItemPath() + imgFils + ".tbi";
  const std::string target = FItemExpentOption->ImageItemPath() + imgFils +
                             (FItemExpentOption->ExpType() == kExpPaipai ? ".jpg" : ".tbi");
  return CopyClaimed(source, target, [&] { return CopyCode(CopyFileInKernel(source, target)); });
}

bool TItemExpentTools::ClaimTarget(const std::string& target) {
  std::lock_guard lock(FClaimLock);
  return FClaimed.insert(target).second;
}

void TItemExpentTools::ReleaseTarget(const std::string& target) {
  std::lock_guard lock(FClaimLock);
  FClaimed.erase(target);
}

int TItemExpentTools::CopyClaimed(const std::string& source, const std::string& target,
                                  const std::function<int()>& copy) {
  // Another worker making the same copy now answers for it, as an existing copy does.
  if (!ClaimTarget(target)) return 0;
  const int result = copy();
  ReleaseTarget(target);
  if (result < 0) {
    Count(&TCounts::FailedPictures);
    MyComm->WlogThr(source + "复制失败！");
  }
  return result;
}

bool TItemExpentTools::DoFiler(TItemData& itemData, std::string* error,
                               std::vector<std::string>* descImages) {
  return FilteredDescOf(itemData, FItemExpentOption->FilerDescCls(), itemData.desc, error,
                        descImages);
}

bool TItemExpentTools::CopiesDescPictures() const {
  return FItemExpentOption->FilerDescCls().FilerOption().Contains(foLoadDecsImag);
}

bool TItemExpentTools::CopyDescImgAndChgUrl(TItemData& itemData, std::string* error, int* failed,
                                            std::vector<std::string>* descImages,
                                            const std::vector<TDescImgRow>* givenRows) {
  const tFilerOptions flags = FItemExpentOption->FilerDescCls().FilerOption();
  if (!flags.Contains(foLoadDecsImag)) return true;
  std::vector<TDescImgRow> readRows;
  // A store that cannot be read ends the run rather than drop every picture.
  if (!givenRows && !GetDescImgRows(itemData.num_iid, readRows, error)) return false;
  const std::vector<TDescImgRow>& rows = givenRows ? *givenRows : readRows;
  std::vector<std::string> addresses;
  if (descImages)
    addresses.swap(*descImages);
  else
    itemData.GetDescImgList(addresses);
  int urls = 0;
  PlaceDescPictures(
      itemData.desc, addresses, rows, flags, FItemExpentOption->PictureCdnDomain(),
      [&](const std::string&, const std::string& name, std::string& placed, std::string*) {
        if (CopyDescImg(name) < 0 && failed) ++*failed;
        placed = TPackageAddress::InHtml(FItemExpentOption->ImageDescPathUrl() + name);
        return true;
      },
      &urls);
  Count(&TCounts::DescUrls, urls);
  return true;
}

bool PlaceDescPictures(std::string& desc, const std::vector<std::string>& addresses,
                       const std::vector<TDescImgRow>& rows, tFilerOptions flags,
                       const std::string& cdnDomain, const TDescPicturePlacer& place, int* urls,
                       std::string* error) {
  if (addresses.empty()) return true;
  std::unordered_map<std::string, std::string> fileOfUrl;  // the first row of each address
  for (const TDescImgRow& row : rows) fileOfUrl.emplace(LowerAscii(row.Url), row.FileName);
  for (const std::string& address : addresses) {
    auto it = fileOfUrl.find(LowerAscii(address));
    const std::string name = it == fileOfUrl.end() ? std::string() : it->second;
    if (name.empty()) {
      MyComm->WlogThr(address + "没有找到！");
      // Most such pictures (a shop's banner or contact icon, recorded with an earlier item)
      // went with the filter chain already; parsing the description again for each of them
      // would only write it out anew, and took half the time of an export.
      if (flags.Contains(foDelNoFindImg) && MayHoldAddress(desc, address))
        desc = TFilerDescCls::DelImgLink(desc, address);
      continue;
    }
    if (flags.Contains(foOnlyExpTbPic) && address.find(cdnDomain) == std::string::npos) continue;
    std::string placed;
    if (!place(address, name, placed, error)) return false;
    if (placed.empty()) continue;
    const int replaced = TItemExpentTools::PlaceDescPicture(desc, address, placed);
    if (urls) *urls += replaced;
  }
  return true;
}

bool IsPlainPictureName(const std::string& name) { return IsPlainFileName(name); }

int TItemExpentTools::PlaceDescPicture(std::string& desc, const std::string& address,
                                       const std::string& local) {
  int replaced = ReplaceAllNoCase(desc, address, local);
  if (address.find('&') != std::string::npos)
    replaced += ReplaceAllNoCase(desc, HtmlAttrForm(address), local);
  return replaced;
}

int TItemExpentTools::CopyDescImg(const std::string& imgFils) {
  const std::string source = FItemExpentOption->CommImageDescPath() + imgFils;
  const std::string target = FItemExpentOption->ImageDescPath() + imgFils;
  const bool zip = FItemExpentOption->FilerDescCls().FilerOption().Contains(foAutoZipPic);
  bool missing = !IsPlainFileName(imgFils);
  std::string refused;  // why a large picture was copied as it is rather than re-encoded
  const int copied = missing ? 0 : CopyClaimed(source, target, [&] {
    // The copy reads the source's size itself: no look of its own at every picture.
    TCopyResult result = CopyFileInKernel(source, target, nullptr, zip ? kZipAbove : UINTMAX_MAX);
    if (result != TCopyResult::Larger) {
      missing = result == TCopyResult::NoSource;
      return CopyCode(result);
    }
    std::error_code ec;
    if (!fs::exists(target, ec) && CompressPic(source, target, kZipQuality, 0, 0, &refused)) {
      Count(&TCounts::DescCompressed);
      return 1;
    }
    result = CopyFileInKernel(source, target);
    missing = result == TCopyResult::NoSource;
    return CopyCode(result);
  });
  if (missing) MyComm->WlogThr(source + "没有找到！");
  if (!refused.empty()) MyComm->WlogThr("图片 " + source + " 未重新压缩，原样复制：" + refused);
  if (copied == 1) Count(&TCounts::DescPictures);
  return copied;
}

bool TItemExpentTools::GetDescImgRows(const std::string& num_iid, std::vector<TDescImgRow>& rows,
                                      std::string* error) {
  return RunOnMainThread([&] {
    if (!dmData) {
      if (error) *error = "no database is open";
      return false;
    }
    TItemReader reader(*dmData);
    if (reader.ReadDescImgs(num_iid, rows)) return true;
    if (error) *error = reader.LastError();
    return false;
  });
}

bool TItemExpentTools::CheckFreeSpace(const TItemExpentList& expentList,
                                      const TItemExpentOption& option, int totalJobs,
                                      std::string* message) {
  const tFilerOptions flags = option.FilerDescCls().FilerOption();
  const bool props = flags.Contains(foLoadPropImg) && option.ExpType() != kExpPaipai;
  std::set<std::string> counted;  // a picture shared by several items is copied once
  std::uintmax_t bytes = 0;
  auto add = [&](const std::string& file) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!ec && counted.insert(file).second) bytes += size;
  };
  // The first jobs stand for the rest: a long list is not read whole at the start.
  constexpr int kMeasured = 200;
  int waiting = 0, measured = 0;
  for (size_t i = 0; i < expentList.Count(); ++i) {
    const std::shared_ptr<TItemExpent> job = expentList.Item(i);
    if (!job || job->ExpSt() != kExpStWaiting) continue;
    ++waiting;
    if (measured == kMeasured) continue;
    ++measured;
    const TItemData& item = job->ItemData();
    for (const auto& img : item.item_imgs)
      if (flags.Contains(foLoadItemImg) && IsPlainFileName(img->FileName))
        add(option.CommImageItemPath() + img->FileName + ".tbi");
    for (const auto& img : item.prop_imgs)
      if (props && IsPlainFileName(img->FileName))
        add(option.CommImageItemPath() + img->FileName + ".tbi");
    std::vector<TDescImgRow> rows;
    if (flags.Contains(foLoadDecsImag) && dmData &&
        TItemReader(*dmData).ReadDescImgs(item.num_iid, rows))
      for (const TDescImgRow& row : rows)
        if (IsPlainFileName(row.FileName)) add(option.CommImageDescPath() + row.FileName);
  }
  if (measured == 0) return true;
  const std::uintmax_t needed = bytes / measured * std::max(totalJobs, waiting);
  std::error_code ec;
  const std::uintmax_t avail = std::min(fs::space(option.ImageItemPath(), ec).available,
                                        fs::space(option.ImageDescPath(), ec).available);
  if (ec || avail >= needed) return true;
  auto mib = [](std::uintmax_t n) { return std::to_string((n + (1 << 20) - 1) >> 20) + " MB"; };
  if (message)
    *message = "导出位置的空间不足：图片约需 " + mib(needed) + "，只有 " + mib(avail) +
               " 可用，请清理磁盘或换一个位置！";
  return false;
}

bool TItemExpentTools::PicIsTbDb(const std::string& picFile) const {
  return picFile.find(FItemExpentOption->PictureCdnDomain()) != std::string::npos;
}

}  // namespace vistrel
