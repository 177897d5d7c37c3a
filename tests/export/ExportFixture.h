#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/QueueMainThread.h"
#include "core/Variant.h"
#include "export/ItemData.h"
#include "filter/FilerDescCls.h"
#include "support/TestDataModule.h"

namespace vistrel::test {

// A fresh store on a main-thread queue, with items, picture rows and picture files made by
// hand the way a download leaves them.
class TExportStore {
 public:
  TExportStore();
  ~TExportStore();

  // A tItem row: a plain item whose columns `columns` overrides.
  void AddItem(const std::string& num_iid, const std::map<std::string, TVariant>& columns = {});
  // A main (0) or property (1) picture row with a fresh file name, and its ".tbi" file unless
  // `withFile` is false. Answers the recorded name.
  std::string AddPicture(const std::string& num_iid, int imgType, int position,
                         const std::string& properties = {}, bool withFile = true);
  // A description-picture row and, unless `content` is empty, its file.
  void AddDescPicture(const std::string& num_iid, const std::string& url,
                      const std::string& fileName, const std::string& content = "picture");
  // The export record as the item manager makes it.
  std::unique_ptr<TItemData> Load(const std::string& num_iid);
  // Filer.dat with these flags (and whatever `edit` sets).
  void SaveRules(tFilerOptions flags, const std::function<void(TFilerDescCls&)>& edit = {});

  std::filesystem::path ItemPictures() const { return MyComm->ImageItemPath(); }
  std::filesystem::path DescPictures() const { return MyComm->ImageDescPath(); }

  TQueueMainThread Queue;
  TTestDataModule Db;
  TTempDir Out;  // where export files go
};

// The lines of a UTF-16LE export file as UTF-8, without their line ends; fails the test when
// the mark is missing.
std::vector<std::string> ReadExportLines(const std::filesystem::path& file);
std::vector<std::string> SplitTabs(const std::string& line);

}  // namespace vistrel::test
