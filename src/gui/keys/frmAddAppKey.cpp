#include "gui/keys/frmAddAppKey.h"

#include <QFormLayout>
#include <QVBoxLayout>

#include "core/CommonFuncs.h"
#include "core/SecretCipher.h"
#include "core/UserDialogs.h"
#include "gui/widgets/DialogParts.h"

namespace vistrel {

TfrmAddAppKey::TfrmAddAppKey(QWidget* parent, TQuery* data, int tag)
    : QDialog(parent), cdsData(data), FTag(tag) {
  SetUpDialog(this, QStringLiteral("淘宝接口信息"));

  dbedtappkey = Named(new QLineEdit(this), "dbedtappkey");
  dbedtnick = Named(new QLineEdit(this), "dbedtnick");
  dbedtappsecret = Named(new QLineEdit(this), "dbedtappsecret");
  dbedtappsecret->setEchoMode(QLineEdit::Password);
  RzDBSpinEdit1 = Named(new QSpinBox(this), "RzDBSpinEdit1");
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
  setFixedSize(sizeHint());
}

void TfrmAddAppKey::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmAddAppKey::FormShow() {
  bool adding = FTag == 0;
  dbedtappkey->setReadOnly(!adding);
  dbedtappsecret->setReadOnly(!adding);
  if (!cdsData || cdsData->GetState() == TQuery::State::Browse) return;
  auto text = [this](const char* field) {
    return QString::fromStdString(cdsData->FieldByName(field).AsString());
  };
  dbedtappkey->setText(text("appkey"));
  dbedtnick->setText(text("nick"));
  dbedtappsecret->setText(text("appsecret"));
  RzDBSpinEdit1->setValue(static_cast<int>(cdsData->FieldByName("Priority").AsInt64()));
  RzDBCheckBox1->setChecked(cdsData->FieldByName("IsOk").AsBool());
  (adding ? dbedtappkey : dbedtnick)->setFocus();
}

void TfrmAddAppKey::btnOClick() {
  if (TrimStr(dbedtappkey->text().toStdString()).empty()) {
    ShowMeg(1, "请输入接口ID！");
    dbedtappkey->setFocus();
    return;
  }
  if (TrimStr(dbedtappsecret->text().toStdString()).empty()) {
    ShowMeg(1, "请输入淘宝密钥！");
    dbedtappsecret->setFocus();
    return;
  }
  if (!cdsData || cdsData->GetState() == TQuery::State::Browse) return;
  try {
    cdsData->SetField("nick", dbedtnick->text().toStdString());
    cdsData->SetField("Priority", RzDBSpinEdit1->value());
    cdsData->SetField("IsOk", RzDBCheckBox1->isChecked());
    if (FTag == 0) {
      cdsData->SetField("appkey", dbedtappkey->text().toStdString());
      // The table only ever holds the enciphered secret, taken as typed.
      std::string cipher = EncryptStrHex(dbedtappsecret->text().toStdString());
      if (cipher.empty()) {
        ShowMeg(2, "接口密钥加密失败，请检查 vistrel.conf 中的 DesKey！");
        return;
      }
      cdsData->SetField("appsecret", cipher);
    }
    cdsData->Post();
  } catch (const std::exception& e) {
    // The row stays in edit so nothing typed is lost.
    ShowMeg(2, e.what());
    return;
  }
  accept();
}

void TfrmAddAppKey::btnCClick() { reject(); }

void TfrmAddAppKey::done(int result) {
  // However the dialog ends, a row it did not store is given up.
  if (cdsData && cdsData->GetState() != TQuery::State::Browse) cdsData->Cancel();
  QDialog::done(result);
}

}  // namespace vistrel
