#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "../export/ExportFixture.h"
#include "../publish/FakePlatform.h"
#include "GuiTestSupport.h"
#include "ItemFixture.h"
#include "download/PictureNames.h"
#include "export/ExportChoice.h"
#include "export/ItemDataLoad.h"
#include "gui/items/ExportJobModel.h"
#include "gui/items/ExportRunAdapter.h"
#include "gui/items/PublishJobModel.h"
#include "gui/items/PublishPanel.h"
#include "gui/items/frmItemExpent.h"
#include "gui/main/TabSheet.h"
#include "gui/main/frmMain.h"
#include "publish/ShopAuth.h"
#include "store/OwnShops.h"

using namespace vistrel;
using namespace vistrel::test;
namespace fs = std::filesystem;

namespace {
enum { kNum_iid, kTitle, kStatus, kRemark };
}  // namespace

class ExportWindowTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TGuiFixture> F;
  QPointer<TfrmItemExpent> Frm;
  std::unique_ptr<TTempDir> Out;
  TFakeShop Shop;

  void Add(int first, int count) {
    dmData->conData.Db().exec("BEGIN");
    for (int i = first; i < first + count; ++i) AddTestItem(std::to_string(i));
    dmData->conData.Db().exec("COMMIT");
    for (int i = first; i < first + count; ++i)
      QVERIFY(Frm->AddItem(LoadItemData(std::to_string(i))));
  }
  QStringList Column(int column) {
    QStringList texts;
    const QAbstractItemModel* m = Frm->lvExpent->model();
    for (int i = 0; i < m->rowCount(); ++i) texts << m->index(i, column).data().toString();
    return texts;
  }
  QString Cell(int row, int column) {
    return Frm->lvExpent->model()->index(row, column).data().toString();
  }
  void Tick(int row) {
    QAbstractItemModel* m = Frm->lvExpent->model();
    QVERIFY(m->setData(m->index(row, kNum_iid), Qt::Checked, Qt::CheckStateRole));
  }
  // Starts into `name` and waits for the end of the run.
  void RunTo(const fs::path& file) {
    QSignalSpy finished(Frm.data(), &TfrmItemExpent::RunFinished);
    Frm->edtFile->setText(QString::fromStdString(file.string()));
    Frm->btnStart->click();
    QVERIFY(Frm->Running());
    QVERIFY(!Frm->btnStart->isEnabled() && Frm->btnStop->isEnabled());
    QVERIFY(finished.wait(20000));
    QVERIFY(Frm->btnStart->isEnabled() && !Frm->btnStop->isEnabled());
  }
  // An own shop answered by `Shop`, expiring at `expires`, chosen as the window's target.
  void PublishInto(const std::string& expires) {
    TOwnShop own;
    own.nick = Shop.Nick;
    own.user_id = Shop.UserId;
    own.appkey = "12345678";
    own.session = Shop.Session;
    own.expires = expires;
    std::string error;
    QVERIFY2(SaveOwnShop(*dmData, own, &error), error.c_str());
    Frm->PublishRun().SetPlatformMaker([this] { return Shop.Client(); });
    Frm->rbPublish->setChecked(true);
  }
  QStringList PublishColumn(int column) {
    QStringList texts;
    const QAbstractItemModel* m = Frm->lvPublish->model();
    for (int i = 0; i < m->rowCount(); ++i) texts << m->index(i, column).data().toString();
    return texts;
  }
  // Clicks `button` and waits for the run it starts to end.
  void RunWith(QAbstractButton* button) {
    QSignalSpy finished(Frm.data(), &TfrmItemExpent::RunFinished);
    button->click();
    QVERIFY(Frm->Running());
    QVERIFY(!Frm->btnStart->isEnabled() && Frm->btnStop->isEnabled());
    QVERIFY(!Frm->grpPublish->isEnabled());
    QVERIFY(finished.wait(20000));
    QVERIFY(Frm->btnStart->isEnabled() && !Frm->btnStop->isEnabled());
  }
  std::vector<std::string> AddedTitles() {
    std::vector<std::string> titles;
    for (const auto& [id, fields] : Shop.State().Added) titles.push_back(fields.title);
    return titles;
  }

  // The num_iids of the run's job list, in order.
  QStringList Jobs() {
    QStringList ids;
    const TItemExpentList& jobs = Frm->Run().Jobs();
    for (size_t i = 0; i < jobs.Count(); ++i)
      ids << QString::fromStdString(jobs.Item(i)->Num_iid());
    return ids;
  }
  // The num_iids of the file's item lines, by their titles ("测试宝贝 ID").
  QStringList Exported(const fs::path& file) {
    QStringList ids;
    const auto lines = ReadExportLines(file);
    for (size_t i = 3; i < lines.size(); ++i) {
      const QString title = QString::fromStdString(SplitTabs(lines[i])[0]);
      ids << title.section(QLatin1Char(' '), 1).remove(QLatin1Char('"'));
    }
    return ids;
  }

 private Q_SLOTS:
  void init() {
    F = std::make_unique<TGuiFixture>();
    Out = std::make_unique<TTempDir>();
    MyComm->bStopExp = false;
    Frm = new TfrmItemExpent;
    new QAbstractItemModelTester(Frm->lvExpent->model(),
                                 QAbstractItemModelTester::FailureReportingMode::QtTest, Frm);
    Frm->resize(900, 400);
    Frm->show();
  }
  void cleanup() {
    delete Frm;
    Out.reset();
    F.reset();
    Shop.SetState({});
    Shop.Before = nullptr;
  }

  void publishingShowsItsOwnControlsAndKeepsThePackageOnesForALayout() {
    PublishInto("2999-01-01 00:00:00");
    QVERIFY(Frm->Publishing());
    QVERIFY(Frm->grpPublish->isVisible() && Frm->lvPublish->isVisible());
    QVERIFY(!Frm->grpFile->isVisible() && !Frm->grpPackage->isVisible() &&
            !Frm->lvExpent->isVisible());
    QCOMPARE(Frm->btnStart->text(), QStringLiteral("开始发布"));
    // The tool bar lays its buttons out after the event.
    QTRY_VERIFY(!Frm->btnDel->isVisible() && !Frm->btnAgain->isVisible());
    QCOMPARE(Frm->grpPublish->cboShop->currentText(), QString::fromStdString(Shop.Nick));
    QVERIFY(!Frm->grpPublish->dteListTime->isEnabled());
    Frm->grpPublish->rbAt->setChecked(true);
    QVERIFY(Frm->grpPublish->dteListTime->isEnabled());
    Frm->rbTb4->setChecked(true);
    QVERIFY(!Frm->Publishing() && Frm->grpFile->isVisible() && Frm->lvExpent->isVisible());
    QVERIFY(!Frm->grpPublish->isVisible());
    QCOMPARE(Frm->btnStart->text(), QStringLiteral("开始导出"));
    QTRY_VERIFY(Frm->btnDel->isVisible() && Frm->btnAgain->isVisible());
  }

  // Each item ends 已发布 with its new id, or 发布错误 with the platform limit it breaks; the
  // request carries the mode the controls say.
  void aPublishRunShowsEachItemsOutcome() {
    dmData->conData.Db().exec("BEGIN");
    AddTestItem("1");
    AddTestItem("2", {{"title", std::string(61, 'x')}});
    dmData->conData.Db().exec("COMMIT");
    QVERIFY(Frm->AddItem(LoadItemData("1")) && Frm->AddItem(LoadItemData("2")));
    PublishInto("2999-01-01 00:00:00");
    Frm->grpPublish->rbWarehouse->setChecked(true);
    RunWith(Frm->btnStart);
    const QStringList status = PublishColumn(TPublishJobModel::kStatus);
    QCOMPARE(status.size(), 2);
    QCOMPARE(status[0], QStringLiteral("已发布 900000000001"));
    QVERIFY2(status[1].startsWith(QStringLiteral("发布错误 ")) &&
                 status[1].contains(QStringLiteral("标题")),
             qPrintable(status[1]));
    QCOMPARE(Shop.State().Added.size(), size_t(1));
    QCOMPARE(Shop.State().Added[0].second.approve_status, std::string("instock"));
    QVERIFY2(Frm->lblProgress->text().startsWith(QStringLiteral("发布结束，已发布 1/2，1 项错误")),
             qPrintable(Frm->lblProgress->text()));
  }

  void anExpiredShopIsRefusedBeforeAnythingStarts() {
    Add(1, 2);
    PublishInto("2001-02-03 04:05:06");
    QVERIFY(Frm->grpPublish->cboShop->currentText().endsWith(QStringLiteral("（已过期）")));
    Frm->btnStart->click();
    QVERIFY(!Frm->Running());
    QVERIFY(Frm->btnStart->isEnabled());
    TOwnShop own;
    own.nick = Shop.Nick;
    own.expires = "2001-02-03 04:05:06";
    QCOMPARE(BoxTexts(F->Dialogs),
             std::vector<std::string>{"无法发布：" + ExpiredSessionText(own)});
    QVERIFY(Shop.State().Calls.empty());
  }

  void stopEndsTheRunAfterTheItemAtHand() {
    Add(1, 3);
    PublishInto("2999-01-01 00:00:00");
    connect(Frm->lvPublish->model(), &QAbstractItemModel::dataChanged, Frm, [this] {
      if (PublishColumn(TPublishJobModel::kStatus).value(0).startsWith(QStringLiteral("已发布")) &&
          Frm->btnStop->isEnabled())
        Frm->btnStop->click();
    });
    RunWith(Frm->btnStart);
    const QStringList status = PublishColumn(TPublishJobModel::kStatus);
    QVERIFY2(status[0].startsWith(QStringLiteral("已发布")), qPrintable(status[0]));
    QCOMPARE(status.mid(1), (QStringList{"等待发布", "等待发布"}));
    QCOMPARE(Shop.State().Added.size(), size_t(1));
    QVERIFY(Frm->lblProgress->text().startsWith(QStringLiteral("已停止")));
  }

  // 检查 sends nothing and says what would fail, or that nothing would.
  void checkListsWhatWouldFailOrThatAllCanGo() {
    struct {
      const char* name;
      std::string secondTitle;
      std::string box;
    } cases[] = {{"all fine", "短标题", "全部宝贝都可以发布"},
                 {"a long title", std::string(61, 'x'), "以下宝贝不能发布：\n宝贝 2（"}};
    for (const auto& c : cases) {
      cleanup();
      init();
      dmData->conData.Db().exec("BEGIN");
      AddTestItem("1");
      AddTestItem("2", {{"title", c.secondTitle}});
      dmData->conData.Db().exec("COMMIT");
      QVERIFY(Frm->AddItem(LoadItemData("1")) && Frm->AddItem(LoadItemData("2")));
      PublishInto("2999-01-01 00:00:00");
      RunWith(Frm->grpPublish->btnCheck);
      const auto boxes = BoxTexts(F->Dialogs);
      QCOMPARE(boxes.size(), size_t(1));
      QVERIFY2(boxes[0].rfind(c.box, 0) == 0, boxes[0].c_str());
      QVERIFY(Shop.State().Calls.empty());
      QVERIFY(Shop.State().Added.empty());
    }
  }

  void startsIdleWithTheFirstFormatAndWarnsAsItShould() {
    QVERIFY(Frm->rbTb5->isChecked());
    QVERIFY(Frm->btnStart->isEnabled() && !Frm->btnStop->isEnabled());
    Frm->btnStart->click();
    Add(1, 1);
    Frm->btnStart->click();
    const fs::path existing = Out->Path() / "old.csv";
    std::ofstream(existing) << "x";
    Frm->edtFile->setText(QString::fromStdString(existing.string()));
    Frm->btnStart->click();
    QCOMPARE(BoxTexts(F->Dialogs),
             (std::vector<std::string>{"请先添加需要导出的宝贝列表！", "请设置导出文件名！",
                                       "导出文件已存在请重新设置！"}));
    QVERIFY(!Frm->Running());
    QVERIFY(!fs::exists(Out->Path() / "old"));  // no package folder made
  }

  void aRunOverThreeItemsExportsEachAndTheFileReadsBack() {
    Add(1, 3);
    QCOMPARE(Column(kStatus), (QStringList{"等待执行", "等待执行", "等待执行"}));
    QVERIFY(Frm->lvExpent->model()->index(0, kNum_iid).data(Qt::CheckStateRole).isValid());
    const fs::path file = Out->Path() / "three.csv";
    RunTo(file);
    QCOMPARE(Column(kStatus), (QStringList{"导出完成", "导出完成", "导出完成"}));
    QCOMPARE(Column(kRemark), (QStringList{"写入完成！", "写入完成！", "写入完成！"}));
    QCOMPARE(Exported(file), (QStringList{"1", "2", "3"}));
    QCOMPARE(Frm->pbExpent->value(), 3);
    QVERIFY(Frm->lblProgress->text().contains(QStringLiteral("3/3")));
    QVERIFY(fs::is_directory(Out->Path() / "three"));
  }

  void packageControlsGiveTheRunItsOptions() {
    struct TCase {
      int Target;
      QString Folder;
      TTargetForm Form;
      std::string Expected;
    };
    for (const TCase& c : {TCase{0, "D:\\x", TTargetForm::RealPath, ""},
                           TCase{1, "d:/上传", TTargetForm::Windows, "d:\\上传\\"},
                           TCase{2, "", TTargetForm::Wine, ""}}) {
      Frm->cboTarget->setCurrentIndex(c.Target);
      QCOMPARE(Frm->edtTargetFolder->isEnabled(), c.Target == 1);
      Frm->edtTargetFolder->setText(c.Folder);
      TPackageOptions options;
      QVERIFY(Frm->PackageOptions(options, nullptr));
      QVERIFY(options.TargetForm == c.Form);
      QCOMPARE(options.TargetFolder, c.Expected);
    }
  }

  void aFolderThatIsNoWindowsFolderIsRefusedBeforeTheRun() {
    Add(1, 1);
    Frm->cboTarget->setCurrentIndex(1);
    Frm->edtTargetFolder->setText(QStringLiteral("上传"));
    Frm->edtFile->setText(QString::fromStdString((Out->Path() / "x.csv").string()));
    Frm->btnStart->click();
    QVERIFY(!Frm->Running());
    const std::vector<std::string> boxes = BoxTexts(F->Dialogs);
    QCOMPARE(boxes.size(), size_t(1));
    QVERIFY(QString::fromStdString(boxes[0]).contains(QStringLiteral("盘符")));
    QVERIFY(!fs::exists(Out->Path() / "x.csv"));
  }

  void aZippedRunWritesTheZipBesideTheFile() {
    Add(1, 2);
    Frm->chkZip->setChecked(true);
    RunTo(Out->Path() / "zipped.csv");
    QVERIFY(fs::is_regular_file(Out->Path() / "zipped.zip"));
    QVERIFY(Frm->lblProgress->text().contains(QStringLiteral("压缩包")));
  }

  // The job at hand as the stop comes is finished, none is taken after it: the rest wait and
  // the next run into a new file takes them, so each item is in one of the two files.
  void stopAfterTheFirstItemLeavesTheRestForTheNextRun() {
    Frm->Run().SetWorkers(1);
    Add(1, 3);
    // Stop as soon as the first job is written: the worker waits for this thread meanwhile.
    connect(Frm->lvExpent->model(), &QAbstractItemModel::dataChanged, Frm, [this] {
      if (Cell(0, kStatus) == QStringLiteral("导出完成") && Frm->btnStop->isEnabled())
        Frm->btnStop->click();
    });
    const fs::path file = Out->Path() / "stopped.csv";
    RunTo(file);
    QCOMPARE(Column(kStatus), (QStringList{"导出完成", "等待执行", "等待执行"}));
    QCOMPARE(Exported(file), QStringList{"1"});
    QVERIFY(Frm->lblProgress->text().contains(QStringLiteral("已停止")));

    Frm->lvExpent->model()->disconnect(Frm);
    const fs::path rest = Out->Path() / "rest.csv";
    RunTo(rest);
    QCOMPARE(Exported(rest), (QStringList{"2", "3"}));
    QCOMPARE(Column(kStatus), (QStringList{"导出完成", "导出完成", "导出完成"}));

    // "重新导出" takes a ticked finished row back.
    Tick(1);
    Frm->btnAgain->click();
    QCOMPARE(Column(kStatus), (QStringList{"导出完成", "等待执行", "导出完成"}));
  }

  // The file's folder disappears before the end: the status line says the file was not written
  // and why, and no row claims "导出完成".
  void aFileThatCannotBeWrittenEndsEveryJobInError() {
    Add(1, 3);
    const fs::path folder = Out->Path() / "gone";
    fs::create_directories(folder);
    connect(Frm->lvExpent->model(), &QAbstractItemModel::dataChanged, Frm, [&] {
      if (Column(kStatus).count(QStringLiteral("导出完成")) == 3) fs::remove_all(folder);
    });
    const fs::path file = folder / "lost.csv";
    RunTo(file);
    QVERIFY(!fs::exists(file));
    QCOMPARE(Column(kStatus), (QStringList{"导出错误", "导出错误", "导出错误"}));
    for (const QString& remark : Column(kRemark))
      QVERIFY2(remark.startsWith(QStringLiteral("导出文件未能写入：")), qPrintable(remark));
    const QString status = Frm->lblProgress->text();
    QVERIFY2(status.startsWith(QStringLiteral("导出文件未能写入：") +
                               QString::fromStdString(file.string()) + QStringLiteral("（")),
             qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("3 项导出错误，已导出 0/3")), qPrintable(status));
    QVERIFY(!status.contains(QStringLiteral("导出结束")));
    Frm->lvExpent->model()->disconnect(Frm);
  }

  // The list shows the run's jobs through every change: one job handed over is one row
  // inserted, a portion of a choice one insertion of its rows, a delete the removal of the
  // deleted rows alone (no reset, no rebuild), and during a long run whose written jobs are
  // dropped portion by portion the rows stay the run's jobs at every step.
  void theJobListFollowsTheRunThroughEveryChange() {
    QAbstractItemModel* rows = Frm->lvExpent->model();
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    Add(1, 3);
    QCOMPARE(inserted.count(), 3);
    dmData->conData.Db().exec("BEGIN");
    for (int i = 4; i <= 6; ++i) AddTestItem(std::to_string(i));
    dmData->conData.Db().exec("COMMIT");
    QVERIFY(Frm->Run().SetChoice(TExportChoice::Ids({"4", "5", "6"})));
    QCOMPARE(inserted.count(), 4);
    QCOMPARE(inserted.last().at(1).toInt(), 3);
    QCOMPARE(inserted.last().at(2).toInt(), 5);
    QCOMPARE(Column(kNum_iid), Jobs());

    for (int row : {0, 2, 3}) Tick(row);
    Frm->btnDel->click();
    QCOMPARE(Column(kNum_iid), (QStringList{"2", "5", "6"}));
    QCOMPARE(Column(kNum_iid), Jobs());
    QCOMPARE(removed.count(), 2);
    for (int row : {0, 1, 2}) Tick(row);
    Frm->btnDel->click();
    QCOMPARE(rows->rowCount(), 0);
    QCOMPARE(removed.count(), 3);

    const int items = TExportRun::kPortion * 2 + 30;
    dmData->conData.Db().exec("BEGIN");
    for (int i = 0; i < items; ++i) AddTestItem(std::to_string(5000 + i), {{"ItemTag", "long"}});
    dmData->conData.Db().exec("COMMIT");
    QVERIFY(Frm->Run().SetChoice(TExportChoice::Tag("long")));
    int checks = 0, mismatches = 0;
    connect(Frm->RunAdapter(), &TExportRunAdapter::ProgressChanged, Frm, [&] {
      ++checks;
      if (Column(kNum_iid) != Jobs()) ++mismatches;
    });
    RunTo(Out->Path() / "long.csv");
    QCOMPARE(Frm->Run().Progress().Done, items);
    QCOMPARE(checks, items);
    QCOMPARE(mismatches, 0);
    QCOMPARE(Column(kNum_iid), Jobs());
    QVERIFY(removed.count() > 3);  // written portions were dropped
    QCOMPARE(reset.count(), 0);
  }

  // A job whose picture cannot be copied is written but ends "导出错误": its row says which
  // pictures failed, the progress counts it among the done, and the end caption names it.
  void aJobWhosePictureCannotBeCopiedEndsInErrorAndIsCounted() {
    dmData->conData.Db().exec("BEGIN");
    for (int i = 1; i <= 3; ++i) AddTestItem(std::to_string(i));
    dmData->conData.Db().exec("COMMIT");
    // The picture's file is a folder: it is there, and it cannot be copied.
    const fs::path picture =
        AddTestPicture("2", "pic2", QStringLiteral("2"), 0x2f855a).toStdString();
    fs::remove(picture);
    fs::create_directory(picture);
    for (int i = 1; i <= 3; ++i) QVERIFY(Frm->AddItem(LoadItemData(std::to_string(i))));
    const fs::path file = Out->Path() / "pictures.csv";
    RunTo(file);
    QCOMPARE(Column(kStatus), (QStringList{"导出完成", "导出错误", "导出完成"}));
    QVERIFY2(Cell(1, kRemark).startsWith(QStringLiteral("写入完成，图片复制失败：宝贝图片1张")),
             qPrintable(Cell(1, kRemark)));
    QCOMPARE(Exported(file), (QStringList{"1", "2", "3"}));
    QCOMPARE(Frm->Run().Progress().Failed, 1);
    QCOMPARE(Frm->pbExpent->value(), 3);
    const QString status = Frm->lblProgress->text();
    QVERIFY2(status.startsWith(
                 QStringLiteral("导出结束，1 项导出错误（图片未能全部复制），已导出 3/3，用时 ")),
             qPrintable(status));
  }

  // The window (and with it the run) goes away while a run is going: the run is stopped and
  // waited for before the window is gone, and the file holds what a stopped run leaves, the
  // first items in order.
  void destroyingTheWindowDuringARunLeavesTheFileOfAStoppedRun() {
    Frm->Run().SetWorkers(1);
    Add(1, 200);
    const fs::path file = Out->Path() / "destroyed.csv";
    Frm->edtFile->setText(QString::fromStdString(file.string()));
    Frm->btnStart->click();
    QVERIFY(Frm->Running());
    // The worker's steps are served here, without the event loop, until the first job is
    // written; the worker then waits for this thread while the window goes.
    F->Dispatcher.ServeUntil([this] { return Cell(0, kStatus) == QStringLiteral("导出完成"); });
    QVERIFY(Frm->Running());
    delete Frm.data();
    QVERIFY(fs::exists(file));  // written at the run's end, before the window was gone
    const QStringList exported = Exported(file);
    QVERIFY(!exported.isEmpty() && exported.size() <= 200);
    for (int i = 0; i < exported.size(); ++i) QCOMPARE(exported[i], QString::number(i + 1));
  }

  // 删除任务 acts on ticked waiting jobs, 重新导出 on ticked jobs a run has taken: with none of
  // those, each says why in a box and changes nothing; a partial delete says what stayed.
  void deleteAndExportAgainSayWhyWhenNothingFits() {
    Add(1, 2);
    RunTo(Out->Path() / "two.csv");
    Add(3, 1);
    const QStringList statuses{"导出完成", "导出完成", "等待执行"};
    struct Case {
      QList<int> Ticked;
      QToolButton* Button;
      QString Says;
    };
    const QList<Case> cases = {
        {{}, Frm->btnDel, QStringLiteral("没有勾选的任务。请先勾选要删除的任务。")},
        {{}, Frm->btnAgain, QStringLiteral("没有勾选的任务。请先勾选要重新导出的任务。")},
        {{0, 1}, Frm->btnDel,
         QStringLiteral("勾选的任务都已导出过，不能删除：只能删除等待执行的任务。")},
        {{2}, Frm->btnAgain,
         QStringLiteral("没有导出完成或出错的任务可重新导出：勾选的任务都在等待执行。")},
    };
    QAbstractItemModel* m = Frm->lvExpent->model();
    for (const Case& c : cases) {
      F->Dialogs.Boxes.clear();
      for (int row = 0; row < m->rowCount(); ++row)
        m->setData(m->index(row, kNum_iid), c.Ticked.contains(row) ? Qt::Checked : Qt::Unchecked,
                   Qt::CheckStateRole);
      c.Button->click();
      QCOMPARE(BoxTexts(F->Dialogs), std::vector<std::string>{c.Says.toStdString()});
      QCOMPARE(Column(kNum_iid), (QStringList{"1", "2", "3"}));
      QCOMPARE(Column(kStatus), statuses);
    }
    F->Dialogs.Boxes.clear();
    Tick(0);
    Tick(2);
    Frm->btnDel->click();
    QVERIFY(F->Dialogs.Boxes.empty());
    QCOMPARE(Column(kNum_iid), (QStringList{"1", "2"}));
    QCOMPARE(Frm->lblProgress->text(),
             QStringLiteral("已删除 1 个任务；1 个已导出过的任务未删除"));
  }

  void deleteTaskDropsTickedWaitingJobsOnly() {
    Add(1, 3);
    Tick(0);
    Tick(2);
    Frm->btnDel->click();
    QCOMPARE(Column(kNum_iid), QStringList{"2"});
    QVERIFY(!Frm->GetItemOfNum_iid("1"));
    QVERIFY(Frm->AddItem(LoadItemData("1")));  // it may be handed over again
    QCOMPARE(Column(kNum_iid), (QStringList{"2", "1"}));
  }

  void closingDuringARunStopsItAndWaits() {
    Add(1, 40);
    TfrmMain main;
    main.ShowFormTab(Frm);
    QVERIFY(main.FindTabByForm(Frm));
    QSignalSpy finished(Frm.data(), &TfrmItemExpent::RunFinished);
    const fs::path file = Out->Path() / "closed.csv";
    Frm->edtFile->setText(QString::fromStdString(file.string()));
    Frm->btnStart->click();
    QVERIFY(Frm->Running());
    QVERIFY(TfrmMain::FormCanClose(Frm));  // stops the run and waits for its end
    QCOMPARE(finished.count(), 1);
    QVERIFY(!Frm->Running());
    QVERIFY(fs::exists(file));
    QVERIFY(Exported(file).size() < 40);
    main.PCMainClose();
    QTRY_VERIFY(!Frm);
  }
};

QTEST_MAIN(ExportWindowTest)
#include "ExportWindowTest.moc"
