#include <gtest/gtest.h>

#include <filesystem>

#include "download/GetImageCls.h"
#include "support/MarketSim.h"
#include "support/TempDir.h"

using namespace vistrel;

namespace {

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
