#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/LogSink.h"
#include "download/ItemClsList.h"
#include "download/TaskListFile.h"
#include "download/ThrItemLoadList.h"
#include "store/ItemHistory.h"
#include "web/ItemUrlList.h"
#include "web/ShopSearch.h"

namespace vistrel {

// What new tasks are given: the tag stored with the item and the two picture options.
struct TDownloadTaskOptions {
  std::string ItemTag;  // trimmed when a task takes it
  bool IsLoadImgA = true;
  bool IsLoadImgB = true;
};

// The tasks of a session by status.
struct TDownloadCounts {
  int Tasks = 0;
  int Waiting = 0;
  int Loading = 0;
  int Loaded = 0;
  int Failed = 0;
};

// One running worker as its row shows it: its name ("线程0"...), its last status text and its
// state icon (-1 before the first).
struct TDownloadWorker {
  std::string ThrTag;
  std::string Text;
  int Icon = -1;
};

// A shop's search pages to collect items from.
struct TShopPages {
  std::string Nick;
  std::string Keyword;  // as typed; encoded for the pages on the way
  int FirstPage = 1;
  int LastPage = 9999;
};

// How many items a look for new ones found, how many of them are stored already, and how many
// are new.
struct TNewItemCounts {
  int Found = 0;
  int Stored = 0;
  int New = 0;
};

// "找到 N 个宝贝：已在库中 S 个，新宝贝 M 个", what a front end tells of AddNewItems.
std::string NewItemCountsText(const TNewItemCounts& counts);

// What the caller of ItemsOfShop hears while it runs, on the thread that runs it.
struct TShopPagesWatch {
  std::function<void()> ShopFound;  // the shop was looked up; its pages are read next
  TOnShopPage PageRead;             // after each page; false stops after it
  // A page could not be read (not when it was stopped): its address and why.
  std::function<void(int page, const std::string& url, const std::string& why)> PageFailed;
};

// What a front end learns of a session. Every call comes on the main thread; none may destroy
// the session.
class IDownloadObserver {
 public:
  virtual ~IDownloadObserver() = default;
  // A task has joined the end of the list with all its values.
  virtual void TaskAdded(const tItemCls&) {}
  // Tasks have joined the end of the list at once (AddItems, AddSavedTasks), in list order.
  virtual void TasksAdded(const std::vector<const tItemCls*>& tasks) {
    for (const tItemCls* task : tasks) TaskAdded(*task);
  }
  // One of a task's values changed (a step of a worker may change several, one call each).
  virtual void TaskChanged(const tItemCls&) {}
  // Tasks changed at once by one edit of the list (ChangeOptions, ReDownload), in list order;
  // no TaskChanged comes for them.
  virtual void TasksChanged(const std::vector<const tItemCls*>& tasks) {
    for (const tItemCls* task : tasks) TaskChanged(*task);
  }
  // The task is about to leave the list and be freed.
  virtual void TaskRemoved(const tItemCls&) {}
  // The tasks are about to leave the list and be freed (DeleteItems), in list order.
  virtual void TasksRemoved(const std::vector<const tItemCls*>& tasks) {
    for (const tItemCls* task : tasks) TaskRemoved(*task);
  }
  // A worker's row was written; the worker is listed by Workers().
  virtual void WorkerChanged(const TDownloadWorker&) {}
  // The worker has ended and left Workers().
  virtual void WorkerEnded(const TDownloadWorker&) {}
  // The counts changed (a task was added or removed, or changed its status).
  virtual void ProgressChanged(const TDownloadCounts&) {}
  // A line of the main log is about to be written while the session runs.
  virtual void LogLine(const std::string&) {}
  // The last worker of the run has ended; Running() is false.
  virtual void Finished() {}
};

// A download session: the task list, the options of new tasks, and the workers that take the
// waiting tasks one after another. Start() launches the workers and returns; each worker
// hands every step that touches the tasks, the database or the log to the main thread through
// the MainThread dispatcher, so the front end serves that thread (the command line's queue,
// the desktop program's event loop) and learns of the progress through its observer until
// Finished. Main thread only, except the two collecting functions.
class TDownloadSession {
 public:
  explicit TDownloadSession(IDownloadObserver* observer = nullptr);
  // A running session is stopped and its workers waited for, serving the main thread
  // meanwhile; a front end normally waits for Finished instead.
  ~TDownloadSession();
  TDownloadSession(const TDownloadSession&) = delete;
  TDownloadSession& operator=(const TDownloadSession&) = delete;

  void SetObserver(IDownloadObserver* observer) { FObserver = observer; }

  // --- The task list --------------------------------------------------------------------------

  // Options of tasks added from now on; the tag defaults to today as "yyyymmdd".
  const TDownloadTaskOptions& NewTaskOptions() const { return FNewTaskOptions; }
  void SetNewTaskOptions(const TDownloadTaskOptions& options) { FNewTaskOptions = options; }

  // The task of `Num_iid` when one is listed, otherwise AddNewItem.
  tItemCls& AddItem(const std::string& Num_iid, const std::string& Title);
  // A new waiting task with the options of new tasks, at the end of the list.
  tItemCls& AddNewItem(const std::string& Num_iid, const std::string& Title);
  // AddItem for each found item (its text as the title); answers how many tasks are new.
  int AddItems(const tItemUrlList& items);
  // AddItems for those of the found items that are not in the store (one look-up per batch of
  // identifiers). False, with the reason and nothing added, when the store cannot be read.
  bool AddNewItems(const tItemUrlList& items, TNewItemCounts& counts,
                   std::string* error = nullptr);
  // A task for each stored item of the choice, to download it again; the task has no tag, so
  // the item keeps its own. Answers how many tasks are new, or -1 with the reason when the
  // store cannot be read.
  int AddStoredItems(const TStoredChoice& choice, std::string* error = nullptr);
  // A task for each saved one whose identifier is not listed, with the saved values (a task
  // saved while a worker held it waits again). Answers how many were added; -1 (nothing
  // changed) while the workers run.
  int AddSavedTasks(const std::vector<TSavedTask>& saved);
  // The first task whose identifier equals `Num_iid` exactly, or none.
  tItemCls* GetItemOfNum_iid(const std::string& Num_iid) const;
  const TItemClsList& Tasks() const { return FTasks; }
  std::vector<const tItemCls*> TasksOf(int32_t GetSt) const;
  const TDownloadCounts& Counts() const { return FCounts; }

  // The editing functions take the tasks as their observers see them and act on the session's
  // own tasks among them, in list order; a task that is not the session's is passed over.
  // Removes and frees the tasks; false (nothing changed) while the workers run.
  bool DeleteItems(const std::vector<const tItemCls*>& tasks);
  // The tasks take the tag (trimmed) and picture options; false while the workers run.
  bool ChangeOptions(const std::vector<const tItemCls*>& tasks,
                     const TDownloadTaskOptions& options);
  // "重新下载": every one of the tasks that is not waiting waits again with an empty remark.
  // Answers how many; -1 (nothing changed) while the workers run.
  int ReDownload(const std::vector<const tItemCls*>& tasks);

  // --- The run -------------------------------------------------------------------------------

  // Clears the program-wide stop flag and starts `ThrCount` workers (1 to 5) over the task
  // list; they end when nothing waits. False, with LastError, when the list is empty
  // ("请先添加任务！"), a run is going, or no API key is usable (UsableAppKeyProblem's text;
  // NoUsableKey). When no worker could be started at all, Finished comes before this returns.
  bool Start(int ThrCount);
  // The last Start was refused because no API key is usable.
  bool NoUsableKey() const { return FNoUsableKey; }
  // Why no API key of the program's store is usable today (UsableAppKeyProblem), or empty; the
  // check of Start, for a shop lookup too. Main thread.
  static std::string UsableKeyProblem();
  // Workers of the next Start send the next item's call and pictures while the current item's
  // pictures come in (the default; with PictureTransfers above 1), or take one item after
  // another.
  void SetPipeline(bool pipeline) { FPipeline = pipeline; }
  bool Pipeline() const { return FPipeline; }
  // Asks the workers to stop after their current step (the program-wide flag); a held task
  // goes back to waiting. Finished follows when the last one has ended.
  void Stop();
  bool Running() const { return FRunning; }
  // The running workers in the order they were started.
  std::vector<TDownloadWorker> Workers() const;
  const std::string& LastError() const { return FLastError; }

  // --- Collecting items (blocking network work; any thread, no session needed) ---------------

  // The items of a page: an item page address names its own item (title "未知"); any other
  // page is fetched and its item links are added. Answers how many items were new, or -1
  // with the reason when the page could not be read (logged with its address) or `stop` was
  // raised during the fetch ("已停止").
  static int ItemsOfPage(const std::string& url, tItemUrlList& items, std::string* error = nullptr,
                         const std::atomic<bool>* stop = nullptr);
  // Looks the shop up with a key of the pool, then reads its search pages from the first on
  // until one adds no new item, the last has been read, or `stop` is raised (the page at hand
  // ends at once; raised during the lookup, no page is read); each page is logged, a page that
  // cannot be read with its address and why. False, with "读取店铺信息失败！", when the shop
  // cannot be looked up.
  static bool ItemsOfShop(const TShopPages& pages, tItemUrlList& items,
                          const std::atomic<bool>* stop = nullptr, std::string* error = nullptr,
                          const TShopPagesWatch& watch = {});

  // Today as "yyyymmdd", the tag of new tasks by default.
  static std::string TodayTag();

 private:
  class TTaskRow;
  class TWorkerRow;
  class TLogListener : public ILogSink {
   public:
    explicit TLogListener(TDownloadSession& session) : FSession(session) {}
    void WriteLog(const std::string& line) override;

   private:
    TDownloadSession& FSession;
  };

  // `announce`: tell the observer now; otherwise the caller tells it of many at once.
  tItemCls& NewTask(const std::string& Num_iid, const std::string& Title,
                    const TDownloadTaskOptions& options, int32_t GetSt, const std::string& Remark,
                    bool announce = true);
  void AnnounceAdded(const std::vector<const tItemCls*>& added);
  // Room for `more` tasks, so a shop's 100,000 are added without rehashing the index again and
  // again.
  void ReserveFor(size_t more);
  // The session's own tasks among `tasks`, in list order.
  std::vector<tItemCls*> OwnTasks(const std::vector<const tItemCls*>& tasks) const;
  // Runs `edit` on each of the tasks with their rows quiet, then tells the observer of those it
  // changed (`edit` answered true) at once.
  void EditTasks(const std::vector<tItemCls*>& tasks, const std::function<bool(tItemCls&)>& edit);
  void StatusChanged(int32_t from, int32_t to);
  void MaybeFinish();
  void EndRun();

  IDownloadObserver* FObserver;
  TDownloadTaskOptions FNewTaskOptions;
  TItemClsList FTasks;
  std::vector<std::unique_ptr<TTaskRow>> FTaskRows;
  std::unordered_map<std::string, tItemCls*> FFirstOfNum_iid;  // a long list is looked up often
  TDownloadCounts FCounts;
  std::list<TDownloadWorker> FWorkers;
  bool FRunning = false;
  bool FStarting = false;
  bool FEditing = false;  // EditTasks tells of its tasks itself
  bool FNoUsableKey = false;
  bool FPipeline = true;
  std::string FLastError;
  TLogListener FLogListener{*this};
  TThrItemLoadList FThreads;  // last: its workers use everything above until they end
};

}  // namespace vistrel
