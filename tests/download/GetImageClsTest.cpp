/*
 * Tests TGetImageCls::GetImage against a market simulator served from a fresh temporary folder. On
 * success it returns the number of bytes written to the file, after inflating gzip bodies. On each
 * injected fault it returns a negative value, removes any file already at the path and sets
 * LastError to a fixed message.
 */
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
  // The file starting with "GIF" shows that the inflated body was written, not the compressed
  // bytes.
  EXPECT_EQ(test::ReadFile(file).substr(0, 3), "GIF");
}

// A failed picture leaves no file behind, so nothing passes for it later.
struct FailedPictureCase {
  const char* Name;
  const char* Fault;
  const char* Why;
};

class GetImageFailure : public GetImageTest,
                        public ::testing::WithParamInterface<FailedPictureCase> {};

TEST_P(GetImageFailure, LeavesNoFile) {
  ASSERT_TRUE(sim.Control(GetParam().Fault));
  const std::string file = (dir / "b.tbi").string();
  // The file is written beforehand, so the test shows that a failure removes an old file rather
  // than merely not creating one.
  test::WriteFile(file, "old contents");
  EXPECT_LT(client.GetImage(PictureUrl(), file), 0);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(client.LastError(), GetParam().Why);
}

// The faults covered are an HTTP 404, an empty body (plain and gzip), a corrupt gzip body, and a
// body that inflates to 2048 MB, past the 64 MB limit.
INSTANTIATE_TEST_SUITE_P(
    Faults, GetImageFailure,
    ::testing::Values(
        FailedPictureCase{"Http404", R"({"fault":{"path":"/img/","status":404}})",
                          "网页不存在（HTTP 404）"},
        FailedPictureCase{"Empty", R"({"fault":{"path":"/img/","empty_body":true}})", "回复内容为空"},
        FailedPictureCase{"EmptyGzip",
                          R"({"fault":{"path":"/img/","empty_body":true,"encoding":"gzip"}})",
                          "回复内容为空"},
        FailedPictureCase{"BrokenGzip",
                          R"({"fault":{"path":"/img/","broken_body":true,"encoding":"gzip"}})",
                          "gzip 压缩数据已损坏，无法解压"},
        FailedPictureCase{"InflatesToGigabytes", R"({"fault":{"path":"/img/","inflate_mb":2048}})",
                          "解压后的回复超过 64 MB"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(GetImageTest, FileThatCannotBeMadeIsAFailure) {
  // A path under missing folders and an empty path both give a negative result.
  EXPECT_LT(client.GetImage(PictureUrl(), (dir / "no/such/folder/c.tbi").string()), 0);
  EXPECT_LT(client.GetImage(PictureUrl(), ""), 0);
}

}  // namespace
