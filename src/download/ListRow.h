#pragma once
#include <string>

namespace vistrel {

// A row of a list view as the download code fills it: a caption, numbered sub-items and a
// state icon. The desktop program binds it to a list view, the command line to its console
// output. Freeing a row removes it from its view. Main thread only.
class IListRow {
 public:
  virtual ~IListRow() = default;
  virtual void SetCaption(const std::string& text) = 0;
  virtual void SetSubItem(int index, const std::string& text) = 0;
  virtual void SetStateIndex(int index) = 0;
};

}  // namespace vistrel
