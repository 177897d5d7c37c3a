/*
 * Checks that GetDescImageList appends every non-empty img src of an HTML text to a list, in
 * document order with repeats.
 */
#include <gtest/gtest.h>

#include "html/DescImageList.h"

using namespace vistrel;

namespace {

TEST(GetDescImageList, EveryImgSourceInOrderWithRepeats) {
  std::vector<std::string> list{"kept"};
  const std::string html =
      "<p><img src=' http://a/1.jpg '><IMG SRC=\"http://a/2.gif\"></p>"
      "<img><img src=''><table><tr><td><img src=\"http://a/1.jpg\"></td></tr></table>"
      "<textarea>&lt;img src=\"http://escaped/in/textarea.jpg\"&gt;</textarea>";
  // The return value is the list's size after appending, not the number added: one kept entry plus
  // three found sources gives 4. The surrounding spaces are trimmed, upper-case IMG SRC matches, a
  // missing or empty src is skipped, and escaped text inside the textarea is not counted.
  EXPECT_EQ(GetDescImageList(html, list), 4);
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "http://a/1.jpg", "http://a/2.gif",
                                            "http://a/1.jpg"}));
  std::vector<std::string> none;
  EXPECT_EQ(GetDescImageList("<p>没有图片</p>", none), 0);
}

}  // namespace
