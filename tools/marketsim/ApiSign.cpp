/*
 * Hashing, encoding and time helpers for the market simulator's signed API: MD5 as upper-case hex
 * or as raw bytes through OpenSSL's EVP digest, padded base64, the parameter signature built on
 * Md5UpperHex, and conversion between "yyyy-MM-dd HH:mm:ss" Beijing text and epoch seconds. The
 * two time functions use days-from-civil arithmetic and its inverse, so formatting a parsed valid
 * time gives back the same text. No function keeps state.
 */
#include "ApiSign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>

namespace vistrel::marketsim {

namespace {

// Beijing time is UTC+8, which is 28800 seconds.
constexpr int64_t kBeijingOffset = 8 * 3600;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March so that the leap day falls at the end; January and February
  // belong to the year before. Example: 2000-03-01 gives era 5, yoe 0, doy 0, and 5*146097-719468
  // = 11017 days.
  y -= m <= 2;
  // Floor division, so years before 0 land in the correct 400-year era.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// Reads exactly count ASCII digits starting at pos; the caller keeps pos+count within the text. On
// a non-digit it returns false and leaves *value untouched.
bool Digits(std::string_view text, size_t pos, size_t count, int* value) {
  int v = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

}  // namespace

std::string Md5Raw(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // A failed digest gives an empty string rather than a partial result.
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(md), len);
}

std::string Base64(std::string_view bytes) {
  // Four characters per three input bytes, rounded up, plus room for the NUL that EVP_EncodeBlock
  // writes; 5 bytes give 9, the result n is 8, and the resize drops the NUL. Empty input gives "".
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return out;
}

std::string Md5UpperHex(std::string_view bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_md5(), nullptr) != 1) return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned i = 0; i < len; ++i) {
    // High nibble first, so byte 0x3A becomes "3A".
    hex += kHex[md[i] >> 4];
    hex += kHex[md[i] & 15];
  }
  return hex;
}

std::string SignParams(const TParamList& params, std::string_view secret) {
  std::vector<const std::pair<std::string, std::string>*> signed_;
  for (const auto& p : params)
    if (p.first != "sign" && !p.first.empty() && !p.second.empty()) signed_.push_back(&p);
  // stable_sort keeps repeated names in their input order. Example: {b=2, a=1, sign=x, c=""} with
  // secret S signs the text "Sa1b2S".
  std::stable_sort(signed_.begin(), signed_.end(),
                   [](const auto* a, const auto* b) { return a->first < b->first; });
  std::string text(secret);
  for (const auto* p : signed_) text += p->first + p->second;
  text += secret;
  return Md5UpperHex(text);
}

std::optional<int64_t> ParseBeijingTime(std::string_view text) {
  // The layout is checked first so that every Digits call below stays within the 19 bytes.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  int y, mo, d, h, mi, s;
  if (!Digits(text, 0, 4, &y) || !Digits(text, 5, 2, &mo) || !Digits(text, 8, 2, &d) ||
      !Digits(text, 11, 2, &h) || !Digits(text, 14, 2, &mi) || !Digits(text, 17, 2, &s))
    return std::nullopt;
  // February allows 29 here; the leap test below then rejects the 29th in a common year.
  static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (mo < 1 || mo > 12 || d < 1 || d > kDays[mo - 1] || (mo == 2 && d == 29 && !leap) || h > 23 ||
      mi > 59 || s > 59)
    return std::nullopt;
  // Subtracting the offset turns local time into UTC; "1970-01-01 00:00:00" gives -28800.
  return DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - kBeijingOffset;
}

std::string FormatBeijingTime(int64_t epochSeconds) {
  // Shifts to Beijing local time before splitting into days and seconds of the day.
  int64_t t = epochSeconds + kBeijingOffset;
  // Floor division keeps the seconds of the day in 0..86399 for times before the epoch: t = -1
  // gives day -1 and 86399 seconds, which is 23:59:59.
  int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
  int64_t secs = t - days * 86400;
  // Civil from days (inverse of DaysFromCivil).
  int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Year of the era, 0 to 399, allowing for the 4, 100 and 400-year leap cycles.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March as 0; January and February map back to 1 and 2 and move into the
  // next year below.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
  char buf[80];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(y),
                m, d, static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60));
  return buf;
}

int64_t EpochSecondsNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace vistrel::marketsim
