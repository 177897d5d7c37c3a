#include "export/ExportChoice.h"

#include <unordered_set>

#include "core/Query.h"
#include "core/dmData.h"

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
  for (std::string& id : ids)
    if (seen.insert(id).second) c.FIds.push_back(std::move(id));
  return c;
}

int TExportChoice::Count() {
  TQuery q(dmData->conData);
  if (FKind == TKind::Ids) {
    int count = 0;
    q.SetSql("select count(*) from tItem where num_iid=:num_iid");
    for (const std::string& id : FIds) {
      q.SetParam("num_iid", id);
      q.Open();
      count += q.Value(0).AsInt32() > 0 ? 1 : 0;
      q.Close();
    }
    return count;
  }
  q.SetSql(FKind == TKind::Tag ? "select count(*) from tItem where ItemTag=:tag"
                               : "select count(*) from tItem");
  if (FKind == TKind::Tag) q.SetParam("tag", FTag);
  q.Open();
  return q.Value(0).AsInt32();
}

int TExportChoice::FeedNext(TItemExpentList& list, int portion) {
  std::vector<std::unique_ptr<TItemData>> records;
  int consumed = 0;
  TQuery q(dmData->conData);
  if (FKind == TKind::Ids) {
    q.SetSql("select * from tItem where num_iid=:num_iid");
    for (; FNextId < FIds.size() && consumed < portion; ++FNextId, ++consumed) {
      q.SetParam("num_iid", FIds[FNextId]);
      q.Open();
      if (q.IsEmpty())
        FMissing.push_back(FIds[FNextId]);
      else if (auto record = TItemData::GetItemData(q))
        records.push_back(std::move(record));
      q.Close();
    }
  } else {
    // Rows by their number, a portion at a time, so that each read costs the same however
    // large the store.
    q.SetSql(std::string("select * from tItem where ItemID>:last") +
             (FKind == TKind::Tag ? " and ItemTag=:tag" : "") + " order by ItemID limit :n");
    q.SetParam("last", FLastItemID);
    q.SetParam("n", portion);
    if (FKind == TKind::Tag) q.SetParam("tag", FTag);
    q.Open();
    for (; !q.Eof(); q.Next(), ++consumed) {
      FLastItemID = q.FieldByName("ItemID").AsInt64();
      if (auto record = TItemData::GetItemData(q)) records.push_back(std::move(record));
    }
    q.Close();
  }
  for (auto& record : records) {
    record->FillImgList(0);
    record->FillImgList(1);
    list.AddItem(std::move(record));
  }
  return consumed;
}

}  // namespace vistrel
