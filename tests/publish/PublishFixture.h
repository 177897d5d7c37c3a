#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ExportFixture.h"
#include "FakePlatform.h"
#include "publish/PublishRun.h"

namespace vistrel::test {

// The first bytes of a JPEG and of a PNG, padded to `size` bytes.
std::string JpegBytes(size_t size = 64);
std::string PngBytes(size_t size = 64);

// Records what a run tells; `OnJob` may act on it (stop the run).
class TRecordingPublish : public IPublishObserver {
 public:
  void JobChanged(const TPublishJob& job, size_t index) override {
    Changes.push_back(job.num_iid + " " + PubStText(job.St));
    if (OnJob) OnJob(job, index);
  }
  void Finished() override { ++FinishedCount; }
  std::function<void(const TPublishJob&, size_t)> OnJob;
  std::vector<std::string> Changes;
  int FinishedCount = 0;
};

// A store with items whose pictures are real JPEG heads, an own shop authorized for the fake
// shop, and runs that publish into it.
class PublishTest : public ::testing::Test {
 protected:
  PublishTest();

  // An item with `mainPictures` main pictures, one property picture and, when `descPicture`,
  // one stored description picture.
  void AddItem(const std::string& num_iid, int mainPictures = 2, bool descPicture = true,
               const std::map<std::string, TVariant>& columns = {});
  TPublishRequest Request(std::vector<std::string> ids) const;
  // Starts a run and serves this thread until it has finished; false when Start refused.
  bool Publish(const TPublishRequest& request);
  // Ids of the stored items the fake shop got, by the titles sent ("测试宝贝 ID").
  std::vector<std::string> AddedSources();

  TExportStore Store;
  TFakeShop Shop;
  TOwnShop Own;
  TRecordingPublish Observer;
  TPublishRun Run{&Observer};
};

}  // namespace vistrel::test
