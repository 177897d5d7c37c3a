#include "gui/widgets/WebEngineStart.h"

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

#include <QByteArray>
#include <QDir>
#include <QtGlobal>

namespace vistrel {

namespace {

bool gPrepared = false;

// Chromium's sandbox on Linux needs new user, PID and network namespaces. Containers often
// forbid them; the check runs the same request in a throw-away child.
bool NamespacesAllowed() {
  const pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) _exit(unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HasRenderNode() {
  const QDir dri(QStringLiteral("/dev/dri"));
  return !dri.entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}

void AddChromiumFlag(const char* flag) {
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (flags.contains(flag)) return;
  if (!flags.isEmpty()) flags += ' ';
  flags += flag;
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

}  // namespace

void PrepareWebEngine() {
  if (gPrepared) return;
  gPrepared = true;
  // Chromium refuses its sandbox to root, and cannot build it where namespaces are forbidden;
  // without the sandbox it still runs, with the pages' processes unconfined. Anywhere else the
  // sandbox stays on. A user's own QTWEBENGINE_DISABLE_SANDBOX is left as it is.
  if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX") &&
      (geteuid() == 0 || !NamespacesAllowed()))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Without a render node (Xvfb, most containers and remote desktops) the GPU process only
  // fails and retries; software compositing draws the same pages at once.
  if (!HasRenderNode()) AddChromiumFlag("--disable-gpu");
}

}  // namespace vistrel
