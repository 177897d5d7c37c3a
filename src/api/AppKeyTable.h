#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

class TdmData;
class TQuery;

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

// The user's management of the key table; main thread only.

// A new row's values before anything is typed: priority 0, no uses, no errors, usable, dated
// `today` ("yyyy-MM-dd"). The query must be in insert state.
void SetNewAppKeyDefaults(TQuery& query, const std::string& today);

// The warning for missing input ("请输入接口ID！", "请输入淘宝密钥！"), or empty when both the
// identifier and the secret hold more than blanks.
std::string CheckAppKeyInput(const std::string& appkey, const std::string& appsecret);

// Adds a key; the secret is stored only enciphered. False with the reason in `error` (the
// warning of CheckAppKeyInput, or a database failure).
bool AddAppKey(TdmData& data, const std::string& appkey, const std::string& nick,
               const std::string& appsecret, int32_t priority, std::string* error = nullptr);

// Every key in table order; false on a database error.
bool ListAppKeys(TdmData& data, std::vector<TAppKeyRow>& rows);

// Deletes the rows of `appkey`; answers how many, or -1 on a database error.
int DeleteAppKey(TdmData& data, const std::string& appkey);

// Makes every key usable with no uses and no errors; dates and priorities stay.
bool ResetAppKeyCounters(TdmData& data);

}  // namespace vistrel
