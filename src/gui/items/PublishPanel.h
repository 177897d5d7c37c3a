#pragma once
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <vector>

#include "publish/PublishRun.h"

namespace vistrel {

// The export window's "发布到我的店铺" choices: the own shop, how the items go on sale (立刻上架,
// 放入仓库, 定时上架 at the time set) and the 检查 button. It reads the shops; the window runs.
class TPublishPanel : public QGroupBox {
  Q_OBJECT
 public:
  explicit TPublishPanel(QWidget* parent = nullptr);

  // Re-reads the own shops, keeping the one chosen where it is still there; an expired shop is
  // listed with "（已过期）".
  void LoadShops();
  // The request the controls make for `ids`; false, with the reason, when no shop is chosen.
  bool Request(const std::vector<std::string>& ids, TPublishRequest& request,
               std::string* error) const;

  QLabel* lblShop;
  QComboBox* cboShop;
  QRadioButton *rbNow, *rbWarehouse, *rbAt;
  QDateTimeEdit* dteListTime;
  QPushButton* btnCheck;

 Q_SIGNALS:
  void CheckClicked();

 protected:
  // Shops authorized meanwhile (in 我的店铺 or the command line) are offered when it shows.
  void showEvent(QShowEvent* event) override;
};

}  // namespace vistrel
