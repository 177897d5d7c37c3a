#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

class TdmData;

// One row of tAppKeyInfo as the key list shows it; the secret is never part of it.
struct TAppKeyRow {
  int32_t apiId = 0;
  std::string appkey;
  std::string nick;
  int32_t Priority = 0;
  bool IsOk = false;
  std::string LastDate;
  int32_t UseCount = 0;
  int32_t ErrCount = 0;
};

// The user's management of the key table, for every front end; main thread only. Operations
// that can fail answer false (or -1) and put the reason in `error` when one is given.

// A new key's values before anything is typed: priority 0, no uses, no errors, usable, dated
// today.
TAppKeyRow NewAppKeyRow();

// The first input that holds only blanks: the identifier is checked before the secret.
enum class TAppKeyInput { Complete, NoAppKey, NoAppSecret };
TAppKeyInput CheckAppKeyFields(const std::string& appkey, const std::string& appsecret);
// The warning for missing input ("请输入接口ID！", "请输入淘宝密钥！"), or empty when both the
// identifier and the secret hold more than blanks.
std::string CheckAppKeyInput(const std::string& appkey, const std::string& appsecret);

// Adds the key of `row` (identifier and nick trimmed, the other fields as given) with
// `appsecret`, which is stored only enciphered. On success `row` holds what was stored, its
// apiId included. Fails with the warning of CheckAppKeyInput, or a database failure.
bool AddAppKey(TdmData& data, TAppKeyRow& row, const std::string& appsecret,
               std::string* error = nullptr);
// A new key of NewAppKeyRow() with the given identifier, nick and priority.
bool AddAppKey(TdmData& data, const std::string& appkey, const std::string& nick,
               const std::string& appsecret, int32_t priority, std::string* error = nullptr);

// The key of `apiId`, and its stored (enciphered) secret in `enciphered` when one is given.
// False when there is no such key or on a database error.
bool FindAppKey(TdmData& data, int32_t apiId, TAppKeyRow& row, std::string* enciphered = nullptr,
                std::string* error = nullptr);

// Stores the nick (trimmed), priority and usable flag of `row` into the key of `row.apiId`;
// the identifier, the secret, the date and the counters stay. False when the key is gone.
bool ChangeAppKey(TdmData& data, const TAppKeyRow& row, std::string* error = nullptr);

// Every key in table order; false on a database error.
bool ListAppKeys(TdmData& data, std::vector<TAppKeyRow>& rows, std::string* error = nullptr);

// Deletes the rows of `appkey` (a key added twice goes as a whole); answers how many, or -1
// on a database error.
int DeleteAppKey(TdmData& data, const std::string& appkey, std::string* error = nullptr);

// Makes every key usable with no uses and no errors; dates and priorities stay.
bool ResetAppKeyCounters(TdmData& data, std::string* error = nullptr);

}  // namespace vistrel
