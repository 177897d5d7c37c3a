#include "gui/main/GetSysSetThr.h"

#include <chrono>
#include <thread>

#include "core/CommonFuncs.h"
#include "core/MainThread.h"
#include "core/MyComm.h"
#include "core/dmData.h"
#include "gui/main/GuiMainThread.h"
#include "gui/main/frmSplash.h"

namespace vistrel {

std::atomic<TGetSysSetThr*> GetSysSetThr{nullptr};

namespace {
constexpr int kWaitStepMs = 200;
bool Exiting() { return MyComm && MyComm->bIsExit(); }
}  // namespace

TGetSysSetThr* TGetSysSetThr::Create(std::string homeFolder) {
  auto* thr = new TGetSysSetThr(std::move(homeFolder));
  GetSysSetThr = thr;
  std::thread([thr] {
    thr->Execute();
    delete thr;
  }).detach();
  return thr;
}

TGetSysSetThr::TGetSysSetThr(std::string homeFolder) : FHomeFolder(std::move(homeFolder)) {}

TGetSysSetThr::~TGetSysSetThr() {
  TGetSysSetThr* self = this;
  GetSysSetThr.compare_exchange_strong(self, nullptr);
}

void TGetSysSetThr::Execute() {
  try {
    MyCommInitThr();
    MainThread().Run([this] { MyCommInit(); });
    MainThread().Run([this] { ReadSysSet(); });
    MainThread().Run([this] { DoLoadOver(); });
  } catch (const std::exception&) {
    // The program is going away without its main thread; nothing is left to report to.
  }
}

void TGetSysSetThr::MyCommInitThr() {
  // The data module, and so MyComm, exists before this thread starts and outlives it.
  MyComm->cVer = GetFileVer();
  MyComm->MySoftPath = WithTrailingSeparator(FHomeFolder);
}

void TGetSysSetThr::MyCommInit() {
  lblMeg("正在进行系统初始化...");
  MainThread().Idle();
  if (dmData) dmData->MyCompactDatabase();
}

void TGetSysSetThr::ReadSysSet() {
  lblMeg("正在读取系统设置...");
  if (MyComm) MyComm->GetSysSet();
}

void TGetSysSetThr::DoLoadOver() {
  if (!MyComm) return;
  MyComm->bIsLoadOver = true;
  lblMeg("加载设置完成....");
  WaitOrExit(2000);
}

void TGetSysSetThr::lblMeg(const std::string& meg) {
  if (frmSplash && frmSplash->isVisible()) frmSplash->lblMeg->setText(QString::fromStdString(meg));
}

void TGetSysSetThr::WaitOrExit(int milliseconds) {
  if (MainThread().IsMainThread()) {
    WaitWithEvents(Exiting, milliseconds, kWaitStepMs);
    return;
  }
  for (int waited = 0; waited < milliseconds && !Exiting(); waited += kWaitStepMs)
    std::this_thread::sleep_for(std::chrono::milliseconds(kWaitStepMs));
}

}  // namespace vistrel
