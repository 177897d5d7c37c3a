#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWebEngineDownloadRequest;
class QWidget;
class QWebEnginePage;

namespace vistrel {

class IWorkbench;

// What one browser's page asks to save (the engine's "Save page" and "Save link" of its menu, a
// download link) goes into the download folder: asked for once, then remembered for every
// later download. The name is kept, with " (2)", " (3)"... when the folder holds it already.
// Progress and the end go to the program's status pane and the log; a failure is also told in
// a box, with the file and the reason in Chinese.
class TWebDownloads : public QObject {
  Q_OBJECT
 public:
  // `parent`: the browser window, over which the folder is asked for.
  TWebDownloads(QWebEnginePage* page, IWorkbench& shell, QWidget* parent);

  // Asks for the folder when none is remembered; answers it, or empty when the seller cancels.
  // The tests answer in advance.
  std::function<QString()> AskFolder;

  // Why a download stopped, for the seller.
  static QString InterruptText(int reason, const QString& engineText);

 Q_SIGNALS:
  // A download of this page has ended: its file, and whether it was saved whole.
  void DownloadEnded(const QString& file, bool ok);

 private:
  void Requested(QWebEngineDownloadRequest* request);
  void Progress(QWebEngineDownloadRequest* request);
  void Ended(QWebEngineDownloadRequest* request);

  QPointer<QWebEnginePage> FPage;
  IWorkbench& FShell;
};

}  // namespace vistrel
