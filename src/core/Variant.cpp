/*
 * Converts the held value by testing each alternative in turn: numbers convert to each other,
 * reals round to the nearest integer, text is parsed from its start, and NULL falls through to 0
 * or empty text.
 */
#include "core/Variant.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vistrel {

int64_t TVariant::AsInt64() const {
  if (auto* i = std::get_if<int64_t>(&FValue)) return *i;
  if (auto* d = std::get_if<double>(&FValue)) return static_cast<int64_t>(std::llround(*d));
  // strtoll stops at the first non-digit: "42abc" gives 42, "abc" gives 0.
  if (auto* s = std::get_if<std::string>(&FValue)) return std::strtoll(s->c_str(), nullptr, 10);
  return 0;
}

double TVariant::AsDouble() const {
  if (auto* i = std::get_if<int64_t>(&FValue)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&FValue)) return *d;
  if (auto* s = std::get_if<std::string>(&FValue)) return std::strtod(s->c_str(), nullptr);
  return 0.0;
}

std::string TVariant::AsString() const {
  if (auto* s = std::get_if<std::string>(&FValue)) return *s;
  if (auto* i = std::get_if<int64_t>(&FValue)) return std::to_string(*i);
  if (auto* d = std::get_if<double>(&FValue)) {
    char buf[64];
    // Fifteen significant digits with trailing zeros dropped: 2.50 gives "2.5".
    std::snprintf(buf, sizeof buf, "%.15g", *d);
    return buf;
  }
  return {};
}

}  // namespace vistrel
