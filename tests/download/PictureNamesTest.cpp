/*
 * Checks how picture files are named. A description picture's name is the call's date as eight
 * digits, then the GUID, then a tail built from the address. An item picture's name is the folder,
 * the name and ".tbi". The cases below pin down how the tail is built, and one test checks that
 * each name from the worker class is fresh and carries today's date.
 */
#include <gtest/gtest.h>

#include "download/PictureNames.h"
#include "download/ThrItemLoad.h"

using namespace vistrel;

namespace {

// One address and the tail its name must end with; Name labels the generated test.
struct NameCase {
  const char* Name;
  const char* Url;
  const char* Tail;  // what follows the date and the GUID name
};

// gtest calls this to print a failing parameter, so it shows the case name and not the struct's
// bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.Name; }

const NameCase kNames[] = {
    {"Jpg", "http://img01.taobaocdn.com/imgextra/i1/T2abc.jpg", ".jpg"},
    {"JpegKeepsNoDot", "http://img01.taobaocdn.com/imgextra/i1/T2abc.jpeg", "jpeg"},
    {"NoEnding", "http://t.cn/h7Qx", "h7Qx"},
    {"FourCharacters", "abcd", ".jpg"},
    {"ThreeCharacters", "a.g", ".jpg"},
    {"Empty", "", ".jpg"},
    {"FiveCharacters", "abcde", "bcde"},
    {"QueryString", "http://x.cn/c.gif?t=1", "_t=1"},
    {"SlashesCannotLeaveTheFolder", "http://x.cn/a?p=/../", "_.._"},
    {"WindowsReserved", "http://x.cn/a<>|\"", "____"},
    {"BackslashColonStar", "http://x.cn/\\:*?", "____"},
    {"ChineseCharactersWhole", "http://x.cn/图片图片", "图片图片"},
    {"ShortChineseAddress", "图片图片", ".jpg"},
};

class DescImageNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DescImageNameTest, NameIsDateGuidAndSafeTail) {
  const std::string guid = "0123456789abcdef0123456789abcdef";
  // Only the date part of 23:59:59 on 2024-03-09 shows, as "20240309".
  const std::string name =
      DescImageFileName(GetParam().Url, TDateTime::FromParts(2024, 3, 9, 23, 59, 59), guid);
  EXPECT_EQ(name, "20240309" + guid + GetParam().Tail);
}

INSTANTIATE_TEST_SUITE_P(Addresses, DescImageNameTest, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(DescImageName, NulInTheAddressBecomesUnderscore) {
  // The length of 13 keeps the embedded NUL, which a C string would end at; the tail "ab\0c"
  // becomes "ab_c".
  EXPECT_EQ(SafeAddressTail(std::string("http://x/ab\0c", 13)), "ab_c");
}

TEST(DescImageName, EachNameIsFreshAndDatedToday) {
  std::string a = tThrItemLoad::GetDescImageFileName("http://x.cn/a.png");
  std::string b = tThrItemLoad::GetDescImageFileName("http://x.cn/a.png");
  EXPECT_NE(a, b);
  // 8 date digits, a 32-character GUID and ".png", so 44; the two names differ because each call
  // takes a new GUID.
  ASSERT_EQ(a.size(), 8u + 32u + 4u);
  int y, mo, d, h, mi, s;
  TDateTime::Now().Decode(y, mo, d, h, mi, s);
  char today[16];
  std::snprintf(today, sizeof today, "%04d%02d%02d", y, mo, d);
  EXPECT_EQ(a.substr(0, 8), today);
  EXPECT_EQ(a.substr(40), ".png");
}

TEST(ItemImageName, FolderNameAndTbi) {
  // The folder is used as given, trailing slash included, and only ".tbi" is appended.
  EXPECT_EQ(ItemImageFileName("/p/宝贝图片/", "abc"), "/p/宝贝图片/abc.tbi");
}

}  // namespace
