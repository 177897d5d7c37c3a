/*
 * Prepares and runs the writing side of one export. Prepare checks the job list, the file name and
 * any existing file, builds the options, checks free space and then calls Create. Create opens the
 * export file, writes the UTF-16LE mark and records whether every rule pattern compiles. WriteHard
 * writes the header; FormatLine encodes one record and may run on several workers at once;
 * WriteLine appends records in order and must be called by one caller at a time. Finish commits
 * the file and then writes the zip when asked; counters are shared across workers behind
 * FCountsLock.
 */
#include "export/ItemExpentTools.h"

#include <filesystem>

#include "core/CommonFuncs.h"
#include "core/MyComm.h"
#include "core/TextCodec.h"
#include "core/UserDialogs.h"
#include "export/ExportLayout.h"
#include "export/PackageZip.h"
#include "filter/RegEx.h"

namespace vistrel {
namespace {

// A live run holds its temporary file locked; the day's margin also spares a run on another
// machine writing into a shared folder, which the lock may not reach.
constexpr std::chrono::hours kStaleTempAge{24};

}  // namespace

std::unique_ptr<TItemExpentTools> TItemExpentTools::Prepare(
    std::shared_ptr<TItemExpentList> expentList, const std::string& expFileName, int expType,
    const TPackageOptions& package, int totalJobs) {
  // These checks come before TItemExpentOption::Create, so a refused list or name leaves no
  // package folders behind.
  if (!expentList || expentList->Count() == 0) {
    ShowMeg(1, "请先添加需要导出的宝贝列表！");
    return nullptr;
  }
  // Written jobs stay listed: a run with nothing waiting would write a file of headers only.
  if (totalJobs == 0 && expentList->WaitingCount() == 0) {
    ShowMeg(1, "列表中的宝贝都已导出，没有等待导出的宝贝。要再导出一次，请先勾选它们并点“重新导出”。");
    return nullptr;
  }
  const std::string name = TrimStr(expFileName);
  if (name.empty()) {
    ShowMeg(1, "请设置导出文件名！");
    return nullptr;
  }
  // One error code serves both checks; a path whose existence cannot be read counts as absent and
  // does not block the run.
  std::error_code ec;
  if (std::filesystem::exists(name, ec) ||
      (package.Zip && std::filesystem::exists(TItemExpentOption::PackageZipPath(name), ec))) {
    ShowMeg(1, "导出文件已存在请重新设置！");
    return nullptr;
  }
  std::string error;
  std::unique_ptr<TItemExpentTools> tools;
  // When Create fails, `option` is null and `error` holds its reason, so control falls through to
  // the single warning below.
  auto option = TItemExpentOption::Create(name, expType, package, &error);
  if (option && !CheckFreeSpace(*expentList, *option, totalJobs, &error)) {
    ShowMeg(1, error);
    return nullptr;
  }
  // Both the list and the options are moved in here; neither local is usable afterwards.
  if (option) tools = Create(std::move(expentList), std::move(option), &error);
  if (!tools) ShowMeg(1, "无法创建导出文件：" + error);
  return tools;
}

TItemExpentTools::TItemExpentTools(std::shared_ptr<TItemExpentList> expentList,
                                   std::unique_ptr<TItemExpentOption> option)
    : FExpentList(std::move(expentList)), FItemExpentOption(std::move(option)) {}

TItemExpentTools::~TItemExpentTools() = default;

std::unique_ptr<TItemExpentTools> TItemExpentTools::Create(
    std::shared_ptr<TItemExpentList> expentList, std::unique_ptr<TItemExpentOption> option,
    std::string* error) {
  std::unique_ptr<TItemExpentTools> tools(
      new TItemExpentTools(std::move(expentList), std::move(option)));
  const std::filesystem::path file = tools->FItemExpentOption->ExpFileName();
  // A bare file name has no parent, so stale temporary files are looked for in the current folder.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  for (const auto& left : RemoveStaleTempFiles(folder, ".csv", kStaleTempAge))
    if (MyComm) MyComm->WlogThr("删除中断的导出留下的临时文件：" + left.string());
  // On failure the half-built tools, and with them the options, are destroyed here.
  if (!tools->FFile.Open(file, 0644, error)) return nullptr;
  // Every later write must be UTF-16LE to match this mark, which is why the header and lines go
  // through AppendUtf16Le.
  tools->FFile.Write(std::string_view("\xFF\xFE", 2));  // the UTF-16LE mark
  const TFilerDescCls& rules = tools->FItemExpentOption->FilerDescCls();
  // FRulesValid only ever goes from true to false; a bad pattern does not stop the run from being
  // created.
  for (const auto* list : {&rules.MyRegExList(), &rules.RegExTitleKey})
    for (const tMyRegEx& rule : *list)
      tools->FRulesValid = tools->FRulesValid && TRegEx::IsValid(rule.RegExStr);
  return tools;
}

std::string TItemExpentTools::GetHardStr(int expType) {
  const auto& columns = ExportLayoutColumns(expType);
  // For an unknown layout WriteHard then writes nothing.
  if (columns.empty()) return {};
  std::string keys, names;
  // Every key and name is followed by a tab, the last one included: for columns a and b the names
  // give "A\tB\t".
  for (const TExportColumn& c : columns) {
    keys += c.Key;
    keys += '\t';
    names += c.Name;
    names += '\t';
  }
  // Only 5.x carries a version line and the line of keys; the others name their columns.
  if (expType == kExpTb5) return "version 1.00\n" + keys + "\n" + names;
  return names;
}

void TItemExpentTools::WriteHard() {
  std::string header = GetHardStr(FItemExpentOption->ExpType());
  if (header.empty()) return;
  std::string encoded;
  // GetHardStr has no final line end, so it is added here.
  AppendUtf16Le(encoded, header + "\n");
  FFile.Write(encoded);
}

void TItemExpentTools::FixItemData(TItemData& itemData) const {
  if (FItemExpentOption->ExpType() != kExpPaipai) return;
  std::string* pictures[] = {&itemData.P1, &itemData.P2, &itemData.P3, &itemData.P4, &itemData.P5};
  // Only the first five main pictures are used, named ".jpg" as CopyItemImg names Paipai copies.
  // With two pictures, P3 to P5 become empty.
  for (size_t i = 0; i < std::size(pictures); ++i)
    *pictures[i] = i < itemData.item_imgs.size() ? itemData.item_imgs[i]->FileName + ".jpg" : "";
  // A fresh name is made on every call, so formatting the same item twice gives two different
  // description files.
  itemData.descFile = NewGuidName() + ".htm";
  itemData.FileVar = "拍拍助理 [105]";
  itemData.id = -1;
}

bool TItemExpentTools::FormatLine(TItemData& itemData, std::string& encoded, std::string* error,
                                  bool* ruleFailed) const {
  FixItemData(itemData);
  std::string line;
  if (!itemData.GetLnData(FItemExpentOption->ExpType(), FItemExpentOption->FilerDescCls(),
                          FItemExpentOption->ImageDescPath(), line, error, ruleFailed))
    return false;
  line += '\n';
  // Cleared only after GetLnData succeeds; on failure `encoded` keeps whatever it held before.
  encoded.clear();
  AppendUtf16Le(encoded, line);
  return true;
}

void TItemExpentTools::WriteLine(const std::string& encoded) {
  FFile.Write(encoded);
  Count(&TCounts::Lines);
}

bool TItemExpentTools::WriteLnData(TItemData& itemData, std::string* error) {
  std::string encoded;
  if (!FormatLine(itemData, encoded, error)) return false;
  WriteLine(encoded);
  return true;
}

void TItemExpentTools::Count(int TCounts::*field, int n) {
  std::lock_guard lock(FCountsLock);
  // `n` lets one call add a whole count, as CopyDescImgAndChgUrl does with its replaced addresses.
  FCounts.*field += n;
}

bool TItemExpentTools::Finish(std::string* error) {
  // If the commit fails, no zip is attempted. A zip failure, by contrast, still leaves Finish
  // returning true.
  if (!FFile.Commit(error)) return false;
  const TItemExpentOption& option = *FItemExpentOption;
  if (option.Package().Zip) {
    std::string why;
    FZipWritten = TPackageZip::Write(TItemExpentOption::PackageZipPath(option.ExpFileName()),
                                     option.ExpFileName(),
                                     {option.ImageItemPath(), option.ImageDescPath()}, &why);
    if (!FZipWritten) MyComm->WlogThr("压缩包写入失败：" + why);
  }
  return true;
}

std::shared_ptr<TItemExpent> TItemExpentTools::GetItemExpent() {
  return FExpentList->TakeWaiting();
}

}  // namespace vistrel
