/*
 * Registers the filter subcommand, which reads one description file, converts it to UTF-8 when it
 * is not valid UTF-8, loads Filer.dat from the home folder and prints what the rule chain makes of
 * it on standard output.
 */
#include <iostream>

#include "cli/Commands.h"
#include "core/AtomicFile.h"
#include "core/TextCodec.h"
#include "filter/FilerDescCls.h"

namespace vistrel::cli {

static TCommandRegistrar registrar("filter", [](CLI::App& app, TCliContext& ctx) {
  static std::string file;
  auto* filter = app.add_subcommand(
      "filter", "Print a description after the filter chain of the current rules");
  filter->add_option("FILE", file, "Description HTML (UTF-8, or the ANSI code page)")->required();
  filter->callback([&ctx] {
    // Start must succeed before HomeFolder is used to build the rules path.
    if (!ctx.Start()) {
      ctx.ExitCode = kExitFailed;
      return;
    }
    std::string desc;
    if (!ReadWholeFile(file, desc)) {
      std::cerr << "vistrel-cli: cannot read " << file << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    // Saved web pages are often in the ANSI code page rather than UTF-8.
    if (!IsValidUtf8(desc)) desc = AnsiToUtf8(desc);
    TFilerDescCls rules;
    std::string result, error;
    // A Filer.dat that cannot be read fails the command instead of filtering with defaults.
    if (!rules.ReadData((ctx.HomeFolder() / TFilerDescCls::kFileName).string(), &error)) {
      std::cerr << "vistrel-cli: " << error << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    if (!rules.DoFiler(desc, result, &error)) {
      std::cerr << "vistrel-cli: " << error << std::endl;
      ctx.ExitCode = kExitFailed;
      return;
    }
    std::cout << result << std::flush;
  });
});

}  // namespace vistrel::cli
