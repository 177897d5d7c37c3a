#pragma once
#include <string>
#include <utility>
#include <vector>

namespace vistrel {

// An ordered list of name=value parameter lines. Setting a name again replaces its line;
// setting it to an empty value removes it, so empty parameters are never sent.
class TParamList {
 public:
  using TLine = std::pair<std::string, std::string>;

  void Clear() { FLines.clear(); }
  void SetValue(const std::string& name, const std::string& value);
  // The value of `name`, or empty when there is no such line.
  std::string Value(const std::string& name) const;
  bool Has(const std::string& name) const;
  // Ascending order of whole "name=value" lines, letter case ignored.
  void Sort();

  int Count() const { return static_cast<int>(FLines.size()); }
  const std::vector<TLine>& Lines() const { return FLines; }

 private:
  std::vector<TLine> FLines;
};

}  // namespace vistrel
