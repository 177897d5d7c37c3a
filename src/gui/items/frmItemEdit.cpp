#include "gui/items/frmItemEdit.h"

#include <QPointer>
#include <QTabBar>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <exception>

#include "core/MyComm.h"
#include "core/UserDialogs.h"
#include "core/dmData.h"
#include "filter/FilerDescCls.h"
#include "gui/items/DescPreview.h"
#include "gui/items/DescView.h"
#include "gui/items/SourceEditor.h"
#include "gui/widgets/WaitUntil.h"
#include "store/ItemStore.h"

namespace vistrel {

namespace {
constexpr const char* kModifiedMark = " *";
constexpr const char* kCloseQuestion = "宝贝描述已修改，是否保存修改？";
// A page answers in well under a second; one that does not is not waited for longer.
constexpr int kDesignerWaitMs = 10000;
}  // namespace

TfrmItemEdit::TfrmItemEdit(QWidget* parent) : TWorkWindow(parent) {
  setWindowTitle(QStringLiteral("宝贝描述"));
  // The tab shows the editor's own picture ("宝贝详情"), not the exit sign of index 0.
  SetTag(2);
  setAttribute(Qt::WA_DeleteOnClose);
  CreateLayout();
  CreateShortcuts();
  connect(PCShow, &QTabWidget::currentChanged, this, &TfrmItemEdit::PCShowChanged);
  connect(syndtCode, &QsciScintilla::modificationChanged, this, &TfrmItemEdit::UpdateCaption);
}

TfrmItemEdit::~TfrmItemEdit() {
  FClosing = true;
  // Pages go before the profile that serves them.
  delete embdwbDsg;
  delete embdwbShow;
}

void TfrmItemEdit::LoadDesc(const QString& Desc) {
  std::string text;
  // Each tag on a line of its own; a text loaded twice does not change again.
  if (!TFilerDescCls::DoRegEx(Desc.toStdString(), ">\\s?<", ">\r\n<", text))
    text = Desc.toStdString();
  LoadText(QString::fromStdString(text));
}

void TfrmItemEdit::LoadText(const QString& text) {
  syndtCode->LoadText(text);
  FDesc = text;
  FDsgTouched = false;
  FDsgValid = false;
  UpdateCaption();
  CarryTo(FPage);
}

bool TfrmItemEdit::IsModified() const { return syndtCode->isModified() || FDsgTouched; }

void TfrmItemEdit::PCShowChanged(int index) {
  const int left = FPage;
  FPage = index;
  if (left == kDesign)
    ReadDesigner([this] { CarryTo(FPage); });
  else
    CarryTo(index);
}

void TfrmItemEdit::CarryTo(int page) {
  switch (page) {
    case kDesign:
      if (!FDsgValid || FDsgText != syndtCode->text()) ShowDesigner();
      break;
    case kPreview:
      ShowPreview();
      break;
    case kExport:
      ShowExport();
      break;
    default:
      break;
  }
}

void TfrmItemEdit::RefreshPictures() {
  std::vector<TDescImgFile> pictures;
  if (dmData && !Fnum_iid.isEmpty())
    TItemStore(*dmData).GetDecsImageList(Fnum_iid.toStdString(), pictures);
  FPreview->SetPictures(pictures, MyComm ? MyComm->ImageDescPath() : std::string());
}

void TfrmItemEdit::ShowDesigner() {
  TDescView* view = EnsureView(kDesign);
  RefreshPictures();
  FDsgText = syndtCode->text();
  FDsgValid = true;
  FDsgTouched = false;
  FDsgReady = false;
  FPreview->Show(view->page(), FDsgText, true);
  UpdateCaption();
}

void TfrmItemEdit::ShowPreview() {
  TDescView* view = EnsureView(kPreview);
  RefreshPictures();
  FPreview->Show(view->page(), syndtCode->text(), false);
}

void TfrmItemEdit::ShowExport() {
  TFilerDescCls rules;
  std::string result, error;
  // A rule file that cannot be read shows its reason, not the default rules' result.
  const bool ok = rules.ReadData(TFilerDescCls::FilerFile(), &error) &&
                  rules.DoFiler(syndtCode->text().toStdString(), result, &error);
  syndtExport->setReadOnly(false);
  syndtExport->LoadText(ok ? QString::fromStdString(result) : QString());
  syndtExport->setReadOnly(true);
  lblExport->setText(
      ok ? QStringLiteral("按“参数设置”中当前的导出规则处理后的描述（只读）。导出时，"
                          "图片地址还会换成数据包里图片副本的地址。")
         : QStringLiteral("导出规则出错：") + QString::fromStdString(error));
  lblExport->setStyleSheet(ok ? QString() : QStringLiteral("color:#b91c1c"));
  Q_EMIT ExportShown();
}

void TfrmItemEdit::ReadDesigner(const std::function<void()>& then) {
  if (!embdwbDsg || !FDsgTouched || !FDsgReady) {
    then();
    return;
  }
  SetBusy(true);
  QPointer<TfrmItemEdit> self(this);
  // Read in the editor's own script world: the page's scripts are off and never involved.
  embdwbDsg->page()->runJavaScript(
      QStringLiteral("document.body ? document.body.innerHTML : null"),
      QWebEngineScript::ApplicationWorld, [self, then](const QVariant& result) {
        if (!self || self->FClosing) return;
        self->SetBusy(false);
        if (result.typeId() == QMetaType::QString) {
          const QString text = self->FPreview->Restore(result.toString());
          self->FDsgTouched = false;
          self->FDsgText = text;
          if (text != self->syndtCode->text()) self->syndtCode->ReplaceText(text);
          self->UpdateCaption();
        }
        then();
      });
}

void TfrmItemEdit::SetBusy(bool busy) {
  FBusy = busy;
  PCShow->tabBar()->setEnabled(!busy);
  btnSave->setEnabled(!busy);
  btnRefresh->setEnabled(!busy);
  syndtCode->setReadOnly(busy);
  Q_EMIT BusyChanged(busy);
}

bool TfrmItemEdit::WaitForDesigner() {
  if (!FBusy) return true;
  QPointer<TfrmItemEdit> self(this);
  const auto ended = [self] { return !self || !self->FBusy; };
  WaitUntil(this, &TfrmItemEdit::BusyChanged, ended, kDesignerWaitMs);
  if (!self) return false;
  if (!FBusy) return true;
  ShowMeg(1, "未能读出“设计”页中的描述，宝贝描述未保存，窗口保持打开。");
  return false;
}

bool TfrmItemEdit::SaveText(const QString& text, bool tellSuccess) {
  bool saved = false;
  try {
    saved = dmData && TItemStore(*dmData).SaveDecs(Fnum_iid.toStdString(), text.toStdString());
  } catch (const std::exception& e) {
    // A database fault: its own message, and the text stays unsaved.
    ShowMeg(2, e.what());
    Q_EMIT SaveDone(false);
    return false;
  }
  if (saved) {
    FDesc = text;
    syndtCode->setModified(false);
    UpdateCaption();
    if (tellSuccess) ShowMeg(0, "保存修改成功！");
  } else {
    ShowMeg(1, "保存修改失败！");
  }
  Q_EMIT SaveDone(saved);
  return saved;
}

void TfrmItemEdit::btnSaveClick() {
  if (FBusy) return;
  if (FPage == kDesign)
    ReadDesigner([this] { SaveText(syndtCode->text(), true); });
  else
    SaveText(syndtCode->text(), true);
}

void TfrmItemEdit::btnRefreshClick() {
  if (FBusy) return;
  if (IsModified() && !AskMeg("宝贝描述已修改，重新载入将放弃未保存的修改，是否继续？")) return;
  // A saved text may hold tags side by side again; the line-break rule would change it.
  LoadText(FDesc);
}

bool TfrmItemEdit::MyCloseQuery() {
  // A second close while this one asks or waits is refused; the first decides.
  if (FAsking) return false;
  FAsking = true;
  QPointer<TfrmItemEdit> self(this);
  bool canClose = false;
  // The question must see the designer's latest text, and a save must store it.
  if (WaitForDesigner()) {
    if (!IsModified()) {
      canClose = true;
    } else {
      switch (AskSaveMeg(kCloseQuestion)) {
        case IUserDialogs::SaveChoice::Discard:
          canClose = true;
          break;
        case IUserDialogs::SaveChoice::Save:
          if (FPage == kDesign) ReadDesigner([] {});
          canClose = WaitForDesigner() && SaveText(syndtCode->text(), false);
          break;
        case IUserDialogs::SaveChoice::Cancel:
          break;
      }
    }
  }
  if (self) FAsking = false;
  return canClose && self;
}

void TfrmItemEdit::UpdateCaption() {
  // The window's caption names the item for the main window; only the tab shows the mark.
  Q_EMIT TabTextChanged(windowTitle() +
                        (IsModified() ? QString::fromLatin1(kModifiedMark) : QString()));
}

}  // namespace vistrel
