#include "gui/widgets/FrozenTableView.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QShortcut>
#include <QWheelEvent>

#include "core/UserDialogs.h"
#include "gui/widgets/DialogParts.h"

namespace vistrel {

namespace {

// The value of an editor that `view` has open goes to the model, then the editor closes, as
// when the seller presses Enter.
void CommitOpenEditor(QAbstractItemView* view) {
  const QModelIndex index = view->currentIndex();
  QWidget* editor = index.isValid() ? view->indexWidget(index) : nullptr;
  QAbstractItemDelegate* delegate = editor ? view->itemDelegateForIndex(index) : nullptr;
  if (!delegate) return;
  Q_EMIT delegate->commitData(editor);
  Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
}

}  // namespace

// The frozen columns: a view with no scroll position of its own and no keyboard focus.
class TFrozenTableView::TOverlay : public QTableView {
 public:
  explicit TOverlay(TFrozenTableView* main) : QTableView(main), FMain(main) {}

  bool EditHere(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    return QTableView::edit(index, trigger, event);
  }

  void scrollTo(const QModelIndex& index, ScrollHint hint) override {
    FMain->scrollTo(index, hint);
  }

 protected:
  void wheelEvent(QWheelEvent* event) override {
    QCoreApplication::sendEvent(FMain->viewport(), event);
  }

  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
    // Tab and Backtab go on in the whole row, which only the main view has.
    const bool move = hint == QAbstractItemDelegate::EditNextItem ||
                      hint == QAbstractItemDelegate::EditPreviousItem;
    QTableView::closeEditor(editor, move ? QAbstractItemDelegate::NoHint : hint);
    FMain->setFocus();
    if (move)
      FMain->MoveAndEdit(hint == QAbstractItemDelegate::EditNextItem ? MoveNext : MovePrevious);
  }

 private:
  TFrozenTableView* FMain;
};

TFrozenTableView::TFrozenTableView(QWidget* parent) : QTableView(parent) {
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, &TFrozenTableView::ShowFindDialog);
  auto* findNext = new QShortcut(QKeySequence::FindNext, this);
  connect(findNext, &QShortcut::activated, this, [this] {
    if (FFindText.isEmpty())
      ShowFindDialog();
    else
      StartFind(FFindText);
  });
  connect(this, &TFrozenTableView::FindEnded, this, [](const QString& text, bool found) {
    if (!found) ShowMeg(0, "没有找到“" + text.toStdString() + "”！");
  });
}

void TFrozenTableView::ShowFindDialog() {
  // The end of the find says whether it found a row.
  FindWithDialog(this, FFindText, [this](const QString& text) {
    StartFind(text);
    return true;
  });
}

TFrozenTableView::~TFrozenTableView() = default;

QTableView* TFrozenTableView::Frozen() const { return FFrozen; }

void TFrozenTableView::FreezeColumns(int count) {
  FCount = count;
  FFrozen = new TOverlay(this);
  FFrozen->setObjectName(QStringLiteral("FrozenColumns"));
  FFrozen->setModel(model());
  FFrozen->setSelectionModel(selectionModel());
  FFrozen->setFocusPolicy(Qt::NoFocus);
  FFrozen->setEditTriggers(editTriggers());
  FFrozen->setSelectionBehavior(selectionBehavior());
  FFrozen->setSelectionMode(selectionMode());
  FFrozen->setAlternatingRowColors(alternatingRowColors());
  FFrozen->setIconSize(iconSize());
  FFrozen->setWordWrap(wordWrap());
  FFrozen->setVerticalScrollMode(verticalScrollMode());
  FFrozen->setStyleSheet(
      QStringLiteral("QTableView { border: none; border-right: 1px solid #94a3b8; }"));
  FFrozen->verticalHeader()->hide();
  FFrozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
  FFrozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FFrozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  FFrozen->horizontalHeader()->setHighlightSections(false);
  FFrozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  FFrozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  viewport()->stackUnder(FFrozen);

  // This view's scroll bar is the one position of both; the frozen view follows it, also
  // once its own range catches up with rows read meanwhile.
  connect(verticalScrollBar(), &QAbstractSlider::valueChanged, this,
          &TFrozenTableView::FollowScroll);
  connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, this,
          &TFrozenTableView::FollowScroll);
  connect(FFrozen->verticalScrollBar(), &QAbstractSlider::rangeChanged, this,
          &TFrozenTableView::FollowScroll);
  // A drag that selects past the edge of the frozen view scrolls it; this view comes along.
  connect(FFrozen->verticalScrollBar(), &QAbstractSlider::valueChanged, this, [this](int value) {
    if (!FFollowing) verticalScrollBar()->setValue(value);
  });
  connect(horizontalHeader(), &QHeaderView::sectionResized, this,
          [this](int logical, int, int size) {
            if (logical >= FCount) return;
            FFrozen->setColumnWidth(logical, size);
            PlaceFrozen();
          });
  connect(verticalHeader(), &QHeaderView::sectionResized, this,
          [this](int logical, int, int size) { FFrozen->setRowHeight(logical, size); });
  connect(FFrozen, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
  connect(model(), &QAbstractItemModel::modelReset, this, [this] {
    HideUnfrozenColumns();
    PlaceFrozen();
  });
  connect(model(), &QAbstractItemModel::columnsInserted, this,
          &TFrozenTableView::HideUnfrozenColumns);
  HideUnfrozenColumns();
  PlaceFrozen();
}

void TFrozenTableView::HideUnfrozenColumns() {
  if (!FFrozen || !model()) return;
  for (int c = 0; c < model()->columnCount(); ++c) {
    FFrozen->setColumnHidden(c, c >= FCount);
    if (c < FCount) FFrozen->setColumnWidth(c, columnWidth(c));
  }
}

int TFrozenTableView::FrozenWidth() const {
  int width = 0;
  for (int c = 0; c < FCount; ++c)
    if (!isColumnHidden(c)) width += columnWidth(c);
  return width;
}

void TFrozenTableView::PlaceFrozen() {
  if (!FFrozen) return;
  FFrozen->setGeometry(verticalHeader()->width() + frameWidth(), frameWidth(), FrozenWidth(),
                       viewport()->height() + horizontalHeader()->height());
  FFrozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
  FollowScroll();
}

void TFrozenTableView::FollowScroll() {
  if (!FFrozen) return;
  FFollowing = true;
  FFrozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
  FFollowing = false;
}

void TFrozenTableView::CommitEditor() {
  CommitOpenEditor(this);
  if (FFrozen) CommitOpenEditor(FFrozen);
}

bool TFrozenTableView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // Under the frozen view an editor would take what the seller types unseen.
  if (FFrozen && index.isValid() && index.column() < FCount)
    return FFrozen->EditHere(index, trigger, event);
  return QTableView::edit(index, trigger, event);
}

void TFrozenTableView::MoveAndEdit(CursorAction action) {
  const QModelIndex next = moveCursor(action, Qt::NoModifier);
  if (!next.isValid()) return;
  selectionModel()->setCurrentIndex(next, QItemSelectionModel::ClearAndSelect);
  if (next.flags() & Qt::ItemIsEditable) edit(next);
}

void TFrozenTableView::keyPressEvent(QKeyEvent* event) {
  QTableView::keyPressEvent(event);
  // The first column is a frozen one, and scrolling to it keeps the others where they are.
  if (event->key() == Qt::Key_Home && event->isAccepted()) horizontalScrollBar()->setValue(0);
}

void TFrozenTableView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  PlaceFrozen();
}

void TFrozenTableView::updateGeometries() {
  QTableView::updateGeometries();
  PlaceFrozen();
}

void TFrozenTableView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  const int sideways = horizontalScrollBar()->value();
  QTableView::scrollTo(index, hint);
  if (!FFrozen || !index.isValid()) return;
  // Frozen columns are always in view: only up and down for them. Another column must come
  // out from under them.
  if (index.column() < FCount) {
    horizontalScrollBar()->setValue(sideways);
    return;
  }
  const int hidden = FrozenWidth() - columnViewportPosition(index.column());
  if (hidden > 0 && horizontalScrollMode() == ScrollPerPixel)
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

}  // namespace vistrel
