/*
 * Keeps parameters as name/value lines in the order they were first set. Names compare exactly,
 * with letter case counted. SetValue either replaces a line, removes it or appends one, so each
 * name appears at most once. Sort then reorders whole lines, ignoring letter case.
 */
#include "api/ParamList.h"

#include <algorithm>
#include <cctype>

namespace vistrel {
namespace {

// Lowers each byte before comparing, so "Abc" and "abc" are equal and neither is less. A text that
// is a prefix of another is less.
bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // The cast to unsigned char keeps tolower defined for bytes above 127.
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

void TParamList::SetValue(const std::string& name, const std::string& value) {
  auto it = std::find_if(FLines.begin(), FLines.end(),
                         [&](const TLine& line) { return line.first == name; });
  // An empty value removes the line rather than storing it, so Has answers false afterwards.
  if (value.empty()) {
    if (it != FLines.end()) FLines.erase(it);
  } else if (it != FLines.end()) {
    it->second = value;
  } else {
    FLines.emplace_back(name, value);
  }
}

std::string TParamList::Value(const std::string& name) const {
  for (const auto& line : FLines)
    if (line.first == name) return line.second;
  return {};
}

bool TParamList::Has(const std::string& name) const {
  return std::any_of(FLines.begin(), FLines.end(),
                     [&](const TLine& line) { return line.first == name; });
}

void TParamList::Sort() {
  // A stable sort keeps lines that are equal when case is ignored, such as "a=1" and "A=1", in
  // their previous order.
  std::stable_sort(FLines.begin(), FLines.end(), [](const TLine& a, const TLine& b) {
    return LessNoCase(a.first + "=" + a.second, b.first + "=" + b.second);
  });
}

}  // namespace vistrel
