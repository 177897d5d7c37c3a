/*
 * Maps each Options flag to its name and back through one table indexed by ordinal, so the table's
 * order has to follow the enum's.
 */
#include "filter/FilerOptions.h"

namespace vistrel {
namespace {

constexpr const char* kNames[kFilerOptionCount] = {
    "foMapFiler",        "foFuwuServerFiler", "foDelWangWang",  "foChgWangWang",   "foDelItemLink",
    "foDelItemLinkOnly", "foLoadItemImg",     "foLoadPropImg",  "foLoadDecsImag",  "foRegExList",
    "foDelNoFindImg",    "foAdjustPrice",     "foChgCount",     "foBeginTitleAdd", "foEndTitleAdd",
    "foRegExTitleKey",   "foBeginAddDesc",    "foOnlyExpTbPic", "foAutoZipPic",    "foEndAddDesc"};

}  // namespace

const char* FilerOptionName(Options flag) {
  int n = static_cast<int>(flag);
  // An ordinal outside [0, kFilerOptionCount), such as one cast from a stray integer, gives the
  // empty string instead of reading past the table.
  return n >= 0 && n < kFilerOptionCount ? kNames[n] : "";
}

bool FilerOptionByName(const std::string& name, Options& flag) {
  for (int n = 0; n < kFilerOptionCount; ++n) {
    if (name == kNames[n]) {
      flag = static_cast<Options>(n);
      return true;
    }
  }
  return false;
}

}  // namespace vistrel
