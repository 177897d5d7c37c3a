// Draws the desktop program's windows with sample data into PNG files, for the documentation.
// Usage: vistrel-screenshots OUTPUT_FOLDER   (run under Xvfb: scripts/screenshots.sh)
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QItemSelectionModel>
#include <QTimer>
#include <cstdio>

#include "GuiTestSupport.h"
#include "ItemFixture.h"
#include "core/Query.h"
#include "core/SecretCipher.h"
#include "core/dmData.h"
#include "filter/FilerDescCls.h"
#include "gui/items/ItemGrid.h"
#include "gui/items/ItemGridModel.h"
#include "gui/items/ThumbnailLoader.h"
#include "gui/items/frmItemExpent.h"
#include "gui/items/frmItemMeg.h"
#include "gui/keys/frmAddAppKey.h"
#include "gui/keys/frmSetAppKey.h"
#include "gui/main/GuiMainThread.h"
#include "gui/main/WorkWindowMakers.h"
#include "gui/main/frmMain.h"
#include "gui/main/frmSplash.h"
#include "gui/rules/frmSetSys.h"
#include "gui/widgets/Appearance.h"

using namespace vistrel;

namespace {

QString gOut;

// Lets the event loop run for `ms`: animations step and layouts settle.
void Settle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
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

// Items of three shops with a picture each, as downloads leave them.
void AddSampleItems() {
  struct {
    const char *title, *tag, *city, *label;
    double price;
    unsigned colour;
    int imgA, imgB;
  } items[] = {
      {"韩版修身显瘦连衣裙 夏季新款", "绿野小铺", "杭州", "裙", 128, 0x2f855a, 1, 1},
      {"纯棉宽松短袖T恤 男女同款", "绿野小铺", "杭州", "T", 59.9, 0x2b6cb0, 1, 1},
      {"真皮手提包 通勤大容量", "晨光家居", "广州", "包", 329, 0x9c4221, 1, 0},
      {"儿童运动鞋 透气防滑", "晨光家居", "泉州", "鞋", 89, 0xc05621, 0, 0},
      {"雪纺长袖衬衫 职业女装", "青山数码", "上海", "衫", 99, 0x6b46c1, 1, 1},
      {"牛仔裤直筒 高腰九分", "青山数码", "上海", "裤", 139, 0x2c5282, 1, 1},
      {"休闲双肩包 学生书包", "绿野小铺", "杭州", "背", 79, 0x276749, 1, 0},
      {"时尚针织开衫 春秋外套", "晨光家居", "宁波", "衣", 168, 0xb83280, 1, 1},
      {"纯棉四件套 床上用品", "晨光家居", "南通", "床", 259, 0x2c7a7b, 1, 1},
      {"加厚羽绒服 冬季保暖", "青山数码", "常熟", "绒", 499, 0x4a5568, 0, 1},
  };
  dmData->conData.Db().exec("BEGIN");
  int n = 0;
  for (const auto& i : items) {
    const std::string id = std::to_string(38519270001LL + n * 7919);
    test::AddTestItem(id, {{"title", i.title},
                           {"ItemTag", i.tag},
                           {"location_city", i.city},
                           {"price", i.price},
                           {"IsimgAOk", i.imgA},
                           {"IsimgBOk", i.imgB},
                           {"num", 20 + 13 * n}});
    test::AddTestPicture(id, "sample" + std::to_string(n), QString::fromUtf8(i.label), i.colour);
    ++n;
  }
  dmData->conData.Db().exec("COMMIT");
}

void ShootItemWindows(TfrmMain& main) {
  AddSampleItems();
  const QSize size = main.size();
  main.resize(1180, 720);
  main.actItemMeg->trigger();
  auto* meg = qobject_cast<TfrmItemMeg*>(main.frmItemMeg.data());
  if (!meg) return;
  meg->btnQ->click();
  for (int row : {0, 2, 4}) {
    const QModelIndex index = meg->qryData->index(row, TItemGridModel::kTitleColumn);
    meg->grdData->selectionModel()->select(index,
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Let the thumbnails come in from the thread pool.
  WaitUntil(
      meg->qryData->Thumbnails(), &TThumbnailLoader::Loaded,
      [&] { return meg->qryData->Thumbnails()->Pending() == 0; }, 3000);
  Settle(200);
  Save(&main, "items-browse");

  meg->btnEClick();
  meg->grdData->setCurrentIndex(meg->qryData->index(1, 9));
  meg->grdData->edit(meg->qryData->index(1, 9));
  Settle(200);
  Save(&main, "items-edit");
  meg->btnBClick();

  for (int row = 0; row < meg->qryData->rowCount(); ++row)
    meg->grdData->selectionModel()->select(meg->qryData->index(row, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
  meg->btnExportClick();
  auto* expent = qobject_cast<TfrmItemExpent*>(main.frmItemExpent.data());
  if (!expent) return;
  const QString folder = QDir::temp().filePath(QStringLiteral("vistrel-shots/导出"));
  QDir().mkpath(folder);
  QFile::remove(folder + QStringLiteral("/绿野小铺.csv"));
  expent->edtFile->setText(folder + QStringLiteral("/绿野小铺.csv"));
  bool shot = false;
  // Drawn while the worker waits for this thread: the fifth job has just been taken.
  QObject::connect(expent->lvExpent->model(), &QAbstractItemModel::dataChanged, expent, [&] {
    if (shot || expent->lvExpent->topLevelItem(4)->text(2) != QStringLiteral("正在导出...")) return;
    shot = true;
    Save(&main, "export-run");
    expent->btnStopClick();
  });
  expent->btnStartClick();
  WaitUntil(
      expent, &TfrmItemExpent::RunFinished, [&] { return !expent->Running(); }, 20000);
  main.resize(size);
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
  WorkWindowMakers().ItemMeg = [] { return new TfrmItemMeg; };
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

  ShootItemWindows(main);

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
