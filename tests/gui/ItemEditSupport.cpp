/*
 * Builds a main window whose work-window makers produce real item editors, and reads and writes
 * tItem rows directly through dmData so tests can check what a save stored. TItemEditRig finds an
 * editor by its tab caption, and Open goes through OpenItemEdit before looking the tab up.
 */
#include "ItemEditSupport.h"

#include <QtTest>

#include "core/Query.h"
#include "gui/items/SourceEditor.h"
#include "gui/items/frmItemEdit.h"
#include "gui/main/TabSheet.h"
#include "gui/main/WorkWindowMakers.h"

namespace vistrel::test {

// The makers are cleared and the item-edit maker is installed before TfrmMain is built, so the
// main window uses only that maker.
TItemEditRig::TItemEditRig() {
  WorkWindowMakers() = {};
  InstallItemEditMaker();
  Main = std::make_unique<TfrmMain>();
  Main->show();
}

// The main window goes first, while its makers still exist; only then are the makers reset for the
// next test.
TItemEditRig::~TItemEditRig() {
  Main.reset();
  WorkWindowMakers() = {};
}

// Answers nullptr when no tab has the caption or when the tab's form is not a TfrmItemEdit.
TfrmItemEdit* TItemEditRig::Editor(const QString& num_iid) const {
  TTabSheet* sheet = Main->FindTabByCaption(QStringLiteral("宝贝描述-") + num_iid);
  return sheet ? qobject_cast<TfrmItemEdit*>(sheet->Form()) : nullptr;
}

TfrmItemEdit* TItemEditRig::Open(const QString& num_iid, const QString& desc) {
  if (Main->OpenItemEdit(num_iid, desc) != 1) return nullptr;
  return Editor(num_iid);
}

QString TItemEditRig::TabText(TfrmItemEdit* edit) const {
  return Main->PCMain->tabText(Main->PCMain->indexOf(Main->FindTabByForm(edit)));
}

void AddItem(const std::string& num_iid, const std::string& desc) {
  TQuery q(dmData->conData);
  q.SetSql("insert into tItem(num_iid, description) values(:n, :d)");
  q.SetParam("n", num_iid);
  q.SetParam("d", desc);
  q.ExecSql();
}

void DeleteItem(const std::string& num_iid) {
  TQuery q(dmData->conData);
  q.SetSql("delete from tItem where num_iid=:n");
  q.SetParam("n", num_iid);
  q.ExecSql();
}

std::string StoredDesc(const std::string& num_iid) {
  TQuery q(dmData->conData);
  q.SetSql("select description from tItem where num_iid=:n");
  q.SetParam("n", num_iid);
  q.Open();
  // An empty result stands for a missing row, which distinguishes "not stored" from a stored empty
  // description.
  return q.IsEmpty() ? std::string("<none>") : q.FieldByName("description").AsString();
}

void TypeAtEndOfLine(TSourceEditor* editor, int line, const QString& text) {
  // text(line) includes the line ending, and trimming drops it. For a line without leading blanks,
  // the caret therefore lands right after its last visible character.
  editor->setCursorPosition(line, editor->text(line).trimmed().size());
  QTest::keyClicks(editor, text);
}

}  // namespace vistrel::test
