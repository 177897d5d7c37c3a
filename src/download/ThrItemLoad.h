#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "api/ItemGet.h"
#include "api/TaobaoClient.h"
#include "download/ListRow.h"
#include "store/ItemAdd.h"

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
// The remark of a task whose item the platform no longer returns, and the reason kept with the
// item's mark.
inline constexpr const char* kItemGoneRemark = "宝贝已下架或不存在";

class tThrItemLoad {
 public:
  // Main thread. Builds the worker, enters it in `ItemLoadThrList` and starts it at once. When
  // its run ends it leaves the list, which frees it. None when no thread could be started.
  static tThrItemLoad* Create(std::unique_ptr<TItemLoadInfo> ItemLoadInfo,
                              TThrItemLoadList& ItemLoadThrList);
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

  tThrItemLoad(std::unique_ptr<TItemLoadInfo> ItemLoadInfo, TThrItemLoadList& ItemLoadThrList);
  void Execute();
  void RunTasks();
  void LoadCurrentItem();

  bool GetAppKeyInfo();
  bool GetItem();
  // False, with the reason, when the store refused the item.
  bool SaveItem(TItem& item, std::string& why);
  // The platform no longer returns the item: marks a stored one and fails the task.
  void MarkGone();
  void RemoveUnstoredPictures(const TItem& item) const;
  void ChgGetSt(int32_t GetSt, const std::string& Remark);
  void ReturnHeldTask();
  void WThrSt(const std::string& text, int icon);
  void DoStop();
  bool Stopped() const;

  bool GetItemImage(TItem& item);
  bool GetPropImage(TItem& item);
  bool GetDescImage(const std::string& desc);
  bool FetchDescImage(const std::string& url);
  // Records FDecsImage (a reused download or a new one) for the item; a refusal is logged and
  // its reason kept for the task's remark.
  bool RecordDescImage(bool reused);
  void GetPicturesTogether(TItem& item);
  template <class TImg>
  bool GetImagePass(TObjectList<TImg>& images, const char* eachText, const char* doneText);

  std::unique_ptr<TItemLoadInfo> FItemLoadInfo;
  TThrItemLoadList& FItemLoadThrList;
  std::unique_ptr<tAppKeyInfo> FAppKeyInfo;
  tItemCls* FItemCls = nullptr;
  tItemAdd FItemAdd;
  std::unique_ptr<Titem_get_Send> Fitem_get_Send;
  std::unique_ptr<Titem_get_respons> Fitem_get_respons;
  std::unique_ptr<TItemClient> FTaobaoClient;
  bool FGetAppKey_OK = false;
  std::unique_ptr<TGetImageCls> FGetImageCls;
  std::string FImageDescPath, FImageItemPath;
  int FReGetDescDiff = 0;
  std::unique_ptr<TDecsImage> FDecsImage;
  int FPictureTransfers = 1;
  std::string FDescRecordError;  // the current item's first refused description picture record

  // The held task's values, copied on the main thread when it was taken.
  std::string FNum_iid;
  bool FIsLoadImgA = false, FIsLoadImgB = false;

  std::atomic<bool> FFinished{false};
  std::jthread FThread;  // last: starts once everything above is built
};

// Starts `count` workers named "线程0", "线程1"... over `ItemList`, each with a new row from
// `newWorkerRow`. Main thread. Answers how many started.
int StartItemLoadWorkers(TItemClsList& ItemList, TThrItemLoadList& ItemLoadThrList, int count,
                         const std::function<std::unique_ptr<IListRow>()>& newWorkerRow);

}  // namespace vistrel
