// Draws the desktop program's windows with sample data into PNG files, for the documentation.
// Usage: vistrel-screenshots OUTPUT_FOLDER   (run under Xvfb: scripts/screenshots.sh)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "GuiTestSupport.h"
#include "core/InstallConfig.h"
#include "core/Query.h"
#include "core/SecretCipher.h"
#include "core/dmData.h"
#include "filter/FilerDescCls.h"
#include "gui/download/DownloadTaskFilter.h"
#include "gui/download/DownloadTaskModel.h"
#include "gui/download/frmAddLoad.h"
#include "gui/download/frmChgDownParam.h"
#include "gui/download/frmItemLoad.h"
#include "gui/keys/frmAddAppKey.h"
#include "gui/keys/frmSetAppKey.h"
#include "gui/main/frmMain.h"
#include "gui/main/frmSplash.h"
#include "gui/rules/frmSetSys.h"
#include "gui/widgets/Appearance.h"
#include "support/MarketSim.h"

using namespace vistrel;

namespace {

QString gOut;

// Lets the event loop run for `ms`: animations step and layouts settle.
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Lets the event loop run until `done` answers true or `ms` have passed.
void SettleUntil(const std::function<bool()>& done, int ms) {
  QEventLoop loop;
  QElapsedTimer clock;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (done() || clock.elapsed() > ms) loop.quit();
  });
  clock.start();
  tick.start(50);
  if (!done()) loop.exec();
}

void Save(QWidget* w, const char* name) {
  Settle(0);
  QString file = QDir(gOut).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
  if (!w->grab().save(file))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
  else
    std::printf("%s\n", qPrintable(file));
}

void AddSampleKeys() {
  TQuery q(dmData->conData);
  q.SetSql(
      "insert into tAppKeyInfo(nick, appkey, appsecret, LastDate, UseCount, ErrCount, IsOk, "
      "Priority) values(:nick, :appkey, :secret, :day, :uses, :errors, :ok, :priority)");
  struct {
    const char *nick, *appkey, *day;
    int uses, errors, ok, priority;
  } rows[] = {{"绿野小铺", "21345678", "2024-05-20", 1260, 2, 1, 80},
              {"青山数码", "21456789", "2024-05-20", 4988, 6, 0, 50},
              {"晨光家居", "21567890", "2024-05-19", 37, 0, 1, 10}};
  for (const auto& r : rows) {
    q.SetParam("nick", r.nick);
    q.SetParam("appkey", r.appkey);
    q.SetParam("secret", EncryptStrHex("sample-secret"));
    q.SetParam("day", r.day);
    q.SetParam("uses", r.uses);
    q.SetParam("errors", r.errors);
    q.SetParam("ok", r.ok);
    q.SetParam("priority", r.priority);
    q.ExecSql();
  }
}

void WriteSampleRules() {
  TFilerDescCls f;
  f.InitData();
  tFilerOptions o = f.FilerOption();
  o.Exclude(foDelItemLink);
  o.Include(foAdjustPrice);
  o.Include(foRegExTitleKey);
  o.Include(foBeginAddDesc);
  f.SetFilerOption(o);
  f.MyRegExList() = {
      {"联系电话[:：]\\s*\\d+", ""}, {"<img[^>]*logo[^>]*>", ""}, {"包邮", "满99元包邮"}};
  f.RegExTitleKey = {{"特价", "新品"}, {"\\s+", " "}};
  f.AdjustPriceType = 1;
  f.AdjustPriceRate = TCurrency::FromDouble(15);
  f.ChgCount = 100;
  f.BeginTitleAdd = "【正品】";
  f.BeginAddDesc = "<p style=\"color:#059669\">本店所有宝贝均为正品，七天无理由退换。</p>";
  f.SaveData(TFilerDescCls::FilerFile());
}

// The download windows over the marketplace stand-in: the pick window reading a shop's pages,
// the download window while five workers run, and idle afterwards with two failed tasks.
void DrawDownloadWindows(TfrmMain& main) {
  test::TMarketSimOptions o;
  o.ItemsPerShop = 48;
  o.PicturesPerItem = 2;
  o.DescKb = 2;
  o.LatencyMs = 120;
  o.ExtraArgs = {"--large-every", "0"};
  test::TMarketSim sim(o);
  const test::TMarketSim::Shop shop = sim.Catalogue().at(0);
  InstallConfig().Set("ApiUrl", sim.RestUrl());
  InstallConfig().Set("ShopSearchUrl", sim.ShopSearchUrlPattern());
  TQuery q(dmData->conData);
  q.SetSql(
      "insert into tAppKeyInfo(nick, appkey, appsecret, LastDate, UseCount, ErrCount, IsOk, "
      "Priority) values('沙箱', :appkey, :secret, '2024-05-20', 0, 0, 1, 100)");
  q.SetParam("appkey", test::TMarketSim::DefaultAppKey());
  q.SetParam("secret", EncryptStrHex(test::TMarketSim::DefaultAppSecret()));
  q.ExecSql();
  q.SetSql("update tAppKeyInfo set IsOk=0 where appkey<>:appkey");
  q.SetParam("appkey", test::TMarketSim::DefaultAppKey());
  q.ExecSql();
  for (int i : {9, 30})
    sim.Control(R"({"fault":{"path":"/router/rest","item":")" + shop.ItemIds[i] +
                R"(","error_code":15}})");

  main.resize(1180, 800);
  main.actItemLoad->trigger();
  auto* w = qobject_cast<TfrmItemLoad*>(main.frmItemLoad.data());
  w->edtItemTag->setText(QStringLiteral("20240520"));
  w->edtNick->setText(QString::fromStdString(shop.Nick));
  w->btnNick->click();
  QPointer<TfrmAddLoad> pick = w->AddLoad();
  SettleUntil([&] { return pick && pick->isVisible() && pick->Rows().size() >= 20; }, 30000);
  Settle(150);
  Save(pick, "download-pick");
  SettleUntil([&] { return pick && pick->FStop; }, 30000);
  pick->btnPost->click();
  SettleUntil([&] { return !pick; }, 5000);

  w->edtThrCount->setValue(5);
  w->btnStart->click();
  SettleUntil([&] { return w->Session().Counts().Loaded >= 16; }, 120000);
  Settle(250);
  Save(&main, "download-running");
  SettleUntil([&] { return w->FStop; }, 180000);
  for (int r = 0; r < w->TaskFilter()->rowCount(); ++r) {
    QModelIndex id = w->TaskFilter()->index(r, TDownloadTaskModel::kNum_iid);
    if (w->TaskFilter()->index(r, TDownloadTaskModel::kGetSt).data().toString() ==
        QStringLiteral("下载错误"))
      w->TaskFilter()->setData(id, Qt::Checked, Qt::CheckStateRole);
  }
  Settle(250);
  Save(&main, "download-idle");

  TfrmChgDownParam options(&main);
  options.edtItemTag->setText(QStringLiteral("20240520"));
  options.chkLoadImgA->setChecked(true);
  options.chkLoadImgB->setChecked(false);
  options.show();
  Settle(150);
  Save(&options, "download-options");
  options.reject();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: vistrel-screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  gOut = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(gOut);
  test::TGuiFixture fixture;
  UseCjkFont();
  ApplyTheme(QStringLiteral("Emerald Light Slate"));

  {
    TfrmSplash splash;
    splash.show();
    splash.lblMeg->setText(QStringLiteral("正在读取系统设置..."));
    Settle(800);
    Save(&splash, "splash");
  }

  AddSampleKeys();
  TfrmMain main;
  main.show();
  MyComm->Wlog("获取淘宝接口密钥成功！[21345678]");
  MyComm->Wlog("程序启动完成，欢迎使用！");
  main.actSetAppKey->trigger();
  main.frmSetAppKey->grdAppKeyInfo->SelectSourceRow(0);
  Settle(300);
  Save(&main, "main");

  {
    TfrmAddAppKey add(&main, NewAppKeyRow(), 0);
    add.show();
    add.dbedtappkey->setText(QStringLiteral("21678901"));
    add.dbedtnick->setText(QStringLiteral("晨光家居"));
    add.dbedtappsecret->setText(QStringLiteral("0123456789abcdef"));
    add.RzDBSpinEdit1->setValue(20);
    add.RzDBCheckBox1->setChecked(true);
    Settle(200);
    Save(&add, "appkey-dialog");
    add.reject();
  }

  WriteSampleRules();
  {
    TfrmSetSys setSys(&main);
    setSys.show();
    const char* names[] = {"setsys-export", "setsys-replace-a", "setsys-replace-b",
                           "setsys-replace-c"};
    for (int i = 0; i < setSys.pcSetSys->count(); ++i) {
      setSys.pcSetSys->setCurrentIndex(i);
      Settle(150);
      Save(&setSys, names[i]);
    }
    setSys.reject();
  }

  DrawDownloadWindows(main);
  return 0;
}
