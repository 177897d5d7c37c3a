#pragma once
#include <string>

namespace vistrel {

enum class TCopyResult { Copied, NoSource, TargetExists, Failed };

// Copies `source` to a new file `target` inside the kernel: copy_file_range (which shares the
// blocks where the file system can), else read and write for file systems that offer neither.
// The copy takes the source's permission bits. A target that exists already is left alone.
// On failure no target is left and `error` says why.
TCopyResult CopyFileInKernel(const std::string& source, const std::string& target,
                             std::string* error = nullptr);

}  // namespace vistrel
