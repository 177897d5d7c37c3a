#pragma once
#include <QHeaderView>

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
// sortable title (the model re-reads its rows in that order), Ctrl+F to find, movable and
// resizable columns. In edit mode cells edit in place and a row's changes are written when the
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
  int CurrentRow() const;
  void SelectRow(int row);
  // Finds the next row after the current one holding `text` (the store answers, loaded or not).
  bool FindNext(const QString& text) override;
  // Every action that re-reads, leaves or relies on the stored rows calls this first: the open
  // cell editor's value goes to the row, and the row's changes are written. When the store
  // refuses them the seller chooses: drop them (true) or keep them for a later write (false,
  // and the action does not run).
  bool CommitEdits();

 Q_SIGNALS:
  void RowDoubleClicked();

 private:
  void SetUpColumns();
  void SortBy(int column);
  void KeepFrozenInPlace(int logical, int oldVisual, int newVisual);
  // The row's changes are written when the current row leaves it; a refusal is told.
  void LeaveRow(int row);
  // Writes the held changes; when the store refuses them, asks whether to drop them: true when
  // they were written or dropped, false when the seller keeps them.
  bool SettleRow();

  TItemGridModel* FModel;
  TRowHeaderView* FRows = nullptr;
  int FSortColumn = -1;
  Qt::SortOrder FSortOrder = Qt::AscendingOrder;
  // Selected rows in the order they were selected.
  std::vector<int> FSelectionOrder;
};

}  // namespace vistrel
