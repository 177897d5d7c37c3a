#pragma once
#include <QPointer>
#include <QThread>
#include <atomic>
#include <filesystem>
#include <string>

namespace vistrel {

// The start-up thread: fills the program's folder and version, compacts the database when its
// free pages are worth it and has the main thread read the settings while the splash tells
// what is going on, and keeps the splash's last message up for a moment. QThread's finished() tells
// when it has ended.
class TGetSysSetThr : public QThread {
  Q_OBJECT
 public:
  // Starts at once. The object frees itself (on the main thread) after the thread ended.
  // `homeFolder` becomes MyComm's program folder.
  static TGetSysSetThr* Create(std::string homeFolder);

  // Waits on the calling thread until `milliseconds` passed or the program is closing
  // (ExitRaised); answers whether it is closing. Not for the main thread.
  static bool WaitOrExit(int milliseconds);
  // Ends every WaitOrExit at once; call after raising MyComm's exit flag.
  static void ExitRaised();
  // How many WaitOrExit calls wait now; one counted here is sure to see ExitRaised.
  static int WaitingForExit();
  // Shows `meg` on the splash at once when the splash is there and visible.
  static void lblMeg(const std::string& meg);

  // True once the steps are over, before finished() is emitted.
  bool Ended() const { return FEnded; }

 protected:
  void run() override;

 private:
  explicit TGetSysSetThr(std::string homeFolder);

  void Execute();
  void MyCommInitThr();
  // The splash's message; answers the database file to compact (none without a database).
  std::filesystem::path MyCommInit();
  void ReadSysSet();
  void DoLoadOver();

  std::string FHomeFolder;
  std::atomic<bool> FEnded{false};
};

// The start-up thread until it is freed after its end; main thread only.
extern QPointer<TGetSysSetThr> GetSysSetThr;

// Waits in a local event loop until the start-up thread has ended or `timeoutMs` passed;
// answers whether it has ended (true when there is none).
bool WaitForStartUpThread(int timeoutMs);

}  // namespace vistrel
