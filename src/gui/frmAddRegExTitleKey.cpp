/*
 * A compact single-line form of the find-and-replace dialog: two line edits in a form layout and
 * two buttons below them. OK is the default button, so Enter submits, but it accepts only when the
 * text to find is not empty. Close rejects, and the dialog's size is fixed to what its layout asks
 * for.
 */
#include "gui/frmAddRegExTitleKey.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/UserDialogs.h"

namespace vistrel {

TfrmAddRegExTitleKey::TfrmAddRegExTitleKey(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("自动替换设置"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  edtRegExStr = new QLineEdit(this);
  edtRegExStr->setObjectName(QStringLiteral("edtRegExStr"));
  edtRepStr = new QLineEdit(this);
  edtRepStr->setObjectName(QStringLiteral("edtRepStr"));
  edtRegExStr->setMinimumWidth(280);
  btnO = new QPushButton(QStringLiteral("确定(&O)"), this);
  btnO->setObjectName(QStringLiteral("btnO"));
  btnO->setDefault(true);
  btnC = new QPushButton(QStringLiteral("关闭(&C)"), this);
  btnC->setObjectName(QStringLiteral("btnC"));
  connect(btnO, &QPushButton::clicked, this, &TfrmAddRegExTitleKey::btnOClick);
  connect(btnC, &QPushButton::clicked, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->setVerticalSpacing(8);
  form->addRow(QStringLiteral("原内容："), edtRegExStr);
  form->addRow(QStringLiteral("新内容："), edtRepStr);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnO);
  buttons->addWidget(btnC);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(form);
  layout->addSpacing(6);
  layout->addLayout(buttons);
  // The size is fixed only after every row exists, so the dialog cannot be resized; the 280-pixel
  // minimum width of the find field sets how wide it is.
  setFixedSize(sizeHint());
}

void TfrmAddRegExTitleKey::btnOClick() {
  // Same rule as the multi-line dialog: the replacement may be empty, the text to find may not.
  if (edtRegExStr->text().isEmpty()) {
    ShowMeg(1, "请输入需要替换的原内容！");
    edtRegExStr->setFocus();
    return;
  }
  accept();
}

}  // namespace vistrel
