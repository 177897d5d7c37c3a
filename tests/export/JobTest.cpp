#include <gtest/gtest.h>

#include "ExportFixture.h"
#include "core/AtomicFile.h"
#include "export/ExpentThrCls.h"
#include "export/ExportLayout.h"
#include "support/RecordingDialogs.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

// The rows of the export window: every status and remark each job showed, in order, and the
// thread it was shown on.
class TRecordingRows : public IExpentRow {
 public:
  void ShowExpent(const TItemExpent& expent) override {
    if (std::this_thread::get_id() != MainId) OffMainThread = true;
    Shown.push_back(expent.Num_iid() + " " + ExpStText(expent.ExpSt()) + " " + expent.Remark());
    if (OnShow) OnShow(expent);
  }
  std::thread::id MainId = std::this_thread::get_id();
  bool OffMainThread = false;
  std::vector<std::string> Shown;
  std::function<void(const TItemExpent&)> OnShow;
};

class JobTest : public ::testing::Test {
 protected:
  JobTest() {
    List->SetRowMaker([this](const TItemData&) { return &Rows; });
    MyComm->bStopExp = false;
  }
  ~JobTest() override { MyComm->bStopExp = false; }

  void AddItems(std::initializer_list<const char*> ids) {
    for (const char* id : ids) {
      if (!List->GetItemOfNum_iid(id) && !Added.count(id)) Store.AddItem(id);
      Added.insert(id);
      List->AddItem(Store.Load(id));
    }
  }
  // Runs an export to its end, serving the main thread meanwhile.
  std::unique_ptr<TExpentThrCls> Run(const std::string& name, int expType = kExpTb5) {
    File = Store.Out / name;
    auto tools = TItemExpentTools::Prepare(List, File.string(), expType);
    EXPECT_TRUE(tools);
    if (!tools) return nullptr;
    bool ended = false;
    auto worker = std::make_unique<TExpentThrCls>(std::move(tools), [&] { ended = true; });
    Store.Queue.ServeUntil([&] { return worker->Finished(); });
    EXPECT_TRUE(ended);
    return worker;
  }
  std::string Status(const std::string& id) { return ExpStText(List->GetItemOfNum_iid(id)->ExpSt()); }
  // The data lines of the file, by their title column.
  std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    auto lines = test::ReadExportLines(File);
    for (size_t i = 3; i < lines.size(); ++i) titles.push_back(test::SplitTabs(lines[i])[0]);
    return titles;
  }

  test::TExportStore Store;
  std::shared_ptr<TItemExpentList> List = std::make_shared<TItemExpentList>();
  TRecordingRows Rows;
  std::set<std::string> Added;
  fs::path File;
};

}  // namespace

TEST_F(JobTest, ThreeItemsFinishOneAfterAnother) {
  AddItems({"1", "2", "3"});
  auto worker = Run("three.csv");
  EXPECT_EQ(worker->End(), TExpentThrCls::TEnd::Done);
  EXPECT_TRUE(worker->FileWritten());
  for (const char* id : {"1", "2", "3"}) {
    EXPECT_EQ(Status(id), "导出完成");
    EXPECT_EQ(List->GetItemOfNum_iid(id)->Remark(), "写入完成！");
  }
  EXPECT_EQ(Titles(), (std::vector<std::string>{"\"测试宝贝 1\"", "\"测试宝贝 2\"", "\"测试宝贝 3\""}));
  const std::vector<std::string> firstSteps = {
      "1 正在导出... ", "1 正在导出... 正在复制宝贝图片......",
      "1 正在导出... 正在复制宝贝描述图片......", "1 正在导出... 写入完成！",
      "1 导出完成 写入完成！", "2 正在导出... "};
  ASSERT_GE(Rows.Shown.size(), firstSteps.size());
  EXPECT_EQ(std::vector<std::string>(Rows.Shown.begin(), Rows.Shown.begin() + 6), firstSteps);
  EXPECT_EQ(Rows.Shown.back(), "3 导出完成 写入完成！");
  EXPECT_FALSE(Rows.OffMainThread);
  // Nothing is left beside the export file but the two package folders.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(Store.Out.Path())) ++entries;
  EXPECT_EQ(entries, 3);
}

// A killed run leaves its hidden temporary file beside the target; the next run into the folder
// removes it once it is a day old and no live run holds it, and says so in the log.
TEST_F(JobTest, NextRunRemovesWhatAKilledRunLeft) {
  const auto dayAndMore = fs::file_time_type::clock::now() - std::chrono::hours(25);
  const fs::path killed = Store.Out / ".killed.csv.Ab3XyZ";
  const fs::path recent = Store.Out / ".recent.csv.Qw7Ert";
  test::WriteFile(killed, "\xFF\xFE");
  test::WriteFile(recent, "\xFF\xFE");
  fs::last_write_time(killed, dayAndMore);
  TAtomicFile live;  // a run still writing, for a day already
  ASSERT_TRUE(live.Open(Store.Out / "live.csv"));
  fs::last_write_time(live.TempName(), dayAndMore);

  AddItems({"1"});
  auto worker = Run("next.csv");
  EXPECT_EQ(worker->End(), TExpentThrCls::TEnd::Done);
  EXPECT_FALSE(fs::exists(killed));
  EXPECT_TRUE(Store.Db.Log.Contains("删除中断的导出留下的临时文件：" + killed.string()));
  EXPECT_TRUE(fs::exists(recent));
  EXPECT_TRUE(fs::exists(live.TempName()));
  EXPECT_FALSE(Store.Db.Log.Contains(recent.string()));
}

TEST_F(JobTest, StopAfterTheFirstItemLeavesTheRestWaiting) {
  AddItems({"1", "2", "3"});
  Rows.OnShow = [](const TItemExpent& e) {
    if (e.Num_iid() == "1" && e.ExpSt() == kExpStDone) MyComm->bStopExp = true;
  };
  auto worker = Run("stopped.csv");
  EXPECT_EQ(worker->End(), TExpentThrCls::TEnd::Stopped);
  EXPECT_EQ(Status("1"), "导出完成");
  EXPECT_EQ(Status("2"), "等待执行");
  EXPECT_EQ(Status("3"), "等待执行");
  EXPECT_EQ(Titles().size(), 1u);

  // "重新导出" takes a finished job back; the next run needs a new name and takes what waits.
  Rows.OnShow = nullptr;
  List->GetItemOfNum_iid("1")->Checked = true;
  List->GetItemOfNum_iid("3")->Checked = true;  // already waiting: unchanged
  EXPECT_EQ(List->ExportAgain(), 1);
  EXPECT_EQ(Status("1"), "等待执行");
  EXPECT_EQ(List->GetItemOfNum_iid("1")->Remark(), "");
  MyComm->bStopExp = false;
  Run("rest.csv");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"\"测试宝贝 1\"", "\"测试宝贝 2\"", "\"测试宝贝 3\""}));
}

// A rule that cannot run on any text (an invalid pattern) ends the run at the first item: the
// file keeps the header, the item ends "导出错误" with the reason, the rest wait. A rule that
// meets the matcher's limit on one item's text fails that item alone (ExportRunRuleLimit).
TEST_F(JobTest, AnInvalidRuleEndsTheRunAtTheFirstItem) {
  Store.SaveRules(tFilerOptions{foRegExList},
                  [](TFilerDescCls& r) { r.MyRegExList().push_back({"(unclosed", "z"}); });
  Store.AddItem("1");
  Store.AddItem("2");
  Added = {"1", "2"};
  AddItems({"1", "2"});
  auto worker = Run("failed.csv");
  EXPECT_EQ(worker->End(), TExpentThrCls::TEnd::Failed);
  EXPECT_NE(worker->Error().find("(unclosed"), std::string::npos) << worker->Error();
  EXPECT_EQ(test::ReadExportLines(File).size(), 3u);
  EXPECT_EQ(Status("1"), "导出错误");
  EXPECT_EQ(List->GetItemOfNum_iid("1")->Remark(), "导出失败：" + worker->Error());
  EXPECT_EQ(Status("2"), "等待执行");
  EXPECT_TRUE(Store.Db.Log.Contains("导出中止：1"));
}

TEST_F(JobTest, SameItemHandedOverTwiceIsOneJob) {
  AddItems({"1"});
  TItemExpent* first = List->GetItemOfNum_iid("1");
  EXPECT_EQ(List->AddItem(Store.Load("1")), first);
  EXPECT_EQ(List->AddItem(nullptr), nullptr);
  EXPECT_EQ(List->Count(), 1u);
}

TEST_F(JobTest, StartIsRefusedWithAWarningAndNothingCreated) {
  test::TRecordingDialogs dialogs;
  EXPECT_FALSE(TItemExpentTools::Prepare(List, (Store.Out / "a.csv").string(), kExpTb5));
  AddItems({"1"});
  EXPECT_FALSE(TItemExpentTools::Prepare(List, "   ", kExpTb5));
  test::WriteFile(Store.Out / "b.csv", "old");
  EXPECT_FALSE(TItemExpentTools::Prepare(List, " " + (Store.Out / "b.csv").string() + " ", kExpTb5));
  ASSERT_EQ(dialogs.Boxes.size(), 3u);
  EXPECT_EQ(dialogs.Boxes[0].text, "请先添加需要导出的宝贝列表！");
  EXPECT_EQ(dialogs.Boxes[1].text, "请设置导出文件名！");
  EXPECT_EQ(dialogs.Boxes[2].text, "导出文件已存在请重新设置！");
  EXPECT_EQ(dialogs.Boxes[2].icon, IUserDialogs::Icon::Warning);
  EXPECT_FALSE(fs::exists(Store.Out / "a"));
  EXPECT_FALSE(fs::exists(Store.Out / "b"));
  EXPECT_EQ(test::ReadFile(Store.Out / "b.csv"), "old");

  // Nothing waiting: no file of headers only.
  List->GetItemOfNum_iid("1")->SetExpSt(kExpStDone);
  EXPECT_FALSE(TItemExpentTools::Prepare(List, (Store.Out / "c.csv").string(), kExpTb5));
  ASSERT_EQ(dialogs.Boxes.size(), 4u);
  EXPECT_NE(dialogs.Boxes[3].text.find("没有等待导出的宝贝"), std::string::npos);
  EXPECT_FALSE(fs::exists(Store.Out / "c.csv"));
  List->GetItemOfNum_iid("1")->SetExpSt(kExpStWaiting);

  // A picture folder that cannot be made says why it could not, not that it is missing
  // afterwards (/sys refuses new folders even to root).
  if (fs::is_directory("/sys/kernel")) {
    EXPECT_FALSE(TItemExpentTools::Prepare(List, "/sys/vistrel-denied/shop.csv", kExpTb5));
    ASSERT_EQ(dialogs.Boxes.size(), 5u);
    EXPECT_EQ(dialogs.Boxes[4].text,
              "无法创建导出文件：无法创建图片文件夹 /sys/vistrel-denied/shop/：没有权限");
  }
}

TEST_F(JobTest, ItemsArrivingDuringTheRunAreTakenByIt) {
  AddItems({"1"});
  Store.AddItem("2");
  Store.AddItem("3");
  int asked = 0;
  List->SetRefill([&] {
    if (asked++ > 0) return;
    List->AddItem(Store.Load("2"));
    List->AddItem(Store.Load("3"));
  });
  auto worker = Run("fed.csv");
  EXPECT_EQ(Titles().size(), 3u);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(List->RemoveDone(), 3);
  EXPECT_EQ(List->Count(), 0u);
}
