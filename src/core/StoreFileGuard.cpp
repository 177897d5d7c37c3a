// Debug builds: any open of a store's file that does not come from SQLite stops the process at
// once, with the file and the calling stack, instead of silently dropping SQLite's locks (see
// StoreFiles.h). This file replaces the C library's open calls for the whole process, so it is
// linked only into debug builds of the programs and into the test that proves it.
// Built without the large-file renames and the checked wrappers of the C library, so that the
// names defined here are the calls themselves.
#undef _FILE_OFFSET_BITS
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/StoreFiles.h"

namespace {

using OpenFn = int (*)(const char*, int, ...);
using OpenAtFn = int (*)(int, const char*, int, ...);
using FopenFn = FILE* (*)(const char*, const char*);

template <class Fn>
Fn Next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

[[noreturn]] void Refuse(const char* path) {
  static const char kHead[] = "\n*** 数据库文件被 SQLite 以外的代码打开：";
  static const char kTail[] =
      "\n*** 关闭它会解除 SQLite 的锁，另一进程可能因此删除仍在使用的日志。调用栈：\n";
  (void)!write(STDERR_FILENO, kHead, sizeof kHead - 1);
  (void)!write(STDERR_FILENO, path, std::strlen(path));
  (void)!write(STDERR_FILENO, kTail, sizeof kTail - 1);
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
  std::abort();
}

// The folder a relative `path` is taken from: the working folder, or the folder `dirFd` names.
void Check(int dirFd, const char* path) {
  if (!path) return;
  char base[4096] = {};
  const char* relativeTo = nullptr;
  if (path[0] != '/') {
    if (dirFd == AT_FDCWD) {
      relativeTo = getcwd(base, sizeof base);
    } else {
      char link[64];
      std::snprintf(link, sizeof link, "/proc/self/fd/%d", dirFd);
      const ssize_t n = readlink(link, base, sizeof base - 1);
      if (n > 0) {
        base[n] = '\0';
        relativeTo = base;
      }
    }
  }
  if (vistrel::TStoreFiles::ContainsPath(path, relativeTo)) Refuse(path);
}

mode_t ModeOf(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

// SQLite's own opens go straight to the C library, past the watch.
int SqliteOpen(const char* path, int flags, int mode) {
  static const OpenFn real = Next<OpenFn>("open");
  return real(path, flags, mode);
}

struct TSqliteBypass {
  TSqliteBypass() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (vfs && vfs->xSetSystemCall)
      vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&SqliteOpen));
  }
} gSqliteBypass;

}  // namespace

// The C library's names, each checking its file first. The mode follows the flags only when
// the call creates a file.
#define VISTREL_WATCHED_OPEN(name)                        \
  int name(const char* path, int flags, ...) {            \
    static const OpenFn real = Next<OpenFn>(#name);       \
    va_list args;                                         \
    va_start(args, flags);                                \
    const mode_t mode = ModeOf(flags, args);              \
    va_end(args);                                         \
    Check(AT_FDCWD, path);                                \
    return real(path, flags, mode);                       \
  }
#define VISTREL_WATCHED_OPENAT(name)                          \
  int name(int dirFd, const char* path, int flags, ...) {     \
    static const OpenAtFn real = Next<OpenAtFn>(#name);       \
    va_list args;                                             \
    va_start(args, flags);                                    \
    const mode_t mode = ModeOf(flags, args);                  \
    va_end(args);                                             \
    Check(dirFd, path);                                       \
    return real(dirFd, path, flags, mode);                    \
  }
#define VISTREL_WATCHED_FOPEN(name)                       \
  FILE* name(const char* path, const char* how) {         \
    static const FopenFn real = Next<FopenFn>(#name);     \
    Check(AT_FDCWD, path);                                \
    return real(path, how);                               \
  }

extern "C" {
VISTREL_WATCHED_OPEN(open)
VISTREL_WATCHED_OPEN(open64)
VISTREL_WATCHED_OPENAT(openat)
VISTREL_WATCHED_OPENAT(openat64)
VISTREL_WATCHED_FOPEN(fopen)
VISTREL_WATCHED_FOPEN(fopen64)
}  // extern "C"
