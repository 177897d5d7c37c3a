// TfrmMain as the shell of the work windows: what they ask of the program (IWorkbench).
#include "export/ItemData.h"
#include "gui/download/frmItemLoad.h"
#include "gui/items/frmItemExpent.h"
#include "gui/main/WorkWindowMakers.h"
#include "gui/main/frmMain.h"

namespace vistrel {

// True when an item-editor maker is registered.
bool TfrmMain::CanEditItem() const { return bool(WorkWindowMakers().ItemEdit); }

// True both when a tab is reused (0) and when a new editor opens (1); false only for -1.
bool TfrmMain::EditItem(const QString& num_iid, const QString& desc) {
  return OpenItemEdit(num_iid, desc) >= 0;
}

// One export window is kept in frmItemExpent and reused, and a new one is made whenever that
// pointer is null. Each item's ownership moves into the window.
void TfrmMain::ExportItems(std::vector<std::unique_ptr<TItemData>> items) {
  auto* expent = qobject_cast<TfrmItemExpent*>(frmItemExpent.data());
  if (!expent) {
    expent = new TfrmItemExpent(this);
    frmItemExpent = expent;
  }
  ShowFormTab(expent);
  for (auto& item : items) expent->AddItem(std::move(item));
}

// With `open` set, actItemLoad runs first. The result is null when no download window exists
// afterwards.
TfrmItemLoad* TfrmMain::DownloadWindow(bool open) {
  if (open) actItemLoad->trigger();
  return qobject_cast<TfrmItemLoad*>(frmItemLoad.data());
}

void TfrmMain::AddDownloadItem(const QString& num_iid) {
  // An open download window keeps the front tab where it is.
  TfrmItemLoad* load = DownloadWindow(false);
  if (!load) load = DownloadWindow(true);
  if (load) load->OfferItem(num_iid);
}

void TfrmMain::AddDownloadPage(const QString& address) {
  if (TfrmItemLoad* load = DownloadWindow(true)) load->SearchAddress(address);
}

// Returns -1 with `error` filled when no download window can be had; otherwise it returns
// AddStoredItems's result.
int TfrmMain::RefreshItems(const TStoredChoice& choice, QString& error) {
  TfrmItemLoad* load = DownloadWindow(true);
  if (!load) {
    error = QStringLiteral("无法打开宝贝下载窗口");
    return -1;
  }
  return load->AddStoredItems(choice, error);
}

void TfrmMain::ShowStatus(const QString& text) { rzstspnSt->setText(text); }

bool TfrmMain::OpenWindow(TWindow window) {
  QAction* action = nullptr;
  switch (window) {
    case TWindow::AppKeys:
      action = actSetAppKey;
      break;
    case TWindow::Rules:
      action = actSetSys;
      break;
    case TWindow::Download:
      action = actItemLoad;
      break;
    case TWindow::ItemManager:
      action = actItemMeg;
      break;
    case TWindow::Help:
      action = actHelp;
      break;
    case TWindow::OwnShops:
      action = actOwnShops;
      break;
  }
  // False when the value matches no case or its action is disabled.
  if (!action || !action->isEnabled()) return false;
  action->trigger();
  return true;
}

}  // namespace vistrel
