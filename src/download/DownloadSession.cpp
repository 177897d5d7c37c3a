/*
 * Keeps the download tasks of one session and reports them to an observer. Each task is bound to a
 * TTaskRow, which receives the task's shown values and status, keeps FCounts by status, and
 * forwards changes unless it is still quiet or a batch edit is under way. FFirstOfNum_iid maps
 * each identifier to its first task, so the adders skip identifiers already listed. Start hands
 * the tasks to worker threads, each reporting through a TWorkerRow that holds its entry in
 * FWorkers. The run ends in MaybeFinish, which the thread group and each worker row's destructor
 * both call.
 */
#include "download/DownloadSession.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "api/AppKeyStore.h"
#include "api/ShopQuery.h"
#include "core/CommonFuncs.h"
#include "core/DateTime.h"
#include "core/MainThread.h"
#include "core/MyComm.h"
#include "core/dmData.h"
#include "download/ListRow.h"
#include "download/ThrItemLoad.h"
#include "web/ItemWeb.h"
#include "web/ShopSearch.h"

namespace vistrel {

// The row a task is bound to: it tells the observer of every value the task shows and keeps
// the counts by status.
class TDownloadSession::TTaskRow : public IListRow {
 public:
  explicit TTaskRow(TDownloadSession& session) : FSession(session) {}

  // Quiet until the task holds all its first values.
  void Bind(tItemCls* task) { FTask = task; }
  // NewTask calls this after every first value is set, so the row's calls during those setters
  // reach no observer.
  void Speak() { FQuiet = false; }
  tItemCls* Task() const { return FTask; }
  int32_t State() const { return FState; }

  void SetCaption(const std::string&) override { Changed(); }
  void SetSubItem(int, const std::string&) override { Changed(); }
  // FCounts moves on every change, even while quiet or editing; only the observer calls are held
  // back. FState starts at -1, a state with no count, so the first status only adds.
  void SetStateIndex(int index) override {
    const int32_t from = FState;
    FState = index;
    FSession.StatusChanged(from, index);
    Changed();
    if (Speaking()) FSession.FObserver->ProgressChanged(FSession.FCounts);
  }

 private:
  // EditTasks sets FEditing so that a batch is reported once through TasksChanged, not row by row.
  bool Speaking() const { return !FQuiet && !FSession.FEditing && FSession.FObserver; }
  void Changed() {
    if (Speaking() && FTask) FSession.FObserver->TaskChanged(*FTask);
  }

  TDownloadSession& FSession;
  tItemCls* FTask = nullptr;
  int32_t FState = -1;
  bool FQuiet = true;
};

// The row of a worker: its entry in the session's worker list while the worker runs.
class TDownloadSession::TWorkerRow : public IListRow {
 public:
  // Appends an empty entry and keeps its iterator; a std::list iterator stays valid while other
  // workers' entries are added and erased.
  explicit TWorkerRow(TDownloadSession& session)
      : FSession(session), FWorker(session.FWorkers.emplace(session.FWorkers.end())) {}
  // Copies the entry before erasing it so WorkerEnded gets the worker's last values; the row going
  // may be the last thing the run waited for.
  ~TWorkerRow() override {
    const TDownloadWorker ended = *FWorker;
    FSession.FWorkers.erase(FWorker);
    if (FSession.FObserver) FSession.FObserver->WorkerEnded(ended);
    FSession.MaybeFinish();
  }

  void SetCaption(const std::string& text) override {
    FWorker->ThrTag = text;
    Changed();
  }
  void SetSubItem(int index, const std::string& text) override {
    if (index != 0) return;
    FWorker->Text = text;
    Changed();
  }
  void SetStateIndex(int index) override {
    FWorker->Icon = index;
    Changed();
  }

 private:
  void Changed() {
    if (FSession.FObserver) FSession.FObserver->WorkerChanged(*FWorker);
  }

  TDownloadSession& FSession;
  std::list<TDownloadWorker>::iterator FWorker;
};

// Start registers this listener with MyComm and EndRun removes it, so log lines reach the observer
// only during a run.
void TDownloadSession::TLogListener::WriteLog(const std::string& line) {
  if (FSession.FObserver) FSession.FObserver->LogLine(line);
}

// The thread group is given MaybeFinish to call, one of the two triggers of the end of a run.
TDownloadSession::TDownloadSession(IDownloadObserver* observer)
    : FObserver(observer), FThreads([this] { MaybeFinish(); }) {
  FNewTaskOptions.ItemTag = TodayTag();
}

// The observer is cleared first so a session being destroyed tells no one; a running session is
// stopped and the main thread served until MaybeFinish has ended the run, which waits for every
// worker row to go.
TDownloadSession::~TDownloadSession() {
  FObserver = nullptr;
  if (FRunning) {
    Stop();
    ServeMainThreadUntil([this] { return !FRunning; });
  }
}

std::string TDownloadSession::TodayTag() {
  int y, mo, d, h, mi, s;
  TDateTime::Now().Decode(y, mo, d, h, mi, s);
  char text[16];
  // Eight digits, year then month then day, each zero padded.
  std::snprintf(text, sizeof text, "%04d%02d%02d", y, mo, d);
  return text;
}

tItemCls& TDownloadSession::AddItem(const std::string& Num_iid, const std::string& Title) {
  // An identifier already listed gives back its first task; AddNewItem adds a task even then.
  if (tItemCls* listed = GetItemOfNum_iid(Num_iid)) return *listed;
  return AddNewItem(Num_iid, Title);
}

tItemCls& TDownloadSession::AddNewItem(const std::string& Num_iid, const std::string& Title) {
  return NewTask(Num_iid, Title, FNewTaskOptions, tItemCls::kWaiting, "");
}

tItemCls& TDownloadSession::NewTask(const std::string& Num_iid, const std::string& Title,
                                    const TDownloadTaskOptions& options, int32_t GetSt,
                                    const std::string& Remark, bool announce) {
  // The row exists first so the task can report through it, is bound once the task is stored, and
  // speaks only after the first values are set.
  auto row = std::make_unique<TTaskRow>(*this);
  tItemCls& task = FTasks.Add(std::make_unique<tItemCls>(row.get()));
  row->Bind(&task);
  task.SetNum_iid(Num_iid);
  task.SetTitle(Title);
  task.SetIsLoadImgA(options.IsLoadImgA);
  task.SetIsLoadImgB(options.IsLoadImgB);
  task.SetItemTag(TrimStr(options.ItemTag));
  task.SetGetSt(GetSt);
  if (!Remark.empty()) task.SetRemark(Remark);
  row->Speak();
  FTaskRows.push_back(std::move(row));
  // emplace keeps an existing entry, so a second task with the same identifier leaves the first
  // one in the map.
  FFirstOfNum_iid.emplace(Num_iid, &task);
  ++FCounts.Tasks;
  // Batch adders pass false and announce all their tasks at once through AnnounceAdded.
  if (announce && FObserver) {
    FObserver->TaskAdded(task);
    FObserver->ProgressChanged(FCounts);
  }
  return task;
}

void TDownloadSession::ReserveFor(size_t more) {
  FTaskRows.reserve(FTaskRows.size() + more);
  FFirstOfNum_iid.reserve(FFirstOfNum_iid.size() + more);
  FTasks.Reserve(FTasks.Count() + more);
}

void TDownloadSession::AnnounceAdded(const std::vector<const tItemCls*>& added) {
  if (added.empty() || !FObserver) return;
  FObserver->TasksAdded(added);
  FObserver->ProgressChanged(FCounts);
}

int TDownloadSession::AddItems(const tItemUrlList& items) {
  std::vector<const tItemCls*> added;
  ReserveFor(items.Count());
  for (const tItemUrl& item : items.Items()) {
    // A repeat within `items` is skipped as well, since its first copy is already in the map.
    if (GetItemOfNum_iid(item.ItemID)) continue;
    added.push_back(
        &NewTask(item.ItemID, item.Text, FNewTaskOptions, tItemCls::kWaiting, "", false));
  }
  AnnounceAdded(added);
  return static_cast<int>(added.size());
}

bool TDownloadSession::AddNewItems(const tItemUrlList& items, TNewItemCounts& counts,
                                   std::string* error) {
  counts = {};
  if (!dmData) {
    if (error) *error = "no database";
    return false;
  }
  std::vector<std::string> ids;
  ids.reserve(items.Items().size());
  for (const tItemUrl& item : items.Items()) ids.push_back(item.ItemID);
  TItemHistory history(*dmData);
  std::unordered_set<std::string> stored;
  // Only identifiers the store does not hold go on: 10 found with 3 stored gives Stored 3 and New
  // 7. New counts what the store lacks, even if AddItems then skips it as already listed.
  if (!history.StoredIds(ids, stored)) {
    if (error) *error = history.LastError();
    return false;
  }
  tItemUrlList fresh;
  for (const tItemUrl& item : items.Items())
    if (!stored.count(item.ItemID)) fresh.MyAdd(item);
  counts.Found = items.Count();
  counts.Stored = counts.Found - fresh.Count();
  counts.New = fresh.Count();
  AddItems(fresh);
  return true;
}

std::string NewItemCountsText(const TNewItemCounts& counts) {
  return "找到 " + std::to_string(counts.Found) + " 个宝贝：已在库中 " +
         std::to_string(counts.Stored) + " 个，新宝贝 " + std::to_string(counts.New) + " 个";
}

int TDownloadSession::AddStoredItems(const TStoredChoice& choice, std::string* error) {
  if (!dmData) {
    if (error) *error = "no database";
    return -1;
  }
  TItemHistory history(*dmData);
  std::vector<TStoredRef> items;
  if (!history.ItemsOf(choice, items)) {
    if (error) *error = history.LastError();
    return -1;
  }
  TDownloadTaskOptions options = FNewTaskOptions;
  // Tasks taken from the store get no tag, unlike new ones, which take FNewTaskOptions' tag
  // (today's unless changed).
  options.ItemTag.clear();
  std::vector<const tItemCls*> added;
  ReserveFor(items.size());
  for (const TStoredRef& item : items) {
    if (GetItemOfNum_iid(item.num_iid)) continue;
    added.push_back(&NewTask(item.num_iid, item.Title, options, tItemCls::kWaiting, "", false));
  }
  AnnounceAdded(added);
  return static_cast<int>(added.size());
}

int TDownloadSession::AddSavedTasks(const std::vector<TSavedTask>& saved) {
  if (FRunning) return -1;
  std::vector<const tItemCls*> added;
  ReserveFor(saved.size());
  for (const TSavedTask& s : saved) {
    if (GetItemOfNum_iid(s.Num_iid)) continue;
    // A task saved while loading was cut off: it comes back waiting and without its remark, so a
    // run loads it again.
    const bool held = s.GetSt == tItemCls::kLoading;
    added.push_back(&NewTask(s.Num_iid, s.Title, {s.ItemTag, s.IsLoadImgA, s.IsLoadImgB},
                             held ? tItemCls::kWaiting : s.GetSt, held ? "" : s.Remark, false));
  }
  AnnounceAdded(added);
  return static_cast<int>(added.size());
}

tItemCls* TDownloadSession::GetItemOfNum_iid(const std::string& Num_iid) const {
  auto it = FFirstOfNum_iid.find(Num_iid);
  return it == FFirstOfNum_iid.end() ? nullptr : it->second;
}

std::vector<const tItemCls*> TDownloadSession::TasksOf(int32_t GetSt) const {
  std::vector<const tItemCls*> tasks;
  for (int i = 0; i < FTasks.Count(); ++i)
    if (FTasks[i].GetSt() == GetSt) tasks.push_back(&FTasks[i]);
  return tasks;
}

// Keeps only pointers to this session's own tasks, in list order, and hands them back mutable; any
// other pointer is dropped.
std::vector<tItemCls*> TDownloadSession::OwnTasks(const std::vector<const tItemCls*>& tasks) const {
  const std::unordered_set<const tItemCls*> wanted(tasks.begin(), tasks.end());
  std::vector<tItemCls*> own;
  for (const auto& row : FTaskRows)
    if (wanted.count(row->Task())) own.push_back(row->Task());
  return own;
}

void TDownloadSession::EditTasks(const std::vector<tItemCls*>& tasks,
                                 const std::function<bool(tItemCls&)>& edit) {
  std::vector<const tItemCls*> changed;
  FEditing = true;
  for (tItemCls* task : tasks)
    if (edit(*task)) changed.push_back(task);
  FEditing = false;
  if (!changed.empty() && FObserver) FObserver->TasksChanged(changed);
}

bool TDownloadSession::DeleteItems(const std::vector<const tItemCls*>& tasks) {
  if (FRunning) return false;
  const std::vector<tItemCls*> own = OwnTasks(tasks);
  if (own.empty()) return true;
  const std::vector<const tItemCls*> leaving(own.begin(), own.end());
  // The observer hears before the tasks are destroyed, so it can still read them.
  if (FObserver) FObserver->TasksRemoved(leaving);
  const std::unordered_set<const tItemCls*> doomed(leaving.begin(), leaving.end());
  for (const auto& row : FTaskRows) {
    if (!doomed.count(row->Task())) continue;
    // Each leaving task is taken out of its status count and of the total.
    StatusChanged(row->State(), -1);
    --FCounts.Tasks;
  }
  FTasks.Remove(doomed);
  std::erase_if(FTaskRows, [&doomed](const auto& r) { return doomed.count(r->Task()) > 0; });
  // A removed task may have hidden a later one with the same identifier.
  FFirstOfNum_iid.clear();
  // Walking backwards writes the earliest task of each identifier last, so the map again points to
  // the first one.
  for (int i = FTasks.Count() - 1; i >= 0; --i) FFirstOfNum_iid[FTasks[i].Num_iid()] = &FTasks[i];
  if (FObserver) FObserver->ProgressChanged(FCounts);
  return true;
}

bool TDownloadSession::ChangeOptions(const std::vector<const tItemCls*>& tasks,
                                     const TDownloadTaskOptions& options) {
  if (FRunning) return false;
  const std::string tag = TrimStr(options.ItemTag);
  EditTasks(OwnTasks(tasks), [&](tItemCls& task) {
    task.SetItemTag(tag);
    task.SetIsLoadImgA(options.IsLoadImgA);
    task.SetIsLoadImgB(options.IsLoadImgB);
    return true;
  });
  return true;
}

int TDownloadSession::ReDownload(const std::vector<const tItemCls*>& tasks) {
  if (FRunning) return -1;
  int reset = 0;
  EditTasks(OwnTasks(tasks), [&reset](tItemCls& task) {
    // Waiting tasks are left out and not counted: of three tasks with one waiting, 2 are reset.
    if (task.GetSt() == tItemCls::kWaiting) return false;
    task.SetGetSt(tItemCls::kWaiting);
    task.SetRemark("");
    ++reset;
    return true;
  });
  if (reset > 0 && FObserver) FObserver->ProgressChanged(FCounts);
  return reset;
}

bool TDownloadSession::Start(int ThrCount) {
  if (FRunning) {
    FLastError = "请先停止任务...";
    return false;
  }
  if (FTasks.Count() == 0) {
    FLastError = "请先添加任务！";
    return false;
  }
  // Without a key every worker would end at once and leave the tasks waiting.
  FNoUsableKey = false;
  if (std::string problem = UsableKeyProblem(); !problem.empty()) {
    FLastError = std::move(problem);
    FNoUsableKey = true;
    return false;
  }
  FLastError.clear();
  if (MyComm) {
    MyComm->bStopGet = false;
    MyComm->AddLogListener(&FLogListener);
  }
  FRunning = true;
  // FStarting keeps MaybeFinish from ending the run while workers are being started, when a worker
  // that ends at once could otherwise end it before the next one starts.
  FStarting = true;
  // Between one and five workers: 8 gives 5, 0 gives 1.
  StartItemLoadWorkers(FTasks, FThreads, std::clamp(ThrCount, 1, 5),
                       [this] { return std::make_unique<TWorkerRow>(*this); }, FPipeline);
  FStarting = false;
  MaybeFinish();  // when no worker could be started
  return true;
}

std::string TDownloadSession::UsableKeyProblem() {
  return dmData ? UsableAppKeyProblem(*dmData, AppKeyToday()) : std::string();
}

void TDownloadSession::Stop() {
  if (FRunning) FThreads.StopAll();
}

std::vector<TDownloadWorker> TDownloadSession::Workers() const {
  return {FWorkers.begin(), FWorkers.end()};
}

void TDownloadSession::StatusChanged(int32_t from, int32_t to) {
  // A state outside the four, such as -1, has no count: moving from it only adds, and moving to
  // it, as DeleteItems does, only subtracts.
  auto count = [this](int32_t st) -> int* {
    switch (st) {
      case tItemCls::kWaiting:
        return &FCounts.Waiting;
      case tItemCls::kLoading:
        return &FCounts.Loading;
      case tItemCls::kLoaded:
        return &FCounts.Loaded;
      case tItemCls::kFailed:
        return &FCounts.Failed;
      default:
        return nullptr;
    }
  };
  if (int* c = count(from)) --*c;
  if (int* c = count(to)) ++*c;
}

// The run ends when the last worker has left the running list and its row is gone, whichever
// comes last.
void TDownloadSession::MaybeFinish() {
  if (!FRunning || FStarting || FThreads.Count() > 0 || !FWorkers.empty()) return;
  EndRun();
}

void TDownloadSession::EndRun() {
  FRunning = false;
  // Removes the listener Start added before the observer hears that the run is over.
  if (MyComm) MyComm->RemoveLogListener(&FLogListener);
  if (FObserver) FObserver->Finished();
}

int TDownloadSession::ItemsOfPage(const std::string& url, tItemUrlList& items, std::string* error,
                                  const std::atomic<bool>* stop) {
  // A link that is itself an item page gives that one item without any download: 1 when MyAdd
  // answers non-negative, else 0.
  if (std::string id = TItemWeb::GetItemIdOfUrl(url); !id.empty())
    return items.MyAdd({id, "未知"}) >= 0 ? 1 : 0;
  TItemWeb web;
  web.SetStop(stop);
  const int found = web.GetItemsOfPage(url, items);
  if (found < 0 && error) *error = web.LastError();
  return found;
}

bool TDownloadSession::ItemsOfShop(const TShopPages& pages, tItemUrlList& items,
                                   const std::atomic<bool>* stop, std::string* error,
                                   const TShopPagesWatch& watch) {
  std::unique_ptr<tShop> shop =
      QueryShop(TrimStr(pages.Nick), MyComm ? MyComm->MaxReGetAppKeyCount() : 0);
  // No shop, or a sid of zero or less, is a failure.
  if (!shop || shop->sid <= 0) {
    if (error) *error = "读取店铺信息失败！";
    return false;
  }
  if (watch.ShopFound) watch.ShopFound();
  // Stopped while the shop was looked up (its window may be gone): no page is read for it.
  if (stop && *stop) return true;
  TItemWeb web;
  web.SetStop(stop);
  const std::string keyword = EncodeShopKeyword(pages.Keyword);
  GetShopPages(web, shop->sid, keyword, pages.FirstPage, pages.LastPage, items,
               [stop, &watch, &web, &shop, &keyword](int page, int added, const tItemUrlList& all) {
                 const bool failed = added < 0 && !web.Stopped();
                 if (MyComm)
                   MyComm->WlogThr("店铺第" + std::to_string(page) + "页：" +
                                   (added < 0 ? (failed ? "读取失败：" + web.LastError()
                                                        : std::string("已停止"))
                                              : "新增" + std::to_string(added) + "个宝贝，共" +
                                                    std::to_string(all.Count()) + "个"));
                 if (failed && watch.PageFailed)
                   watch.PageFailed(page, ShopSearchPageUrl(shop->sid, page, keyword),
                                    web.LastError());
                 const bool goOn = !watch.PageRead || watch.PageRead(page, added, all);
                 // A stop request ends the walk even when PageRead wants to go on.
                 return goOn && !(stop && *stop);
               });
  return true;
}

}  // namespace vistrel
