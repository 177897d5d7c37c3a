#pragma once
#include <string>

namespace vistrel {

// A point in time as days since 1899-12-30 with the time as the fraction, so that the
// difference of two values is a number of days; 0 is the "no date" value.
struct TDateTime {
  double Value = 0.0;

  bool IsZero() const { return Value == 0.0; }
  auto operator<=>(const TDateTime&) const = default;

  static TDateTime Now();
  static TDateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                             int second = 0);
  // Now in Beijing time (GMT+8), whatever the machine's zone.
  static TDateTime NowBeijing();

  // Fields of the value: year, month, day, hour, minute, second.
  void Decode(int& year, int& month, int& day, int& hour, int& minute, int& second) const;
  // "yyyy-MM-dd HH:mm:ss", or empty for the zero value.
  std::string ToString() const;
  std::string DateString() const;  // "yyyy-MM-dd"
  std::string TimeString() const;  // "HH:mm:ss"
};

// "yyyy-mm-dd" optionally followed by a blank and "hh:nn:ss"; the zero value when it does not
// parse (blanks around the text are allowed).
TDateTime StrToDateTimeYmd(const std::string& text);

}  // namespace vistrel
