#pragma once
#include <cstdint>
#include <string>

namespace vistrel {

// A money amount with exactly four decimal places, held as ten-thousandths.
struct TCurrency {
  int64_t Units = 0;  // value * 10000

  static constexpr int64_t kScale = 10000;
  auto operator<=>(const TCurrency&) const = default;

  static TCurrency FromDouble(double value);
  double ToDouble() const { return static_cast<double>(Units) / kScale; }
  // Reads "99.50", "-3", "12." exactly; false when the text is not a decimal number.
  static bool TryParse(const std::string& text, TCurrency& out);
  // Shortest decimal form: 12.5, 10, 0.0001.
  std::string ToString() const;
  // Always four decimals: 99.5000.
  std::string ToFixed4() const;
};

}  // namespace vistrel
