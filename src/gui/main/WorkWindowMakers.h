#pragma once
#include <QString>
#include <QWidget>
#include <functional>

namespace vistrel {

class IWorkbench;
class TfrmItemEdit;

// Makers of the work windows that other parts of the desktop program provide; a window gets the
// shell it asks. The main window enables an action only when its window has a maker; until then
// the action stays disabled with the hint "尚未提供".
struct TWorkWindowMakers {
  std::function<QWidget*(IWorkbench&)> ItemLoad;  // TfrmItemLoad, one instance
  std::function<QWidget*(IWorkbench&)> ItemMeg;   // TfrmItemMeg, one instance
  std::function<QWidget*(IWorkbench&)> Web;       // TfrmWeb, a new one per request
  std::function<QWidget*(IWorkbench&)> OwnShops;  // TfrmOwnShops, one instance
  // The editor of one item (empty for none).
  std::function<TfrmItemEdit*(const QString& num_iid)> ItemEdit;
};

TWorkWindowMakers& WorkWindowMakers();

// The editor of one item, as the program makes it.
TfrmItemEdit* MakeItemEdit(const QString& num_iid);
// Puts MakeItemEdit into WorkWindowMakers() (tests that start from no makers).
void InstallItemEditMaker();

}  // namespace vistrel
