#pragma once
#include <QLabel>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <functional>
#include <memory>

#include "gui/widgets/WorkWindow.h"

namespace vistrel {

class TDescPreview;
class TDescView;
class TFindBar;
class TSourceEditor;

// "宝贝描述": the HTML description of one stored item on four pages: "设计" (edited as a
// page), "源码" (the HTML source), "预览" (the page as the source was when the page was
// opened, pictures from their downloaded copies) and "导出效果" (what an export with the
// current rules writes, read-only). The web pages are made when first shown.
class TfrmItemEdit : public TWorkWindow {
  Q_OBJECT
 public:
  enum TPage { kDesign = 0, kCode = 1, kPreview = 2, kExport = 3 };

  explicit TfrmItemEdit(QWidget* parent = nullptr);
  ~TfrmItemEdit() override;

  // Puts `Desc`, each tag on a line of its own, into every page; FDesc := that text.
  void LoadDesc(const QString& Desc);
  // True when nothing is unsaved, or the user chose to save (and it worked) or to drop it;
  // false when he cancels. Asks once; a designer's text still being read is waited for.
  bool MyCloseQuery() override;

  // "保存修改": the source (or, on the designer, the designer's text) into the store.
  void btnSaveClick();
  // "重新载入": back to FDesc exactly as it was saved; unsaved edits only after a question.
  void btnRefreshClick();

  // Edits not saved yet, in the source or in the designer.
  bool IsModified() const;
  // While the designer's text is read back, the pages and buttons wait.
  bool Busy() const { return FBusy; }

  QString Fnum_iid;
  // The text last loaded or saved.
  QString FDesc;

  QToolBar* rztlbrSyn;
  QToolButton *btnSave, *btnRefresh;
  QTabWidget* PCShow;
  QWidget *rztbshtDesig, *rztbshtCode, *rztbshtPreview, *rztbshtExport;
  TSourceEditor* syndtCode;
  TFindBar* FindBar;
  TDescView* embdwbDsg = nullptr;   // made when the page is first shown
  TDescView* embdwbShow = nullptr;  // made when the page is first shown
  QLabel* lblExport;
  TSourceEditor* syndtExport;

 Q_SIGNALS:
  // A web page (kDesign or kPreview) has loaded the text it was given.
  void PageLoaded(int page);
  // The export view shows the source through the current rules.
  void ExportShown();
  // A save has ended, with the text stored or not.
  void SaveDone(bool saved);
  // The pages and buttons wait (true) or work again (false).
  void BusyChanged(bool busy);

 private:
  void CreateLayout();
  void CreateShortcuts();
  void LoadText(const QString& text);
  void PCShowChanged(int index);
  void CarryTo(int page);
  TDescView* EnsureView(int page);
  void ShowDesigner();
  void ShowPreview();
  void ShowExport();
  void RefreshPictures();
  // Moves the designer's text into the source when the user may have changed it, then `then`.
  void ReadDesigner(const std::function<void()>& then);
  // Waits (in a local event loop) for a read of the designer's text to end; false, with a
  // message, when it does not end in time or the window went meanwhile.
  bool WaitForDesigner();
  bool SaveText(const QString& text, bool tellSuccess);
  void SetBusy(bool busy);
  void UpdateCaption();

  std::unique_ptr<TDescPreview> FPreview;  // made with the first web page
  int FPage = kCode;
  bool FBusy = false;
  bool FClosing = false;
  bool FAsking = false;  // MyCloseQuery runs
  bool FDsgTouched = false;
  bool FDsgReady = false;
  bool FDsgValid = false;
  QString FDsgText;  // the source the designer was loaded with
};

}  // namespace vistrel
