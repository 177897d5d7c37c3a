#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "SimText.h"

namespace vistrel::marketsim {

// MD5 of the bytes as 32 upper-case hexadecimal digits.
std::string Md5UpperHex(std::string_view bytes);

// The 16 raw bytes of the MD5 of the bytes.
std::string Md5Raw(std::string_view bytes);
// Standard base64 with padding.
std::string Base64(std::string_view bytes);

// The platform's rule: every parameter except "sign" and those with empty values, sorted by
// name, written name then value with nothing between, the secret before and after, MD5 of the
// UTF-8 bytes, upper-case hexadecimal.
std::string SignParams(const TParamList& params, std::string_view secret);

// "yyyy-MM-dd HH:mm:ss" read as Beijing time (GMT+8); seconds since the epoch, or nothing when
// the text is not exactly of that form or names no real date.
std::optional<int64_t> ParseBeijingTime(std::string_view text);
std::string FormatBeijingTime(int64_t epochSeconds);
int64_t EpochSecondsNow();

}  // namespace vistrel::marketsim
