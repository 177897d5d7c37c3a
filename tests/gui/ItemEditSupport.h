#pragma once
#include <QString>
#include <memory>
#include <string>

#include "GuiTestSupport.h"
#include "gui/main/frmMain.h"

namespace vistrel {
class TSourceEditor;
class TfrmItemEdit;
}  // namespace vistrel

namespace vistrel::test {

// A fresh store and a main window that makes real item editors, for one test function.
class TItemEditRig {
 public:
  TItemEditRig();
  ~TItemEditRig();

  // The editor of `num_iid` opened anew with `desc`; none when OpenItemEdit did not answer 1.
  TfrmItemEdit* Open(const QString& num_iid, const QString& desc);
  TfrmItemEdit* Editor(const QString& num_iid) const;
  // The text of the editor's tab in the main window.
  QString TabText(TfrmItemEdit* edit) const;

  TGuiFixture F;
  std::unique_ptr<TfrmMain> Main;
};

// Rows of tItem, written and read as the item manager would find them.
void AddItem(const std::string& num_iid, const std::string& desc);
void DeleteItem(const std::string& num_iid);
// The stored description, "<none>" when the item is not stored.
std::string StoredDesc(const std::string& num_iid);

// Puts the caret at the end of `line` (0-based) and types `text` (ASCII) there.
void TypeAtEndOfLine(TSourceEditor* editor, int line, const QString& text);

}  // namespace vistrel::test
