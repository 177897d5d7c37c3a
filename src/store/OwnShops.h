#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

class TdmData;

// One of the seller's own shops, authorized for publishing: the shop (nick, user id), the API
// key the session was given for, the session, when it expires ("yyyy-MM-dd HH:mm:ss", empty
// when not known) and when it was added.
struct TOwnShop {
  int32_t ShopID = 0;
  std::string nick;
  std::string user_id;
  std::string appkey;
  std::string session;  // in clear in memory only; the table holds it enciphered
  std::string expires;
  std::string added;
};

// The table of own shops (tOwnShop); main thread only. No operation raises: a failure answers
// false (or -1) with the reason in `error`.

// Stores `shop` under its user id: a new row, or the shop's row with the new nick, key, session
// and expiry (re-authorization). `shop.ShopID` and `shop.added` get the row's values.
bool SaveOwnShop(TdmData& data, TOwnShop& shop, std::string* error = nullptr);
// Every shop in the order added; sessions are left empty unless `withSessions`.
bool ListOwnShops(TdmData& data, std::vector<TOwnShop>& shops, bool withSessions = false,
                  std::string* error = nullptr);
// The shop of `nick` with its session: 1 found, 0 none, -1 a database failure.
int FindOwnShop(TdmData& data, const std::string& nick, TOwnShop& shop,
                std::string* error = nullptr);
// Removes the shop of `nick` and what was recorded of publishing into it: 1 removed, 0 none, -1
// a database failure.
int RemoveOwnShop(TdmData& data, const std::string& nick, std::string* error = nullptr);

// Whether `expires` lies before `now` (both "yyyy-MM-dd HH:mm:ss"); an unknown expiry is not past.
bool ShopSessionExpired(const TOwnShop& shop, const std::string& now);

}  // namespace vistrel
