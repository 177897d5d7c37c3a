#include "gui/widgets/DialogParts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPushButton>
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
  row->addStretch(1);
  for (QPushButton* button : buttons) row->addWidget(button);
  return row;
}

QToolButton* AddToolButton(QToolBar* bar, const char* name, const char* caption, const char* icon) {
  auto* b = Named(new QToolButton(bar), name);
  b->setText(QString::fromUtf8(caption));
  b->setIcon(ResourceIcon(icon));
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bar->addWidget(b);
  return b;
}

void FindWithDialog(QWidget* parent, QString& last,
                    const std::function<bool(const QString&)>& findNext) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("查找"));
  dialog.setLabelText(QStringLiteral("查找内容："));
  dialog.setTextValue(last);
  dialog.setOkButtonText(QStringLiteral("查找(&F)"));
  dialog.setCancelButtonText(QStringLiteral("取消(&C)"));
  if (dialog.exec() != QDialog::Accepted) return;
  const QString text = dialog.textValue();
  if (text.isEmpty()) return;
  last = text;
  if (!findNext(text)) ShowMeg(0, "没有找到“" + text.toStdString() + "”！");
}

}  // namespace vistrel
