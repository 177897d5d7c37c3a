#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/QueueMainThread.h"
#include "download/ItemClsList.h"
#include "download/TextListView.h"
#include "download/ThrItemLoadList.h"
#include "support/MarketSim.h"
#include "support/TestDataModule.h"

namespace vistrel::test {

// A download run as the download window drives it: a fresh database with the stand-in's key,
// the client pointed at the stand-in, the task list and worker list as text views, and this
// thread as the main thread that serves the workers.
class DownloadFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the stand-in (once per test) and registers its default key unless `withKey` is
  // false.
  void StartSim(TMarketSimOptions options, bool withKey = true);
  TMarketSim& Sim() { return *FSim; }
  std::vector<std::string> ItemIds();  // the first shop's items

  tItemCls& AddTask(const std::string& numIid, bool imgA, bool imgB,
                    const std::string& tag = "20240101");
  // Starts `workers` workers (pipelined as `pipeline` says) and serves them until all have
  // ended (StopAll after `limit`, which fails the test: a hang).
  void RunWorkers(int workers, std::chrono::seconds limit = std::chrono::seconds(90));
  bool pipeline = true;
  // Serves the workers until `done` or all have ended; false when they ended first.
  bool ServeUntil(const std::function<bool()>& done);

  int Count(const std::string& sql);
  std::string Text(const std::string& sql);
  // Regular files in the folder.
  static std::vector<std::filesystem::path> Files(const std::string& folder);
  std::string ItemFolder() const;
  std::string DescFolder() const;
  // How often the stand-in served `method`.
  int64_t MethodCalls(const std::string& method);
  // The workers' pictures at a time (vistrel.conf's PictureTransfers), for this test only.
  static void SetPictureTransfers(int n);

  TTestDataModule data;
  TQueueMainThread main;
  TTextListView taskView, workerView;
  std::vector<std::unique_ptr<IListRow>> taskRows;
  TItemClsList tasks;
  TThrItemLoadList running;

 private:
  std::unique_ptr<TMarketSim> FSim;
  std::string FSavedApiUrl;
  std::string FSavedTransfers;
};

}  // namespace vistrel::test
