#include <gtest/gtest.h>

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Database.h>

#include <algorithm>

#include "PublishFixture.h"

using namespace vistrel;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kThree = {"801", "802", "803"};

class ResumeTest : public test::PublishTest {
 protected:
  ResumeTest() {
    for (const auto& id : kThree) AddItem(id);
  }
  // Every item once in the shop, each with its two main pictures and its property picture.
  void ExpectEachPublishedOnceAndWhole(size_t descUploads = 3) {
    EXPECT_EQ(AddedSources(), kThree);
    const auto state = Shop.State();
    for (const auto& [id, fields] : state.Added) {
      auto main = state.MainImgs.count(id) ? state.MainImgs.at(id) : std::vector<int>{};
      std::sort(main.begin(), main.end());
      EXPECT_EQ(main, (std::vector<int>{0, 1})) << fields.title;
      EXPECT_EQ(state.PropImgs.count(id) ? state.PropImgs.at(id).size() : 0u, 1u) << fields.title;
    }
    EXPECT_EQ(state.Pictures.size(), descUploads) << "a description picture sent twice";
  }
  int Count(const std::string& sql) {
    return Store.Db.Data->conData.Db().execAndGet(sql).getInt();
  }
};

// A stop ends the run after the item at hand; the next run publishes the rest, none twice.
TEST_F(ResumeTest, AStoppedRunResumesWithTheItemsLeft) {
  Observer.OnJob = [&](const TPublishJob& job, size_t) {
    if (job.St == kPubDone) Run.Stop();
  };
  ASSERT_TRUE(Publish(Request(kThree))) << Run.LastError();
  EXPECT_TRUE(Run.Result().Stopped);
  EXPECT_EQ(AddedSources(), std::vector<std::string>{"801"});
  EXPECT_EQ(Run.Jobs()[2].St, kPubWaiting);

  Observer.OnJob = nullptr;
  ASSERT_TRUE(Publish(Request(kThree))) << Run.LastError();
  EXPECT_TRUE(Run.Result().Ok());
  ExpectEachPublishedOnceAndWhole();
  EXPECT_NE(Run.Jobs()[0].Remark.find("已发布过"), std::string::npos) << Run.Jobs()[0].Remark;
  EXPECT_EQ(Count("SELECT count(*) FROM tPublication WHERE state=1 AND step=3"), 3);
}

struct TKillCase {
  const char* Name;
  const char* Call;  // the call during which the program dies (its text starts so)
  bool DoneByPlatform;  // the platform carried the call out before the program died
  int Published;        // items "已发布" by the resumed run
  std::string InDoubt;  // the item whose adding cannot be known, else ""
  // Description pictures the platform got: one more when it took one the store never heard of.
  size_t DescUploads = 3;
};

class KillTest : public ResumeTest, public ::testing::WithParamInterface<TKillCase> {};

// A kill leaves the store as the last committed step had it. The snapshot taken during the
// call is that store; the run resumed on it never adds an item twice and completes pictures.
TEST_P(KillTest, ResumesFromTheStepThatDidNotFinish) {
  const TKillCase& c = GetParam();
  const fs::path snapshot = Store.Db.Dir.Path() / "killed.db";
  std::optional<test::TFakeShopState> platformAtKill;
  std::atomic<bool> killed{false};
  auto kill = [&] {
    SQLite::Database live(Store.Db.Data->DataFile().string(), SQLite::OPEN_READONLY);
    SQLite::Database copy(snapshot.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Backup(copy, live).executeStep();
    platformAtKill = Shop.State();
  };
  auto matches = [&](const std::string& call) {
    return !killed && call.rfind(c.Call, 0) == 0;
  };
  Shop.Before = [&](const std::string& call) -> std::optional<TPlatformReply> {
    if (c.DoneByPlatform || !matches(call)) return std::nullopt;
    kill();
    killed = true;
    // The dead program hears nothing more; the rest of this run is thrown away.
    return TPlatformReply{false, 27, "session-expired", "Invalid session", true};
  };
  Shop.After = [&](const std::string& call) {
    if (!c.DoneByPlatform || !matches(call)) return;
    kill();
    killed = true;
    Shop.ExpireSession(true);
  };
  ASSERT_TRUE(Publish(Request(kThree))) << Run.LastError();
  ASSERT_TRUE(killed) << "the run never made the call " << c.Call;

  // The next start of the program: the store and the shop as they were at the kill.
  Shop.Before = nullptr;
  Shop.After = nullptr;
  {
    SQLite::Database copy(snapshot.string(), SQLite::OPEN_READONLY);
    SQLite::Backup(Store.Db.Data->conData.Db(), copy).executeStep();
  }
  platformAtKill->SessionExpired = false;
  Shop.SetState(*platformAtKill);
  ASSERT_TRUE(Publish(Request(kThree))) << Run.LastError();

  if (c.InDoubt.empty()) {
    ExpectEachPublishedOnceAndWhole(c.DescUploads);
    EXPECT_EQ(Run.Result().Failed, 0);
  } else {
    // Added by the platform, not known to the store: never added again without --again.
    EXPECT_EQ(AddedSources(), kThree);
    const auto& job = Run.Jobs()[std::find(kThree.begin(), kThree.end(), c.InDoubt) - kThree.begin()];
    EXPECT_EQ(job.St, kPubError);
    EXPECT_NE(job.Remark.find("无法确定"), std::string::npos) << job.Remark;
  }
  EXPECT_EQ(Run.Result().Published, c.Published);
}

INSTANTIATE_TEST_SUITE_P(
    Kill, KillTest,
    ::testing::Values(
        TKillCase{"BeforeADescriptionPicture", "UploadPicture d802", false, 3, ""},
        TKillCase{"AfterADescriptionPictureWasTaken", "UploadPicture d802", true, 3, "", 4},
        TKillCase{"BeforeTheSecondMainPicture", "UploadItemImg 900000000002 1", false, 3, ""},
        TKillCase{"BeforeAPropertyPicture", "UploadPropImg 900000000003", false, 3, ""},
        TKillCase{"WhileTheItemWasAdded", "AddItem 测试宝贝 803", true, 2, "803"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A session the platform refuses ends the run with the reason and leaves the items to resume;
// after the re-authorization the next run completes them.
TEST_F(ResumeTest, ARefusedSessionStopsTheRunAndLeavesEveryItemResumable) {
  Shop.After = [&](const std::string& call) {
    if (call == "UploadItemImg 900000000001 0") Shop.ExpireSession(true);
  };
  ASSERT_TRUE(Publish(Request(kThree))) << Run.LastError();
  EXPECT_NE(Run.Result().Error.find("店铺 我的小店 的授权已失效"), std::string::npos)
      << Run.Result().Error;
  EXPECT_EQ(Run.Result().Failed, 0);
  EXPECT_EQ(Run.Jobs()[0].St, kPubWaiting);
  EXPECT_EQ(Run.Jobs()[1].St, kPubWaiting);
  const size_t callsAfterRefusal = Shop.State().Calls.size();
  EXPECT_EQ(callsAfterRefusal, 3u) << "the other items were not tried with a refused session";

  Shop.After = nullptr;
  Shop.ExpireSession(false);
  ASSERT_TRUE(Publish(Request(kThree))) << Run.LastError();
  ExpectEachPublishedOnceAndWhole();
}

// A stored expiry that has passed refuses the run before any item is touched.
TEST_F(ResumeTest, AnExpiredSessionIsSaidBeforeAnyItemIsTouched) {
  Own.expires = "2001-02-03 04:05:06";
  ASSERT_TRUE(SaveOwnShop(*Store.Db.Data, Own));
  EXPECT_FALSE(Run.Start(Request(kThree)));
  EXPECT_EQ(Run.LastError(), "店铺 我的小店 的授权已于 2001-02-03 04:05:06 过期，请重新授权");
  EXPECT_TRUE(Shop.State().Calls.empty());
  EXPECT_EQ(Count("SELECT count(*) FROM tPublication"), 0);
}

// --again publishes a new copy of an item already published; without it nothing is added.
TEST_F(ResumeTest, AgainPublishesANewCopyOnPurpose) {
  ASSERT_TRUE(Publish(Request({"801"})));
  ASSERT_TRUE(Publish(Request({"801"})));
  EXPECT_EQ(Shop.State().Added.size(), 1u);
  auto again = Request({"801"});
  again.Again = true;
  ASSERT_TRUE(Publish(again));
  const auto state = Shop.State();
  ASSERT_EQ(state.Added.size(), 2u);
  EXPECT_EQ(Run.Jobs()[0].NewIid, state.Added[1].first);
  EXPECT_EQ(state.MainImgs.at(state.Added[1].first).size(), 2u);
}

// A picture many descriptions show goes to the picture space once, in this run or a later one;
// every description points at that one copy.
TEST_F(ResumeTest, ASharedDescriptionPictureIsSentOnce) {
  const std::string banner = "http://img01.taobaocdn.com/d/banner.jpg";
  for (const std::string id : {"901", "902", "903"}) {
    AddItem(id, 1, false, {{"description", "<p>" + id + "<img src=\"" + banner + "\"></p>"}});
    Store.AddDescPicture(id, banner, "banner.jpg", test::JpegBytes());
  }
  ASSERT_TRUE(Publish(Request({"901", "902"}))) << Run.LastError();
  ASSERT_TRUE(Publish(Request({"903"}))) << Run.LastError();
  const auto state = Shop.State();
  EXPECT_EQ(state.Pictures.size(), 1u) << "the banner sent more than once";
  ASSERT_EQ(state.Added.size(), 3u);
  const std::string path = Shop.PathOf(state.Pictures.at(0));
  for (const auto& [iid, fields] : state.Added) {
    EXPECT_NE(fields.desc.find(path), std::string::npos) << fields.desc;
    EXPECT_EQ(fields.desc.find(banner), std::string::npos) << fields.desc;
  }
}

// One item's refusal never stops the others, and the item ends with the platform's message.
TEST_F(ResumeTest, OneItemsRefusalLeavesTheOthersGoing) {
  Shop.Before = [](const std::string& call) -> std::optional<TPlatformReply> {
    if (call.rfind("AddItem 测试宝贝 802", 0) == 0)
      return TPlatformReply{false, 15, "isv.invalid-parameter:price", "价格不对", false};
    return std::nullopt;
  };
  auto request = Request(kThree);
  request.Threads = 2;
  ASSERT_TRUE(Publish(request));
  EXPECT_EQ(AddedSources(), (std::vector<std::string>{"801", "803"}));
  EXPECT_EQ(Run.Jobs()[1].St, kPubError);
  EXPECT_NE(Run.Jobs()[1].Remark.find("价格不对"), std::string::npos) << Run.Jobs()[1].Remark;
  EXPECT_EQ(Run.Result().Failed, 1);
  // Refused, not in doubt: the next run tries it again.
  Shop.Before = nullptr;
  ASSERT_TRUE(Publish(Request(kThree)));
  ExpectEachPublishedOnceAndWhole();
}

}  // namespace
