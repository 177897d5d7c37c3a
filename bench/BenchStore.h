#pragma once
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchCorpus.h"
#include "store/ItemStore.h"

namespace vistrel {
class TdmData;
class TItem;
}  // namespace vistrel

namespace vistrel::bench {

// Stores items the way a download leaves them: picture names given, main and property
// picture rows written, and, when asked, the picture files and the description-picture rows
// (a description picture fetched for an earlier item is reused: no new file, and a row for this
// item that names the earlier file). Main thread; MyComm's picture folders must be set.
class TStoreFiller {
 public:
  // `pictureBytes` 0: no files, no description-picture rows.
  TStoreFiller(TdmData& data, size_t pictureBytes);

  // False when the item could not be stored.
  bool Add(TItem& item);
  // From now on the first new picture of its own in the description of every `every`-th item
  // is `jpeg` (a picture the export re-encodes when its rules ask for it) instead of the plain
  // bytes.
  void SetLargePictures(int every, std::string jpeg) {
    FLargeEvery = every;
    FLarge = std::move(jpeg);
  }
  // The files written with those bytes.
  const std::vector<std::string>& LargeFiles() const { return FLargeFiles; }

  // Wall and CPU time spent inside TItemStore::SaveItem, and the number of its calls.
  double SaveSeconds() const { return FSaveSeconds; }
  double SaveCpuSeconds() const { return FSaveCpuSeconds; }
  int Saved() const { return FSaved; }
  int DescPictureRows() const { return FDescRows; }

 private:
  bool WriteFile(const std::string& path, const std::string& bytes) const;
  bool AddDescPictures(const TItem& item);

  TItemStore FStore;
  size_t FPictureBytes;
  std::string FPicture;  // the bytes of every picture file
  int FLargeEvery = 0;
  std::string FLarge;
  std::vector<std::string> FLargeFiles;
  std::string FImageItemPath, FImageDescPath;
  std::unordered_map<std::string, std::string> FFetched;  // address -> file name
  double FSaveSeconds = 0;
  double FSaveCpuSeconds = 0;
  int FSaved = 0;
  int FDescRows = 0;
};

// Opens the store of `home` (made when missing, the folder too) and points MyComm's settings
// and picture folders at it; false when it cannot be opened.
bool OpenStore(TdmData& data, const std::filesystem::path& home);
int StoredItems(TdmData& data);
// Items from index `from` up to `to` of the corpus into the store; false when one fails.
bool FillFromCorpus(TStoreFiller& filler, TCorpusOptions corpus, int from, int to);

}  // namespace vistrel::bench
