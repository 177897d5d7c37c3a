/*
 * Tests the value types: StrToDateTimeYmd strictly parsing year-month-day text into TDateTime,
 * TDateTime's day-count value, and TCurrency. TCurrency holds money as whole ten-thousandths in
 * Units and parses, rounds and prints them exactly.
 */
#include <gtest/gtest.h>

#include "core/Currency.h"
#include "core/DateTime.h"

using namespace vistrel;

struct DateCase {
  const char* text;
  const char* expected;  // ToString of the result; empty for "no date"
  friend std::ostream& operator<<(std::ostream& o, const DateCase& c) { return o << '"' << c.text << '"'; }
};

class StrToDateTimeYmdTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(StrToDateTimeYmdTest, Parses) {
  EXPECT_EQ(StrToDateTimeYmd(GetParam().text).ToString(), GetParam().expected);
}

// Spaces around the text and single-digit parts are accepted; an impossible date or time, another
// separator, trailing text or no text gives the empty "no date".
INSTANTIATE_TEST_SUITE_P(
    Cases, StrToDateTimeYmdTest,
    ::testing::Values(DateCase{"2013-05-21 10:20:30", "2013-05-21 10:20:30"},
                      DateCase{"2013-05-21", "2013-05-21 00:00:00"},
                      DateCase{" 2013-5-2 1:02:03 ", "2013-05-02 01:02:03"},
                      DateCase{"2024-02-29 23:59:59", "2024-02-29 23:59:59"},
                      DateCase{"2023-02-29 00:00:00", ""}, DateCase{"2013-13-01", ""},
                      DateCase{"2013-05-21 25:00:00", ""}, DateCase{"2013/05/21", ""},
                      DateCase{"2013-05-21x", ""}, DateCase{"", ""}, DateCase{"abc", ""}));

TEST(DateTime, DifferenceIsInDays) {
  TDateTime a = TDateTime::FromParts(2020, 1, 1, 0, 0, 0);
  TDateTime b = TDateTime::FromParts(2020, 1, 8, 12, 0, 0);
  // Value counts days, so seven days and twelve hours differ by 7.5, and 1899-12-30 is day 0.
  EXPECT_DOUBLE_EQ(b.Value - a.Value, 7.5);
  EXPECT_EQ(TDateTime::FromParts(1899, 12, 30).Value, 0.0);
}

struct MoneyCase {
  const char* text;
  bool ok;
  long long units;
  const char* shortest;
  friend std::ostream& operator<<(std::ostream& o, const MoneyCase& c) { return o << '"' << c.text << '"'; }
};

class CurrencyParseTest : public ::testing::TestWithParam<MoneyCase> {};

TEST_P(CurrencyParseTest, ReadsExactly) {
  TCurrency c{-999};
  ASSERT_EQ(TCurrency::TryParse(GetParam().text, c), GetParam().ok);
  if (!GetParam().ok) return;
  EXPECT_EQ(c.Units, GetParam().units);
  EXPECT_EQ(c.ToString(), GetParam().shortest);
}

// Units are ten-thousandths: 99.50 is 995000, and 0.00005, half a unit, rounds up to 1. ToString
// drops trailing zeros.
INSTANTIATE_TEST_SUITE_P(Cases, CurrencyParseTest,
                         ::testing::Values(MoneyCase{"99.50", true, 995000, "99.5"},
                                           MoneyCase{"10", true, 100000, "10"},
                                           MoneyCase{"12.50", true, 125000, "12.5"},
                                           MoneyCase{"0.0001", true, 1, "0.0001"},
                                           MoneyCase{"0.00005", true, 1, "0.0001"},
                                           MoneyCase{"-3.2", true, -32000, "-3.2"},
                                           MoneyCase{" 7 ", true, 70000, "7"},
                                           MoneyCase{"", false, 0, ""},
                                           MoneyCase{"1.2.3", false, 0, ""},
                                           MoneyCase{"abc", false, 0, ""}));

TEST(Currency, FixedFourDecimals) {
  TCurrency c;
  ASSERT_TRUE(TCurrency::TryParse("99.50", c));
  EXPECT_EQ(c.ToFixed4(), "99.5000");
  // 99.5 is exact as a double, so it gives the same units as the text.
  EXPECT_EQ(TCurrency::FromDouble(99.5).Units, 995000);
  // The extremes print without overflow, and the minimum's magnitude is one unit larger than the
  // maximum's.
  EXPECT_EQ(TCurrency{INT64_MAX}.ToFixed4(), "922337203685477.5807");
  EXPECT_EQ(TCurrency{INT64_MIN}.ToFixed4(), "-922337203685477.5808");
}
