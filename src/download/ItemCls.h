#pragma once
#include <cstdint>
#include <string>

namespace vistrel {

class IListRow;

// One download task: an item identifier, its options and its state. Every setter stores the
// value and shows it in the bound row (caption: the identifier; sub-items: title, tag, status
// text, the two picture options as "是"/"否", remark; state icon: the status). Main thread only.
class tItemCls {
 public:
  // Status values; also the state icon index of the row.
  static constexpr int32_t kWaiting = 0;  // "等待执行", the only status a worker takes
  static constexpr int32_t kLoading = 1;  // "下载中..."
  static constexpr int32_t kLoaded = 2;   // "下载完成"
  static constexpr int32_t kFailed = 3;   // "下载错误"
  static std::string GetStText(int32_t GetSt);

  // Row cells, as numbered in the row.
  static constexpr int kTitleCell = 0, kItemTagCell = 1, kGetStCell = 2, kIsLoadImgACell = 3,
                       kIsLoadImgBCell = 4, kRemarkCell = 5, kCellCount = 6;

  // `ListItem` (not owned; may be none) must outlive the task.
  explicit tItemCls(IListRow* ListItem = nullptr) : FListItem(ListItem) {}
  tItemCls(const tItemCls&) = delete;
  tItemCls& operator=(const tItemCls&) = delete;

  // Key of the stored item after a save, -1 when the store failed, 0 before. No cell.
  int32_t ItemID = 0;

  const std::string& Num_iid() const { return FNum_iid; }
  void SetNum_iid(const std::string& value);
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& value);
  const std::string& ItemTag() const { return FItemTag; }
  void SetItemTag(const std::string& value);
  int32_t GetSt() const { return FGetSt; }
  void SetGetSt(int32_t value);
  bool IsLoadImgA() const { return FIsLoadImgA; }
  void SetIsLoadImgA(bool value);
  bool IsLoadImgB() const { return FIsLoadImgB; }
  void SetIsLoadImgB(bool value);
  const std::string& Remark() const { return FRemark; }
  void SetRemark(const std::string& value);

  IListRow* ListItem() const { return FListItem; }

 private:
  IListRow* FListItem;
  std::string FNum_iid, FTitle, FItemTag, FRemark;
  int32_t FGetSt = kWaiting;
  bool FIsLoadImgA = false, FIsLoadImgB = false;
};

}  // namespace vistrel
