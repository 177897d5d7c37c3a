/*
 * Drives the item manager window (TfrmItemMeg) inside a real TfrmMain: search conditions, ticking
 * and deleting, held edits written when a row is left, sorting through the store, frozen columns,
 * find, and the hand-offs to export, download and the change history. init gives every test a
 * fresh TGuiFixture holding five known items. Open then builds the main window and triggers the
 * manager action. Frm, Grid and Model point into that window. Helpers read tItem directly to check
 * what was stored, and the Dialogs recorder in the fixture answers and records every message box.
 */
#include <QAbstractItemModelTester>
#include <QDateEdit>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>
#include <array>

#include "GuiTestSupport.h"
#include "ItemFixture.h"
#include "RecordingWorkbench.h"
#include "core/Query.h"
#include "gui/items/ItemGrid.h"
#include "gui/items/ItemGridModel.h"
#include "gui/items/ItemHistoryModel.h"
#include "gui/items/ThumbnailLoader.h"
#include "gui/items/frmItemEdit.h"
#include "gui/download/frmItemLoad.h"
#include "gui/items/frmItemExpent.h"
#include "gui/items/frmItemHistory.h"
#include "gui/items/frmItemMeg.h"
#include "gui/main/TabSheet.h"
#include "gui/main/WorkWindowMakers.h"
#include "gui/main/frmMain.h"
#include "gui/widgets/WorkWindow.h"

using namespace vistrel;
using namespace vistrel::test;

namespace {

// Grid model column indexes used directly by the tests. They must match TItemGridModel's column
// order; longTextCellsShowTheirStartAndStoreEdits checks the cateProps one against Columns().
constexpr int kNum_iidColumn = 2;
constexpr int kPriceColumn = 9;
constexpr int kListTimeColumn = 21;
constexpr int kCatePropsColumn = 23;  // a long text, read once a cell of it is shown

// One of the items init stores. imgA and imgB go into IsimgAOk and IsimgBOk, which the picture
// conditions search on.
struct TKnown {
  const char *num_iid, *title, *tag;
  int imgA, imgB;
};
// Titles share words so that conditions pick subsets: 连衣裙 matches 1001 and 1003. 1004 has a quote
// and 1005 a percent sign for the literal-character cases. Tags give three distinct values.
const TKnown kKnown[] = {
    {"1001", "韩版修身连衣裙", "春季", 1, 1},  {"1002", "韩版宽松T恤", "春季", 0, 1},
    {"1003", "纯棉连衣裙 夏季", "夏季", 1, 0}, {"1004", "O'Neil 夹克", "秋季", 0, 0},
    {"1005", "100%纯棉衬衫", "秋季", 1, 1},
};

// The column name is spliced into the SQL, so only names chosen by the tests go here. A missing
// row reads as "(none)", which the deletion tests compare against.
TVariant Stored(const std::string& num_iid, const std::string& column) {
  TQuery q(dmData->conData);
  q.SetSql("select " + column + " from tItem where num_iid=:id");
  q.SetParam("id", num_iid);
  q.Open();
  return q.IsEmpty() ? TVariant("(none)") : q.Value(0);
}

// Changes as downloads record them: (num_iid, time, field, old, new); a gone mark's reason.
void AddChanges(
    std::initializer_list<std::array<const char*, 5>> changes) {
  // INSERT…SELECT from tItem takes ItemID from the stored item. A num_iid with no item inserts
  // nothing.
  for (const auto& c : changes) {
    TQuery q(dmData->conData);
    q.SetSql(
        "insert into tItemChange(ItemID,num_iid,ChangeTime,Field,OldValue,NewValue) "
        "select ItemID,num_iid,:time,:field,:old,:new from tItem where num_iid=:id");
    q.SetParam("id", c[0]);
    q.SetParam("time", c[1]);
    q.SetParam("field", c[2]);
    q.SetParam("old", c[3]);
    q.SetParam("new", c[4]);
    q.ExecSql();
  }
}

// A gone mark is both a change row with fixed field, old and new values and a tItemGone row with
// the reason. The history shows them together as the new value with its reason in brackets.
void MarkGone(const char* num_iid, const char* since, const char* reason) {
  AddChanges({{num_iid, since, "下架", "否", "是"}});
  TQuery q(dmData->conData);
  q.SetSql(
      "insert into tItemGone(ItemID,num_iid,since,reason) "
      "select ItemID,num_iid,:since,:reason from tItem where num_iid=:id");
  q.SetParam("id", num_iid);
  q.SetParam("since", since);
  q.SetParam("reason", reason);
  q.ExecSql();
}

// Counts every stored item, whatever the grid lists.
int StoredCount() {
  TQuery q(dmData->conData);
  q.SetSql("select count(*) from tItem");
  q.Open();
  return q.Value(0).AsInt32();
}

}  // namespace

class ItemManagerTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<TGuiFixture> F;
  std::unique_ptr<TfrmMain> Main;
  // Raw pointers into the window Open builds. They are valid only after Open and until cleanup
  // resets Main.
  TfrmItemMeg* Frm = nullptr;
  TItemGrid* Grid = nullptr;
  TItemGridModel* Model = nullptr;

  // Registers the maker for the manager window before the main window exists. With `withEditor`
  // the description editor's maker is installed too; without it the description button stays
  // disabled.
  void Open(bool withEditor = false) {
    WorkWindowMakers().ItemMeg = [](IWorkbench& shell) { return new TfrmItemMeg(shell); };
    if (withEditor) InstallItemEditMaker();
    Main = std::make_unique<TfrmMain>();
    Main->resize(1200, 700);
    Main->show();
    Main->actItemMeg->trigger();
    // Triggering the action makes Main create the form, which Main keeps in frmItemMeg.
    Frm = qobject_cast<TfrmItemMeg*>(Main->frmItemMeg.data());
    QVERIFY(Frm);
    Grid = Frm->grdData;
    Model = Frm->qryData;
  }
  // The num_iids the grid lists, every row read.
  QStringList Listed() {
    while (Model->canFetchMore({})) Model->fetchMore({});
    // Ids come in the model's current row order, so the sort tests compare these lists directly.
    QStringList ids;
    for (int r = 0; r < Model->rowCount(); ++r)
      ids << Model->index(r, kNum_iidColumn).data().toString();
    return ids;
  }
  void ClickRowBox(int row) {
    // Clicks 8 pixels in from the left of the vertical header, halfway down the row's section; a
    // click there toggles the row's tick. For a row at 60 pixels that is 30 high, the click lands
    // at y 75.
    QHeaderView* h = Grid->verticalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(8, h->sectionViewportPosition(row) + h->sectionSize(row) / 2));
  }
  // Types `text` into the cell's editor and presses Enter.
  void Type(int row, int column, const QString& text) {
    const QModelIndex index = Model->index(row, column);
    Grid->setCurrentIndex(index);
    Grid->edit(index);
    QLineEdit* editor = nullptr;  // an earlier editor may wait for its deletion, hidden
    // Takes the last visible line edit, skipping hidden editors still waiting for deletion.
    for (QLineEdit* e : Grid->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    QVERIFY(editor);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate hands the text over from the event loop.
    QPointer<QLineEdit> open(editor);
    // Waits until the editor is gone or hidden. Without this the next step could read the model
    // before the typed value reaches it.
    QTRY_VERIFY(!open || !open->isVisible());
  }
  // The open, visible cell editor inside `view`, none without one.
  static QLineEdit* OpenEditor(QAbstractItemView* view) {
    // Returns the first visible line edit under the view's viewport, or nullptr when none is open.
    for (QLineEdit* e : view->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  }
  // Starts editing the cell and types `text` without finishing with Enter.
  void TypeUnfinished(int row, int column, const QString& text) {
    const QModelIndex index = Model->index(row, column);
    Grid->setCurrentIndex(index);
    Grid->edit(index);
    QLineEdit* editor = OpenEditor(Grid);
    QVERIFY(editor);
    // The editor stays open, so the action tests can check that each action writes a value still
    // being typed.
    editor->setText(text);
  }
  // A mouse click on the title of a column near the left, in the frozen view for a frozen one.
  void ClickTitle(int column) {
    // Frozen columns have their own header in Grid->Frozen(). A frozen column clicked in the main
    // header would be hidden under it.
    QHeaderView* h = column < TItemGrid::kFrozenColumns ? Grid->Frozen()->horizontalHeader()
                                                        : Grid->horizontalHeader();
    // Scrolling to the left first keeps a near-left column's section in the viewport, so the
    // computed point lands on it.
    Grid->horizontalScrollBar()->setValue(0);
    QTest::mouseClick(
        h->viewport(), Qt::LeftButton, {},
        QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
  }
  // 1200 more items, 20000 on; `title` for the one numbered `special`.
  static void AddMany(int special = -1, const char* title = "") {
    // One transaction around the 1200 inserts keeps the setup quick.
    dmData->conData.Db().exec("BEGIN");
    for (int i = 0; i < 1200; ++i) {
      // Because 7919 and 1200 share no factor, (i*7919)%1200 visits each of 0..1199 once, so
      // prices run 100 to 1299 with no repeats, in shuffled order. For i = 1, 7919 % 1200 = 719,
      // giving price 819.
      std::map<std::string, TVariant> columns{{"price", 100.0 + (i * 7919) % 1200}};
      if (i == special) columns["title"] = title;
      AddTestItem(std::to_string(20000 + i), columns);
    }
    dmData->conData.Db().exec("COMMIT");
  }
  // Makes the store refuse (or take again) every change of a stored item.
  static void RefuseWrites(bool refuse) {
    // A BEFORE UPDATE trigger aborts every change of a stored item with the given message, which
    // the refused-write test expects in the box. Passing false drops the trigger, so calls must
    // come in pairs within a test.
    dmData->conData.Db().exec(refuse ? "CREATE TRIGGER refuse BEFORE UPDATE ON tItem BEGIN "
                                       "SELECT RAISE(ABORT, '磁盘已满'); END"
                                     : "DROP TRIGGER refuse");
  }

 private Q_SLOTS:
  // The description is the title in a paragraph, which the description tests compare the editor's
  // FDesc against.
  void init() {
    F = std::make_unique<TGuiFixture>();
    for (const TKnown& k : kKnown)
      AddTestItem(k.num_iid, {{"title", k.title},
                              {"ItemTag", k.tag},
                              {"IsimgAOk", k.imgA},
                              {"IsimgBOk", k.imgB},
                              {"description", std::string("<p>") + k.title + "</p>"}});
  }
  void cleanup() {
    // The window goes first, while the fixture's store and dialogs still exist. The makers are
    // then cleared so the next test's Open installs only its own.
    Main.reset();
    WorkWindowMakers() = {};
    F.reset();
  }

  // Before any search the grid is empty. The tag list holds the three distinct tags of the five
  // items. Browse mode enables edit and export but not browse, and the title field stays disabled
  // until its box is ticked.
  void opensEmptyInBrowseModeWithTheTagList() {
    Open();
    QCOMPARE(Model->rowCount(), 0);
    QCOMPARE(Frm->cbbItemTag->count(), 3);
    QVERIFY(Frm->btnE->isEnabled() && !Frm->btnB->isEnabled() && Frm->btnExport->isEnabled());
    QVERIFY(!Frm->edttitle->isEnabled());
    Frm->chktitle->click();
    QVERIFY(Frm->edttitle->isEnabled());
    QCOMPARE(Model->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("商品所在地|省"));
  }

  void eachConditionAndTheirCombinations() {
    Open();
    struct {
      const char* name;
      bool num_iid, title, tag;
      int imgA, imgB;  // -1 unticked, else the list's index
      const char *num_iidText, *titleText, *tagText;
      QStringList expected;
    } cases[] = {
        {"nothing ticked lists all",
         false,
         false,
         false,
         -1,
         -1,
         "9",
         "无",
         "无",
         {"1001", "1002", "1003", "1004", "1005"}},
        {"title", false, true, false, -1, -1, "", "连衣裙", "", {"1001", "1003"}},
        {"tag without title box", false, false, true, -1, -1, "", "纯棉", "春季", {"1001", "1002"}},
        {"title alone adds no tag",
         false,
         true,
         false,
         -1,
         -1,
         "",
         "韩版",
         "夏季",
         {"1001", "1002"}},
        {"main pictures downloaded",
         false,
         false,
         false,
         0,
         -1,
         "",
         "",
         "",
         {"1001", "1003", "1005"}},
        {"main pictures not downloaded", false, false, false, 1, -1, "", "", "", {"1002", "1004"}},
        {"property pictures not downloaded",
         false,
         false,
         false,
         -1,
         1,
         "",
         "",
         "",
         {"1003", "1004"}},
        {"a quote in the title", false, true, false, -1, -1, "", "O'Neil", "", {"1004"}},
        {"typed % keeps its meaning", false, true, false, -1, -1, "", "100%纯", "", {"1005"}},
        {"typed _ keeps its meaning", false, true, false, -1, -1, "", "纯_连", "", {"1003"}},
        {"blank text is no condition",
         true,
         true,
         true,
         -1,
         -1,
         " ",
         "  ",
         " ",
         {"1001", "1002", "1003", "1004", "1005"}},
        {"all together", true, true, false, 0, -1, "100", "纯棉", "", {"1003", "1005"}},
    };
    // Each case sets every control, so nothing carries over from the case before. Text goes into
    // unticked fields too, to show they are ignored. In "all together", "100" matches every
    // number, 纯棉 keeps 1003 and 1005, and downloaded main pictures keep both.
    for (const auto& c : cases) {
      Frm->chknum_iid->setChecked(c.num_iid);
      Frm->chktitle->setChecked(c.title);
      Frm->chkItemTag->setChecked(c.tag);
      Frm->chkIsimgAOk->setChecked(c.imgA >= 0);
      // An unticked picture condition still sets index 0, since qMax turns -1 into 0.
      Frm->cbbIsimgAOk->setCurrentIndex(qMax(c.imgA, 0));
      Frm->chkIsimgBOk->setChecked(c.imgB >= 0);
      Frm->cbbIsimgBOk->setCurrentIndex(qMax(c.imgB, 0));
      Frm->edtnum_iid->setText(QString::fromUtf8(c.num_iidText));
      Frm->edttitle->setText(QString::fromUtf8(c.titleText));
      Frm->cbbItemTag->setEditText(QString::fromUtf8(c.tagText));
      Frm->btnQ->click();
      QVERIFY2(Listed() == c.expected, c.name);
    }
    // No search, including the ones with a quote, %, or _, raised a message box.
    QVERIFY(F->Dialogs.Boxes.empty());
  }

  void deletesThreeTickedRowsAfterOneQuestion() {
    Open();
    Frm->btnQ->click();
    // Rows 0, 2 and 4 are 1001, 1003 and 1005. All three go after a single question.
    for (int row : {0, 2, 4}) ClickRowBox(row);
    QCOMPARE(Grid->SelectedRows(), (std::vector<int>{0, 2, 4}));
    F->Dialogs.Answer = true;
    Frm->btnD->click();
    QCOMPARE(BoxTexts(F->Dialogs), std::vector<std::string>{"是否确定删除？"});
    QCOMPARE(Listed(), (QStringList{"1002", "1004"}));
    QCOMPARE(StoredCount(), 2);

    F->Dialogs.Answer = false;  // No keeps everything
    // Ticks 1002 again after the deletion cleared the ticks; answering No leaves both stored
    // items.
    ClickRowBox(0);
    Frm->btnD->click();
    QCOMPARE(StoredCount(), 2);
  }

  void editModeDeletesOnlyTheCurrentRow() {
    Open();
    Frm->btnQ->click();
    Frm->btnE->click();
    // Edit mode disables export and enables the browse button.
    QVERIFY(!Frm->btnExport->isEnabled() && Frm->btnB->isEnabled());
    // In edit mode the deletion takes the current row (1002), not ticks.
    Grid->setCurrentIndex(Model->index(1, kPriceColumn));
    F->Dialogs.Answer = true;
    Frm->btnD->click();
    QCOMPARE(Listed(), (QStringList{"1001", "1003", "1004", "1005"}));
  }

  void anEditIsWrittenWhenTheRowIsLeft() {
    Open();
    Frm->btnQ->click();
    Frm->btnE->click();
    Type(0, kPriceColumn, QStringLiteral("99.5"));
    // The edit is held in the model as the pending row, shown formatted to two decimals, and not
    // yet written.
    QCOMPARE(Model->PendingRow(), 0);
    QCOMPARE(Model->index(0, kPriceColumn).data().toString(), QStringLiteral("99.50"));
    QCOMPARE(Stored("1001", "price").AsDouble(), 12.5);  // not yet: the row is still current
    Type(0, kListTimeColumn, QStringLiteral("2024-05-20 08:30:00"));
    // Leaving the row writes both held fields of row 0 together.
    Grid->setCurrentIndex(Model->index(1, kPriceColumn));
    QCOMPARE(Stored("1001", "price").AsDouble(), 99.5);
    QCOMPARE(Stored("1001", "list_time").AsString(), std::string("2024-05-20 08:30:00"));
    QVERIFY(F->Dialogs.Boxes.empty());
  }

  void anOpenEditorIsWrittenBeforeEachAction_data() {
    // One run per action: search, browse mode, description, a sort by clicking the number title,
    // and closing the tab.
    QTest::addColumn<QString>("action");
    for (const char* action : {"查询", "浏览模式", "宝贝描述", "数字ID", "关闭"})
      QTest::newRow(action) << QString::fromUtf8(action);
  }
  void anOpenEditorIsWrittenBeforeEachAction() {
    QFETCH(QString, action);
    // The editor maker is installed so the description button is enabled.
    Open(true);
    Frm->btnQ->click();
    Frm->btnE->click();
    TypeUnfinished(0, kPriceColumn, QStringLiteral("99.5"));
    if (action == QStringLiteral("查询"))
      Frm->btnQ->click();
    else if (action == QStringLiteral("浏览模式"))
      Frm->btnB->click();
    else if (action == QStringLiteral("宝贝描述"))
      Frm->btnEditDesc->click();
    else if (action == QStringLiteral("数字ID"))
      ClickTitle(kNum_iidColumn);
    else
      Main->PCMainClose();
    // Whatever the action, the half-typed price was written first, with no box shown.
    QCOMPARE(Stored("1001", "price").AsDouble(), 99.5);
    QVERIFY(F->Dialogs.Boxes.empty());
  }

  void aRefusedWriteKeepsTheTypedValues() {
    Open();
    Frm->btnQ->click();
    Frm->btnE->click();
    Type(0, kPriceColumn, QStringLiteral("99.5"));
    Type(0, kListTimeColumn, QStringLiteral("2024-05-20 08:30:00"));
    // The second Type stays on row 0, so both values are still held when writes start being
    // refused.
    RefuseWrites(true);
    Grid->setCurrentIndex(Model->index(1, kPriceColumn));  // leaving the row writes it
    // Exactly one box, carrying the store's abort message. The row stays pending with the typed
    // values still shown.
    QCOMPARE(F->Dialogs.Boxes.size(), size_t(1));
    QVERIFY(QString::fromStdString(F->Dialogs.Boxes[0].text).contains(QStringLiteral("磁盘已满")));
    QCOMPARE(Model->PendingRow(), 0);
    QCOMPARE(Model->index(0, kPriceColumn).data().toString(), QStringLiteral("99.50"));
    QCOMPARE(Model->index(0, kListTimeColumn).data().toString(),
             QStringLiteral("2024-05-20 08:30:00"));

    // An action asks; keeping the values stops it.
    F->Dialogs.Answer = false;
    // With the answer No, the search is stopped after a question box and the held price stays.
    Frm->btnQ->click();
    QCOMPARE(F->Dialogs.Boxes.size(), size_t(2));
    QCOMPARE(F->Dialogs.Boxes[1].icon, IUserDialogs::Icon::Question);
    QCOMPARE(Model->index(0, kPriceColumn).data().toString(), QStringLiteral("99.50"));

    // Once the store takes them again, the next action writes them.
    RefuseWrites(false);
    // With the trigger gone, the search writes the held row without asking, so the box count is
    // unchanged.
    Frm->btnQ->click();
    QCOMPARE(F->Dialogs.Boxes.size(), size_t(2));
    QCOMPARE(Stored("1001", "price").AsDouble(), 99.5);
    QCOMPARE(Stored("1001", "list_time").AsString(), std::string("2024-05-20 08:30:00"));

    // Dropping them is the seller's choice.
    Type(1, kPriceColumn, QStringLiteral("5"));
    // A new held edit on row 1 meets a refusal again. This time Yes drops it: the window leaves
    // edit mode, nothing is pending, and the stored price shows again.
    RefuseWrites(true);
    F->Dialogs.Answer = true;
    Frm->btnB->click();
    QCOMPARE(F->Dialogs.Boxes.size(), size_t(3));
    QVERIFY(!Frm->IsEdit());
    QCOMPARE(Model->PendingRow(), -1);
    QCOMPARE(Model->index(1, kPriceColumn).data().toString(), QStringLiteral("12.50"));
  }

  void aTitleIsEditedWhereItIsSeen() {
    Open();
    Frm->btnQ->click();
    Frm->btnE->click();
    // Key clicks go to the focus widget, so the main window must be active before typing.
    Main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Main.get()));
    Grid->setFocus();
    QTableView* frozen = Grid->Frozen();
    const QModelIndex title = Model->index(1, TItemGridModel::kTitleColumn);
    // A click in the frozen view moves the grid's own current index to the title cell.
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(title).center());
    QCOMPARE(Grid->currentIndex(), title);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N);
    // Typing on the current title opens the editor in the frozen view, where the cell is seen,
    // starting with the typed letter, and no editor in the main view.
    QLineEdit* editor = OpenEditor(frozen);
    QVERIFY(editor);
    QVERIFY(!OpenEditor(Grid));
    QCOMPARE(editor->text(), QStringLiteral("n"));
    QTest::keyClicks(editor, "ew");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(!OpenEditor(frozen));
    // Moving to row 0 leaves 1002's row, which writes the new title.
    Grid->setCurrentIndex(Model->index(0, kPriceColumn));
    QCOMPARE(Stored("1002", "title").AsString(), std::string("new"));
    // Tab goes on to the next column, in the main view.
    Grid->setCurrentIndex(title);
    Grid->edit(title);
    QVERIFY(OpenEditor(frozen));
    // Tab from the title editor in the frozen view moves on to the next column, which lives in the
    // main view.
    QTest::keyClick(OpenEditor(frozen), Qt::Key_Tab);
    QTRY_COMPARE(Grid->currentIndex(), Model->index(1, TItemGridModel::kTitleColumn + 1));
  }

  void clickingATitleAgainReversesTheOrder_data() {
    QTest::addColumn<int>("column");
    QTest::newRow("数字ID") << kNum_iidColumn;
    QTest::newRow("宝贝名称") << int(TItemGridModel::kTitleColumn);
  }
  void clickingATitleAgainReversesTheOrder() {
    QFETCH(int, column);
    Open();
    Frm->btnQ->click();
    ClickTitle(column);
    const QStringList ascending = Listed();
    QCOMPARE(Grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickTitle(column);
    QStringList descending = Listed();
    QCOMPARE(Grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // The descending list, reversed, must equal the ascending one exactly.
    std::reverse(descending.begin(), descending.end());
    QCOMPARE(descending, ascending);
    // A third click toggles back to ascending.
    ClickTitle(column);
    QCOMPARE(Listed(), ascending);
    // A title that does not sort leaves the order and its mark alone.
    ClickTitle(3);
    QCOMPARE(Listed(), ascending);
    QCOMPARE(Grid->horizontalHeader()->sortIndicatorSection(), column);
    QCOMPARE(Grid->horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    // Ascending by number is the order the five items were stored in.
    if (column == kNum_iidColumn)
      QCOMPARE(ascending, (QStringList{"1001", "1002", "1003", "1004", "1005"}));
  }

  void theFrozenColumnsShowTheRowsOfTheGrid() {
    // 1200 plain items after the five known ones, 1205 rows in all.
    dmData->conData.Db().exec("BEGIN");
    for (int i = 0; i < 1200; ++i) AddTestItem(std::to_string(20000 + i));
    dmData->conData.Db().exec("COMMIT");
    Open();
    Frm->btnQ->click();
    QTableView* frozen = Grid->Frozen();
    QScrollBar* bar = Grid->verticalScrollBar();
    // Waits until both views have a vertical range and the frozen view's range matches the grid's.
    QTRY_VERIFY(bar->maximum() > 0 && frozen->verticalScrollBar()->maximum() == bar->maximum());
    // Fast scrolling: rows are read at the bottom, the grid is laid out before the frozen
    // view, and the seller scrolls on into the new rows at once.
    bar->setValue(bar->maximum());
    // Going to the bottom reads every row: 1200 added plus 5 known.
    QCOMPARE(Model->rowCount(), 1205);
    // The grid is laid out before the frozen view, the order that fast scrolling produces, and the
    // frozen view must still catch up.
    Grid->doItemsLayout();
    bar->setValue(600);
    QTRY_COMPARE(frozen->verticalScrollBar()->value(), bar->value());
    // At the top edge and at mid-height the frozen view shows the same row as the grid, both by
    // rowAt and by the cell in its column 1.
    for (int y : {1, Grid->viewport()->height() / 2}) {
      const int row = Grid->rowAt(y);
      QCOMPARE(frozen->rowAt(y), row);
      QCOMPARE(frozen->indexAt(QPoint(frozen->columnViewportPosition(1) + 2, y)).row(), row);
    }
    // A wheel turn over the frozen view scrolls the whole grid.
    const int before = bar->value();
    // A wheel delta of -120 is one notch scrolling down, sent to the frozen view's viewport. It
    // must move the grid's bar, with the frozen view following.
    QWheelEvent wheel(QPointF(5, 5), frozen->viewport()->mapToGlobal(QPointF(5, 5)), {},
                      QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(frozen->viewport(), &wheel);
    QVERIFY(bar->value() > before);
    QCOMPARE(frozen->verticalScrollBar()->value(), bar->value());
  }

  void aValueOfTheWrongTypeIsRefused() {
    Open();
    Frm->btnQ->click();
    Frm->btnE->click();
    // Text for a number and an impossible date are each held, then refused when the row is left.
    Type(0, kPriceColumn, QStringLiteral("十二元"));
    Type(0, kListTimeColumn, QStringLiteral("2024-13-45"));
    Grid->setCurrentIndex(Model->index(1, kPriceColumn));
    // One warning box per refused field. Nothing is stored, and the cell shows the stored price
    // again.
    const auto texts = BoxTexts(F->Dialogs);
    QCOMPARE(texts.size(), size_t(2));
    QVERIFY(
        QString::fromStdString(texts[0]).contains(QStringLiteral("“宝贝价格”的值“十二元”须为")));
    QVERIFY(QString::fromStdString(texts[1]).contains(QStringLiteral("“开始时间”")));
    QCOMPARE(Stored("1001", "price").AsDouble(), 12.5);
    QCOMPARE(Stored("1001", "list_time").AsString(), std::string("2023-05-06 07:08:09"));
    QCOMPARE(Model->index(0, kPriceColumn).data().toString(), QStringLiteral("12.50"));
    // The number and the picture flags cannot be edited at all.
    QVERIFY(!(Model->flags(Model->index(0, kNum_iidColumn)) & Qt::ItemIsEditable));
  }

  // After a sort the rows an action takes are the rows shown: the ticked first row goes to the
  // export, the current one to the editor, the deleted one leaves the store.
  void afterSortingAnActionTakesTheRowShown() {
    Open(true);
    Frm->btnQ->click();
    ClickTitle(TItemGridModel::kTitleColumn);
    // After two clicks the title order is descending, so row positions no longer match store
    // order.
    ClickTitle(TItemGridModel::kTitleColumn);  // descending: the first row is no longer 1001
    const QString first = Model->index(0, kNum_iidColumn).data().toString();
    const QString third = Model->index(2, kNum_iidColumn).data().toString();
    QVERIFY(first != QStringLiteral("1001"));
    ClickRowBox(0);
    // The ticked first row is the one shown there, so the export's first job is that item.
    Frm->btnExport->click();
    auto* expent = qobject_cast<TfrmItemExpent*>(Main->frmItemExpent.data());
    QVERIFY(expent);
    QCOMPARE(expent->lvExpent->model()->index(0, 0).data().toString(), first);

    Main->PCMain->setCurrentWidget(Main->FindTabByForm(Frm));
    Grid->setCurrentIndex(Model->index(2, kPriceColumn));
    // The double-click signal opens the editor for the current row, the third one shown.
    Q_EMIT Grid->RowDoubleClicked();
    TTabSheet* sheet = Main->FindTabByCaption(QStringLiteral("宝贝描述-") + third);
    QVERIFY(sheet);
    QCOMPARE(qobject_cast<TfrmItemEdit*>(sheet->Form())->FDesc,
             QString::fromStdString(Stored(third.toStdString(), "description").AsString()));

    Main->PCMain->setCurrentWidget(Main->FindTabByForm(Frm));
    // Clearing ticks makes the edit-mode deletion take the current row only.
    Grid->clearSelection();
    Grid->setCurrentIndex(Model->index(2, kPriceColumn));
    F->Dialogs.Answer = true;
    Frm->btnE->click();
    Frm->btnD->click();
    // "(none)" means the row is gone from tItem.
    QCOMPARE(Stored(third.toStdString(), "title").AsString(), std::string("(none)"));
    QCOMPARE(StoredCount(), 4);
    QVERIFY(!Listed().contains(third));
  }

  // A value the model refuses is told by its signal, with no box of its own; the window shows
  // that text as its warning.
  void aRefusedValueIsToldByTheModelAndShownByTheWindow() {
    // A model with no window, searched and editable on its own, shows that refusal is signalled
    // rather than shown.
    TItemGridModel alone(*dmData);
    QVERIFY(alone.Search({}));
    alone.SetEditable(true);
    QSignalSpy told(&alone, &TItemGridModel::ErrorOccurred);
    // setData answers false and emits ErrorOccurred once with the text; the model opens no box
    // itself.
    QVERIFY(!alone.setData(alone.index(0, kPriceColumn), QStringLiteral("十二元"), Qt::EditRole));
    QCOMPARE(told.count(), 1);
    const QString text = told.at(0).at(0).toString();
    QVERIFY2(text.startsWith(QStringLiteral("“宝贝价格”的值“十二元”须为")), qPrintable(text));
    QVERIFY(F->Dialogs.Boxes.empty());

    // In the window, the same refusal reaches the seller as a warning box with exactly that text.
    Open();
    Frm->btnQ->click();
    Frm->btnE->click();
    Type(0, kPriceColumn, QStringLiteral("十二元"));
    QCOMPARE(F->Dialogs.Boxes.size(), size_t(1));
    QCOMPARE(QString::fromStdString(F->Dialogs.Boxes[0].text), text);
    QCOMPARE(F->Dialogs.Boxes[0].icon, IUserDialogs::Icon::Warning);
  }

  // The grid's model keeps the rules of an item model through each of its changes: a search,
  // a sort, an edit held and written, a refused value, deleted rows, a new search. The tester
  // watches a model of its own, with fewer rows than one reading: it reads rows on (fetchMore)
  // whenever it checks, also from inside a reset, so in the window it would change what the
  // other tests see of the rows read so far and take its own reading for a fault.
  void theGridModelKeepsTheItemModelRules() {
    dmData->conData.Db().exec("BEGIN");
    for (int i = 0; i < 60; ++i)
      AddTestItem(std::to_string(20000 + i), {{"price", 100.0 + i % 37}});
    dmData->conData.Db().exec("COMMIT");
    TItemGridModel model(*dmData);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.Search({}));
    // 60 added plus the 5 known items.
    QCOMPARE(model.rowCount(), 65);
    model.sort(kPriceColumn, Qt::DescendingOrder);
    model.SetEditable(true);
    // A held edit, then SubmitRow writes it.
    QVERIFY(model.setData(model.index(1, kPriceColumn), QStringLiteral("9.5"), Qt::EditRole));
    QVERIFY(model.SubmitRow());
    QVERIFY(!model.setData(model.index(2, kPriceColumn), QStringLiteral("x"), Qt::EditRole));
    const int before = model.rowCount();
    // Removing three rows at once must reduce the count by three, within the tester's checks.
    QVERIFY(model.DeleteRows({0, 2, 3}));
    QCOMPARE(model.rowCount(), before - 3);
    QVERIFY(model.Search({}));
  }

  void exportWithNothingTickedWarns() {
    Open();
    // Before any search there is nothing to tick, yet the same warning appears as after a search
    // with nothing ticked.
    Frm->btnExport->click();  // no search yet
    Frm->btnQ->click();
    Frm->btnExport->click();
    QCOMPARE(BoxTexts(F->Dialogs),
             (std::vector<std::string>{"请先选择需要导出的宝贝！", "请先选择需要导出的宝贝！"}));
    // Neither press created the export window.
    QVERIFY(!Main->frmItemExpent);
  }

  void aSecondExportAddsToTheSameWindow() {
    Open();
    Frm->btnQ->click();
    ClickRowBox(0);
    Frm->btnExport->click();
    auto* expent = qobject_cast<TfrmItemExpent*>(Main->frmItemExpent.data());
    QVERIFY(expent);
    QVERIFY(Main->FindTabByForm(expent));
    // One ticked row gives one job.
    QCOMPARE(expent->Run().Jobs().Count(), size_t(1));

    Main->PCMain->setCurrentWidget(Main->FindTabByForm(Frm));
    Grid->clearSelection();
    // Ticked in order 1003, 1001, 1002. 1001 is already a job, so only two are added, and the new
    // ones are listed in tick order.
    for (int row : {2, 0, 1}) ClickRowBox(row);  // 1001 again: still one job
    Frm->btnExport->click();
    QCOMPARE(Main->frmItemExpent.data(), static_cast<QWidget*>(expent));
    QCOMPARE(expent->Run().Jobs().Count(), size_t(3));
    const QAbstractItemModel* jobs = expent->lvExpent->model();
    QCOMPARE(jobs->index(1, 0).data().toString(), QStringLiteral("1003"));
    QCOMPARE(jobs->index(2, 0).data().toString(), QStringLiteral("1002"));
    QCOMPARE(jobs->index(2, 2).data().toString(), QStringLiteral("等待执行"));
  }

  void descriptionButtonWaitsForTheEditor() {
    Open();
    // Without the editor maker the button is disabled, and its tooltip explains why.
    QVERIFY(!Frm->btnEditDesc->isEnabled());
    QCOMPARE(Frm->btnEditDesc->toolTip(), QStringLiteral("尚未提供"));
  }

  void descriptionOpensTheEditorOnDoubleClick() {
    Open(true);
    QVERIFY(Frm->btnEditDesc->isEnabled());
    Frm->btnQ->click();
    Grid->setCurrentIndex(Model->index(2, kPriceColumn));
    Q_EMIT Grid->RowDoubleClicked();
    // The tab caption is the description prefix plus the current row's number, 1003.
    TTabSheet* sheet = Main->FindTabByCaption(QStringLiteral("宝贝描述-1003"));
    QVERIFY(sheet);
    QCOMPARE(qobject_cast<TfrmItemEdit*>(sheet->Form())->FDesc,
             QStringLiteral("<p>纯棉连衣裙 夏季</p>"));
  }

  void sortingGoesThroughTheStoreBeyondTheRowsRead() {
    dmData->conData.Db().exec("BEGIN");
    for (int i = 0; i < 1200; ++i)
      AddTestItem(std::to_string(20000 + i), {{"price", 100.0 + (i * 7919) % 1200}});
    dmData->conData.Db().exec("COMMIT");
    Open();
    Frm->btnQ->click();
    QCOMPARE(Model->rowCount(), 1205);
    // Emitting sectionClicked directly, without a mouse, sorts the same way.
    Q_EMIT Grid->horizontalHeader()->sectionClicked(kPriceColumn);  // ascending
    Q_EMIT Grid->horizontalHeader()->sectionClicked(kPriceColumn);  // descending
    QCOMPARE(Grid->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(Model->rowCount(), 1205);
    // The sort runs in the store, not over the rows read: the top prices are 1299 and 1298, the
    // two highest of the permutation AddMany-style loop produced.
    QCOMPARE(Model->index(0, kPriceColumn).data().toString(), QStringLiteral("1299.00"));
    QCOMPARE(Model->index(1, kPriceColumn).data().toString(), QStringLiteral("1298.00"));
    // A column the list does not sort by leaves the order alone.
    Q_EMIT Grid->horizontalHeader()->sectionClicked(3);
    QCOMPARE(Model->index(0, kPriceColumn).data().toString(), QStringLiteral("1299.00"));

    Grid->scrollToBottom();
    const QStringList all = Listed();
    QCOMPARE(all.size(), 1205);
    // The five known items, at 12.5, are the cheapest and come last.
    QCOMPARE(Model->index(1204, kPriceColumn).data().toString(), QStringLiteral("12.50"));
    // Even after reading all 1205 rows, the model holds no more than its cached pages.
    QVERIFY(Model->HeldRows() <= TItemGridModel::kCachedPages * TItemGridModel::kPageRows);
  }

  void thumbnailsComeFromThePictureFolder() {
    AddTestPicture("1001", "pic1001", QStringLiteral("裙"), 0x2f855a);
    Open();
    Frm->btnQ->click();
    const QModelIndex cell = Model->index(0, TItemGridModel::kPictureColumn);
    // Thumbnails load asynchronously, so this waits for the pixmap.
    QTRY_VERIFY(!cell.data(Qt::DecorationRole).value<QPixmap>().isNull());
    const QPixmap p = cell.data(Qt::DecorationRole).value<QPixmap>();
    // The thumbnail is scaled so that its longer side is kThumbSize.
    QCOMPARE(qMax(p.width(), p.height()), TItemGridModel::kThumbSize);
    // No picture row, no picture, and nothing waits.
    QVERIFY(Model->index(1, 0).data(Qt::DecorationRole).value<QPixmap>().isNull());
    // Row 1 has no picture row, so no load is queued for it.
    QCOMPARE(Model->Thumbnails()->Pending(), 0);
  }

  void longTextCellsShowTheirStartAndStoreEdits() {
    QCOMPARE(TItemGridModel::Columns()[kCatePropsColumn].Field, "cateProps");
    // hex(zeroblob(300)) yields 600 '0' characters, so 1001's text is 3 + 600 characters long.
    dmData->conData.Db().exec(
        "update tItem set cateProps='颜色:' || hex(zeroblob(300)) where num_iid='1001';"
        "update tItem set cateProps='颜色:红色' where num_iid='1003'");
    Open();
    Frm->btnQ->click();
    const QString shown = Model->index(0, kCatePropsColumn).data().toString();
    // The display shows only the first kMemoPreview characters of the long text.
    QCOMPARE(int(shown.size()), TItemPager::kMemoPreview);
    QVERIFY(shown.startsWith(QStringLiteral("颜色:000")));
    QCOMPARE(Model->index(2, kCatePropsColumn).data().toString(), QStringLiteral("颜色:红色"));
    // Find looks at the long texts too.
    QVERIFY(Grid->FindNext(QStringLiteral("红色")));
    QCOMPARE(Grid->CurrentRow(), 2);
    // The editor starts from the whole text, and an edit is stored.
    QCOMPARE(int(Model->index(0, kCatePropsColumn).data(Qt::EditRole).toString().size()), 3 + 600);
    Frm->btnE->click();
    Type(0, kCatePropsColumn, QStringLiteral("颜色:蓝色"));
    Grid->setCurrentIndex(Model->index(1, kPriceColumn));
    QCOMPARE(Stored("1001", "cateProps").AsString(), std::string("颜色:蓝色"));
    QCOMPARE(Model->index(0, kCatePropsColumn).data().toString(), QStringLiteral("颜色:蓝色"));
    QVERIFY(F->Dialogs.Boxes.empty());
  }

  void findSelectsTheNextMatchingRow() {
    Open();
    Frm->btnQ->click();
    // 连衣裙 is in 1001 and 1003, rows 0 and 2, and each call moves on to the next match.
    QVERIFY(Grid->FindNext(QStringLiteral("连衣裙")));
    QCOMPARE(Grid->CurrentRow(), 0);
    QVERIFY(Grid->FindNext(QStringLiteral("连衣裙")));
    QCOMPARE(Grid->CurrentRow(), 2);
    QVERIFY(!Grid->FindNext(QStringLiteral("没有这个")));
  }

  // Every row of the result is there at once: Ctrl+End goes to the last, the scroll bar spans
  // them all, the count is shown, and only the rows in view are read. Ctrl+Home comes back to
  // the first row and the first column, the columns scrolled back to the left.
  void ctrlEndReachesTheLastRowAndCtrlHomeTheFirstCell() {
    AddMany();
    Open();
    Frm->btnQ->click();
    QCOMPARE(Model->rowCount(), 1205);
    QCOMPARE(Frm->lblCount->text(), QStringLiteral("共 1205 个宝贝"));
    Grid->setFocus();
    Grid->setCurrentIndex(Model->index(0, kPriceColumn));
    QTest::keyClick(Grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(Grid->CurrentRow(), 1204);
    QScrollBar* bar = Grid->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    // The row just above the bottom edge of the viewport is near the end, at 1190 or later.
    QCOMPARE(Grid->rowAt(Grid->viewport()->height() - 2 - Grid->rowHeight(0)) >= 1190, true);
    // Jumping to the end read at most two pages, not every row in between.
    QVERIFY(Model->HeldRows() <= 2 * TItemGridModel::kPageRows);
    // The jump also scrolled the columns to the right.
    QVERIFY(Grid->horizontalScrollBar()->value() > 0);

    QTest::keyClick(Grid, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(Grid->currentIndex(), Model->index(0, 0));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(Grid->horizontalScrollBar()->value(), 0);
  }

  // Ticks belong to items: Ctrl+A ticks the whole result, rows never shown included; a sort
  // keeps them on their items; a deletion takes exactly the ticked items.
  void ticksStayWithTheirItemsOverTheWholeResult() {
    AddMany();
    Open();
    Frm->btnQ->click();
    Grid->setFocus();
    // Ctrl+A ticks all 1205 items, including rows never fetched.
    QTest::keyClick(Grid, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(Grid->TickedCount(), 1205);
    QCOMPARE(Frm->lblCount->text(), QStringLiteral("共 1205 个宝贝，已勾选 1205 个"));
    // Three clicks toggle off, on, off, leaving 1001 unticked.
    ClickRowBox(0);  // 1001 no longer ticked
    ClickRowBox(0);
    ClickRowBox(0);
    QCOMPARE(Grid->TickedCount(), 1204);
    // ItemIdAt identifies the item, so its row can be found again after the sort.
    const long long kept = Model->ItemIdAt(0);
    ClickTitle(kPriceColumn);
    ClickTitle(kPriceColumn);  // descending: 1001, the cheapest and first stored, comes last
    QCOMPARE(Grid->TickedCount(), 1204);
    // The ticks followed their items through the sort: 1001 is now at row 1204 and still unticked,
    // while the new row 0 is ticked.
    QCOMPARE(Model->RowOf(kept), 1204);
    QVERIFY(!Grid->selectionModel()->isRowSelected(1204, {}));
    QVERIFY(Grid->selectionModel()->isRowSelected(0, {}));
    // A find moves to its row and leaves the ticks alone.
    QVERIFY(Grid->FindNext(QStringLiteral("韩版修身")));
    QCOMPARE(Grid->CurrentRow(), 1204);
    QCOMPARE(Grid->TickedCount(), 1204);
    F->Dialogs.Answer = true;
    // The deletion takes the 1204 ticked items, leaving 1001 as the only stored item.
    Frm->btnD->click();
    QCOMPARE(StoredCount(), 1);
    QCOMPARE(Stored("1001", "num_iid").AsString(), std::string("1001"));
    QCOMPARE(Model->rowCount(), 1);
    QCOMPARE(Frm->lblCount->text(), QStringLiteral("共 1 个宝贝"));

    // A new search starts without ticks.
    ClickRowBox(0);
    QCOMPARE(Grid->TickedCount(), 1);
    // A new search clears the tick made just before it.
    Frm->btnQ->click();
    QCOMPARE(Grid->TickedCount(), 0);
  }

  // Ctrl+F looks through the whole result, rows whose values were never read included, in
  // slices between events, and says when nothing matches.
  void findLooksThroughRowsNeverShown() {
    // Item 1150 gets the title and number 21150. With the five known items first, it sits at row
    // 1155.
    AddMany(1150, "独一无二的宝贝");
    Open();
    Frm->btnQ->click();
    QSignalSpy ended(Grid, &TFrozenTableView::FindEnded);
    // The find runs in slices between events and reports its end with FindEnded, whose second
    // argument says whether it found a match.
    Grid->StartFind(QStringLiteral("独一无二"));
    QTRY_COMPARE(ended.count(), 1);
    QCOMPARE(ended.at(0).at(1).toBool(), true);
    QCOMPARE(Grid->CurrentRow(), 1155);
    // Reaching row 1155 held at most three pages of rows.
    QVERIFY(Model->HeldRows() <= 3 * TItemGridModel::kPageRows);
    QCOMPARE(Frm->lblCount->text(), QStringLiteral("共 1205 个宝贝"));
    // From the row after it on, wrapping round, it is found again.
    QVERIFY(Grid->FindNext(QStringLiteral("独一无二")));
    QCOMPARE(Grid->CurrentRow(), 1155);
    QVERIFY(F->Dialogs.Boxes.empty());

    // A search with no match ends with false and one box naming the text.
    Grid->StartFind(QStringLiteral("没有这个"));
    QTRY_COMPARE(ended.count(), 2);
    QCOMPARE(ended.at(1).at(1).toBool(), false);
    QCOMPARE(BoxTexts(F->Dialogs), std::vector<std::string>{"没有找到“没有这个”！"});
  }

  void theNewestChangeShowsBesideTheNumberAndItsCellOpensTheHistory() {
    AddChanges({{"1001", "2024-05-01 09:00:00", "宝贝价格", "10.00", "9.90"},
                {"1001", "2024-05-02 09:30:00", "宝贝数量", "5", "4"}});
    MarkGone("1003", "2024-05-03 08:00:00", "宝贝已下架或不存在");
    Open(true);
    Frm->btnQ->click();
    // This tester watches the window's own model and aborts on any rule broken while the history
    // interactions run.
    new QAbstractItemModelTester(Model, QAbstractItemModelTester::FailureReportingMode::Fatal, Model);
    QCOMPARE(Model->headerData(TItemGridModel::kLastChangeColumn, Qt::Horizontal, Qt::DisplayRole)
                 .toString(),
             QStringLiteral("最近变动"));
    // Right after the number, in view without scrolling.
    QCOMPARE(Grid->horizontalHeader()->visualIndex(TItemGridModel::kLastChangeColumn),
             Grid->horizontalHeader()->visualIndex(kNum_iidColumn) + 1);
    // Only 1001 and 1003 have changes. The newest entry is shown as field, old → new with its time
    // to the minute, and a gone mark with its reason.
    const QStringList shown = {QStringLiteral("宝贝数量：5 → 4（2024-05-02 09:30）"), QString(),
                               QStringLiteral("下架：宝贝已下架或不存在（2024-05-03 08:00）"),
                               QString(), QString()};
    for (int row = 0; row < 5; ++row)
      QCOMPARE(Model->index(row, TItemGridModel::kLastChangeColumn).data().toString(), shown[row]);

    // A double click on the cell: the whole history, newest first; the editor stays shut.
    auto doubleClick = [this](int row, int column) {
      const QModelIndex index = Model->index(row, column);
      Grid->scrollTo(index);
      // As the mouse does it: a click, then the second press that makes it a double click.
      const QPoint at = Grid->visualRect(index).center();
      QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(Grid->viewport(), Qt::LeftButton, {}, at);
    };
    doubleClick(0, TItemGridModel::kLastChangeColumn);
    // The history dialog is a child of the manager window. The QPointer turns null once the dialog
    // is deleted after closing.
    QPointer<TfrmItemHistory> history = Frm->findChild<TfrmItemHistory*>();
    QVERIFY(history);
    QTRY_VERIFY(history->isVisible());
    new QAbstractItemModelTester(history->Model(),
                                 QAbstractItemModelTester::FailureReportingMode::Fatal, history);
    QCOMPARE(history->windowTitle(), QStringLiteral("宝贝变动记录 - 韩版修身连衣裙"));
    QVERIFY(history->lvChanges->isVisible() && !history->lblNone->isVisible());
    QAbstractItemModel* rows = history->lvChanges->model();
    // Both of 1001's changes, newest first: the quantity change ahead of the price change.
    QCOMPARE(rows->rowCount(), 2);
    QStringList newest;
    for (int c = 0; c < TItemHistoryModel::kColumns; ++c) newest << rows->index(0, c).data().toString();
    QCOMPARE(newest, (QStringList{"2024-05-02 09:30:00", "宝贝数量", "5", "4"}));
    QCOMPARE(rows->index(1, TItemHistoryModel::kField).data().toString(), QStringLiteral("宝贝价格"));
    // Double-clicking that cell opens the history instead of the description.
    QVERIFY(!Main->FindTabByCaption(QStringLiteral("宝贝描述-1001")));
    // The change list and the empty-history label both have accessible names.
    for (QWidget* w : {static_cast<QWidget*>(history->lvChanges), static_cast<QWidget*>(history->lblNone)})
      QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    history->btnClose->click();
    QTRY_VERIFY(!history);

    // A gone mark reads with its reason; an item without changes says so.
    doubleClick(2, TItemGridModel::kLastChangeColumn);
    // Row 2 is 1003, whose gone mark is shown as its new value with the reason.
    history = Frm->findChild<TfrmItemHistory*>();
    QVERIFY(history);
    QCOMPARE(history->lvChanges->model()->index(0, TItemHistoryModel::kNew).data().toString(),
             QStringLiteral("是（宝贝已下架或不存在）"));
    history->close();
    QTRY_VERIFY(!history);
    // Row 1 is 1002, with no changes: the label is shown in place of the list.
    doubleClick(1, TItemGridModel::kLastChangeColumn);
    history = Frm->findChild<TfrmItemHistory*>();
    QVERIFY(history);
    QCOMPARE(history->windowTitle(), QStringLiteral("宝贝变动记录 - 韩版宽松T恤"));
    QTRY_VERIFY(history->lblNone->isVisible());
    QVERIFY(!history->lvChanges->isVisible());
    QCOMPARE(history->lblNone->text(), QStringLiteral("该宝贝没有变动记录"));
    history->btnClose->click();
    QTRY_VERIFY(!history);

    // Elsewhere a double click still opens the description.
    doubleClick(1, kPriceColumn);
    // A double click on any other column opens 1002's description tab, not the history.
    QTRY_VERIFY(Main->FindTabByCaption(QStringLiteral("宝贝描述-1002")));
    QVERIFY(!Frm->findChild<TfrmItemHistory*>());
  }

  void changedSinceCombinesWithTheOtherConditions() {
    // 1001's change is at the very start of the chosen day, 1003's later that day, and 1005's one
    // second before the day begins. Only the first two count.
    AddChanges({{"1001", "2024-05-02 00:00:00", "宝贝价格", "10.00", "9.90"},
                {"1003", "2024-05-03 10:00:00", "宝贝数量", "5", "4"},
                {"1005", "2024-04-30 23:59:59", "宝贝数量", "5", "4"}});
    Open();
    QVERIFY(!Frm->dteChanged->isEnabled());
    QVERIFY(!Frm->dteChanged->accessibleName().isEmpty());
    Frm->chkChanged->click();
    QVERIFY(Frm->dteChanged->isEnabled());
    Frm->dteChanged->setDate(QDate(2024, 5, 2));
    QTest::keyClick(Frm->dteChanged, Qt::Key_Return);  // Enter searches here too
    QCOMPARE(Listed(), (QStringList{"1001", "1003"}));
    // The changed-since and tag conditions combine: of 1001 and 1003, only 1001 has the 春季 tag.
    Frm->chkItemTag->setChecked(true);
    Frm->cbbItemTag->setEditText(QStringLiteral("春季"));
    Frm->btnQ->click();
    QCOMPARE(Listed(), QStringList{"1001"});
    Frm->chkChanged->click();  // unticked, the date no longer counts
    Frm->btnQ->click();
    QCOMPARE(Listed(), (QStringList{"1001", "1002"}));
  }

  void refreshHandsTheTickedOrListedItemsToTheDownloadWindow() {
    // The download window's maker must be registered before refresh can open it.
    WorkWindowMakers().ItemLoad = [](IWorkbench& shell) { return new TfrmItemLoad(shell); };
    Open();
    Frm->btnQ->click();
    // Ticks row 2 (1003), then row 0 (1001).
    ClickRowBox(2);
    ClickRowBox(0);
    Frm->btnRefresh->click();
    auto* load = qobject_cast<TfrmItemLoad*>(Main->frmItemLoad.data());
    QVERIFY(load);
    // Refresh switches to the download window's tab.
    QCOMPARE(Main->PCMain->currentWidget(), Main->FindTabByForm(load));
    auto tasks = [load] {
      QStringList ids;
      for (int i = 0; i < load->Session().Tasks().Count(); ++i)
        ids << QString::fromStdString(load->Session().Tasks()[i].Num_iid());
      return ids;
    };
    QCOMPARE(tasks(), (QStringList{"1003", "1001"}));  // in the order ticked
    QCOMPARE(QString::fromStdString(load->Session().Tasks()[0].Title()), QStringLiteral("纯棉连衣裙 夏季"));
    QVERIFY(load->FStop);  // the seller starts them
    QVERIFY(BoxTexts(F->Dialogs).empty());

    // Nothing ticked: every listed item; those listed already stay as they are.
    Main->PCMain->setCurrentWidget(Main->FindTabByForm(Frm));
    // A fresh search clears the ticks, so every listed item is handed over. 1003 and 1001 stay
    // where they are, and the other three are appended.
    Frm->btnQ->click();
    Frm->btnRefresh->click();
    QCOMPARE(tasks(), (QStringList{"1003", "1001", "1002", "1004", "1005"}));
    QVERIFY(BoxTexts(F->Dialogs).empty());  // five are not worth a question

    // Many are asked about first; "no" adds nothing.
    AddMany();
    Main->PCMain->setCurrentWidget(Main->FindTabByForm(Frm));
    Frm->btnQ->click();
    // With 1205 listed the seller is asked first, and No adds nothing.
    F->Dialogs.Answer = false;
    Frm->btnRefresh->click();
    QCOMPARE(BoxTexts(F->Dialogs).back(), std::string("要更新当前列出的 1205 个宝贝吗？"));
    QCOMPARE(load->Session().Tasks().Count(), 5);
    F->Dialogs.Answer = true;
    Frm->btnRefresh->click();
    // Yes adds the 1200 new items to the five already there.
    QCOMPARE(load->Session().Tasks().Count(), 1205);
  }

  void refreshSaysWhyTheDownloadWindowRefused() {
    // A recording workbench in place of the main window records the refresh calls and refuses with
    // RefreshError.
    TRecordingWorkbench shell;
    shell.RefreshError = QStringLiteral("宝贝下载正在进行，请先停止任务后再更新宝贝。");
    TfrmItemMeg w(shell);
    w.show();
    // Without a search there is nothing to hand over, so a box explains this and the workbench is
    // never called.
    w.btnRefresh->click();  // nothing searched yet
    QCOMPARE(BoxTexts(F->Dialogs).back(), std::string("没有可更新的宝贝：请先查询，并勾选需要更新的宝贝。"));
    QVERIFY(shell.Calls.isEmpty());
    w.btnQ->click();
    w.btnRefresh->click();
    // Nothing ticked, so all five listed items' ItemIDs are passed. The workbench's refusal text
    // then appears in a box after a failure prefix.
    QCOMPARE(shell.Calls.back(), QStringLiteral("RefreshItems 1,2,3,4,5"));
    QCOMPARE(BoxTexts(F->Dialogs).back(),
             std::string("更新宝贝失败：宝贝下载正在进行，请先停止任务后再更新宝贝。"));
    // Edit mode has no ticks to go by, so refresh is disabled.
    w.btnEClick();  // edit mode: no ticks to go by
    QVERIFY(!w.btnRefresh->isEnabled());
  }

  void enterInASearchFieldSearches_data() {
    QTest::addColumn<QString>("field");
    // Edit fields, combo boxes and condition boxes. Return in any of them starts a search.
    for (const char* name : {"edtnum_iid", "edttitle", "cbbItemTag", "cbbIsimgAOk", "cbbIsimgBOk",
                             "chknum_iid", "chkItemTag"})
      QTest::newRow(name) << QString::fromLatin1(name);
  }
  void enterInASearchFieldSearches() {
    QFETCH(QString, field);
    Open();
    // No search has run before the key press.
    QVERIFY(!Model->IsOpen());
    Frm->chkItemTag->setChecked(true);
    Frm->cbbItemTag->setEditText(QStringLiteral("秋季"));
    QWidget* w = Frm->findChild<QWidget*>(field);
    QVERIFY(w);
    // A disabled field is enabled by ticking its box, whose name is "chk" plus the field name
    // after its three-letter prefix, so edttitle maps to chktitle.
    if (!w->isEnabled()) Frm->findChild<QCheckBox*>("chk" + field.mid(3))->setChecked(true);
    QTest::keyClick(w, Qt::Key_Return);
    QVERIFY(Model->IsOpen());
    QVERIFY(Listed().contains(QStringLiteral("1005")));
    QVERIFY(!Listed().contains(QStringLiteral("1001")));  // the tag condition counted
  }
};

QTEST_MAIN(ItemManagerTest)
#include "ItemManagerTest.moc"
