#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "core/Query.h"

namespace vistrel {

// Adds one API key (Tag 0) or changes one (Tag 1): it edits the current row of the key list's
// query, which is already appended or in edit state. A new secret is stored enciphered; the key
// and its secret cannot be changed later.
class TfrmAddAppKey : public QDialog {
  Q_OBJECT
 public:
  TfrmAddAppKey(QWidget* parent, TQuery* cdsData, int tag);

  void btnOClick();
  void btnCClick();

  QLineEdit* dbedtappkey;
  QLineEdit* dbedtnick;
  QLineEdit* dbedtappsecret;
  QSpinBox* RzDBSpinEdit1;
  QCheckBox* RzDBCheckBox1;
  QPushButton* btnO;
  QPushButton* btnC;

  int Tag() const { return FTag; }

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void FormShow();

  TQuery* cdsData;
  int FTag;
};

}  // namespace vistrel
