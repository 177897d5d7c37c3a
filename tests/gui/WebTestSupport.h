#pragma once
#include <QPoint>
#include <QString>
#include <QVariant>

class QWebEnginePage;

namespace vistrel::test {

// How long a test waits for the engine: its first start under a loaded machine is slow.
constexpr int kWebWaitMs = 30000;

// The answer of `script` run in the page's own world for the test, or an invalid value after
// the time-out.
QVariant RunScript(QWebEnginePage* page, const QString& script);
// The page's HTML as the engine serialises it.
QString PageHtml(QWebEnginePage* page);
// The centre of the first element matching the CSS `selector`, in the page's view
// coordinates, scrolled into sight first when it is out of it; (-1,-1) when there is none.
QPoint ElementCentre(QWebEnginePage* page, const QString& selector);

}  // namespace vistrel::test
