#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "export/ItemData.h"

namespace vistrel {

// Job statuses of an export run.
constexpr int kExpStWaiting = 0;  // "等待执行"
constexpr int kExpStRunning = 1;  // "正在导出..."
constexpr int kExpStDone = 2;     // "导出完成"
constexpr int kExpStError = 3;  // "导出错误": written, but its pictures could not all be copied

// The text of a job status as the list shows it; empty for an unknown one.
const char* ExpStText(int expSt);

class TItemExpent;

// What shows a job: a row of the export window's list, or the command line's progress.
// Called on the main thread after every change of status or remark.
class IExpentRow {
 public:
  virtual ~IExpentRow() = default;
  virtual void ShowExpent(const TItemExpent& expent) = 0;
};

// One job of an export run: an item handed over for export, its status and progress remark.
// Status and remark change on the main thread only (the setters hand the change over and
// wait), so a row always shows what the entry holds.
class TItemExpent {
 public:
  TItemExpent(IExpentRow* listItem, std::unique_ptr<TItemData> itemData);

  int ItemID() const { return FItemID; }
  void SetItemID(int value) { FItemID = value; }
  const std::string& Remark() const { return FRemark; }
  void SetRemark(const std::string& value);
  const std::string& Num_iid() const { return FNum_iid; }
  void SetNum_iid(const std::string& value);
  int ExpSt() const { return FGetExpSt; }
  void SetExpSt(int value);
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& value);
  IExpentRow* ListItem() const { return FListItem; }
  TItemData& ItemData() { return *FItemData; }
  const TItemData& ItemData() const { return *FItemData; }

  // The row's check box: "重新导出" takes ticked rows only.
  std::atomic<bool> Checked{false};

 private:
  void Show();

  int FItemID = 0;
  std::string FRemark;
  std::string FNum_iid;
  std::atomic<int> FGetExpSt{kExpStWaiting};
  std::string FTitle;
  IExpentRow* FListItem;
  std::unique_ptr<TItemData> FItemData;
};

}  // namespace vistrel
