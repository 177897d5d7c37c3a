/*
 * Builds one row of publishing controls: a shop list, three radio buttons for how the items go on
 * sale, a list time and a check button. The shop list is refilled each time the panel is shown,
 * and Request turns the current choices into a TPublishRequest.
 */
#include "gui/items/PublishPanel.h"

#include <QDateTime>
#include <QHBoxLayout>

#include "core/dmData.h"
#include "gui/widgets/DialogParts.h"
#include "store/OwnShops.h"

namespace vistrel {

TPublishPanel::TPublishPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("发布到我的店铺"), parent) {
  setObjectName(QStringLiteral("grpPublish"));
  lblShop = new QLabel(QStringLiteral("店铺："), this);
  cboShop = Named(new QComboBox(this), "cboShop");
  cboShop->setMinimumContentsLength(14);
  cboShop->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  lblShop->setBuddy(cboShop);
  cboShop->setAccessibleName(QStringLiteral("店铺"));
  rbNow = Named(new QRadioButton(QStringLiteral("立刻上架"), this), "rbNow");
  rbWarehouse = Named(new QRadioButton(QStringLiteral("放入仓库"), this), "rbWarehouse");
  rbAt = Named(new QRadioButton(QStringLiteral("定时上架"), this), "rbAt");
  rbNow->setChecked(true);
  dteListTime = Named(new QDateTimeEdit(this), "dteListTime");
  dteListTime->setAccessibleName(QStringLiteral("上架时间"));
  dteListTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
  dteListTime->setCalendarPopup(true);
  // The time starts one hour ahead. It can be edited only while "定时上架" is checked, through the
  // toggled connection below.
  dteListTime->setDateTime(QDateTime::currentDateTime().addSecs(3600));
  dteListTime->setEnabled(false);
  connect(rbAt, &QRadioButton::toggled, dteListTime, &QWidget::setEnabled);
  btnCheck = Named(new QPushButton(QStringLiteral("检查"), this), "btnCheck");
  btnCheck->setToolTip(QStringLiteral("按淘宝的限制检查这些宝贝，列出不能发布的宝贝和原因"));
  // The click is only passed on as CheckClicked; the panel runs no check itself.
  connect(btnCheck, &QPushButton::clicked, this, &TPublishPanel::CheckClicked);

  auto* row = new QHBoxLayout(this);
  row->addWidget(lblShop);
  row->addWidget(cboShop);
  row->addSpacing(8);
  row->addWidget(rbNow);
  row->addWidget(rbWarehouse);
  row->addWidget(rbAt);
  row->addWidget(dteListTime);
  row->addStretch(1);
  row->addWidget(btnCheck);
}

void TPublishPanel::showEvent(QShowEvent* event) {
  QGroupBox::showEvent(event);
  // Refilled on every show, so shops authorised meanwhile appear.
  LoadShops();
}

void TPublishPanel::LoadShops() {
  // The choice is kept by nick, which is the item data; the shown text may carry the "已过期" mark.
  const QString chosen = cboShop->currentData().toString();
  cboShop->clear();
  std::vector<TOwnShop> shops;
  if (dmData) ListOwnShops(*dmData, shops);
  const std::string now = ShopClockNow();
  for (const TOwnShop& s : shops) {
    const QString nick = QString::fromStdString(s.nick);
    cboShop->addItem(ShopSessionExpired(s, now) ? nick + QStringLiteral("（已过期）") : nick, nick);
  }
  // If the old shop is gone, the combo keeps the first shop, which became current when it was
  // added to the emptied list.
  if (const int at = cboShop->findData(chosen); at >= 0) cboShop->setCurrentIndex(at);
}

bool TPublishPanel::Request(const std::vector<std::string>& ids, TPublishRequest& request,
                            std::string* error) const {
  // The request is cleared first, so a refusal leaves nothing from an earlier call.
  request = {};
  if (cboShop->currentIndex() < 0) {
    if (error) *error = "没有授权的店铺：请先在“我的店铺”中授权店铺";
    return false;
  }
  request.ShopNick = cboShop->currentData().toString().toStdString();
  request.Ids = ids;
  // Checks run in order, so "定时上架" wins, then "放入仓库", and "立刻上架" is the fallback.
  request.Mode = rbAt->isChecked()          ? TPublishMode::At
                 : rbWarehouse->isChecked() ? TPublishMode::Warehouse
                                            : TPublishMode::Now;
  if (request.Mode == TPublishMode::At)
    request.ListTime =
        dteListTime->dateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:00")).toStdString();
  return true;
}

}  // namespace vistrel
