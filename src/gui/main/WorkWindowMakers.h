#pragma once
#include <QString>
#include <QWidget>
#include <functional>

namespace vistrel {

// Makers of the work windows that other parts of the desktop program provide. The main window
// enables an action only when its window has a maker; until then the action stays disabled
// with the hint "尚未提供".
struct TWorkWindowMakers {
  std::function<QWidget*()> ItemLoad;  // TfrmItemLoad, one instance
  std::function<QWidget*()> ItemMeg;   // TfrmItemMeg, one instance
  std::function<QWidget*()> Web;       // TfrmWeb, a new one per request
  // TfrmItemEdit for one item (empty for none); the window offers LoadDesc(QString).
  std::function<QWidget*(const QString& num_iid)> ItemEdit;
};

TWorkWindowMakers& WorkWindowMakers();

}  // namespace vistrel
