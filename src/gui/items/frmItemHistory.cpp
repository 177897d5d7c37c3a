/*
 * A modal dialog listing the recorded changes of one item. The constructor builds the list and a
 * centred message label, reads the changes through TItemHistory from dmData, and then shows either
 * the list or the label, depending on whether the model has rows.
 */
#include "gui/items/frmItemHistory.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include "core/dmData.h"
#include "gui/items/ItemHistoryModel.h"
#include "gui/widgets/DialogParts.h"
#include "gui/widgets/WindowState.h"
#include "store/ItemHistory.h"

namespace vistrel {

TfrmItemHistory::TfrmItemHistory(const QString& num_iid, const QString& title, QWidget* parent)
    : QDialog(parent), FModel(new TItemHistoryModel(this)) {
  // The title ends with the item's title. The numeric id appears only in the message shown when
  // reading fails.
  SetUpDialog(this, QStringLiteral("宝贝变动记录 - %1").arg(title));
  lvChanges = NewRowList("lvChanges", this);
  lvChanges->setAccessibleName(QStringLiteral("变动记录"));
  lvChanges->setModel(FModel);
  lvChanges->setColumnWidth(TItemHistoryModel::kTime, 150);
  lvChanges->setColumnWidth(TItemHistoryModel::kField, 90);
  lvChanges->setColumnWidth(TItemHistoryModel::kOld, 200);
  lvChanges->horizontalHeader()->setStretchLastSection(true);
  lblNone = Named(new QLabel(this), "lblNone");
  lblNone->setAccessibleName(QStringLiteral("变动记录说明"));
  lblNone->setAlignment(Qt::AlignCenter);
  lblNone->setWordWrap(true);
  btnClose = Named(new QPushButton(QStringLiteral("关闭"), this), "btnClose");
  btnClose->setDefault(true);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(lvChanges, 1);
  layout->addWidget(lblNone, 1);
  layout->addLayout(ButtonRow({btnClose}));
  resize(680, 360);

  std::vector<TItemChange> changes;
  TItemHistory history(*dmData);
  // A failed read shows the id and the store's reason, and an empty result gets its own message.
  // The model is filled with whatever changes holds in both cases.
  if (!history.HistoryOf(num_iid.toStdString(), changes))
    lblNone->setText(QStringLiteral("读取宝贝（数字ID %1）的变动记录失败：%2")
                         .arg(num_iid, QString::fromStdString(history.LastError())));
  else if (changes.empty())
    lblNone->setText(QStringLiteral("该宝贝没有变动记录"));
  FModel->SetChanges(std::move(changes));
  // Exactly one of the list and the label is visible, chosen by the model's row count. Both use
  // stretch 1, so the visible one fills the dialog.
  lvChanges->setVisible(FModel->rowCount() > 0);
  lblNone->setVisible(FModel->rowCount() == 0);
  TWindowState::Remember(this, QStringLiteral("frmItemHistory"));
}

}  // namespace vistrel
