/*
 * A modal dialog edits one title rule, a pattern and its replacement, in single-line fields. OK is
 * the default button, so Enter runs the same empty-pattern check before accepting; Close rejects.
 */
#include "gui/rules/frmAddRegExTitleKey.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "core/UserDialogs.h"
#include "gui/widgets/DialogParts.h"

namespace vistrel {

TfrmAddRegExTitleKey::TfrmAddRegExTitleKey(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, QStringLiteral("自动替换设置"));
  edtRegExStr = Named(new QLineEdit(this), "edtRegExStr");
  edtRepStr = Named(new QLineEdit(this), "edtRepStr");
  edtRegExStr->setMinimumWidth(280);
  btnO = Named(new QPushButton(QStringLiteral("确定(&O)"), this), "btnO");
  btnO->setDefault(true);
  btnC = Named(new QPushButton(QStringLiteral("关闭(&C)"), this), "btnC");
  connect(btnO, &QPushButton::clicked, this, &TfrmAddRegExTitleKey::btnOClick);
  connect(btnC, &QPushButton::clicked, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->setVerticalSpacing(8);
  form->addRow(QStringLiteral("原内容："), edtRegExStr);
  form->addRow(QStringLiteral("新内容："), edtRepStr);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(form);
  layout->addSpacing(6);
  layout->addLayout(ButtonRow({btnO, btnC}));
  // Fixed to the laid-out size hint, so the dialog cannot be resized.
  setFixedSize(sizeHint());
}

// An empty replacement passes; only an empty pattern is refused, and focus returns to it.
void TfrmAddRegExTitleKey::btnOClick() {
  if (edtRegExStr->text().isEmpty()) {
    ShowMeg(1, "请输入需要替换的原内容！");
    edtRegExStr->setFocus();
    return;
  }
  accept();
}

}  // namespace vistrel
