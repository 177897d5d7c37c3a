#pragma once
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace vistrel {

// One title rule: a pattern and its replacement in one-line fields.
class TfrmAddRegExTitleKey : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAddRegExTitleKey(QWidget* parent = nullptr);

  void btnOClick();

  QLineEdit* edtRegExStr;
  QLineEdit* edtRepStr;
  QPushButton* btnO;
  QPushButton* btnC;
};

}  // namespace vistrel
