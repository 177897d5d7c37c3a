/*
 * Fills a client store directly, as a download would leave it, without fetching anything.
 * OpenStore must come first: it points MyComm at the home folder and creates the data module. The
 * TStoreFiller constructor then reads MyComm's picture folders. Add names and writes the picture
 * files, times SaveItem, then writes the description pictures. FillFromCorpus feeds corpus items
 * through ToItem into Add and stops storing at the first failure.
 */
#include "BenchStore.h"

#include <cstdio>
#include <vector>

#include "BenchTools.h"
#include "api/Item.h"
#include "core/CommonFuncs.h"
#include "core/MyComm.h"
#include "core/Query.h"
#include "core/dmData.h"
#include "download/PictureNames.h"
#include "html/DescImageList.h"
#include "store/DescImage.h"

namespace vistrel::bench {

TStoreFiller::TStoreFiller(TdmData& data, size_t pictureBytes)
    : FStore(data), FPictureBytes(pictureBytes) {
  // With no bytes, FPicture and the picture folders stay empty, and Add writes no files.
  if (FPictureBytes == 0) return;
  // A JPEG start marker, then bytes that no compressor could shrink: the copies cost what
  // real pictures cost.
  FPicture = "\xFF\xD8\xFF\xE0";
  // A fixed seed for shift-and-xor steps, so every run writes the same bytes. The result is
  // FPictureBytes long, or 4 bytes when fewer are asked.
  uint32_t x = 2463534242u;
  while (FPicture.size() < FPictureBytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    FPicture.push_back(static_cast<char>(x));
  }
  FImageItemPath = MyComm->ImageItemPath();
  FImageDescPath = MyComm->ImageDescPath();
}

bool TStoreFiller::WriteFile(const std::string& path, const std::string& bytes) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // A failing fclose counts as a failure, since buffered bytes are written there.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return ok;
}

bool TStoreFiller::AddDescPictures(const TItem& item) {
  std::vector<std::string> urls;
  GetDescImageList(item.desc, urls);
  TDecsImage record(FImageDescPath, 7);
  record.num_iid = item.num_iid;
  // Add has already counted this item in FSaved, so with every = 3 the 3rd, 6th and 9th saved
  // items get a large picture.
  bool large = FLargeEvery > 0 && FSaved % FLargeEvery == 0;
  for (const auto& url : urls) {
    record.Url = url;
    // An address seen for the first time inserts an empty name and is fresh. Only a fresh address
    // gets a file; a repeat reuses the earlier name, even within one item.
    auto [fetched, fresh] = FFetched.try_emplace(url);
    if (fresh) {
      fetched->second = DescImageFileName(url, TDateTime::Now(), NewGuidName());
      const std::string file = FImageDescPath + fetched->second;
      // One of the item's own pictures, which lie in the marketplace's picture space and so
      // are exported under the default rules (counters and banners from elsewhere are not).
      const bool own = url.find("taobaocdn.com/") != std::string::npos &&
                       url.find("/logo.") == std::string::npos;
      const bool makeLarge = large && own;
      if (!WriteFile(file, makeLarge ? FLarge : FPicture)) return false;
      if (makeLarge) FLargeFiles.push_back(file);
      // Only the first qualifying picture of an item is made large.
      large = large && !makeLarge;
    }
    record.FileName = fetched->second;
    if (!(fresh ? FStore.SaveDecsImage(record) : FStore.SaveReusedDecsImage(record))) {
      std::fprintf(stderr, "cannot record the description picture %s\n", url.c_str());
      return false;
    }
    ++FDescRows;
  }
  return true;
}

bool TStoreFiller::Add(TItem& item) {
  // Names the picture and marks it loaded. With no bytes it only names it.
  auto name = [this](auto& img) {
    img->FileName = NewGuidName();
    img->IsLoadOk = true;
    return FPictureBytes == 0 ||
           WriteFile(ItemImageFileName(FImageItemPath, img->FileName), FPicture);
  };
  for (auto& img : item.item_imgs)
    if (!name(img)) return false;
  for (auto& img : item.prop_imgs)
    if (!name(img)) return false;
  tItemAdd add;
  add.IsimgAOk = true;
  add.IsimgBOk = true;
  add.ItemTag = "bench";
  // Only SaveItem is timed; the picture files are written outside it.
  double start = WallSeconds(), cpu = ProcessCpuSeconds();
  int itemId = FStore.SaveItem(item, add);
  FSaveSeconds += WallSeconds() - start;
  FSaveCpuSeconds += ProcessCpuSeconds() - cpu;
  // Counts every call, failed ones too, and AddDescPictures relies on this count.
  ++FSaved;
  if (itemId < 0) {
    std::fprintf(stderr, "SaveItem failed for item %s\n", item.num_iid.c_str());
    return false;
  }
  return FPictureBytes == 0 || AddDescPictures(item);
}

bool OpenStore(TdmData& data, const std::filesystem::path& home) {
  std::filesystem::create_directories(home);
  // Set before DataModuleCreate and GetSysSet, so that both work under `home`.
  MyComm->MySoftPath = home.string() + "/";
  if (!data.DataModuleCreate()) return false;
  MyComm->GetSysSet();
  return true;
}

int StoredItems(TdmData& data) {
  TQuery q(data.conData);
  q.SetSql("select count(*) from tItem");
  q.Open();
  return q.Value(0).AsInt32();
}

bool FillFromCorpus(TStoreFiller& filler, TCorpusOptions corpus, int from, int to) {
  bool ok = true;
  // `corpus` is a copy, so the caller's options are unchanged. Items becomes the end index, so
  // from 20 and to 50 give indices 20 to 49.
  corpus.First = from;
  corpus.Items = to;
  ForEachItem(corpus, [&](const rapidjson::Value& value, int index) {
    // ForEachItem cannot be stopped, so after a failure the remaining items are still generated
    // but not stored.
    if (!ok) return;
    auto item = ToItem(value, index);
    ok = filler.Add(*item);
  });
  return ok;
}

}  // namespace vistrel::bench
