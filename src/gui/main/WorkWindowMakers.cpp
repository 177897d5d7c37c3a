/*
 * Builds the program's table of work-window makers once, on the first call to WorkWindowMakers().
 * Every later call returns that same table by reference, so callers and tests can replace or clear
 * entries.
 */
#include "gui/main/WorkWindowMakers.h"

#include "gui/browser/WebProfile.h"
#include "gui/browser/frmWeb.h"
#include "gui/download/frmItemLoad.h"
#include "gui/items/frmItemEdit.h"
#include "gui/items/frmItemMeg.h"
#include "gui/shops/frmOwnShops.h"
#include "gui/widgets/Workbench.h"

namespace vistrel {

TWorkWindowMakers& WorkWindowMakers() {
  // A function-local static initialised by an immediately invoked lambda: it is built exactly
  // once, thread-safely, at the first call.
  static TWorkWindowMakers makers = [] {
    TWorkWindowMakers m;
    m.ItemLoad = [](IWorkbench& shell) { return new TfrmItemLoad(shell); };
    m.ItemMeg = [](IWorkbench& shell) { return new TfrmItemMeg(shell); };
    // The plain function is stored, so InstallItemEditMaker can put back exactly the maker the
    // table starts with.
    m.ItemEdit = MakeItemEdit;
    m.Web = [](IWorkbench& shell) { return new TfrmWeb(shell); };
    m.OwnShops = [](IWorkbench&) {
      auto* shops = new TfrmOwnShops();
      // The seller signs in to the platform where the program's browser keeps its cookies.
      shops->SetWebProfile([] {
        std::shared_ptr<TWebProfile> profile = TWebProfile::Shared();
        return TWebProfileLease{profile->Profile(), profile};
      });
      return shops;
    };
    return m;
  }();
  return makers;
}

TfrmItemEdit* MakeItemEdit(const QString& num_iid) {
  auto* edit = new TfrmItemEdit();
  edit->Fnum_iid = num_iid;
  return edit;
}

// Restores an ItemEdit entry that a test may have cleared or replaced.
void InstallItemEditMaker() { WorkWindowMakers().ItemEdit = MakeItemEdit; }

}  // namespace vistrel
