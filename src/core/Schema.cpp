#include "core/Schema.h"

#include <SQLiteCpp/Transaction.h>

#include "core/Connection.h"

namespace vistrel {
namespace {

// Yes/No columns hold 0/1, dates "yyyy-MM-dd HH:mm:ss" text, money a REAL read back to four
// decimals. Column names and their order are those the rest of the program and the export
// reads expect.
constexpr const char* kSchemaV1 = R"SQL(
CREATE TABLE IF NOT EXISTS tItem (
  ItemID INTEGER PRIMARY KEY AUTOINCREMENT,
  num_iid TEXT,
  title TEXT,
  cid REAL,
  seller_cids TEXT,
  stuff_status TEXT,
  location_state TEXT,
  location_city TEXT,
  item_type TEXT,
  price REAL,
  auction_increment REAL,
  num REAL,
  valid_thru INTEGER,
  freight_payer TEXT,
  post_fee REAL,
  ems_fee REAL,
  express_fee REAL,
  has_invoice INTEGER,
  has_warranty INTEGER,
  approve_status TEXT,
  has_showcase INTEGER,
  list_time TEXT,
  description TEXT,
  cateProps TEXT,
  postage_id INTEGER,
  has_discount INTEGER,
  modified TEXT,
  upload_fail_msg REAL,
  picture_status TEXT,
  auction_point REAL,
  picture TEXT,
  video TEXT,
  skuProps TEXT,
  inputPids TEXT,
  inputValues TEXT,
  outer_id TEXT,
  propAlias TEXT,
  auto_fill TEXT,
  local_cid REAL,
  navigation_type REAL,
  user_name TEXT,
  syncStatus INTEGER,
  is_lighting_consigment INTEGER,
  is_xinpin INTEGER,
  foodparame TEXT,
  features TEXT,
  global_stock_type TEXT,
  sub_stock_type REAL,
  sell_promise INTEGER,
  item_size TEXT,
  item_weight TEXT,
  pic_url TEXT,
  IsimgAOk INTEGER,
  IsimgBOk INTEGER,
  ItemTag TEXT,
  LoadTime TEXT DEFAULT (datetime('now', 'localtime'))
);
CREATE UNIQUE INDEX IF NOT EXISTS ixItemNumIid ON tItem(num_iid);
CREATE INDEX IF NOT EXISTS ixItemTag ON tItem(ItemTag);

CREATE TABLE IF NOT EXISTS tImgInfo (
  ImgInfoID INTEGER PRIMARY KEY AUTOINCREMENT,
  position INTEGER,
  id INTEGER,
  ItemID INTEGER,
  num_iid TEXT,
  url TEXT,
  created TEXT,
  ImgType INTEGER,
  IsLoadOk INTEGER,
  FileName TEXT,
  properties TEXT
);
CREATE INDEX IF NOT EXISTS ixImgInfoItem ON tImgInfo(num_iid, ImgType);
CREATE INDEX IF NOT EXISTS ixImgInfoItemID ON tImgInfo(ItemID);

CREATE TABLE IF NOT EXISTS tDescImg (
  DescImgID INTEGER PRIMARY KEY AUTOINCREMENT,
  num_iid TEXT,
  url TEXT,
  FileName TEXT,
  loadDate TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS ixDescImgItemUrl ON tDescImg(num_iid, url);
CREATE INDEX IF NOT EXISTS ixDescImgUrl ON tDescImg(url, loadDate);

CREATE TABLE IF NOT EXISTS tAppKeyInfo (
  apiId INTEGER PRIMARY KEY AUTOINCREMENT,
  nick TEXT,
  appkey TEXT,
  appsecret TEXT,
  sessionkey TEXT,
  LastDate TEXT,
  UseCount INTEGER DEFAULT 0,
  ErrCount INTEGER DEFAULT 0,
  IsOk INTEGER DEFAULT 1,
  Priority INTEGER DEFAULT 0
);

CREATE TABLE IF NOT EXISTS tSetSys (
  cKey TEXT,
  cValue TEXT,
  dChgDate TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS ixSetSysKey ON tSetSys(cKey);
)SQL";

// Nothing looks picture rows up by address, and an index on random addresses cost a save
// several pages of writes.
constexpr const char* kSchemaV2 = R"SQL(
DROP INDEX IF EXISTS ixImgInfoUrl;
)SQL";

// A trigram index of the titles, so that a title search finds its candidates without reading
// the table; the triggers keep it in step with tItem, whoever writes the row.
constexpr const char* kSchemaV3 = R"SQL(
CREATE VIRTUAL TABLE IF NOT EXISTS tItemTitle USING fts5(title, tokenize='trigram');
DELETE FROM tItemTitle;
INSERT INTO tItemTitle(rowid, title) SELECT ItemID, title FROM tItem;
CREATE TRIGGER IF NOT EXISTS trItemTitleInsert AFTER INSERT ON tItem BEGIN
  INSERT INTO tItemTitle(rowid, title) VALUES (new.ItemID, new.title);
END;
CREATE TRIGGER IF NOT EXISTS trItemTitleUpdate AFTER UPDATE OF ItemID, title ON tItem BEGIN
  DELETE FROM tItemTitle WHERE rowid = old.ItemID;
  INSERT INTO tItemTitle(rowid, title) VALUES (new.ItemID, new.title);
END;
CREATE TRIGGER IF NOT EXISTS trItemTitleDelete AFTER DELETE ON tItem BEGIN
  DELETE FROM tItemTitle WHERE rowid = old.ItemID;
END;
)SQL";

// What a download found changed in a stored item before it overwrote it, and the items the
// platform no longer returns. Both follow the item's row when it is deleted; tItem itself keeps
// its columns, which the upload assistants' layouts and older copies of the program expect.
constexpr const char* kSchemaV4 = R"SQL(
CREATE TABLE IF NOT EXISTS tItemChange (
  ChangeID INTEGER PRIMARY KEY AUTOINCREMENT,
  ItemID INTEGER,
  num_iid TEXT,
  ChangeTime TEXT,
  Field TEXT,
  OldValue TEXT,
  NewValue TEXT
);
CREATE INDEX IF NOT EXISTS ixItemChangeItem ON tItemChange(num_iid, ChangeID);
CREATE INDEX IF NOT EXISTS ixItemChangeTime ON tItemChange(ChangeTime);
CREATE TABLE IF NOT EXISTS tItemGone (
  ItemID INTEGER PRIMARY KEY,
  num_iid TEXT,
  since TEXT,
  reason TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS ixItemGoneNumIid ON tItemGone(num_iid);
CREATE TRIGGER IF NOT EXISTS trItemHistoryDelete AFTER DELETE ON tItem BEGIN
  DELETE FROM tItemChange WHERE ItemID = old.ItemID;
  DELETE FROM tItemGone WHERE ItemID = old.ItemID;
END;
)SQL";

// The seller's own shops (each session enciphered like the API secrets) and what was published
// into them: one row per item and shop copy, with the step it reached, and the pictures already
// sent, so a run cut short resumes where it stopped and never adds an item twice.
constexpr const char* kSchemaV5 = R"SQL(
CREATE TABLE IF NOT EXISTS tOwnShop (
  ShopID INTEGER PRIMARY KEY AUTOINCREMENT,
  nick TEXT,
  user_id TEXT,
  appkey TEXT,
  sessionkey TEXT,
  expires TEXT,
  added TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS ixOwnShopUser ON tOwnShop(user_id);
CREATE TABLE IF NOT EXISTS tPublication (
  PubID INTEGER PRIMARY KEY AUTOINCREMENT,
  num_iid TEXT,
  ShopID INTEGER,
  new_iid TEXT,
  state INTEGER DEFAULT 0,
  step INTEGER DEFAULT 0,
  StepTime TEXT,
  LastError TEXT
);
CREATE INDEX IF NOT EXISTS ixPublicationItem ON tPublication(num_iid, ShopID, PubID);
CREATE TABLE IF NOT EXISTS tPublishPicture (
  PubID INTEGER,
  kind INTEGER,
  source TEXT,
  path TEXT,
  PRIMARY KEY (PubID, kind, source)
);
CREATE INDEX IF NOT EXISTS ixPublishPictureSource ON tPublishPicture(source);
CREATE TRIGGER IF NOT EXISTS trOwnShopDelete AFTER DELETE ON tOwnShop BEGIN
  DELETE FROM tPublishPicture WHERE PubID IN (SELECT PubID FROM tPublication WHERE ShopID = old.ShopID);
  DELETE FROM tPublication WHERE ShopID = old.ShopID;
END;
)SQL";

}  // namespace

bool IsOtherProgramsDatabase(SQLite::Database& db) {
  if (db.execAndGet("PRAGMA user_version").getInt() != 0) return false;
  // Table names are compared as SQLite does, whatever their case.
  SQLite::Statement tables(
      db,
      "SELECT count(*), total(lower(name) IN ('titem','timginfo','tdescimg','tappkeyinfo',"
      "'tsetsys')) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' "
      "ESCAPE '\\'");
  tables.executeStep();
  return tables.getColumn(0).getInt() > 0 && tables.getColumn(1).getDouble() == 0;
}

void EnsureSchema(TConnection& connection) {
  SQLite::Database& db = connection.Db();
  int version = db.execAndGet("PRAGMA user_version").getInt();
  if (version >= kSchemaVersion) return;
  SQLite::Transaction tx(db);
  if (version < 1) db.exec(kSchemaV1);
  if (version < 2) db.exec(kSchemaV2);
  if (version < 3) db.exec(kSchemaV3);
  if (version < 4) db.exec(kSchemaV4);
  if (version < 5) db.exec(kSchemaV5);
  db.exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
  tx.commit();
}

}  // namespace vistrel
