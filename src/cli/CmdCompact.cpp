/*
 * Adds the "compact" command. It opens the data store, reports the file's free-page share, then
 * runs VACUUM through TDataCompactor and prints the size before and after. With --when-worth-it it
 * stops after the report when the compactor's own test says compacting would not pay. Any read or
 * compaction failure prints a message and sets the failure status.
 */
#include <cstdio>
#include <iostream>

#include "cli/Commands.h"
#include "core/DataCompactor.h"

namespace vistrel::cli {
namespace {

// Converts a byte count to binary megabytes with one decimal, for example 1572864 bytes becomes
// "1.5 MB".
std::string MiB(std::uintmax_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1024.0 * 1024.0));
  return text;
}

}  // namespace

static TCommandRegistrar registrar("compact", [](CLI::App& app, TCliContext& ctx) {
  static bool whenWorthIt = false;
  auto* compact = app.add_subcommand("compact", "Compact Data.db (VACUUM)");
  compact->add_flag("--when-worth-it", whenWorthIt,
                    "only when free pages are 20% of the file or more, as at the desktop's start");
  compact->callback([&ctx] {
    if (!OpenDataOrFail(ctx)) return;
    TDataCompactor compactor(dmData->DataFile());
    TDataCompactor::TFreeSpace space;
    if (!compactor.ReadFreeSpace(space)) {
      std::cerr << "vistrel-cli: 压缩数据库失败：" << compactor.LastError() << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    char share[64];
    // A store with zero pages prints 0.0 % instead of dividing by zero. For example, 50 free pages
    // of 200 prints "25.0 %".
    std::snprintf(share, sizeof share, "%.1f %%",
                  space.Pages > 0 ? 100.0 * static_cast<double>(space.FreePages) /
                                        static_cast<double>(space.Pages)
                                  : 0.0);
    std::cout << "空闲页 " << space.FreePages << " / " << space.Pages << " (" << share << ")"
              << std::endl;
    // The free-space line is always printed first, even when compaction is then skipped.
    if (whenWorthIt && !space.WorthCompacting()) {
      std::cout << "不需要压缩" << std::endl;
      return;
    }
    if (!compactor.Compact()) {
      std::cerr << "vistrel-cli: 压缩数据库失败：" << compactor.LastError() << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    // Both sizes come from the compactor after Compact has run.
    std::cout << "压缩数据库完成：" << MiB(compactor.BytesBefore()) << " → "
              << MiB(compactor.BytesAfter()) << std::endl;
  });
});

}  // namespace vistrel::cli
