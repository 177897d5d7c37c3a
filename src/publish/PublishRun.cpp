/*
 * Publishes a list of stored items to one shop with one to five worker threads. Start validates
 * the request, loads the rules and item ids, and starts the workers. Each worker takes the next
 * job index from a shared counter and carries that item through reading, preparing, checking,
 * adding and picture uploads. The workers' database work and every job change go through the main
 * thread. Each step is written to the item's publication record before the next begins, so a
 * halted or killed run can be resumed. The last worker to end finishes the run through
 * WorkerEnded.
 */
#include "publish/PublishRun.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_set>

#include "core/DateTime.h"
#include "core/MainThread.h"
#include "core/MyComm.h"
#include "core/dmData.h"
#include "export/ItemData.h"
#include "export/ItemExpentTools.h"
#include "store/ItemReader.h"

namespace vistrel {
namespace {

// Reads the whole file and names it by content: a downloaded "abc.tbi" holding a PNG goes out as
// "abc.png". An unknown type keeps ".tbi", and other endings stay as they are.
bool ReadPicture(const TPublishPicture& picture, TUploadFile& file, std::string& error) {
  std::ifstream in(picture.File, std::ios::binary);
  if (!in) {
    error = "图片 " + picture.File + " 无法读取";
    return false;
  }
  file.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  std::filesystem::path name = std::filesystem::path(picture.File).filename();
  // Downloaded pictures keep the store's own ending; the platform is told what they are.
  const std::string type = TPublishCheck::PictureType(file.Bytes.substr(0, 8));
  if (!type.empty() && name.extension() == ".tbi") name.replace_extension("." + type);
  file.FileName = name.string();
  return true;
}

// Joins only the reasons, with a full-width semicolon, since the job already names the item.
std::string Joined(const std::vector<TPublishFinding>& findings) {
  std::string text;
  for (const TPublishFinding& f : findings) text += (text.empty() ? "" : "；") + f.Reason;
  return text;
}

}  // namespace

// In a check-only run done means the item passed the check, not that it was published.
const char* PubStText(int st, bool checkOnly) {
  switch (st) {
    case kPubWaiting: return "等待发布";
    case kPubRunning: return checkOnly ? "正在检查..." : "正在发布...";
    case kPubDone: return checkOnly ? "可以发布" : "已发布";
    case kPubError: return checkOnly ? "不能发布" : "发布错误";
    default: return "";
  }
}

// One worker: its own platform client, taking the next item until none is left, the run is
// stopped or halted.
class TPublishRun::TWorker {
 public:
  // The thread starts inside the constructor and runs Loop at once. std::jthread joins it when the
  // worker is destroyed.
  TWorker(TPublishRun& run, std::unique_ptr<IPublishPlatform> platform)
      : FRun(run), FPlatform(std::move(platform)), FThread([this] { Loop(); }) {}

 private:
  void Loop();
  void PublishOne(size_t index);
  // Main thread: writes the publication; a store that cannot be written halts the run.
  bool Record(TPublication& pub, size_t index);
  // A refused call: the item ends "发布错误" with the platform's message, or, for a refused
  // session, waits for the next run and the run halts.
  void Refused(const TPlatformReply& reply, const std::string& what, TPublication& pub,
               size_t index);
  bool UploadDescPictures(TPreparedItem& prep, TPublication& pub, size_t index);
  bool UploadItemPictures(const TPreparedItem& prep, TPublication& pub, size_t index,
                          TPubPicture kind);

  TPublishRun& FRun;
  std::unique_ptr<IPublishPlatform> FPlatform;
  std::jthread FThread;  // last
};

void TPublishRun::TWorker::Loop() {
  try {
    // Stop and halt are looked at only between items, so an item already under way is not cut off
    // by them.
    while (!FRun.FStop && !FRun.FHalted) {
      // Each index goes to one worker; a worker ends once the index it receives is past the last
      // job.
      const size_t index = FRun.FNext++;
      if (index >= FRun.FJobs.size()) break;
      PublishOne(index);
    }
  } catch (const std::exception& e) {
    // The main thread no longer serves steps (shut down), or memory ran out.
    try {
      // The halt runs on the main thread like every other change to the run; if that fails too,
      // the worker just ends.
      MainThread().Run([&] { FRun.Halt(std::string("发布中止：") + e.what()); });
    } catch (const std::exception&) {
    }
  }
  // Attempted even after an exception, so the live-worker count can reach zero and the run can
  // finish.
  try {
    MainThread().Run([&] { FRun.WorkerEnded(); });
  } catch (const std::exception&) {
  }
}

// PubID 0 means the publication is not stored yet, so it is created; otherwise it is updated. On
// failure the job is already marked and the run halted when this returns.
bool TPublishRun::TWorker::Record(TPublication& pub, size_t index) {
  return RunOnMainThread([&] {
    TPublicationStore store(*dmData);
    if (pub.PubID == 0 ? store.Create(pub) : store.Update(pub)) return true;
    FRun.SetJob(index, kPubError, "发布记录无法写入：" + store.LastError());
    FRun.Halt("发布记录无法写入：" + store.LastError());
    return false;
  });
}

void TPublishRun::TWorker::Refused(const TPlatformReply& reply, const std::string& what,
                                   TPublication& pub, size_t index) {
  pub.LastError = what + "：" + reply.Text;
  // Open keeps the record resumable after reauthorization; Failed marks an item the platform
  // refused.
  pub.State = reply.SessionRefused ? TPubState::Open : TPubState::Failed;
  // If the record cannot be written, Record has already marked the job and halted the run.
  if (!Record(pub, index)) return;
  RunOnMainThread([&] {
    if (reply.SessionRefused) {
      FRun.SetJob(index, kPubWaiting, "店铺授权已失效，未完成：重新授权后再发布，会从这一步接着做");
      FRun.Halt("店铺 " + FRun.FShop.nick + " 的授权已失效（" + reply.Text + "），请重新授权");
    } else {
      FRun.SetJob(index, kPubError, pub.LastError, pub.new_iid);
    }
  });
}

bool TPublishRun::TWorker::UploadDescPictures(TPreparedItem& prep, TPublication& pub,
                                              size_t index) {
  // Each description picture's key, mapped to its address in the picture space.
  std::map<std::string, std::string> placed;
  std::string error;
  const bool read = RunOnMainThread([&] {
    TPublicationStore store(*dmData);
    // Pictures this publication already sent are loaded first, so a resumed run does not send them
    // again.
    if (!store.Pictures(pub.PubID, TPubPicture::Desc, placed)) {
      error = store.LastError();
      return false;
    }
    // A picture many descriptions show (a banner, the service pictures) is in the picture space
    // once: later items point at the copy sent first.
    for (const TPublishPicture& picture : prep.DescPictures) {
      const std::string key = picture.Key();
      if (placed.count(key)) continue;
      std::string path;
      // Below 0 means the read failed. 1 means a copy was already sent for this shop; its address
      // is then recorded for this publication too. Any other answer leaves the picture to upload.
      const int found = store.ShopDescPicture(FRun.FShop.ShopID, key, path);
      if (found < 0 || (found == 1 && !store.AddPicture(pub.PubID, TPubPicture::Desc, key, path))) {
        error = store.LastError();
        return false;
      }
      if (found == 1) placed[key] = path;
    }
    return true;
  });
  if (!read) {
    RunOnMainThread([&] { FRun.SetJob(index, kPubError, "发布记录无法读取：" + error); });
    return false;
  }
  // Uploads one picture at a time and records each right after its upload, so a run stopped
  // between uploads resends none that finished. A picture repeated in one description goes up
  // once, because the first upload puts its key in `placed`.
  for (const TPublishPicture& picture : prep.DescPictures) {
    if (placed.count(picture.Key())) continue;
    TUploadFile file;
    std::string path;
    if (!ReadPicture(picture, file, error)) {
      pub.State = TPubState::Failed;
      pub.LastError = error;
      if (Record(pub, index)) RunOnMainThread([&] { FRun.SetJob(index, kPubError, error); });
      return false;
    }
    const TPlatformReply reply = FPlatform->UploadPicture(FRun.FShop.session, file, path);
    if (!reply.Ok) {
      Refused(reply, "描述图片 " + file.FileName + " 上传失败", pub, index);
      return false;
    }
    const bool kept = RunOnMainThread([&] {
      TPublicationStore store(*dmData);
      if (store.AddPicture(pub.PubID, TPubPicture::Desc, picture.Key(), path)) return true;
      FRun.SetJob(index, kPubError, "发布记录无法写入：" + store.LastError());
      FRun.Halt("发布记录无法写入：" + store.LastError());
      return false;
    });
    if (!kept) return false;
    placed[picture.Key()] = path;
  }
  // Every key is in `placed` by now, so each address in the description is replaced by its
  // picture-space address.
  for (const TPublishPicture& picture : prep.DescPictures)
    TItemExpentTools::PlaceDescPicture(prep.Fields.desc, picture.Address, placed[picture.Key()]);
  return true;
}

bool TPublishRun::TWorker::UploadItemPictures(const TPreparedItem& prep, TPublication& pub,
                                              size_t index, TPubPicture kind) {
  // Keys of the pictures of this kind already sent for this publication; only the others are
  // uploaded.
  std::map<std::string, std::string> done;
  std::string error;
  const bool read = RunOnMainThread([&] {
    TPublicationStore store(*dmData);
    if (store.Pictures(pub.PubID, kind, done)) return true;
    error = store.LastError();
    return false;
  });
  if (!read) {
    // Messages here carry new_iid because the item is already in the shop when its pictures are
    // sent.
    RunOnMainThread([&] { FRun.SetJob(index, kPubError, "发布记录无法读取：" + error, pub.new_iid); });
    return false;
  }
  const bool main = kind == TPubPicture::Main;
  for (const TPublishPicture& picture : main ? prep.MainPictures : prep.PropPictures) {
    if (done.count(picture.Key())) continue;
    TUploadFile file;
    if (!ReadPicture(picture, file, error)) {
      pub.State = TPubState::Failed;
      pub.LastError = error;
      if (Record(pub, index))
        RunOnMainThread([&] { FRun.SetJob(index, kPubError, error, pub.new_iid); });
      return false;
    }
    // Main pictures are placed by position, property pictures by property text and position, both
    // onto the added item.
    const TPlatformReply reply =
        main ? FPlatform->UploadItemImg(FRun.FShop.session, pub.new_iid, file, picture.Position)
             : FPlatform->UploadPropImg(FRun.FShop.session, pub.new_iid, picture.Properties, file,
                                        picture.Position);
    if (!reply.Ok) {
      Refused(reply, (main ? "主图 " : "属性图片 ") + file.FileName + " 上传失败", pub, index);
      return false;
    }
    const bool kept = RunOnMainThread([&] {
      TPublicationStore store(*dmData);
      // Recorded without an address: a later run only needs the key to skip the picture.
      if (store.AddPicture(pub.PubID, kind, picture.Key())) return true;
      FRun.SetJob(index, kPubError, "发布记录无法写入：" + store.LastError(), pub.new_iid);
      FRun.Halt("发布记录无法写入：" + store.LastError());
      return false;
    });
    if (!kept) return false;
  }
  return true;
}

void TPublishRun::TWorker::PublishOne(size_t index) {
  const TPublishRequest& request = FRun.FRequest;
  const std::string num_iid = FRun.FJobs[index].num_iid;
  std::unique_ptr<TItemData> item;
  std::vector<TDescImgRow> rows;
  TPublication pub;
  bool hasPub = false;
  std::string error;
  // Reads the item, its picture lists and description-picture rows, then, unless only checking,
  // the latest publication of this item to this shop. Latest answers below 0 on failure and 1 when
  // one exists.
  const bool read = RunOnMainThread([&] {
    FRun.SetJob(index, kPubRunning, request.CheckOnly ? "正在检查......" : "正在准备......");
    TItemReader reader(*dmData);
    const int found =
        reader.ReadItem(num_iid, [&](const TQuery& row) { item = TItemData::GetItemData(row); });
    if (found <= 0 || !item) {
      error = found == 0 ? "本地库中没有这个宝贝" : "宝贝记录无法读取：" + reader.LastError();
      return false;
    }
    FRun.FJobs[index].Title = item->title;
    item->FillImgList(0);
    item->FillImgList(1);
    if (!reader.ReadDescImgs(num_iid, rows)) {
      error = "描述图片记录无法读取：" + reader.LastError();
      return false;
    }
    // A check-only run never reads publications, so hasPub stays false and the run ends at the
    // check below, before any platform call.
    if (request.CheckOnly) return true;
    TPublicationStore store(*dmData);
    const int latest = store.Latest(num_iid, FRun.FShop.ShopID, pub);
    if (latest < 0) error = "发布记录无法读取：" + store.LastError();
    hasPub = latest == 1;
    return latest >= 0;
  });
  if (!read) {
    RunOnMainThread([&] { FRun.SetJob(index, kPubError, error); });
    return;
  }
  // Without --again, an already published item is reported done and one whose adding is in doubt
  // stops here. Any other earlier publication is resumed.
  if (hasPub && !request.Again) {
    if (pub.State == TPubState::Published) {
      RunOnMainThread([&] {
        FRun.SetJob(index, kPubDone, "已发布过，未重复发布（新宝贝 " + pub.new_iid + "）",
                    pub.new_iid);
      });
      return;
    }
    if (pub.Step == TPubStep::Adding) {
      RunOnMainThread([&] {
        FRun.SetJob(index, kPubError,
                    "上次发布在添加宝贝时中断，无法确定宝贝是否已加入店铺：请在店铺中查看，"
                    "没有加入时用“再发布一次”（--again）重新发布");
      });
      return;
    }
  }
  // A published copy or one whose adding is in doubt stays as it is; --again starts another.
  if (hasPub && (pub.State == TPubState::Published || pub.Step == TPubStep::Adding)) {
    pub = {};
    hasPub = false;
  }
  // True when the item is already in the shop. Preparation still runs for its pictures, but the
  // check, description pictures and adding are passed over.
  const bool added = hasPub && pub.Step >= TPubStep::Added;

  TPreparedItem prep;
  if (!PrepareItem(*item, rows, *FRun.FRules, prep, &error)) {
    RunOnMainThread([&] { FRun.SetJob(index, kPubError, "规则无法处理这个宝贝：" + error); });
    return;
  }
  // The stored item is no longer needed once prepared; freeing it keeps only the prepared copy
  // during the uploads.
  item.reset();
  if (!added) {
    std::vector<TPublishFinding> findings = TPublishCheck::Check(prep);
    // Findings end the job as an error; in a check-only run a clean item ends as done.
    if (!findings.empty() || request.CheckOnly) {
      RunOnMainThread([&] {
        FRun.FJobs[index].Findings = findings;
        FRun.SetJob(index, findings.empty() ? kPubDone : kPubError,
                    findings.empty() ? "符合平台的限制" : Joined(findings));
      });
      return;
    }
  }
  // A new publication is stored before any upload, so the pictures sent can be recorded against
  // its PubID.
  if (!hasPub) {
    pub.num_iid = num_iid;
    pub.ShopID = FRun.FShop.ShopID;
    if (!Record(pub, index)) return;
  }
  if (!added) {
    RunOnMainThread([&] { FRun.SetJob(index, kPubRunning, "正在上传描述图片......"); });
    if (!UploadDescPictures(prep, pub, index)) return;
    TNewItemFields& f = prep.Fields;
    // Warehouse mode puts the item in stock and any other mode on sale. Only timed mode sends a
    // list time, the one Start normalized.
    f.approve_status = request.Mode == TPublishMode::Warehouse ? "instock" : "onsale";
    f.list_time = request.Mode == TPublishMode::At ? request.ListTime : std::string();
    // Marked before the call: a run killed during it must not add the item a second time.
    pub.Step = TPubStep::Adding;
    if (!Record(pub, index)) return;
    RunOnMainThread([&] { FRun.SetJob(index, kPubRunning, "正在添加宝贝......"); });
    std::string newIid;
    const TPlatformReply reply = FPlatform->AddItem(FRun.FShop.session, f, newIid);
    if (!reply.Ok) {
      // A refusal means the item was not taken; a transfer that broke off leaves it in doubt.
      if (reply.Code != 0) pub.Step = TPubStep::None;
      // After a refusal the step falls back to None, so the next run tries adding again. With a
      // zero Code it stays Adding, and the next run without --again stops with the doubt message.
      Refused(reply,
              reply.Code != 0 ? std::string("添加宝贝失败")
                              : std::string("添加宝贝时没有得到平台可读的回答，无法确定宝贝是否已加入店"
                                            "铺（请在店铺中查看，没有加入时用 --again 重新发布）"),
              pub, index);
      return;
    }
    pub.new_iid = newIid;
    // From here a later run finds Step Added and resumes at the item pictures.
    pub.Step = TPubStep::Added;
    pub.State = TPubState::Open;
    pub.LastError.clear();
    if (!Record(pub, index)) return;
  }
  RunOnMainThread([&] { FRun.SetJob(index, kPubRunning, "正在上传宝贝图片......", pub.new_iid); });
  // Main pictures go before property pictures. A failure in either leaves the record at Added, so
  // the next run continues with what is left.
  if (!UploadItemPictures(prep, pub, index, TPubPicture::Main)) return;
  if (!UploadItemPictures(prep, pub, index, TPubPicture::Prop)) return;
  pub.Step = TPubStep::Complete;
  pub.State = TPubState::Published;
  pub.LastError.clear();
  if (!Record(pub, index)) return;
  RunOnMainThread([&] { FRun.SetJob(index, kPubDone, "新宝贝 " + pub.new_iid, pub.new_iid); });
}

TPublishRun::TPublishRun(IPublishObserver* observer) : FObserver(observer) {}

// The observer is cleared first, so nothing is called back during destruction. The main thread is
// then served until the last worker ends, because workers wait on main-thread steps and could not
// finish otherwise. Clearing the workers finally joins their threads.
TPublishRun::~TPublishRun() {
  FObserver = nullptr;
  if (FRunning) {
    Stop();
    ServeMainThreadUntil([this] { return !FRunning; });
  }
  FWorkers.clear();
}

bool TPublishRun::Start(const TPublishRequest& request) {
  auto refuse = [&](const std::string& why) {
    FLastError = why;
    return false;
  };
  if (FRunning) return refuse("发布正在进行");
  if (!dmData) return refuse("数据库没有打开");
  FWorkers.clear();  // the previous run's threads have ended
  TOwnShop shop;
  std::string error;
  const int found = FindOwnShop(*dmData, request.ShopNick, shop, &error);
  if (found < 0) return refuse("读取店铺失败：" + error);
  if (found == 0)
    return refuse("没有授权的店铺 " + request.ShopNick + "，请先授权（shops add）");
  // A check-only run needs neither a live session nor a platform client.
  if (!request.CheckOnly && ShopSessionExpired(shop, ShopClockNow()))
    return refuse(ExpiredSessionText(shop));
  if (request.Mode == TPublishMode::At) {
    // A zero result means the text was not in "yyyy-MM-dd HH:mm:ss" form.
    const TDateTime at = StrToDateTimeYmd(request.ListTime);
    if (at.IsZero()) return refuse("定时上架的时间 " + request.ListTime + " 不是“yyyy-MM-dd HH:mm:ss”的格式");
    // The platform reads list_time as Beijing time, whatever this machine's zone.
    if (at.ToString() <= TDateTime::NowBeijing().ToString())
      return refuse("定时上架的时间 " + at.ToString() +
                    " 已经过去（北京时间），请设一个将来的时间");
  }
  // An injected maker takes precedence. Otherwise one is found by the shop's appkey, unless the
  // run only checks.
  TPlatformMaker maker = FMaker;
  if (!maker && !request.CheckOnly) {
    maker = PlatformMakerFor(*dmData, shop.appkey, &error);
    if (!maker) return refuse(error);
  }
  auto rules = TPublishRules::Load(&error);
  if (!rules) return refuse(error);

  std::vector<std::string> ids;
  // Chosen ids keep their first order with repeats dropped: "a", "b", "a" gives "a", "b".
  if (!request.Ids.empty()) {
    std::unordered_set<std::string> seen;
    for (const std::string& id : request.Ids)
      if (seen.insert(id).second) ids.push_back(id);
  } else {
    TItemReader reader(*dmData);
    long long after = 0;
    // Reads the tag's items in pages of 500 until a call returns no rows or fails; LastError then
    // tells a failure from the end.
    for (int read; (read = reader.ReadItemsOfTagAfter(request.Tag, after, 500, [&](const TQuery& row) {
                      ids.push_back(row.FieldByName("num_iid").AsString());
                    })) > 0;) {
    }
    if (!reader.LastError().empty()) return refuse("读取宝贝失败：" + reader.LastError());
  }
  if (ids.empty())
    return refuse(request.Ids.empty() ? "标签“" + request.Tag + "”下没有宝贝" : "没有选择宝贝");

  FRequest = request;
  // Threads are held to 1 to 5, so 8 gives 5.
  FRequest.Threads = std::clamp(request.Threads, 1, 5);
  if (FRequest.Mode == TPublishMode::At)
    FRequest.ListTime = StrToDateTimeYmd(request.ListTime).ToString();
  FShop = shop;
  FRules = std::move(rules);
  FJobs.clear();
  for (const std::string& id : ids) FJobs.push_back({id, {}, kPubWaiting, {}, {}, {}});
  FProgress = {0, static_cast<int>(FJobs.size()), 0};
  FResult = {};
  FLastError.clear();
  FStop = false;
  FHalted = false;
  FNext = 0;
  FRunning = true;
  // No more workers than jobs: 3 items with 5 threads start 3 workers.
  const int workers = std::min<int>(FRequest.Threads, static_cast<int>(FJobs.size()));
  FLiveWorkers = workers;
  // The workers' steps wait for this thread, so none can end before all are made.
  for (int i = 0; i < workers; ++i)
    FWorkers.push_back(std::make_unique<TWorker>(*this, maker ? maker() : nullptr));
  return true;
}

void TPublishRun::Stop() {
  // Only a flag: workers stop taking items after their current one, and the run ends through
  // WorkerEnded.
  if (FRunning) FStop = true;
}

// Called on the main thread. Every call reports the job to the observer. Done or error also counts
// toward progress and the result, and done counts as published, including check-only passes and
// items published before.
void TPublishRun::SetJob(size_t index, int st, const std::string& remark,
                         const std::string& newIid) {
  TPublishJob& job = FJobs[index];
  const bool ended = st == kPubDone || st == kPubError;
  job.St = st;
  job.Remark = remark;
  // An empty new_iid keeps the one the job already shows.
  if (!newIid.empty()) job.NewIid = newIid;
  if (ended) {
    ++FProgress.Done;
    if (st == kPubError) {
      ++FProgress.Failed;
      ++FResult.Failed;
      if (MyComm) MyComm->Wlog("发布错误：" + job.num_iid + " " + remark);
    } else {
      ++FResult.Published;
    }
  }
  if (FObserver) FObserver->JobChanged(job, index);
  if (ended && FObserver) FObserver->ProgressChanged(FProgress);
}

void TPublishRun::Halt(const std::string& why) {
  // Only the first reason is kept, so when several workers halt, the result reports the earliest.
  if (FResult.Error.empty()) FResult.Error = why;
  FHalted = true;
}

void TPublishRun::WorkerEnded() {
  // Each worker calls this once as it ends, and only the last finishes the run. Stopped is set
  // only when a stop was asked for and no halt reason was recorded.
  if (--FLiveWorkers > 0) return;
  FResult.Stopped = FStop && FResult.Error.empty();
  FRunning = false;
  if (FObserver) FObserver->Finished();
}

}  // namespace vistrel
