/*
 * Turns an export choice into job-list records, building a fresh TItemReader over dmData on each
 * call. Count sizes the whole choice. FeedNext reads one portion: for an identifier list it
 * continues from FNextId, and for All and Tag it gives the reader FLastItemID. It hands every
 * record it built to the list, even when the read fails partway.
 */
#include "export/ExportChoice.h"

#include <unordered_set>

#include "core/dmData.h"
#include "store/ItemReader.h"

namespace vistrel {

TExportChoice TExportChoice::All() { return TExportChoice(); }

TExportChoice TExportChoice::Tag(const std::string& tag) {
  TExportChoice c;
  c.FKind = TKind::Tag;
  c.FTag = tag;
  return c;
}

TExportChoice TExportChoice::Ids(std::vector<std::string> ids) {
  TExportChoice c;
  c.FKind = TKind::Ids;
  // The job list forgets written jobs between portions, so it cannot see a repeat far apart.
  std::unordered_set<std::string> seen;
  // Only the first occurrence of each identifier is kept, so {"a","b","a"} becomes {"a","b"}.
  for (std::string& id : ids)
    if (seen.insert(id).second) c.FIds.push_back(std::move(id));
  return c;
}

int TExportChoice::Count() {
  FLastError.clear();
  if (!dmData) {
    FLastError = "no database is open";
    return -1;
  }
  TItemReader reader(*dmData);
  const int count = FKind == TKind::Ids   ? reader.CountStoredIds(FIds)
                    : FKind == TKind::Tag ? reader.CountItemsOfTag(FTag)
                                          : reader.CountItems();
  FLastError = reader.LastError();
  return count;
}

int TExportChoice::FeedNext(TItemExpentList& list, int portion) {
  FLastError.clear();
  if (!dmData) {
    FLastError = "no database is open";
    return -1;
  }
  TItemReader reader(*dmData);
  std::vector<std::unique_ptr<TItemData>> records;
  auto keep = [&](const TQuery& row) {
    if (auto record = TItemData::GetItemData(row)) records.push_back(std::move(record));
  };
  int consumed = 0;
  bool failed = false;
  if (FKind == TKind::Ids) {
    // consumed counts every identifier tried, stored or not, so a portion of 200 stops after 200
    // identifiers.
    for (; FNextId < FIds.size() && consumed < portion; ++FNextId, ++consumed) {
      const int found = reader.ReadItem(FIds[FNextId], keep);
      // The loop breaks before ++FNextId, so the identifier that failed is the first one tried by
      // the next call.
      if (found < 0) {
        failed = true;
        break;
      }
      if (found == 0) FMissing.push_back(FIds[FNextId]);
    }
  } else {
    consumed = FKind == TKind::Tag ? reader.ReadItemsOfTagAfter(FTag, FLastItemID, portion, keep)
                                   : reader.ReadItemsAfter(FLastItemID, portion, keep);
    failed = consumed < 0;
  }
  if (failed) FLastError = reader.LastError();
  // What was read before a failure still goes to the list.
  for (auto& record : records) {
    record->FillImgList(0);
    record->FillImgList(1);
    list.AddItem(std::move(record));
  }
  // The answer is -1 even when records were handed over before the failure.
  return failed ? -1 : consumed;
}

}  // namespace vistrel
