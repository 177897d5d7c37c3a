/*
 * Builds a read-only grid over a TRowsModel through its own TSortProxy, so grid rows are shown in
 * sorted order and must be mapped back to model rows: CurrentSourceRow and SelectSourceRow
 * translate between the two. The frozen first column has a header of its own, and two connections
 * keep it in step with the main header. Clicks on the frozen title move the main sort indicator,
 * and every change of the main indicator is mirrored onto the frozen title. FindNext walks the
 * proxy's rows, so it follows the current sort.
 */
#include "gui/widgets/DataGrid.h"

#include <QHeaderView>

namespace vistrel {

TDataGrid::TDataGrid(TRowsModel* model, QWidget* parent) : TFrozenTableView(parent) {
  FProxy = new TSortProxy(this);
  FProxy->setSourceModel(model);
  setModel(FProxy);
  setEditTriggers(NoEditTriggers);
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setAlternatingRowColors(true);
  setSortingEnabled(true);
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->setDefaultSectionSize(22);
  verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
  setHorizontalScrollMode(ScrollPerPixel);
  // Show the query's own order until the user clicks a title.
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Column -1 returns the proxy to the model's order, and with the -1 indicator no title shows an
  // arrow at first.
  FProxy->sort(-1);

  // The first column stays in place.
  FreezeColumns(1);
  // Sorting from the frozen title sorts the grid too.
  Frozen()->horizontalHeader()->setSectionsClickable(true);
  // The frozen header does not sort by itself. A click sets the main indicator on column 0:
  // ascending, or descending when column 0 is already ascending.
  connect(Frozen()->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] {
    QHeaderView* h = horizontalHeader();
    bool flip = h->sortIndicatorSection() == 0 && h->sortIndicatorOrder() == Qt::AscendingOrder;
    h->setSortIndicator(0, flip ? Qt::DescendingOrder : Qt::AscendingOrder);
  });
  connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
          [this](int section, Qt::SortOrder order) {
            // The frozen title shows an arrow only while column 0 is the sort column.
            Frozen()->horizontalHeader()->setSortIndicatorShown(section == 0);
            Frozen()->horizontalHeader()->setSortIndicator(section, order);
          });
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { Q_EMIT RowDoubleClicked(); });
  // New rows keep the widths the seller gave the columns.
  connect(FProxy, &QAbstractItemModel::modelReset, this, &TDataGrid::PlaceFrozen);

  SetUpColumns();
}

void TDataGrid::SetUpColumns() {
  // Every column starts 100 px wide, whatever its content.
  for (int c = 0; c < FProxy->columnCount(); ++c) setColumnWidth(c, kColumnWidth);
  PlaceFrozen();
}

int TDataGrid::CurrentSourceRow() const {
  QModelIndex current = currentIndex();
  // Without a current index, the first selected row is used. With neither, the answer is -1.
  if (!current.isValid()) {
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    current = rows.first();
  }
  return FProxy->mapToSource(current).row();
}

void TDataGrid::SelectSourceRow(int sourceRow) {
  QModelIndex source = FProxy->sourceModel()->index(sourceRow, 0);
  // This is invalid when the row is out of range or filtered out; then the selection is left as it
  // was.
  QModelIndex shown = FProxy->mapFromSource(source);
  if (!shown.isValid()) return;
  setCurrentIndex(shown);
  selectRow(shown.row());
}

bool TDataGrid::FindNext(const QString& text) {
  int rows = FProxy->rowCount(), cols = FProxy->columnCount();
  if (text.isEmpty() || rows == 0) return false;
  // The search starts after the current row and wraps. For example, with 5 rows and current row 2,
  // rows 3, 4, 0, 1 and then 2 are tried, so the current row comes last.
  int start = currentIndex().isValid() ? currentIndex().row() + 1 : 0;
  for (int k = 0; k < rows; ++k) {
    int r = (start + k) % rows;
    for (int c = 0; c < cols; ++c) {
      // The text shown in each cell is matched as a case-insensitive substring, and the first
      // column that matches becomes current.
      if (FProxy->index(r, c).data().toString().contains(text, Qt::CaseInsensitive)) {
        setCurrentIndex(FProxy->index(r, c));
        selectRow(r);
        return true;
      }
    }
  }
  return false;
}

}  // namespace vistrel
