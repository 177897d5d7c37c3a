// Draws the desktop program's windows with sample data into PNG files, for the documentation.
// Usage: vistrel-screenshots OUTPUT_FOLDER   (run under Xvfb: scripts/screenshots.sh)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QItemSelectionModel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "../publish/FakePlatform.h"
#include "GuiTestSupport.h"
#include "ItemFixture.h"
#include "WebTestSupport.h"
#include "api/AuthorizeCallback.h"
#include "core/InstallConfig.h"
#include "core/Query.h"
#include "core/SecretCipher.h"
#include "core/dmData.h"
#include "filter/FilerDescCls.h"
#include "gui/browser/WebView.h"
#include "gui/browser/frmWeb.h"
#include "gui/download/DownloadTaskFilter.h"
#include "gui/download/DownloadTaskModel.h"
#include "gui/download/frmAddLoad.h"
#include "gui/download/frmChgDownParam.h"
#include "gui/download/frmItemLoad.h"
#include "gui/items/ItemGrid.h"
#include "gui/items/ItemGridModel.h"
#include "gui/items/PublishPanel.h"
#include "gui/items/SourceEditor.h"
#include "gui/items/ThumbnailLoader.h"
#include "gui/items/frmItemEdit.h"
#include "gui/items/frmItemExpent.h"
#include "gui/items/frmItemHistory.h"
#include "gui/items/frmItemMeg.h"
#include "gui/keys/frmAddAppKey.h"
#include "gui/keys/frmSetAppKey.h"
#include "gui/main/GuiMainThread.h"
#include "gui/main/TabSheet.h"
#include "gui/main/WorkWindowMakers.h"
#include "gui/main/frmMain.h"
#include "gui/main/frmSplash.h"
#include "gui/rules/frmSetSys.h"
#include "gui/shops/ShopAuthorizer.h"
#include "gui/shops/frmAuthorizeShop.h"
#include "gui/shops/frmOwnShops.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/GuiDialogs.h"
#include "store/DescImage.h"
#include "store/ItemStore.h"
#include "store/OwnShops.h"
#include "support/MarketSim.h"

using namespace vistrel;

namespace {

// Output folder from the command line; Save, SaveScreen and ShootScreen all write their PNG files
// there.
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
  // Polls done every 50 ms, since done may hang on state that emits no signal. The elapsed check
  // ends the wait after ms even if done never holds.
  QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
    if (done() || clock.elapsed() > ms) loop.quit();
  });
  clock.start();
  tick.start(50);
  // Skips the loop when done already holds, so a finished condition costs no tick.
  if (!done()) loop.exec();
}

// Lets the event loop run until `done` answers true, asked again at each `signal` of `sender`,
// or `ms` have passed.
template <class Sender, class Signal>
void WaitUntil(Sender* sender, Signal signal, const std::function<bool()>& done, int ms) {
  // The single-shot timer ends the wait after ms even if signal never fires or done never holds.
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  // done is asked again only when sender emits signal, so the condition must change together with
  // that signal.
  QObject::connect(sender, signal, &loop, [&] {
    if (done()) loop.quit();
  });
  timer.start(ms);
  if (!done()) loop.exec();
}

void Save(QWidget* w, const char* name) {
  // Settle(0) lets pending layout and paint events run before grab draws the widget. The written
  // path goes to stdout; a failed write goes to stderr without stopping the run.
  Settle(0);
  QString file = QDir(gOut).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
  if (!w->grab().save(file))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
  else
    std::printf("%s\n", qPrintable(file));
}

void AddSampleKeys() {
  // Three rows for the key window. The second has IsOk 0, so both states show.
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
    // The secret column holds EncryptStrHex's output, the form the program stores; every row
    // shares the same sample secret.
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
  // Starts from InitData's defaults, changes options and lists, then saves to FilerFile. The
  // settings window opened later reads the rules from there.
  TFilerDescCls f;
  f.InitData();
  tFilerOptions o = f.FilerOption();
  o.Exclude(foDelItemLink);
  o.Include(foAdjustPrice);
  o.Include(foRegExTitleKey);
  o.Include(foBeginAddDesc);
  f.SetFilerOption(o);
  // Each pair is a pattern and its replacement; an empty replacement removes the match.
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

// A description picture as a shop's camera might have made it, saved as a downloaded copy.
void DrawPicture(const std::string& file, int width, int height, QColor from, QColor to,
                 const QString& title, const QString& line) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  // The gradient runs from the top-left to the bottom-right corner. The title is bold at a fifth
  // of the height in the upper two-thirds, and the line is at a twelfth in the lower half. For
  // height 150 that gives 30- and 12-pixel text.
  QLinearGradient g(0, 0, width, height);
  g.setColorAt(0, from);
  g.setColorAt(1, to);
  p.fillRect(image.rect(), g);
  p.setPen(Qt::white);
  QFont font(CjkFontFamily());
  font.setPixelSize(height / 5);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRect(0, 0, width, height * 2 / 3), Qt::AlignCenter, title);
  font.setPixelSize(height / 12);
  font.setBold(false);
  p.setFont(font);
  p.drawText(QRect(0, height / 2, width, height / 2), Qt::AlignCenter, line);
  // Painting ends before the image is saved, as a JPEG at quality 90.
  p.end();
  image.save(QString::fromStdString(file), "JPG", 90);
}

const char* kSampleItem = "520013141001";

// A stored item whose description has two downloaded pictures, a contact button, a link to
// another item and a shop navigation map, as copied descriptions do.
QString AddSampleItem() {
  // The pictures go into the program's description image folder, which is created if absent. Each
  // row records a picture's source URL together with the local file drawn here.
  const std::string folder = MyComm->ImageDescPath();
  std::filesystem::create_directories(folder);
  struct {
    const char *url, *file;
    int height;
    QColor from, to;
    const char *title, *line;
  } pictures[] = {{"http://img01.taobaocdn.com/imgextra/i1/2201/TB1banner.jpg",
                   "20240520k3f9banner.jpg", 150, QColor(0x05, 0x96, 0x69),
                   QColor(0x0e, 0xa5, 0xe9), "夏季新款 透气跑鞋", "轻便缓震 · 网面透气 · 防滑耐磨"},
                  {"http://img02.taobaocdn.com/imgextra/i2/2201/TB2detail.jpg",
                   "20240520p8d2detail.jpg", 130, QColor(0xf5, 0x9e, 0x0b),
                   QColor(0xef, 0x44, 0x44), "细节展示", "加厚鞋垫 / 反光条 / 双色鞋带"}};
  for (const auto& pic : pictures) {
    DrawPicture(folder + pic.file, 420, pic.height, pic.from, pic.to, QString::fromUtf8(pic.title),
                QString::fromUtf8(pic.line));
    TDecsImage row(folder, 7);
    row.num_iid = kSampleItem;
    row.Url = pic.url;
    row.FileName = pic.file;
    TItemStore(*dmData).SaveDecsImage(row);
  }
  const std::string im = TFilerDescCls::ImLinkAddress();
  // The description refers to the pictures by their source URLs, the same Url values saved in the
  // rows above.
  const std::string desc =
      "<div style=\"width:440px;font-size:13px;color:#333\"><p style=\"text-align:center\"><img "
      "src=\"" +
      std::string(pictures[0].url) +
      "\"></p> <p>透气网面跑鞋，轻便缓震，日常跑步、"
      "健身都合适。全国包邮，<b>七天无理由退换</b>。</p> <table border=\"1\" cellpadding=\"4\" "
      "style=\"border-collapse:collapse\"><tr><td>颜色</td><td>黑色 / 白色 / 湖蓝</td></tr> "
      "<tr><td>尺码</td><td>36 - 44</td></tr></table> <p><img src=\"" +
      std::string(pictures[1].url) + "\"></p> <p><a href=\"" + im +
      "?touid=lvye&amp;siteid=cntaobao\">联系客服</a> 联系电话：13800000000</p> <p><a "
      "href=\"http://item.taobao.com/item.htm?id=520013141002\">看看店里的其他宝贝</a></p> "
      "<div><map name=\"nav\"><area shape=\"rect\" coords=\"0,0,120,30\" "
      "href=\"http://shop.taobao.com/\"></map></div></div>";
  TQuery q(dmData->conData);
  q.SetSql("insert into tItem(num_iid, title, description) values(:n, :t, :d)");
  q.SetParam("n", std::string(kSampleItem));
  q.SetParam("t", std::string("夏季新款透气跑鞋"));
  q.SetParam("d", desc);
  q.ExecSql();
  // Returns the same HTML, so the caller can open the editor on it without reading it back.
  return QString::fromStdString(desc);
}

void ShowEditorPages(TfrmMain& main) {
  const QString desc = AddSampleItem();
  main.PCMainClose();
  main.resize(1000, 720);
  // Called before OpenItemEdit; the editor form is then looked up as a child of main, and without
  // it the editor shots are skipped.
  InstallItemEditMaker();
  main.OpenItemEdit(QString::fromLatin1(kSampleItem), desc);
  auto* edit = main.findChild<TfrmItemEdit*>();
  if (!edit) return;
  // A small edit shows the unsaved mark; the caret in "<table" marks its "</table>".
  edit->syndtCode->setCursorPosition(15, 0);
  edit->syndtCode->insert(QStringLiteral("<p>现货速发，下午四点前付款当天发货。</p>\r\n"));
  edit->syndtCode->setCursorPosition(5, 3);
  edit->syndtCode->setFocus();
  Settle(300);
  Save(&main, "itemedit-source");

  bool loaded = false;
  // Only a PageLoaded for kPreview sets loaded, and it stays set. WaitUntil then allows up to 30
  // seconds for it.
  QObject::connect(edit, &TfrmItemEdit::PageLoaded,
                   [&](int page) { loaded = loaded || page == TfrmItemEdit::kPreview; });
  edit->PCShow->setCurrentIndex(TfrmItemEdit::kPreview);
  WaitUntil(
      edit, &TfrmItemEdit::PageLoaded, [&] { return loaded; }, 30000);
  Settle(1500);  // the compositor draws the loaded page a moment later
  Save(&main, "itemedit-preview");

  edit->PCShow->setCurrentIndex(TfrmItemEdit::kExport);
  Settle(300);
  Save(&main, "itemedit-export");
}

// The download windows over the marketplace stand-in: the pick window reading a shop's pages,
// the download window while five workers run, and idle afterwards with two failed tasks.
void DrawDownloadWindows(TfrmMain& main) {
  // A local market simulator: 48 items per shop, 2 pictures each, 2 KB descriptions and 120 ms
  // latency. Its first catalogue shop is the one downloaded.
  test::TMarketSimOptions o;
  o.ItemsPerShop = 48;
  o.PicturesPerItem = 2;
  o.DescKb = 2;
  o.LatencyMs = 120;
  o.ExtraArgs = {"--large-every", "0"};
  test::TMarketSim sim(o);
  const test::TMarketSim::Shop shop = sim.Catalogue().at(0);
  // Pointing ApiUrl and ShopSearchUrl at the simulator sends the download window's requests there.
  InstallConfig().Set("ApiUrl", sim.RestUrl());
  InstallConfig().Set("ShopSearchUrl", sim.ShopSearchUrlPattern());
  TQuery q(dmData->conData);
  // Adds the simulator's key and sets IsOk 0 on every other key, leaving it the only key marked
  // usable.
  q.SetSql(
      "insert into tAppKeyInfo(nick, appkey, appsecret, LastDate, UseCount, ErrCount, IsOk, "
      "Priority) values('沙箱', :appkey, :secret, '2024-05-20', 0, 0, 1, 100)");
  q.SetParam("appkey", test::TMarketSim::DefaultAppKey());
  q.SetParam("secret", EncryptStrHex(test::TMarketSim::DefaultAppSecret()));
  q.ExecSql();
  q.SetSql("update tAppKeyInfo set IsOk=0 where appkey<>:appkey");
  q.SetParam("appkey", test::TMarketSim::DefaultAppKey());
  q.ExecSql();
  // Items 9 and 30 of the shop are set to fail with error code 15, which gives the idle shot two
  // failed tasks.
  for (int i : {9, 30})
    sim.Control(R"({"fault":{"path":"/router/rest","item":")" + shop.ItemIds[i] +
                R"(","error_code":15}})");

  main.resize(1180, 800);
  main.actItemLoad->trigger();
  auto* w = qobject_cast<TfrmItemLoad*>(main.frmItemLoad.data());
  w->edtItemTag->setText(QStringLiteral("20240520"));
  w->edtNick->setText(QString::fromStdString(shop.Nick));
  // Starts reading the shop's pages into the pick window that AddLoad returns. The QPointer turns
  // null if that window is deleted while waiting.
  w->btnNick->click();
  QPointer<TfrmAddLoad> pick = w->AddLoad();
  // Shot once at least 20 rows are listed, waiting up to 30 seconds.
  SettleUntil([&] { return pick && pick->isVisible() && pick->Rows().size() >= 20; }, 30000);
  Settle(150);
  Save(pick, "download-pick");
  // 确定 waits until the page loop has handed its last page over, not only until it stops.
  SettleUntil([&] { return pick && pick->FStop && !pick->Loading(); }, 30000);
  pick->btnPost->click();
  // The pick window has handed over its items once AddLoad returns null.
  SettleUntil([&] { return !w->AddLoad(); }, 5000);

  w->edtThrCount->setValue(5);
  w->btnStart->click();
  // Five worker threads. The running shot is taken once 16 items have loaded, allowing two
  // minutes.
  SettleUntil([&] { return w->Session().Counts().Loaded >= 16; }, 120000);
  Settle(250);
  Save(&main, "download-running");
  // FStop marks the end of the run; up to three minutes are allowed.
  SettleUntil([&] { return w->FStop; }, 180000);
  // Checks every row whose state column reads 下载错误, so the idle shot shows the failed tasks
  // ticked.
  for (int r = 0; r < w->TaskFilter()->rowCount(); ++r) {
    QModelIndex id = w->TaskFilter()->index(r, TDownloadTaskModel::kNum_iid);
    if (w->TaskFilter()->index(r, TDownloadTaskModel::kGetSt).data().toString() ==
        QStringLiteral("下载错误"))
      w->TaskFilter()->setData(id, Qt::Checked, Qt::CheckStateRole);
  }
  Settle(250);
  Save(&main, "download-idle");

  // Shown modeless and rejected after the shot, so no modal loop holds the program.
  TfrmChgDownParam options({"20240520", true, false}, &main);
  options.show();
  Settle(150);
  Save(&options, "download-options");
  options.reject();
}

// Items of three shops with a picture each, as downloads leave them.
void AddSampleItems() {
  // Ten items under three shop tags. imgA and imgB fill IsimgAOk and IsimgBOk, and stock starts at
  // 20 and rises by 13 per item.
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
  // All inserts run in one transaction, committed at the end.
  dmData->conData.Db().exec("BEGIN");
  int n = 0;
  for (const auto& i : items) {
    // IDs step by 7919 from 38519270001. Items 0, 1 and 2 get 38519270001, 38519277920 and
    // 38519285839, the IDs the change and gone rows refer to.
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
  // What later downloads found: a few changes, and an item the shop took off.
  const char* const changes[][5] = {
      {"38519270001", "2024-05-18 09:12:40", "宝贝价格", "149.00", "139.00"},
      {"38519270001", "2024-05-20 08:30:05", "宝贝数量", "26", "20"},
      {"38519270001", "2024-05-20 08:30:05", "宝贝价格", "139.00", "128.00"},
      {"38519277920", "2024-05-19 21:05:11", "宝贝名称", "纯棉短袖T恤", "纯棉宽松短袖T恤 男女同款"},
      {"38519285839", "2024-05-20 08:31:47", "下架", "否", "是"},
  };
  for (const auto& c : changes) {
    // Each change row takes ItemID from tItem by num_iid, so an ID with no item inserts nothing.
    TQuery q(dmData->conData);
    q.SetSql(
        "insert into tItemChange(ItemID,num_iid,ChangeTime,Field,OldValue,NewValue) "
        "select ItemID,num_iid,:time,:field,:old,:new from tItem where num_iid=:id");
    q.SetParam("id", c[0]);
    q.SetParam("time", c[1]);
    q.SetParam("field", c[2]);
    q.SetParam("old", c[3]);
    q.SetParam("new", c[4]);
    q.ExecSql();
  }
  // Marks the third item gone at the same moment as its 下架 change.
  dmData->conData.Db().exec(
      "insert into tItemGone(ItemID,num_iid,since,reason) select ItemID,num_iid,"
      "'2024-05-20 08:31:47','宝贝已下架或不存在' from tItem where num_iid='38519285839'");
  dmData->conData.Db().exec("COMMIT");
}

void ShootItemWindows(TfrmMain& main) {
  AddSampleItems();
  // The window's size is kept here and restored at the end of the function.
  const QSize size = main.size();
  main.resize(1180, 720);
  main.actItemMeg->trigger();
  auto* meg = qobject_cast<TfrmItemMeg*>(main.frmItemMeg.data());
  if (!meg) return;
  meg->btnQ->click();
  // Rows 0, 2 and 4 are selected together, leaving the rest unselected in the browse shot.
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

  // Shows history for row 0. The shot is taken only if a history window appears as a child of the
  // manager, which is then closed.
  meg->ShowHistory(0);
  if (auto* history = meg->findChild<TfrmItemHistory*>()) {
    Settle(200);
    Save(history, "items-history");
    history->close();
  }

  // The editing shot sits between btnEClick and btnBClick, with the cell at row 1, column 9 opened
  // in its editor.
  meg->btnEClick();
  meg->grdData->setCurrentIndex(meg->qryData->index(1, 9));
  meg->grdData->edit(meg->qryData->index(1, 9));
  Settle(200);
  Save(&main, "items-edit");
  meg->btnBClick();

  // Selects every row through column 1 before opening the export window.
  for (int row = 0; row < meg->qryData->rowCount(); ++row)
    meg->grdData->selectionModel()->select(meg->qryData->index(row, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
  meg->btnExportClick();
  auto* expent = qobject_cast<TfrmItemExpent*>(main.frmItemExpent.data());
  if (!expent) return;
  // A fixed file in the temp folder, removed first so the run never meets an existing file.
  const QString folder = QDir::temp().filePath(QStringLiteral("vistrel-shots/导出"));
  QDir().mkpath(folder);
  QFile::remove(folder + QStringLiteral("/绿野小铺.csv"));
  expent->edtFile->setText(folder + QStringLiteral("/绿野小铺.csv"));
  bool shot = false;
  // Drawn while the worker waits for this thread: the fifth job has just been taken.
  const QMetaObject::Connection watch =
      QObject::connect(expent->lvExpent->model(), &QAbstractItemModel::dataChanged, expent, [&] {
        if (shot || expent->lvExpent->model()->index(4, 2).data().toString() !=
                        QStringLiteral("正在导出..."))
          return;
        shot = true;
        Save(&main, "export-run");
        expent->btnStopClick();
      });
  // Waits until RunFinished leaves Running false, at most 20 seconds.
  expent->btnStartClick();
  WaitUntil(
      expent, &TfrmItemExpent::RunFinished, [&] { return !expent->Running(); }, 20000);
  // The watch holds this function's locals.
  QObject::disconnect(watch);
  main.resize(size);
}

// 我的店铺 with a shop whose session holds and one whose session has expired; then the export
// window publishing the manager's items into the first, against a shop kept in memory.
void ShootShopWindows(TfrmMain& main) {
  // One expiry far ahead and one already past give one row of each state in the list.
  struct {
    const char *nick, *userId, *appkey, *expires;
  } shops[] = {{"绿野小铺", "3301", "21345678", "2999-06-30 12:00:00"},
               {"晨光家居", "3302", "21567890", "2024-05-01 09:30:00"}};
  for (const auto& s : shops) {
    TOwnShop shop;
    shop.nick = s.nick;
    shop.user_id = s.userId;
    shop.appkey = s.appkey;
    shop.session = std::string("6sample") + s.userId;
    shop.expires = s.expires;
    SaveOwnShop(*dmData, shop);
  }
  const QSize size = main.size();
  main.resize(1180, 720);
  main.actOwnShops->trigger();
  if (auto* window = qobject_cast<TfrmOwnShops*>(main.frmOwnShops.data())) {
    // Refresh reloads the list so the rows saved just now appear; row 1, the expired shop, is
    // selected for the shot.
    window->Refresh();
    window->grdShops->selectRow(1);
  }
  Settle(200);
  Save(&main, "shops");

  // The export window opened by ShootItemWindows; without it the publish shot is skipped and the
  // size restored.
  auto* expent = qobject_cast<TfrmItemExpent*>(main.frmItemExpent.data());
  if (!expent) {
    main.resize(size);
    return;
  }
  // Its Nick, UserId and Session match the first row saved above, so publishing finds that shop's
  // authorization.
  test::TFakeShop fake;
  fake.Nick = "绿野小铺";
  fake.UserId = "3301";
  fake.Session = "6sample3301";
  // fake lives in this function's frame, so the maker is cleared with an empty function before
  // returning.
  expent->PublishRun().SetPlatformMaker([&fake] { return fake.Client(); });
  expent->rbPublish->setChecked(true);
  expent->grpPublish->rbWarehouse->setChecked(true);
  main.ShowFormTab(expent);
  expent->btnStartClick();
  WaitUntil(
      expent, &TfrmItemExpent::RunFinished, [&] { return !expent->Running(); }, 20000);
  Settle(200);
  Save(&main, "export-publish");
  expent->PublishRun().SetPlatformMaker({});
  // Leaves the window in rbTb5 mode for the later shots.
  expent->rbTb5->setChecked(true);
  main.resize(size);
}

// What the screen shows over `w`: pop-up menus are windows of their own, which a widget's grab
// leaves out.
void SaveScreen(QWidget* w, const char* name) {
  Settle(0);
  // frameGeometry includes the window frame and is in screen coordinates. Grabbing that screen
  // rectangle also captures pop-ups lying over the window.
  const QRect r = w->frameGeometry();
  const QString file = QDir(gOut).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
  if (!w->screen()->grabWindow(0, r.x(), r.y(), r.width(), r.height()).save(file))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
  else
    std::printf("%s\n", qPrintable(file));
}

// What a seller sees on a screen of `size` with the program filling it: the main window with
// `form`'s tab in front and `dialog`, when there is one, over it in the middle.
void ShootScreen(TfrmMain& main, QSize size, const char* name, QWidget* form,
                 QWidget* dialog = nullptr) {
  // The main window fills the screen's top-left at size, so the grab from the origin covers
  // exactly the window.
  main.setGeometry(QRect(QPoint(0, 0), size));
  if (form) main.ShowFormTab(form);
  Settle(300);
  if (dialog) {
    dialog->show();
    // Centres the dialog on the main window.
    dialog->move(main.geometry().center() - dialog->rect().center());
    dialog->raise();
    Settle(200);
  }
  // The name carries the size, e.g. keys-800x600.png.
  const QString file = QDir(gOut).filePath(
      QStringLiteral("%1-%2x%3.png").arg(QLatin1String(name)).arg(size.width()).arg(size.height()));
  if (!main.screen()->grabWindow(0, 0, 0, size.width(), size.height()).save(file))
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
  else
    std::printf("%s\n", qPrintable(file));
}

// The question box of a delete, as the program shows it, over `main`.
void ShootQuestion(TfrmMain& main, QSize size) {
  // AskQuestion runs a modal loop and returns only when the box closes. So the timer, started
  // before it, finds the box as the active modal widget, shoots the screen and clicks No to end
  // the loop.
  main.setGeometry(QRect(QPoint(0, 0), size));
  Settle(200);
  TGuiDialogs dialogs;
  QTimer watch;
  watch.setInterval(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    watch.stop();
    box->move(main.geometry().center() - box->rect().center());
    Settle(200);
    ShootScreen(main, size, "question", nullptr);
    box->button(QMessageBox::No)->click();
  });
  watch.start();
  dialogs.AskQuestion("系统提示", "是否确定删除？");
}

// Every window at each screen size the program must fit.
void DrawAtScreenSizes(TfrmMain& main) {
  const QSize sizes[] = {{800, 600}, {1024, 768}, {1280, 800}};
  tItemUrlList found;
  // 24 list entries with IDs 7919 apart, shown in the pick dialog at each size.
  for (int i = 0; i < 24; ++i)
    found.MyAdd({std::to_string(38519270001LL + 7919 * i),
                 "韩版修身显瘦连衣裙 夏季新款 " + std::to_string(i + 1) + " 号"});
  // The export window with the manager's items waiting (its run's window was closed since).
  if (auto* meg = qobject_cast<TfrmItemMeg*>(main.frmItemMeg.data()); meg && !main.frmItemExpent) {
    for (int row = 0; row < meg->qryData->rowCount(); ++row)
      meg->grdData->selectionModel()->select(
          meg->qryData->index(row, 1), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    meg->btnExportClick();
  }
  // Each size shoots the same tabs and dialogs. The dialogs are built on the stack inside blocks,
  // so each is destroyed before the next shot.
  for (const QSize& size : sizes) {
    ShootScreen(main, size, "keys", main.frmSetAppKey);
    ShootScreen(main, size, "download", main.frmItemLoad);
    {
      TfrmAddLoad pick(&main);
      // pick lives on the stack, so deletion on close is turned off and the destructor alone frees
      // it.
      pick.setAttribute(Qt::WA_DeleteOnClose, false);
      pick.ShowItems(found);
      pick.ShowSt(false);
      ShootScreen(main, size, "download-pick", main.frmItemLoad, &pick);
      pick.hide();
    }
    {
      TfrmChgDownParam options({"20240520", true, false}, &main);
      ShootScreen(main, size, "download-options", main.frmItemLoad, &options);
    }
    ShootScreen(main, size, "items", main.frmItemMeg);
    ShootScreen(main, size, "export", main.frmItemExpent);
    ShootScreen(main, size, "shops", main.frmOwnShops);
    // The editor tab exists only if ShowEditorPages opened it; its caption is 宝贝描述- followed by
    // the item number.
    if (TTabSheet* sheet = main.FindTabByCaption(QStringLiteral("宝贝描述-") + kSampleItem))
      ShootScreen(main, size, "itemedit", sheet->Form());
    {
      TfrmSetSys setSys(&main);
      setSys.pcSetSys->setCurrentIndex(2);
      ShootScreen(main, size, "setsys", main.frmSetAppKey, &setSys);
    }
    {
      TfrmAddAppKey add(&main, NewAppKeyRow(), 0);
      add.dbedtappkey->setText(QStringLiteral("21678901"));
      add.dbedtnick->setText(QStringLiteral("晨光家居"));
      ShootScreen(main, size, "appkey-dialog", main.frmSetAppKey, &add);
    }
    ShootQuestion(main, size);
  }
}

// The browser over the marketplace stand-in: a shop's search page with the mouse on an item,
// then the menu of a right click on an item link.
void DrawBrowser(TfrmMain& main) {
  // A smaller simulator: 12 items per shop with 3 pictures each. The browser's home page is set to
  // its root.
  test::TMarketSimOptions o;
  o.ItemsPerShop = 12;
  o.PicturesPerItem = 3;
  o.DescKb = 2;
  o.ExtraArgs = {"--large-every", "0"};
  test::TMarketSim sim(o);
  const test::TMarketSim::Shop shop = sim.Catalogue().at(0);
  InstallConfig().Set("HomePageUrl", sim.BaseUrl() + "/");
  main.resize(1180, 800);
  main.move(0, 0);  // the menu's shot is taken from the screen
  main.btnOpenWeb->click();
  // The browser form is the current tab's form; without one the browser shots are skipped.
  TTabSheet* sheet = main.Sheet(main.PCMain->currentIndex());
  auto* web = sheet ? qobject_cast<TfrmWeb*>(sheet->Form()) : nullptr;
  if (!web) return;
  const QString shopUrl =
      QString::fromStdString(sim.BaseUrl() + "/shop/" + shop.Sid + "/search.htm");
  web->idrsAddr->setText(shopUrl);
  web->btnGo->click();
  // The page counts as loaded once the title has left 空白页 and stopping is no longer possible.
  SettleUntil([&] { return web->Title != QStringLiteral("空白页") && !web->CanStop; }, 30000);
  Settle(1500);  // the pictures, then the compositor
  // Mouse events go to the view's focus proxy, the widget of a QWebEngineView that receives input.
  QWidget* page = web->WebBrowser->focusProxy();
  // ElementCentre gives the point in the view at the centre of the second listed item's
  // description link. Hovering there is expected to put an item.htm address in the status bar.
  const QPoint link = test::ElementCentre(web->WebBrowser->page(),
                                          QStringLiteral(".shop-list li:nth-child(2) .desc a"));
  QTest::mouseMove(page, link);
  SettleUntil([&] { return main.rzstspnSt->text().contains(QStringLiteral("item.htm")); }, 5000);
  Settle(300);
  Save(&main, "browser-shop");

  const QPoint pic = test::ElementCentre(web->WebBrowser->page(),
                                         QStringLiteral(".shop-list li:nth-child(4) .pic a"));
  QTest::mouseMove(page, pic);
  // A right click on the fourth item's picture link opens pmTool. N1 is highlighted before the
  // screen grab.
  QTest::mouseClick(page, Qt::RightButton, {}, pic);
  SettleUntil([&] { return web->pmTool->isVisible(); }, 10000);
  web->pmTool->setActiveAction(web->N1);
  Settle(300);
  SaveScreen(&main, "browser-menu");
  web->pmTool->close();

  // Opens the third item's page, waiting until its title contains 淘宝网, and then shoots it at three
  // screen sizes.
  web->idrsAddr->setText(QString::fromStdString(sim.BaseUrl() + "/item.htm?id=" + shop.ItemIds[2]));
  web->btnGo->click();
  SettleUntil([&] { return web->Title.contains(QStringLiteral("淘宝网")) && !web->CanStop; },
              30000);
  Settle(1500);
  Save(&main, "browser-item");
  for (const QSize size : {QSize(800, 600), QSize(1024, 768), QSize(1280, 800)})
    ShootScreen(main, size, "browser", web);

  // 授权 in 我的店铺: the stand-in's authorization page in the dialog's browser.
  if (!main.frmOwnShops) return;
  // For two sizes, an authorizer with the simulator's key and secret and empty remaining arguments
  // backs a TfrmAuthorizeShop. The dialog's address comes from AuthorizeAddress, with {appkey}
  // filled in and the configured callback.
  const std::string callback = InstallConfig().AuthCallbackUrl();
  const std::string appkey = test::TMarketSim::DefaultAppKey();
  for (const QSize size : {QSize(800, 600), QSize(1024, 768)}) {
    main.setGeometry(QRect(QPoint(0, 0), size));
    TShopAuthorizer authorizer({appkey, test::TMarketSim::DefaultAppSecret()}, callback, {}, {});
    TfrmAuthorizeShop dialog(QString::fromStdString(AuthorizeAddress(
                                 sim.BaseUrl() + "/container?appkey={appkey}", appkey, callback)),
                             &authorizer, {}, &main);
    bool loaded = false;
    // Set on the first loadFinished, whether the load succeeded or not.
    QObject::connect(dialog.WebAuthorize, &QWebEngineView::loadFinished, [&] { loaded = true; });
    dialog.show();
    SettleUntil([&] { return loaded; }, 30000);
    Settle(800);
    ShootScreen(main, size, "shops-authorize", main.frmOwnShops, &dialog);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Without an output folder, prints a usage line and exits with 2.
  if (argc < 2) {
    std::fprintf(stderr, "usage: vistrel-screenshots OUTPUT_FOLDER\n");
    return 2;
  }
  gOut = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(gOut);
  // Created before any window and kept until main returns, so every window below works over its
  // data.
  test::TGuiFixture fixture;
  UseCjkFont();
  ApplyTheme(QStringLiteral("Emerald Light Slate"));

  {
    // The splash is shot inside its own block and destroyed before the main window is built.
    TfrmSplash splash;
    splash.show();
    splash.lblMeg->setText(QStringLiteral("正在读取系统设置..."));
    Settle(800);
    Save(&splash, "splash");
  }

  // The keys are added before the main window exists, so its key grid lists them when opened.
  AddSampleKeys();
  // The item manager maker is installed before TfrmMain is built.
  WorkWindowMakers().ItemMeg = [](IWorkbench& shell) { return new TfrmItemMeg(shell); };
  TfrmMain main;
  main.show();
  MyComm->Wlog("获取淘宝接口密钥成功！[21345678]");
  main.actSetAppKey->trigger();
  main.frmSetAppKey->grdAppKeyInfo->SelectSourceRow(0);
  Settle(300);
  Save(&main, "main");

  {
    // A key dialog filled in by hand, shot and then rejected, so nothing is saved.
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

  // ShootShopWindows reuses the export window that ShootItemWindows opened, so this order matters.
  ShootItemWindows(main);
  ShootShopWindows(main);

  // The rules are written before the settings window opens, so its pages show them.
  WriteSampleRules();
  {
    TfrmSetSys setSys(&main);
    setSys.show();
    // One file name per page, four in all, read by page index in the loop.
    const char* names[] = {"setsys-export", "setsys-replace-a", "setsys-replace-b",
                           "setsys-replace-c"};
    for (int i = 0; i < setSys.pcSetSys->count(); ++i) {
      setSys.pcSetSys->setCurrentIndex(i);
      Settle(150);
      Save(&setSys, names[i]);
    }
    setSys.reject();
  }

  // DrawAtScreenSizes reuses the tabs, the editor and the export window opened by the earlier
  // steps, so it runs after them.
  ShowEditorPages(main);
  DrawDownloadWindows(main);
  DrawAtScreenSizes(main);
  DrawBrowser(main);
  return 0;
}
