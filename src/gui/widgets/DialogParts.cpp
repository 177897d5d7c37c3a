#include "gui/widgets/DialogParts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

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

}  // namespace vistrel
