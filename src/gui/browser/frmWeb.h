#pragma once
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <memory>

#include "gui/widgets/WorkWindow.h"

class QCompleter;

namespace vistrel {

class IWorkbench;
class TWebDownloads;
class TWebProfile;
class TWebView;

// "浏览器": a browser tab in which the seller walks the marketplace's shop and item pages and
// hands a page's address, or a single item link, to the download window through the shell.
// Its tab's text and hint follow the page.
class TfrmWeb : public TWorkWindow {
  Q_OBJECT
 public:
  // How long a go waits for its page before the window shows whatever has arrived.
  static constexpr int kGoWaitMs = 6000;
  static constexpr int kTitleChars = 20;
  static constexpr int kClientWidth = 875;
  static constexpr int kClientHeight = 547;

  explicit TfrmWeb(IWorkbench& shell, QWidget* parent = nullptr);
  ~TfrmWeb() override;

  // The page's navigation state, as the engine reports it.
  bool CanBack = false;
  bool CanForward = false;
  bool CanStop = false;
  // The item of the link under the mouse at the last right click; empty for any other link.
  QString ItemId;
  // The tab's text: the first 20 characters of the page's title, else of its address.
  QString Title;

  // Stops a navigation in progress; the window may always close.
  bool MyCloseQuery() override;

  // Goes to `url`, stopping a navigation in progress first. The window never waits for the
  // page: GoEnded tells when it has loaded or kGoWaitMs have passed.
  void Go(const QUrl& url);
  // True from a go until its page has loaded or its wait has run out.
  bool Going() const { return FGoTimer.isActive(); }

  void btnGoClick();    // the address box's text (Enter does the same)
  void btnGoTbClick();  // home: HomePageUrl of vistrel.conf
  void btnPClick();
  void btnNClick();
  void btnCClick();
  void btnRClick();
  // "添加宝贝下载": the address box's text to the download window's 搜索网址, then its add.
  void btnAddClick();
  // "增加到下载": the right-clicked item as a new task of the idle download window.
  void N1Click();

  // The program's own pages in this tab. The guide of a first start: its links ask the shell
  // for the windows they name ("qrc:/guide/open/keys", .../rules, .../download, .../manager,
  // .../help) and the guide stays.
  static QUrl GuideUrl();
  void ShowGuide();
  // The help as HTML (HelpHtml), with its own title.
  void ShowHelp(const QString& html);

  QToolBar* rztlbr1;
  QToolButton *btnGoTb, *btnP, *btnN, *btnC, *btnR, *btnAdd;
  QWidget* pnl1;
  QLineEdit* idrsAddr;
  QAction* actHistory;  // the address box's drop-down of visited addresses
  QToolButton* btnGo;
  TWebView* WebBrowser;
  QMenu* pmTool;
  QAction* N1;
  // What this tab's page saves ("Save page", "Save link" of the engine's menu).
  TWebDownloads* Downloads;

 Q_SIGNALS:
  // A go's wait has ended: its page loaded (`loaded`), failed, or kGoWaitMs passed first.
  void GoEnded(bool loaded);

 private:
  void CreateLayout();
  void ConnectView();
  void UpdateStates();
  void LoadFinished(bool ok);
  void EndGoWait(bool loaded);
  void ShowAddress();
  void ReadTitle();
  void ShowTitle(const QString& title, const QUrl& url);
  void ShowHistory();
  void RightClicked(const QString& itemId, const QPoint& globalPos);
  void ProgramLinkClicked(const QUrl& url);

  IWorkbench& FShell;
  std::shared_ptr<TWebProfile> FProfile;
  QCompleter* FCompleter;
  QAction* FSiteIcon;
  QTimer FGoTimer;
  QUrl FGoUrl;
  bool FGoStarted = false;  // the go's own load has begun
  QString FFullTitle;
  bool FClosing = false;
};

}  // namespace vistrel
