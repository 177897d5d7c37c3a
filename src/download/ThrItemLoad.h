#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "api/ItemGet.h"
#include "api/TaobaoClient.h"
#include "download/ItemJob.h"
#include "download/ListRow.h"

namespace vistrel {

class TDecsImage;
class TGetImageCls;
class TItemClsList;
class TItemLoadInfo;
class TThrItemLoadList;
class tAppKeyInfo;
class tItemCls;

// A download worker: takes waiting tasks one after another, downloads each item's record,
// its pictures and its description pictures, stores the item and shows its progress in the
// task's row and its own row. Everything that touches the task list, a row, the database or
// the log is handed to the main thread, and the worker waits; transfers and picture files
// run on the worker. It owns its HTTP clients, which share one set of open connections; an
// item's pictures are fetched several at a time unless the installation says one.
//
// Pipelined (with several pictures at a time), it takes the next task as soon as the current
// item's call has come in and sends that task's call, then its pictures, while the current
// item's pictures come in: at most two tasks held, at most one call ahead, every transfer
// within the pictures-at-a-time slots. Tasks still end one after another in the order taken,
// each item with the rows and files it would get alone.
// The remark of a task whose item the platform no longer returns, and the reason kept with the
// item's mark.
inline constexpr const char* kItemGoneRemark = "宝贝已下架或不存在";

class tThrItemLoad {
 public:
  // Main thread. Builds the worker, enters it in `ItemLoadThrList` and starts it at once. When
  // its run ends it leaves the list, which frees it. None when no thread could be started.
  static tThrItemLoad* Create(std::unique_ptr<TItemLoadInfo> ItemLoadInfo,
                              TThrItemLoadList& ItemLoadThrList, bool pipeline = true);
  ~tThrItemLoad();
  tThrItemLoad(const tThrItemLoad&) = delete;
  tThrItemLoad& operator=(const tThrItemLoad&) = delete;

  // The thread has run to its very end.
  bool Finished() const { return FFinished; }

  std::string GetItemImageFileName(const std::string& FileName) const;
  // The description picture name for that address (without the folder), made today.
  static std::string GetDescImageFileName(const std::string& url);

 private:
  using TItemClient = TTaobaoClient<Titem_get_Send, Titem_get_respons>;

  tThrItemLoad(std::unique_ptr<TItemLoadInfo> ItemLoadInfo, TThrItemLoadList& ItemLoadThrList,
               bool pipeline);
  void Execute();
  void RunTasks();
  void RunTasksPipelined();
  void LoadItem(TItemJob& job);

  bool GetAppKeyInfo();
  // Takes the first waiting task, in one step with its first worker row texts.
  std::unique_ptr<TItemJob> GetItem();
  void CallItem(TItemJob& job);
  // The call through the queue of the worker's connections, sent before the pictures waiting.
  void SendItemCall(TItemJob& job);
  void TookReply(TItemJob& job, std::unique_ptr<TJsonDocument> reply);
  // The task's end after its call and pictures: stored and told, or failed.
  void EndItem(TItemJob& job);
  // The platform no longer returns the item: marks a stored one and fails the task.
  void MarkGone(TItemJob& job);
  void RemoveUnstoredPictures(const TItem& item) const;
  void RemoveBatchFiles(const TItemJob& job) const;
  void ChgGetSt(TItemJob& job, int32_t GetSt, const std::string& Remark);
  void ReturnHeldTasks();
  void WThrSt(const std::string& text, int icon);
  void DoStop();
  bool Stopped() const;

  bool GetItemImage(TItemJob& job);
  bool GetPropImage(TItemJob& job);
  bool GetDescImage(TItemJob& job);
  bool FetchDescImage(TItemJob& job, const std::string& url);
  // Records FDecsImage (a reused download or a new one) for the item; a refusal is logged and
  // its reason kept for the task's remark.
  bool RecordDescImage(TItemJob& job, bool reused);
  template <class TImg>
  bool GetImagePass(TObjectList<TImg>& images, const char* eachText, const char* doneText);
  void GetPicturesTogether(TItemJob& job);
  // Names the item's pictures and looks its description pictures up; an address that
  // `earlier` (the item before it, not yet recorded) fetches is settled after that one. False
  // when stopped.
  bool PreparePictures(TItemJob& job, const TItemJob* earlier);
  void PictureEnded(TItemJob& job, size_t i);
  void SettlePictures(TItemJob& job);

  // The pipeline's waits on the queue of the worker's connections: false when stopped.
  bool Await(const std::function<bool()>& until);
  void Launch();
  bool QueuePictures(TItemJob& job, const TItemJob* earlier);

  std::unique_ptr<TItemLoadInfo> FItemLoadInfo;
  TThrItemLoadList& FItemLoadThrList;
  std::unique_ptr<tAppKeyInfo> FAppKeyInfo;
  std::unique_ptr<TItemClient> FTaobaoClient;
  bool FGetAppKey_OK = false;
  std::unique_ptr<TGetImageCls> FGetImageCls;
  std::string FImageDescPath, FImageItemPath;
  int FReGetDescDiff = 0;
  std::unique_ptr<TDecsImage> FDecsImage;
  int FPictureTransfers = 1;
  bool FPipeline = true;
  std::chrono::steady_clock::time_point FProgressShown{};

  // The task held (FItemCls and the item's records), and the one taken ahead of its end.
  std::unique_ptr<TItemJob> FJob, FNextJob;

  std::atomic<bool> FFinished{false};
  std::jthread FThread;  // last: starts once everything above is built
};

// Starts `count` workers named "线程0", "线程1"... over `ItemList`, each with a new row from
// `newWorkerRow`, pipelined or one item at a time. Main thread. Answers how many started.
int StartItemLoadWorkers(TItemClsList& ItemList, TThrItemLoadList& ItemLoadThrList, int count,
                         const std::function<std::unique_ptr<IListRow>()>& newWorkerRow,
                         bool pipeline = true);

}  // namespace vistrel
