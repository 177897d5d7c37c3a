// The item editor's web pages: the preview and the designer. They need a display, so CTest
// runs this program under an Xvfb of its own.
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtTest>
#include <filesystem>
#include <memory>

#include "ItemEditSupport.h"
#include "WebTestSupport.h"
#include "core/MyComm.h"
#include "store/DescImage.h"
#include "store/ItemStore.h"
#include "gui/items/DescPreview.h"
#include "gui/items/DescView.h"
#include "gui/items/SourceEditor.h"
#include "gui/items/frmItemEdit.h"
#include "support/MarketSim.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

// Shows `page` and waits until its web page has loaded the text.
bool ShowWebPage(TfrmItemEdit* edit, int page) {
  QSignalSpy loaded(edit, &TfrmItemEdit::PageLoaded);
  edit->PCShow->setCurrentIndex(page);
  return loaded.wait(kWebWaitMs) && loaded.last().at(0).toInt() == page;
}

// A downloaded copy of the picture at `url` for `num_iid`, recorded as a download records it.
void AddDownloadedPicture(const std::string& num_iid, const std::string& url,
                          const std::string& fileName, int width, int height) {
  std::filesystem::create_directories(MyComm->ImageDescPath());
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  QVERIFY(picture.save(QString::fromStdString(MyComm->ImageDescPath() + fileName), "JPG"));
  TDecsImage record(MyComm->ImageDescPath(), 7);
  record.num_iid = num_iid;
  record.Url = url;
  record.FileName = fileName;
  QVERIFY(TItemStore(*dmData).SaveDecsImage(record));
}

// Types `text` into the designer at `offset` in the text of the element "t", as a user does,
// and waits until that text reads `expected`.
bool TypeInDesigner(TfrmItemEdit* edit, int offset, const QString& text, const QString& expected) {
  QWebEnginePage* page = edit->embdwbDsg->page();
  edit->window()->activateWindow();
  edit->embdwbDsg->setFocus();
  RunScript(page, QStringLiteral("var t = document.getElementById('t').firstChild;"
                                 "document.body.focus(); getSelection().collapse(t, %1); true")
                      .arg(offset));
  QWidget* input = edit->embdwbDsg->focusProxy();
  if (!input) return false;
  QTest::keyClicks(input, text);
  return QTest::qWaitFor(
      [&] {
        return RunScript(page, "document.getElementById('t').textContent").toString() == expected;
      },
      kWebWaitMs);
}

}  // namespace

class ItemEditWebTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TItemEditRig> R;

  TfrmItemEdit* Open(const QString& num_iid, const QString& desc) { return R->Open(num_iid, desc); }

 private Q_SLOTS:
  void init() { R = std::make_unique<TItemEditRig>(); }
  void cleanup() { R.reset(); }

  void previewShowsTheUnsavedSourceAndRunsNoScript() {
    TfrmItemEdit* edit = Open("1001", "<p>saved</p> <script>document.title='ran'</script>");
    TypeAtEndOfLine(edit->syndtCode, 0, "<p>unsaved</p>");
    QVERIFY(ShowWebPage(edit, TfrmItemEdit::kPreview));
    const QString html = PageHtml(edit->embdwbShow->page());
    QVERIFY2(html.contains("<p>saved</p><p>unsaved</p>"), qPrintable(html));
    QVERIFY(edit->embdwbShow->page()->title() != QStringLiteral("ran"));

    // Back to the source, a change, and the preview shows it the next time.
    edit->PCShow->setCurrentIndex(TfrmItemEdit::kCode);
    TypeAtEndOfLine(edit->syndtCode, 0, "<p>later</p>");
    QVERIFY(ShowWebPage(edit, TfrmItemEdit::kPreview));
    QVERIFY(PageHtml(edit->embdwbShow->page()).contains("<p>later</p>"));
  }

  void previewShowsDownloadedPicturesFromTheirCopiesWithoutNetwork() {
    TMarketSim sim;
    const std::string stored = sim.BaseUrl() + "/img/img.taobaocdn.com/shoe.jpg";
    const std::string missing = sim.BaseUrl() + "/img/img.taobaocdn.com/none.jpg";
    // The address was recorded in other letters; as on export, that does not matter.
    AddDownloadedPicture("1001", "HTTP://127.0.0.1" + stored.substr(16), "20240101shoe.jpg", 48,
                         32);

    TfrmItemEdit* edit = Open(
        "1001",
        QString::fromStdString("<p><img src=\"" + stored + "\"><img src=\"" + missing + "\"></p>"));
    QVERIFY(ShowWebPage(edit, TfrmItemEdit::kPreview));
    const QVariant sizes =
        RunScript(edit->embdwbShow->page(),
                  "Array.from(document.images).map(i => i.complete + ':' + i.naturalWidth)"
                  ".join(' ')");
    QCOMPARE(sizes.toString(), QStringLiteral("true:48 true:0"));
    QVERIFY2(sim.Get("/_stats").find("\"requests\":0") != std::string::npos,
             sim.Get("/_stats").c_str());
  }

  void designerEditsComeBackIntoTheSourceWithThePicturesOwnAddresses() {
    const std::string address = "http://img.taobaocdn.com/a.jpg?x=1&y=2";
    AddDownloadedPicture("1001", address, "a.jpg", 10, 10);
    AddItem("1001", "");

    TfrmItemEdit* edit = Open(
        "1001", "<p id=\"t\">abc</p> <img src=\"http://img.taobaocdn.com/a.jpg?x=1&amp;y=2\">");
    QVERIFY(ShowWebPage(edit, TfrmItemEdit::kDesign));
    QVERIFY(!edit->IsModified());
    QWebEnginePage* page = edit->embdwbDsg->page();
    QCOMPARE(RunScript(page, "document.images[0].naturalWidth").toInt(), 10);
    // Looking at the designer alone changes nothing, and it keeps its page.
    RunScript(page, "document.body.dataset.seen = 'yes'");
    edit->PCShow->setCurrentIndex(TfrmItemEdit::kCode);
    QCOMPARE(edit->syndtCode->text(), edit->FDesc);
    edit->PCShow->setCurrentIndex(TfrmItemEdit::kDesign);
    QCOMPARE(RunScript(page, "document.body.dataset.seen").toString(), QStringLiteral("yes"));

    QVERIFY(TypeInDesigner(edit, 3, "XY", "abcXY"));
    QVERIFY(edit->IsModified());
    QVERIFY(R->TabText(edit).endsWith(" *"));

    edit->PCShow->setCurrentIndex(TfrmItemEdit::kCode);
    QTRY_VERIFY_WITH_TIMEOUT(!edit->Busy(), kWebWaitMs);
    const QString source = edit->syndtCode->text();
    QVERIFY2(source.contains("<p id=\"t\">abcXY</p>"), qPrintable(source));
    QVERIFY2(source.contains("src=\"http://img.taobaocdn.com/a.jpg?x=1&amp;y=2\""),
             qPrintable(source));
    QVERIFY(!source.contains(TDescPreview::kScheme));

    // Saving on the designer page saves the designer's text.
    edit->PCShow->setCurrentIndex(TfrmItemEdit::kDesign);
    QVERIFY(TypeInDesigner(edit, 0, "Z", "ZabcXY"));
    QSignalSpy done(edit, &TfrmItemEdit::SaveDone);
    edit->btnSave->click();
    QVERIFY(done.count() == 1 || done.wait(kWebWaitMs));
    QVERIFY(QString::fromStdString(StoredDesc("1001")).contains("ZabcXY"));
    QVERIFY(!edit->IsModified());
  }

  void closingOnTheDesignerSavesItsTextThenTheTab() {
    AddItem("1001", "");
    QPointer<TfrmItemEdit> edit = Open("1001", "<p id=\"t\">abc</p>");
    QVERIFY(ShowWebPage(edit, TfrmItemEdit::kDesign));
    QVERIFY(TypeInDesigner(edit, 3, "!", "abc!"));
    R->F.Dialogs.SaveAnswer = IUserDialogs::SaveChoice::Save;
    // The close waits for the designer's text, so it is saved and the tab goes at once.
    R->Main->PCMainClose();
    QVERIFY(edit.isNull());
    QCOMPARE(R->Main->PCMain->count(), 0);
    QCOMPARE(StoredDesc("1001"), std::string("<p id=\"t\">abc!</p>"));
    QCOMPARE(BoxTexts(R->F.Dialogs), std::vector<std::string>{"宝贝描述已修改，是否保存修改？"});
  }
};

QTEST_MAIN(ItemEditWebTest)
#include "ItemEditWebTest.moc"
