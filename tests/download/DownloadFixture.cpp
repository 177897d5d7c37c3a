/*
 * Implements DownloadFixture. SetUp makes the test thread the main thread, sets a fixed DesKey and
 * saves ApiUrl and PictureTransfers. TearDown stops any workers still running, clears the clock
 * override and puts those settings back. StartSim points ApiUrl at the simulator and stores its
 * key. AddTask adds a view row with a task bound to it. RunWorkers serves the main thread until
 * every worker has ended, stopping them at a deadline.
 */
#include "DownloadFixture.h"

#include <SQLiteCpp/Database.h>
#include <rapidjson/document.h>

#include "core/InstallConfig.h"
#include "core/MainThread.h"
#include "core/MyComm.h"
#include "core/SecretCipher.h"
#include "download/ItemCls.h"
#include "download/ThrItemLoad.h"
#include "store/ItemStore.h"

namespace vistrel::test {

void DownloadFixture::SetUp() {
  ASSERT_TRUE(data.Opened);
  SetMainThread(&main);
  InstallConfig().Set("DesKey", "0123456789ABCDEF");
  FSavedApiUrl = InstallConfig().ApiUrl();
  FSavedTransfers = InstallConfig().Get("PictureTransfers");
  MyComm->bStopGet = false;
}

void DownloadFixture::TearDown() {
  // Workers left running, for example after a failed assertion, are stopped. They depend on this
  // thread to serve them, so TearDown keeps serving until they end and only then frees them.
  if (running.Count() > 0) {
    running.StopAll();
    main.ServeUntil([&] { return running.Count() == 0; });
  }
  running.FreeEnded();
  MyComm->bStopGet = false;
  TItemStore::SetNow({});
  InstallConfig().Set("ApiUrl", FSavedApiUrl);
  InstallConfig().Set("PictureTransfers", FSavedTransfers);
  SetMainThread(nullptr);
}

void DownloadFixture::StartSim(TMarketSimOptions options, bool withKey) {
  FSim = std::make_unique<TMarketSim>(std::move(options));
  InstallConfig().Set("ApiUrl", FSim->RestUrl());
  if (!withKey) return;
  // The key row is marked IsOk with zero counts. The secret is stored as EncryptStrHex output, not
  // as plain text.
  data.Data->conData.Db().exec(
      "insert into tAppKeyInfo(appkey,appsecret,IsOk,UseCount,ErrCount,Priority) values('" +
      TMarketSim::DefaultAppKey() + "','" + EncryptStrHex(TMarketSim::DefaultAppSecret()) +
      "',1,0,0,0)");
}

std::vector<std::string> DownloadFixture::ItemIds() {
  auto shops = FSim->Catalogue();
  // Returns an empty vector when the catalogue has no shop.
  return shops.empty() ? std::vector<std::string>{} : shops[0].ItemIds;
}

tItemCls& DownloadFixture::AddTask(const std::string& numIid, bool imgA, bool imgB,
                                   const std::string& tag) {
  // The task is given the raw row pointer, so the row is kept in `taskRows` for as long as the
  // task exists.
  taskRows.push_back(taskView.AddRow(tItemCls::kCellCount));
  tItemCls& task = tasks.Add(std::make_unique<tItemCls>(taskRows.back().get()));
  task.SetNum_iid(numIid);
  task.SetTitle("未知");
  task.SetIsLoadImgA(imgA);
  task.SetIsLoadImgB(imgB);
  task.SetItemTag(tag);
  task.SetGetSt(tItemCls::kWaiting);
  return task;
}

void DownloadFixture::RunWorkers(int workers, std::chrono::seconds limit) {
  // Clears any earlier stop flag so that the new workers do not end at once.
  MyComm->bStopGet = false;
  StartItemLoadWorkers(
      tasks, running, workers, [&] { return workerView.AddRow(1); }, pipeline);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool late = false;
  main.ServeUntil([&] {
    // When the deadline passes, StopAll runs only once (guarded by `late`). Serving then continues
    // until the workers actually end, and the test fails after that.
    if (!late && std::chrono::steady_clock::now() > deadline) {
      late = true;
      running.StopAll();
    }
    return running.Count() == 0;
  });
  running.FreeEnded();
  EXPECT_FALSE(late) << "the workers did not end";
}

void DownloadFixture::SetPictureTransfers(int n) {
  InstallConfig().Set("PictureTransfers", std::to_string(n));
}

bool DownloadFixture::ServeUntil(const std::function<bool()>& done) {
  bool reached = false;
  main.ServeUntil([&] {
    reached = done();
    // Serving also stops when no worker is left, so a `done` that never becomes true cannot hang
    // the test.
    return reached || running.Count() == 0;
  });
  return reached;
}

int DownloadFixture::Count(const std::string& sql) {
  return data.Data->conData.Db().execAndGet(sql).getInt();
}

std::string DownloadFixture::Text(const std::string& sql) {
  return data.Data->conData.Db().execAndGet(sql).getString();
}

std::vector<std::filesystem::path> DownloadFixture::Files(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // A missing folder gives an empty list instead of an exception.
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.is_regular_file()) files.push_back(e.path());
  return files;
}

std::string DownloadFixture::ItemFolder() const { return MyComm->ImageItemPath(); }
std::string DownloadFixture::DescFolder() const { return MyComm->ImageDescPath(); }

int64_t DownloadFixture::MethodCalls(const std::string& method) {
  rapidjson::Document stats;
  stats.Parse(FSim->Get("/_stats").c_str());
  // Returns -1 when the stats cannot be read and 0 for a method that was never served.
  if (stats.HasParseError() || !stats.HasMember("methods")) return -1;
  auto it = stats["methods"].FindMember(method.c_str());
  return it == stats["methods"].MemberEnd() ? 0 : it->value.GetInt64();
}

}  // namespace vistrel::test
