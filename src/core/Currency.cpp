/*
 * Fixed-point money in ten-thousandths: it converts to and from double, parses decimal text
 * exactly with rounding at the fifth decimal, and prints four decimals or the shortest form.
 */
#include "core/Currency.h"

#include <cmath>
#include <cstdio>

namespace vistrel {

TCurrency TCurrency::FromDouble(double value) {
  // llround rounds halves away from zero.
  return TCurrency{static_cast<int64_t>(std::llround(value * kScale))};
}

bool TCurrency::TryParse(const std::string& text, TCurrency& out) {
  size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t whole = 0, frac = 0;
  int fracDigits = 0, digits = 0;
  bool roundUp = false;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // Rejects the next digit once the whole part would pass INT64_MAX / kScale.
    if (whole > (INT64_MAX / kScale - 9) / 10) return false;
    whole = whole * 10 + (text[i] - '0');
  }
  if (i < n && text[i] == '.') {
    for (++i; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
      if (fracDigits < 4) {
        frac = frac * 10 + (text[i] - '0');
        ++fracDigits;
      } else if (fracDigits == 4) {
        // "1.23456" keeps 2345 and rounds up on the 6, giving 12346 units; digits after the fifth
        // are ignored.
        roundUp = text[i] >= '5';  // half away from zero, as a fixed-point conversion does
        ++fracDigits;
      }
    }
  }
  // Text with no digits at all, such as "." or "-", fails; "12." and ".5" pass.
  if (i != n || digits == 0) return false;
  while (fracDigits < 4) {
    frac *= 10;
    ++fracDigits;
  }
  int64_t units = whole * kScale + frac + (roundUp ? 1 : 0);
  out.Units = negative ? -units : units;
  return true;
}

std::string TCurrency::ToFixed4() const {
  // Unsigned, so that the most negative amount has a magnitude too.
  uint64_t a = Units < 0 ? 0 - static_cast<uint64_t>(Units) : static_cast<uint64_t>(Units);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s%llu.%04llu", Units < 0 ? "-" : "",
                static_cast<unsigned long long>(a / kScale),
                static_cast<unsigned long long>(a % kScale));
  return buf;
}

std::string TCurrency::ToString() const {
  std::string s = ToFixed4();
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace vistrel
