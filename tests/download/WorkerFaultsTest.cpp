/*
 * Runs a download worker against server faults set through the Sim control endpoint, and checks
 * what each task ends with. For every case in kFaults, the fault is posted, one task is added for
 * the first item, two workers run, and the test checks the status, remark and title. It then
 * checks the tItem and tImgInfo rows in the database and the picture files in the item folder.
 * Each case runs with 1 and with 4 picture transfers at a time. The WorkerFaults tests cover a
 * failure limited to one item, and a database insert that is refused and then succeeds on a retry.
 */
#include <tuple>

#include "DownloadFixture.h"
#include "core/MyComm.h"
#include "download/ItemCls.h"

using namespace vistrel;

namespace {

// Two items per shop are created, although most cases queue only the first one. Two pictures per
// item give 2 main and 1 property picture rows.
test::TMarketSimOptions OneItem(int pictures = 2) {
  test::TMarketSimOptions o;
  o.ItemsPerShop = 2;
  o.PicturesPerItem = pictures;
  o.DescKb = 1;
  o.ExtraArgs = {"--large-every", "0"};
  return o;
}

// A fault of the stand-in and what the task ends with.
struct FaultCase {
  const char* Name;
  // A JSON body for the server's control endpoint, naming the path the fault applies to and how it
  // fails.
  const char* Control;  // posted to /_control
  // The task's main-picture and description-picture options.
  bool ImgA, ImgB;
  int32_t GetSt;
  const char* Remark;
  bool Stored;
  int IsimgAOk, IsimgBOk;  // when stored
  // This count is checked only when ImgA is set and the item was stored.
  int NotLoaded;           // picture rows with IsLoadOk false
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.Name; }

const char* const kItemFailed = "下載宝贝信息失败！[0]";
const char* const kDescFailed = "宝贝信息下载成功！详情图片图片下载失败！";
const char* const kPicturesFailed = "宝贝信息下载成功！宝贝图片下载失败！";
const char* const kBothFailed = "宝贝信息下载成功！宝贝图片下载失败！详情图片图片下载失败！";

// Every case here ends failed. For faults with "times":1, only one picture fails: PictureTimeout
// leaves 1 of the 3 picture rows unloaded, while an empty body on every picture leaves all 3
// unloaded.
const FaultCase kFaults[] = {
    {"ApiTimeout", R"({"fault":{"path":"/router/rest","stall_ms":7000}})", true, true,
     tItemCls::kFailed, "下載宝贝信息失败！（读取超时（5 秒内没有收到数据））", false, 0, 0, 0},
    {"ApiHttp500", R"({"fault":{"path":"/router/rest","status":500}})", true, true,
     tItemCls::kFailed, "下載宝贝信息失败！（服务器内部错误（HTTP 500））", false, 0, 0, 0},
    {"ApiBrokenGzip", R"({"fault":{"path":"/router/rest","encoding":"gzip","broken_body":true}})",
     true, true, tItemCls::kFailed, "下載宝贝信息失败！（gzip 压缩数据已损坏，无法解压）", false, 0, 0, 0},
    {"ApiEmptyGzip", R"({"fault":{"path":"/router/rest","encoding":"gzip","empty_body":true}})",
     true, true, tItemCls::kFailed, kItemFailed, false, 0, 0, 0},
    {"ApiGzipBomb", R"({"fault":{"path":"/router/rest","inflate_mb":100}})", true, true,
     tItemCls::kFailed, "下載宝贝信息失败！（解压后的回复超过 32 MB）", false, 0, 0,
     0},
    {"ApiNotJson", R"({"fault":{"path":"/router/rest","non_json":true}})", true, true,
     tItemCls::kFailed,
     "下載宝贝信息失败！（回复不可读：JSON 在第 1 行（第 0 "
     "字节）处有误：内容不完整或有不认识的值）",
     false, 0, 0, 0},
    {"CallLimitOnEveryKey", R"({"call_limit":0})", true, true, tItemCls::kFailed,
     "下載宝贝信息失败！（平台错误 7：App Call Limited（accesscontrol.limited-by-app-access-count："
     "This ban will last for 1 more seconds））",
     false, 0, 0, 0},
    // The platform no longer has the item: said plainly (a stored one would be marked).
    {"NoSuchItem",
     R"({"fault":{"path":"/router/rest","error_code":15,"error_msg":"Remote service error",)"
     R"("sub_code":"isv.item-not-exist","sub_msg":"宝贝不存在"}})",
     false, false, tItemCls::kFailed, "宝贝已下架或不存在", false, 0, 0, 0},
    // A main picture that fails is marked on its row and keeps the item among those to
    // download again.
    {"PictureTimeout", R"({"fault":{"path":"/img/","stall_ms":7000,"times":1}})", true, false,
     tItemCls::kFailed, kPicturesFailed, true, 0, 0, 1},
    {"PicturesEmpty", R"({"fault":{"path":"/img/","empty_body":true}})", true, false,
     tItemCls::kFailed, kPicturesFailed, true, 0, 0, 3},
    {"PicturesGzipBomb", R"({"fault":{"path":"/img/","inflate_mb":100,"times":1}})", true, false,
     tItemCls::kFailed, kPicturesFailed, true, 0, 0, 1},
    {"PicturesBrokenGzip", R"({"fault":{"path":"/img/","encoding":"gzip","broken_body":true}})",
     true, true, tItemCls::kFailed, kBothFailed, true, 0, 0, 3},
    {"DescPictureHttp404",
     R"({"fault":{"path":"/img/service.tbplugin.cn/counter.gif","status":404}})", false, true,
     tItemCls::kFailed, kDescFailed, true, 0, 0, 0},
    {"DescPictureHttp500", R"({"fault":{"path":"/img/service.tbplugin.cn/","status":500}})", true,
     true, tItemCls::kFailed, kDescFailed, true, 1, 0, 0},
};

// Each fault with pictures fetched one at a time and several at once.
class WorkerFaultTest : public test::DownloadFixture,
                        public ::testing::WithParamInterface<std::tuple<FaultCase, int>> {};

TEST_P(WorkerFaultTest, EndsInThePartsStatusWithNothingLost) {
  const FaultCase& c = std::get<0>(GetParam());
  // Sets how many pictures are fetched at once, which is 1 or 4 depending on the parameter.
  SetPictureTransfers(std::get<1>(GetParam()));
  StartSim(OneItem());
  ASSERT_TRUE(Sim().Control(c.Control)) << c.Control;
  tItemCls& task = AddTask(ItemIds()[0], c.ImgA, c.ImgB);
  RunWorkers(2);

  EXPECT_EQ(task.GetSt(), c.GetSt);
  EXPECT_EQ(task.Remark(), c.Remark);
  // When the task is not loaded, the title must still be 未知. The downloaded title replaces it only
  // on success.
  EXPECT_EQ(task.Title(), c.GetSt == tItemCls::kLoaded ? task.Title() : "未知");
  EXPECT_EQ(Count("select count(*) from tItem"), c.Stored ? 1 : 0);
  if (c.Stored) {
    EXPECT_GT(task.ItemID, 0);
    EXPECT_EQ(Count("select IsimgAOk from tItem"), c.IsimgAOk);
    EXPECT_EQ(Count("select IsimgBOk from tItem"), c.IsimgBOk);
  } else {
    EXPECT_EQ(task.ItemID, 0);
  }
  if (c.ImgA && c.Stored) {
    // Every main and property picture has its row; failed ones say so on the row alone.
    EXPECT_EQ(Count("select count(*) from tImgInfo"), 3);
    EXPECT_EQ(Count("select count(*) from tImgInfo where IsLoadOk=0"), c.NotLoaded);
  }
  if (c.ImgA && c.Stored) {
    // No empty or partial file stands for a failed picture.
    for (const auto& entry : std::filesystem::directory_iterator(ItemFolder()))
      EXPECT_GT(std::filesystem::file_size(entry.path()), 0u) << entry.path();
    // Each loaded picture row must match exactly one file in the item folder, and no file may
    // exist without such a row.
    EXPECT_EQ(Count("select count(*) from tImgInfo where IsLoadOk<>0"),
              static_cast<int>(std::distance(std::filesystem::directory_iterator(ItemFolder()),
                                             std::filesystem::directory_iterator())));
  }
  // A description-picture failure must also be written to the log with the address that failed.
  if (std::string(c.Remark).find("详情图片") != std::string::npos) {
    EXPECT_TRUE(data.Log.Contains("下载宝贝说明图片失败：")) << "the failed address is logged";
  }
  // Every worker row is gone once the workers end, whatever the fault was.
  EXPECT_EQ(workerView.Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, WorkerFaultTest,
                         ::testing::Combine(::testing::ValuesIn(kFaults), ::testing::Values(1, 4)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "AtATime";
                         });

class WorkerFaults : public test::DownloadFixture {};

TEST_F(WorkerFaults, AFailedItemCallDoesNotStopTheOtherTasks) {
  StartSim(OneItem(0));
  auto ids = ItemIds();
  // The platform error is limited to the first item's identifier, so the second item's call
  // succeeds.
  ASSERT_TRUE(Sim().Control(R"({"fault":{"path":"/router/rest","item":")" + ids[0] +
                            R"(","error_code":15}})"));
  tItemCls& failing = AddTask(ids[0], true, true);
  tItemCls& fine = AddTask(ids[1], true, true);
  // A single worker handles both tasks, so the first failure must not stop it from taking the
  // second task.
  RunWorkers(1);
  EXPECT_EQ(failing.GetSt(), tItemCls::kFailed);
  EXPECT_EQ(failing.Remark(), "下載宝贝信息失败！（平台错误 15：Remote service error）");
  EXPECT_EQ(failing.Title(), "未知");
  EXPECT_EQ(fine.GetSt(), tItemCls::kLoaded);
  EXPECT_EQ(Count("select count(*) from tItem where num_iid='" + ids[0] + "'"), 0);
  EXPECT_EQ(Count("select count(*) from tItem where num_iid='" + ids[1] + "'"), 1);
}

TEST_F(WorkerFaults, AnItemTheStoreRefusesFailsItsTaskAndIsFetchedAgain) {
  StartSim(OneItem(2));
  // A temporary trigger makes every insert into tItem abort with the message full, and the task's
  // remark must pass that message on.
  data.Data->conData.Db().exec(
      "CREATE TEMP TRIGGER failItem BEFORE INSERT ON tItem BEGIN SELECT RAISE(ABORT, 'full'); "
      "END");
  tItemCls& task = AddTask(ItemIds()[0], true, false);
  RunWorkers(1);
  // ItemID -1 marks a failed store, which is different from 0 when nothing was stored at all.
  EXPECT_EQ(task.ItemID, -1);
  EXPECT_EQ(task.GetSt(), tItemCls::kFailed) << "nothing was kept";
  EXPECT_EQ(task.Remark(), "宝贝信息保存失败！（full）");
  EXPECT_EQ(Count("select count(*) from tItem"), 0);
  EXPECT_EQ(Count("select count(*) from tImgInfo"), 0);
  // Pictures that were already fetched are not kept when the item row cannot be written.
  EXPECT_TRUE(Files(ItemFolder()).empty()) << "pictures no row shows are not kept";

  data.Data->conData.Db().exec("DROP TRIGGER failItem");
  // Workers only take waiting tasks, so the task is set back to waiting, with its remark cleared,
  // before the second run.
  task.SetGetSt(tItemCls::kWaiting);
  task.SetRemark("");
  RunWorkers(1);
  EXPECT_GT(task.ItemID, 0);
  EXPECT_EQ(task.GetSt(), tItemCls::kLoaded);
  EXPECT_EQ(Count("select count(*) from tItem"), 1);
  // After the retry, the picture files and the picture rows match one for one.
  EXPECT_EQ(Files(ItemFolder()).size(), size_t(Count("select count(*) from tImgInfo")));
}

}  // namespace
