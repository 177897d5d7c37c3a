/*
 * Checks CopyFileInKernel from both sides. A parameterised test copies an empty, a short and a
 * multi-megabyte file and demands identical bytes plus the source's permission bits on the target.
 * A refusal test checks each answer other than Copied and that nothing already there is changed.
 */
#include <gtest/gtest.h>

#include "export/FileCopy.h"
#include "support/TempDir.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

struct TCopyCase {
  const char* Name;
  std::string Content;
  fs::perms Mode;
};

// gtest prints a parameter through this overload, so a failure names the case instead of dumping
// megabytes of content.
void PrintTo(const TCopyCase& c, std::ostream* os) { *os << c.Name; }

class FileCopy : public ::testing::TestWithParam<TCopyCase> {};

TEST_P(FileCopy, MakesAnExactCopyWithTheSourcesMode) {
  const TCopyCase& c = GetParam();
  test::TTempDir dir;
  test::WriteFile(dir / "source", c.Content);
  // The mode is set after writing, so the copy must carry it over; the 0600 case differs from the
  // 0644 ones, so a copy that ignored the source's mode would fail there.
  fs::permissions(dir / "source", c.Mode);
  std::string error;
  ASSERT_EQ(CopyFileInKernel((dir / "source").string(), (dir / "target").string(), &error),
            TCopyResult::Copied)
      << error;
  // EXPECT_TRUE on == instead of EXPECT_EQ keeps a failure from printing both five-megabyte
  // strings.
  EXPECT_TRUE(test::ReadFile(dir / "target") == c.Content);
  EXPECT_EQ(fs::status(dir / "target").permissions(), c.Mode);
}

std::string Bytes(size_t n) {
  std::string s(n, '\0');
  // Each byte is computed from its index, so bytes copied to a wrong offset do not match.
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 131 + i / 251);
  return s;
}

INSTANTIATE_TEST_SUITE_P(Cases, FileCopy,
                         ::testing::Values(TCopyCase{"Empty", "", fs::perms(0644)},
                                           TCopyCase{"Small", "jpeg bytes", fs::perms(0600)},
                                           TCopyCase{"SeveralMegabytes", Bytes(5 << 20),
                                                     fs::perms(0644)}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(FileCopyRefusal, AnswersWhyAndLeavesWhatIsThere) {
  test::TTempDir dir;
  const std::string target = (dir / "target").string();
  std::string error;
  // A missing source answers NoSource and leaves no target behind.
  EXPECT_EQ(CopyFileInKernel((dir / "missing").string(), target, &error), TCopyResult::NoSource);
  EXPECT_FALSE(fs::exists(target));

  test::WriteFile(dir / "source", "new bytes");
  test::WriteFile(target, "a copy made earlier");
  // An existing target is refused, and the earlier copy keeps its bytes.
  EXPECT_EQ(CopyFileInKernel((dir / "source").string(), target, &error),
            TCopyResult::TargetExists);
  EXPECT_EQ(test::ReadFile(target), "a copy made earlier");

  fs::create_directory(dir / "folder");
  error.clear();
  // A directory as the source fails with a message and creates nothing.
  EXPECT_EQ(CopyFileInKernel((dir / "folder").string(), (dir / "other").string(), &error),
            TCopyResult::Failed);
  EXPECT_FALSE(fs::exists(dir / "other"));
  EXPECT_FALSE(error.empty());

  error.clear();
  // When the target's parent folder does not exist, the error text names the step that failed.
  EXPECT_EQ(CopyFileInKernel((dir / "source").string(), (dir / "no" / "target").string(), &error),
            TCopyResult::Failed);
  EXPECT_NE(error.find("cannot create the copy"), std::string::npos) << error;
}

}  // namespace
