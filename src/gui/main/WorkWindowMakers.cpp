#include "gui/main/WorkWindowMakers.h"

#include "gui/browser/frmWeb.h"
#include "gui/download/frmItemLoad.h"

namespace vistrel {

TWorkWindowMakers& WorkWindowMakers() {
  static TWorkWindowMakers makers = [] {
    TWorkWindowMakers m;
    m.ItemLoad = [] { return new TfrmItemLoad(); };
    m.Web = [] { return new TfrmWeb(); };
    return m;
  }();
  return makers;
}

}  // namespace vistrel
