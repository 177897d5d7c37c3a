#pragma once
#include <QElapsedTimer>
#include <QHeaderView>
#include <QTimer>
#include <unordered_set>

#include "gui/widgets/FrozenTableView.h"

namespace vistrel {

class TItemGridModel;

// The row header of the item grid: the row number and, while rows can be ticked, a check box
// that shows and toggles the row's selection.
class TRowHeaderView : public QHeaderView {
  Q_OBJECT
 public:
  explicit TRowHeaderView(QWidget* parent = nullptr);
  void SetShowChecks(bool show);
  bool ShowChecks() const { return FShowChecks; }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  QSize sizeHint() const override;

 private:
  bool FShowChecks = true;
};

// The item manager's grid: two-level titles, the picture and title columns frozen while the
// others scroll, tinted alternate rows, row numbers with check boxes, sorting by a click on a
// sortable title (the model re-reads its rows in that order, ticks kept), Ctrl+F to find over
// the whole result, movable and resizable columns. Ticks are the selected rows of browse mode,
// kept by item: Ctrl+A or the corner button ticks the whole result. In edit mode cells edit in place and a row's changes are written when the
// current row moves on, or when an action asks for them first (CommitEdits).
class TItemGrid : public TFrozenTableView {
  Q_OBJECT
 public:
  static constexpr int kFrozenColumns = 2;

  explicit TItemGrid(TItemGridModel* model, QWidget* parent = nullptr);

  TItemGridModel* Model() const { return FModel; }
  void SetEditMode(bool edit);
  // Model rows of the selected rows, in the order they were selected.
  std::vector<int> SelectedRows() const;
  // The ticked items, in the order they were ticked.
  const std::vector<long long>& TickedIds() const { return FTickOrder; }
  int TickedCount() const { return static_cast<int>(FTickOrder.size()); }
  int CurrentRow() const;
  void SelectRow(int row);
  // Finds the next row after the current one holding `text`, wrapping at the end (the store
  // answers, over the whole result), at once.
  bool FindNext(const QString& text) override;
  // The same in slices of a few milliseconds between events; FindEnded tells the end.
  void StartFind(const QString& text) override;
  bool Finding() const { return FFind.Running; }
  // Every action that re-reads, leaves or relies on the stored rows calls this first: the open
  // cell editor's value goes to the row, and the row's changes are written. When the store
  // refuses them the seller chooses: drop them (true) or keep them for a later write (false,
  // and the action does not run).
  bool CommitEdits();

 Q_SIGNALS:
  // A double click anywhere but on a "最近变动" cell.
  void RowDoubleClicked();
  // A double click on the "最近变动" cell of the row.
  void ChangesDoubleClicked(int row);
  // The number of ticked rows changed.
  void TicksChanged(int count);
  // A find in slices started; FindEnded follows.
  void FindStarted(const QString& text);

 private:
  void SetUpColumns();
  void SortBy(int column);
  void KeepFrozenInPlace(int logical, int oldVisual, int newVisual);
  // The row's changes are written when the current row leaves it; a refusal is told.
  void LeaveRow(int row);
  // Writes the held changes; when the store refuses them, asks whether to drop them: true when
  // they were written or dropped, false when the seller keeps them.
  bool SettleRow();

  void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
  void ClearTicks();
  // Selects the rows of the items, in the model's present order.
  void RestoreTicks(const std::vector<long long>& ids);
  // Looks on from where the find stands, for a slice of time or to its end; true when it ended.
  bool FindSlice(qint64 budgetMs);
  // Sets the find up from the row after the current one; false when there is nothing to find
  // or the held edits stay unwritten.
  bool BeginFind(const QString& text, bool tell);
  void EndFind(bool found);

  TItemGridModel* FModel;
  TRowHeaderView* FRows = nullptr;
  int FSortColumn = -1;
  Qt::SortOrder FSortOrder = Qt::AscendingOrder;
  // Ticked items in the order they were ticked.
  std::vector<long long> FTickOrder;
  std::unordered_set<long long> FTicked;
  bool FRestoring = false;
  // The find under way: from the row after the current one to the end, then from the top.
  struct TFind {
    bool Running = false;
    bool Tell = false;  // the end is told by FindEnded
    bool Found = false;
    QString Text;
    int Next = 0, End = 0, Start = 0;
    bool Wrapped = false;
  } FFind;
  QTimer FFindTimer;
};

}  // namespace vistrel
