#pragma once
#include <QTableView>

namespace vistrel {

// A table whose first columns stay in place while the others scroll sideways. The frozen
// columns are drawn by a second view laid over this one. Both show the same rows: the second
// view shares the model and the selection, and follows this view's vertical scroll position
// (wheel turns over it scroll this view). A cell of a frozen column is edited in the second
// view, where it can be seen. Ctrl+F asks for a text and F3 finds it again, through the grid's
// own StartFind. Home and Ctrl+Home bring the first columns back into view.
class TFrozenTableView : public QTableView {
  Q_OBJECT
 public:
  explicit TFrozenTableView(QWidget* parent = nullptr);
  ~TFrozenTableView() override;

  // Lays the view of the first `count` columns over this one; after setModel.
  void FreezeColumns(int count);
  int FrozenCount() const { return FCount; }
  QTableView* Frozen() const;

  // Hands the value of an open cell editor (in either view) to the model and closes the
  // editor. Actions that re-read, leave or write the rows call it first, so a typed value is
  // never dropped with its editor.
  void CommitEditor();
  using QTableView::edit;
  // Frozen columns scroll only up and down; another column comes out from under them.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  // Selects the next row after the current one holding `text`; false when there is none.
  virtual bool FindNext(const QString& text) = 0;
  // Finds as FindNext does and tells the end by FindEnded; a grid over many rows may look in
  // slices between events, so that the window stays usable while it looks.
  virtual void StartFind(const QString& text) { Q_EMIT FindEnded(text, FindNext(text)); }
  // Asks for the text (Ctrl+F) and finds it.
  void ShowFindDialog();

 Q_SIGNALS:
  // A find ended; without a row found the seller is told.
  void FindEnded(const QString& text, bool found);

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void updateGeometries() override;
  // Sets the frozen view's place, size and scroll position from this view.
  void PlaceFrozen();

 private:
  class TOverlay;
  void HideUnfrozenColumns();
  int FrozenWidth() const;
  void FollowScroll();
  // After an editor of the frozen view closed with a move to the next or previous cell.
  void MoveAndEdit(CursorAction action);

  TOverlay* FFrozen = nullptr;  // the base class lays out (updateGeometries) before it exists
  int FCount = 0;
  bool FFollowing = false;
  QString FFindText;  // the last text asked for, found again by F3
};

}  // namespace vistrel
