/*
 * Turns the web engine's callback calls into blocking ones for tests. Each helper starts the call,
 * spins the event loop with QTest::qWaitFor until the callback has stored its answer or kWebWaitMs
 * passes, and then returns what was stored.
 */
#include "WebTestSupport.h"

#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtTest>
#include <memory>
#include <utility>

namespace vistrel::test {

QVariant RunScript(QWebEnginePage* page, const QString& script) {
  // The answer lives in a shared_ptr held by the callback, so a callback that arrives after the
  // time-out writes into a live object, not a finished stack frame.
  auto state = std::make_shared<std::pair<bool, QVariant>>();
  page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [state](const QVariant& v) {
    *state = {true, v};
  });
  (void)QTest::qWaitFor([&] { return state->first; }, kWebWaitMs);
  // After a time-out, first is still false and the default invalid QVariant is returned.
  return state->second;
}

QString PageHtml(QWebEnginePage* page) {
  auto state = std::make_shared<std::pair<bool, QString>>();
  page->toHtml([state](const QString& html) { *state = {true, html}; });
  (void)QTest::qWaitFor([&] { return state->first; }, kWebWaitMs);
  return state->second;
}

QPoint ElementCentre(QWebEnginePage* page, const QString& selector) {
  const QVariant v = RunScript(
      page,
      QStringLiteral("(function(){var e=document.querySelector('%1');if(!e)return null;"
                     "e.scrollIntoView({block:'nearest'});var r=e.getBoundingClientRect();"
                     "return [Math.round(r.left+r.width/2),Math.round(r.top+r.height/2)];})()")
          .arg(selector));
  const QVariantList xy = v.toList();
  // A null answer, for no match, or a timed-out invalid one gives a list not of size 2; a match at
  // left 10, width 21 gives x = round(20.5) = 21.
  if (xy.size() != 2) return {-1, -1};
  // The tests' display has one device pixel per pixel.
  return {xy[0].toInt(), xy[1].toInt()};
}

}  // namespace vistrel::test
