#pragma once
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <string>

#include "api/AppKeyTable.h"

namespace vistrel {

// Adds one API key (Tag 0) or changes one (Tag 1), storing it through the key table's functions
// when accepted; nothing is stored otherwise. A new secret is stored enciphered; the key and its
// secret cannot be changed later.
class TfrmAddAppKey : public QDialog {
  Q_OBJECT
 public:
  // `row` holds the values shown at first; when changing, `storedSecret` is the enciphered
  // secret, shown masked.
  TfrmAddAppKey(QWidget* parent, const TAppKeyRow& row, int tag,
                const std::string& storedSecret = {});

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
  // The key as stored once the dialog was accepted (a new key's apiId included).
  const TAppKeyRow& Row() const { return FRow; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormShow();

  TAppKeyRow FRow;
  int FTag;
};

}  // namespace vistrel
