#pragma once
#include <cstdint>
#include <string>

namespace vistrel {

enum class TCopyResult { Copied, NoSource, TargetExists, Failed, Larger };

// Copies `source` to a new file `target` inside the kernel: copy_file_range (which shares the
// blocks where the file system can), else read and write for file systems that offer neither.
// The copy takes the source's permission bits. A target that exists already is left alone.
// On failure no target is left and `error` says why. A source of more than `copyUpTo` bytes
// is left for the caller (Larger), before the target is looked at.
TCopyResult CopyFileInKernel(const std::string& source, const std::string& target,
                             std::string* error = nullptr,
                             std::uintmax_t copyUpTo = UINTMAX_MAX);

}  // namespace vistrel
