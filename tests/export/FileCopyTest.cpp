#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "export/FileCopy.h"
#include "support/TempDir.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

struct TCopyCase {
  const char* Name;
  std::string Content;
  fs::perms Mode;
  bool TargetExists;  // an older, longer file is in the way
};

void PrintTo(const TCopyCase& c, std::ostream* os) { *os << c.Name; }

class FileCopy : public ::testing::TestWithParam<TCopyCase> {};

TEST_P(FileCopy, MakesAnExactCopyWithTheSourcesMode) {
  const TCopyCase& c = GetParam();
  test::TTempDir dir;
  test::WriteFile(dir / "source", c.Content);
  fs::permissions(dir / "source", c.Mode);
  if (c.TargetExists) test::WriteFile(dir / "target", std::string(300000, 'x'));
  std::string error;
  ASSERT_TRUE(CopyFileInKernel((dir / "source").string(), (dir / "target").string(), &error))
      << error;
  EXPECT_TRUE(test::ReadFile(dir / "target") == c.Content);
  if (!c.TargetExists) EXPECT_EQ(fs::status(dir / "target").permissions(), c.Mode);
}

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + i / 251);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileCopy,
    ::testing::Values(TCopyCase{"Empty", "", fs::perms(0644), false},
                      TCopyCase{"Small", "jpeg bytes", fs::perms(0600), false},
                      TCopyCase{"SeveralMegabytes", Bytes(5 << 20), fs::perms(0644), false},
                      TCopyCase{"OverALongerFile", Bytes(1000), fs::perms(0644), true}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(FileCopyFailure, LeavesNoTargetAndSaysWhy) {
  test::TTempDir dir;
  std::string error;
  EXPECT_FALSE(CopyFileInKernel((dir / "missing").string(), (dir / "target").string(), &error));
  EXPECT_FALSE(fs::exists(dir / "target"));
  EXPECT_NE(error.find("source"), std::string::npos) << error;

  fs::create_directory(dir / "folder");
  error.clear();
  EXPECT_FALSE(CopyFileInKernel((dir / "folder").string(), (dir / "target").string(), &error));
  EXPECT_FALSE(fs::exists(dir / "target"));
  EXPECT_FALSE(error.empty());

  test::WriteFile(dir / "source", "bytes");
  error.clear();
  EXPECT_FALSE(CopyFileInKernel((dir / "source").string(), (dir / "no" / "target").string(),
                                &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
