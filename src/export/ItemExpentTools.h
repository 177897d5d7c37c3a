#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/AtomicFile.h"
#include "export/ItemExpentList.h"
#include "export/ItemExpentOption.h"
#include "store/ItemReader.h"

namespace vistrel {

// One export run: the shared job list, the run's options and the export file being written.
// Everything but the preparation runs on the export worker; steps that touch the database,
// the job list or the log are handed to the main thread.
class TItemExpentTools {
 public:
  // The checks and preparation of "开始导出": the warning "请先添加需要导出的宝贝列表！" for an
  // empty job list, "请设置导出文件名！" for an empty name (blanks around it are dropped) and
  // "导出文件已存在请重新设置！" for an existing file (or zip file, when one is asked for); nothing
  // is created then. None also when the package folders, their addresses or the export file
  // cannot be made (warning with the reason), and when the pictures plainly cannot fit
  // (CheckFreeSpace over `totalJobs`).
  static std::unique_ptr<TItemExpentTools> Prepare(std::shared_ptr<TItemExpentList> expentList,
                                                   const std::string& expFileName, int expType,
                                                   const TPackageOptions& package = {},
                                                   int totalJobs = 0);

  // Opens the export file's stream with its mark; none, with the reason, when it cannot. First
  // it removes what killed runs left in the folder: their temporary files older than a day
  // that no live run holds, each with a log line.
  static std::unique_ptr<TItemExpentTools> Create(std::shared_ptr<TItemExpentList> expentList,
                                                  std::unique_ptr<TItemExpentOption> option,
                                                  std::string* error = nullptr);
  ~TItemExpentTools();

  TItemExpentList& ExpentList() { return *FExpentList; }
  TItemExpentOption& ItemExpentOption() { return *FItemExpentOption; }
  const TItemExpentOption& ItemExpentOption() const { return *FItemExpentOption; }

  // --- The file ------------------------------------------------------------------------------

  // The header of a layout without its final line end; empty for an unknown layout.
  static std::string GetHardStr(int expType);
  void WriteHard();
  // Fills the Paipai-only fields; nothing for the other layouts.
  void FixItemData(TItemData& itemData) const;
  // FixItemData, the record's line and a line end, in the file's encoding. False, with the
  // reason, when the line cannot be made (a title rule that cannot run, with `ruleFailed` set,
  // or a Paipai description file not written). Any worker, several at once.
  bool FormatLine(TItemData& itemData, std::string& encoded, std::string* error = nullptr,
                  bool* ruleFailed = nullptr) const;
  // Appends a line made by FormatLine. One caller at a time: the run keeps the item order.
  void WriteLine(const std::string& encoded);
  // FormatLine and WriteLine.
  bool WriteLnData(TItemData& itemData, std::string* error = nullptr);
  // Moves the export file into place with everything written so far. False, with the reason,
  // when it cannot be written; the lines are lost then. Then, when the package options ask for
  // it, writes the package's zip file; a failure there is logged (see ZipWritten).
  bool Finish(std::string* error = nullptr);
  bool ZipWritten() const { return FZipWritten; }

  // The first waiting job, now taken; none when nothing waits.
  std::shared_ptr<TItemExpent> GetItemExpent();

  // --- Pictures and the description ------------------------------------------------------
  // Several workers may run these at once, each on its own item.

  // Copies the main pictures and, except for Paipai, the property pictures, as the flags say.
  // Answers how many copies failed (each logged).
  int CopyAllItemImg(const TItemData& itemData);
  // 1 copied, 0 nothing to do (no source, or the copy is there already), -1 the copy failed.
  int CopyItemImg(const std::string& imgFils);
  // `desc` := the filter chain over the stored description. `descImages`, when given, gets
  // the description's picture addresses, listed from the document the chain loads anyway (a
  // second parse of it took a third of an export's time). False, with the reason, when a rule
  // cannot run.
  bool DoFiler(TItemData& itemData, std::string* error = nullptr,
               std::vector<std::string>* descImages = nullptr);
  // Copies the description's pictures and points `desc` at the copies; `failed` counts the
  // copies that failed (each logged). `descImages`: DoFiler's list of the same item, else the
  // description is parsed for it. `rows`: the item's description-picture rows, else they are
  // read. False, with the reason, when those rows cannot be read.
  bool CopyDescImgAndChgUrl(TItemData& itemData, std::string* error = nullptr,
                            int* failed = nullptr, std::vector<std::string>* descImages = nullptr,
                            const std::vector<TDescImgRow>* rows = nullptr);
  // Whether the rules copy description pictures, so that a run reads their rows.
  bool CopiesDescPictures() const;
  // 1 copied, 0 nothing copied, -1 the copy failed.
  int CopyDescImg(const std::string& imgFils);
  // The item's description-picture rows, read on the main thread. False, with the reason,
  // when the store cannot be read.
  bool GetDescImgRows(const std::string& num_iid, std::vector<TDescImgRow>& rows,
                      std::string* error = nullptr);
  // Points every occurrence of the picture address `address` in `desc` at `local`: letters
  // compared without regard to case, and also where the markup writes "&" as "&amp;".
  // Answers how many were replaced.
  static int PlaceDescPicture(std::string& desc, const std::string& address,
                              const std::string& local);
  // The item's description-picture rows, read on the main thread.
  void GetDecsImageList(const std::string& num_iid, std::vector<TDescImgRow>& decsImageList);
  // True when the address lies on the marketplace's picture host (case-sensitive).
  bool PicIsTbDb(const std::string& picFile) const;
  // Re-encodes a JPEG or BMP picture as a JPEG of quality `pressQuality`, at `width` x
  // `height` when both are given, else at its own size. False when the source is neither, is
  // larger than kMaxPicturePixels by its header (the reason then in `why`, the picture not
  // decoded), or the target cannot be written.
  static bool CompressPic(const std::string& filename, const std::string& outFileName,
                          int pressQuality, int width, int height, std::string* why = nullptr);

  // What the run has done, for its summary.
  struct TCounts {
    int Lines = 0;
    int ItemPictures = 0;  // main and property pictures copied
    int DescPictures = 0;  // description pictures copied or re-encoded
    int DescCompressed = 0;
    int DescUrls = 0;        // description addresses pointed at the package
    int FailedJobs = 0;      // jobs whose pictures could not all be copied, or whose
                             // description or title a rule could not run on (not written)
    int FailedPictures = 0;  // copies that failed (a full disk, a folder not writable)
  };
  // Read once the workers have ended.
  const TCounts& Counts() const { return FCounts; }
  // Every pattern of the run's rules compiles: a rule that then fails has met a text it cannot
  // run on (a matcher's limit), and only that item fails.
  bool RulesValid() const { return FRulesValid; }
  void CountFailedJob() { Count(&TCounts::FailedJobs); }

  // Refuses a run whose pictures plainly cannot fit: the bytes of the pictures that the first
  // 200 jobs waiting now would copy, scaled to `totalJobs` (or to the waiting jobs, when more),
  // against the free space of the package folders. False, with the message, when they do not
  // fit.
  // Main thread (it reads the description-picture rows).
  static bool CheckFreeSpace(const TItemExpentList& expentList, const TItemExpentOption& option,
                             int totalJobs, std::string* message);

 private:
  TItemExpentTools(std::shared_ptr<TItemExpentList> expentList,
                   std::unique_ptr<TItemExpentOption> option);
  void Count(int TCounts::*field, int n = 1);
  // A copy to `target` is this caller's to make: no other worker is making it. Release after.
  bool ClaimTarget(const std::string& target);
  void ReleaseTarget(const std::string& target);
  // 1 copied, 0 nothing to do, -1 failed (counted and logged).
  int CopyClaimed(const std::string& source, const std::string& target,
                  const std::function<int()>& copy);

  std::shared_ptr<TItemExpentList> FExpentList;
  std::unique_ptr<TItemExpentOption> FItemExpentOption;
  TAtomicFile FFile;
  std::mutex FCountsLock;
  TCounts FCounts;
  bool FRulesValid = true;
  bool FZipWritten = false;
  // Copies being made now: two items that show the same picture must not write it at once.
  std::mutex FClaimLock;
  std::unordered_set<std::string> FClaimed;
};

}  // namespace vistrel
