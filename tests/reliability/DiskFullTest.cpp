#include <gtest/gtest.h>

#include <filesystem>

#include "../export/ExportFixture.h"
#include "ChildProcess.h"
#include "StoreCheck.h"
#include "support/CliRunner.h"
#include "support/MarketSim.h"

using namespace vistrel;
namespace fs = std::filesystem;

// A full disk stood in by a file-size limit (RLIMIT_FSIZE with SIGXFSZ ignored): every write
// past it fails with EFBIG, the way writes fail with ENOSPC on a full file system, while the
// small files (the export file, the database) still fit.
namespace {

constexpr long long kLimit = 128 * 1024;

// Every file under `folder` is whole: none was left cut off at the limit.
void ExpectNoCutFile(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      EXPECT_NE(entry.file_size(), static_cast<std::uintmax_t>(kLimit)) << entry.path();
}

}  // namespace

TEST(DiskFull, AnExportWhosePicturesDoNotFitEndsInErrorAndSaysSo) {
  test::TExportStore store;
  const std::string big(3 * kLimit, 'p');
  store.AddItem("11");
  test::WriteFile(store.ItemPictures() / (store.AddPicture("11", 0, 0) + ".tbi"), big);
  store.AddItem("12", {{"description", "<p><img src=\"http://img01.taobaocdn.com/d12.jpg\"></p>"}});
  store.AddPicture("12", 0, 0);
  store.AddDescPicture("12", "http://img01.taobaocdn.com/d12.jpg", "d12.jpg", big);
  store.AddItem("13");
  store.AddPicture("13", 0, 0);
  const fs::path home = store.Db.Dir.Path();
  const fs::path file = store.Out / "full.csv";

  test::TChildProcess run(
      test::CliArgv(home, home, {"export", "--format", "tb5", "--out", file.string(), "--all"}),
      store.Out / "export.out", {.FileSizeLimit = kLimit});
  EXPECT_EQ(run.Wait(), 1) << run.Output();
  const std::string out = run.Output();
  EXPECT_NE(out.find("Export finished: 3 of 3 items (2 导出错误)"), std::string::npos) << out;
  EXPECT_NE(out.find("导出错误 11  写入完成，图片复制失败：宝贝图片1张"), std::string::npos) << out;
  EXPECT_NE(out.find("导出错误 12  写入完成，图片复制失败：描述图片1张"), std::string::npos) << out;
  EXPECT_EQ(out.find("导出错误 13"), std::string::npos) << out;
  EXPECT_NE(out.find("复制失败！"), std::string::npos) << "each failed copy is logged";
  // Every line is written; the items without their pictures are the ones to export again.
  EXPECT_EQ(test::CountExportLines(file), 3 + 3);
  ExpectNoCutFile(store.Out.Path());

  // With room again the same items export whole.
  test::TCliRunner cli(home, home);
  EXPECT_EQ(cli.Run("export --format tb5 --out " + (store.Out / "again.csv").string() + " --all"),
            0)
      << cli.Out;
}

// The export file itself does not fit: the command fails with the reason, and no item counts
// as exported.
TEST(DiskFull, AnExportWhoseFileDoesNotFitFailsWithTheReason) {
  test::TExportStore store;
  store.AddItem("11", {{"description", "<p>" + std::string(2 * kLimit, 'x') + "</p>"}});
  store.AddItem("12");
  const fs::path home = store.Db.Dir.Path();
  const fs::path file = store.Out / "long.csv";

  test::TChildProcess run(
      test::CliArgv(home, home, {"export", "--format", "tb5", "--out", file.string(), "--all"}),
      store.Out / "export.out", {.FileSizeLimit = kLimit});
  EXPECT_EQ(run.Wait(), 1) << run.Output();
  const std::string out = run.Output();
  EXPECT_NE(out.find("vistrel-cli: 导出文件未能写入：" + file.string() + "（"), std::string::npos)
      << out;
  EXPECT_NE(out.find("File too large"), std::string::npos) << out;
  EXPECT_NE(out.find("Export failed: 0 of 2 items"), std::string::npos) << out;
  EXPECT_EQ(out.find("Export finished"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(file));
  ExpectNoCutFile(store.Out.Path());
}

TEST(DiskFull, AnExportThatPlainlyCannotFitIsRefusedBeforeItStarts) {
  test::TExportStore store;
  store.AddItem("11");
  const fs::path picture = store.ItemPictures() / (store.AddPicture("11", 0, 0) + ".tbi");
  // A sparse file claims more than the disk holds without taking any of it.
  const std::uintmax_t room = fs::space(store.Out.Path()).available;
  fs::resize_file(picture, room + (std::uintmax_t(1) << 30));
  const fs::path home = store.Db.Dir.Path();
  test::TCliRunner cli(home, home);
  const fs::path file = store.Out / "big.csv";
  EXPECT_EQ(cli.Run("export --format tb5 --out " + file.string() + " --all"), 1);
  EXPECT_NE(cli.Out.find("导出位置的空间不足：图片约需 "), std::string::npos) << cli.Out;
  EXPECT_FALSE(fs::exists(file));
}

TEST(DiskFull, ADownloadWhosePicturesDoNotFitFailsThoseTasksAndARerunCompletes) {
  test::TMarketSimOptions options;
  options.ItemsPerShop = 3;
  options.PicturesPerItem = 1;
  options.DescKb = 1;
  options.ExtraArgs = {"--large-every", "1"};  // each description shows a picture over 2 MiB
  test::TMarketSim sim(options);
  test::TCliRunner cli;
  ASSERT_TRUE(cli.UseMarketSim(sim)) << cli.Out;
  std::vector<std::string> args = {"download", "--threads", "2"};
  const auto ids = sim.Catalogue().at(0).ItemIds;
  args.insert(args.end(), ids.begin(), ids.end());

  test::TChildProcess run(test::CliArgv(cli.Home(), cli.Data(), args), cli.Home() / "dl.out",
                          {.FileSizeLimit = 1 << 20});
  EXPECT_EQ(run.Wait(), 1) << run.Output();
  const std::string out = run.Output();
  for (const auto& id : ids)
    EXPECT_NE(out.find(id + "\t下载错误\t宝贝信息下载成功！详情图片图片下载失败！"),
              std::string::npos)
        << out;
  EXPECT_NE(out.find("下载宝贝说明图片失败："), std::string::npos) << out;
  for (const auto& entry : fs::recursive_directory_iterator(cli.Home()))
    if (entry.is_regular_file())
      EXPECT_NE(entry.file_size(), std::uintmax_t(1) << 20) << "cut off: " << entry.path();
  test::TStoreState state = test::ReadStoreState(cli.Data() / "Data.db", 2);
  EXPECT_EQ(state.Integrity, "ok");
  EXPECT_EQ(state.CompleteItems, 0);

  ASSERT_EQ(cli.Run("download " + ids[0] + " " + ids[1] + " " + ids[2]), 0) << cli.Out;
  state = test::ReadStoreState(cli.Data() / "Data.db", 2);
  EXPECT_EQ(state.CompleteItems, 3);
}
