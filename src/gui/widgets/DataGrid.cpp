#include "gui/widgets/DataGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QShortcut>

#include "core/UserDialogs.h"
#include "gui/widgets/DialogParts.h"

namespace vistrel {

TDataGrid::TDataGrid(TRowsModel* model, QWidget* parent) : QTableView(parent) {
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
  FProxy->sort(-1);

  // The frozen first column is a second view over the same rows, laid over this one.
  FFrozen = new QTableView(this);
  FFrozen->setObjectName(QStringLiteral("FrozenColumn"));
  FFrozen->setModel(FProxy);
  FFrozen->setSelectionModel(selectionModel());
  FFrozen->setFocusPolicy(Qt::NoFocus);
  FFrozen->setEditTriggers(NoEditTriggers);
  FFrozen->setSelectionBehavior(SelectRows);
  FFrozen->setSelectionMode(SingleSelection);
  FFrozen->setAlternatingRowColors(true);
  FFrozen->verticalHeader()->hide();
  FFrozen->verticalHeader()->setDefaultSectionSize(22);
  FFrozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FFrozen->horizontalHeader()->setHighlightSections(false);
  FFrozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FFrozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FFrozen->setVerticalScrollMode(verticalScrollMode());
  FFrozen->setStyleSheet(
      QStringLiteral("QTableView { border: none; border-right: 1px solid #94a3b8; }"));
  viewport()->stackUnder(FFrozen);
  connect(FFrozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
          &QAbstractSlider::setValue);
  connect(verticalScrollBar(), &QAbstractSlider::valueChanged, FFrozen->verticalScrollBar(),
          &QAbstractSlider::setValue);
  connect(horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int logical, int, int size) {
            if (logical == 0) {
              FFrozen->setColumnWidth(0, size);
              PlaceFrozen();
            }
          });
  connect(verticalHeader(), &QHeaderView::sectionResized, this,
          [this](int logical, int, int size) { FFrozen->setRowHeight(logical, size); });
  // Sorting from the frozen title sorts the grid too.
  FFrozen->horizontalHeader()->setSectionsClickable(true);
  connect(FFrozen->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] {
    QHeaderView* h = horizontalHeader();
    bool flip = h->sortIndicatorSection() == 0 && h->sortIndicatorOrder() == Qt::AscendingOrder;
    h->setSortIndicator(0, flip ? Qt::DescendingOrder : Qt::AscendingOrder);
  });
  connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
          [this](int section, Qt::SortOrder order) {
            FFrozen->horizontalHeader()->setSortIndicatorShown(section == 0);
            FFrozen->horizontalHeader()->setSortIndicator(section, order);
          });
  connect(this, &QAbstractItemView::doubleClicked, this, [this] { Q_EMIT RowDoubleClicked(); });
  connect(FFrozen, &QAbstractItemView::doubleClicked, this, [this] { Q_EMIT RowDoubleClicked(); });
  connect(FProxy, &QAbstractItemModel::modelReset, this, &TDataGrid::SetUpColumns);

  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, &TDataGrid::ShowFindDialog);
  auto* findNext = new QShortcut(QKeySequence::FindNext, this);
  connect(findNext, &QShortcut::activated, this, [this] {
    if (FFindText.isEmpty())
      ShowFindDialog();
    else if (!FindNext(FFindText))
      ShowMeg(0, "没有找到“" + FFindText.toStdString() + "”！");
  });
  SetUpColumns();
}

void TDataGrid::SetUpColumns() {
  for (int c = 0; c < FProxy->columnCount(); ++c) {
    setColumnWidth(c, kColumnWidth);
    FFrozen->setColumnHidden(c, c != 0);
  }
  FFrozen->setColumnWidth(0, kColumnWidth);
  PlaceFrozen();
}

void TDataGrid::PlaceFrozen() {
  FFrozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), columnWidth(0),
                       viewport()->height() + horizontalHeader()->height());
  FFrozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
  FFrozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
}

void TDataGrid::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  PlaceFrozen();
}

void TDataGrid::updateGeometries() {
  QTableView::updateGeometries();
  if (FFrozen) PlaceFrozen();
}

void TDataGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
  // Columns behind the frozen one need not scroll into view horizontally.
  if (index.column() > 0)
    QTableView::scrollTo(index, hint);
  else
    QTableView::scrollTo(index.siblingAtColumn(0), hint);
}

int TDataGrid::CurrentSourceRow() const {
  QModelIndex current = currentIndex();
  if (!current.isValid()) {
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return -1;
    current = rows.first();
  }
  return FProxy->mapToSource(current).row();
}

void TDataGrid::SelectSourceRow(int sourceRow) {
  QModelIndex source = FProxy->sourceModel()->index(sourceRow, 0);
  QModelIndex shown = FProxy->mapFromSource(source);
  if (!shown.isValid()) return;
  setCurrentIndex(shown);
  selectRow(shown.row());
}

bool TDataGrid::FindNext(const QString& text) {
  int rows = FProxy->rowCount(), cols = FProxy->columnCount();
  if (text.isEmpty() || rows == 0) return false;
  int start = currentIndex().isValid() ? currentIndex().row() + 1 : 0;
  for (int k = 0; k < rows; ++k) {
    int r = (start + k) % rows;
    for (int c = 0; c < cols; ++c) {
      if (FProxy->index(r, c).data().toString().contains(text, Qt::CaseInsensitive)) {
        setCurrentIndex(FProxy->index(r, c));
        selectRow(r);
        return true;
      }
    }
  }
  return false;
}

void TDataGrid::ShowFindDialog() {
  FindWithDialog(this, FFindText, [this](const QString& text) { return FindNext(text); });
}

}  // namespace vistrel
