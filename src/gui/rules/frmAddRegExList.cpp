/*
 * A modal dialog edits one description rule in two multi-line boxes. A vertical splitter holds the
 * pattern above its replacement, each under a caption. OK accepts only when the pattern box is not
 * empty, and Close rejects; the caller reads the two boxes afterwards. Size and splitter positions
 * are remembered under "frmAddRegExList".
 */
#include "gui/rules/frmAddRegExList.h"

#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/UserDialogs.h"
#include "gui/widgets/DialogParts.h"
#include "gui/widgets/WindowState.h"

namespace vistrel {

namespace {
// The caption and its box share one margin-free widget, so a splitter handle moves them together.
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
  SetUpDialog(this, QStringLiteral("自动替换设置"));
  auto* splitter = Named(new QSplitter(Qt::Vertical, this), "splRegEx");
  splitter->setHandleWidth(6);
  // Neither box can be dragged down to nothing.
  splitter->setChildrenCollapsible(false);
  memRegExStr = Named(new QPlainTextEdit, "memRegExStr");
  memRepStr = Named(new QPlainTextEdit, "memRepStr");
  splitter->addWidget(Captioned(QStringLiteral("原内容"), memRegExStr, splitter));
  splitter->addWidget(Captioned(QStringLiteral("替换内容"), memRepStr, splitter));
  splitter->setSizes({110, 190});

  btnO = Named(new QPushButton(QStringLiteral("确定(&O)"), this), "btnO");
  btnC = Named(new QPushButton(QStringLiteral("关闭(&C)"), this), "btnC");
  connect(btnO, &QPushButton::clicked, this, &TfrmAddRegExList::btnOClick);
  connect(btnC, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(12, 12, 12, 12);
  layout->addWidget(splitter, 1);
  layout->addLayout(ButtonRow({btnO, btnC}));
  resize(460, 380);
  TWindowState::Remember(this, QStringLiteral("frmAddRegExList"), TRemember::SizeAndParts);
}

// Only the pattern is required: an empty replacement is accepted, and whitespace alone counts as a
// pattern.
void TfrmAddRegExList::btnOClick() {
  if (memRegExStr->toPlainText().isEmpty()) {
    ShowMeg(1, "请输入需要替换的原内容！");
    memRegExStr->setFocus();
    return;
  }
  accept();
}

}  // namespace vistrel
