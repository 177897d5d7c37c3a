#include "gui/browser/frmWeb.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLabel>
#include <QTabWidget>
#include <QWebEngineHistory>
#include <QWebEngineScript>

#include "core/InstallConfig.h"
#include "gui/browser/WebProfile.h"
#include "gui/browser/WebView.h"
#include "gui/download/DownloadTaskModel.h"
#include "gui/download/frmItemLoad.h"
#include "gui/main/frmMain.h"
#include "gui/widgets/Appearance.h"

namespace vistrel {

namespace {

constexpr const char* kBlank = "about:blank";

// The main window's download window, opened first when `open` and it does not exist yet.
TfrmItemLoad* DownloadWindow(bool open) {
  TfrmMain* main = frmMain;
  if (!main) return nullptr;
  if (open) main->actItemLoad->trigger();
  return qobject_cast<TfrmItemLoad*>(main->frmItemLoad.data());
}

}  // namespace

TfrmWeb::TfrmWeb(QWidget* parent) : TWorkWindow(parent), FProfile(TWebProfile::Shared()) {
  Title = QStringLiteral("空白页");
  setWindowTitle(Title);
  SetTag(6);
  resize(kClientWidth, kClientHeight);
  CreateLayout();
  ConnectView();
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
  delete WebBrowser;
  FProfile.reset();
}

void TfrmWeb::ConnectView() {
  QWebEnginePage* page = WebBrowser->page();
  for (auto action : {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Stop,
                      QWebEnginePage::Reload})
    connect(page->action(action), &QAction::changed, this, &TfrmWeb::UpdateStates);
  connect(page, &QWebEnginePage::urlChanged, this, [this] {
    UpdateStates();
    ShowAddress();
  });
  connect(page, &QWebEnginePage::loadStarted, this, [this] { FGoStarted = Going(); });
  connect(page, &QWebEnginePage::loadFinished, this, &TfrmWeb::LoadFinished);
  connect(page, &QWebEnginePage::titleChanged, this, &TfrmWeb::ReadTitle);
  connect(page, &QWebEnginePage::iconChanged, this, [this](const QIcon& icon) {
    FSiteIcon->setIcon(icon.isNull() ? ResourceIcon("web") : icon);
  });
  // All browsers share the main window's one status pane.
  connect(page, &QWebEnginePage::linkHovered, this, [](const QString& url) {
    if (frmMain) frmMain->rzstspnSt->setText(url);
  });
  connect(WebBrowser, &TWebView::NewWindowOpened, this,
          [this](const QUrl& url) { idrsAddr->setText(url.toString()); });
  connect(WebBrowser, &TWebView::RightClicked, this, &TfrmWeb::RightClicked);
}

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
  if (!url.isValid()) return;
  // Enter and a pick from the drop-down may both ask for the address being fetched.
  if (Going() && url == FGoUrl) return;
  if (CanStop) WebBrowser->stop();
  FCompleter->popup()->hide();
  FGoUrl = url;
  FGoStarted = false;
  FGoTimer.start();
  idrsAddr->setText(url.toString());
  WebBrowser->load(url);
}

void TfrmWeb::btnGoClick() {
  const QString text = idrsAddr->text().trimmed();
  if (text.isEmpty()) return;
  Go(QUrl::fromUserInput(text));
}

void TfrmWeb::btnGoTbClick() {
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
  if (ok) FProfile->AddVisited(WebBrowser->url());
  // The end of a navigation this go has stopped is not the end of its own.
  if (Going() && FGoStarted) EndGoWait(ok);
  ShowAddress();
  ReadTitle();
}

void TfrmWeb::EndGoWait(bool loaded) {
  FGoTimer.stop();
  FGoUrl.clear();
  ShowAddress();
  Q_EMIT GoEnded(loaded);
}

// The box follows the page unless the seller is typing a new address into it.
void TfrmWeb::ShowAddress() {
  if (idrsAddr->hasFocus() && idrsAddr->isModified()) return;
  if (Going()) return;  // the address asked for stays until its page is there
  const QUrl url = WebBrowser->url();
  if (!url.isEmpty()) idrsAddr->setText(url.toString());
}

void TfrmWeb::ShowHistory() {
  FCompleter->setCompletionPrefix(QString());
  FCompleter->complete();
}

// --- The tab's text ----------------------------------------------------------------------------

// The engine answers an untitled page's address as its title, so the document is asked.
void TfrmWeb::ReadTitle() {
  QWebEnginePage* page = WebBrowser->page();
  const QUrl url = page->url();
  QPointer<TfrmWeb> self(this);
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
    FFullTitle = trimmed.isEmpty() ? url.toString() : trimmed;
    Title = FFullTitle.left(kTitleChars);
  }
  SetRzTabSheet(FRzTabSheet);
  Q_EMIT TitleShown(Title);
}

void TfrmWeb::SetRzTabSheet(QObject* sheet) {
  FRzTabSheet = qobject_cast<QWidget*>(sheet);
  if (!FRzTabSheet || Title.isEmpty()) return;
  for (QWidget* w = FRzTabSheet->parentWidget(); w; w = w->parentWidget()) {
    auto* tabs = qobject_cast<QTabWidget*>(w);
    if (!tabs) continue;
    const int index = tabs->indexOf(FRzTabSheet);
    if (index < 0) continue;
    tabs->setTabText(index, Title);
    tabs->setTabToolTip(index, FFullTitle);
    return;
  }
}

// --- Handing over to the download window -------------------------------------------------------

void TfrmWeb::RightClicked(const QString& itemId, const QPoint& globalPos) {
  ItemId = itemId;
  if (!ItemId.isEmpty()) pmTool->popup(globalPos);
}

void TfrmWeb::N1Click() {
  if (ItemId.isEmpty()) return;
  TfrmItemLoad* load = DownloadWindow(false);
  if (!load) load = DownloadWindow(true);
  // A running download or an item listed already: nothing, without a word.
  if (!load || !load->FStop || load->GetItemOfNum_iid(ItemId)) return;
  load->AddNewItem(ItemId, QStringLiteral("未知"));
}

void TfrmWeb::btnAddClick() {
  const QString address = idrsAddr->text().trimmed();
  if (address.isEmpty()) return;
  TfrmItemLoad* load = DownloadWindow(true);
  if (!load || !load->FStop) return;
  load->edtUrl->setText(address);
  load->btnUrl->click();
}

}  // namespace vistrel
