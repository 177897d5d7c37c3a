#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "publish/PublishCheck.h"
#include "publish/ShopAuth.h"
#include "store/OwnShops.h"
#include "store/Publications.h"

namespace vistrel {

// How the new items go on sale: at once (onsale), into the warehouse (instock), or at a set
// time (onsale with list_time).
enum class TPublishMode { Now, Warehouse, At };

// What a run publishes, and where.
struct TPublishRequest {
  std::string ShopNick;
  std::vector<std::string> Ids;  // these items, or
  std::string Tag;               // the items of a tag when Ids is empty
  TPublishMode Mode = TPublishMode::Now;
  std::string ListTime;  // "yyyy-MM-dd HH:mm:ss" for TPublishMode::At
  bool Again = false;    // publish items already published as new copies
  bool CheckOnly = false;
  int Threads = 1;
};

// Statuses of a chosen item in a run.
constexpr int kPubWaiting = 0;  // "等待发布"
constexpr int kPubRunning = 1;  // "正在发布..."
constexpr int kPubDone = 2;     // "已发布" (a check-only run: "可以发布")
constexpr int kPubError = 3;    // "发布错误" (a check-only run: "不能发布")
const char* PubStText(int st, bool checkOnly = false);

struct TPublishJob {
  std::string num_iid;
  std::string Title;
  int St = kPubWaiting;
  std::string NewIid;  // the copy's id in the shop
  std::string Remark;  // what happened, in Chinese
  std::vector<TPublishFinding> Findings;
};

struct TPublishProgress {
  int Done = 0;
  int Total = 0;
  int Failed = 0;
};

struct TPublishResult {
  bool Stopped = false;  // by Stop()
  std::string Error;     // why the run ended early (a session refused, the store failing)
  int Published = 0;
  int Failed = 0;
  bool Ok() const { return !Stopped && Error.empty() && Failed == 0; }
};

// What a front end learns of a run; every call on the main thread.
class IPublishObserver {
 public:
  virtual ~IPublishObserver() = default;
  virtual void JobChanged(const TPublishJob&, size_t) {}
  virtual void ProgressChanged(const TPublishProgress&) {}
  // The workers have ended; Result() tells how.
  virtual void Finished() {}
};

// Publishing chosen stored items into one of the seller's own shops. Per item: the platform's
// limits are checked before anything is sent; the description's stored pictures go to the
// picture space and its addresses are pointed there; the item is added with the fields the
// package export writes after the same rules; then its main and property pictures. Each step is
// recorded (TPublicationStore) before the next call, so a run stopped, killed or failed resumes
// where it stood: an item added once is never added again, its missing pictures go to that item.
// One item's failure never stops the others; a session the platform refuses ends the run (the
// others would fail alike) and leaves every item to resume.
//
// Start() launches the workers and returns; they hand every step that touches the store or the
// jobs to the main thread through the MainThread dispatcher, so the front end serves that thread
// until Finished. Main thread only.
class TPublishRun {
 public:
  explicit TPublishRun(IPublishObserver* observer = nullptr);
  // A running run is stopped and waited for, serving the main thread meanwhile.
  ~TPublishRun();
  TPublishRun(const TPublishRun&) = delete;
  TPublishRun& operator=(const TPublishRun&) = delete;

  void SetObserver(IPublishObserver* observer) { FObserver = observer; }
  // The platform's client maker; by default that of the shop's key in the key pool.
  void SetPlatformMaker(TPlatformMaker maker) { FMaker = std::move(maker); }

  // Reads the shop, the rules and the chosen items and starts the workers. False, with
  // LastError() in Chinese, when refused: no such shop, its session expired (said before any
  // item is touched), no key for it, the rules unreadable, a set time not in the future, no
  // item chosen, or a run going.
  bool Start(const TPublishRequest& request);
  // The workers end after the item at hand; every item not finished resumes in a later run.
  void Stop();
  bool Running() const { return FRunning; }

  const std::vector<TPublishJob>& Jobs() const { return FJobs; }
  const TPublishProgress& Progress() const { return FProgress; }
  const TPublishResult& Result() const { return FResult; }
  const std::string& LastError() const { return FLastError; }

 private:
  class TWorker;
  friend class TWorker;

  // Main thread.
  void SetJob(size_t index, int st, const std::string& remark, const std::string& newIid = {});
  void Halt(const std::string& why);
  void WorkerEnded();

  IPublishObserver* FObserver;
  TPlatformMaker FMaker;
  TPublishRequest FRequest;
  TOwnShop FShop;
  std::unique_ptr<TPublishRules> FRules;
  std::vector<TPublishJob> FJobs;
  TPublishProgress FProgress;
  TPublishResult FResult;
  std::string FLastError;
  bool FRunning = false;
  int FLiveWorkers = 0;
  std::atomic<bool> FStop{false};
  std::atomic<bool> FHalted{false};
  std::atomic<size_t> FNext{0};
  std::vector<std::unique_ptr<TWorker>> FWorkers;  // last: they use everything above
};

}  // namespace vistrel
