/*
 * Dialog that adds one API key or changes an existing one. The fields are filled from the row and
 * stored secret it is given. On show, FormShow locks the key and secret unless the dialog is
 * adding. On OK, btnOClick checks the fields, refuses a key already taken when adding, and stores
 * through AddAppKey or ChangeAppKey. It updates FRow and accepts only when storing succeeds, so
 * Row() reflects what was written.
 */
#include "gui/keys/frmAddAppKey.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "core/UserDialogs.h"
#include "core/dmData.h"
#include "gui/widgets/DialogParts.h"

namespace vistrel {

TfrmAddAppKey::TfrmAddAppKey(QWidget* parent, const TAppKeyRow& row, int tag,
                             const std::string& storedSecret)
    : QDialog(parent), FRow(row), FTag(tag) {
  SetUpDialog(this, QStringLiteral("淘宝接口信息"));

  dbedtappkey = Named(new QLineEdit(this), "dbedtappkey");
  dbedtnick = Named(new QLineEdit(this), "dbedtnick");
  dbedtappsecret = Named(new QLineEdit(this), "dbedtappsecret");
  // The secret is always masked, including a stored one shown when changing a key.
  dbedtappsecret->setEchoMode(QLineEdit::Password);
  RzDBSpinEdit1 = Named(new QSpinBox(this), "RzDBSpinEdit1");
  // Priority is limited to 0 through 100.
  RzDBSpinEdit1->setRange(0, 100);
  RzDBCheckBox1 = Named(new QCheckBox(QStringLiteral("是否可用"), this), "RzDBCheckBox1");
  btnO = Named(new QPushButton(QStringLiteral("确定(&O)"), this), "btnO");
  btnO->setDefault(true);
  btnC = Named(new QPushButton(QStringLiteral("取消(&C)"), this), "btnC");
  connect(btnO, &QPushButton::clicked, this, &TfrmAddAppKey::btnOClick);
  connect(btnC, &QPushButton::clicked, this, &TfrmAddAppKey::btnCClick);

  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setHorizontalSpacing(8);
  form->setVerticalSpacing(8);
  form->addRow(QStringLiteral("接口ID："), dbedtappkey);
  form->addRow(QStringLiteral("旺旺帐号："), dbedtnick);
  form->addRow(QStringLiteral("接口密钥："), dbedtappsecret);
  form->addRow(QStringLiteral("使用优先级："), RzDBSpinEdit1);
  form->addRow(QString(), RzDBCheckBox1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(16, 16, 16, 12);
  layout->addLayout(form);
  layout->addSpacing(8);
  layout->addLayout(ButtonRow({btnO, btnC}));
  dbedtappkey->setMinimumWidth(240);
  // The dialog cannot be resized; it keeps the size its layout asks for.
  setFixedSize(sizeHint());

  dbedtappkey->setText(QString::fromStdString(FRow.appkey));
  dbedtnick->setText(QString::fromStdString(FRow.nick));
  dbedtappsecret->setText(QString::fromStdString(storedSecret));
  RzDBSpinEdit1->setValue(FRow.Priority);
  RzDBCheckBox1->setChecked(FRow.IsOk);
}

void TfrmAddAppKey::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmAddAppKey::FormShow() {
  // Any tag other than 0 means changing a key; then only the nickname, priority and enabled state
  // can be typed, and focus starts on the nickname.
  bool adding = FTag == 0;
  dbedtappkey->setReadOnly(!adding);
  dbedtappsecret->setReadOnly(!adding);
  (adding ? dbedtappkey : dbedtnick)->setFocus();
}

void TfrmAddAppKey::btnOClick() {
  std::string secret = dbedtappsecret->text().toStdString();
  TAppKeyRow row = FRow;
  row.appkey = dbedtappkey->text().toStdString();
  row.nick = dbedtnick->text().toStdString();
  row.Priority = RzDBSpinEdit1->value();
  row.IsOk = RzDBCheckBox1->isChecked();
  TAppKeyInput input = CheckAppKeyFields(row.appkey, secret);
  // A stored key keeps the identifier it has, whatever its form.
  if (FTag != 0 && input == TAppKeyInput::BadAppKey) input = TAppKeyInput::Complete;
  // Each failure names its field and puts focus there; the dialog stays open.
  switch (input) {
    case TAppKeyInput::NoAppKey:
    case TAppKeyInput::BadAppKey:
      ShowMeg(1, CheckAppKeyInput(row.appkey, secret));
      dbedtappkey->setFocus();
      return;
    case TAppKeyInput::NoAppSecret:
      ShowMeg(1, CheckAppKeyInput(row.appkey, secret));
      dbedtappsecret->setFocus();
      return;
    case TAppKeyInput::Complete:
      break;
  }
  // Only a new key is checked against the keys already stored.
  if (FTag == 0) {
    if (std::string taken = AppKeyTakenWarning(*dmData, row.appkey); !taken.empty()) {
      ShowMeg(1, taken);
      dbedtappkey->setFocus();
      return;
    }
  }
  std::string error;
  // Only adding passes the typed secret; changing stores the row alone, so the secret stays as
  // stored.
  bool stored =
      FTag == 0 ? AddAppKey(*dmData, row, secret, &error) : ChangeAppKey(*dmData, row, &error);
  if (!stored) {
    // The dialog stays open so nothing typed is lost.
    ShowMeg(2, error);
    return;
  }
  // FRow changes only after a successful store, so a failed or cancelled dialog leaves Row() as it
  // was given.
  FRow = row;
  accept();
}

void TfrmAddAppKey::btnCClick() { reject(); }

}  // namespace vistrel
