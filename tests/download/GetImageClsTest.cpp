#include <gtest/gtest.h>

#include <filesystem>

#include "download/GetImageCls.h"
#include "support/MarketSim.h"
#include "support/TempDir.h"

using namespace vistrel;

namespace {

TEST(GetDescImageList, EveryImgSourceInOrderWithRepeats) {
  std::vector<std::string> list{"kept"};
  const std::string html =
      "<p><img src=' http://a/1.jpg '><IMG SRC=\"http://a/2.gif\"></p>"
      "<img><img src=''><table><tr><td><img src=\"http://a/1.jpg\"></td></tr></table>"
      "<textarea>&lt;img src=\"http://escaped/in/textarea.jpg\"&gt;</textarea>";
  EXPECT_EQ(TGetImageCls::GetDescImageList(html, list), 4);
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "http://a/1.jpg", "http://a/2.gif",
                                            "http://a/1.jpg"}));
  std::vector<std::string> none;
  EXPECT_EQ(TGetImageCls::GetDescImageList("<p>没有图片</p>", none), 0);
}

class GetImageTest : public ::testing::Test {
 protected:
  test::TMarketSim sim;
  test::TTempDir dir;
  TGetImageCls client;
  // A picture every generated description shows.
  std::string PictureUrl() const { return sim.BaseUrl() + "/img/service.tbplugin.cn/counter.gif"; }
};

TEST_F(GetImageTest, WritesTheBodyAndAnswersItsSize) {
  const std::string file = (dir / "a.tbi").string();
  int size = client.GetImage(PictureUrl(), file);
  ASSERT_GT(size, 0);
  EXPECT_EQ(test::ReadFile(file).size(), static_cast<size_t>(size));
}

TEST_F(GetImageTest, InflatesACompressedPicture) {
  ASSERT_TRUE(sim.Control(R"({"encoding":"gzip"})"));
  const std::string file = (dir / "gz.tbi").string();
  int size = client.GetImage(PictureUrl(), file);
  ASSERT_GT(size, 0);
  EXPECT_EQ(test::ReadFile(file).substr(0, 3), "GIF");
}

TEST_F(GetImageTest, FailedTransferLeavesAnEmptyFile) {
  ASSERT_TRUE(sim.Control(R"({"fault":{"path":"/img/","status":404}})"));
  const std::string file = (dir / "b.tbi").string();
  test::WriteFile(file, "old contents");
  EXPECT_LT(client.GetImage(PictureUrl(), file), 0);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
}

TEST_F(GetImageTest, FileThatCannotBeMadeIsAFailure) {
  EXPECT_LT(client.GetImage(PictureUrl(), (dir / "no/such/folder/c.tbi").string()), 0);
  EXPECT_LT(client.GetImage(PictureUrl(), ""), 0);
}

}  // namespace
