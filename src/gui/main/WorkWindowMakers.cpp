#include "gui/main/WorkWindowMakers.h"

#include "gui/browser/frmWeb.h"
#include "gui/download/frmItemLoad.h"
#include "gui/items/frmItemEdit.h"
#include "gui/items/frmItemMeg.h"

namespace vistrel {

TWorkWindowMakers& WorkWindowMakers() {
  static TWorkWindowMakers makers = [] {
    TWorkWindowMakers m;
    m.ItemLoad = [] { return new TfrmItemLoad(); };
    m.ItemMeg = [] { return new TfrmItemMeg(); };
    m.ItemEdit = MakeItemEdit;
    m.Web = [] { return new TfrmWeb(); };
    return m;
  }();
  return makers;
}

}  // namespace vistrel
