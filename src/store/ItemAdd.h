#pragma once
#include <string>

namespace vistrel {

// What a download brought home besides the item record: which picture passes succeeded and
// the user's tag. It travels with the record into the store.
struct tItemAdd {
  bool IsimgAOk = false;  // every main and property picture is on disk
  // The main and property passes ran to their end, so the record's picture rows (each with
  // its own success mark) replace the stored ones even when a picture failed.
  bool ImgAPassed = false;
  bool IsimgBOk = false;  // every description picture is on disk
  std::string ItemTag;    // empty: a stored item keeps its tag

  void Clear() { *this = tItemAdd(); }
};

}  // namespace vistrel
