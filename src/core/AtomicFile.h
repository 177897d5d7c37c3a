#pragma once
#include <filesystem>
#include <string>

namespace vistrel {

// Writes `data` to a temporary file beside `path` and renames it into place, so a reader
// never sees half a file. `mode` sets the permissions of the new file.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& data,
                         unsigned mode = 0644, std::string* error = nullptr);

// Reads a whole file; false when it cannot be opened.
bool ReadWholeFile(const std::filesystem::path& path, std::string& data);

}  // namespace vistrel
