/*
 * Tests TDownloadSession through an observer that records each event as text and notes whether any
 * arrived off the main thread. The Session fixture owns the observer and a session built on it; a
 * test adds tasks, starts workers and then pumps the main thread with ServeUntilFinished until a
 * further "finished" event arrives. Bulk edits are checked through the Bulk lines and
 * SingleChanges counter. The Collect fixture runs the static shop and page collectors on a jthread
 * while the main thread serves the steps they hand back.
 */
#include <set>
#include <thread>

#include "DownloadFixture.h"
#include "core/InstallConfig.h"
#include "core/MyComm.h"
#include "download/DownloadSession.h"

using namespace vistrel;

namespace {

// Everything a session tells its front end, and the thread it was told on.
class TRecordingObserver : public IDownloadObserver {
 public:
  // Single events with a task or worker are kept as "added <id>", "removed <id>" and "ended
  // <tag>"; the others only take part in the thread check.
  void TaskAdded(const tItemCls& task) override { Note("added " + task.Num_iid()); }
  void TaskChanged(const tItemCls& task) override {
    Note("");
    // Counts per-task change events, so bulk tests can show none were sent one by one.
    ++SingleChanges;
    // Lets a test act from inside the callback, such as stopping the session when a task loads.
    if (OnTask) OnTask(task);
  }
  void TaskRemoved(const tItemCls& task) override { Note("removed " + task.Num_iid()); }
  // The events of many tasks are noted as one line as well ("added 1,2"); added and removed
  // ones are told one by one too, as observers without them hear them.
  void TasksAdded(const std::vector<const tItemCls*>& tasks) override {
    Bulk.push_back("added " + Ids(tasks));
    // The base class handler is called so single "added" events are recorded as well.
    IDownloadObserver::TasksAdded(tasks);
  }
  void TasksChanged(const std::vector<const tItemCls*>& tasks) override {
    // No base call here, so a bulk change produces no TaskChanged and leaves SingleChanges
    // untouched.
    Bulk.push_back("changed " + Ids(tasks));
  }
  void TasksRemoved(const std::vector<const tItemCls*>& tasks) override {
    Bulk.push_back("removed " + Ids(tasks));
    IDownloadObserver::TasksRemoved(tasks);
  }
  void WorkerChanged(const TDownloadWorker& worker) override {
    Note("");
    // Collects each worker's tag once, however often it changes.
    Workers.insert(worker.ThrTag);
  }
  void WorkerEnded(const TDownloadWorker& worker) override { Note("ended " + worker.ThrTag); }
  void ProgressChanged(const TDownloadCounts& counts) override {
    Note("");
    Last = counts;
  }
  void LogLine(const std::string& line) override {
    Note("");
    Log.push_back(line);
  }
  void Finished() override { Note("finished"); }

  // Counts exact matches among the recorded events.
  int CountOf(const std::string& event) const {
    int n = 0;
    for (const auto& e : Events) n += e == event;
    return n;
  }

  // Taken when the observer is built, on the thread that builds the fixture, which is the thread
  // that later serves the workers.
  std::thread::id MainId = std::this_thread::get_id();
  bool OffMainThread = false;
  std::vector<std::string> Events, Log;
  std::set<std::string> Workers;
  TDownloadCounts Last;
  std::function<void(const tItemCls&)> OnTask;
  std::vector<std::string> Bulk;
  int SingleChanges = 0;

 private:
  static std::string Ids(const std::vector<const tItemCls*>& tasks) {
    std::string ids;
    // Joins ids with commas, e.g. 101 and 102 give "101,102".
    for (const tItemCls* t : tasks) ids += (ids.empty() ? "" : ",") + t->Num_iid();
    return ids;
  }
  void Note(const std::string& event) {
    // Every callback passes through here, so a single call on another thread sets the flag for the
    // rest of the test.
    if (std::this_thread::get_id() != MainId) OffMainThread = true;
    if (!event.empty()) Events.push_back(event);
  }
};

class Session : public test::DownloadFixture {
 protected:
  static test::TMarketSimOptions Shop(int items, int pictures) {
    test::TMarketSimOptions o;
    o.ItemsPerShop = items;
    o.PicturesPerItem = pictures;
    o.DescKb = 1;
    o.ExtraArgs = {"--large-every", "0"};
    return o;
  }
  // Serves the workers until the session says it has finished.
  void ServeUntilFinished() {
    // Waits for the count to pass the one seen at the end of the previous wait, so a second run
    // waits for a second "finished".
    main.ServeUntil([&] { return observer.CountOf("finished") > finishedBefore; });
    finishedBefore = observer.CountOf("finished");
    // The session must already report not running when "finished" arrives.
    EXPECT_FALSE(session.Running());
  }
  std::vector<int32_t> Statuses() const {
    std::vector<int32_t> st;
    for (int i = 0; i < session.Tasks().Count(); ++i) st.push_back(session.Tasks()[i].GetSt());
    return st;
  }

  // Declared before session, so it is built first and destroyed after it, and outlives every call
  // the session makes.
  TRecordingObserver observer;
  TDownloadSession session{&observer};
  int finishedBefore = 0;
};

TEST_F(Session, StartReturnsAtOnceAndFinishesWhenTheLastWorkerEnds) {
  StartSim(Shop(6, 1));
  // The tag's spaces are trimmed; tasks end with "春季".
  session.SetNewTaskOptions({" 春季 ", true, true});
  const auto ids = ItemIds();
  for (const auto& id : ids) session.AddItem(id, "未知");
  // Adding an id already listed returns the existing task, and no second "added" event is sent.
  EXPECT_EQ(&session.AddItem(ids[0], "再一次"), session.GetItemOfNum_iid(ids[0]));
  EXPECT_EQ(session.Tasks().Count(), 6);
  EXPECT_EQ(observer.CountOf("added " + ids[0]), 1);

  ASSERT_TRUE(session.Start(3));
  // No worker can take a task before this thread serves it.
  EXPECT_TRUE(session.Running());
  EXPECT_EQ(session.Workers().size(), 3u);
  // A start while workers run is refused.
  EXPECT_FALSE(session.Start(3)) << "a second start while running";
  ServeUntilFinished();

  EXPECT_EQ(observer.CountOf("finished"), 1);
  // "finished" is the last event, after every worker's "ended".
  EXPECT_EQ(observer.Events.back(), "finished") << "after every worker has ended";
  // Three workers, tagged 线程0 to 线程2.
  EXPECT_EQ(observer.Workers, (std::set<std::string>{"线程0", "线程1", "线程2"}));
  for (const char* w : {"线程0", "线程1", "线程2"})
    EXPECT_EQ(observer.CountOf(std::string("ended ") + w), 1);
  EXPECT_TRUE(session.Workers().empty());
  // Every callback ran on this thread, because workers hand their events over to it.
  EXPECT_FALSE(observer.OffMainThread);
  for (int i = 0; i < session.Tasks().Count(); ++i) {
    const tItemCls& t = session.Tasks()[i];
    EXPECT_EQ(tItemCls::GetStText(t.GetSt()), "下载完成") << t.Num_iid() << " " << t.Remark();
    EXPECT_EQ(t.ItemTag(), "春季");
    EXPECT_NE(t.Title(), "未知");
  }
  EXPECT_EQ(observer.Last.Tasks, 6);
  EXPECT_EQ(observer.Last.Loaded, 6);
  EXPECT_EQ(observer.Last.Waiting + observer.Last.Loading + observer.Last.Failed, 0);
  EXPECT_EQ(Count("select count(*) from tItem where ItemTag='春季' and IsimgAOk=1 and IsimgBOk=1"),
            6);
  // The main log's lines of the run reached the observer, and none after it.
  bool keyLine = false;
  for (const auto& l : observer.Log)
    keyLine |= l.find("获取淘宝接口密钥成功！") != std::string::npos;
  EXPECT_TRUE(keyLine);
  // Log lines written after the run ends are no longer passed to the observer.
  const size_t lines = observer.Log.size();
  MyComm->Wlog("after the run");
  EXPECT_EQ(observer.Log.size(), lines);
}

TEST_F(Session, StopLeavesUnfinishedTasksWaiting) {
  StartSim(Shop(6, 2));
  ASSERT_TRUE(Sim().Control(R"({"fault":{"path":"/img/","latency_ms":100}})"));
  for (const auto& id : ItemIds()) session.AddItem(id, "未知");
  observer.OnTask = [&](const tItemCls& task) {
    // Stops as soon as any task is reported loaded.
    if (task.GetSt() == tItemCls::kLoaded) session.Stop();
  };
  ASSERT_TRUE(session.Start(2));
  ServeUntilFinished();

  const TDownloadCounts c = session.Counts();
  EXPECT_GE(c.Loaded, 1);
  // Every task is either loaded or back to waiting; a stop leaves none loading or failed.
  EXPECT_EQ(c.Loaded + c.Waiting, 6) << "none is left held or failed";
  EXPECT_GE(c.Waiting, 3);
  for (const tItemCls* t : session.TasksOf(tItemCls::kWaiting)) {
    EXPECT_EQ(tItemCls::GetStText(t->GetSt()), "等待执行");
    EXPECT_EQ(t->Remark(), "");
    EXPECT_EQ(t->Title(), "未知");
  }
  // Only the loaded items have tItem rows; interrupted ones leave none.
  EXPECT_EQ(Count("select count(*) from tItem"), c.Loaded) << "interrupted items are not stored";
  EXPECT_EQ(observer.CountOf("finished"), 1);
}

TEST_F(Session, FailedTasksAreDownloadedAgainAndOnlyThey) {
  StartSim(Shop(3, 0));
  const auto ids = ItemIds();
  // Only the item call for ids[1] gets platform error 15.
  ASSERT_TRUE(Sim().Control(R"({"fault":{"path":"/router/rest","item":")" + ids[1] +
                            R"(","error_code":15}})"));
  for (const auto& id : ids) session.AddItem(id, "未知");
  ASSERT_TRUE(session.Start(2));
  ServeUntilFinished();
  ASSERT_EQ(session.TasksOf(tItemCls::kFailed),
            std::vector<const tItemCls*>{session.GetItemOfNum_iid(ids[1])});
  EXPECT_EQ(session.GetItemOfNum_iid(ids[1])->Remark(),
            "下載宝贝信息失败！（平台错误 15：Remote service error）");

  ASSERT_TRUE(Sim().Control(R"({"clear_faults":true})"));
  const int64_t calls = MethodCalls("taobao.item.get");
  // Returns how many tasks were reset; the remark of the failed one is cleared.
  EXPECT_EQ(session.ReDownload(session.TasksOf(tItemCls::kFailed)), 1);
  EXPECT_EQ(session.GetItemOfNum_iid(ids[1])->Remark(), "");
  EXPECT_EQ(session.Counts().Waiting, 1);
  ASSERT_TRUE(session.Start(2));
  // -1 means refused because the session is running.
  EXPECT_EQ(session.ReDownload({session.GetItemOfNum_iid(ids[0])}), -1) << "refused while running";
  ServeUntilFinished();

  EXPECT_EQ(Statuses(), (std::vector<int32_t>(3, tItemCls::kLoaded)));
  // Exactly one more item call: only the task that failed was fetched again.
  EXPECT_EQ(MethodCalls("taobao.item.get"), calls + 1);
  EXPECT_EQ(Count("select count(*) from tItem"), 3);
  // Each start ends with its own "finished".
  EXPECT_EQ(observer.CountOf("finished"), 2);
}

TEST_F(Session, TheListIsEditedOnlyWhileIdle) {
  StartSim(Shop(2, 0));
  EXPECT_FALSE(session.Start(2));
  // Start fails with no tasks and leaves this text in LastError.
  EXPECT_EQ(session.LastError(), "请先添加任务！");
  const auto ids = ItemIds();
  tItemCls& a = session.AddItem(ids[0], "甲");
  tItemCls& b = session.AddItem(ids[1], "乙");
  tItemCls& extra = session.AddItem("123", "丙");
  // A task added without options is tagged with the session's TodayTag.
  EXPECT_EQ(a.ItemTag(), TDownloadSession::TodayTag());

  // Applies only to a and b; extra keeps its earlier options.
  ASSERT_TRUE(session.ChangeOptions({&a, &b}, {" 新 ", false, false}));
  EXPECT_EQ(a.ItemTag(), "新");
  EXPECT_FALSE(b.IsLoadImgA());
  EXPECT_TRUE(extra.IsLoadImgB()) << "a task not chosen keeps its options";
  ASSERT_TRUE(session.DeleteItems({&extra}));
  EXPECT_EQ(observer.CountOf("removed 123"), 1);
  EXPECT_EQ(session.GetItemOfNum_iid("123"), nullptr);
  EXPECT_EQ(session.Counts().Tasks, 2);
  EXPECT_EQ(session.Counts().Waiting, 2);

  ASSERT_TRUE(session.Start(1));
  // While running, deleting and changing options return false and adding saved tasks returns -1.
  EXPECT_FALSE(session.DeleteItems({&a}));
  EXPECT_FALSE(session.ChangeOptions({&a}, {"x", true, true}));
  TSavedTask saved;
  saved.Num_iid = "9";
  EXPECT_EQ(session.AddSavedTasks({saved}), -1);
  ServeUntilFinished();
  EXPECT_EQ(a.ItemTag(), "新");
  // Both stored items carry the tag "新" and IsimgAOk 0, from the options changed before the start.
  EXPECT_EQ(Text("select group_concat(ItemTag || IsimgAOk) from tItem"), "新0,新0");
}

// An edit of many tasks is one event for all of them, in list order, so a front end can show
// ten thousand tasks added or removed in one step.
TEST_F(Session, EditsOfManyTasksAreOneEventEach) {
  session.AddItem("100", "已有");
  tItemUrlList found;
  // "100" is already a task, so only three are new.
  for (const char* id : {"101", "100", "102", "103"}) found.MyAdd({id, "新"});
  auto all = [&] {
    std::vector<const tItemCls*> tasks;
    for (int i = 0; i < session.Tasks().Count(); ++i) tasks.push_back(&session.Tasks()[i]);
    return tasks;
  };
  EXPECT_EQ(session.AddItems(found), 3);
  // One bulk line for the three new tasks in list order.
  EXPECT_EQ(observer.Bulk, std::vector<std::string>{"added 101,102,103"});
  EXPECT_EQ(observer.CountOf("added 102"), 1) << "told one by one too, by default";
  EXPECT_EQ(observer.Last.Tasks, 4);

  observer.SingleChanges = 0;
  ASSERT_TRUE(session.ChangeOptions(
      {session.GetItemOfNum_iid("102"), session.GetItemOfNum_iid("100")}, {"秋", false, true}));
  // Ids come in list order, not in the order the tasks were passed.
  EXPECT_EQ(observer.Bulk.back(), "changed 100,102");
  EXPECT_EQ(observer.SingleChanges, 0);
  session.GetItemOfNum_iid("103")->SetGetSt(tItemCls::kFailed);
  session.GetItemOfNum_iid("101")->SetGetSt(tItemCls::kLoaded);
  observer.SingleChanges = 0;
  // Only 101 and 103 were not waiting, so two are reset and only they are reported.
  EXPECT_EQ(session.ReDownload(all()), 2);
  EXPECT_EQ(observer.Bulk.back(), "changed 101,103");
  EXPECT_EQ(observer.SingleChanges, 0);
  EXPECT_EQ(observer.Last.Waiting, 4);
  const size_t told = observer.Bulk.size();
  // All four are waiting now, so nothing is reset and no event is sent.
  EXPECT_EQ(session.ReDownload(all()), 0);
  EXPECT_EQ(observer.Bulk.size(), told) << "nothing changed, nothing told";

  // A task that is not the session's is passed over, even with a listed identifier.
  TDownloadSession other;
  // A task of another session with an id this one also lists.
  const tItemCls& stranger = other.AddNewItem("100", "别处");
  // Succeeds but removes nothing and tells nothing, because the task object is not this session's.
  ASSERT_TRUE(session.DeleteItems({&stranger}));
  EXPECT_EQ(session.Tasks().Count(), 4);
  EXPECT_EQ(observer.Bulk.size(), told);

  ASSERT_TRUE(
      session.DeleteItems({session.GetItemOfNum_iid("103"), session.GetItemOfNum_iid("101")}));
  EXPECT_EQ(observer.Bulk.back(), "removed 101,103");
  EXPECT_EQ(observer.CountOf("removed 103"), 1);
  EXPECT_EQ(observer.Last.Tasks, 2);

  std::vector<TSavedTask> saved(3);
  saved[0].Num_iid = "100";
  saved[1].Num_iid = "201";
  saved[2].Num_iid = "202";
  // "100" is already listed, so only 201 and 202 are added.
  EXPECT_EQ(session.AddSavedTasks(saved), 2);
  EXPECT_EQ(observer.Bulk.back(), "added 201,202");
  ASSERT_TRUE(session.DeleteItems(all()));
  EXPECT_EQ(observer.Bulk.back(), "removed 100,102,201,202");
  EXPECT_EQ(observer.Last.Tasks, 0);
}

// The collecting functions run where the front end puts them: here on a thread of their own
// while this thread serves the steps they hand over (the key pool, the log).
class Collect : public Session {
 protected:
  void TearDown() override {
    // Puts back the address saved when the fixture was built, before the base teardown runs.
    InstallConfig().Set("ShopSearchUrl", savedShopSearchUrl);
    Session::TearDown();
  }
  void StartShop(test::TMarketSimOptions options) {
    StartSim(std::move(options));
    // Points shop lookups at the Sim server for this test.
    InstallConfig().Set("ShopSearchUrl", Sim().ShopSearchUrlPattern());
  }
  template <class F>
  void OnWorker(F&& work) {
    bool done = false;
    std::jthread worker([&] {
      work();
      main.Run([&] { done = true; });
    });
    main.ServeUntil([&] { return done; });
  }

  std::string savedShopSearchUrl = InstallConfig().ShopSearchUrl();
};

TEST_F(Collect, ShopPagesEndAtTheFirstPageThatAddsNothingOrAtTheStopFlag) {
  StartShop(Shop(25, 0));
  const auto shops = Sim().Catalogue();
  // Pages 1 to 9999 of the first shop.
  const TShopPages pages{shops[0].Nick, "", 1, 9999};
  std::atomic<bool> stop{false};
  tItemUrlList all, first;
  bool ok = false, okFirst = false;
  OnWorker([&] { ok = TDownloadSession::ItemsOfShop(pages, all, &stop); });
  TShopPagesWatch stopAtFirst;
  stopAtFirst.PageRead = [&](int, int, const tItemUrlList&) {
    // The stop flag is read after the page in hand, so exactly one page of 20 items is kept.
    stop = true;  // as 停止 pressed while page 1 is read
    return true;
  };
  OnWorker(
      [&] { okFirst = TDownloadSession::ItemsOfShop(pages, first, &stop, nullptr, stopAtFirst); });
  ASSERT_TRUE(ok);
  ASSERT_TRUE(okFirst);
  std::set<std::string> found;
  for (const auto& item : all.Items()) found.insert(item.ItemID);
  for (const auto& id : shops[0].ItemIds) EXPECT_TRUE(found.count(id)) << id;
  EXPECT_EQ(first.Count(), 20) << "the stop flag ends the loop after the page at hand";
  // Page 3 adds nothing new over page 2, and the loop ends on such a page.
  EXPECT_TRUE(data.Log.Contains("店铺第3页：新增0个宝贝，共")) << "page 3 repeats page 2";

  tItemUrlList none;
  std::string error;
  TShopPages unknown;
  unknown.Nick = "no-such-seller";
  // An unknown nick makes the call fail with an error text.
  OnWorker([&] { ok = TDownloadSession::ItemsOfShop(unknown, none, nullptr, &error); });
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "读取店铺信息失败！");

  EXPECT_EQ(session.AddItems(first), 20);
  // Returns only the items not already added: all of them minus the 20 from the first page.
  EXPECT_EQ(session.AddItems(all), static_cast<int>(all.Count()) - 20);
}

// A stop raised while the shop is looked up (its window was closed meanwhile) reads no page.
TEST_F(Collect, AStopDuringTheShopLookupReadsNoPage) {
  StartShop(Shop(25, 0));
  std::atomic<bool> stop{false};
  int pagesRead = 0;
  TShopPagesWatch watch;
  // Raises the stop as soon as the shop is found, before any page is read.
  watch.ShopFound = [&] { stop = true; };
  watch.PageRead = [&](int, int, const tItemUrlList&) { return ++pagesRead > 0; };
  tItemUrlList items;
  bool ok = false;
  OnWorker([&] {
    ok = TDownloadSession::ItemsOfShop({Sim().Catalogue().at(0).Nick, "", 1, 9999}, items, &stop,
                                       nullptr, watch);
  });
  EXPECT_TRUE(ok) << "the shop was found; the stop is not a failure";
  EXPECT_EQ(pagesRead, 0);
  EXPECT_EQ(items.Count(), 0);
}

TEST_F(Collect, TheWatchHearsTheShopFoundThenEachPageAndCanEndTheLoop) {
  StartShop(Shop(45, 0));
  const auto shops = Sim().Catalogue();
  std::vector<std::string> heard;
  TShopPagesWatch watch;
  watch.ShopFound = [&] { heard.push_back("shop"); };
  watch.PageRead = [&](int page, int added, const tItemUrlList& all) {
    heard.push_back(std::to_string(page) + ":" + std::to_string(added) + "/" +
                    std::to_string(all.Count()));
    // Returning true keeps reading; after page 2 it returns false, so with 45 items read 20 to a
    // page, two pages and 40 items are heard.
    return page < 2;
  };
  tItemUrlList items;
  bool ok = false;
  OnWorker([&] {
    ok =
        TDownloadSession::ItemsOfShop({shops[0].Nick, "", 1, 9999}, items, nullptr, nullptr, watch);
  });
  ASSERT_TRUE(ok);
  EXPECT_EQ(heard, (std::vector<std::string>{"shop", "1:20/20", "2:20/40"}));

  heard.clear();
  OnWorker([&] {
    ok = TDownloadSession::ItemsOfShop({"no-such-seller", "", 1, 9999}, items, nullptr, nullptr,
                                       watch);
  });
  EXPECT_FALSE(ok);
  // A shop that isn't found calls neither ShopFound nor PageRead.
  EXPECT_TRUE(heard.empty()) << "no shop, no pages";
}

TEST_F(Collect, PagesAndItemAddresses) {
  StartShop(Shop(3, 0));
  const auto shop = Sim().Catalogue().at(0);
  tItemUrlList items;
  std::string error;
  EXPECT_EQ(
      TDownloadSession::ItemsOfPage(Sim().BaseUrl() + "/item.htm?id=" + shop.ItemIds[1], items), 1);
  ASSERT_EQ(items.Count(), 1);
  EXPECT_EQ(items[0].ItemID, shop.ItemIds[1]);
  EXPECT_EQ(items[0].Text, "未知");
  int found = 0;
  OnWorker([&] {
    found = TDownloadSession::ItemsOfPage(
        Sim().BaseUrl() + "/shop/" + shop.Sid + "/search.htm?pageNum=1", items);
  });
  // The shop page lists three items, one already in the list, so two are new.
  EXPECT_EQ(found, 2) << "the item already found is not new";
  // The test expects -1 and an error text for an address on port 1.
  EXPECT_EQ(TDownloadSession::ItemsOfPage("http://127.0.0.1:1/page.htm", items, &error), -1);
  EXPECT_FALSE(error.empty());
}

}  // namespace
