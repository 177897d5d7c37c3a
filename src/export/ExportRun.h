#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/LogSink.h"
#include "export/ExpentThrCls.h"
#include "export/ExportChoice.h"
#include "export/ItemExpentList.h"
#include "export/PackageOptions.h"

namespace vistrel {

// Jobs finished of the jobs a run takes. Total: the stored items of the choice, or the jobs
// waiting at the start and those handed over since. Done counts the jobs that ended
// "导出错误" too; Failed those alone.
struct TExportProgress {
  int Done = 0;
  int Total = 0;
  int Failed = 0;
};

// What a run left behind, read after Finished.
struct TExportResult {
  TExpentThrCls::TEnd End = TExpentThrCls::TEnd::Running;
  std::string Error;         // why a step ended the run
  bool FileWritten = false;  // the export file is in place
  std::string FileError;     // why it is not
  TItemExpentTools::TCounts Counts;
  std::string File;  // the export file's full path
  std::string ImageItemPath, ImageDescPath;
  std::vector<std::string> Missing;  // chosen identifiers that are not stored
  std::string ReadError;             // why the rest of the choice could not be read
  std::string Zip;                   // the package's zip file, when asked for and written
  bool ZipFailed = false;            // a zip file was asked for and not written (logged)
  // "导出文件未能写入：FILE（why）" when the file is not in place, else empty. None of the jobs
  // is exported then: each ended "导出错误".
  std::string FileFailure() const;
  // Every chosen item is in the file with all its pictures (and in the zip file, when one
  // was asked for).
  bool Ok() const {
    return End == TExpentThrCls::TEnd::Done && FileWritten && Missing.empty() &&
           ReadError.empty() && !ZipFailed && Counts.FailedJobs == 0;
  }
};

// Positions [First, First + Count) of the job list.
struct TJobSpan {
  size_t First = 0;
  size_t Count = 0;
  bool operator==(const TJobSpan&) const = default;
};

// What a front end learns of an export run. Every call comes on the main thread; none may
// destroy the run. Every change of the job list is told, after it is made: one job joining or
// leaving by the single calls, several at once (a portion of a choice, a drop) by the bulk ones,
// so a list kept beside the run's (a model's rows) follows it by positions alone.
class IExportObserver {
 public:
  virtual ~IExportObserver() = default;
  // A job was handed over; it is at `index` (the end of the list).
  virtual void JobAdded(const TItemExpent&, size_t) {}
  // Several jobs joined the end of the list at once: the positions of `added`.
  virtual void JobsAdded(const TJobSpan&) {}
  // One job left the list from `index`; the job is gone, only its position is told.
  virtual void JobRemoved(size_t) {}
  // Several jobs left at once: the spans of their positions before the drop, ascending.
  virtual void JobsRemoved(const std::vector<TJobSpan>&) {}
  // A job's status or remark changed. Also after the worker has ended and before Finished:
  // the jobs whose file could not be written end "导出错误" then.
  virtual void JobChanged(const TItemExpent&) {}
  // A job has ended: its line is in the file, or a step failed.
  virtual void ProgressChanged(const TExportProgress&) {}
  // A line of the main log is about to be written while the run goes on.
  virtual void LogLine(const std::string&) {}
  // The worker has ended and the file is written (or not); Result() tells how.
  virtual void Finished() {}
};

// An export run: the job list (items handed over one by one, or a choice of stored items fed
// in portions so that a long choice never sits in memory whole), the export worker and the
// end of the run. Start() launches the worker and returns; the worker hands every step that
// touches the jobs, the database or the log to the main thread through the MainThread
// dispatcher, so the front end serves that thread until Finished. Main thread only.
class TExportRun {
 public:
  // Items of one portion of a choice; the job list never holds many more.
  static constexpr int kPortion = 200;

  explicit TExportRun(IExportObserver* observer = nullptr);
  // A running export is stopped and waited for, serving the main thread meanwhile; a front
  // end normally waits for Finished instead.
  ~TExportRun();
  TExportRun(const TExportRun&) = delete;
  TExportRun& operator=(const TExportRun&) = delete;

  void SetObserver(IExportObserver* observer) { FObserver = observer; }

  // The job list; its entries show their changes through the observer. It changes only
  // through the run, which tells the observer of every job added or removed.
  const TItemExpentList& Jobs() const { return *FJobs; }
  // Hands an item over (the export window's AddItem): none for no record, the listed job of
  // that item, or a new one. Taken by a running export when it comes before the end.
  TItemExpent* AddItem(std::unique_ptr<TItemData> item);
  // "删除任务": drops the ticked jobs that still wait; answers how many. Not during a run.
  int RemoveCheckedWaiting();
  // "重新导出": every ticked job that is not waiting waits again; answers how many.
  int ExportAgain() { return FJobs->ExportAgain(); }
  // The jobs become the stored items of `choice` (each once), fed in portions as the worker
  // needs them. False, with LastError, when the store cannot be read.
  bool SetChoice(TExportChoice choice);

  // The checks and preparation of "开始导出" (warnings as the export window gives them, none
  // created then), then clears the program-wide stop flag and starts the worker. `package`
  // says where the package will be opened and whether it is zipped too. False when refused or
  // a run is going.
  bool Start(const std::string& expFileName, int expType, const TPackageOptions& package = {});
  // Asks the workers to stop after the jobs at hand (the program-wide flag); the file keeps the
  // lines written so far and the jobs not taken wait for the next run.
  void Stop();
  bool Running() const { return FRunning; }
  // The workers have ended and the jobs are being settled; Finished comes next.
  bool Settling() const { return FRunning && FWorker && FWorker->Finished(); }
  // Jobs worked on at a time by the runs started from now on; at first the installation's
  // ExportWorkers.
  void SetWorkers(int workers) { FWorkers = workers; }

  const TExportProgress& Progress() const { return FProgress; }
  const TExportResult& Result() const { return FResult; }
  const std::string& LastError() const { return FLastError; }

 private:
  class TJobRow : public IExpentRow {
   public:
    explicit TJobRow(TExportRun& run) : FRun(run) {}
    void ShowExpent(const TItemExpent& expent) override { FRun.JobShown(expent); }

   private:
    TExportRun& FRun;
  };
  class TLogListener : public ILogSink {
   public:
    explicit TLogListener(TExportRun& run) : FRun(run) {}
    void WriteLog(const std::string& line) override {
      if (FRun.FObserver) FRun.FObserver->LogLine(line);
    }

   private:
    TExportRun& FRun;
  };

  void JobShown(const TItemExpent& expent);
  // Tells the observer of the jobs that joined since the list held `before`.
  void TellAdded(size_t before);
  // Tells the observer of the jobs dropped from `removed` (ascending positions).
  void TellRemoved(const std::vector<size_t>& removed);
  // Drops the written jobs and hands the next portion of the choice over.
  void Feed();
  // Feed while the worker works on, so that it seldom waits for the next portion.
  void TopUp();
  void Ended();

  IExportObserver* FObserver;
  std::shared_ptr<TItemExpentList> FJobs = std::make_shared<TItemExpentList>();
  TJobRow FRow{*this};
  TLogListener FLogListener{*this};
  std::optional<TExportChoice> FChoice;
  bool FChoiceUsedUp = false;
  int FChoiceTotal = 0;
  bool FRunning = false;
  int FWorkers;
  TExportProgress FProgress;
  TExportResult FResult;
  std::string FLastError;
  std::unique_ptr<TExpentThrCls> FWorker;  // last: it uses everything above until it ends
};

}  // namespace vistrel
