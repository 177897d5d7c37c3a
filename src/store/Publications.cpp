/*
 * Records each copy of a stored item in an own shop in tPublication, and the pictures sent for it
 * in tPublishPicture, through the data module's SQLite connection. A caller finds the latest copy
 * with Latest, starts one with Create and advances its step and state with Update. It records
 * pictures with AddPicture and reads them back with Pictures, and ShopDescPicture finds a
 * description picture already sent for any copy in the same shop. Each method clears FLastError
 * first, so LastError describes the latest call only.
 */
#include "store/Publications.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include "core/DateTime.h"
#include "core/dmData.h"

namespace vistrel {

// The highest PubID for the pair is taken as the latest copy; state and step are cast from the
// stored integers as they are.
int TPublicationStore::Latest(const std::string& num_iid, int32_t shopId, TPublication& pub) {
  FLastError.clear();
  try {
    SQLite::Statement q(FData.conData.Db(),
                        "SELECT * FROM tPublication WHERE num_iid=? AND ShopID=? "
                        "ORDER BY PubID DESC LIMIT 1");
    q.bind(1, num_iid);
    q.bind(2, shopId);
    if (!q.executeStep()) return 0;
    pub.PubID = q.getColumn("PubID").getInt64();
    pub.num_iid = q.getColumn("num_iid").getString();
    pub.ShopID = q.getColumn("ShopID").getInt();
    pub.new_iid = q.getColumn("new_iid").getString();
    pub.State = static_cast<TPubState>(q.getColumn("state").getInt());
    pub.Step = static_cast<TPubStep>(q.getColumn("step").getInt());
    pub.StepTime = q.getColumn("StepTime").getString();
    pub.LastError = q.getColumn("LastError").getString();
    return 1;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return -1;
  }
}

bool TPublicationStore::Create(TPublication& pub) {
  FLastError.clear();
  try {
    SQLite::Database& db = FData.conData.Db();
    SQLite::Statement q(db,
                        "INSERT INTO tPublication(num_iid,ShopID,new_iid,state,step,StepTime,"
                        "LastError) VALUES(?,?,?,?,?,?,?)");
    // StepTime is stamped before binding so the caller's struct and the new row hold the same
    // time.
    pub.StepTime = TDateTime::Now().ToString();
    q.bind(1, pub.num_iid);
    q.bind(2, pub.ShopID);
    q.bind(3, pub.new_iid);
    q.bind(4, static_cast<int>(pub.State));
    q.bind(5, static_cast<int>(pub.Step));
    q.bind(6, pub.StepTime);
    q.bind(7, pub.LastError);
    q.exec();
    // The new row's id comes from the connection's last inserted rowid, read straight after the
    // insert.
    pub.PubID = db.getLastInsertRowid();
    return true;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return false;
  }
}

bool TPublicationStore::Update(TPublication& pub) {
  FLastError.clear();
  try {
    SQLite::Statement q(FData.conData.Db(),
                        "UPDATE tPublication SET new_iid=?, state=?, step=?, StepTime=?, "
                        "LastError=? WHERE PubID=?");
    pub.StepTime = TDateTime::Now().ToString();
    q.bind(1, pub.new_iid);
    q.bind(2, static_cast<int>(pub.State));
    q.bind(3, static_cast<int>(pub.Step));
    q.bind(4, pub.StepTime);
    q.bind(5, pub.LastError);
    q.bind(6, static_cast<int64_t>(pub.PubID));
    // exec counts changed rows; zero means no row has this PubID any more, which is reported as
    // its own error rather than as success.
    if (q.exec() == 1) return true;
    FLastError = "发布记录已不存在";
    return false;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return false;
  }
}

bool TPublicationStore::Pictures(int64_t pubId, TPubPicture kind,
                                 std::map<std::string, std::string>& rows) {
  FLastError.clear();
  rows.clear();
  try {
    // Rows with the same source collapse into one map entry, the last one read winning.
    SQLite::Statement q(FData.conData.Db(),
                        "SELECT source, path FROM tPublishPicture WHERE PubID=? AND kind=?");
    q.bind(1, static_cast<int64_t>(pubId));
    q.bind(2, static_cast<int>(kind));
    while (q.executeStep()) rows[q.getColumn(0).getString()] = q.getColumn(1).getString();
    return true;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return false;
  }
}

bool TPublicationStore::AddPicture(int64_t pubId, TPubPicture kind, const std::string& source,
                                   const std::string& path) {
  FLastError.clear();
  try {
    // INSERT OR REPLACE makes a row that clashes with one of the table's unique constraints
    // overwrite the stored one instead of failing.
    SQLite::Statement q(FData.conData.Db(),
                        "INSERT OR REPLACE INTO tPublishPicture(PubID,kind,source,path) "
                        "VALUES(?,?,?,?)");
    q.bind(1, static_cast<int64_t>(pubId));
    q.bind(2, static_cast<int>(kind));
    q.bind(3, source);
    q.bind(4, path);
    q.exec();
    return true;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return false;
  }
}

int TPublicationStore::ShopDescPicture(int32_t shopId, const std::string& source,
                                       std::string& path) {
  FLastError.clear();
  path.clear();
  try {
    // The join limits the search to copies in shopId's shop, and the empty-path test skips rows
    // stored without a path, as AddPicture's default gives; LIMIT 1 takes whichever match SQLite
    // yields first.
    SQLite::Statement q(FData.conData.Db(),
                        "SELECT p.path FROM tPublishPicture p JOIN tPublication u ON u.PubID=p.PubID "
                        "WHERE p.source=? AND p.kind=? AND u.ShopID=? AND p.path<>'' LIMIT 1");
    q.bind(1, source);
    q.bind(2, static_cast<int>(TPubPicture::Desc));
    q.bind(3, shopId);
    if (!q.executeStep()) return 0;
    path = q.getColumn(0).getString();
    return 1;
  } catch (const std::exception& e) {
    FLastError = e.what();
    return -1;
  }
}

}  // namespace vistrel
