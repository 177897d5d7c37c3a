// A saved task list read back.
#include "download/TaskListFile.h"
#include "fuzz/FuzzInput.h"

using namespace vistrel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string json(reinterpret_cast<const char*>(data), size);
  std::vector<TSavedTask> tasks;
  std::string error;
  // On success every task must carry an identifier and a GetSt from 0 to 3; on failure the list
  // stays empty and the error says why.
  if (ParseTaskList(json, tasks, &error)) {
    for (const TSavedTask& task : tasks) {
      FUZZ_CHECK(!task.Num_iid.empty());
      FUZZ_CHECK(task.GetSt >= 0 && task.GetSt <= 3);
    }
  } else {
    FUZZ_CHECK(tasks.empty() && !error.empty());
  }
  return 0;
}
