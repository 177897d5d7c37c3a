#pragma once
#include <atomic>
#include <string>

namespace vistrel {

// The start-up thread: fills the program's folder and version, then has the main thread compact
// the database and read the settings while the splash tells what is going on.
class TGetSysSetThr {
 public:
  // Starts at once. The object frees itself when the thread ends. `homeFolder` becomes
  // MyComm's program folder.
  static TGetSysSetThr* Create(std::string homeFolder);

  TGetSysSetThr(const TGetSysSetThr&) = delete;
  TGetSysSetThr& operator=(const TGetSysSetThr&) = delete;

  // Sleeps in steps of 200 ms until `milliseconds` passed or the program is closing. On the
  // main thread the event loop keeps running meanwhile.
  static void WaitOrExit(int milliseconds);
  // Shows `meg` on the splash when it is there and visible.
  static void lblMeg(const std::string& meg);

 private:
  explicit TGetSysSetThr(std::string homeFolder);
  ~TGetSysSetThr();

  void Execute();
  void MyCommInitThr();
  void MyCommInit();
  void ReadSysSet();
  void DoLoadOver();

  std::string FHomeFolder;
};

// The running start-up thread, or null once it has ended.
extern std::atomic<TGetSysSetThr*> GetSysSetThr;

}  // namespace vistrel
