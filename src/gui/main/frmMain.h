#pragma once
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include "core/DataCompactor.h"
#include "core/LogSink.h"
#include "gui/widgets/BackgroundCall.h"
#include "gui/widgets/LogPane.h"
#include "gui/widgets/Workbench.h"

namespace vistrel {

class TSizePanel;
class TTabSheet;
class TfrmItemLoad;
class TfrmSetAppKey;

// The main window: toolbar, menu, the tabbed work area PCMain with one work window per tab,
// the log pane and the status pane. It decides when the program may close, and it is the shell
// the work windows ask (frmMainWorkbench.cpp).
class TfrmMain : public QMainWindow, public ILogSink, public IWorkbench {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 959;
  static constexpr int kClientHeight = 548;

  explicit TfrmMain(QWidget* parent = nullptr);
  ~TfrmMain() override;

  // Puts one line, "[time]->LogStr", on top of the log. Main thread only.
  void WLog(const QString& logStr);
  void WriteLog(const std::string& line) override;

  // 0: the item's editor tab existed and is now active; 1: a new editor was opened with `desc`;
  // -1: no editor could be shown.
  int OpenItemEdit(const QString& num_iid, const QString& desc);

  // IWorkbench
  bool CanEditItem() const override;
  bool EditItem(const QString& num_iid, const QString& desc) override;
  void ExportItems(std::vector<std::unique_ptr<TItemData>> items) override;
  void AddDownloadItem(const QString& num_iid) override;
  void AddDownloadPage(const QString& address) override;
  int RefreshItems(const TStoredChoice& choice, QString& error) override;
  void ShowStatus(const QString& text) override;
  bool OpenWindow(TWindow window) override;

  TTabSheet* FindTabByCaption(const QString& caption) const;
  TTabSheet* FindTabByForm(const QWidget* form) const;
  // Activates the window's tab, or adds one for it.
  void ShowFormTab(QWidget* form);
  // A tab for the window; a work window's tab follows its TabTextChanged and TabHintChanged.
  void AddFormTab(QWidget* form);
  void FitActiveForm();
  // The work window's MyCloseQuery; false for any other widget.
  static bool FormCanClose(QWidget* form);

  // The close button of the active tab.
  void PCMainClose();
  // A left-button double click on the tab at `index`.
  void PCMainDoubleClick(int index);

  TTabSheet* Sheet(int index) const;

  // Controls other windows and the tests reach.
  QTabWidget* PCMain;
  QWidget* WorkArea;
  TSizePanel* SPLog;
  TLogPane* redtLog;
  QMenu* pmLog;  // the log's pop-up menu
  QAction* N6;   // its "清空"
  QLabel* rzstspnSt;
  QToolBar* ToolBar;
  QToolButton *btnSetSys, *btnOpenWeb, *btnItemLoad, *btnItemEdit, *btnOwnShops, *btnExit;
  QAction *actItemLoad, *actItemMeg, *actOwnShops, *actSetAppKey, *actOpenWeb, *actItemEdit,
      *actSetSys, *actHelp, *actExit, *actCompact, *actCloseTab;

  QPointer<QWidget> frmItemLoad;
  QPointer<QWidget> frmItemMeg;
  QPointer<QWidget> frmOwnShops;
  QPointer<TfrmSetAppKey> frmSetAppKey;
  QPointer<QWidget> frmItemExpent;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateActions();
  void CreateToolBar();
  void CreateMenu();
  void CreateWorkArea();
  void ShowLogMenu(const QPoint& pos);
  // The download window, made and shown first when `open`; none when it cannot be.
  TfrmItemLoad* DownloadWindow(bool open);
  void ShowOnlyActiveCloseButton();
  void HideWhenEmpty();

  void actItemLoadExecute();
  void actItemMegExecute();
  void actSetAppKeyExecute();
  void actOwnShopsExecute();
  void actOpenWebExecute();
  // A new browser tab, shown; none when the program has no browser.
  QWidget* OpenWeb();
  void actItemEditExecute();
  void actSetSysExecute();
  void actHelpExecute();
  // "压缩数据库": compacts Data.db on a thread of its own; the log tells the outcome.
  void actCompactExecute();
  void CompactEnded();

  bool FormCloseQuery();
  void FormClose();

  bool FShownOnce = false;
  TBackgroundCall* FCompactCall;
  std::shared_ptr<TDataCompactor> FCompactor;
  std::shared_ptr<bool> FCompacted;
};

// The main window while it exists.
extern QPointer<TfrmMain> frmMain;

// The help address an installation names (MyComm's cHelpUrl, from vistrel.conf's HelpUrl);
// empty for the program's own help.
QString HelpAddress();
// Where a package installs the user guide the program carries as its help.
QString InstalledHelpFile();

}  // namespace vistrel
