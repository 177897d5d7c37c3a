#include "GuiTestSupport.h"

#include <QTimer>

#include "core/InstallConfig.h"
#include "core/MainThread.h"
#include "gui/main/WorkWindowMakers.h"
#include "gui/widgets/Appearance.h"

namespace vistrel::test {

TGuiFixture::TGuiFixture() {
  InitVistrelResources();
  InstallConfig().Load(Data.Dir.Path());
  SetMainThread(&Dispatcher);
  // The engine draws nothing there; the browser the main window starts with has tests of its own,
  // under a display.
  if (QGuiApplication::platformName() == QLatin1String("offscreen"))
    WorkWindowMakers().Web = nullptr;
}

TGuiFixture::~TGuiFixture() {
  Dispatcher.Shutdown();
  SetMainThread(nullptr);
}

std::vector<std::string> BoxTexts(const TRecordingDialogs& dialogs) {
  std::vector<std::string> texts;
  for (const auto& b : dialogs.Boxes) texts.push_back(b.text);
  return texts;
}

void RunWhenModal(const std::function<void()>& trigger, const std::function<bool(QWidget*)>& act) {
  QTimer timer;
  int tries = 0;
  bool done = false;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!done && modal) done = act(modal);
    if (++tries > 300 && modal) modal->close();
  });
  timer.start();
  trigger();
}

}  // namespace vistrel::test
