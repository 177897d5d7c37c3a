#pragma once
#include <string>

namespace vistrel {

// Copies `source` to `target` (made anew, or truncated) inside the kernel: a reflink where the
// file system shares blocks, else copy_file_range, else read and write for file systems that
// offer neither. The copy takes the source's permission bits. On failure the target is
// removed and `error` says why.
bool CopyFileInKernel(const std::string& source, const std::string& target,
                      std::string* error = nullptr);

}  // namespace vistrel
