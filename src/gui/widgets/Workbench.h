#pragma once
#include <QString>
#include <memory>
#include <vector>

#include "store/ItemHistory.h"

namespace vistrel {

class TItemData;

// What a work window may ask of the program around it. The main window answers; a window never
// reaches into the main window or another window, so it can be tested with a shell of its own.
class IWorkbench {
 public:
  virtual ~IWorkbench() = default;

  // Whether the program has an item editor to open.
  virtual bool CanEditItem() const = 0;
  // Shows the item's editor: its tab when one is open already, else a new editor loaded with
  // `desc`. False when no editor could be shown.
  virtual bool EditItem(const QString& num_iid, const QString& desc) = 0;
  // The export window, made when there is none, is shown and takes the items in this order.
  virtual void ExportItems(std::vector<std::unique_ptr<TItemData>> items) = 0;
  // The download window, opened first when there is none, takes the item as a new task; while
  // it downloads, or when it lists the item already, nothing happens.
  virtual void AddDownloadItem(const QString& num_iid) = 0;
  // The download window, opened or brought to the front, reads the page at `address` as if the
  // seller had typed it into its 搜索网址.
  virtual void AddDownloadPage(const QString& address) = 0;
  // The download window, opened or brought to the front, lists the stored items of the choice
  // as tasks to download them again (those listed already stay as they are); the seller starts
  // them. Answers how many tasks were added, or -1 with the reason in `error` (the window is
  // running, the store cannot be read).
  virtual int RefreshItems(const TStoredChoice& choice, QString& error) {
    (void)choice;
    error = QStringLiteral("没有宝贝下载窗口");
    return -1;
  }
  // The text of the program's status pane.
  virtual void ShowStatus(const QString& text) = 0;

  // The program's windows a window may send the seller to: "淘宝接口设置", "参数设置",
  // "宝贝下载", "宝贝管理", "我的店铺" and the program's help.
  enum class TWindow { AppKeys, Rules, Download, ItemManager, Help, OwnShops };
  // Opens that window, or brings it to the front; false when the program has none to show.
  virtual bool OpenWindow(TWindow window) {
    (void)window;
    return false;
  }
};

}  // namespace vistrel
