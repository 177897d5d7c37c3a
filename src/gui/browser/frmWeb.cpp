/*
 * The browser tab's behaviour: it ties its view's page signals to the toolbar, the address box,
 * the site icon and the tab's text, and hands item links, addresses and program links to the
 * shell. A go records the asked address and starts a single-shot timer, so Going() is true while
 * that timer runs. LoadFinished ends the wait once the go's own load has begun, and a timeout ends
 * it unloaded; either way GoEnded is emitted. Titles are read from the document by script and
 * shown only if the page has not moved on since. The profile is shared with the other tabs and
 * released only after this tab's view is gone.
 */
#include "gui/browser/frmWeb.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QPointer>
#include <QWebEngineHistory>
#include <QWebEngineScript>

#include "core/InstallConfig.h"
#include "gui/browser/WebDownloads.h"
#include "gui/browser/WebProfile.h"
#include "gui/browser/WebView.h"
#include "gui/widgets/Appearance.h"
#include "gui/widgets/Workbench.h"

namespace vistrel {

namespace {

// Loaded at start; ShowTitle treats it like no page and shows "空白页" with an empty hint.
constexpr const char* kBlank = "about:blank";

}  // namespace

TfrmWeb::TfrmWeb(IWorkbench& shell, QWidget* parent)
    : TWorkWindow(parent), FShell(shell), FProfile(TWebProfile::Shared()) {
  Title = QStringLiteral("空白页");
  setWindowTitle(Title);
  SetTag(6);
  resize(kClientWidth, kClientHeight);
  CreateLayout();
  // Made after CreateLayout, because it needs WebBrowser's page.
  Downloads = new TWebDownloads(WebBrowser->page(), FShell, this);
  ConnectView();
  // The timer is the go's wait: being single-shot, its running state is Going(), and its timeout
  // ends the wait as not loaded.
  FGoTimer.setSingleShot(true);
  FGoTimer.setInterval(kGoWaitMs);
  connect(&FGoTimer, &QTimer::timeout, this, [this] { EndGoWait(false); });
  idrsAddr->setText(QString::fromLatin1(kBlank));
  WebBrowser->load(QUrl(QString::fromLatin1(kBlank)));
  UpdateStates();
}

TfrmWeb::~TfrmWeb() {
  // Pages go before their profile, which the last browser frees. A page answers its pending
  // scripts as it goes, into a window that is no longer whole.
  FClosing = true;
  // Members are destroyed before QObject deletes children, so without this delete FProfile could
  // free the profile while the view's page still used it.
  delete WebBrowser;
  FProfile.reset();
}

void TfrmWeb::ConnectView() {
  QWebEnginePage* page = WebBrowser->page();
  // Any change of these engine actions refreshes the buttons, so their state never needs polling.
  for (auto action : {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Stop,
                      QWebEnginePage::Reload})
    connect(page->action(action), &QAction::changed, this, &TfrmWeb::UpdateStates);
  connect(page, &QWebEnginePage::urlChanged, this, [this] {
    UpdateStates();
    ShowAddress();
  });
  // Go clears the flag first, so only a load begun after the go counts as the go's own.
  connect(page, &QWebEnginePage::loadStarted, this, [this] { FGoStarted = Going(); });
  connect(page, &QWebEnginePage::loadFinished, this, &TfrmWeb::LoadFinished);
  connect(page, &QWebEnginePage::titleChanged, this, &TfrmWeb::ReadTitle);
  connect(page, &QWebEnginePage::iconChanged, this, [this](const QIcon& icon) {
    // A page without an icon gets the generic one back rather than keeping the previous site's.
    FSiteIcon->setIcon(icon.isNull() ? ResourceIcon("web") : icon);
  });
  // All browsers share the program's one status pane.
  connect(page, &QWebEnginePage::linkHovered, this,
          [this](const QString& url) { FShell.ShowStatus(url); });
  connect(WebBrowser, &TWebView::NewWindowOpened, this,
          [this](const QUrl& url) { idrsAddr->setText(url.toString()); });
  connect(WebBrowser, &TWebView::RightClicked, this, &TfrmWeb::RightClicked);
  connect(WebBrowser, &TWebView::ProgramLinkClicked, this, &TfrmWeb::ProgramLinkClicked);
}

// Reload is offered whenever the page has any address, since the engine's Reload state is not
// consulted.
void TfrmWeb::UpdateStates() {
  QWebEnginePage* page = WebBrowser->page();
  CanBack = page->action(QWebEnginePage::Back)->isEnabled();
  CanForward = page->action(QWebEnginePage::Forward)->isEnabled();
  CanStop = page->action(QWebEnginePage::Stop)->isEnabled();
  btnP->setEnabled(CanBack);
  btnN->setEnabled(CanForward);
  btnC->setEnabled(CanStop);
  btnR->setEnabled(!page->url().isEmpty());
}

// --- Navigation --------------------------------------------------------------------------------

void TfrmWeb::Go(const QUrl& url) {
  // An invalid URL, as fromUserInput gives for empty text, does nothing, not even stopping the
  // current load.
  if (!url.isValid()) return;
  // Enter and a pick from the drop-down may both ask for the address being fetched.
  if (Going() && url == FGoUrl) return;
  if (CanStop) WebBrowser->stop();
  FCompleter->popup()->hide();
  // Restarting the timer gives a new go its full kGoWaitMs even if an older go was still waiting.
  FGoUrl = url;
  FGoStarted = false;
  FGoTimer.start();
  // Set before loading; ShowAddress leaves it alone until the go ends.
  idrsAddr->setText(url.toString());
  WebBrowser->load(url);
}

void TfrmWeb::btnGoClick() {
  const QString text = idrsAddr->text().trimmed();
  if (text.isEmpty()) return;
  Go(QUrl::fromUserInput(text));
}

void TfrmWeb::btnGoTbClick() {
  // An empty HomePageUrl gives an empty, invalid URL, which Go ignores.
  Go(QUrl::fromUserInput(QString::fromStdString(InstallConfig().HomePageUrl())));
}

void TfrmWeb::btnPClick() {
  if (CanBack) WebBrowser->back();
}

void TfrmWeb::btnNClick() {
  if (CanForward) WebBrowser->forward();
}

void TfrmWeb::btnCClick() {
  if (CanStop) WebBrowser->stop();
}

void TfrmWeb::btnRClick() {
  if (!WebBrowser->url().isEmpty()) WebBrowser->reload();
}

bool TfrmWeb::MyCloseQuery() {
  if (CanStop) WebBrowser->stop();
  return true;
}

void TfrmWeb::LoadFinished(bool ok) {
  UpdateStates();
  // AddVisited keeps only http and https addresses, so failed loads and program pages stay out of
  // the list.
  if (ok) FProfile->AddVisited(WebBrowser->url());
  // The end of a navigation this go has stopped is not the end of its own.
  if (Going() && FGoStarted) EndGoWait(ok);
  ShowAddress();
  ReadTitle();
}

// Ends a go by load or by timeout alike.
void TfrmWeb::EndGoWait(bool loaded) {
  FGoTimer.stop();
  // Cleared so a later go to the same address is not dropped as a repeat.
  FGoUrl.clear();
  ShowAddress();
  Q_EMIT GoEnded(loaded);
}

// The box follows the page unless the seller is typing a new address into it.
void TfrmWeb::ShowAddress() {
  // setText clears isModified, so a box that merely has focus still follows the page.
  if (idrsAddr->hasFocus() && idrsAddr->isModified()) return;
  if (Going()) return;  // the address asked for stays until its page is there
  const QUrl url = WebBrowser->url();
  if (!url.isEmpty()) idrsAddr->setText(url.toString());
}

void TfrmWeb::ShowHistory() {
  // An empty prefix makes the completer list every visited address, newest first, as a drop-down.
  FCompleter->setCompletionPrefix(QString());
  FCompleter->complete();
}

// --- The tab's text ----------------------------------------------------------------------------

// The engine answers an untitled page's address as its title, so the document is asked.
void TfrmWeb::ReadTitle() {
  QWebEnginePage* page = WebBrowser->page();
  const QUrl url = page->url();
  QPointer<TfrmWeb> self(this);
  // The answer comes later: the QPointer covers a window freed meanwhile, and the captured url
  // lets ShowTitle drop an answer for a page already left.
  page->runJavaScript(QStringLiteral("document.title"), QWebEngineScript::ApplicationWorld,
                      [self, url](const QVariant& title) {
                        if (self && !self->FClosing) self->ShowTitle(title.toString(), url);
                      });
}

void TfrmWeb::ShowTitle(const QString& title, const QUrl& url) {
  if (url != WebBrowser->url()) return;  // a later page's answer follows
  if (url.isEmpty() || url.toString() == QLatin1String(kBlank)) {
    FFullTitle.clear();
    Title = QStringLiteral("空白页");
  } else {
    const QString trimmed = title.trimmed();
    // A blank title falls back to the address; a 30-character title shows its first 20 as the
    // tab's text and all 30 as the hint.
    FFullTitle = trimmed.isEmpty() ? url.toString() : trimmed;
    Title = FFullTitle.left(kTitleChars);
  }
  Q_EMIT TabTextChanged(Title);
  Q_EMIT TabHintChanged(FFullTitle);
}

// --- Handing over to the download window -------------------------------------------------------

void TfrmWeb::RightClicked(const QString& itemId, const QPoint& globalPos) {
  // Kept even when empty, so N1Click after a right click on another link adds nothing.
  ItemId = itemId;
  if (!ItemId.isEmpty()) pmTool->popup(globalPos);
}

void TfrmWeb::N1Click() {
  if (!ItemId.isEmpty()) FShell.AddDownloadItem(ItemId);
}

// --- The program's own pages ------------------------------------------------------------------

QUrl TfrmWeb::GuideUrl() { return QUrl(QStringLiteral("qrc:/guide/guide.html")); }

void TfrmWeb::ShowGuide() { Go(GuideUrl()); }

void TfrmWeb::ShowHelp(const QString& html) {
  if (CanStop) WebBrowser->stop();
  // Stopping first keeps a pending load from replacing the help; the qrc:/help/ base resolves the
  // help's relative links and pictures from the resources.
  WebBrowser->setHtml(html, QUrl(QStringLiteral("qrc:/help/")));
}

void TfrmWeb::ProgramLinkClicked(const QUrl& url) {
  using W = IWorkbench::TWindow;
  static const QList<QPair<QString, W>> windows = {{QStringLiteral("keys"), W::AppKeys},
                                                   {QStringLiteral("rules"), W::Rules},
                                                   {QStringLiteral("download"), W::Download},
                                                   {QStringLiteral("manager"), W::ItemManager},
                                                   {QStringLiteral("help"), W::Help}};
  // For "qrc:/guide/open/keys" the path is "/guide/open/keys"; dropping the 12-character prefix
  // leaves "keys". A name not in the table opens nothing.
  const QString name = url.path().mid(int(qstrlen(TWebView::kProgramLinks)));
  for (const auto& [path, window] : windows)
    if (name == path) {
      FShell.OpenWindow(window);
      return;
    }
}

void TfrmWeb::btnAddClick() {
  const QString address = idrsAddr->text().trimmed();
  // The box's text as typed, which may differ from the page's current address.
  if (!address.isEmpty()) FShell.AddDownloadPage(address);
}

}  // namespace vistrel
