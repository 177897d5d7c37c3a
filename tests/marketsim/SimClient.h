#pragma once
#include <httplib.h>
#include <rapidjson/document.h>

#include <map>
#include <optional>
#include <string>

namespace vistrel::test {

using TApiParams = std::map<std::string, std::string>;

// The system parameters of a call with `method` and app key, timestamp now (Beijing time).
TApiParams SystemParams(const std::string& method, const std::string& appKey);
// Adds "sign" computed with the secret.
TApiParams Signed(TApiParams params, const std::string& secret);
// A form body as the client writes one: A-Z a-z 0-9 * - . _ kept, space as "+", the rest %XX.
std::string FormBody(const TApiParams& params);
httplib::Result PostForm(int port, const std::string& body);
// Signs with the secret and posts; answers the reply parsed (a null document when not JSON).
rapidjson::Document CallApi(int port, TApiParams params, const std::string& secret);
// The "code" of an error_response, 0 when there is none.
int ErrorCode(const rapidjson::Value& reply);
rapidjson::Document ParseJson(const std::string& text);

// Inflates with zlib's window bits (31 gzip, 15 zlib, -15 raw); nothing when the data is broken.
std::optional<std::string> Inflate(const std::string& data, int windowBits);
// GBK bytes to UTF-8 (through iconv); nothing when they are not GBK.
std::optional<std::string> GbkToUtf8(const std::string& bytes);
std::string Utf8ToGbk(const std::string& text);

}  // namespace vistrel::test
