/*
 * Implements the rows of the text list view. Each row holds an iterator into the view's std::list,
 * which stays valid while other rows are added or erased, so a row can edit its own text and erase
 * exactly itself when it is freed.
 */
#include "download/TextListView.h"

namespace vistrel {

class TTextListView::TRow : public IListRow {
 public:
  TRow(TTextListView& view, std::list<TRowText>::iterator row) : FView(view), FRow(row) {}
  ~TRow() override { FView.FRows.erase(FRow); }

  void SetCaption(const std::string& text) override {
    FRow->Caption = text;
    FView.Changed(*FRow);
  }
  void SetSubItem(int index, const std::string& text) override {
    if (index < 0) return;
    // A negative index is ignored; an index past the end grows the sub-items.
    if (static_cast<size_t>(index) >= FRow->SubItems.size()) FRow->SubItems.resize(index + 1);
    FRow->SubItems[index] = text;
    FView.Changed(*FRow);
  }
  void SetStateIndex(int index) override {
    FRow->StateIndex = index;
    FView.Changed(*FRow);
  }

 private:
  TTextListView& FView;
  std::list<TRowText>::iterator FRow;
};

std::unique_ptr<IListRow> TTextListView::AddRow(int subItems) {
  FRows.push_back(TRowText{{}, std::vector<std::string>(subItems > 0 ? subItems : 0), -1});
  return std::make_unique<TRow>(*this, std::prev(FRows.end()));
}

}  // namespace vistrel
