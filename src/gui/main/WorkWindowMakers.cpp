#include "gui/main/WorkWindowMakers.h"

#include "gui/download/frmItemLoad.h"

namespace vistrel {

TWorkWindowMakers& WorkWindowMakers() {
  static TWorkWindowMakers makers = [] {
    TWorkWindowMakers m;
    m.ItemLoad = [] { return new TfrmItemLoad(); };
    return m;
  }();
  return makers;
}

}  // namespace vistrel
