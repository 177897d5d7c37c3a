#include "gui/main/GetSysSetThr.h"

#include <condition_variable>
#include <mutex>

#include "core/CommonFuncs.h"
#include "core/DataCompactor.h"
#include "core/MainThread.h"
#include "core/MyComm.h"
#include "core/dmData.h"
#include "gui/main/frmSplash.h"
#include "gui/widgets/WaitUntil.h"

namespace vistrel {

QPointer<TGetSysSetThr> GetSysSetThr;

namespace {
std::mutex gExitMutex;
std::condition_variable gExitRaised;
int gWaiting = 0;  // guarded by gExitMutex
bool Exiting() { return MyComm && MyComm->bIsExit(); }
}  // namespace

TGetSysSetThr* TGetSysSetThr::Create(std::string homeFolder) {
  auto* thr = new TGetSysSetThr(std::move(homeFolder));
  connect(thr, &QThread::finished, thr, &QObject::deleteLater);
  GetSysSetThr = thr;
  thr->start();
  return thr;
}

TGetSysSetThr::TGetSysSetThr(std::string homeFolder) : FHomeFolder(std::move(homeFolder)) {}

void TGetSysSetThr::run() {
  Execute();
  FEnded = true;
}

void TGetSysSetThr::Execute() {
  try {
    MyCommInitThr();
    std::filesystem::path dataFile;
    MainThread().Run([&] { dataFile = MyCommInit(); });
    // On this thread, through a connection of its own: the main thread keeps painting the
    // splash while a large file is rewritten.
    if (!dataFile.empty()) TDataCompactor(dataFile).CompactWhenWorthIt();
    MainThread().Run([this] { ReadSysSet(); });
    MainThread().Run([this] { DoLoadOver(); });
    // The last message stays up while the main thread keeps serving its events.
    WaitOrExit(2000);
  } catch (const std::exception&) {
    // The program is going away without its main thread; nothing is left to report to.
  }
}

void TGetSysSetThr::MyCommInitThr() {
  // The data module, and so MyComm, exists before this thread starts and outlives it.
  MyComm->cVer = GetFileVer();
  MyComm->MySoftPath = WithTrailingSeparator(FHomeFolder);
}

std::filesystem::path TGetSysSetThr::MyCommInit() {
  lblMeg("正在进行系统初始化...");
  return dmData ? dmData->DataFile() : std::filesystem::path();
}

void TGetSysSetThr::ReadSysSet() {
  lblMeg("正在读取系统设置...");
  if (MyComm) MyComm->GetSysSet();
}

void TGetSysSetThr::DoLoadOver() {
  if (!MyComm) return;
  MyComm->bIsLoadOver = true;
  lblMeg("加载设置完成....");
}

void TGetSysSetThr::lblMeg(const std::string& meg) {
  if (!frmSplash || !frmSplash->isVisible()) return;
  frmSplash->lblMeg->setText(QString::fromStdString(meg));
  // Painted now: the step that follows may hold the main thread for a while.
  frmSplash->lblMeg->repaint();
}

bool TGetSysSetThr::WaitOrExit(int milliseconds) {
  std::unique_lock lock(gExitMutex);
  ++gWaiting;
  bool exiting = gExitRaised.wait_for(lock, std::chrono::milliseconds(milliseconds), Exiting);
  --gWaiting;
  return exiting;
}

int TGetSysSetThr::WaitingForExit() {
  std::lock_guard lock(gExitMutex);
  return gWaiting;
}

void TGetSysSetThr::ExitRaised() {
  // Taking the lock orders this after a waiter's look at the flag, so the wake is not lost.
  { std::lock_guard lock(gExitMutex); }
  gExitRaised.notify_all();
}

bool WaitForStartUpThread(int timeoutMs) {
  QPointer<TGetSysSetThr> thr = GetSysSetThr;
  if (!thr) return true;
  return WaitUntil(
      thr.data(), &QThread::finished, [&thr] { return !thr || thr->Ended(); }, timeoutMs);
}

}  // namespace vistrel
