/*
 * Builds the item grid and its row header, and keeps three pieces of grid state in step with the
 * model: ticks, held edits and a find. Ticks are the browse-mode selection, stored by item id in
 * FTickOrder (order) and FTicked (membership). Because of this they survive a sort through
 * RestoreTicks, are pruned when rows go, and are cleared on a reset or a mode switch. Held edits
 * are settled through the model's row settler, LeaveRow and CommitEdits before any sort, find or
 * mode switch. A find walks the model in chunks of kFindRows, either all at once or in timed
 * slices driven by a zero-interval single-shot timer.
 */
#include "gui/items/ItemGrid.h"

#include <QApplication>
#include <limits>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <unordered_set>

#include "core/UserDialogs.h"
#include "gui/items/ItemGridModel.h"
#include "gui/widgets/GroupHeaderView.h"

namespace vistrel {

namespace {
// Each fixed-height row is the thumbnail's size plus 4 pixels, so a picture fits in it.
constexpr int kRowHeight = TItemGridModel::kThumbSize + 4;
constexpr int kCheckWidth = 18;
// Rows the store looks through for one answer of a find, and the time a slice of a find may
// hold the window.
constexpr int kFindRows = 200;
constexpr qint64 kFindSliceMs = 15;
}  // namespace

TRowHeaderView::TRowHeaderView(QWidget* parent) : QHeaderView(Qt::Vertical, parent) {
  setSectionsClickable(true);
  setHighlightSections(true);
  setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void TRowHeaderView::SetShowChecks(bool show) {
  FShowChecks = show;
  updateGeometries();
  viewport()->update();
}

QSize TRowHeaderView::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  // The width allows six digits plus padding, e.g. row numbers up to 999999, plus the box while
  // checks show.
  const int digits = fontMetrics().horizontalAdvance(QStringLiteral("000000"));
  size.setWidth(digits + 12 + (FShowChecks ? kCheckWidth : 0));
  return size;
}

void TRowHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical) const {
  // The style may leave the painter clipped to the section's text.
  painter->save();
  QHeaderView::paintSection(painter, rect, logical);
  painter->restore();
  if (!FShowChecks) return;
  // The header's parent is the table view, whose selection model decides whether a row's box is
  // drawn ticked.
  auto* view = qobject_cast<QAbstractItemView*>(parentWidget());
  const bool selected = view && view->selectionModel() &&
                        view->selectionModel()->isRowSelected(logical, view->rootIndex());
  // Drawn by hand: the theme's style sheet draws check boxes for check box widgets only.
  const QRectF box(rect.left() + 4.5, rect.center().y() - 6.5, 13, 13);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(selected ? QColor(0x04, 0x78, 0x57) : QColor(0x64, 0x74, 0x8b), 1.2));
  painter->setBrush(selected ? QColor(0x05, 0x96, 0x69) : QColor(Qt::white));
  painter->drawRoundedRect(box, 2, 2);
  if (selected) {
    painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF mark[] = {box.topLeft() + QPointF(3, 6.8), box.topLeft() + QPointF(5.5, 9.3),
                            box.topLeft() + QPointF(10, 3.8)};
    painter->drawPolyline(mark, 3);
  }
  painter->restore();
}

void TRowHeaderView::mousePressEvent(QMouseEvent* event) {
  auto* view = qobject_cast<QAbstractItemView*>(parentWidget());
  const int row = logicalIndexAt(event->position().toPoint());
  // Without checks, without a view, off any row, or with another button, the header keeps its
  // usual click handling.
  if (!FShowChecks || !view || row < 0 || event->button() != Qt::LeftButton) {
    QHeaderView::mousePressEvent(event);
    return;
  }
  // A click ticks or clears the row, keeping the other ticked rows.
  const QModelIndex index = view->model()->index(row, 0);
  // The current index moves without touching the selection, so the Toggle below alone decides the
  // row's tick.
  view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  // Toggle with Rows flips the whole row; OnSelectionChanged then updates FTicked and FTickOrder.
  view->selectionModel()->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
  viewport()->update();
}

TItemGrid::TItemGrid(TItemGridModel* model, QWidget* parent)
    : TFrozenTableView(parent), FModel(model) {
  setModel(model);
  // A change in another row than the one holding changes is taken once those are settled.
  model->SetRowSettler([grid = QPointer<TItemGrid>(this), model] {
    // The grid is held through a QPointer, so once the grid is gone the model just submits the row
    // without asking anyone.
    return grid ? grid->SettleRow() : model->SubmitRow();
  });
  setHorizontalHeader(new TGroupHeaderView(this));
  FRows = new TRowHeaderView(this);
  setVerticalHeader(FRows);
  verticalHeader()->setDefaultSectionSize(kRowHeight);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionsMovable(true);
  horizontalHeader()->setSortIndicatorShown(true);
  horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  setAlternatingRowColors(true);
  // Every other row in a light "money green".
  setStyleSheet(QStringLiteral("QTableView { alternate-background-color: #e6f2e6; }"));
  setIconSize(QSize(TItemGridModel::kThumbSize, TItemGridModel::kThumbSize));
  setHorizontalScrollMode(ScrollPerPixel);
  setWordWrap(false);

  // The first kFrozenColumns (2) columns are frozen in the Frozen() view, which gets its own
  // two-level header and sort mark here.
  FreezeColumns(kFrozenColumns);
  Frozen()->setHorizontalHeader(new TGroupHeaderView(Frozen()));
  Frozen()->setStyleSheet(
      QStringLiteral("QTableView { border: none; border-right: 1px solid #94a3b8;"
                     " alternate-background-color: #e6f2e6; }"));
  Frozen()->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  Frozen()->horizontalHeader()->setSortIndicatorShown(true);
  Frozen()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);

  // Any drag that moves a column into or out of the first two visual places is undone by
  // KeepFrozenInPlace.
  connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &TItemGrid::KeepFrozenInPlace);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TItemGrid::SortBy);
  // Clicks on both headers go to SortBy, so a frozen column sorts the same way a scrolling one
  // does.
  connect(Frozen()->horizontalHeader(), &QHeaderView::sectionClicked, this, &TItemGrid::SortBy);
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.column() == TItemGridModel::kLastChangeColumn)
      Q_EMIT ChangesDoubleClicked(index.row());
    else
      Q_EMIT RowDoubleClicked();
  });
  // A new result (a search, a deletion of many rows) starts without ticks; a sort keeps them.
  connect(model, &QAbstractItemModel::modelReset, this, [this] {
    // The rows a find was looking through are gone; it ends without a word.
    FFindTimer.stop();
    FFind.Running = false;
    viewport()->unsetCursor();
    ClearTicks();
  });
  connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
    // Drops ticks whose items no longer have a row (RowOf < 0) and keeps the order of the rest;
    // the count is announced even when nothing changed.
    std::erase_if(FTickOrder, [&](long long id) {
      if (FModel->RowOf(id) >= 0) return false;
      FTicked.erase(id);
      return true;
    });
    Q_EMIT TicksChanged(TickedCount());
  });
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            // Only a move to a different row settles the row left behind; moving between cells of
            // one row keeps its changes held.
            if (previous.isValid() && previous.row() != current.row()) LeaveRow(previous.row());
          });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TItemGrid::OnSelectionChanged);
  FFindTimer.setSingleShot(true);
  FFindTimer.setInterval(0);
  // Each timeout runs one slice and re-arms the timer only if the find has not ended, which lets
  // events run in between.
  connect(&FFindTimer, &QTimer::timeout, this, [this] {
    if (FFind.Running && !FindSlice(kFindSliceMs)) FFindTimer.start();
  });

  SetUpColumns();
  SetEditMode(false);
}

void TItemGrid::SetUpColumns() {
  for (int c = 0; c < FModel->columnCount(); ++c) {
    // Widths in pixels: the picture column is thumbnail + 8, the title 240, the last change 280,
    // and every other column 100.
    const int width = c == TItemGridModel::kPictureColumn      ? TItemGridModel::kThumbSize + 8
                      : c == TItemGridModel::kTitleColumn      ? 240
                      : c == TItemGridModel::kLastChangeColumn ? 280
                                                               : 100;
    setColumnWidth(c, width);
  }
  // What changed is what a seller watching shops looks for first: beside the item's number,
  // not after fifty columns.
  horizontalHeader()->moveSection(horizontalHeader()->visualIndex(TItemGridModel::kLastChangeColumn),
                                  TItemGridModel::kTitleColumn + 2);
  PlaceFrozen();
}

void TItemGrid::KeepFrozenInPlace(int logical, int oldVisual, int newVisual) {
  // The frozen columns stay first, and nothing moves in front of them.
  if (oldVisual >= kFrozenColumns && newVisual >= kFrozenColumns) return;
  // Blocked so the reverse move does not come back into this slot through sectionMoved.
  QSignalBlocker block(horizontalHeader());
  // Moves the section back from where it landed, e.g. a drag from visual 5 to 1 is undone as
  // moveSection(1, 5).
  horizontalHeader()->moveSection(newVisual, oldVisual);
  Q_UNUSED(logical);
}

void TItemGrid::LeaveRow(int row) {
  // Nothing happens when the row left holds no changes or they were written; only a refused write
  // is reported, and the changes stay held.
  if (FModel->PendingRow() != row || FModel->SubmitRow()) return;
  ShowMeg(2, FModel->RowName(row) + "的修改未能保存：" + FModel->LastError() +
                 "。修改仍保留在表格中，离开其他行或操作时会再次保存。");
}

bool TItemGrid::CommitEdits() {
  // The open editor's value is taken first, so it counts among the row's held changes.
  CommitEditor();
  return SettleRow();
}

bool TItemGrid::SettleRow() {
  // The row is read before the write so the message can name it.
  const int row = FModel->PendingRow();
  if (FModel->SubmitRow()) return true;
  if (!AskMeg(FModel->RowName(row) + "的修改未能保存：" + FModel->LastError() +
              "。\n是否放弃这些修改？选“否”则保留修改，稍后再保存。"))
    return false;
  // Dropping the changes returns the row to its stored values, and the caller's action may then
  // run.
  FModel->RevertRow();
  return true;
}

void TItemGrid::SortBy(int column) {
  // Sorting re-reads the rows, so held edits are settled first; if the seller keeps refused
  // changes, the sort does not happen.
  if (FModel->IsSortable(column) && CommitEdits()) {
    // A second click on a column sorted ascending turns it descending, and every other click sorts
    // ascending: column 3 goes asc, then desc, then asc.
    FSortOrder = FSortColumn == column && FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                           : Qt::AscendingOrder;
    FSortColumn = column;
    // Copied before the sort, because a model reset during it would clear FTickOrder through the
    // modelReset connection.
    const std::vector<long long> ticked = FTickOrder;
    FModel->sort(column, FSortOrder);
    RestoreTicks(ticked);
  }
  // A header flips its own mark on a click before it reports it; the marks show the order the
  // rows are in, which is kept here.
  horizontalHeader()->setSortIndicator(FSortColumn, FSortOrder);
  // The frozen header shows a mark only when the sort column is one of its own.
  Frozen()->horizontalHeader()->setSortIndicator(FSortColumn < kFrozenColumns ? FSortColumn : -1,
                                                 FSortOrder);
}

void TItemGrid::SetEditMode(bool edit) {
  if (!edit) {
    // Leaving edit mode commits the open editor and tries a write, but unlike CommitEdits it never
    // asks the seller.
    CommitEditor();
    // Changes the store refuses stay held and are written on the next try.
    FModel->SubmitRow();
  }
  FModel->SetEditable(edit);
  const EditTriggers triggers =
      edit ? EditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked)
           : EditTriggers(NoEditTriggers);
  for (QTableView* v : {static_cast<QTableView*>(this), Frozen()}) {
    v->setEditTriggers(triggers);
    // Edit mode selects single cells; browse mode selects whole rows, possibly many, and those
    // rows are the ticks.
    v->setSelectionBehavior(edit ? SelectItems : SelectRows);
    v->setSelectionMode(edit ? SingleSelection : ExtendedSelection);
    v->setShowGrid(true);
  }
  // Browse mode draws row lines; edit mode only column lines.
  setStyleSheet(edit ? QStringLiteral("QTableView { alternate-background-color: #e6f2e6; "
                                      "gridline-color: #cbd5e1; }")
                     : QStringLiteral("QTableView { alternate-background-color: #e6f2e6; }"));
  FRows->SetShowChecks(!edit);
  // Selection and ticks are cleared on every switch, so ticks never carry over from one mode to
  // the other.
  clearSelection();
  ClearTicks();
  PlaceFrozen();
}

std::vector<int> TItemGrid::SelectedRows() const {
  std::vector<int> rows;
  // Items no longer in the model are skipped, so the result can be shorter than TickedCount.
  rows.reserve(FTickOrder.size());
  for (long long id : FTickOrder) {
    const int row = FModel->RowOf(id);
    if (row >= 0) rows.push_back(row);
  }
  return rows;
}

void TItemGrid::OnSelectionChanged(const QItemSelection& selected,
                                   const QItemSelection& deselected) {
  FRows->viewport()->update();
  // While RestoreTicks replaces the selection, the tick lists are rebuilt there instead.
  if (FRestoring) return;
  // Ranges, not cells: the whole result may be ticked at once.
  bool dropped = false;
  for (const QItemSelectionRange& r : deselected)
    for (int row = r.top(); row <= r.bottom(); ++row)
      if (!selectionModel()->isRowSelected(row, {}) && FTicked.erase(FModel->ItemIdAt(row)))
        dropped = true;
  if (dropped)
    std::erase_if(FTickOrder, [&](long long id) { return FTicked.count(id) == 0; });
  for (const QItemSelectionRange& r : selected)
    for (int row = r.top(); row <= r.bottom(); ++row) {
      const long long id = FModel->ItemIdAt(row);
      // Negative ids are never ticked; insert's second is false for an id already ticked, so the
      // order list has no duplicates.
      if (id >= 0 && FTicked.insert(id).second) FTickOrder.push_back(id);
    }
  Q_EMIT TicksChanged(TickedCount());
}

void TItemGrid::ClearTicks() {
  const bool had = !FTickOrder.empty();
  FTickOrder.clear();
  FTicked.clear();
  if (had) Q_EMIT TicksChanged(0);
}

void TItemGrid::RestoreTicks(const std::vector<long long>& ids) {
  std::vector<int> rows;
  for (long long id : ids) {
    const int row = FModel->RowOf(id);
    if (row >= 0) rows.push_back(row);
  }
  // Sorted so that neighbouring rows join into one range: rows 2, 3, 4 and 9 give the ranges 2–4
  // and 9–9, each spanning all columns.
  std::sort(rows.begin(), rows.end());
  QItemSelection selection;
  const int last = FModel->columnCount() - 1;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    selection.select(FModel->index(rows[i], 0), FModel->index(rows[j], last));
    i = j + 1;
  }
  // The guard keeps OnSelectionChanged from rebuilding ticks in row order, which would lose the
  // order they were ticked in.
  FRestoring = true;
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  FRestoring = false;
  FTickOrder.clear();
  FTicked.clear();
  // Rebuilt from the ids in their original order, keeping each item still present once.
  for (long long id : ids)
    if (FModel->RowOf(id) >= 0 && FTicked.insert(id).second) FTickOrder.push_back(id);
  Q_EMIT TicksChanged(TickedCount());
}

int TItemGrid::CurrentRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TItemGrid::SelectRow(int row) {
  const QModelIndex index = FModel->index(row, TItemGridModel::kTitleColumn);
  // A row out of range gives an invalid index, and then nothing happens.
  if (!index.isValid()) return;
  setCurrentIndex(index);
  // In edit mode only the cell becomes current; in browse mode the whole row is selected, which
  // ticks it.
  if (selectionBehavior() == SelectRows) selectRow(row);
}

bool TItemGrid::FindNext(const QString& text) {
  if (!BeginFind(text, false)) return false;
  while (FFind.Running) FindSlice(std::numeric_limits<qint64>::max());
  return FFind.Found;
}

void TItemGrid::StartFind(const QString& text) {
  if (!BeginFind(text, true)) return;
  Q_EMIT FindStarted(text);
  viewport()->setCursor(Qt::BusyCursor);
  // The first slice runs at once, and the timer is armed only if that slice did not finish within
  // its budget.
  if (!FindSlice(kFindSliceMs)) FFindTimer.start();
}

bool TItemGrid::BeginFind(const QString& text, bool tell) {
  FFindTimer.stop();
  // Any earlier find is cancelled and its state reset before the new one starts.
  FFind = {};
  if (text.isEmpty() || !CommitEdits()) return false;
  const int rows = FModel->rowCount();
  // No current row (-1) starts at 0, and the last row starts at rows, which leads straight to the
  // wrap. With 100 rows and current row 40, the find searches 41–99, then 0–40.
  const int start = std::min(CurrentRow() + 1, rows);
  FFind.Running = true;
  FFind.Tell = tell;
  FFind.Text = text;
  FFind.Next = FFind.Start = start;
  FFind.End = rows;
  return true;
}

bool TItemGrid::FindSlice(qint64 budgetMs) {
  QElapsedTimer clock;
  clock.start();
  do {
    if (FFind.Next >= FFind.End) {
      // From the row after the current one to the end, then from the top up to it.
      if (FFind.Wrapped || FFind.Start == 0) {
        // A find that started at row 0 covered every row in its first pass, so there is no second
        // pass.
        EndFind(false);
        return true;
      }
      FFind.Wrapped = true;
      FFind.Next = 0;
      FFind.End = FFind.Start;
      continue;
    }
    // Chunks hold at most kFindRows rows: Next 0 and End 1000 give to = 200, while Next 150 and
    // End 300 give 300.
    const int to = std::min(FFind.Next + kFindRows, FFind.End);
    // A result of 0 or more is the found row, kFindFailed means the store failed, and any other
    // negative value means no match in this chunk.
    const int row = FModel->FindRow(FFind.Text, FFind.Next, to);
    if (row >= 0) {
      // The found row becomes the current one; the ticks stay as the seller set them.
      const QModelIndex index = FModel->index(row, TItemGridModel::kTitleColumn);
      selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
      scrollTo(index);
      EndFind(true);
      return true;
    }
    if (row == TItemGridModel::kFindFailed) {  // the model has told why
      // Tell is cleared so FindEnded adds no second message.
      FFind.Tell = false;
      EndFind(false);
      return true;
    }
    FFind.Next = to;
  } while (clock.elapsed() < budgetMs);
  return false;
}

void TItemGrid::EndFind(bool found) {
  FFind.Running = false;
  FFind.Found = found;
  viewport()->unsetCursor();
  // Only timed finds send FindEnded; FindNext reads FFind.Found instead.
  if (FFind.Tell) Q_EMIT FindEnded(FFind.Text, found);
}

}  // namespace vistrel
