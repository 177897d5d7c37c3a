/*
 * Tests the description picture record TDecsImage. A worker thread runs ImageExists,
 * FileNameExists and Save while the test's own thread serves a TQueueMainThread until the worker
 * sets its done flag, and results are checked only after join. A second test builds the record
 * over a folder with no data module and expects all three calls to answer false.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/QueueMainThread.h"
#include "store/DescImage.h"
#include "store/ItemStore.h"
#include "support/TestDataModule.h"

using namespace vistrel;

namespace {

// A worker's description picture record: its lookups and saves run on the main thread while
// the worker waits.
TEST(DecsImage, WorkerSavesAndFindsThroughTheMainThread) {
  test::TTestDataModule data;
  ASSERT_TRUE(data.Opened);
  TQueueMainThread main;
  // The queue is installed before the worker starts and reset to null after join, so nothing keeps
  // pointing at the local queue once it goes out of scope.
  SetMainThread(&main);
  const std::string folder = data.Dir.Str() + "/";

  std::atomic<bool> done{false};
  // Each result starts at the opposite of its expected value, so an assertion can pass only if the
  // worker really wrote it.
  bool foundBefore = true, saved = false, found = false, existsBefore = true, existsAfter = false;
  std::string nameBefore, nameFound;
  std::thread worker([&] {
    TDecsImage pic(folder, 7);
    pic.num_iid = "42";
    pic.Url = "http://img.example/d/1.jpg";
    pic.FileName = "stale";
    foundBefore = pic.ImageExists();
    nameBefore = pic.FileName;
    pic.FileName = "20240101abc.jpg";
    existsBefore = pic.FileNameExists();
    test::WriteFile(folder + pic.FileName, "jpeg");
    existsAfter = pic.FileNameExists();
    saved = pic.Save();
    pic.Clear();
    pic.Url = "http://img.example/d/1.jpg";
    found = pic.ImageExists();
    nameFound = pic.FileName;
    done = true;
  });
  // The worker's calls wait for this thread to run them, so serving must come before join, or the
  // worker would never finish.
  main.ServeUntil([&] { return done.load(); });
  worker.join();
  SetMainThread(nullptr);

  EXPECT_FALSE(foundBefore);
  EXPECT_EQ(nameBefore, "") << "a lookup empties the name first";
  EXPECT_FALSE(existsBefore);
  EXPECT_TRUE(existsAfter);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(found);
  EXPECT_EQ(nameFound, "20240101abc.jpg");
  EXPECT_EQ(data.Data->conData.Db().execAndGet("select num_iid from tDescImg").getString(), "42");
}

TEST(DecsImage, AnswersFalseWithoutADataModule) {
  TDecsImage pic("/nonexistent/", 7);
  pic.Url = "u";
  EXPECT_FALSE(pic.ImageExists());
  EXPECT_FALSE(pic.Save());
  EXPECT_FALSE(pic.FileNameExists());
}

}  // namespace
