#pragma once
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vistrel {

// One description rule: the pattern above its replacement, both as typed, line breaks
// included.
class TfrmAddRegExList : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAddRegExList(QWidget* parent = nullptr);

  void btnOClick();

  QPlainTextEdit* memRegExStr;
  QPlainTextEdit* memRepStr;
  QPushButton* btnO;
  QPushButton* btnC;
};

}  // namespace vistrel
