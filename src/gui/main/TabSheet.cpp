#include "gui/main/TabSheet.h"

namespace vistrel {

TTabSheet::TTabSheet(QWidget* form, QWidget* parent) : QWidget(parent), FForm(form) {
  if (!form) return;
  form->setParent(this, Qt::Widget);
  form->setGeometry(rect());
}

TTabSheet::~TTabSheet() {
  if (!FForm) return;
  // Whoever watches the window hears of its end before the sheet is half gone.
  QWidget* form = FForm;
  FForm.clear();
  disconnect(form, nullptr, this, nullptr);
  delete form;
}

void TTabSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (FForm) FForm->setGeometry(rect());
}

}  // namespace vistrel
