#include "gui/main/WorkWindowMakers.h"

namespace vistrel {

TWorkWindowMakers& WorkWindowMakers() {
  static TWorkWindowMakers makers;
  return makers;
}

}  // namespace vistrel
