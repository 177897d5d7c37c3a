/*
 * Holds small helpers the windows share: dialog titles, right-aligned button rows, tool buttons in
 * three looks, line-edit widths measured the way QLineEdit measures itself, a read-only row list
 * and a find prompt. Every tool button is made by NewToolButton, which names it, gives it its look
 * and appends it to the bar. The two AddToolButton overloads differ only in whether the caption,
 * icon and click come from arguments or from a QAction. FindWithDialog links an input dialog to
 * the caller's search function and keeps the last text in the caller's string.
 */
#include "gui/widgets/DialogParts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>

#include "core/UserDialogs.h"
#include "gui/widgets/Appearance.h"

namespace vistrel {

void SetUpDialog(QDialog* dialog, const QString& title) {
  dialog->setWindowTitle(title);
  dialog->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

QHBoxLayout* ButtonRow(std::initializer_list<QPushButton*> buttons) {
  auto* row = new QHBoxLayout;
  // The leading stretch pushes the buttons to the right edge.
  row->addStretch(1);
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

namespace {

// The main window's bar: buttons of one size, whatever their captions.
constexpr QSize kTextUnderIconSize(60, 40);

QToolButton* NewToolButton(QToolBar* bar, const char* name, TToolButtonLook look) {
  // The button is parented to the bar, and addWidget places it after everything already on the
  // bar.
  auto* b = Named(new QToolButton(bar), name);
  switch (look) {
    case TToolButtonLook::TextBesideIcon:
      b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
      break;
    case TToolButtonLook::IconOnly:
      b->setToolButtonStyle(Qt::ToolButtonIconOnly);
      // An auto-raised button draws no frame until the pointer is over it.
      b->setAutoRaise(true);
      break;
    case TToolButtonLook::TextUnderIcon:
      b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
      b->setFixedSize(kTextUnderIconSize);
      break;
  }
  bar->addWidget(b);
  return b;
}

}  // namespace

QToolButton* AddToolButton(QToolBar* bar, const char* name, const QString& caption,
                           const char* icon, std::function<void()> clicked, TToolButtonLook look,
                           const QString& hint) {
  QToolButton* b = NewToolButton(bar, name, look);
  b->setText(caption);
  b->setIcon(ResourceIcon(icon));
  // An icon-only button has no visible caption, so the caption becomes its accessible name, and
  // its tooltip unless a hint is given.
  if (look == TToolButtonLook::IconOnly) {
    b->setAccessibleName(caption);
    b->setToolTip(hint.isEmpty() ? caption : hint);
  } else if (!hint.isEmpty()) {
    b->setToolTip(hint);
  }
  // With the button as context, the connection ends when the button is destroyed; the moved
  // function lives inside the lambda.
  QObject::connect(b, &QToolButton::clicked, b, [clicked = std::move(clicked)] { clicked(); });
  return b;
}

QToolButton* AddToolButton(QToolBar* bar, const char* name, QAction* action, TToolButtonLook look) {
  QToolButton* b = NewToolButton(bar, name, look);
  b->setDefaultAction(action);
  return b;
}

int TextFieldWidth(const QLineEdit* edit, const QString& sample) {
  // As QLineEdit measures itself: the text, its margins, then the frame the style draws.
  constexpr int kHorizontalMargin = 2;
  const QMargins text = edit->textMargins();
  const QMargins contents = edit->contentsMargins();
  // With all margins zero, a sample 80 px wide gives 80 + 2*2 + 2 = 86 px before the style adds
  // its frame.
  const int inner = edit->fontMetrics().horizontalAdvance(sample) + 2 * kHorizontalMargin +
                    text.left() + text.right() + contents.left() + contents.right() + 2;
  QStyleOptionFrame option;
  option.initFrom(edit);
  // A frameless edit passes a line width of 0, so the style adds no frame width.
  option.lineWidth = edit->hasFrame()
                         ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                         : 0;
  const QSize outer = edit->style()->sizeFromContents(
      QStyle::CT_LineEdit, &option, QSize(inner, edit->sizeHint().height()), edit);
  return outer.width();
}

void FitWidthToText(QLineEdit* edit, const QString& sample) {
  // This sets a minimum, not a fixed width, so the field can still grow with its layout.
  edit->setMinimumWidth(TextFieldWidth(edit, sample));
}

QTableView* NewRowList(const char* name, QWidget* parent) {
  constexpr int kRowHeight = 22;
  auto* view = Named(new QTableView(parent), name);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setShowGrid(true);
  view->setWordWrap(false);
  view->setAlternatingRowColors(true);
  view->verticalHeader()->hide();
  // A fixed section mode with a default size means rows are not measured one by one.
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(kRowHeight);
  view->horizontalHeader()->setHighlightSections(false);
  view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return view;
}

void FindWithDialog(QWidget* parent, QString& last,
                    const std::function<bool(const QString&)>& findNext) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("查找"));
  dialog.setLabelText(QStringLiteral("查找内容："));
  dialog.setTextValue(last);
  dialog.setOkButtonText(QStringLiteral("查找(&F)"));
  dialog.setCancelButtonText(QStringLiteral("取消(&C)"));
  // Cancelling or entering empty text leaves `last` unchanged and searches nothing.
  if (dialog.exec() != QDialog::Accepted) return;
  const QString text = dialog.textValue();
  if (text.isEmpty()) return;
  // `last` is updated before the search, so the next prompt offers this text even when it was not
  // found.
  last = text;
  // A message is shown only when findNext answers false.
  if (!findNext(text)) ShowMeg(0, "没有找到“" + text.toStdString() + "”！");
}

}  // namespace vistrel
