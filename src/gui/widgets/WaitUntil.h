#pragma once
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>

namespace vistrel {

// Waits on the main thread in a local event loop, which keeps painting and serving the steps
// workers hand over, until `done` answers true when asked at the start or after `sender` emits
// `signal`, or until `timeoutMs` passed. Answers done(). `done` must not touch a deleted sender.
template <class Sender, class Signal>
bool WaitUntil(const Sender* sender, Signal signal, const std::function<bool()>& done,
               int timeoutMs) {
  QEventLoop loop;
  // Connected before the first look, so a completion in between still ends the wait.
  QObject::connect(sender, signal, &loop, [&] {
    if (done()) loop.quit();
  });
  QObject::connect(sender, &QObject::destroyed, &loop, &QEventLoop::quit);
  if (done()) return true;
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

}  // namespace vistrel
