#pragma once
#include <cstdint>
#include <string>

#include "api/AppKey.h"

namespace vistrel {

class TdmData;

// Selection and counting of API keys over tAppKeyInfo; main thread only. `today` is the local
// date as "yyyy-MM-dd" (AppKeyToday() outside tests).

// Loads the best usable key into `key` (its secret deciphered) and starts the key's day when
// it was last used on an earlier one. False, with a log line, when no key is usable; false
// without one on a database error.
bool GetAppKeyInfo(TdmData& data, TAppKey& key, const std::string& today);

// Why no key would be usable today, for the seller ("没有可用的淘宝接口密钥，请先在“淘宝接口设置”
// 中添加密钥。" when there is none, another text when every key rests for the day); empty when
// GetAppKeyInfo would find one. Only reads: no log line, no key's day started.
std::string UsableAppKeyProblem(TdmData& data, const std::string& today);

// UseCount > 0 counts uses (a new day starts them afresh); otherwise adds ErrCount errors and
// rests the key for the day once its errors pass `maxErr`. Database errors are swallowed.
void SaveAppUseCount(TdmData& data, int32_t ID, int32_t UseCount, int32_t ErrCount, int maxErr,
                     const std::string& today);

// Goes up with every write of a key's counters or day by the two functions above (in this
// process), so a view of the counters can tell cheaply when to read them again.
uint64_t AppKeyCountersVersion();

// The local date now, "yyyy-MM-dd".
std::string AppKeyToday();

}  // namespace vistrel
