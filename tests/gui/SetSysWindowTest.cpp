/*
 * Drives the settings dialog TfrmSetSys through Qt Test against the rule file at
 * TFilerDescCls::FilerFile(). Each test writes the file or leaves it absent, builds the window,
 * works its controls, then clicks save or cancel. It then reads the file back or compares its
 * bytes. A fresh TGuiFixture is made before each test and dropped after it; its Dialogs record the
 * message boxes shown and give the yes/no answer used by removals. The helpers let one data-driven
 * test cover both rule lists, choosing fields, controls and rule dialog by a bool.
 */
#include <QtTest>
#include <climits>
#include <filesystem>

#include "GuiTestSupport.h"
#include "core/TextCodec.h"
#include "filter/FilerDescCls.h"
#include "gui/rules/frmAddRegExList.h"
#include "gui/rules/frmAddRegExTitleKey.h"
#include "gui/rules/frmSetSys.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

std::string FilerFile() { return TFilerDescCls::FilerFile(); }

// Reads the file again on each call, so a check sees what the last save wrote, not what the window
// holds in memory.
TFilerDescCls Saved() {
  TFilerDescCls f;
  f.ReadData(FilerFile());
  return f;
}

// A failing QVERIFY here returns only from this helper, so the calling test goes on after the
// failure is recorded.
void WriteRules(const TFilerDescCls& f) { QVERIFY(f.SaveData(FilerFile())); }

// The description rules (自动替换字符串) or the title rules (自动替换宝贝标题中的包含字符): the
// two lists work alike, each with its own dialog.
std::vector<tMyRegEx>& Rules(TFilerDescCls& f, bool title) {
  // Returns a reference, so assigning to the result, as SaveTwoRules does, replaces the list
  // inside `f` itself.
  return title ? f.RegExTitleKey : f.MyRegExList();
}

// The controls of one rule list. The checkable group enables or disables the bar and the tree, and
// the three actions open the add, change and confirm-remove paths.
struct TRuleList {
  QGroupBox* Group;
  QToolBar* Bar;
  QTreeWidget* List;
  QAction *Add, *Remove, *Change;
};

// Fields are filled by position, so btn1, btn2 and btn3 become Add, Remove and Change in that
// order; a different order would make the tests trigger the wrong action.
TRuleList RuleList(TfrmSetSys& w, bool title) {
  if (title)
    return {
        w.chkRegExTitleKeyCheckBox, w.tlbRegExTitleKey, w.lvRegExTitleKey, w.btn1, w.btn2, w.btn3};
  return {w.chkRegExListCheckBox, w.tlbRegExList, w.lvRegExList, w.btnIns, w.btnDel, w.btnEdit};
}

// The two lists as the rows of a data-driven test.
void BothRuleLists() {
  // A test using this as its _data slot runs once per row, and the row name appears in the test
  // output.
  QTest::addColumn<bool>("title");
  QTest::newRow("自动替换字符串") << false;
  QTest::newRow("自动替换宝贝标题中的包含字符") << true;
}

// Rules "a" → "1" and "b" → "2" saved in the list under test, the other list empty.
void SaveTwoRules(bool title) {
  TFilerDescCls f;
  f.InitData();
  // InitData runs first, so every other field keeps its initial value and only the chosen list is
  // replaced.
  Rules(f, title) = {{"a", "1"}, {"b", "2"}};
  WriteRules(f);
}

// Lets `trigger` open the list's rule dialog, notes the pattern it shows, and answers with
// `pattern` (a null one keeps the shown pattern) and `replacement`.
bool AnswerRule(bool title, const std::function<void()>& trigger, const QString& pattern,
                const QString& replacement, QString* shown = nullptr) {
  // The title dialog uses single-line edits and the description dialog plain-text edits, so each
  // branch reads and writes different widget types. The tests require WithModal to report true.
  if (title)
    return WithModal<TfrmAddRegExTitleKey>(trigger, [&](TfrmAddRegExTitleKey* d) {
      if (shown) *shown = d->edtRegExStr->text();
      // isNull separates a default QString from an empty one, so a change can keep the shown
      // pattern while an empty pattern can still be typed.
      if (!pattern.isNull()) d->edtRegExStr->setText(pattern);
      d->edtRepStr->setText(replacement);
      // OK is clicked last, so both fields already hold the answer when the dialog takes them.
      d->btnO->click();
    });
  return WithModal<TfrmAddRegExList>(trigger, [&](TfrmAddRegExList* d) {
    if (shown) *shown = d->memRegExStr->toPlainText();
    if (!pattern.isNull()) d->memRegExStr->setPlainText(pattern);
    d->memRepStr->setPlainText(replacement);
    d->btnO->click();
  });
}

}  // namespace

class SetSysWindowTest : public QObject {
  Q_OBJECT
 private:
  // Held by pointer so init() can build a new fixture for each test and cleanup() destroys it
  // before the next one.
  std::unique_ptr<TGuiFixture> F;

 private Q_SLOTS:
  void init() { F = std::make_unique<TGuiFixture>(); }
  void cleanup() { F.reset(); }

  void withoutAFileTheDefaultBoxesAreChecked() {
    TfrmSetSys w;
    // Expected states for a window opened with no file. QVERIFY2 names any mismatching box by its
    // label.
    const std::vector<std::pair<QAbstractButton*, bool>> expected = {
        {w.chkLoadItemImg, true},    {w.chkLoadPropImg, true},     {w.chkLoadDecsImag, true},
        {w.chkMapFiler, true},       {w.chkFuwuServerFiler, true}, {w.chkDelNoFindImg, true},
        {w.chkDelItemLink, true},    {w.rbDelItemLink, true},      {w.chkOnlyExpTbPic, true},
        {w.chkAutoZipPic, true},     {w.chkDelWangWang, true},     {w.chkChgWangWang, false},
        {w.chkAdjustPrice, false},   {w.chkChgCount, false},       {w.chkBeginTitleAdd, false},
        {w.chkEndTitleAdd, false},   {w.chkBeginAddDesc, false},   {w.chkEndAddDesc, false},
        {w.rbAdjustPriceCount, true}};
    for (const auto& [box, checked] : expected)
      QVERIFY2(box->isChecked() == checked, qPrintable(box->text()));
    // With no file, the description rules start on and the title rules start off.
    QVERIFY(w.chkRegExListCheckBox->isChecked());
    QVERIFY(!w.chkRegExTitleKeyCheckBox->isChecked());
    QCOMPARE(w.lvRegExList->topLevelItemCount(), 0);
    QCOMPARE(w.lvRegExTitleKey->topLevelItemCount(), 0);
    QCOMPARE(w.edtAdjustPriceCount->value(), 0.0);
    QCOMPARE(w.edtAdjustPriceRate->value(), 0.0);
    QCOMPARE(w.windowTitle(), QStringLiteral("参数设置"));
    QStringList tabs;
    // The tab titles are compared in order, so moving a tab fails this check.
    for (int i = 0; i < w.pcSetSys->count(); ++i) tabs << w.pcSetSys->tabText(i);
    QCOMPARE(tabs,
             (QStringList{"导出文件设置", "自动替换设置A", "自动替换设置B", "自动替换设置C"}));
  }

  // The default rules hold both link flags, and the filter then takes links with their content:
  // the window shows that choice, so saving it unchanged filters descriptions as before.
  void bothLinkFlagsReadAsTheFilterDoesAndSaveAsIt() {
    const std::string desc =
        "<p>看<a href=\"http://item.taobao.com/item.htm?id=1\"><img "
        "src=\"http://img01.taobaocdn.com/linked.jpg\">别的宝贝</a>这里</p>";
    std::string before, after;
    QVERIFY(Saved().DoFiler(desc, before));  // no Filer.dat: the default rules
    // Under the default rules the image inside the link is removed along with the link's content.
    QVERIFY(before.find("linked.jpg") == std::string::npos);

    TfrmSetSys w;
    QVERIFY(w.chkDelItemLink->isChecked());
    QVERIFY(w.rbDelItemLink->isChecked());
    // Saves without touching any control, so the file must reproduce the defaults' filtering.
    w.btnS->click();
    QCOMPARE(BoxTexts(F->Dialogs), std::vector<std::string>{"保存设置成功！"});
    QVERIFY(Saved().DoFiler(desc, after));
    QCOMPARE(after, before);
    tFilerOptions saved = Saved().FilerOption();
    // Both default link flags are written as foDelItemLink alone.
    QVERIFY(saved.Contains(foDelItemLink));
    QVERIFY(!saved.Contains(foDelItemLinkOnly));
  }

  void otherValuesSurviveTheWindowUnchanged() {
    TFilerDescCls f;
    f.InitData();
    f.MyRegExList().push_back({"a", "b"});
    f.AdjustPriceCount = TCurrency::FromDouble(2.5);
    f.AdjustPriceType = 1;
    WriteRules(f);
    TfrmSetSys w;
    // AdjustPriceType 1 shows as the rate radio button checked.
    QVERIFY(w.rbAdjustPriceRate->isChecked());
    QCOMPARE(w.edtAdjustPriceCount->value(), 2.5);
    QCOMPARE(w.lvRegExList->topLevelItem(0)->text(0), QStringLiteral("a"));
    w.btnS->click();
    // A successful save also accepts and closes the dialog.
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(Saved().AdjustPriceCount.ToString(), "2.5");
    QCOMPARE(Saved().AdjustPriceType, 1);
  }

  // A file cut short holds the owner's rules; the window says so and shows the defaults, and
  // its save keeps the file aside before writing.
  void aBrokenFileIsNamedAndCopiedAsideBeforeTheSave() {
    // The text stops inside the first rule, so it cannot be parsed. Utf8ToAnsi turns it into the
    // byte form the file stores.
    const std::string broken =
        Utf8ToAnsi(R"({"Nick":"我的店","MyRegExList":[{"RegExStr":"a","RepStr")");
    WriteFile(FilerFile(), broken);
    TfrmSetSys w;
    // Shown first, because isVisible is false for any child of a hidden window.
    w.show();
    QVERIFY(w.lblBroken->isVisible());
    QVERIFY2(w.lblBroken->text().contains(QString::fromStdString(FilerFile())),
             qPrintable(w.lblBroken->text()));
    QVERIFY2(w.lblBroken->text().contains(QStringLiteral("被截断")),
             qPrintable(w.lblBroken->text()));
    // The defaults are on screen, yet opening the window alone leaves the broken file untouched.
    QCOMPARE(w.edtNick->text(), QString());
    QVERIFY(w.chkMapFiler->isChecked());
    QCOMPARE(ReadFile(FilerFile()), broken);

    w.edtNick->setText("新店");
    w.chkChgWangWang->setChecked(true);
    w.btnS->click();
    std::vector<std::filesystem::path> asides;
    const auto folder = std::filesystem::path(FilerFile()).parent_path();
    // rfind at position 0 is a starts-with test. The copy's name ends in a varying suffix, so
    // copies are found by prefix and there must be exactly one.
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().filename().string().rfind("Filer.dat.broken-", 0) == 0)
        asides.push_back(e.path());
    QCOMPARE(asides.size(), size_t(1));
    QCOMPARE(ReadFile(asides[0]), broken);
    QCOMPARE(Saved().Nick(), "新店");
    const auto texts = BoxTexts(F->Dialogs);
    QCOMPARE(texts.size(), size_t(1));
    QVERIFY2(texts[0].rfind("保存设置成功！", 0) == 0, texts[0].c_str());
    // The success message also names the path of the set-aside copy.
    QVERIFY2(texts[0].find(asides[0].string()) != std::string::npos, texts[0].c_str());
  }

  void aReadableFileShowsNoWarning() {
    TfrmSetSys w;
    w.show();
    QVERIFY(!w.lblBroken->isVisible());
  }

  void linkChoiceDecidesTheFlag_data() {
    QTest::addColumn<bool>("linkBox");
    QTest::addColumn<bool>("keepContent");
    QTest::addColumn<uint>("linkBits");
    // Each option is stored as the bit at its enum value's position in Word(). For example,
    // foDelItemLinkOnly sets the bit 1u << foDelItemLinkOnly.
    const uint del = 1u << foDelItemLink, only = 1u << foDelItemLinkOnly;
    QTest::newRow("drop content") << true << false << del;
    QTest::newRow("keep content") << true << true << only;
    // With the link box off, neither link bit is saved, even though the keep-content radio is
    // selected.
    QTest::newRow("no link cleaning") << false << true << 0u;
  }
  void linkChoiceDecidesTheFlag() {
    QFETCH(bool, linkBox);
    QFETCH(bool, keepContent);
    QFETCH(uint, linkBits);
    TfrmSetSys w;
    w.chkDelItemLink->setChecked(linkBox);
    (keepContent ? w.rbDelItemLinkOnly : w.rbDelItemLink)->setChecked(true);
    w.btnS->click();
    uint mask = (1u << foDelItemLink) | (1u << foDelItemLinkOnly);
    // The mask keeps only the two link bits, so the other options cannot affect the comparison.
    QCOMPARE(Saved().FilerOption().Word() & mask, linkBits);
  }

  void missingAccountShowsItsTabAndSavesNothing() {
    TfrmSetSys w;
    w.show();
    // Starting on the first tab shows that the failed save switches to tsReplaceA.
    w.pcSetSys->setCurrentIndex(0);
    w.chkChgWangWang->setChecked(true);
    // A nickname of only spaces counts as missing.
    w.edtNick->setText("   ");
    w.btnS->click();
    QCOMPARE(BoxTexts(F->Dialogs), std::vector<std::string>{"请设置需要替换客服旺旺号！"});
    QCOMPARE(w.pcSetSys->currentWidget(), w.tsReplaceA);
    QCOMPARE(w.focusWidget(), w.edtNick);
    // A failed check writes no file and keeps the dialog open.
    QVERIFY(!std::filesystem::exists(FilerFile()));
    QVERIFY(w.isVisible());

    // Leading and trailing spaces are trimmed before the nickname is saved.
    w.edtNick->setText("  我的店 ");
    w.btnS->click();
    QCOMPARE(Saved().Nick(), "我的店");
    QVERIFY(Saved().FilerOption().Contains(foChgWangWang));
  }

  // Every value the file can hold survives the controls: saving without a change writes the
  // file as it was.
  void savingUntouchedRulesKeepsTheFile_data() {
    // Rows push the count, amount and rate to their extremes and to four decimal places. Any
    // rounding, clamping or reformatting by the controls then appears as a byte difference in the
    // file.
    QTest::addColumn<int>("chgCount");
    QTest::addColumn<QString>("priceCount");
    QTest::addColumn<QString>("priceRate");
    QTest::addColumn<int>("priceType");
    QTest::newRow("negative quantity, rate to four decimals") << -5 << "-2.5"
                                                              << "0.1234" << 1;
    QTest::newRow("smallest quantity and amount") << INT_MIN << "-0.0001"
                                                  << "-150" << 0;
    QTest::newRow("largest quantity and amount") << INT_MAX << "922337203685469.9999"
                                                 << "100000.5" << 1;
    QTest::newRow("most negative amount and rate") << -1 << "-922337203685469.9999"
                                                   << "-922337203685469.9999" << 0;
    QTest::newRow("rate of another type number") << 0 << "0"
                                                 << "15" << 2;
  }
  void savingUntouchedRulesKeepsTheFile() {
    QFETCH(int, chgCount);
    QFETCH(QString, priceCount);
    QFETCH(QString, priceRate);
    QFETCH(int, priceType);
    TFilerDescCls f;
    tFilerOptions flags = tFilerOptions::Default();
    // The defaults hold both link flags, so only foDelItemLinkOnly is left and the file
    // round-trips unchanged.
    flags.Exclude(foDelItemLink);  // both link flags would rightly be saved as one
    for (Options o : {foChgWangWang, foAdjustPrice, foChgCount, foRegExTitleKey, foBeginAddDesc})
      flags.Include(o);
    f.SetFilerOption(flags);
    f.SetNick("我的店");
    f.MyRegExList() = {{"<p>(.*?)</p>", "<div>$1</div>"}};
    f.RegExTitleKey = {{"旧", "新"}};
    f.ChgCount = chgCount;
    QVERIFY(TCurrency::TryParse(priceCount.toStdString(), f.AdjustPriceCount));
    QVERIFY(TCurrency::TryParse(priceRate.toStdString(), f.AdjustPriceRate));
    f.AdjustPriceType = priceType;
    f.BeginTitleAdd = "【包邮】";
    f.EndTitleAdd = "\t正品";
    f.BeginAddDesc = "<p>前言</p>\r\n<p>\xC2\xA0二</p>\r";  // the box knows no CR or no-break space
    WriteRules(f);
    const std::string before = ReadFile(FilerFile());
    // Proves the rate is written literally, so the byte comparison also covers its formatting.
    QVERIFY(before.find(priceRate.toStdString()) != std::string::npos);

    TfrmSetSys w;
    w.btnS->click();
    QCOMPARE(BoxTexts(F->Dialogs), std::vector<std::string>{"保存设置成功！"});
    // Compared as QByteArray so that QCOMPARE can print both contents when they differ.
    QCOMPARE(QByteArray::fromStdString(ReadFile(FilerFile())), QByteArray::fromStdString(before));
  }

  void changedValuesAreTakenToTheirLastDecimal() {
    TFilerDescCls f;
    f.InitData();
    // Built directly from raw scaled units, giving a rate the spin box then overwrites with
    // 12.3456.
    f.AdjustPriceRate = TCurrency{922337203685469 * TCurrency::kScale + 9999};
    f.BeginAddDesc = "<p>前言</p>\r\n";
    WriteRules(f);
    TfrmSetSys w;
    w.edtChgCount->setValue(-7);
    w.edtAdjustPriceCount->setValue(-0.0001);
    w.edtAdjustPriceRate->setValue(12.3456);
    // The new text has a bare LF while the file held CR LF; it must be saved exactly as typed.
    w.memBeginAddDesc->setPlainText("<p>新</p>\n");
    w.btnS->click();
    TFilerDescCls saved = Saved();
    QCOMPARE(saved.ChgCount, -7);
    QCOMPARE(saved.AdjustPriceCount.ToString(), "-0.0001");
    QCOMPARE(saved.AdjustPriceRate.ToString(), "12.3456");
    QCOMPARE(saved.BeginAddDesc, "<p>新</p>\n");
  }

  void leavingWithExitKeepsTheFile() {
    TFilerDescCls f;
    f.InitData();
    f.RegExTitleKey.push_back({"x", "y"});
    WriteRules(f);
    std::string before = ReadFile(FilerFile());
    TfrmSetSys w;
    // Adds a second title rule and changes the price box, then cancels, so neither change may
    // reach the file.
    bool added = WithModal<TfrmAddRegExTitleKey>([&] { w.btn1->trigger(); },
                                                 [](TfrmAddRegExTitleKey* d) {
                                                   d->edtRegExStr->setText("新");
                                                   d->edtRepStr->setText("旧");
                                                   d->btnO->click();
                                                 });
    QVERIFY(added);
    QCOMPARE(w.lvRegExTitleKey->topLevelItemCount(), 2);
    w.chkAdjustPrice->setChecked(true);
    w.btnC->click();
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(ReadFile(FilerFile()), before);
    // Cancelling shows no message box at all.
    QVERIFY(F->Dialogs.Boxes.empty());
  }

  void ruleIsKeptExactlyAsTyped_data() {
    QTest::addColumn<bool>("title");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("replacement");
    // The title dialog's fields hold one line.
    QTest::newRow("自动替换字符串") << false << QStringLiteral("<a href=\"x, y\">\n  (.*?) </a>")
                                    << QStringLiteral("\"$1\", 其他");
    QTest::newRow("自动替换宝贝标题中的包含字符")
        << true << QStringLiteral("  【x, \"y\"】 (.*?) ") << QStringLiteral("\"$1\", 其他 ");
  }
  void ruleIsKeptExactlyAsTyped() {
    QFETCH(bool, title);
    QFETCH(QString, pattern);
    QFETCH(QString, replacement);
    TfrmSetSys w;
    QVERIFY(AnswerRule(
        title, [&] { RuleList(w, title).Add->trigger(); }, pattern, replacement));
    w.btnS->click();
    TFilerDescCls saved = Saved();
    auto rules = Rules(saved, title);
    QCOMPARE(rules.size(), size_t(1));
    // Compared exactly, so any trimming or escaping on save fails here.
    QCOMPARE(QString::fromStdString(rules[0].RegExStr), pattern);
    QCOMPARE(QString::fromStdString(rules[0].RepStr), replacement);
    QVERIFY(Rules(saved, !title).empty());
  }

  void ruleDialogsRefuseAnEmptyPattern() {
    TfrmSetSys w;
    bool stayed = false;
    // The pattern is left empty; the dialog must still be visible after OK, and Cancel then closes
    // it so WithModal can return.
    WithModal<TfrmAddRegExList>([&] { w.btnIns->trigger(); },
                                [&](TfrmAddRegExList* d) {
                                  d->memRepStr->setPlainText("x");
                                  d->btnO->click();
                                  stayed = d->isVisible();
                                  d->btnC->click();
                                });
    QVERIFY(stayed);
    WithModal<TfrmAddRegExTitleKey>([&] { w.btn1->trigger(); },
                                    [&](TfrmAddRegExTitleKey* d) {
                                      d->btnO->click();
                                      // Combined with the first result, so both dialogs must
                                      // refuse an empty pattern.
                                      stayed = stayed && d->isVisible();
                                      d->btnC->click();
                                    });
    QVERIFY(stayed);
    QCOMPARE(BoxTexts(F->Dialogs),
             (std::vector<std::string>{"请输入需要替换的原内容！", "请输入需要替换的原内容！"}));
    QCOMPARE(w.lvRegExList->topLevelItemCount(), 0);
    QCOMPARE(w.lvRegExTitleKey->topLevelItemCount(), 0);
  }

  void changingAndDeletingRules_data() { BothRuleLists(); }
  void changingAndDeletingRules() {
    QFETCH(bool, title);
    SaveTwoRules(title);
    TfrmSetSys w;
    const TRuleList l = RuleList(w, title);
    QCOMPARE(l.List->topLevelItem(0)->text(0), QStringLiteral("a"));
    // Selects the second rule, "b", which Change then edits.
    l.List->setCurrentItem(l.List->topLevelItem(1));
    QString shown;
    QVERIFY(AnswerRule(
        title, [&] { l.Change->trigger(); }, QString(), "22", &shown));
    QCOMPARE(shown, QStringLiteral("b"));
    QCOMPARE(l.List->topLevelItem(1)->text(1), QStringLiteral("22"));
    // Declines the confirmation, so Remove must leave both rules.
    F->Dialogs.Answer = false;
    l.Remove->trigger();
    QCOMPARE(l.List->topLevelItemCount(), 2);
    l.List->setCurrentItem(l.List->topLevelItem(0));
    F->Dialogs.Answer = true;
    // Removes "a" after the confirmation is accepted, leaving only {"b", "22"} to save.
    l.Remove->trigger();
    QCOMPARE(BoxTexts(F->Dialogs), (std::vector<std::string>{"是否确定删除？", "是否确定删除？"}));
    w.btnS->click();
    TFilerDescCls saved = Saved();
    QCOMPARE(Rules(saved, title), (std::vector<tMyRegEx>{{"b", "22"}}));
    QVERIFY(Rules(saved, !title).empty());
  }

  void doubleClickChangesARuleAndTheBoxGuardsTheList_data() { BothRuleLists(); }
  void doubleClickChangesARuleAndTheBoxGuardsTheList() {
    QFETCH(bool, title);
    SaveTwoRules(title);
    TfrmSetSys w;
    const TRuleList l = RuleList(w, title);
    w.show();
    // The window must be shown, on the right tab and exposed, before the synthesized clicks can
    // land on the row's on-screen rectangle.
    w.pcSetSys->setCurrentWidget(title ? w.tsReplaceB : w.tsReplaceA);
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The title group is off by default, so it is checked here to make the list take the clicks.
    l.Group->setChecked(true);
    QVERIFY(l.Bar->isEnabled() && l.List->isEnabled());
    const QPoint at = l.List->visualItemRect(l.List->topLevelItem(1)).center();
    QString shown;
    QVERIFY(AnswerRule(
        title,
        [&] {
          // The events of a double click: the second press arrives as a double click.
          QTest::mouseClick(l.List->viewport(), Qt::LeftButton, {}, at);
          QTest::mouseDClick(l.List->viewport(), Qt::LeftButton, {}, at);
          QTest::mouseRelease(l.List->viewport(), Qt::LeftButton, {}, at);
        },
        QStringLiteral("c"), QStringLiteral("3"), &shown));
    QCOMPARE(shown, QStringLiteral("b"));
    QCOMPARE(l.List->topLevelItem(1)->text(0), QStringLiteral("c"));
    QCOMPARE(l.List->topLevelItem(1)->text(1), QStringLiteral("3"));

    // Unchecking the group keeps its rules in the file but clears the list's option flag.
    l.Group->setChecked(false);
    QVERIFY(!l.Bar->isEnabled() && !l.List->isEnabled());
    w.btnS->click();
    TFilerDescCls saved = Saved();
    QCOMPARE(Rules(saved, title), (std::vector<tMyRegEx>{{"a", "1"}, {"c", "3"}}));
    QVERIFY(!saved.FilerOption().Contains(title ? foRegExTitleKey : foRegExList));
  }

  void dependentControlsFollowTheirBoxes() {
    TfrmSetSys w;
    // Clearing chkDelWangWang disables the replace box and the nickname field; checking it enables
    // them again.
    w.chkDelWangWang->setChecked(false);
    QVERIFY(!w.chkChgWangWang->isEnabled() && !w.edtNick->isEnabled());
    w.chkDelWangWang->setChecked(true);
    QVERIFY(w.chkChgWangWang->isEnabled() && w.edtNick->isEnabled());
    w.chkDelItemLink->setChecked(false);
    QVERIFY(!w.rbDelItemLink->isEnabled() && !w.rbDelItemLinkOnly->isEnabled());
    w.chkRegExListCheckBox->setChecked(false);
    QVERIFY(!w.tlbRegExList->isEnabled() && !w.lvRegExList->isEnabled());
    w.chkRegExTitleKeyCheckBox->setChecked(true);
    QVERIFY(w.tlbRegExTitleKey->isEnabled());
    w.chkRegExTitleKeyCheckBox->setChecked(false);
    QVERIFY(!w.tlbRegExTitleKey->isEnabled());
  }

  void unwritableFileKeepsTheWindowOpen() {
    // The directory blocks the save, so the box must start with the failure message and the window
    // must stay open.
    std::filesystem::create_directory(FilerFile());  // a folder where the file should go
    TfrmSetSys w;
    w.show();
    w.btnS->click();
    const auto texts = BoxTexts(F->Dialogs);
    QCOMPARE(texts.size(), size_t(1));
    QVERIFY2(texts[0].rfind("保存设置失败！\n", 0) == 0, texts[0].c_str());
    QVERIFY(w.isVisible());
  }
};

QTEST_MAIN(SetSysWindowTest)
#include "SetSysWindowTest.moc"
