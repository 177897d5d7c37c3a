// Packages for the machine that opens them: the description-picture addresses of each target
// form read back from the package file, and a zipped package read back by another unpacker.
#include <gtest/gtest.h>

#include <functional>

#include "ExportFixture.h"
#include "export/ExportLayout.h"
#include "export/ExportRun.h"
#include "export/PackageAddress.h"
#include "support/RecordingDialogs.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

const std::string kPicture = "http://img01.taobaocdn.com/bao/a.jpg";
const std::string kPictureFile = "20240101a1b2.jpg";

std::string Backslashed(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

class PackageTest : public ::testing::Test {
 protected:
  PackageTest() {
    Store.AddItem("1001", {{"description", "<p><img src=\"" + kPicture + "\">文</p>"}});
    Store.AddPicture("1001", 0, 0);
    Store.AddDescPicture("1001", kPicture, kPictureFile, "jpeg bytes");
    MyComm->bStopExp = false;
  }

  // Exports the item into `file` as the front ends do; false when the run is refused.
  bool Export(const fs::path& file, const TPackageOptions& package) {
    TExportRun run(&Observer);
    run.AddItem(Store.Load("1001"));
    if (!run.Start(file.string(), kExpTb5, package)) return false;
    Store.Queue.ServeUntil([&] { return !run.Running(); });
    Result = run.Result();
    EXPECT_EQ(Result.End, TExpentThrCls::TEnd::Done) << Result.Error;
    return true;
  }
  // The picture addresses of the description column, as an HTML reader sees them.
  static std::vector<std::string> DescAddresses(const fs::path& file) {
    auto lines = test::ReadExportLines(file);
    EXPECT_EQ(lines.size(), 4u);
    if (lines.size() != 4) return {};
    TItemData item;
    item.description = test::SplitTabs(lines[3])[20];
    std::vector<std::string> addresses;
    item.GetDescImgList(addresses);
    return addresses;
  }

  // Calls OnDone on the main thread when a job is written, before the run's end.
  class TObserver : public IExportObserver {
   public:
    explicit TObserver(std::function<void()>& onDone) : FOnDone(onDone) {}
    void JobChanged(const TItemExpent& job) override {
      if (job.ExpSt() == kExpStDone && FOnDone) FOnDone();
    }

   private:
    std::function<void()>& FOnDone;
  };

  test::TExportStore Store;
  std::function<void()> OnDone;
  TObserver Observer{OnDone};
  TExportResult Result;
};

struct TFormCase {
  const char* Name;
  std::string Target;  // as --target-folder takes it; empty: this machine's path
  std::string Folder;  // the export file's folder under the test's output folder
  // The expected folder address; "@" stands for the export file's folder on this machine.
  std::string Expected;
};

class PackageFormTest : public PackageTest, public ::testing::WithParamInterface<TFormCase> {};

TEST_P(PackageFormTest, DescriptionPointsAtTheCopyAsThatMachineSeesIt) {
  const TFormCase& c = GetParam();
  TPackageOptions package;
  if (!c.Target.empty()) {
    ASSERT_TRUE(TPackageAddress::ParseTarget(c.Target, package));
  }
  const fs::path folder = Store.Out / c.Folder;
  fs::create_directories(folder);
  ASSERT_TRUE(Export(folder / "shop.csv", package));

  std::string expected = c.Expected;
  if (const size_t at = expected.find('@'); at != std::string::npos)
    expected.replace(at, 1, c.Target == "wine" ? Backslashed(folder.string()) : folder.string());
  EXPECT_EQ(DescAddresses(folder / "shop.csv"), std::vector<std::string>{expected + kPictureFile});
  EXPECT_EQ(test::ReadFile(folder / "shop_描述图片" / kPictureFile), "jpeg bytes");
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PackageFormTest,
    ::testing::Values(
        TFormCase{"ThisMachine", "", "本机", "file://@/shop_描述图片/"},
        TFormCase{"WindowsFolder", "D:\\上传\\", "win", "file:///D:\\上传\\shop_描述图片\\"},
        TFormCase{"WindowsFolderWrittenWithSlashes", " d:/上传/新品 ", "win2",
                  "file:///d:\\上传\\新品\\shop_描述图片\\"},
        TFormCase{"Wine", "wine", "wine", "file:///Z:@\\shop_描述图片\\"},
        // An ampersand is markup in HTML: written as a reference, read back as itself.
        TFormCase{"AmpersandInTheFolder", "", "a&b", "file://@/shop_描述图片/"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(PackageTest, AmpersandIsWrittenAsAReferenceInTheHtml) {
  fs::create_directories(Store.Out / "a&b");
  ASSERT_TRUE(Export(Store.Out / "a&b" / "shop.csv", {}));
  const std::string desc =
      test::SplitTabs(test::ReadExportLines(Store.Out / "a&b/shop.csv")[3])[20];
  EXPECT_NE(desc.find("/a&amp;b/shop_描述图片/" + kPictureFile), std::string::npos) << desc;
}

// A folder name that would end the picture's attribute or the file's column is refused before
// anything is made.
TEST_F(PackageTest, FolderThatWouldBreakTheAddressIsRefused) {
  for (const std::string folder : {"say \"hi\"", "tab\there", "two\nlines", "cr\rhere"}) {
    SCOPED_TRACE(folder);
    test::TRecordingDialogs dialogs;
    const fs::path file = Store.Out / folder / "shop.csv";
    for (const TTargetForm form : {TTargetForm::RealPath, TTargetForm::Wine}) {
      TPackageOptions package;
      package.TargetForm = form;
      EXPECT_FALSE(Export(file, package));
    }
    ASSERT_EQ(dialogs.Boxes.size(), 2u);
    EXPECT_NE(dialogs.Boxes[0].text.find("含有双引号、制表符或换行符"), std::string::npos)
        << dialogs.Boxes[0].text;
    EXPECT_FALSE(fs::exists(Store.Out / folder));
  }
  // The file name names the package folders too.
  test::TRecordingDialogs dialogs;
  TPackageOptions windows;
  ASSERT_TRUE(TPackageAddress::ParseTarget("D:\\上传", windows));
  EXPECT_FALSE(Export(Store.Out / "a\"b.csv", windows));
  EXPECT_FALSE(fs::exists(Store.Out / "a\"b_描述图片"));
}

TEST(PackageAddress, TargetFolders) {
  struct TCase {
    std::string Text;
    bool Ok;
    TTargetForm Form;
    std::string Folder;
  };
  const TCase cases[] = {
      {"D:\\上传\\", true, TTargetForm::Windows, "D:\\上传\\"},
      {"D:\\上传", true, TTargetForm::Windows, "D:\\上传\\"},
      {"e:", true, TTargetForm::Windows, "e:\\"},
      {"C:/Users/店主/", true, TTargetForm::Windows, "C:\\Users\\店主\\"},
      {"WINE", true, TTargetForm::Wine, ""},
      {"", false, TTargetForm::RealPath, ""},
      {"上传", false, TTargetForm::RealPath, ""},
      {"D:上传", false, TTargetForm::RealPath, ""},
      {"/home/user/out", false, TTargetForm::RealPath, ""},
      {"\\\\nas\\share", false, TTargetForm::RealPath, ""},
      {"D:\\a?b", false, TTargetForm::RealPath, ""},
      {"D:\\a\"b", false, TTargetForm::RealPath, ""},
      {"D:\\a\tb", false, TTargetForm::RealPath, ""},
      {"D:\\a:b", false, TTargetForm::RealPath, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    TPackageOptions options;
    std::string error;
    EXPECT_EQ(TPackageAddress::ParseTarget(c.Text, options, &error), c.Ok);
    if (!c.Ok) {
      EXPECT_FALSE(error.empty());
      // The reason never ends on a separator with nothing after it.
      EXPECT_NE(error.substr(error.size() - std::string("：").size()), "：") << error;
      EXPECT_EQ(options.TargetForm, TTargetForm::RealPath);
      continue;
    }
    EXPECT_EQ(options.TargetForm, c.Form);
    EXPECT_EQ(options.TargetFolder, c.Folder);
  }
}

// The zip holds the package under the names the assistants expect, flagged as UTF-8, and
// Python's zipfile unpacks the same bytes.
TEST_F(PackageTest, ZippedPackageReadsBack) {
  TPackageOptions package;
  package.Zip = true;
  ASSERT_TRUE(TPackageAddress::ParseTarget("D:\\上传\\", package));
  const fs::path file = Store.Out / "店铺.csv";
  ASSERT_TRUE(Export(file, package));
  EXPECT_TRUE(Result.Ok());
  ASSERT_EQ(Result.Zip, (Store.Out / "店铺.zip").string());
  ASSERT_TRUE(fs::exists(Store.Out / "店铺.zip"));

  const fs::path script = Store.Out / "unzip.py";
  test::WriteFile(script, R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        utf8 = bool(i.flag_bits & 0x800) or i.filename.isascii()
        print(i.filename, "utf8" if utf8 else "plain", "stored" if i.compress_type == 0 else "deflated")
    z.extractall(sys.argv[2])
)PY");
  std::string out;
  ASSERT_EQ(
      test::RunCommand("python3 '" + script.string() + "' '" + (Store.Out / "店铺.zip").string() +
                           "' '" + (Store.Out / "unpacked").string() + "'",
                       &out),
      0)
      << out;
  const std::string name = Store.Load("1001")->item_imgs.at(0)->FileName;
  EXPECT_EQ(out,
            "店铺.csv utf8 deflated\n"
            "店铺/ utf8 stored\n"
            "店铺/" +
                name +
                ".tbi utf8 stored\n"
                "店铺_描述图片/ utf8 stored\n"
                "店铺_描述图片/" +
                kPictureFile + " utf8 stored\n");
  const fs::path unpacked = Store.Out / "unpacked";
  EXPECT_EQ(test::ReadFile(unpacked / "店铺.csv"), test::ReadFile(file));
  EXPECT_EQ(DescAddresses(unpacked / "店铺.csv"),
            std::vector<std::string>{"file:///D:\\上传\\店铺_描述图片\\" + kPictureFile});
  EXPECT_EQ(test::ReadFile(unpacked / "店铺_描述图片" / kPictureFile), "jpeg bytes");
  EXPECT_EQ(test::ReadFile(unpacked / "店铺" / (name + ".tbi")), "picture " + name);
}

TEST_F(PackageTest, ExistingZipRefusesTheStart) {
  TPackageOptions package;
  package.Zip = true;
  test::WriteFile(Store.Out / "old.zip", "old");
  test::TRecordingDialogs dialogs;
  EXPECT_FALSE(Export(Store.Out / "old.csv", package));
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].text, "导出文件已存在请重新设置！");
  EXPECT_EQ(test::ReadFile(Store.Out / "old.zip"), "old");
  EXPECT_FALSE(fs::exists(Store.Out / "old.csv"));
}

TEST_F(PackageTest, ZipThatCannotBeWrittenIsLoggedAndTheFileStays) {
  TPackageOptions package;
  package.Zip = true;
  // Something takes the zip's place while the run is under way.
  OnDone = [&] { fs::create_directories(Store.Out / "late.zip" / "x"); };
  ASSERT_TRUE(Export(Store.Out / "late.csv", package));
  EXPECT_TRUE(Result.FileWritten);
  EXPECT_TRUE(Result.ZipFailed);
  EXPECT_TRUE(Result.Zip.empty());
  EXPECT_FALSE(Result.Ok());
  EXPECT_TRUE(Store.Db.Log.Contains("压缩包写入失败：" + (Store.Out / "late.zip").string()));
  EXPECT_EQ(test::ReadExportLines(Store.Out / "late.csv").size(), 4u);
}

}  // namespace
