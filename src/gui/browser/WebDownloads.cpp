/*
 * Handles downloads started from one browser page. On the profile's request signal it picks a
 * folder, the remembered one or else one asked of the user through AskFolder. It gives the file a
 * name not yet taken there, accepts, then reports progress and the end on the workbench's status
 * line and in the log. Requests from other pages, or not in the requested state, are ignored here.
 * Each finished download emits DownloadEnded with its full path and whether it completed. A
 * failure other than the user's cancel is also passed to ShowMeg.
 */
#include "gui/browser/WebDownloads.h"

#include <QDir>
#include <QWidget>
#include <QFileInfo>
#include <QLocale>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include "core/MyComm.h"
#include "core/UserDialogs.h"
#include "gui/widgets/FileDialogs.h"
#include "gui/widgets/Workbench.h"

namespace vistrel {

namespace {

using TRequest = QWebEngineDownloadRequest;

// `name` in `folder`, or "name (2).ext" and so on when a file holds that name already.
QString FreeName(const QDir& folder, const QString& name) {
  // A name no file holds yet is kept as it is.
  if (!folder.exists(name)) return name;
  const QFileInfo info(name);
  // completeBaseName keeps everything before the last dot, so "a.tar.gz" becomes "a.tar (2).gz".
  const QString base = info.completeBaseName();
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  // Counts up from 2 and returns the first candidate no file holds. With "report (2).pdf" taken,
  // "report.pdf" becomes "report (3).pdf".
  for (int n = 2;; ++n) {
    const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
    if (!folder.exists(candidate)) return candidate;
  }
}

QString Size(qint64 bytes) { return QLocale::system().formattedDataSize(bytes); }

}  // namespace

TWebDownloads::TWebDownloads(QWebEnginePage* page, IWorkbench& shell, QWidget* parent)
    : QObject(parent), FPage(page), FShell(shell) {
  // AskFolder is a replaceable member. By default it opens the folder chooser over `parent`.
  AskFolder = [parent]() -> QString {
    return ChooseFolder(parent, TFileKind::WebDownload, QStringLiteral("选择下载文件夹"));
  };
  // Every browser shares the profile; each takes its own page's downloads.
  connect(page->profile(), &QWebEngineProfile::downloadRequested, this, &TWebDownloads::Requested);
}

QString TWebDownloads::InterruptText(int reason, const QString& engineText) {
  QString text;
  switch (reason) {
    case TRequest::FileFailed:
      text = QStringLiteral("文件无法写入");
      break;
    case TRequest::FileAccessDenied:
      text = QStringLiteral("没有权限写入下载文件夹");
      break;
    case TRequest::FileNoSpace:
      text = QStringLiteral("磁盘空间不足");
      break;
    case TRequest::FileNameTooLong:
      text = QStringLiteral("文件名太长");
      break;
    case TRequest::FileTooLarge:
      text = QStringLiteral("文件太大");
      break;
    case TRequest::FileTransientError:
      text = QStringLiteral("文件暂时无法写入");
      break;
    case TRequest::FileBlocked:
    case TRequest::FileSecurityCheckFailed:
      text = QStringLiteral("文件被安全设置阻止");
      break;
    case TRequest::FileTooShort:
      text = QStringLiteral("收到的内容不完整");
      break;
    case TRequest::NetworkFailed:
      text = QStringLiteral("网络错误");
      break;
    case TRequest::NetworkTimeout:
      text = QStringLiteral("网络超时");
      break;
    case TRequest::NetworkDisconnected:
      text = QStringLiteral("网络连接已断开");
      break;
    case TRequest::NetworkServerDown:
      text = QStringLiteral("服务器无法访问");
      break;
    case TRequest::NetworkInvalidRequest:
      text = QStringLiteral("请求无效");
      break;
    case TRequest::ServerFailed:
      text = QStringLiteral("服务器出错");
      break;
    case TRequest::ServerBadContent:
      text = QStringLiteral("服务器上没有这个文件");
      break;
    case TRequest::ServerUnauthorized:
      text = QStringLiteral("需要登录验证");
      break;
    case TRequest::ServerCertProblem:
      text = QStringLiteral("服务器的安全证书有问题");
      break;
    case TRequest::ServerForbidden:
      text = QStringLiteral("服务器禁止下载");
      break;
    case TRequest::ServerUnreachable:
      text = QStringLiteral("服务器无法到达");
      break;
    case TRequest::UserCanceled:
      text = QStringLiteral("已取消");
      break;
    default:
      // A reason without words of its own keeps the engine's.
      text = QStringLiteral("下载出错：") + engineText;
      break;
  }
  // Every text ends with the numeric reason in full-width brackets, so even named reasons keep
  // their code.
  return QStringLiteral("%1（%2）").arg(text).arg(reason);
}

void TWebDownloads::Requested(TRequest* request) {
  // Every TWebDownloads sharing the profile receives each request. The page and state checks mean
  // only the owning page's still-pending request is taken, and only once.
  if (!FPage || request->page() != FPage || request->state() != TRequest::DownloadRequested)
    return;
  QString folder = RememberedFolder(TFileKind::WebDownload);
  // The user is asked only when no folder is remembered. An empty folder from either source
  // cancels below.
  if (folder.isEmpty() && AskFolder) folder = AcceptChosenFolder(AskFolder(), TFileKind::WebDownload);
  const QString name = request->downloadFileName();
  if (folder.isEmpty()) {
    request->cancel();
    FShell.ShowStatus(QStringLiteral("没有选择下载文件夹，已取消下载 %1").arg(name));
    return;
  }
  request->setDownloadDirectory(folder);
  // The free name is chosen now, against the files present at the start of the download.
  request->setDownloadFileName(FreeName(QDir(folder), name));
  // Both connections use `this` as context, so they are dropped when this object is destroyed.
  connect(request, &TRequest::receivedBytesChanged, this, [this, request] { Progress(request); });
  connect(request, &TRequest::isFinishedChanged, this, [this, request] {
    // Ended runs only on the change to finished, not on any other change of that property.
    if (request->isFinished()) Ended(request);
  });
  request->accept();
  // Shows the file on the status line at once, before any bytes arrive.
  Progress(request);
}

void TWebDownloads::Progress(TRequest* request) {
  const qint64 total = request->totalBytes();
  // When the size is unknown, totalBytes is not positive and only the received amount is shown.
  FShell.ShowStatus(total > 0 ? QStringLiteral("正在下载 %1：%2 / %3")
                                    .arg(request->downloadFileName(),
                                         Size(request->receivedBytes()), Size(total))
                              : QStringLiteral("正在下载 %1：%2")
                                    .arg(request->downloadFileName(),
                                         Size(request->receivedBytes())));
}

void TWebDownloads::Ended(TRequest* request) {
  // Built from the directory and the possibly renamed file name, so it names the file actually
  // written.
  const QString file = QDir(request->downloadDirectory()).filePath(request->downloadFileName());
  if (request->state() == TRequest::DownloadCompleted) {
    FShell.ShowStatus(QStringLiteral("已下载：%1").arg(file));
    if (MyComm) MyComm->Wlog("浏览器下载完成：" + file.toStdString());
    Q_EMIT DownloadEnded(file, true);
    return;
  }
  // Any state other than completed counts as a failure here, a cancel included.
  const QString why = InterruptText(request->interruptReason(), request->interruptReasonString());
  const QString text = QStringLiteral("下载失败：%1\n%2").arg(file, why);
  FShell.ShowStatus(QStringLiteral("下载失败：%1（%2）").arg(request->downloadFileName(), why));
  if (MyComm) MyComm->Wlog("浏览器下载失败：" + file.toStdString() + "：" + why.toStdString());
  // A cancel by the user is only logged and shown on the status line.
  if (request->interruptReason() != TRequest::UserCanceled) ShowMeg(1, text.toStdString());
  Q_EMIT DownloadEnded(file, false);
}

}  // namespace vistrel
