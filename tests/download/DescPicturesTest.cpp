/*
 * Tests how one worker stores description pictures for an item, against a simulator with 2 items
 * of 2 pictures each. Download puts the task back to waiting and runs one worker, so the same task
 * can be downloaded again with the clock moved by TItemStore::SetNow. The checks cover one file
 * and one row per distinct picture, pictures shared between items, the file name format, the reuse
 * window, and fetching again when a file is missing. Picture fetches are counted from the
 * simulator's `/_stats` paths.
 */
#include <SQLiteCpp/Database.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "DownloadFixture.h"
#include "core/MyComm.h"
#include "download/ItemCls.h"
#include "html/DescImageList.h"
#include "store/ItemStore.h"

using namespace vistrel;

namespace {

class DescPictures : public test::DownloadFixture {
 protected:
  void SetUp() override {
    DownloadFixture::SetUp();
    // GetSysSet comes after SetKey so the new value is read. The 6.9-day and 7.1-day cases below
    // fall on either side of this 7.
    ASSERT_TRUE(MyComm->SetKey("ReGetDescDiff", "7"));
    MyComm->GetSysSet();
    test::TMarketSimOptions o;
    o.ItemsPerShop = 2;
    o.PicturesPerItem = 2;
    o.DescKb = 1;
    o.ExtraArgs = {"--large-every", "0"};
    StartSim(o);
  }

  // The description's picture addresses as the worker lists them.
  std::vector<std::string> DescUrls(const std::string& numIid) {
    std::vector<std::string> urls;
    GetDescImageList(Text("select description from tItem where num_iid='" + numIid + "'"), urls);
    return urls;
  }
  void Download(tItemCls& task) {
    // Setting the task back to waiting lets a finished task run again.
    task.SetGetSt(tItemCls::kWaiting);
    RunWorkers(1);
    ASSERT_EQ(task.GetSt(), tItemCls::kLoaded) << task.Remark();
  }
  std::map<std::string, int64_t> PathRequests() {
    rapidjson::Document stats;
    stats.Parse(Sim().Get("/_stats").c_str());
    std::map<std::string, int64_t> paths;
    // Turns the stats' `paths` object into a map from path to request count.
    for (const auto& m : stats["paths"].GetObject()) paths[m.name.GetString()] = m.value.GetInt64();
    return paths;
  }
};

TEST_F(DescPictures, APictureShownTwiceIsFetchedAndRecordedOnce) {
  const std::string id = ItemIds()[0];
  tItemCls& task = AddTask(id, false, true);
  Download(task);
  auto urls = DescUrls(id);
  std::set<std::string> distinct(urls.begin(), urls.end());
  // The description lists repeated addresses, yet the files and rows each match the distinct
  // count.
  ASSERT_LT(distinct.size(), urls.size()) << "the stand-in shows the shop banner twice";
  EXPECT_EQ(Files(DescFolder()).size(), distinct.size());
  EXPECT_EQ(Count("select count(*) from tDescImg where num_iid='" + id + "'"),
            static_cast<int>(distinct.size()));
  EXPECT_EQ(Text("select IsimgBOk from tItem"), "1");
}

TEST_F(DescPictures, APictureReusedFromAnotherItemIsRecordedForThatItemToo) {
  const TDateTime day0 = TDateTime::FromParts(2024, 6, 1, 9, 0, 0);
  TItemStore::SetNow([day0] { return day0; });
  auto ids = ItemIds();
  tItemCls& first = AddTask(ids[0], false, true);
  Download(first);
  // TDateTime values count days, so `Value + 1` is one day after day0.
  TItemStore::SetNow([day0] { return TDateTime{day0.Value + 1}; });
  tItemCls& second = AddTask(ids[1], false, true);
  Download(second);

  // Both items show the shop's banner: one file, a row for each item, dated at its fetch.
  auto urls0 = DescUrls(ids[0]), urls1 = DescUrls(ids[1]);
  std::set<std::string> shared;
  for (const auto& u : urls1)
    if (std::find(urls0.begin(), urls0.end(), u) != urls0.end()) shared.insert(u);
  ASSERT_FALSE(shared.empty());
  for (const auto& url : shared) {
    SQLite::Statement s(data.Data->conData.Db(),
                        "select count(*), count(distinct FileName), min(loadDate), max(loadDate) "
                        "from tDescImg where url=?");
    s.bind(1, url);
    ASSERT_TRUE(s.executeStep());
    EXPECT_EQ(s.getColumn(0).getInt(), 2) << url;
    EXPECT_EQ(s.getColumn(1).getInt(), 1) << url;
    // Min and max are both day0. The second item's row therefore keeps the date of the first
    // fetch, not the later clock.
    EXPECT_EQ(s.getColumn(2).getString(), day0.ToString()) << url;
    EXPECT_EQ(s.getColumn(3).getString(), day0.ToString()) << url;
  }
  std::set<std::string> distinct1(urls1.begin(), urls1.end());
  EXPECT_EQ(Count("select count(*) from tDescImg where num_iid='" + ids[1] + "'"),
            static_cast<int>(distinct1.size()));
}

TEST_F(DescPictures, FileNamesAreDateGuidAndTheAddressTail) {
  const std::string id = ItemIds()[0];  // its own pictures end in ".jpg" and ".jpeg"
  tItemCls& task = AddTask(id, false, true);
  Download(task);
  // The name is 8 digits, then 32 lowercase hex digits, then exactly the last 4 characters of the
  // address, such as ".jpg" or "jpeg".
  const std::regex name(R"(^\d{8}[0-9a-f]{32}(.{4})$)");
  SQLite::Statement s(data.Data->conData.Db(), "select url, FileName from tDescImg");
  bool sawJpeg = false;
  while (s.executeStep()) {
    std::string url = s.getColumn(0).getString(), file = s.getColumn(1).getString();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(file, m, name)) << file;
    // The captured ending must contain none of the characters Windows forbids in file names.
    EXPECT_EQ(std::string(m[1]).find_first_of("/\\:*?\"<>|"), std::string::npos) << file;
    if (url.size() >= 5 && url.compare(url.size() - 5, 5, ".jpeg") == 0) {
      sawJpeg = true;
      EXPECT_EQ(m[1], "jpeg") << "no dot before a four-letter ending";
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(DescFolder() + file)) << file;
  }
  EXPECT_TRUE(sawJpeg);
}

// Downloads the item at day 0, then again `laterDays` on: the description pictures are reused
// (nothing fetched, nothing recorded) within the window and fetched anew under new names after.
struct ReuseCase {
  const char* Name;
  double LaterDays;
  bool Reused;
};

void PrintTo(const ReuseCase& c, std::ostream* os) { *os << c.Name; }

class DescReuse : public DescPictures, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(DescReuse, RecentPicturesAreReusedOnlyWithinTheWindow) {
  const TDateTime day0 = TDateTime::FromParts(2024, 6, 1, 9, 0, 0);
  TItemStore::SetNow([day0] { return day0; });
  const std::string id = ItemIds()[0];
  tItemCls& task = AddTask(id, false, true);
  Download(task);
  const size_t firstFiles = Files(DescFolder()).size();
  const std::string firstDates = Text("select group_concat(loadDate) from tDescImg");
  // Resetting the stats means only the second download's picture requests are counted.
  ASSERT_TRUE(Sim().Control(R"({"reset_stats":true})"));

  const double later = GetParam().LaterDays;
  TItemStore::SetNow([day0, later] { return TDateTime{day0.Value + later}; });
  Download(task);

  int64_t pictureRequests = 0;
  for (const auto& [path, n] : PathRequests())
    if (path.rfind("/img/", 0) == 0) pictureRequests += n;
  // A reuse makes no /img/ requests, adds no files and leaves the dates unchanged. Past the
  // window, there is one request and one new file per original file, and each new row is dated at
  // the later day.
  if (GetParam().Reused) {
    EXPECT_EQ(pictureRequests, 0);
    EXPECT_EQ(Files(DescFolder()).size(), firstFiles);
    EXPECT_EQ(Text("select group_concat(loadDate) from tDescImg"), firstDates)
        << "a reuse does not renew the date";
  } else {
    EXPECT_EQ(static_cast<size_t>(pictureRequests), firstFiles);
    EXPECT_EQ(Files(DescFolder()).size(), 2 * firstFiles) << "fetched under new names";
    EXPECT_EQ(Count("select count(*) from tDescImg where loadDate='" +
                    TDateTime{day0.Value + later}.ToString() + "'"),
              static_cast<int>(firstFiles));
  }
  EXPECT_EQ(Text("select IsimgBOk from tItem"), "1");
}

// 6.9 days is still inside the 7-day setting and 7.1 days is past it.
INSTANTIATE_TEST_SUITE_P(Window, DescReuse,
                         ::testing::Values(ReuseCase{"SixPointNineDays", 6.9, true},
                                           ReuseCase{"SevenPointOneDays", 7.1, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DescPictures, AReusedPictureWhoseFileIsGoneIsFetchedAgain) {
  const std::string id = ItemIds()[0];
  tItemCls& task = AddTask(id, false, true);
  Download(task);
  auto files = Files(DescFolder());
  ASSERT_FALSE(files.empty());
  std::filesystem::remove(files[0]);
  ASSERT_TRUE(Sim().Control(R"({"reset_stats":true})"));
  Download(task);
  int64_t pictureRequests = 0;
  for (const auto& [path, n] : PathRequests())
    if (path.rfind("/img/", 0) == 0) pictureRequests += n;
  // Only the deleted file is fetched again, which brings the file count back to the original.
  EXPECT_EQ(pictureRequests, 1);
  EXPECT_EQ(Files(DescFolder()).size(), files.size());
}

}  // namespace
