/*
 * Runs the program's file and folder pickers and keeps a last-used folder for each TFileKind under
 * a setting key read and written through MyComm. StartFolder and RememberedFolder read that
 * setting back; AcceptChosenFile and AcceptChosenFolder run their checks and then write it. The
 * folder holding dmData's data file is never offered or remembered, choosing it as a folder is
 * refused with a message, and a file of the store is refused wherever it lies. Dialogs use Qt's
 * own widget with a provider that judges files by name only. Without MyComm nothing is read or
 * saved, and without dmData no folder counts as the data folder.
 */
#include "gui/widgets/FileDialogs.h"

#include <QAbstractFileIconProvider>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <filesystem>

#include "core/HomeFolders.h"
#include "core/MyComm.h"
#include "core/StoreFiles.h"
#include "core/UserDialogs.h"
#include "core/dmData.h"

namespace vistrel {

namespace {

// The base provider asks the MIME database, which reads a file whose name says nothing (like
// "Data.db-shm") to guess its type.
class TNameOnlyIconProvider : public QAbstractFileIconProvider {
 public:
  using QAbstractFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override {
    // Only the base provider's standard folder or file picture is used; the file itself is never
    // examined.
    return icon(info.isDir() ? Folder : File);
  }
  QString type(const QFileInfo& info) const override {
    if (info.isDir()) return QStringLiteral("文件夹");
    const QString suffix = info.suffix();
    // For example, "report.csv" is typed by "CSV"; a name with no ending gets the plain file type.
    return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
  }
};

const char* SettingKey(TFileKind kind) {
  switch (kind) {
    case TFileKind::TaskList:
      return "TaskListPath";
    case TFileKind::Export:
      return "ExportPath";
    case TFileKind::WebDownload:
      return "WebDownloadPath";
  }
  // This is reached only by a value outside the enum.
  return "";
}

QString OwnFolderName(TFileKind kind) {
  switch (kind) {
    case TFileKind::TaskList:
      return QStringLiteral("任务列表");
    case TFileKind::Export:
      return QStringLiteral("导出");
    case TFileKind::WebDownload:
      return QStringLiteral("下载");
  }
  return {};
}

QString Canonical(const QString& folder) {
  // canonicalFilePath resolves links but is empty for a missing path. A cleaned absolute path then
  // stands in, so two spellings of the same missing folder still compare equal.
  const QString c = QFileInfo(folder).canonicalFilePath();
  return c.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : c;
}

bool IsDataFolder(const QString& folder) {
  if (!dmData) return false;
  const QString data =
      QString::fromStdString(std::filesystem::absolute(dmData->DataFile()).parent_path().string());
  return Canonical(folder) == Canonical(data);
}

bool Usable(const QString& folder) {
  // An empty path, a missing path, a non-folder or the data folder is rejected.
  return !folder.isEmpty() && QFileInfo(folder).isDir() && !IsDataFolder(folder);
}

QString OwnFolder(TFileKind kind) {
  const std::string home = MyComm ? MyComm->MySoftPath : std::string();
  // The base folder is DefaultDataHomeFolder of the program's path, or the user's home when MyComm
  // is null or the path is empty.
  const QString base = home.empty() ? QDir::homePath()
                                    : QString::fromStdString(DefaultDataHomeFolder(home).string());
  const QString folder = QDir(base).filePath(OwnFolderName(kind));
  QDir().mkpath(folder);
  // When mkpath fails, the user's home folder is answered instead.
  return QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

}  // namespace

QAbstractFileIconProvider& NameOnlyIconProvider() {
  // One static instance serves every dialog; the dialogs receive only a pointer to it.
  static TNameOnlyIconProvider provider;
  return provider;
}

QString RememberedFolder(TFileKind kind) {
  const QString remembered =
      MyComm ? QString::fromStdString(MyComm->GetKey(SettingKey(kind), "")) : QString();
  // A remembered folder that has since been deleted answers empty.
  return Usable(remembered) ? remembered : QString();
}

QString ChooseFolder(QWidget* parent, TFileKind kind, const QString& caption) {
  QFileDialog dialog(parent);
  // An icon provider takes effect only in Qt's own dialog.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setOption(QFileDialog::ShowDirsOnly);
  dialog.setIconProvider(&NameOnlyIconProvider());
  dialog.setWindowTitle(caption);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setDirectory(StartFolder(kind));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return AcceptChosenFolder(dialog.selectedFiles().first(), kind);
}

QString AcceptChosenFolder(const QString& folder, TFileKind kind) {
  if (folder.isEmpty()) return {};
  // A download named like the store's files must never land beside them.
  if (IsDataFolder(folder)) {
    ShowMeg(1, folder.toStdString() + " 是本程序的数据文件夹，不能用作" +
                   OwnFolderName(kind).toStdString() + "文件夹，请另选一个文件夹。");
    return {};
  }
  // The folder is stored only after the data-folder check has passed.
  if (MyComm) MyComm->SetKey(SettingKey(kind), folder.toStdString());
  return folder;
}

QString StartFolder(TFileKind kind) {
  const QString remembered =
      MyComm ? QString::fromStdString(MyComm->GetKey(SettingKey(kind), "")) : QString();
  return Usable(remembered) ? remembered : OwnFolder(kind);
}

void PrepareFileDialog(QFileDialog& dialog, const TFileRequest& request) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setIconProvider(&NameOnlyIconProvider());
  dialog.setWindowTitle(request.Caption);
  dialog.setAcceptMode(request.ForSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.ForSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.Filter.isEmpty()) dialog.setNameFilter(request.Filter);
  if (!request.DefaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.DefaultSuffix);
  const QFileInfo offered(request.Selected);
  // The offered file's folder is used only when Selected is an absolute path in a usable folder. A
  // bare name such as "list.json" starts in StartFolder but still fills the name field.
  const bool ownFolder = !request.Selected.isEmpty() && offered.isAbsolute() &&
                         Usable(offered.absolutePath());
  dialog.setDirectory(ownFolder ? offered.absolutePath() : StartFolder(request.Kind));
  // Only the name part goes into the name field; the folder was set just above.
  if (!request.Selected.isEmpty()) dialog.selectFile(offered.fileName());
}

QString AcceptChosenFile(const QString& file, TFileKind kind) {
  if (file.isEmpty()) return {};
  if (TStoreFiles::Contains(file.toStdString())) {
    ShowMeg(1, file.toStdString() + " 是本程序的数据库文件，不能用作" +
                   OwnFolderName(kind).toStdString() + "文件，请另选一个文件。");
    return {};
  }
  const QString folder = QFileInfo(file).absolutePath();
  // A file accepted from the data folder is returned, but its folder is not remembered.
  if (MyComm && !IsDataFolder(folder)) MyComm->SetKey(SettingKey(kind), folder.toStdString());
  return file;
}

QString ChooseFile(QWidget* parent, const TFileRequest& request) {
  QFileDialog dialog(parent);
  PrepareFileDialog(dialog, request);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return AcceptChosenFile(dialog.selectedFiles().first(), request.Kind);
}

}  // namespace vistrel
