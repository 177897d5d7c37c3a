/*
 * Reads stored items and their picture rows through TQuery on the data module's connection. On a
 * caught std::exception, counts answer -1 and readers answer -1 or false, with the exception's
 * text in FLastError. Readers hand each row to the caller's function while the query stands on it.
 */
#include "store/ItemReader.h"

#include "api/ItemImg.h"
#include "core/MyJsonTools.h"
#include "core/Query.h"
#include "core/dmData.h"

namespace vistrel {

int TItemReader::Count(const std::string& sql, const std::string* tag) {
  FLastError.clear();
  try {
    TQuery q(FData.conData);
    q.SetSql(sql);
    if (tag) q.SetParam("tag", *tag);
    q.Open();
    return q.Value(0).AsInt32();
  } catch (const std::exception& e) {
    FLastError = e.what();
    return -1;
  }
}

int TItemReader::CountItems() { return Count("select count(*) from tItem", nullptr); }

int TItemReader::CountItemsOfTag(const std::string& tag) {
  return Count("select count(*) from tItem where ItemTag=:tag", &tag);
}

int TItemReader::CountStoredIds(const std::vector<std::string>& ids) {
  FLastError.clear();
  try {
    TQuery q(FData.conData);
    q.SetSql("select count(*) from tItem where num_iid=:num_iid");
    int count = 0;
    for (const std::string& id : ids) {
      q.SetParam("num_iid", id);
      q.Open();
      // Runs one query per identifier, so an identifier listed twice counts twice.
      count += q.Value(0).AsInt32() > 0 ? 1 : 0;
      // Closed so that the next Open runs again with the new parameter.
      q.Close();
    }
    return count;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return -1;
  }
}

int TItemReader::ReadItem(const std::string& num_iid, const TRowFunc& each) {
  FLastError.clear();
  try {
    TQuery q(FData.conData);
    q.SetSql("select * from tItem where num_iid=:num_iid");
    q.SetParam("num_iid", num_iid);
    q.Open();
    // Answers 0 for no such item, 1 after `each` has seen the row, and -1 on failure.
    if (q.IsEmpty()) return 0;
    each(q);
    return 1;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return -1;
  }
}

int TItemReader::ReadItemsAfter(long long& afterItemID, int limit, const TRowFunc& each) {
  return ReadAfter(nullptr, afterItemID, limit, each);
}

int TItemReader::ReadItemsOfTagAfter(const std::string& tag, long long& afterItemID, int limit,
                                     const TRowFunc& each) {
  return ReadAfter(&tag, afterItemID, limit, each);
}

int TItemReader::ReadAfter(const std::string* tag, long long& afterItemID, int limit,
                           const TRowFunc& each) {
  FLastError.clear();
  try {
    // Rows by their number, a portion at a time, so that each read costs the same however
    // large the store.
    TQuery q(FData.conData);
    // Reads at most `limit` rows after `afterItemID`, by row number. From 0 with limit 100, the
    // first 100 rows come back and afterItemID ends at the last one's ItemID, ready for the next
    // call; 0 rows means the end.
    q.SetSql(std::string("select * from tItem where ItemID>:last") +
             (tag ? " and ItemTag=:tag" : "") + " order by ItemID limit :n");
    q.SetParam("last", afterItemID);
    q.SetParam("n", limit);
    if (tag) q.SetParam("tag", *tag);
    q.Open();
    const int itemId = q.FieldIndex("ItemID");
    int count = 0;
    for (; !q.Eof(); q.Next(), ++count) {
      // Advanced before `each` runs, so a row whose callback throws is not read again on the next
      // call.
      afterItemID = q.Value(itemId).AsInt64();
      each(q);
    }
    return count;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return -1;
  }
}

template <typename TImg>
bool TItemReader::ReadImgs(const std::string& num_iid, int imgType, TObjectList<TImg>& imgs) {
  FLastError.clear();
  // Uses the data module's shared qryTempA; its parameters are cleared before binding so none
  // remain from an earlier use.
  TQuery& q = FData.qryTempA;
  TCloseOnExit closeA(q);
  try {
    q.SetSql("select * from tImgInfo where num_iid=:num_iid and ImgType=:ImgType");
    q.ClearParams();
    q.SetParam("num_iid", num_iid);
    q.SetParam("ImgType", imgType);
    q.Open();
    for (; !q.Eof(); q.Next()) {
      auto img = TImg::MyCreate();
      // A row that does not convert is skipped; the pictures found are appended to `imgs` rather
      // than replacing them.
      if (TMyJsonTools::DataSetToMyObject(q, *img)) imgs.push_back(std::move(img));
    }
    return true;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return false;
  }
}

bool TItemReader::ReadItemImgs(const std::string& num_iid, TObjectList<TItemImg>& imgs) {
  // Reads type 0 here; ReadPropImgs reads type 1.
  return ReadImgs(num_iid, 0, imgs);
}

bool TItemReader::ReadPropImgs(const std::string& num_iid, TObjectList<TPropImg>& imgs) {
  return ReadImgs(num_iid, 1, imgs);
}

bool TItemReader::ReadDescImgs(const std::string& num_iid, std::vector<TDescImgRow>& rows) {
  FLastError.clear();
  // Uses qryTempB, not ReadImgs' qryTempA; rows are appended to `rows`.
  TQuery& q = FData.qryTempB;
  TCloseOnExit closeB(q);
  try {
    q.SetSql("select * from tDescImg where num_iid=:num_iid");
    q.ClearParams();
    q.SetParam("num_iid", num_iid);
    q.Open();
    const int url = q.FieldIndex("url"), fileName = q.FieldIndex("FileName");
    for (; !q.Eof(); q.Next())
      rows.push_back({q.Value(url).AsString(), q.Value(fileName).AsString()});
    return true;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return false;
  }
}

}  // namespace vistrel
