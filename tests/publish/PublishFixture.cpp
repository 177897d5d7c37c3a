/*
 * Shared set-up for the publish tests: byte builders for picture files, and a fixture that
 * registers the fake shop as the seller's own shop and points the run at it. Helpers add stored
 * items with pictures, and Publish starts a run and serves the queue until it finishes.
 * AddedSources reads results back through the fake shop's state.
 */
#include "PublishFixture.h"

#include <algorithm>

#include "core/CommonFuncs.h"
#include "core/InstallConfig.h"
#include "store/OwnShops.h"

namespace vistrel::test {

std::string JpegBytes(size_t size) {
  std::string bytes("\xFF\xD8\xFF\xE0", 4);
  // The header is kept even for a smaller size, so the result is never shorter than 4 bytes.
  // JpegBytes(3 * 1024 * 1024) is exactly that long, padded with 'j'.
  bytes.resize(std::max<size_t>(size, 4), 'j');
  return bytes;
}

std::string PngBytes(size_t size) {
  std::string bytes("\x89PNG\r\n\x1A\n", 8);
  bytes.resize(std::max<size_t>(size, 8), 'p');
  return bytes;
}

PublishTest::PublishTest() {
  InstallConfig().Set("DesKey", "0123456789ABCDEF");
  Own.nick = Shop.Nick;
  Own.user_id = Shop.UserId;
  Own.appkey = "12345678";
  // Nick, user id and session come from the fake shop, so its Serve accepts the stored session.
  // The expiry lies far in the future.
  Own.session = Shop.Session;
  Own.expires = "2999-01-01 00:00:00";
  std::string error;
  EXPECT_TRUE(SaveOwnShop(*Store.Db.Data, Own, &error)) << error;
  // Each call of the maker gives a new client, and all of them are backed by the one Shop.
  Run.SetPlatformMaker([this] { return Shop.Client(); });
}

void PublishTest::AddItem(const std::string& num_iid, int mainPictures, bool descPicture,
                          const std::map<std::string, TVariant>& columns) {
  std::map<std::string, TVariant> row = {
      {"description", "<p>说明<img src=\"http://img01.taobaocdn.com/d/" + num_iid + ".jpg\"></p>"},
      {"cateProps", "20000:3275069;1627207:28341"},
      {"skuProps", "12.5:3:A1:1627207:28341;20509:28315;13:2::1627207:28320;20509:28315;"},
      {"inputPids", "13021751"},
      {"inputValues", "货号A"},
      {"propAlias", "1627207:28341:深红"},
      {"outer_id", "OUT-" + num_iid}};
  // Given columns replace the defaults by key, so a test changes only the fields it names.
  for (const auto& [k, v] : columns) row[k] = v;
  Store.AddItem(num_iid, row);
  for (int i = 0; i < mainPictures; ++i) {
    const std::string name = Store.AddPicture(num_iid, 0, i);
    WriteFile(Store.ItemPictures() / (name + ".tbi"), JpegBytes());
  }
  // Every item gets one PNG property picture, tied to the property value that the default SKUs and
  // alias use.
  const std::string prop = Store.AddPicture(num_iid, 1, 0, "1627207:28341");
  WriteFile(Store.ItemPictures() / (prop + ".tbi"), PngBytes());
  // The description picture is stored under the same URL that the default description's img uses.
  if (descPicture)
    Store.AddDescPicture(num_iid, "http://img01.taobaocdn.com/d/" + num_iid + ".jpg",
                         "d" + num_iid + ".jpg", JpegBytes());
}

TPublishRequest PublishTest::Request(std::vector<std::string> ids) const {
  TPublishRequest r;
  r.ShopNick = Shop.Nick;
  r.Ids = std::move(ids);
  return r;
}

bool PublishTest::Publish(const TPublishRequest& request) {
  // Waiting for FinishedCount to rise above its value before Start lets one fixture publish
  // several times. A refused Start returns false without serving the queue.
  const int finished = Observer.FinishedCount;
  if (!Run.Start(request)) return false;
  Store.Queue.ServeUntil([&] { return Observer.FinishedCount > finished; });
  EXPECT_FALSE(Run.Running());
  return true;
}

std::vector<std::string> PublishTest::AddedSources() {
  std::vector<std::string> ids;
  for (const auto& [id, fields] : Shop.State().Added)
    ids.push_back(fields.title.substr(fields.title.rfind(' ') + 1));
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace vistrel::test
