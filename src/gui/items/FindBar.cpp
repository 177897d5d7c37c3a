/*
 * Builds the find bar's three rows (find, replace and go-to-line) and connects their buttons,
 * Return keys and Esc to the editor's find, replace and go-to calls. Open picks which rows show
 * for a mode and fills the search text or line number from the editor. Each find or replace reads
 * the three option boxes afresh and reports a miss or a count in the result label, which empties
 * whenever the search text changes. The bar starts hidden, and hiding it gives focus back to the
 * editor.
 */
#include "gui/items/FindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "gui/items/SourceEditor.h"

namespace vistrel {

namespace {

// Makes a margin-less row widget and returns its horizontal layout through the reference, so the
// constructor can fill the row after creating it.
QWidget* Row(QWidget* parent, QHBoxLayout*& layout) {
  auto* row = new QWidget(parent);
  layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  return row;
}

// The buddy ties the label to its field, and the shared minimum width keeps the fields of the
// three rows starting near the same place.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  label->setMinimumWidth(48);
  return label;
}

// Auto-default is off, so the button does not become a default button that takes Return presses
// meant for the line edits.
QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TFindBar::TFindBar(TSourceEditor* editor, QWidget* parent) : QWidget(parent), FEditor(editor) {
  setObjectName(QStringLiteral("FindBar"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 3, 4, 3);
  layout->setSpacing(3);

  QHBoxLayout* find = nullptr;
  FFindRow = Row(this, find);
  edtFind = new QLineEdit(FFindRow);
  edtFind->setObjectName(QStringLiteral("edtFind"));
  edtFind->setClearButtonEnabled(true);
  btnPrevious = Button(QStringLiteral("上一个"), "btnPrevious", FFindRow);
  btnNext = Button(QStringLiteral("下一个"), "btnNext", FFindRow);
  chkCase = new QCheckBox(QStringLiteral("区分大小写"), FFindRow);
  chkWord = new QCheckBox(QStringLiteral("全字匹配"), FFindRow);
  chkRegEx = new QCheckBox(QStringLiteral("正则表达式"), FFindRow);
  lblResult = new QLabel(FFindRow);
  lblResult->setObjectName(QStringLiteral("lblResult"));
  btnClose = new QToolButton(FFindRow);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setText(QStringLiteral("×"));
  btnClose->setAutoRaise(true);
  btnClose->setAccessibleName(QStringLiteral("关闭查找栏"));
  btnClose->setToolTip(QStringLiteral("关闭查找栏 (Esc)"));
  find->addWidget(BuddyLabel(QStringLiteral("查找:"), edtFind, FFindRow));
  find->addWidget(edtFind, 1);
  for (QWidget* w : {static_cast<QWidget*>(btnPrevious), static_cast<QWidget*>(btnNext),
                     static_cast<QWidget*>(chkCase), static_cast<QWidget*>(chkWord),
                     static_cast<QWidget*>(chkRegEx), static_cast<QWidget*>(lblResult)})
    find->addWidget(w);
  find->addStretch();
  find->addWidget(btnClose);

  QHBoxLayout* replace = nullptr;
  FReplaceRow = Row(this, replace);
  edtReplace = new QLineEdit(FReplaceRow);
  edtReplace->setObjectName(QStringLiteral("edtReplace"));
  btnReplace = Button(QStringLiteral("替换"), "btnReplace", FReplaceRow);
  btnReplaceAll = Button(QStringLiteral("全部替换"), "btnReplaceAll", FReplaceRow);
  replace->addWidget(BuddyLabel(QStringLiteral("替换为:"), edtReplace, FReplaceRow));
  replace->addWidget(edtReplace, 1);
  replace->addWidget(btnReplace);
  replace->addWidget(btnReplaceAll);
  replace->addStretch();

  QHBoxLayout* line = nullptr;
  FLineRow = Row(this, line);
  edtLine = new QSpinBox(FLineRow);
  edtLine->setObjectName(QStringLiteral("edtLine"));
  edtLine->setMinimumWidth(90);
  btnGoTo = Button(QStringLiteral("转到"), "btnGoTo", FLineRow);
  line->addWidget(BuddyLabel(QStringLiteral("转到行:"), edtLine, FLineRow));
  line->addWidget(edtLine);
  line->addWidget(btnGoTo);
  line->addStretch();

  layout->addWidget(FFindRow);
  layout->addWidget(FReplaceRow);
  layout->addWidget(FLineRow);

  connect(edtFind, &QLineEdit::returnPressed, this, &TFindBar::FindNext);
  connect(btnNext, &QPushButton::clicked, this, &TFindBar::FindNext);
  connect(btnPrevious, &QPushButton::clicked, this, &TFindBar::FindPrevious);
  connect(edtReplace, &QLineEdit::returnPressed, this, &TFindBar::ReplaceNext);
  connect(btnReplace, &QPushButton::clicked, this, &TFindBar::ReplaceNext);
  connect(btnReplaceAll, &QPushButton::clicked, this, &TFindBar::ReplaceAll);
  connect(btnGoTo, &QPushButton::clicked, this, &TFindBar::GoToLine);
  // Only while the spin box has focus: editingFinished also fires when focus leaves it, and that
  // alone should not move the editor's cursor.
  connect(edtLine, &QSpinBox::editingFinished, this, [this] {
    if (edtLine->hasFocus()) GoToLine();
  });
  connect(btnClose, &QToolButton::clicked, this, [this] {
    hide();
    FEditor->setFocus();
  });
  // A previous result message is stale once the search text changes.
  connect(edtFind, &QLineEdit::textChanged, lblResult, &QLabel::clear);
  hide();
}

void TFindBar::Open(TMode mode) {
  FMode = mode;
  FFindRow->setVisible(mode != TMode::GoToLine);
  FReplaceRow->setVisible(mode == TMode::Replace);
  FLineRow->setVisible(mode == TMode::GoToLine);
  lblResult->clear();
  show();
  if (mode == TMode::GoToLine) {
    int line = 0, index = 0;
    FEditor->getCursorPosition(&line, &index);
    // Lines are zero-based here: a 10-line document gives the range 0 to 9, and the max keeps the
    // top at 0 when the editor reports no lines.
    edtLine->setRange(0, std::max(0, FEditor->lines() - 1));
    edtLine->setValue(line);
    edtLine->setFocus();
    edtLine->selectAll();
    return;
  }
  QString selected = FEditor->selectedText();
  // A multi-line selection is not taken into the one-line edit; the previous search text then
  // stays.
  if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n'))) edtFind->setText(selected);
  edtFind->setFocus();
  edtFind->selectAll();
}

void TFindBar::ShowResult(const QString& text, bool failed) {
  lblResult->setText(text);
  // An empty style sheet puts the label back to its normal colour after a failure.
  lblResult->setStyleSheet(failed ? QStringLiteral("color:#b91c1c") : QString());
}

void TFindBar::Find(bool forward) {
  // An empty search does nothing and leaves the last result message in place.
  if (edtFind->text().isEmpty()) return;
  TFindOptions options{chkCase->isChecked(), chkWord->isChecked(), chkRegEx->isChecked()};
  if (FEditor->Find(edtFind->text(), options, forward))
    ShowResult(QString(), false);
  else
    ShowResult(QStringLiteral("找不到“%1”").arg(edtFind->text()), true);
}

void TFindBar::FindNext() { Find(true); }
void TFindBar::FindPrevious() { Find(false); }

void TFindBar::ReplaceNext() {
  if (edtFind->text().isEmpty()) return;
  TFindOptions options{chkCase->isChecked(), chkWord->isChecked(), chkRegEx->isChecked()};
  if (!FEditor->ReplaceNext(edtFind->text(), edtReplace->text(), options))
    ShowResult(QStringLiteral("找不到“%1”").arg(edtFind->text()), true);
  else
    ShowResult(QString(), false);
}

void TFindBar::ReplaceAll() {
  if (edtFind->text().isEmpty()) return;
  TFindOptions options{chkCase->isChecked(), chkWord->isChecked(), chkRegEx->isChecked()};
  int count = FEditor->ReplaceAll(edtFind->text(), edtReplace->text(), options);
  // Zero replacements is shown in the failure colour, e.g. "已替换 0 处".
  ShowResult(QStringLiteral("已替换 %1 处").arg(count), count == 0);
}

// The value goes to the editor in the same zero-based numbering that Open filled it from.
void TFindBar::GoToLine() { FEditor->GoToLine(edtLine->value()); }

// Esc does what the close button does; all other keys go on to the base widget.
void TFindBar::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    hide();
    FEditor->setFocus();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace vistrel
