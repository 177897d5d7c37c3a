// Exports of items downloaded from the marketplace stand-in by the real download workers.
#include <gtest/gtest.h>

#include <jpeglib.h>

#include "ExportFixture.h"
#include "core/CommonFuncs.h"
#include "core/InstallConfig.h"
#include "core/SecretCipher.h"
#include "download/ItemClsList.h"
#include "download/TextListView.h"
#include "download/ThrItemLoad.h"
#include "download/ThrItemLoadList.h"
#include "export/ExpentThrCls.h"
#include "export/ExportLayout.h"
#include "support/MarketSim.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

// Lists only the regular files directly in the folder, sorted so that tests can compare lists. The
// error_code overload means a missing folder gives an empty list instead of throwing.
std::vector<fs::path> Files(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

// Reads only the JPEG header and answers the first entry of quantization table 0 (the DC step), or
// 0 when the header defines no such table. Width and height are stored only through non-null
// pointers.
int JpegQualityStep(const std::string& data, int* width = nullptr, int* height = nullptr) {
  jpeg_decompress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.data()), data.size());
  jpeg_read_header(&info, TRUE);
  if (width) *width = static_cast<int>(info.image_width);
  if (height) *height = static_cast<int>(info.image_height);
  int step = info.quant_tbl_ptrs[0] ? info.quant_tbl_ptrs[0]->quantval[0] : 0;
  jpeg_destroy_decompress(&info);
  return step;
}

// One shop of four items, downloaded once for the whole suite: three main and two property
// pictures an item, description pictures of their own and of the shop, and for the first item
// a description JPEG over 2 MiB.
class DownloadedTest : public ::testing::Test {
 protected:
  // The download runs once for the whole suite, so Store, Sim and Ids are statics that every test
  // shares; each test therefore exports into a file of its own name.
  static void SetUpTestSuite() {
    Store = new test::TExportStore();
    Sim = new test::TMarketSim({.Shops = 1, .ItemsPerShop = 4, .Seed = 11, .PicturesPerItem = 3});
    // The workers read the API address from the install config; TearDownTestSuite clears it again.
    InstallConfig().Set("ApiUrl", Sim->RestUrl());
    InstallConfig().Set("DesKey", "0123456789ABCDEF");
    Store->Db.Data->conData.Db().exec(
        "insert into tAppKeyInfo(appkey,appsecret,IsOk,UseCount,ErrCount,Priority) values('" +
        test::TMarketSim::DefaultAppKey() + "','" +
        EncryptStrHex(test::TMarketSim::DefaultAppSecret()) + "',1,0,0,0)");
    // The identifiers of the single shop's items, in catalogue order; every Export call adds the
    // items in this order.
    Ids = Sim->Catalogue().at(0).ItemIds;

    // Each task writes into a row of taskView. The rows are owned by `rows`, which lives until the
    // end of this function, after the workers have ended.
    TTextListView taskView, workerView;
    std::vector<std::unique_ptr<IListRow>> rows;
    TItemClsList tasks;
    for (const std::string& id : Ids) {
      rows.push_back(taskView.AddRow(tItemCls::kCellCount));
      tItemCls& task = tasks.Add(std::make_unique<tItemCls>(rows.back().get()));
      task.SetNum_iid(id);
      task.SetIsLoadImgA(true);
      task.SetIsLoadImgB(true);
      task.SetItemTag("sim");
    }
    TThrItemLoadList running;
    // The shared stop flag must be clear before the workers start.
    MyComm->bStopGet = false;
    // Two workers, each given its own row in workerView.
    StartItemLoadWorkers(tasks, running, 2, [&] { return workerView.AddRow(1); });
    // The workers post work to the main-thread queue, so this thread must serve the queue until no
    // worker runs; without this, the posted work would never run.
    Store->Queue.ServeUntil([&] { return running.Count() == 0; });
    running.FreeEnded();
    // Every task must end loaded before any test runs; on failure the item id and its remark say
    // which one failed and why.
    for (int i = 0; i < tasks.Count(); ++i)
      ASSERT_EQ(tasks[i].GetSt(), tItemCls::kLoaded) << tasks[i].Num_iid() << tasks[i].Remark();
  }
  // Sim is deleted before Store.
  static void TearDownTestSuite() {
    delete Sim;
    delete Store;
    InstallConfig().Set("ApiUrl", "");
  }

  // Exports every downloaded item into `name` and answers the file's lines.
  std::vector<std::string> Export(const std::string& name, int expType) {
    // The items are loaded from the store as the item manager would load them. A null from Prepare
    // is a refused export, and the test then gets no lines.
    auto list = std::make_shared<TItemExpentList>();
    for (const std::string& id : Ids) list->AddItem(Store->Load(id));
    auto tools = TItemExpentTools::Prepare(list, (Store->Out / name).string(), expType);
    EXPECT_TRUE(tools);
    if (!tools) return {};
    MyComm->bStopExp = false;
    TExpentThrCls worker(std::move(tools));
    // The worker posts to the main-thread queue, so this thread serves that queue until the worker
    // reports Finished.
    Store->Queue.ServeUntil([&] { return worker.Finished(); });
    EXPECT_EQ(worker.End(), TExpentThrCls::TEnd::Done) << worker.Error();
    // The counts are copied before the worker is destroyed at the end of this function.
    Counts = worker.ItemExpentTools().Counts();
    return test::ReadExportLines(Store->Out / name);
  }
  int Count(const std::string& sql) {
    return Store->Db.Data->conData.Db().execAndGet(sql).getInt();
  }

  static test::TExportStore* Store;
  static test::TMarketSim* Sim;
  static std::vector<std::string> Ids;
  TItemExpentTools::TCounts Counts;
};

test::TExportStore* DownloadedTest::Store = nullptr;
test::TMarketSim* DownloadedTest::Sim = nullptr;
std::vector<std::string> DownloadedTest::Ids;

}  // namespace

TEST_F(DownloadedTest, Tb5PackageHoldsEveryItemWithItsPictures) {
  auto lines = Export("tb5.csv", kExpTb5);
  ASSERT_EQ(lines.size(), 3 + Ids.size());
  // The three header lines must be exactly GetHardStr(kExpTb5) with the lines joined by "\n".
  EXPECT_EQ(lines[0] + "\n" + lines[1] + "\n" + lines[2], TItemExpentTools::GetHardStr(kExpTb5));

  const int pictures = Count("select count(*) from tImgInfo");
  // Four items, each with 3 main and 2 property pictures, give 20 picture rows.
  EXPECT_EQ(pictures, 4 * (3 + 2));
  auto copies = Files(Store->Out / "tb5");
  // Each picture row gives one ".tbi" copy in the folder "tb5".
  EXPECT_EQ(static_cast<int>(copies.size()), pictures);
  for (const auto& f : copies) EXPECT_EQ(f.extension(), ".tbi");
  EXPECT_EQ(Counts.ItemPictures, pictures);

  // Description pictures must become file URLs into the "tb5_描述图片" folder beside the export file.
  const std::string packageUrl = "file://" + Store->Out.Str() + "/tb5_描述图片/";
  for (size_t i = 3; i < lines.size(); ++i) {
    auto cols = test::SplitTabs(lines[i]);
    // SplitTabs counts the fields that end in a tab, so a tb5 row has 50 columns.
    ASSERT_EQ(cols.size(), 50u);
    const std::string& desc = cols[20];
    EXPECT_NE(desc.find(packageUrl), std::string::npos) << desc;
    // The item's own description pictures now point at the package, never at the stand-in.
    EXPECT_EQ(desc.find("/img/img0"), std::string::npos) << desc;
    // Column 28 lists the 3 + 2 pictures, each ended by ';'.
    EXPECT_EQ(std::count(cols[28].begin(), cols[28].end(), ';'), 5) << cols[28];
    EXPECT_EQ(cols[26], "1;1;1;1;1;");
  }
  EXPECT_GT(Counts.DescPictures, 0);
  EXPECT_GT(Counts.DescUrls, 0);
}

// The stand-in numbers an item's property pictures from 1, as the platform may; the numbers
// must reach the picture rows and the package, not turn into 0.
TEST_F(DownloadedTest, PropertyPicturesKeepTheirPositions) {
  auto lines = Export("positions.csv", kExpTb5);
  ASSERT_EQ(lines.size(), 3 + Ids.size());
  for (size_t i = 0; i < Ids.size(); ++i) {
    // A property picture appears in column 28 as FileName:2:position:properties|; so its position
    // from the server must appear there.
    const std::string pictures = test::SplitTabs(lines[3 + i]).at(28);
    auto item = Store->Load(Ids[i]);
    ASSERT_TRUE(item);
    std::vector<int64_t> positions;
    for (const auto& prop : item->prop_imgs) {
      positions.push_back(prop->position);
      EXPECT_NE(pictures.find(prop->FileName + ":2:" + std::to_string(prop->position) + ":" +
                              prop->properties + "|;"),
                std::string::npos)
          << pictures;
    }
    EXPECT_EQ(positions, (std::vector<int64_t>{1, 2})) << Ids[i];
  }
}

TEST_F(DownloadedTest, LargeDescriptionJpegIsReencodedInThePackage) {
  Export("large.csv", kExpTb5);
  // Only one description picture, the one over 2 MiB, is re-encoded.
  ASSERT_EQ(Counts.DescCompressed, 1);
  int compressed = 0;
  for (const auto& copy : Files(Store->Out / "large_描述图片")) {
    const std::string source = test::ReadFile(Store->DescPictures() / copy.filename());
    // 2097152 is 2 × 1024 × 1024. Pictures of at most that size are copied byte for byte.
    if (source.size() <= 2097152) {
      EXPECT_EQ(test::ReadFile(copy), source) << copy;
      continue;
    }
    int w0, h0, w1, h1;
    JpegQualityStep(source, &w0, &h0);
    // The re-encoded copy has DC step 20 and keeps the source picture's width and height.
    EXPECT_EQ(JpegQualityStep(test::ReadFile(copy), &w1, &h1), 20) << copy;
    EXPECT_EQ(std::make_pair(w1, h1), std::make_pair(w0, h0));
    ++compressed;
  }
  EXPECT_EQ(compressed, 1);
}

TEST_F(DownloadedTest, Tb4AndPaipaiPackages) {
  auto tb4 = Export("tb4.csv", kExpTb4);
  // tb4 and paipai files have one header line each.
  ASSERT_EQ(tb4.size(), 1 + Ids.size());
  EXPECT_EQ(tb4[0], TItemExpentTools::GetHardStr(kExpTb4));
  for (size_t i = 1; i < tb4.size(); ++i) {
    auto cols = test::SplitTabs(tb4[i]);
    ASSERT_EQ(cols.size(), 46u);
    EXPECT_EQ(cols[34], "");  // picture status
    EXPECT_EQ(cols[44], "");
    EXPECT_EQ(cols[45], "");
  }

  auto paipai = Export("pp.csv", kExpPaipai);
  ASSERT_EQ(paipai.size(), 1 + Ids.size());
  EXPECT_EQ(paipai[0], TItemExpentTools::GetHardStr(kExpPaipai));
  for (size_t i = 1; i < paipai.size(); ++i) {
    auto cols = test::SplitTabs(paipai[i]);
    ASSERT_EQ(cols.size(), 45u);
    EXPECT_EQ(cols[0], "-1");
    EXPECT_EQ(cols[41], "\"拍拍助理 [105]\"");
    // Column 30 holds the description file name in quotes; with the quotes cut off, the file must
    // exist in "pp_描述图片".
    const std::string descFile = cols[30].substr(1, cols[30].size() - 2);
    EXPECT_TRUE(fs::exists(Store->Out / "pp_描述图片" / descFile)) << descFile;
  }
  // Main pictures only, as ".jpg".
  auto copies = Files(Store->Out / "pp");
  // The "pp" folder holds one copy for each main picture row (ImgType 0) and none for property
  // pictures.
  EXPECT_EQ(static_cast<int>(copies.size()), Count("select count(*) from tImgInfo where ImgType=0"));
  for (const auto& f : copies) EXPECT_EQ(f.extension(), ".jpg");
}

// A general tab-separated reader (Python's csv module) sees the two header lines and 50
// columns in every row: each line's final tab gives one more, empty, field.
TEST_F(DownloadedTest, GeneralTabSeparatedReaderReadsTheTb5File) {
  Export("reader.csv", kExpTb5);
  const std::string script = R"PY(
import csv, sys
with open(sys.argv[1], encoding="utf-16", newline="") as f:
    rows = list(csv.reader(f, delimiter="\t"))
assert rows[0] == ["version 1.00"], rows[0]
assert rows[1][0] == "title" and rows[2][0] == "宝贝名称", rows[1][:1] + rows[2][:1]
for n, row in enumerate(rows[1:], 2):
    assert len(row) == 51 and row[50] == "", (n, len(row))
print(len(rows) - 3)
)PY";
  test::WriteFile(Store->Out / "check.py", script);
  std::string out;
  // "2>&1" puts any Python traceback into `out`, so it shows in the failure message.
  ASSERT_EQ(test::RunCommand("python3 '" + (Store->Out / "check.py").string() + "' '" +
                                 (Store->Out / "reader.csv").string() + "' 2>&1",
                             &out),
            0)
      << out;
  EXPECT_EQ(out, std::to_string(Ids.size()) + "\n");
}
