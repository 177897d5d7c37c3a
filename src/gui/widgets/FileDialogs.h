#pragma once
#include <QString>

class QAbstractFileIconProvider;
class QFileDialog;
class QWidget;

namespace vistrel {

// The files a seller picks in a dialog, each kind with a folder of its own that the dialog
// starts in and remembers.
enum class TFileKind { TaskList, Export, WebDownload };

struct TFileRequest {
  TFileKind Kind = TFileKind::TaskList;
  bool ForSave = false;
  QString Caption;
  QString Filter;         // "任务列表 (*.json);;所有文件 (*)"
  QString DefaultSuffix;  // added to a saved name without one
  QString Selected;       // a name or path to offer; its folder counts unless it is the data folder
};

// A file dialog of the program: Qt's own (never the platform's, which may read files to guess
// their types), naming types by their endings only, and starting in the kind's folder. Listing
// the data folder must not open Data.db or its log: see core/StoreFiles.h.
void PrepareFileDialog(QFileDialog& dialog, const TFileRequest& request);

// The chosen file after the checks: empty, with a message, when it is one of the store's own
// files; otherwise the file, with its folder remembered for the kind.
QString AcceptChosenFile(const QString& file, TFileKind kind);

// Prepares, runs and checks a dialog; empty when the seller cancels.
QString ChooseFile(QWidget* parent, const TFileRequest& request);

// The folder a dialog of `kind` starts in: the one last used, unless that is the data folder or
// gone; else a folder of the kind's own beside the pictures.
QString StartFolder(TFileKind kind);

// The folder last chosen for `kind` when it is still there and not the data folder; else empty.
QString RememberedFolder(TFileKind kind);

// The chosen folder after the checks: empty, with a message, when it is the data folder;
// otherwise the folder, remembered for the kind.
QString AcceptChosenFolder(const QString& folder, TFileKind kind);

// Asks for a folder of `kind` (starting in StartFolder), then AcceptChosenFolder. Empty when the
// seller cancels.
QString ChooseFolder(QWidget* parent, TFileKind kind, const QString& caption);

// Names files by their endings and draws plain file and folder pictures.
QAbstractFileIconProvider& NameOnlyIconProvider();

}  // namespace vistrel
