#pragma once
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "download/DownloadSession.h"
#include "gui/widgets/BackgroundCall.h"

namespace vistrel {

class TCellTextSortProxy;
class TPickListModel;

// "添加下载宝贝": the items found on a page or on a shop's search pages, to tick and hand to
// whoever opened it (ItemsPicked). While it exists the rest of the program waits for it; a
// shop's pages are read off the main thread, page by page, until the last, a page without new
// items, or 停止.
class TfrmAddLoad : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 620;
  static constexpr int kHeight = 440;

  explicit TfrmAddLoad(QWidget* parent = nullptr);
  ~TfrmAddLoad() override;

  // Looks the shop up and reads its pages; the window shows itself at once with its 停止, and
  // closes with "读取店铺信息失败！" when the shop is not found.
  void GetOfNickWeb(const TShopPages& pages);
  // Reads the page at `address` (not an item page) off the main thread; the window shows
  // itself at once with its busy bar and 停止. A page that cannot be read is told with its
  // address and why, one without items with "未搜索到宝贝连接！"; either closes the window.
  void GetOfPage(const std::string& address);
  // A page, a shop's lookup or its pages are being read (also after 停止, until the read at
  // hand has ended, which is at once).
  bool Loading() const { return FCall.Busy(); }
  // Shows items already found (one page's), all ticked.
  void ShowItems(const tItemUrlList& items);
  // Loading: only 停止 works and the window cannot close.
  void ShowSt(bool loading);
  void SetItemSum(int count);
  // The identifiers of the rows in the order shown, and whether each is ticked.
  std::vector<std::pair<std::string, bool>> Rows() const;
  void SetAllChecked(bool checked);

  void btnStopClick();
  void btnPostClick();

  // True while not loading (also once 停止 was pressed).
  bool FStop = false;

  QTableView* lvLoadList;
  QPushButton *btnStop, *btnSelAll, *btnCls, *btnPost, *btnExit;
  QLabel* rzstspnSum;
  QLabel* rzstspnSt;
  QProgressBar* RzProgressStatus;

 Q_SIGNALS:
  // The shop's page loop has ended (or the shop was not found).
  void LoadingEnded();
  // 确定: the ticked items in the order shown; the window closes after it.
  void ItemsPicked(const vistrel::tItemUrlList& items);
  // The window has closed (确定, 退出 or its frame); it is freed later, by the event loop.
  void Closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  // What the page loop shares with the window; it outlives a window closed under it.
  struct TShopLoad {
    std::atomic<bool> Stop{false};
    bool Ok = false;
    std::string Error;
    std::string Address;  // of a single page; empty for a shop
    int Found = 0;        // a single page's items, -1 when it could not be read
    tItemUrlList Items;   // a single page's
  };

  void ShopFound();
  void PageShown(int page, const std::vector<tItemUrl>& items);
  void LoadEnded();
  void PageLoadEnded(TShopLoad& load);
  void PageFailed(int page, const std::string& url, const std::string& why);
  void AddRows(const std::vector<tItemUrl>& items);
  void CenterOnScreen();

  TPickListModel* FItems;
  TCellTextSortProxy* FSorted;
  TBackgroundCall FCall;
  std::shared_ptr<TShopLoad> FLoad;
  std::string FPageFailure;  // the last shop page that could not be read, and why
};

}  // namespace vistrel
