// Draws the desktop program's windows with sample data into PNG files, for the documentation.
// Usage: vistrel-screenshots OUTPUT_FOLDER   (run under Xvfb: scripts/screenshots.sh)
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

#include "GuiTestSupport.h"
#include "core/SecretCipher.h"
#include "filter/FilerDescCls.h"
#include "gui/keys/frmAddAppKey.h"
#include "gui/keys/frmSetAppKey.h"
#include "gui/main/GuiMainThread.h"
#include "gui/main/frmMain.h"
#include "gui/main/frmSplash.h"
#include "gui/rules/frmSetSys.h"
#include "gui/widgets/Appearance.h"

using namespace vistrel;

namespace {

QString gOut;

void Save(QWidget* w, const char* name) {
  QApplication::processEvents();
  QString file = QDir(gOut).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
  if (!w->grab().save(file))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
  else
    std::printf("%s\n", qPrintable(file));
}

void Settle(int ms) {
  WaitWithEvents([] { return false; }, ms, 20);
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
    TfrmAddAppKey add(&main, &main.frmSetAppKey->qryData, 0);
    main.frmSetAppKey->qryData.Append();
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
  return 0;
}
