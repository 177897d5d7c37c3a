#pragma once
#include <QTableView>

#include "gui/widgets/RowsModel.h"

namespace vistrel {

// A read-only grid over a TRowsModel: whole-row selection, record numbers, the first column
// frozen while the others scroll, tinted alternate rows, sorting by clicking titles (each click
// keeps the earlier order among equal values, so several columns sort at once) and a find
// dialog (Ctrl+F, F3 finds the next row).
class TDataGrid : public QTableView {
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
  bool FindNext(const QString& text);
  // Asks for the text and finds it.
  void ShowFindDialog();

  TSortProxy* Proxy() const { return FProxy; }

 Q_SIGNALS:
  // A double click on a row.
  void RowDoubleClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void updateGeometries() override;

 private:
  void SetUpColumns();
  void PlaceFrozen();

  TSortProxy* FProxy;
  QTableView* FFrozen = nullptr;  // the base class lays out (updateGeometries) before it exists
  QString FFindText;
};

}  // namespace vistrel
