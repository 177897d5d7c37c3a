/*
 * Stores the seller's own shops in tOwnShop with SQLite statements on the data module's
 * connection. SaveOwnShop enciphers the session to hex before writing. ReadRow, shared by
 * ListOwnShops and FindOwnShop, deciphers it on the way out unless sessions are left out. Each
 * call catches exceptions, so a database error answers false or -1 with its text in the optional
 * error string.
 */
#include "store/OwnShops.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>

#include "core/DateTime.h"
#include "core/SecretCipher.h"
#include "core/dmData.h"

namespace vistrel {
namespace {

std::string Deciphered(const std::string& hex) {
  std::string plain = DecryptHexStr(hex);
  // The cipher's zero fill comes back with the text; a session never holds a zero byte.
  plain.erase(std::min(plain.find('\0'), plain.size()));
  return plain;
}

void ReadRow(SQLite::Statement& q, TOwnShop& shop, bool withSession) {
  shop.ShopID = q.getColumn("ShopID").getInt();
  shop.nick = q.getColumn("nick").getString();
  shop.user_id = q.getColumn("user_id").getString();
  shop.appkey = q.getColumn("appkey").getString();
  // Without withSession the stored cipher text is not deciphered at all and session stays empty.
  shop.session = withSession ? Deciphered(q.getColumn("sessionkey").getString()) : std::string();
  shop.expires = q.getColumn("expires").getString();
  shop.added = q.getColumn("added").getString();
}

void Fail(std::string* error, const std::exception& e) {
  if (error) *error = e.what();
}

}  // namespace

bool SaveOwnShop(TdmData& data, TOwnShop& shop, std::string* error) {
  try {
    const std::string enciphered = EncryptStrHex(shop.session);
    // An empty cipher text for a non-empty session means encryption failed, so nothing is written.
    if (enciphered.empty() && !shop.session.empty()) {
      if (error) *error = "授权码无法加密保存";
      return false;
    }
    SQLite::Database& db = data.conData.Db();
    // On a user_id conflict the row keeps its ShopID and added, so both are read back afterwards
    // instead of being taken from the insert.
    SQLite::Statement q(db,
                        "INSERT INTO tOwnShop(nick,user_id,appkey,sessionkey,expires,added) "
                        "VALUES(?,?,?,?,?,?) ON CONFLICT(user_id) DO UPDATE SET "
                        "nick=excluded.nick, appkey=excluded.appkey, "
                        "sessionkey=excluded.sessionkey, expires=excluded.expires");
    q.bind(1, shop.nick);
    q.bind(2, shop.user_id);
    q.bind(3, shop.appkey);
    q.bind(4, enciphered);
    q.bind(5, shop.expires);
    q.bind(6, TDateTime::Now().ToString());
    q.exec();
    SQLite::Statement back(db, "SELECT ShopID, added FROM tOwnShop WHERE user_id=?");
    back.bind(1, shop.user_id);
    if (!back.executeStep()) {
      if (error) *error = "店铺未能保存";
      return false;
    }
    shop.ShopID = back.getColumn(0).getInt();
    shop.added = back.getColumn(1).getString();
    return true;
  } catch (const std::exception& e) {
    Fail(error, e);
    return false;
  }
}

bool ListOwnShops(TdmData& data, std::vector<TOwnShop>& shops, bool withSessions,
                  std::string* error) {
  shops.clear();
  try {
    SQLite::Statement q(data.conData.Db(), "SELECT * FROM tOwnShop ORDER BY ShopID");
    while (q.executeStep()) ReadRow(q, shops.emplace_back(), withSessions);
    return true;
  } catch (const std::exception& e) {
    Fail(error, e);
    return false;
  }
}

int FindOwnShop(TdmData& data, const std::string& nick, TOwnShop& shop, std::string* error) {
  try {
    SQLite::Statement q(data.conData.Db(), "SELECT * FROM tOwnShop WHERE nick=?");
    q.bind(1, nick);
    if (!q.executeStep()) return 0;
    ReadRow(q, shop, true);
    return 1;
  } catch (const std::exception& e) {
    Fail(error, e);
    return -1;
  }
}

int RemoveOwnShop(TdmData& data, const std::string& nick, std::string* error) {
  try {
    SQLite::Statement q(data.conData.Db(), "DELETE FROM tOwnShop WHERE nick=?");
    q.bind(1, nick);
    // exec answers the number of rows deleted, so any count above zero means a row had this nick.
    return q.exec() > 0 ? 1 : 0;
  } catch (const std::exception& e) {
    Fail(error, e);
    return -1;
  }
}

bool ShopSessionExpired(const TOwnShop& shop, const std::string& now) {
  // Every field of the timestamp has a fixed width, so comparing the strings character by
  // character compares the moments, year first.
  return !shop.expires.empty() && shop.expires < now;
}

}  // namespace vistrel
