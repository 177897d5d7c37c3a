/*
 * Builds the "修改下载参数" dialog: a tag field and two picture check boxes in a form above 确定 and 取消,
 * filled from the options it is given. After exec, Options reads the three controls back in the
 * same shape.
 */
#include "gui/download/frmChgDownParam.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "gui/widgets/DialogParts.h"

namespace vistrel {

TfrmChgDownParam::TfrmChgDownParam(const TDownloadTaskOptions& options, QWidget* parent)
    : QDialog(parent) {
  SetUpDialog(this, QStringLiteral("修改下载参数"));
  edtItemTag = Named(new QLineEdit(this), "edtItemTag");
  chkLoadImgB = Named(new QCheckBox(QStringLiteral("下载宝贝描述图片"), this), "chkLoadImgB");
  chkLoadImgA = Named(new QCheckBox(QStringLiteral("下载宝贝图片"), this), "chkLoadImgA");
  btnO = Named(new QPushButton(QStringLiteral("确定(&O)"), this), "btnO");
  btnO->setDefault(true);
  btnC = Named(new QPushButton(QStringLiteral("取消(&C)"), this), "btnC");
  connect(btnO, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnC, &QPushButton::clicked, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setHorizontalSpacing(8);
  form->setVerticalSpacing(8);
  form->addRow(QStringLiteral("宝贝标识："), edtItemTag);
  form->addRow(QString(), chkLoadImgB);
  form->addRow(QString(), chkLoadImgA);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(form);
  layout->addSpacing(8);
  layout->addLayout(ButtonRow({btnO, btnC}));
  edtItemTag->setMinimumWidth(200);
  // The size is fixed to what the laid-out controls ask for, so it must come after the tag field's
  // minimum width is set.
  setFixedSize(sizeHint());

  edtItemTag->setText(QString::fromStdString(options.ItemTag));
  chkLoadImgA->setChecked(options.IsLoadImgA);
  chkLoadImgB->setChecked(options.IsLoadImgB);
}

TDownloadTaskOptions TfrmChgDownParam::Options() const {
  // The braces fill TDownloadTaskOptions by position, so their order must follow its members: the
  // tag, then the item pictures (A), then the description pictures (B), as the constructor reads
  // them.
  return {edtItemTag->text().toStdString(), chkLoadImgA->isChecked(), chkLoadImgB->isChecked()};
}

}  // namespace vistrel
