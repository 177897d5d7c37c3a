#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel {

class TItemClsList;

// One task as a task-list file keeps it.
struct TSavedTask {
  std::string Num_iid;
  std::string Title;
  std::string ItemTag;
  bool IsLoadImgA = true;
  bool IsLoadImgB = true;
  int32_t GetSt = 0;  // a task status, 0 to 3
  std::string Remark;
};

// A task list as a JSON document, tasks in list order:
//   {"format": "vistrel-tasks", "version": 1,
//    "tasks": [{"Num_iid", "Title", "ItemTag", "IsLoadImgA", "IsLoadImgB", "GetSt", "Remark"}]}
std::string TaskListJson(const TItemClsList& tasks);

// Writes the task list to a temporary file beside `path` and renames it into place, so an
// earlier list there is either kept whole or replaced whole.
bool SaveTaskList(const std::filesystem::path& path, const TItemClsList& tasks,
                  std::string* error = nullptr);

// Reads a task list. False, with the reason and `tasks` untouched, when the file cannot be
// read or is not a task list; every task must have an item's identifier (digits only, as
// written: nothing is trimmed; the message names each one that is not), and a value that is
// there must be of its kind (a task without a title is "未知"; without options, both pictures;
// without a tag, none, so the stored item keeps its own).
bool ReadTaskList(const std::filesystem::path& path, std::vector<TSavedTask>& tasks,
                  std::string* error = nullptr);
bool ParseTaskList(const std::string& json, std::vector<TSavedTask>& tasks,
                   std::string* error = nullptr);

}  // namespace vistrel
