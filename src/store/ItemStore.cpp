/*
 * Writes downloaded items into SQLite. SaveItem puts the tItem row, its change history and its
 * tImgInfo picture rows under one savepoint, inside an IMMEDIATE transaction it opens itself when
 * none is open. The smaller operations run through Guarded, which turns an exception into false
 * plus FLastError. Most of them share the data module's scratch queries: qryTempA for item and
 * description-picture rows and qryTempB for picture rows, each closed on exit, so picture rows can
 * be written while SaveItem still holds qryTempA open. The reuse window and the recorded download
 * dates read one process-wide clock that SetNow can replace.
 */
#include "store/ItemStore.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include "api/Item.h"
#include "core/Currency.h"
#include "core/MyComm.h"
#include "core/MyJsonTools.h"
#include "core/Query.h"
#include "core/dmData.h"
#include "store/DescImage.h"
#include "store/ItemChanges.h"

namespace vistrel {
namespace {

// Item fields copied into columns of the same name; names without such a column are skipped.
constexpr const char* kItemReadList =
    "seller_cids,features,global_stock_type,title,props_name,is_lightning_consignment,"
    "auction_point,property_alias,is_xinpin,sub_stock,modified,auto_fill,food_security,features,"
    "global_stock_type,item_weight,item_size,cid,seller_cids,input_pids,input_str,num,valid_thru,"
    "list_time,stuff_status,location,price,post_fee,express_fee,ems_fee,has_discount,"
    "freight_payer,has_invoice,has_warranty,has_showcase,increment,approve_status,postage_id,"
    "item_img,prop_img,outer_id,videos,sell_promise,pic_url";

// The values stored in tImgInfo.ImgType; the public picture methods take the same numbers.
constexpr int kItemImgType = 0;
constexpr int kPropImgType = 1;

// Money as stored (a number, or text from older rows) in its one text form.
std::string PriceText(const TVariant& v) {
  // Null gives the empty text that TStoredItem.price documents as no price stored.
  if (v.IsNull()) return {};
  TCurrency price;
  // Text that TCurrency parses is rewritten in its one form; text it cannot parse is passed
  // through as stored rather than dropped.
  if (v.IsText()) return TCurrency::TryParse(v.AsString(), price) ? price.ToString() : v.AsString();
  return TCurrency::FromDouble(v.AsDouble()).ToString();
}

// A function-local static, built on first use; it starts as an empty std::function, which makes
// Now fall back to the real clock.
TItemStore::TNowFunc& NowFunc() {
  static TItemStore::TNowFunc now;
  return now;
}

// A zero time is bound as SQL NULL, not as its text.
TVariant DateParam(const TDateTime& value) {
  return value.IsZero() ? TVariant() : TVariant(value.ToString());
}

}  // namespace

void TItemStore::SetNow(TNowFunc now) { NowFunc() = std::move(now); }

TDateTime TItemStore::Now() { return NowFunc() ? NowFunc()() : TDateTime::Now(); }

// One SKU with price "9.90", quantity 3, outer_id "A1" and properties "1:2" gives
// "9.90:3:A1:1:2;"; an item without SKUs gives "".
std::string TItemStore::SkuPropsText(const TItem& Item) {
  std::string text;
  for (const auto& sku : Item.skus)
    text += sku->price + ":" + std::to_string(sku->quantity) + ":" + sku->outer_id + ":" +
            sku->properties + ";";
  return text;
}

// Type marker 1 and an empty properties slot: file "a.jpg", position 2, AddUrl false gives
// "a.jpg:1:2:|;".
std::string TItemStore::GetItemPicture(const TItemImg& ItemImg, bool AddUrl) {
  return ItemImg.FileName + ":1:" + std::to_string(ItemImg.position) + ":|" +
         (AddUrl ? ItemImg.url : std::string()) + ";";
}

// Type marker 2 followed by the properties: file "b.jpg", position 0, properties "1:2" gives
// "b.jpg:2:0:1:2|;" without the URL.
std::string TItemStore::GetPropPicture(const TPropImg& PropImg, bool AddUrl) {
  return PropImg.FileName + ":2:" + std::to_string(PropImg.position) + ":" + PropImg.properties +
         "|" + (AddUrl ? PropImg.url : std::string()) + ";";
}

int TItemStore::SaveItem(TItem& Item, const tItemAdd& ItemAdd) {
  FLastError.clear();
  const std::string key = TMyComm::ItemIdToStr(Item.num_iid);
  // AppendImgRows overwrites these in-memory texts, so they are kept to be put back if the save
  // fails.
  const std::string savedStatus = Item.picture_status, savedPicture = Item.picture;
  TQuery& q = FData.qryTempA;
  TCloseOnExit closeA(q);
  // inTransaction means the savepoint is open. ownTransaction means BEGIN was issued here, so only
  // then does this method COMMIT or ROLLBACK; otherwise it joins the caller's transaction, for
  // example WriteTogether's.
  bool inTransaction = false, ownTransaction = false;
  try {
    SQLite::Database& db = FData.conData.Db();
    // Another program on the store may commit between our read of the row and our first write;
    // a transaction that began by reading then fails at once ("database is locked") instead of
    // waiting its turn. So the write lock is taken first, waiting as any write does.
    if (sqlite3_get_autocommit(db.getHandle())) {
      db.exec("BEGIN IMMEDIATE");
      ownTransaction = true;
    }
    // The row and its picture rows go together: a failure half-way must not leave the item
    // without the picture rows it had.
    db.exec("SAVEPOINT SaveItem");
    // Set only after SAVEPOINT succeeded, so the failure path never rolls back to a savepoint that
    // does not exist.
    inTransaction = true;

    q.SetSql("select * from tItem where num_iid=:num_iid ");
    q.ClearParams();
    q.SetParam("num_iid", key);
    q.Open();
    const bool isNew = q.IsEmpty();
    const bool replacePictures = ItemAdd.IsimgAOk || ItemAdd.ImgAPassed;
    // A first download has no history; a later one records what the shop changed before the
    // row forgets it. A stored picture set is compared only when this save replaces it.
    std::vector<TFieldChange> changes;
    // The changes are computed from q before Edit and the field writes below change its fields.
    if (!isNew)
      changes = CompareFacts(FactsOfRow(q, db, key, replacePictures),
                             FactsOfItem(Item, replacePictures));
    if (isNew)
      q.Append();
    else
      q.Edit();
    // Copies the listed item fields into their columns; the SetField calls after it add the
    // columns whose names differ.
    TMyJsonTools::MyObjectToDataSetOfField(&Item, q, kItemReadList, "");
    // A task without a tag (one saved in a list without it) leaves the seller's tag alone.
    if (isNew || !ItemAdd.ItemTag.empty()) q.SetField("ItemTag", ItemAdd.ItemTag);
    q.SetField("num_iid", key);
    q.SetField("location_state", Item.location ? Item.location->state : std::string());
    q.SetField("location_city", Item.location ? Item.location->city : std::string());
    q.SetField("user_name", Item.nick);
    q.SetField("item_type", Item._type);
    q.SetField("description", Item.desc);
    // upload_fail_msg and local_cid are reset to 0 on every save, new or not.
    q.SetField("upload_fail_msg", 0);
    q.SetField("propAlias", Item.property_alias);
    q.SetField("local_cid", 0);
    q.SetField("cateProps", Item.props);
    q.SetField("inputValues", Item.input_str);
    q.SetField("inputPids", Item.input_pids);
    q.SetField("skuProps", SkuPropsText(Item));
    q.SetField("IsimgBOk", ItemAdd.IsimgBOk);
    q.SetField("IsimgAOk", ItemAdd.IsimgAOk);
    q.Post();
    // For a new row the ItemID is read back after Post.
    const int itemId = q.FieldByName("ItemID").AsInt32();

    // A new item records no history and has no gone mark to lift.
    if (!isNew) {
      // The platform answers for the item again.
      SQLite::Statement back(db, "DELETE FROM tItemGone WHERE num_iid=?");
      back.bind(1, key);
      // A change is recorded only when a gone mark actually existed; all changes are stamped with
      // one Now().
      if (back.exec() > 0) changes.push_back({kGoneField, "是", "否"});
      AppendChanges(db, itemId, key, Now().ToString(), changes);
    }

    // Picture rows are replaced only when the pictures were fetched again.
    if (replacePictures) {
      // Main pictures must go before property pictures: AppendImgRows rewrites the picture texts
      // for type 0 and appends for type 1. Its false answer for a type without pictures is
      // ignored, which leaves that type with no rows.
      DeleteImgRows(key, kItemImgType);
      AppendImgRows(itemId, Item, kItemImgType);
      DeleteImgRows(key, kPropImgType);
      AppendImgRows(itemId, Item, kPropImgType);
    }
    // RELEASE folds the savepoint into the enclosing transaction; the file is committed here only
    // when this method began it.
    db.exec("RELEASE SaveItem");
    if (ownTransaction) db.exec("COMMIT");
    return itemId;
  } catch (const std::exception& e) {
    FLastError = e.what();
    if (inTransaction || ownTransaction) {
      try {
        SQLite::Database& db = FData.conData.Db();
        // Rolling back to the savepoint and then releasing it undoes this save alone and lets a
        // caller's transaction go on.
        if (inTransaction) {
          db.exec("ROLLBACK TO SaveItem");
          db.exec("RELEASE SaveItem");
        }
        // SQLite may already have ended the transaction after some errors, and ROLLBACK would then
        // fail, hence the autocommit check.
        if (ownTransaction && !sqlite3_get_autocommit(db.getHandle())) db.exec("ROLLBACK");
      } catch (const std::exception&) {
        // The connection is gone; nothing was committed either.
      }
    }
    // Puts back the picture texts AppendImgRows may have rewritten before the failure.
    Item.picture_status = savedStatus;
    Item.picture = savedPicture;
    return -1;
  }
}

bool TItemStore::AppendImgRows(int ItemID, TItem& Item, int ImgType) {
  const bool props = ImgType == kPropImgType;
  const size_t count = props ? Item.prop_imgs.size() : Item.item_imgs.size();
  // Without pictures of this type nothing is written and the item's texts stay unchanged.
  if (count == 0) return false;
  TQuery& q = FData.qryTempB;
  TCloseOnExit closeB(q);
  // Property rows carry an extra properties column; the two statements differ only in it.
  q.SetSql(props ? "INSERT INTO  tImgInfo(properties,[position],id,ItemID,num_iid,url,created,"
                   "ImgType,IsLoadOk,FileName) values(:properties,:position,:id,:ItemID,:num_iid,"
                   ":url,:created,:ImgType,:IsLoadOk,:FileName)"
                 : "INSERT INTO  tImgInfo([position],id,ItemID,num_iid,url,created,ImgType,"
                   "IsLoadOk,FileName) values(:position,:id,:ItemID,:num_iid,:url,:created,"
                   ":ImgType,:IsLoadOk,:FileName)");
  // Built locally and stored in Item only after every row is inserted, so a failure part-way
  // leaves the item's texts as they were.
  std::string status, picture;
  for (size_t i = 0; i < count; ++i) {
    q.ClearParams();
    q.SetParam("ItemID", ItemID);
    q.SetParam("num_iid", Item.num_iid);
    q.SetParam("ImgType", ImgType);
    if (props) {
      const TPropImg& img = *Item.prop_imgs[i];
      q.SetParam("properties", img.properties);
      q.SetParam("position", static_cast<long long>(img.position));
      q.SetParam("id", static_cast<long long>(img.id));
      q.SetParam("url", img.url);
      q.SetParam("created", DateParam(img.created));
      q.SetParam("IsLoadOk", img.IsLoadOk);
      q.SetParam("FileName", img.FileName);
    } else {
      const TItemImg& img = *Item.item_imgs[i];
      q.SetParam("position", static_cast<long long>(img.position));
      q.SetParam("id", static_cast<long long>(img.id));
      q.SetParam("url", img.url);
      q.SetParam("created", DateParam(img.created));
      q.SetParam("IsLoadOk", img.IsLoadOk);
      q.SetParam("FileName", img.FileName);
    }
    // A row that was not inserted stops the loop with false; rows inserted before it stay.
    if (q.ExecSql() < 1) return false;
    // One "1;" per picture, so picture_status has as many entries as picture.
    status += "1;";
    picture += props ? GetPropPicture(*Item.prop_imgs[i], false)
                     : GetItemPicture(*Item.item_imgs[i], false);
  }
  // Two main pictures and one property picture end with picture_status "1;1;1;".
  if (props) {
    Item.picture_status += status;
    Item.picture += picture;
  } else {
    Item.picture_status = status;
    Item.picture = picture;
  }
  return true;
}

bool TItemStore::SaveItemImgList(int ItemID, TItem& Item) {
  // No transaction is opened here, so on a failure the rows inserted so far stay.
  return Guarded([&] { return AppendImgRows(ItemID, Item, kItemImgType); });
}

bool TItemStore::SavPropImgList(int ItemID, TItem& Item) {
  return Guarded([&] { return AppendImgRows(ItemID, Item, kPropImgType); });
}

void TItemStore::DeleteImgRows(const std::string& num_iid, int ImgType) {
  TQuery& q = FData.qryTempB;
  TCloseOnExit closeB(q);
  q.SetSql("DELETE  FROM tImgInfo WHERE num_iid=:num_iid and ImgType=:ImgType");
  q.ClearParams();
  q.SetParam("num_iid", num_iid);
  q.SetParam("ImgType", ImgType);
  // Deleting zero rows is not a failure.
  q.ExecSql();
}

bool TItemStore::DelItemImg(const std::string& num_iid, int ImgType) {
  return Guarded([&] {
    DeleteImgRows(num_iid, ImgType);
    return true;
  });
}

// Guarded clears FLastError, so the false answer for an item that is not stored leaves LastError()
// empty.
bool TItemStore::SaveDecs(const std::string& num_iid, const std::string& Decs) {
  TQuery& q = FData.qryTempA;
  TCloseOnExit closeA(q);
  return Guarded([&] {
    q.SetSql("select num_iid,description from tItem where num_iid=:num_iid");
    q.ClearParams();
    q.SetParam("num_iid", num_iid);
    q.Open();
    if (q.IsEmpty()) return false;
    q.Edit();
    q.SetField("description", Decs);
    q.Post();
    return true;
  });
}

bool TItemStore::GetDecsImageList(const std::string& num_iid, std::vector<TDescImgFile>& List) {
  List.clear();
  TQuery& q = FData.qryTempA;
  TCloseOnExit closeA{q};
  try {
    q.SetSql("select url,FileName from tDescImg where num_iid=:num_iid");
    q.ClearParams();
    q.SetParam("num_iid", num_iid);
    q.Open();
    // The column indexes are looked up once, not for every row.
    const int url = q.FieldIndex("url"), fileName = q.FieldIndex("FileName");
    for (; !q.Eof(); q.Next())
      List.push_back({q.Value(url).AsString(), q.Value(fileName).AsString()});
    return true;
  } catch (const std::exception&) {
    List.clear();
    return false;
  }
}

bool TItemStore::OpenNewestDescImage(TQuery& q, const std::string& Url) {
  // A shop's banner or service picture has a row for every item that shows it: without the
  // limit each lookup read them all, more with every item downloaded.
  q.SetSql("SELECT FileName,loadDate FROM tDescImg where url=:url ORDER BY loadDate DESC LIMIT 1");
  q.ClearParams();
  q.SetParam("url", Url);
  q.Open();
  return !q.IsEmpty();
}

// On false, q is left appending a new row with its key fields set; the caller sets the rest and
// posts.
bool TItemStore::OpenDescImageRow(TQuery& q, const TDecsImage& DecsImage) {
  q.SetSql("select * from tDescImg where num_iid=:num_iid and url=:url");
  q.ClearParams();
  q.SetParam("num_iid", DecsImage.num_iid);
  q.SetParam("url", DecsImage.Url);
  q.Open();
  if (!q.IsEmpty()) return true;
  q.Append();
  q.SetField("num_iid", DecsImage.num_iid);
  q.SetField("url", DecsImage.Url);
  return false;
}

// Example: a download 10 days old with DIff 7 fails, since 7 < 10. A loadDate that does not parse
// gives a zero time and also fails.
bool TItemStore::ImageExists(const std::string& Url, std::string& FileName, int DIff) {
  TQuery& q = FData.qryTempA;
  TCloseOnExit closeA(q);
  return Guarded([&] {
    if (!OpenNewestDescImage(q, Url)) return false;
    TDateTime loaded = StrToDateTimeYmd(q.FieldByName("loadDate").AsString());
    if (loaded.IsZero() || DIff < Now().Value - loaded.Value) return false;
    FileName = q.FieldByName("FileName").AsString();
    return true;
  });
}

void TItemStore::WriteTogether(const std::function<void()>& writes) {
  SQLite::Database& db = FData.conData.Db();
  // With no transaction open, SQLite's SAVEPOINT starts one and the RELEASE below commits it;
  // inside one, it nests.
  db.exec("SAVEPOINT WriteTogether");
  try {
    writes();
  } catch (...) {
    try {
      db.exec("ROLLBACK TO WriteTogether");
      db.exec("RELEASE WriteTogether");
    } catch (const std::exception&) {
      // The connection is gone; nothing was committed either.
    }
    // The exception is rethrown after the rollback attempt, even when that attempt itself failed.
    throw;
  }
  db.exec("RELEASE WriteTogether");
}

bool TItemStore::SaveDecsImage(const TDecsImage& DecsImage) {
  TQuery& q = FData.qryTempA;
  TCloseOnExit closeA(q);
  return Guarded([&] {
    // An existing row is edited; otherwise the row OpenDescImageRow appended and keyed is filled
    // in.
    if (OpenDescImageRow(q, DecsImage)) q.Edit();
    q.SetField("FileName", DecsImage.FileName);
    q.SetField("loadDate", Now().ToString());
    q.Post();
    return true;
  });
}

bool TItemStore::SaveReusedDecsImage(const TDecsImage& DecsImage) {
  TQuery& q = FData.qryTempA;
  TCloseOnExit closeA(q);
  return Guarded([&] {
    // The row that names this very file, not merely the newest of the address: another worker
    // may have fetched the address again since the lookup, and its newer file does not make
    // this one any less valid.
    q.SetSql(
        "SELECT loadDate FROM tDescImg WHERE url=:url AND FileName=:FileName "
        "ORDER BY loadDate DESC LIMIT 1");
    q.ClearParams();
    q.SetParam("url", DecsImage.Url);
    q.SetParam("FileName", DecsImage.FileName);
    q.Open();
    if (q.IsEmpty()) {
      FLastError = "没有找到图片 " + DecsImage.FileName + " 的下载记录";
      return false;
    }
    // Copied before OpenDescImageRow reuses q, which replaces this result.
    const TVariant loadDate = q.FieldByName("loadDate");

    // A row that already names this file and date is left unwritten and answers true.
    if (OpenDescImageRow(q, DecsImage)) {
      if (q.FieldByName("FileName").AsString() == DecsImage.FileName &&
          q.FieldByName("loadDate") == loadDate)
        return true;
      q.Edit();
    }
    q.SetField("FileName", DecsImage.FileName);
    // The date of the real fetch, not now, so ImageExists's window keeps counting from it.
    q.SetField("loadDate", loadDate);
    q.Post();
    return true;
  });
}

bool TItemStore::ListItems(const std::optional<std::string>& tag, std::vector<TStoredItem>& items,
                           std::string* error) {
  items.clear();
  // Uses its own query rather than a scratch one. Each row's three picture counts come from
  // correlated subqueries over tImgInfo and tDescImg.
  TQuery q(FData.conData);
  const bool ok = Guarded([&] {
    q.SetSql(
        "select ItemID, num_iid, title, price, ItemTag, IsimgAOk, IsimgBOk, LoadTime, "
        "(select count(*) from tImgInfo p where p.num_iid=t.num_iid and p.ImgType=0) as "
        "ItemPictures, "
        "(select count(*) from tImgInfo p where p.num_iid=t.num_iid and p.ImgType=1) as "
        "PropPictures, "
        "(select count(*) from tDescImg d where d.num_iid=t.num_iid) as DescPictures "
        "from tItem t" +
        std::string(tag ? " where t.ItemTag=:tag" : "") + " order by t.ItemID");
    // The tag is bound only when given; an empty tag given still filters, to the rows whose
    // ItemTag is empty.
    if (tag) q.SetParam("tag", *tag);
    q.Open();
    for (; !q.Eof(); q.Next()) {
      TStoredItem item;
      item.ItemID = q.FieldByName("ItemID").AsInt32();
      item.num_iid = q.FieldByName("num_iid").AsString();
      item.title = q.FieldByName("title").AsString();
      item.price = PriceText(q.FieldByName("price"));
      item.ItemTag = q.FieldByName("ItemTag").AsString();
      item.IsimgAOk = q.FieldByName("IsimgAOk").AsBool();
      item.IsimgBOk = q.FieldByName("IsimgBOk").AsBool();
      item.LoadTime = q.FieldByName("LoadTime").AsString();
      item.ItemPictures = q.FieldByName("ItemPictures").AsInt32();
      item.PropPictures = q.FieldByName("PropPictures").AsInt32();
      item.DescPictures = q.FieldByName("DescPictures").AsInt32();
      items.push_back(std::move(item));
    }
    return true;
  });
  // A failure part-way through clears the rows read so far; the reason is copied out only when the
  // caller passed `error`.
  if (!ok) {
    items.clear();
    if (error) *error = FLastError;
  }
  return ok;
}

}  // namespace vistrel
