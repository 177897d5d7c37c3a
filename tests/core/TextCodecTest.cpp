/*
 * Tests the UTF-8 helpers. IsValidUtf8 judges whole strings, and AppendUtf16Le converts them,
 * writing one replacement character per malformed piece. Utf8SequenceLength measures the first
 * sequence and the broken piece, and BytesToHex renders bytes for comparison.
 */
#include <gtest/gtest.h>

#include "core/CommonFuncs.h"
#include "core/TextCodec.h"

using namespace vistrel;

namespace {

// UTF-8 bytes, whether they are well-formed, and their UTF-16LE bytes (as hexadecimal) where a
// malformed piece (a lead byte with the continuation bytes that fit it) is one U+FFFD.
struct TUtf8Case {
  const char* Name;
  std::string Bytes;
  bool Valid;
  const char* Utf16Hex;
};

// Prints a case by its name, since its bytes may not be printable.
void PrintTo(const TUtf8Case& c, std::ostream* os) { *os << c.Name; }

class Utf8Test : public ::testing::TestWithParam<TUtf8Case> {};

TEST_P(Utf8Test, DecodesStrictly) {
  EXPECT_EQ(IsValidUtf8(GetParam().Bytes), GetParam().Valid);
  std::string utf16;
  // The output is compared as hexadecimal so that malformed results show up readably.
  AppendUtf16Le(utf16, GetParam().Bytes);
  EXPECT_EQ(BytesToHex(utf16), GetParam().Utf16Hex);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Test,
    ::testing::Values(
        TUtf8Case{"Ascii", "A\t", true, "41000900"},
        TUtf8Case{"Nul", std::string("a\0b", 3), true, "610000006200"},
        TUtf8Case{"TwoBytes", "\xC3\xA9", true, "E900"},
        TUtf8Case{"ThreeBytes", "中", true, "2D4E"},
        TUtf8Case{"FourBytesBecomeASurrogatePair", "\xF0\x9F\x98\x80", true, "3DD800DE"},
        TUtf8Case{"HighestCharacter", "\xF4\x8F\xBF\xBF", true, "FFDBFFDF"},
        TUtf8Case{"OverlongTwoBytes", "\xC0\xAF", false, "FDFFFDFF"},
        TUtf8Case{"OverlongThreeBytes", "\xE0\x80\xAF", false, "FDFFFDFFFDFF"},
        TUtf8Case{"Surrogate", "\xED\xA0\x80", false, "FDFFFDFFFDFF"},
        TUtf8Case{"PastTheLastCharacter", "\xF4\x90\x80\x80", false, "FDFFFDFFFDFFFDFF"},
        TUtf8Case{"NoLeadByte", "\x80\x41", false, "FDFF4100"},
        TUtf8Case{"TruncatedBeforeAscii", "\xE4\xB8\x41", false, "FDFF4100"},
        TUtf8Case{"TruncatedAtTheEnd", "A\xF0\x9F\x98", false, "4100FDFF"},
        TUtf8Case{"NeverALeadByte", "\xF5\x80", false, "FDFFFDFF"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(Utf8, SequenceLengthAndBrokenPiece) {
  // Starts at 9 so each check sees broken rewritten, even to 0 for empty input.
  size_t broken = 9;
  EXPECT_EQ(Utf8SequenceLength("", broken), 0u);
  EXPECT_EQ(broken, 0u);
  // Only the first character counts, so two characters of three bytes each give 3.
  EXPECT_EQ(Utf8SequenceLength("中文", broken), 3u);
  EXPECT_EQ(Utf8SequenceLength("\xE4\xB8", broken), 0u);
  EXPECT_EQ(broken, 2u);
  // An overlong form is broken at its lead byte alone, while a cut-off one is broken over all the
  // bytes it has.
  EXPECT_EQ(Utf8SequenceLength("\xE0\x80\x80", broken), 0u);
  EXPECT_EQ(broken, 1u);
}

TEST(BytesToHex, BothCasesAndEveryNibble) {
  const std::string bytes("\x00\x0F\xF0\xFF\x5A", 5);
  EXPECT_EQ(BytesToHex(bytes), "000FF0FF5A");
  // Upper case is the default.
  EXPECT_EQ(BytesToHex(bytes, THexCase::Lower), "000ff0ff5a");
  EXPECT_EQ(BytesToHex(""), "");
}

}  // namespace
