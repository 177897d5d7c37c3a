#pragma once
#include <string>

namespace vistrel {

// What a download brought home besides the item record: which picture passes succeeded and
// the user's tag. It travels with the record into the store.
struct tItemAdd {
  bool IsimgAOk = false;  // main and property pictures both ran to their end
  bool IsimgBOk = false;  // every description picture is on disk
  std::string ItemTag;

  void Clear() { *this = tItemAdd(); }
};

}  // namespace vistrel
