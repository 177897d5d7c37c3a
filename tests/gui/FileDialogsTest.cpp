// Linked with the open-call watch of debug builds: a dialog that opened a store file would stop
// this program at once.
#include <QAbstractFileIconProvider>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "GuiTestSupport.h"
#include "core/MyComm.h"
#include "gui/download/frmItemLoad.h"
#include "gui/items/frmItemExpent.h"
#include "gui/widgets/FileDialogs.h"
#include "gui/widgets/QtTranslations.h"
#include "support/CliRunner.h"

using namespace vistrel;
using namespace vistrel::test;
namespace fs = std::filesystem;

namespace {

// This process's POSIX locks on the store's files, as the kernel lists them.
int StoreLocks(const fs::path& folder) {
  std::set<ino_t> inodes;
  for (const char* name : {"Data.db", "Data.db-wal", "Data.db-shm"}) {
    struct stat st {};
    if (stat((folder / name).c_str(), &st) == 0) inodes.insert(st.st_ino);
  }
  std::ifstream locks("/proc/locks");
  int count = 0;
  for (std::string line; std::getline(locks, line);) {
    std::istringstream in(line);
    std::string id, kind, advisory, mode, pid, device;
    in >> id >> kind;
    if (kind == "->") in >> kind;  // a waiting lock
    in >> advisory >> mode >> pid >> device;
    if (kind != "POSIX" || pid != std::to_string(getpid())) continue;
    const auto inode = device.substr(device.rfind(':') + 1);
    for (ino_t i : inodes) count += inode == std::to_string(i);
  }
  return count;
}

}  // namespace

class FileDialogsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> F;

  fs::path DataFolder() const { return F->Data.Dir.Path(); }

  // Opens the dialog `trigger` brings up, looks at where it starts, lists the data folder in it
  // (as a seller who goes there would) until every entry's picture and type are known, then
  // cancels it. Answers the folder it started in.
  QString ListTheDataFolderIn(const std::function<void()>& trigger) {
    QString started;
    bool listed = false;
    QElapsedTimer sinceLoaded;
    RunWhenModal(trigger, [&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog) return false;
      auto* model = dialog->findChild<QFileSystemModel*>();
      if (!model) return false;
      if (started.isEmpty()) {
        started = dialog->directory().absolutePath();
        connect(model, &QFileSystemModel::directoryLoaded, dialog,
                [&](const QString&) { sinceLoaded.start(); });
        // Every file shown, as under "所有文件 (*)".
        dialog->setNameFilter(QStringLiteral("所有文件 (*)"));
        dialog->setDirectory(QString::fromStdString(DataFolder().string()));
        return false;
      }
      if (!sinceLoaded.isValid()) return false;
      // Pictures and types are read in the model's own thread as rows are asked for.
      const QModelIndex root = model->index(QString::fromStdString(DataFolder().string()));
      for (int row = 0; row < model->rowCount(root); ++row) {
        model->data(model->index(row, 0, root), Qt::DecorationRole);
        model->data(model->index(row, 2, root), Qt::DisplayRole);
      }
      if (sinceLoaded.elapsed() < 800) return false;
      listed = model->rowCount(root) >= 3;  // Data.db with its log and shared memory at least
      dialog->reject();
      return true;
    });
    [&] { QVERIFY2(listed, "the dialog listed the data folder"); }();
    return started;
  }

 private Q_SLOTS:
  void init() {
    F = std::make_unique<TGuiFixture>();
    QVERIFY(F->Data.Opened);
    QVERIFY(MyComm->SetKey("before", "1"));
    QVERIFY(fs::exists(DataFolder() / "Data.db-shm"));
  }
  void cleanup() { F.reset(); }

  // Each of the program's file dialogs, on the data folder, while the command line writes to
  // the same store: SQLite keeps its locks, so neither program loses the other's writes.
  void eachDialogListsTheDataFolderAndTheStoreStaysShared() {
    const int locks = StoreLocks(DataFolder());
    QVERIFY(locks > 0);
    TCliRunner cli(DataFolder(), DataFolder());
    const QString data = QString::fromStdString(DataFolder().string());

    TfrmItemLoad load;
    load.show();
    TfrmItemExpent expent;
    expent.show();
    const std::vector<std::pair<const char*, std::function<void()>>> dialogs = {
        {"打开任务列表", [&] { load.btnOpen->click(); }},
        {"保存任务列表", [&] { load.btnSave->click(); }},
        {"导出文件", [&] { expent.btnFile->click(); }},
    };
    int round = 0;
    for (const auto& [name, open] : dialogs) {
      ++round;
      const QString started = ListTheDataFolderIn(open);
      QVERIFY2(started != data, name);
      QCOMPARE(StoreLocks(DataFolder()), locks);
      QCOMPARE(cli.Run("settings set cli" + std::to_string(round) + " x"), 0);
      QVERIFY(MyComm->SetKey("gui" + std::to_string(round), "y"));
      QCOMPARE(cli.Run("settings get gui" + std::to_string(round)), 0);
      QVERIFY2(cli.Has("y"), cli.Out.c_str());
      QCOMPARE(QString::fromStdString(MyComm->GetKey("cli" + std::to_string(round), "")),
               QStringLiteral("x"));
    }
    QCOMPARE(cli.Run("settings get before"), 0);
    QVERIFY2(cli.Has("1"), cli.Out.c_str());
  }

  void theStoresOwnFilesAreRefusedAndFoldersRemembered() {
    const QString data = QString::fromStdString(DataFolder().string());
    for (const char* name : {"Data.db", "Data.db-wal", "Data.db-shm"}) {
      const QString file = data + QLatin1Char('/') + QLatin1String(name);
      QVERIFY(AcceptChosenFile(file, TFileKind::Export).isEmpty());
      QVERIFY(AcceptChosenFile(file, TFileKind::TaskList).isEmpty());
    }
    QCOMPARE(F->Dialogs.Boxes.size(), size_t{6});
    QVERIFY(F->Dialogs.Boxes[0].text.find("Data.db 是本程序的数据库文件") != std::string::npos);

    // Each kind starts in a folder of its own, never the data folder, and then where it was
    // last used.
    const QString tasks = StartFolder(TFileKind::TaskList), exports = StartFolder(TFileKind::Export);
    QVERIFY(tasks != data && exports != data && tasks != exports);
    TTempDir elsewhere;
    const QString chosen = QString::fromStdString((elsewhere / "shop.csv").string());
    QCOMPARE(AcceptChosenFile(chosen, TFileKind::Export), chosen);
    QCOMPARE(StartFolder(TFileKind::Export), QString::fromStdString(elsewhere.Str()));
    QCOMPARE(StartFolder(TFileKind::TaskList), tasks);
    QCOMPARE(AcceptChosenFile(data + QStringLiteral("/list.json"), TFileKind::TaskList),
             data + QStringLiteral("/list.json"));
    QCOMPARE(StartFolder(TFileKind::TaskList), tasks);
  }

  // Qt's own texts follow the seller's language: the buttons of a file dialog are Chinese.
  void aFileDialogSpeaksChinese() {
    QCOMPARE(DesktopLocale(QLocale::c()).name(), QStringLiteral("zh_CN"));
    QCOMPARE(DesktopLocale(QLocale(QLocale::German, QLocale::Germany)).name(),
             QStringLiteral("de_DE"));
    QVERIFY(InstallQtTranslations(QLocale(QLocale::Chinese, QLocale::China)) >= 1);
    QStringList buttons;
    QVERIFY(WithModal<QFileDialog>(
        [] {
          TFileRequest request;
          request.Kind = TFileKind::Export;
          request.ForSave = true;
          request.Caption = QStringLiteral("导出文件");
          ChooseFile(nullptr, request);
        },
        [&](QFileDialog* dialog) {
          for (QPushButton* b : dialog->findChildren<QPushButton*>()) buttons << b->text();
          dialog->reject();
        }));
    QVERIFY2(buttons.contains(QStringLiteral("取消")), qPrintable(buttons.join(u'|')));
    QVERIFY2(buttons.filter(QStringLiteral("保存")).size() == 1, qPrintable(buttons.join(u'|')));
  }

  void typesAreNamedByTheirEndings() {
    const QAbstractFileIconProvider& provider = NameOnlyIconProvider();
    const QString data = QString::fromStdString(DataFolder().string());
    QCOMPARE(provider.type(QFileInfo(data + QStringLiteral("/Data.db-shm"))),
             QStringLiteral("DB-SHM 文件"));
    QCOMPARE(provider.type(QFileInfo(data + QStringLiteral("/vistrel"))), QStringLiteral("文件"));
    QCOMPARE(provider.type(QFileInfo(data + QStringLiteral("/Data.db"))), QStringLiteral("DB 文件"));
    QCOMPARE(provider.type(QFileInfo(data)), QStringLiteral("文件夹"));
  }
};

QTEST_MAIN(FileDialogsTest)
#include "FileDialogsTest.moc"
