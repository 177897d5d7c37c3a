#pragma once
#include "gui/widgets/FrozenTableView.h"
#include "gui/widgets/RowsModel.h"

namespace vistrel {

// A read-only grid over a TRowsModel: whole-row selection, record numbers, the first column
// frozen while the others scroll, tinted alternate rows, sorting by clicking titles (each click
// keeps the earlier order among equal values, so several columns sort at once) and a find
// dialog (Ctrl+F, F3 finds the next row).
class TDataGrid : public TFrozenTableView {
  Q_OBJECT
 public:
  static constexpr int kColumnWidth = 100;

  TDataGrid(TRowsModel* model, QWidget* parent = nullptr);

  // The model row of the current grid row, or -1 when there is none.
  int CurrentSourceRow() const;
  // Makes the grid row showing model row `sourceRow` current.
  void SelectSourceRow(int sourceRow);
  // Selects the next row (after the current one, wrapping) with a cell containing `text`;
  // false when there is none.
  bool FindNext(const QString& text) override;

  TSortProxy* Proxy() const { return FProxy; }

 Q_SIGNALS:
  // A double click on a row.
  void RowDoubleClicked();

 private:
  void SetUpColumns();

  TSortProxy* FProxy;
};

}  // namespace vistrel
