// The item editor in the main window, without its web pages (ItemEditWebTest has those).
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "ItemEditSupport.h"
#include "filter/FilerDescCls.h"
#include "gui/items/FindBar.h"
#include "gui/items/SourceEditor.h"
#include "gui/items/TagMatch.h"
#include "gui/items/frmItemEdit.h"
#include "gui/main/TabSheet.h"
#include "gui/widgets/GuiDialogs.h"

using namespace vistrel;
using namespace vistrel::test;

// Registered so that SaveChoice can be a QFETCH column in the data-driven tests below.
Q_DECLARE_METATYPE(vistrel::IUserDialogs::SaveChoice)

namespace {

// How long the command-line filter may run before runCli gives up and answers -1.
constexpr int kCliWaitMs = 30000;

// The file is written in binary mode, so a "\r\n" from the editor reaches the file unchanged. The
// returned path is in the form QProcess takes as an argument.
QString WriteFile(const std::filesystem::path& file, const QString& text) {
  std::ofstream(file, std::ios::binary) << text.toStdString();
  return QString::fromStdString(file.string());
}

}  // namespace

// Every test function gets its own store and main window through init and cleanup, so no tab, row
// or recorded box carries over from one test to the next.
class ItemEditTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TItemEditRig> R;

  TfrmItemEdit* Open(const QString& num_iid, const QString& desc) { return R->Open(num_iid, desc); }

 private Q_SLOTS:
  void init() { R = std::make_unique<TItemEditRig>(); }
  void cleanup() { R.reset(); }

  // Between two adjacent tags, a single blank or a line feed becomes "\r\n", and an existing
  // "\r\n" stays as it is. Two blanks, or text between the tags, leave the description untouched.
  void loadPutsEachTagOnALineOfItsOwn_data() {
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("loaded");
    QTest::newRow("one blank") << "<p>a</p> <p>b</p>"
                               << "<p>a</p>\r\n<p>b</p>";
    QTest::newRow("no blank") << "<p>a</p><p>b</p>"
                              << "<p>a</p>\r\n<p>b</p>";
    QTest::newRow("line feed") << "<p>a</p>\n<p>b</p>"
                               << "<p>a</p>\r\n<p>b</p>";
    QTest::newRow("two blanks stay") << "<p>a</p>  <p>b</p>"
                                     << "<p>a</p>  <p>b</p>";
    QTest::newRow("loaded twice") << "<p>a</p>\r\n<p>b</p>"
                                  << "<p>a</p>\r\n<p>b</p>";
    QTest::newRow("text between") << "<p>a</p> x <p>b</p>"
                                  << "<p>a</p> x <p>b</p>";
  }
  // Right after loading, the editor text and FDesc match, nothing counts as modified, the code
  // page is current and the tab caption has no " *".
  void loadPutsEachTagOnALineOfItsOwn() {
    QFETCH(QString, desc);
    QFETCH(QString, loaded);
    TfrmItemEdit* edit = Open("1001", desc);
    QVERIFY(edit);
    QCOMPARE(edit->syndtCode->text(), loaded);
    QCOMPARE(edit->FDesc, loaded);
    QVERIFY(!edit->IsModified());
    QCOMPARE(edit->PCShow->currentIndex(), int(TfrmItemEdit::kCode));
    QCOMPARE(R->TabText(edit), QStringLiteral("宝贝描述-1001"));
  }

  // The page order is fixed, and the tabs are on the right side. The web views stay null until a
  // page needs them.
  void pagesAreInOrderWithTheDesignerShown() {
    TfrmItemEdit* edit = Open("1001", "<p>a</p>");
    QStringList tabs;
    for (int i = 0; i < edit->PCShow->count(); ++i) {
      QVERIFY(edit->PCShow->isTabVisible(i));
      tabs << edit->PCShow->tabText(i);
    }
    QCOMPARE(tabs, (QStringList{"设计", "源码", "预览", "导出效果"}));
    QCOMPARE(edit->PCShow->tabPosition(), QTabWidget::East);
    // No web page is made before it is needed.
    QVERIFY(!edit->embdwbDsg && !edit->embdwbShow);
  }

  // A control counts as named when its accessible name, its own button text or the text of a label
  // whose buddy it is gives a non-empty string. Only buttons, line edits, spin boxes, source
  // editors and tab widgets are checked.
  void everyControlHasAName() {
    TfrmItemEdit* edit = Open("1001", "<p>a</p>");
    QStringList unnamed;
    for (QWidget* w : edit->findChildren<QWidget*>()) {
      // Parts Qt makes inside a control have no name or a "qt_" one.
      if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
      if (!qobject_cast<QAbstractButton*>(w) && !qobject_cast<QLineEdit*>(w) &&
          !qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QsciScintilla*>(w) &&
          !qobject_cast<QTabWidget*>(w))
        continue;
      QString name = w->accessibleName();
      if (auto* b = qobject_cast<QAbstractButton*>(w)) name += b->text();
      for (QLabel* label : edit->findChildren<QLabel*>())
        if (label->buddy() == w) name += label->text();
      if (name.isEmpty()) unnamed << w->objectName();
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(", ")));
  }

  void saveThenReloadRestoresTheSavedText() {
    AddItem("1001", "<p>old</p>");
    TfrmItemEdit* edit = Open("1001", "<p>old</p> <p>two</p>");
    TypeAtEndOfLine(edit->syndtCode, 0, "<b>new</b>");
    QVERIFY(edit->IsModified());
    QCOMPARE(R->TabText(edit), QStringLiteral("宝贝描述-1001 *"));
    const QString saved = edit->syndtCode->text();
    QCOMPARE(saved, QStringLiteral("<p>old</p><b>new</b>\r\n<p>two</p>"));

    edit->btnSave->click();
    QCOMPARE(BoxTexts(R->F.Dialogs), std::vector<std::string>{"保存修改成功！"});
    QCOMPARE(R->F.Dialogs.Boxes.back().icon, IUserDialogs::Icon::Information);
    QCOMPARE(StoredDesc("1001"), saved.toStdString());
    QCOMPARE(edit->FDesc, saved);
    QCOMPARE(R->TabText(edit), QStringLiteral("宝贝描述-1001"));

    // The text is changed again after the save, so that a refresh has unsaved edits to ask about.
    TypeAtEndOfLine(edit->syndtCode, 1, "lost");
    QVERIFY(edit->IsModified());
    const QString edited = edit->syndtCode->text();
    R->F.Dialogs.Answer = false;  // the edits stay
    edit->btnRefresh->click();
    QCOMPARE(edit->syndtCode->text(), edited);
    QVERIFY(edit->IsModified());
    R->F.Dialogs.Answer = true;
    // This time the answer is yes, so the reload brings back the text as saved, not as it was
    // edited.
    edit->btnRefresh->click();
    QCOMPARE(edit->syndtCode->text(), saved);
    QVERIFY(!edit->IsModified());
    const std::string reload = "宝贝描述已修改，重新载入将放弃未保存的修改，是否继续？";
    QCOMPARE(BoxTexts(R->F.Dialogs), (std::vector<std::string>{"保存修改成功！", reload, reload}));
    // Nothing unsaved: no question.
    edit->btnRefresh->click();
    // Still three boxes: with nothing unsaved, the refresh asked no question.
    QCOMPARE(BoxTexts(R->F.Dialogs).size(), size_t(3));
  }

  // The row disappears after the editor has opened. The save then updates nothing, so SaveDone
  // reports false and a warning is recorded. The typed text stays in the editor, FDesc keeps the
  // loaded text, and the editor stays modified.
  void savingAnItemDeletedMeanwhileFailsAndKeepsTheText() {
    AddItem("1002", "<p>a</p>");
    TfrmItemEdit* edit = Open("1002", "<p>a</p>");
    DeleteItem("1002");
    TypeAtEndOfLine(edit->syndtCode, 0, "<p>b</p>");
    QSignalSpy done(edit, &TfrmItemEdit::SaveDone);
    edit->btnSave->click();
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).toBool(), false);
    QCOMPARE(BoxTexts(R->F.Dialogs), std::vector<std::string>{"保存修改失败！"});
    QCOMPARE(R->F.Dialogs.Boxes.back().icon, IUserDialogs::Icon::Warning);
    QCOMPARE(edit->syndtCode->text(), QStringLiteral("<p>a</p><p>b</p>"));
    QCOMPARE(edit->FDesc, QStringLiteral("<p>a</p>"));
    QVERIFY(edit->IsModified());
    QCOMPARE(StoredDesc("1002"), std::string("<none>"));
  }

  // A second OpenItemEdit for an item that already has a tab answers 0. It brings that tab forward
  // and leaves its unsaved text and the tab count alone.
  void secondOpenActivatesTheTabWithoutReloading() {
    TfrmItemEdit* first = Open("1001", "<p>a</p>");
    TypeAtEndOfLine(first->syndtCode, 0, "edited");
    QVERIFY(Open("1002", "<p>b</p>"));
    QCOMPARE(R->Main->OpenItemEdit("1001", "<p>other</p>"), 0);
    QCOMPARE(R->Main->PCMain->currentWidget(), R->Main->FindTabByForm(first));
    QCOMPARE(first->syndtCode->text(), QStringLiteral("<p>a</p>edited"));
    QCOMPARE(R->Main->PCMain->count(), 2);
  }

  void closingAsksOnlyWhenSomethingIsUnsaved_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<IUserDialogs::SaveChoice>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("stored");
    using C = IUserDialogs::SaveChoice;
    QTest::newRow("unchanged") << false << C::Cancel << true << "<p>a</p>";
    QTest::newRow("drop the edits") << true << C::Discard << true << "<p>a</p>";
    QTest::newRow("save the edits") << true << C::Save << true << "<p>a</p>x";
    QTest::newRow("cancel keeps the tab") << true << C::Cancel << false << "<p>a</p>";
  }
  void closingAsksOnlyWhenSomethingIsUnsaved() {
    QFETCH(bool, edited);
    QFETCH(IUserDialogs::SaveChoice, answer);
    QFETCH(bool, closed);
    QFETCH(QString, stored);
    AddItem("1001", "<p>a</p>");
    // QPointer turns null when the editor is destroyed, which is how the test sees that the tab
    // really closed.
    QPointer<TfrmItemEdit> edit = Open("1001", "<p>a</p>");
    if (edited) TypeAtEndOfLine(edit->syndtCode, 0, "x");
    R->F.Dialogs.SaveAnswer = answer;
    // Closes the current tab, which is the only one open.
    R->Main->PCMainClose();
    QCOMPARE(edit.isNull(), closed);
    QCOMPARE(R->Main->PCMain->count(), closed ? 0 : 1);
    if (!closed) QCOMPARE(edit->syndtCode->text(), QStringLiteral("<p>a</p>x"));
    const std::vector<std::string> asked{"宝贝描述已修改，是否保存修改？"};
    QCOMPARE(BoxTexts(R->F.Dialogs), edited ? asked : std::vector<std::string>{});
    QCOMPARE(QString::fromStdString(StoredDesc("1001")), stored);
  }

  // Item 404 was never added, so saving on close fails. The tab then stays open after both the
  // question and the failure box.
  void aFailedSaveOnCloseKeepsTheTab() {
    TfrmItemEdit* edit = Open("404", "<p>a</p>");  // no such item
    TypeAtEndOfLine(edit->syndtCode, 0, "x");
    R->F.Dialogs.SaveAnswer = IUserDialogs::SaveChoice::Save;
    R->Main->PCMainClose();
    QCOMPARE(R->Main->PCMain->count(), 1);
    QCOMPARE(BoxTexts(R->F.Dialogs),
             (std::vector<std::string>{"宝贝描述已修改，是否保存修改？", "保存修改失败！"}));
  }

  void theCloseQuestionDefaultsToCancel_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Esc") << int(Qt::Key_Escape);
  }
  // Uses the real message box, not the recording one. Enter and Esc must both pick Cancel.
  void theCloseQuestionDefaultsToCancel() {
    QFETCH(int, key);
    TGuiDialogs dialogs;
    QString caption;
    QStringList buttons;
    // The answer starts as Discard, so ending up with Cancel shows that the key press chose it.
    auto answer = IUserDialogs::SaveChoice::Discard;
    RunWhenModal([&] { answer = dialogs.AskSaveChoice("提示", "宝贝描述已修改，是否保存修改？"); },
                 [&](QWidget* w) {
                   auto* box = qobject_cast<QMessageBox*>(w);
                   if (!box) return false;
                   caption = box->windowTitle();
                   for (QAbstractButton* b : box->buttons()) buttons << b->text();
                   QTest::keyClick(box, Qt::Key(key));
                   return true;
                 });
    QCOMPARE(answer, IUserDialogs::SaveChoice::Cancel);
    QCOMPARE(caption, QStringLiteral("提示"));
    // Both lists are sorted, so only the set of button texts is compared, not their order.
    buttons.sort();
    QStringList expected{"保存(&S)", "不保存(&D)", "取消"};
    expected.sort();
    QCOMPARE(buttons, expected);
  }

  void anUnsavedEditorAtExitAsksOnce_data() {
    QTest::addColumn<IUserDialogs::SaveChoice>("answer");
    QTest::addColumn<bool>("exits");
    QTest::addColumn<QString>("stored");
    using C = IUserDialogs::SaveChoice;
    QTest::newRow("save") << C::Save << true << "<p>a</p>x";
    QTest::newRow("don't save") << C::Discard << true << "<p>a</p>";
    QTest::newRow("cancel") << C::Cancel << false << "<p>a</p>";
  }
  // Exiting asks first whether to quit (answered yes) and then asks once about the unsaved editor.
  // close() answers true only if the window really closes.
  void anUnsavedEditorAtExitAsksOnce() {
    QFETCH(IUserDialogs::SaveChoice, answer);
    QFETCH(bool, exits);
    QFETCH(QString, stored);
    AddItem("1001", "<p>a</p>");
    QPointer<TfrmItemEdit> edit = Open("1001", "<p>a</p>");
    TypeAtEndOfLine(edit->syndtCode, 0, "x");
    R->F.Dialogs.Answer = true;  // "是否确定退出系统？"
    R->F.Dialogs.SaveAnswer = answer;
    QCOMPARE(R->Main->close(), exits);
    QCOMPARE(edit.isNull(), exits);
    if (!exits) {
      QCOMPARE(R->Main->PCMain->count(), 1);
      QCOMPARE(edit->syndtCode->text(), QStringLiteral("<p>a</p>x"));
    }
    QCOMPARE(BoxTexts(R->F.Dialogs),
             (std::vector<std::string>{"是否确定退出系统？", "宝贝描述已修改，是否保存修改？"}));
    QCOMPARE(QString::fromStdString(StoredDesc("1001")), stored);
  }

  // The text loads as four lines: "<div>", "<p>a</p>", "</div>" and "<p>b</p>". Each one starts at
  // an absolute position: 0, 7, 17 and 25.
  void sourceEditorNumbersLinesFromZeroAndMarksTheMatchingTag() {
    TfrmItemEdit* edit = Open("1001", "<div><p>a</p></div> <p>b</p>");
    TSourceEditor* code = edit->syndtCode;
    QCOMPARE(code->text(), QStringLiteral("<div>\r\n<p>a</p>\r\n</div>\r\n<p>b</p>"));
    // A zeroed 16-byte buffer that SCI_MARGINGETTEXT fills with the margin text of a line, so it
    // reads as a C string.
    QByteArray margin(16, '\0');
    for (int line : {0, 3}) {
      code->SendScintilla(QsciScintillaBase::SCI_MARGINGETTEXT, line, margin.data());
      QCOMPARE(QString::fromLatin1(margin.constData()), QString::number(line));
    }
    // The marks follow the caret when the editor next updates its view.
    code->setCursorPosition(0, 2);  // in "<div>"
    // Spans give the start and length of the tag name alone. With the caret in "<div>", "div" is
    // at 1 and its partner in "</div>" is at 17 + 2 = 19.
    QTRY_COMPARE(code->TagMark(), (TTextSpan{1, 3}));
    QCOMPARE(code->PartnerMark(), (TTextSpan{19, 3}));  // "</div>"
    code->setCursorPosition(3, 1);
    // Caret (3,1) is at position 26, inside "<p>" on the last line. Its name "p" is at 26 and the
    // partner "</p>" has its "p" at 31.
    QTRY_COMPARE(code->TagMark(), (TTextSpan{26, 1}));
    QCOMPARE(code->PartnerMark(), (TTextSpan{31, 1}));
    code->setCursorPosition(1, 4);  // before "</p>"
    // Caret (1,4) is at 7 + 4 = 11, the "<" of "</p>". Its name is at 13, and the matching "<p>"
    // has its name at 8.
    QTRY_COMPARE(code->TagMark(), (TTextSpan{13, 1}));
    QCOMPARE(code->PartnerMark(), (TTextSpan{8, 1}));
  }

  void findReplaceAndGoToLineFromTheKeyboard() {
    TfrmItemEdit* edit = Open("1001", "<p><b>one</b></p> <p><b>two</b></p> <p>three</p>");
    TSourceEditor* code = edit->syndtCode;
    // Keyboard shortcuts reach the editor only when its window is active and the editor has focus.
    // That is why focus is set again before each shortcut below.
    R->Main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(R->Main.get()));
    code->setFocus();
    QTest::keyClick(code, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(edit->FindBar->isVisible());
    QCOMPARE(edit->FindBar->Mode(), TFindBar::TMode::Replace);
    // A regular expression with one group, used as \1 in the replacement. Both <b> elements are
    // replaced in a single Replace All, which reports 2.
    edit->FindBar->edtFind->setText("<b>(\\w+)</b>");
    edit->FindBar->chkRegEx->setChecked(true);
    edit->FindBar->edtReplace->setText("<strong>\\1</strong>");
    edit->FindBar->btnReplaceAll->click();
    QString replaced = edit->FDesc;
    replaced.replace("<b>one</b>", "<strong>one</strong>")
        .replace("<b>two</b>", "<strong>two</strong>");
    QCOMPARE(code->text(), replaced);
    QCOMPARE(edit->FindBar->lblResult->text(), QStringLiteral("已替换 2 处"));
    code->undo();  // one step takes back every replacement
    QCOMPARE(code->text(), edit->FDesc);

    code->setFocus();
    QTest::keyClick(code, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(edit->FindBar->Mode(), TFindBar::TMode::Find);
    edit->FindBar->chkRegEx->setChecked(false);
    edit->FindBar->edtFind->setText("THREE");
    // Case is ignored by default, so "THREE" finds "three". Once the case box is ticked, the same
    // search finds nothing.
    QTest::keyClick(edit->FindBar->edtFind, Qt::Key_Return);
    QCOMPARE(code->selectedText(), QStringLiteral("three"));
    edit->FindBar->chkCase->setChecked(true);
    edit->FindBar->FindNext();
    QCOMPARE(edit->FindBar->lblResult->text(), QStringLiteral("找不到“THREE”"));

    code->setFocus();
    QTest::keyClick(code, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(edit->FindBar->Mode(), TFindBar::TMode::GoToLine);
    edit->FindBar->edtLine->setValue(1);
    edit->FindBar->btnGoTo->click();
    int line = -1, index = -1;
    code->getCursorPosition(&line, &index);
    QCOMPARE(line, 1);
    QTest::keyClick(edit->FindBar, Qt::Key_Escape);
    QVERIFY(!edit->FindBar->isVisible());
  }

  // Saves rules with a text to put in front and one replacement, then checks that the export page
  // shows byte for byte what vistrel-cli filter prints for the same edited text and the same data
  // folder.
  void exportViewEqualsTheCommandLineFilter() {
    TFilerDescCls rules;
    rules.InitData();
    tFilerOptions o = rules.FilerOption();
    o.Include(foBeginAddDesc);
    rules.SetFilerOption(o);
    rules.MyRegExList() = {{"包邮", "满99元包邮"}};
    rules.BeginAddDesc = "<p>本店正品</p>";
    QVERIFY(rules.SaveData(TFilerDescCls::FilerFile()));

    const QString desc = QString::fromStdString(
        "<div><map name=\"m\"><area href=\"http://x/\"></map></div> <p>全国包邮</p> "
        "<p><a href=\"http://item.taobao.com/item.htm?id=1\">another</a></p> "
        "<p><a href=\"" +
        TFilerDescCls::ImLinkAddress() + "?touid=shop\">ask</a></p>");
    TfrmItemEdit* edit = Open("1001", desc);
    TypeAtEndOfLine(edit->syndtCode, 5, "<p>edited</p>");
    QSignalSpy shown(edit, &TfrmItemEdit::ExportShown);
    edit->PCShow->setCurrentIndex(TfrmItemEdit::kExport);
    QCOMPARE(shown.count(), 1);
    QVERIFY(edit->syndtExport->isReadOnly());

    const std::filesystem::path dir = R->F.Data.Dir.Path();
    const QString file = WriteFile(dir / "desc.html", edit->syndtCode->text());
    // Answers -1 when the process does not finish within kCliWaitMs; otherwise it answers the exit
    // code and fills `out` with standard output.
    auto runCli = [&](QByteArray& out) {
      QProcess cli;
      QSignalSpy finished(&cli, &QProcess::finished);
      cli.start(QStringLiteral(VISTREL_BIN_DIR "/vistrel-cli"),
                {"--home", QString::fromStdString(dir.string()), "--data",
                 QString::fromStdString(dir.string()), "filter", file});
      if (!finished.wait(kCliWaitMs)) return -1;
      out = cli.readAllStandardOutput();
      return cli.exitCode();
    };
    QByteArray out;
    QCOMPARE(runCli(out), 0);
    // The export view and the command line must agree exactly: the text in front, the replacement
    // made, the edit included and the <map> block gone.
    QCOMPARE(edit->syndtExport->text().toUtf8(), out);
    QVERIFY(out.contains("满99元包邮") && out.startsWith("<p>本店正品</p>"));
    QVERIFY(out.contains("edited") && !out.contains("<map"));

    // A rule that cannot run: the view says why, as the command line does.
    rules.MyRegExList() = {{"(unclosed", "x"}};
    QVERIFY(rules.SaveData(TFilerDescCls::FilerFile()));
    // Leaving the export page and coming back makes it build its view again from the rule file now
    // on disk.
    edit->PCShow->setCurrentIndex(TfrmItemEdit::kCode);
    edit->PCShow->setCurrentIndex(TfrmItemEdit::kExport);
    QVERIFY(edit->lblExport->text().startsWith(QStringLiteral("导出规则出错：")));
    QVERIFY(edit->lblExport->text().contains("(unclosed"));
    QVERIFY(edit->syndtExport->text().isEmpty());
    // The command line rejects the same bad rule, with exit code 1.
    QCOMPARE(runCli(out), 1);

    // A rule file cut short: the view names it instead of showing the default rules' result.
    WriteFile(TFilerDescCls::FilerFile(), QStringLiteral("{\"Nick\":\"x"));
    // Same re-entry as above, now with a rule file that does not parse.
    edit->PCShow->setCurrentIndex(TfrmItemEdit::kCode);
    edit->PCShow->setCurrentIndex(TfrmItemEdit::kExport);
    QVERIFY(edit->lblExport->text().startsWith(QStringLiteral("导出规则出错：")));
    QVERIFY(edit->lblExport->text().contains(QStringLiteral("Filer.dat")));
    QVERIFY(edit->syndtExport->text().isEmpty());
  }

  // In each row, "|" is the caret and is removed before matching. The expected values are
  // "name@start" of the tag under the caret and of its partner. Example: in "<div><p>a</p></div>",
  // "</div>" starts at 13, so its name is at 15.
  void matchTagCases_data() {
    QTest::addColumn<QString>("text");  // "|" marks the caret
    QTest::addColumn<QString>("here");  // the two marked names, "" when none
    QTest::addColumn<QString>("partner");
    QTest::newRow("in an opening tag") << "<d|iv><p>a</p></div>"
                                       << "div@1"
                                       << "div@15";
    QTest::newRow("right after it") << "<p>|a</p>"
                                    << "p@1"
                                    << "p@6";
    QTest::newRow("nested same name") << "<div><di|v></div></div>"
                                      << "div@6"
                                      << "div@12";
    QTest::newRow("from the closing tag") << "<div><div></div></d|iv>"
                                          << "div@18"
                                          << "div@1";
    QTest::newRow("any letter case") << "<P>x</|p>"
                                     << "p@6"
                                     << "P@1";
    QTest::newRow("attribute with >") << "<a title=\"1>0\"|>x</a>"
                                      << "a@1"
                                      << "a@18";
    QTest::newRow("comment skipped") << "<b|><!-- </b> --></b>"
                                     << "b@1"
                                     << "b@18";
    QTest::newRow("void element") << "<im|g src=x><p></p>"
                                  << ""
                                  << "";
    QTest::newRow("self-closing") << "<span|/><span></span>"
                                  << ""
                                  << "";
    QTest::newRow("no partner") << "<p>|a"
                                << ""
                                << "";
    QTest::newRow("in text") << "<p>a|b</p>"
                             << ""
                             << "";
    QTest::newRow("in a comment") << "<!-- <p|> --><p></p>"
                                  << ""
                                  << "";
  }
  void matchTagCases() {
    QFETCH(QString, text);
    QFETCH(QString, here);
    QFETCH(QString, partner);
    const int caret = text.indexOf('|');
    // remove() changes `text` itself, which is why the caret index is taken first.
    const std::string plain = text.remove(caret, 1).toStdString();
    TTextSpan a, b;
    auto show = [&](TTextSpan s) {
      return QString::fromStdString(plain.substr(s.Start, s.Length)) + "@" +
             QString::number(s.Start);
    };
    // MatchTag answers false for void, self-closing and unmatched tags, for text and for comments;
    // then both columns expect an empty string.
    const bool found = MatchTag(plain, caret, a, b);
    QCOMPARE(found ? show(a) : QString(), here);
    QCOMPARE(found ? show(b) : QString(), partner);
  }
};

QTEST_MAIN(ItemEditTest)
#include "ItemEditTest.moc"
