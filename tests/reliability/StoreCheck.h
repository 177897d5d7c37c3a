#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace vistrel::test {

// What a store holds after a run, read through a connection of its own (as the next start of
// the program would find it).
struct TStoreState {
  std::string Integrity;  // PRAGMA integrity_check: "ok" when sound
  int Items = 0;
  // Items whose main and property picture rows are neither all there nor all absent.
  std::vector<std::string> PartialItems;
  int CompleteItems = 0;  // stored with every picture (IsimgAOk and IsimgBOk)
};

// `pictureRows`: the main and property pictures each item has.
TStoreState ReadStoreState(const std::filesystem::path& dataFile, int pictureRows);

// The lines of a UTF-16LE export file (each ends in a line feed); -1 when it does not start
// with the byte-order mark or its last line is unfinished.
int CountExportLines(const std::filesystem::path& file);

// Every file under `folder` whose bytes hold `text`.
std::vector<std::filesystem::path> FilesHolding(const std::filesystem::path& folder,
                                                const std::string& text);

}  // namespace vistrel::test
