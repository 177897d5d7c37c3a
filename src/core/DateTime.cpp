/*
 * Converts between a day-count double, whose fraction is the time of day, and calendar fields or
 * text, using std::chrono civil dates and a 25569-day offset to the Unix epoch. FromParts and
 * Decode are the two conversions the rest build on: the clock readers and the parser end in
 * FromParts, and the formatters start from Decode.
 */
#include "core/DateTime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vistrel {
namespace {

// Days from 1899-12-30 to 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;
constexpr double kSecondsPerDay = 86400.0;

// Unix time 0 gives exactly 25569.0, and each further 43200 seconds adds 0.5.
TDateTime FromUnixSeconds(double seconds) {
  return TDateTime{kUnixEpochDays + seconds / kSecondsPerDay};
}

// year_month_day::ok() catches what the field ranges miss, such as day 31 of a 30-day month or
// February 29 outside leap years.
bool ValidParts(int y, int mo, int d, int h, int mi, int s) {
  if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
      s < 0 || s > 59)
    return false;
  using namespace std::chrono;
  return year_month_day{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}}
      .ok();
}

}  // namespace

TDateTime TDateTime::Now() {
  // Local wall-clock time, as the marketplace's Chinese desktop users see it.
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return FromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

TDateTime TDateTime::NowBeijing() {
  auto now = std::chrono::system_clock::now();
  double secs = std::chrono::duration<double>(now.time_since_epoch()).count();
  // Fractions of a second are dropped and eight hours are added to the UTC seconds, so the
  // machine's time zone plays no part.
  return FromUnixSeconds(std::floor(secs) + 8 * 3600);
}

TDateTime TDateTime::FromParts(int y, int mo, int d, int h, int mi, int s) {
  using namespace std::chrono;
  // Fields are not checked here; StrToDateTimeYmd runs ValidParts before calling.
  sys_days days =
      year_month_day{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  double unixDays = days.time_since_epoch().count();
  return TDateTime{kUnixEpochDays + unixDays + (h * 3600 + mi * 60 + s) / kSecondsPerDay};
}

void TDateTime::Decode(int& y, int& mo, int& d, int& h, int& mi, int& s) const {
  // Round to whole seconds first so that 23:59:59.9999 does not roll over oddly.
  long long totalSeconds = std::llround((Value - kUnixEpochDays) * kSecondsPerDay);
  // Floor division keeps negative times on the earlier day: totalSeconds -1 gives dayNumber -1 and
  // secOfDay 86399, which is 23:59:59 of the day before.
  long long dayNumber = totalSeconds >= 0 ? totalSeconds / 86400 : -((-totalSeconds + 86399) / 86400);
  long long secOfDay = totalSeconds - dayNumber * 86400;
  using namespace std::chrono;
  year_month_day ymd{sys_days{days{dayNumber}}};
  y = static_cast<int>(ymd.year());
  mo = static_cast<int>(static_cast<unsigned>(ymd.month()));
  d = static_cast<int>(static_cast<unsigned>(ymd.day()));
  h = static_cast<int>(secOfDay / 3600);
  mi = static_cast<int>(secOfDay % 3600 / 60);
  s = static_cast<int>(secOfDay % 60);
}

std::string TDateTime::ToString() const {
  if (IsZero()) return {};
  int y, mo, d, h, mi, s;
  Decode(y, mo, d, h, mi, s);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return buf;
}

std::string TDateTime::DateString() const {
  // There is no zero check as in ToString, so the zero value decodes to the epoch day itself.
  int y, mo, d, h, mi, s;
  Decode(y, mo, d, h, mi, s);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, mo, d);
  return buf;
}

std::string TDateTime::TimeString() const {
  int y, mo, d, h, mi, s;
  Decode(y, mo, d, h, mi, s);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, mi, s);
  return buf;
}

TDateTime StrToDateTimeYmd(const std::string& text) {
  // Only spaces and tabs are trimmed; an empty or all-blank text yields the zero value.
  size_t b = text.find_first_not_of(" \t");
  size_t e = text.find_last_not_of(" \t");
  if (b == std::string::npos) return {};
  std::string t = text.substr(b, e - b + 1);
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
  // %n stores how many characters the date used, and anything left after it must be a time.
  if (std::sscanf(t.c_str(), "%4d-%2d-%2d%n", &y, &mo, &d, &used) != 3) return {};
  if (static_cast<size_t>(used) != t.size()) {
    int used2 = 0;
    // The seconds are optional in the locale's short forms; accept hh:nn as well.
    if (std::sscanf(t.c_str() + used, " %2d:%2d:%2d%n", &h, &mi, &s, &used2) != 3) {
      s = 0;
      used2 = 0;
      if (std::sscanf(t.c_str() + used, " %2d:%2d%n", &h, &mi, &used2) != 2) return {};
    }
    // The time must end the text: a 10-character date plus " 14:07" gives used 10 and used2 6,
    // which matches a size of 16.
    if (static_cast<size_t>(used + used2) != t.size()) return {};
  }
  if (!ValidParts(y, mo, d, h, mi, s)) return {};
  return TDateTime::FromParts(y, mo, d, h, mi, s);
}

}  // namespace vistrel
