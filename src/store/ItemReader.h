#pragma once
#include <functional>
#include <string>
#include <vector>

#include "api/ResponseBas.h"

namespace vistrel {

class TdmData;
class TItemImg;
class TPropImg;
class TQuery;

// A description picture recorded for an item: its web address and its file in the picture
// folder.
struct TDescImgRow {
  std::string Url;
  std::string FileName;
};

// The reads of stored items that the export makes: which items a choice holds, their rows, and
// their picture rows. Main thread only (it uses the data module's connection and scratch
// queries). No operation raises: a database failure gives -1 or false, with its reason in
// LastError().
class TItemReader {
 public:
  // Called with each tItem row read, positioned on it.
  using TRowFunc = std::function<void(const TQuery& row)>;

  explicit TItemReader(TdmData& data) : FData(data) {}

  // How many items are stored; how many carry `tag`; how many of `ids` are stored.
  int CountItems();
  int CountItemsOfTag(const std::string& tag);
  int CountStoredIds(const std::vector<std::string>& ids);

  // The row of `num_iid` to `each`: 1 when it is stored, 0 when not.
  int ReadItem(const std::string& num_iid, const TRowFunc& each);
  // At most `limit` rows (of `tag`, in the second form) whose ItemID lies above `afterItemID`,
  // in ItemID order, to `each`; `afterItemID` becomes the last one's. Answers how many.
  int ReadItemsAfter(long long& afterItemID, int limit, const TRowFunc& each);
  int ReadItemsOfTagAfter(const std::string& tag, long long& afterItemID, int limit,
                          const TRowFunc& each);

  // Appends the item's main (type 0) or property (type 1) picture rows in table order; a row
  // that cannot be read into a record is left out. On a failure the rows read so far stay.
  bool ReadItemImgs(const std::string& num_iid, TObjectList<TItemImg>& imgs);
  bool ReadPropImgs(const std::string& num_iid, TObjectList<TPropImg>& imgs);

  // Appends the item's description-picture rows.
  bool ReadDescImgs(const std::string& num_iid, std::vector<TDescImgRow>& rows);

  // Why the last operation failed; empty after one that succeeded.
  const std::string& LastError() const { return FLastError; }

 private:
  int Count(const std::string& sql, const std::string* tag);
  int ReadAfter(const std::string* tag, long long& afterItemID, int limit, const TRowFunc& each);
  template <typename TImg>
  bool ReadImgs(const std::string& num_iid, int imgType, TObjectList<TImg>& imgs);

  TdmData& FData;
  std::string FLastError;
};

}  // namespace vistrel
