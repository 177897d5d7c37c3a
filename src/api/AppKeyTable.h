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

// The first input that is missing (holds only blanks), the identifier before the secret; then
// an identifier that is not of the platform's form (digits only).
enum class TAppKeyInput { Complete, NoAppKey, NoAppSecret, BadAppKey };
TAppKeyInput CheckAppKeyFields(const std::string& appkey, const std::string& appsecret);
// The warning for that input ("请输入接口ID！", "请输入淘宝密钥！", or the identifier's form), or
// empty when the input is complete.
std::string CheckAppKeyInput(const std::string& appkey, const std::string& appsecret);
// True when the identifier (blanks around it aside) is of the form the platform issues: digits.
bool IsAppKeyForm(const std::string& appkey);

// The warning for an identifier (blanks around it aside) that a row already holds, naming that
// row by its place in the list and its nick; empty when no row holds it. A database failure
// gives a warning too, as the key cannot be added then.
std::string AppKeyTakenWarning(TdmData& data, const std::string& appkey);

// Adds the key of `row` (identifier and nick trimmed, the other fields as given) with
// `appsecret`, which is stored only enciphered. On success `row` holds what was stored, its
// apiId included. Fails with the warning of CheckAppKeyInput or AppKeyTakenWarning, or a
// database failure.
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

// Deletes exactly the key of `apiId` (a store from before keys were unique may hold an
// identifier in more than one row). False when the key is gone or on a database error.
bool DeleteAppKey(TdmData& data, int32_t apiId, std::string* error = nullptr);

// Makes every key usable with no uses and no errors; dates and priorities stay.
bool ResetAppKeyCounters(TdmData& data, std::string* error = nullptr);

}  // namespace vistrel
