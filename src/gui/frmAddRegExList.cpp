/*
 * A modal dialog that asks for a text to find and a text to replace it with. Each text sits in a
 * multi-line box under a caption, and the two boxes are stacked in a vertical splitter. OK closes
 * the dialog with accept only when the text to find is not empty. Close rejects it without
 * checking anything.
 */
#include "gui/frmAddRegExList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/UserDialogs.h"

namespace vistrel {

namespace {
// Puts a caption label above box in a widget with no margins, so one splitter pane holds both;
// adding box to the layout reparents it to the new widget.
QWidget* Captioned(const QString& caption, QWidget* box, QWidget* parent) {
  auto* w = new QWidget(parent);
  auto* l = new QVBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(3);
  l->addWidget(new QLabel(caption, w));
  l->addWidget(box);
  return w;
}
}  // namespace

TfrmAddRegExList::TfrmAddRegExList(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("自动替换设置"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* splitter = new QSplitter(Qt::Vertical, this);
  splitter->setObjectName(QStringLiteral("splRegEx"));
  splitter->setHandleWidth(6);
  splitter->setChildrenCollapsible(false);
  memRegExStr = new QPlainTextEdit;
  memRegExStr->setObjectName(QStringLiteral("memRegExStr"));
  memRepStr = new QPlainTextEdit;
  memRepStr->setObjectName(QStringLiteral("memRepStr"));
  splitter->addWidget(Captioned(QStringLiteral("原内容"), memRegExStr, splitter));
  splitter->addWidget(Captioned(QStringLiteral("替换内容"), memRepStr, splitter));
  // Sets the starting pane heights in pixels, giving the replacement box the larger share; because
  // children are not collapsible, neither pane can be dragged down to nothing.
  splitter->setSizes({110, 190});

  btnO = new QPushButton(QStringLiteral("确定(&O)"), this);
  btnO->setObjectName(QStringLiteral("btnO"));
  btnC = new QPushButton(QStringLiteral("关闭(&C)"), this);
  btnC->setObjectName(QStringLiteral("btnC"));
  connect(btnO, &QPushButton::clicked, this, &TfrmAddRegExList::btnOClick);
  connect(btnC, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnO);
  buttons->addWidget(btnC);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(splitter, 1);
  layout->addLayout(buttons);
  resize(460, 380);
}

void TfrmAddRegExList::btnOClick() {
  // An empty replacement is allowed; only an empty text to find is refused, with a message and
  // focus sent back to that box.
  if (memRegExStr->toPlainText().isEmpty()) {
    ShowMeg(1, "请输入需要替换的原内容！");
    memRegExStr->setFocus();
    return;
  }
  accept();
}

}  // namespace vistrel
