#pragma once
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "download/ListRow.h"

namespace vistrel {

// A list view kept as text, for the command line and for tests: its rows in the order they
// were added, each row removed when it is freed. Main thread only; the view must outlive its
// rows.
class TTextListView {
 public:
  struct TRowText {
    std::string Caption;
    std::vector<std::string> SubItems;
    int StateIndex = -1;  // -1: no icon set
  };
  // Told after a row's caption, sub-item or icon changed.
  using TOnChange = std::function<void(const TRowText& row)>;

  TTextListView() = default;
  TTextListView(const TTextListView&) = delete;
  TTextListView& operator=(const TTextListView&) = delete;

  // A new row with `subItems` empty sub-items.
  std::unique_ptr<IListRow> AddRow(int subItems);

  int Count() const { return static_cast<int>(FRows.size()); }
  std::vector<TRowText> Rows() const { return {FRows.begin(), FRows.end()}; }
  void SetOnChange(TOnChange onChange) { FOnChange = std::move(onChange); }

 private:
  class TRow;
  void Changed(const TRowText& row) const {
    if (FOnChange) FOnChange(row);
  }

  std::list<TRowText> FRows;
  TOnChange FOnChange;
};

}  // namespace vistrel
