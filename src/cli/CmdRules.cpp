/*
 * Registers rules with subcommands that show Filer.dat of the home folder, set one scalar value,
 * switch one option flag, and append or remove a regular-expression rule for descriptions or
 * titles. Each change loads the file through LoadRules, edits the TFilerDescCls in memory and
 * writes it back through SaveRules, so every change rewrites the whole file. An unreadable file
 * stops show but lets a change go on from the defaults. All subcommands share one static
 * TRulesArgs, which works because require_subcommand(1) lets exactly one of them run per call.
 */
#include <iostream>

#include "cli/Commands.h"
#include "core/CommonFuncs.h"
#include "filter/FilerDescCls.h"
#include "filter/RegEx.h"

namespace vistrel::cli {
namespace {

// The settings window's caption of each flag, in ordinal order.
constexpr const char* kFlagCaptions[kFilerOptionCount] = {
    "自动清理淘宝描述导航",
    "自动清理淘宝卖家服务代码",
    "自动清理淘宝旺旺代码",
    "自动替换客服旺旺号：",
    "自动清理删除站内宝贝连接代码：不保留连接文件及图片",
    "自动清理删除站内宝贝连接代码：保留连接文件及图片",
    "导出宝贝图片",
    "导出宝贝款式图片",
    "导出宝贝详情图片",
    "自动替换字符串：",
    "自动清理不存在图片的连接代码",
    "自动调整宝贝价格：",
    "自动修改宝贝数量：",
    "自动在宝贝标题前添加字符：",
    "自动宝贝标题后添加字符：",
    "自动替换宝贝标题中的包含字符：",
    "自动在宝贝描述前添加内容：",
    "仅导出淘宝图片空间的图片",
    "自动压缩大于2M的宝贝描述图片",
    "自动在宝贝描述后添加内容："};

// Option targets of the subcommands; CLI11 writes them while parsing, after registration.
struct TRulesArgs {
  bool Json = false;
  std::string Name, Value, Pattern, Replacement;
  // One-based, as rules show numbers the rules.
  int Index = 0;
};

std::string FilerPath(TCliContext& ctx) {
  return (ctx.HomeFolder() / TFilerDescCls::kFileName).string();
}

// Loads Filer.dat of the home folder; false (exit status set) when the home cannot be used,
// or when the file cannot be read and `forChange` is false. A change goes on from the defaults:
// its save keeps the unreadable file aside first.
bool LoadRules(TCliContext& ctx, TFilerDescCls& rules, bool forChange) {
  // Start must succeed before HomeFolder can give the Filer.dat path.
  if (!ctx.Start()) {
    ctx.ExitCode = kExitFailed;
    return false;
  }
  std::string error;
  if (rules.ReadData(FilerPath(ctx), &error)) return true;
  std::cerr << "vistrel-cli: " << error << std::endl;
  // A change goes on with the message printed and the exit status left untouched.
  if (forChange) return true;
  ctx.ExitCode = kExitFailed;
  return false;
}

void SaveRules(TCliContext& ctx, const TFilerDescCls& rules) {
  std::string error, aside;
  // aside is filled when SaveData first moved an unreadable file away; its new path is then
  // reported.
  if (!rules.SaveData(FilerPath(ctx), &error, &aside)) {
    std::cerr << "vistrel-cli: cannot write " << FilerPath(ctx) << ": " << error << std::endl;
    ctx.ExitCode = kExitFailed;
    return;
  }
  if (!aside.empty())
    std::cerr << "vistrel-cli: 原来无法读取的规则文件已另存为：" << aside << std::endl;
}

void UsageError(TCliContext& ctx, const std::string& message) {
  std::cerr << "vistrel-cli: " << message << std::endl;
  ctx.ExitCode = kExitUsage;
}

// One line per value: line breaks and tabs of descriptions are shown escaped (backslashes are
// left alone, so patterns read as written; --json is the exact form).
std::string OneLine(const std::string& text) {
  std::string out;
  // Example: a value "a", newline, "b" prints as a\nb on one line, while a pattern \d stays \d.
  for (char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\t')
      out += "\\t";
    else
      out += c;
  }
  return out;
}

void PrintRules(const TFilerDescCls& rules) {
  // FilerOption prints first as its whole word, then as one line per flag.
  std::cout << "Nick=" << OneLine(rules.Nick()) << '\n'
            << "AdjustPriceType=" << rules.AdjustPriceType << '\n'
            << "AdjustPriceCount=" << rules.AdjustPriceCount.ToString() << '\n'
            << "AdjustPriceRate=" << rules.AdjustPriceRate.ToString() << '\n'
            << "ChgCount=" << rules.ChgCount << '\n'
            << "BeginTitleAdd=" << OneLine(rules.BeginTitleAdd) << '\n'
            << "EndTitleAdd=" << OneLine(rules.EndTitleAdd) << '\n'
            << "BeginAddDesc=" << OneLine(rules.BeginAddDesc) << '\n'
            << "EndAddDesc=" << OneLine(rules.EndAddDesc) << '\n'
            << "FilerOption=" << rules.FilerOption().Word() << '\n';
  for (int n = 0; n < kFilerOptionCount; ++n) {
    // Every ordinal from 0 to kFilerOptionCount - 1 is cast to a flag, so the enum and the
    // captions must share that order.
    auto flag = static_cast<Options>(n);
    std::cout << "  " << FilerOptionName(flag) << '='
              << (rules.FilerOption().Contains(flag) ? "on" : "off") << "  " << kFlagCaptions[n]
              << '\n';
  }
  int i = 0;
  // Numbering starts at 1 and matches the INDEX that remove-desc-rule and remove-title-rule take.
  for (const tMyRegEx& r : rules.MyRegExList())
    std::cout << "desc-rule " << ++i << ": " << OneLine(r.RegExStr) << " => " << OneLine(r.RepStr)
              << '\n';
  i = 0;
  for (const tMyRegEx& r : rules.RegExTitleKey)
    std::cout << "title-rule " << ++i << ": " << OneLine(r.RegExStr) << " => " << OneLine(r.RepStr)
              << '\n';
  i = 0;
  for (const tMyItem& item : rules.MyItemList())
    std::cout << "item " << ++i << ": " << item.PicUrl << ' ' << item.ItemId << '\n';
  std::cout << std::flush;
}

// Sets one scalar field by its name in Filer.dat; false with a message for a bad name or value.
bool SetField(TFilerDescCls& rules, const std::string& name, const std::string& value,
              std::string& error) {
  // Names are compared exactly, so case matters and "nick" is refused.
  std::string* text = name == "BeginTitleAdd"  ? &rules.BeginTitleAdd
                      : name == "EndTitleAdd"  ? &rules.EndTitleAdd
                      : name == "BeginAddDesc" ? &rules.BeginAddDesc
                      : name == "EndAddDesc"   ? &rules.EndAddDesc
                                               : nullptr;
  if (text) {
    *text = value;
    return true;
  }
  if (name == "Nick") {
    // Nick goes through its setter instead of a public field.
    rules.SetNick(value);
    return true;
  }
  int* whole = name == "AdjustPriceType" ? &rules.AdjustPriceType
               : name == "ChgCount"      ? &rules.ChgCount
                                         : nullptr;
  if (whole) {
    // A bad value returns before any save, so the file keeps its old value.
    if (TryStrToInt(value, *whole)) return true;
    error = name + ": \"" + value + "\" is not a whole number";
    return false;
  }
  TCurrency* money = name == "AdjustPriceCount"  ? &rules.AdjustPriceCount
                     : name == "AdjustPriceRate" ? &rules.AdjustPriceRate
                                                 : nullptr;
  if (money) {
    if (TCurrency::TryParse(value, *money)) return true;
    error = name + ": \"" + value + "\" is not a decimal number";
    return false;
  }
  error = "unknown rule value " + name +
          " (Nick, AdjustPriceType, AdjustPriceCount, AdjustPriceRate, ChgCount, BeginTitleAdd, "
          "EndTitleAdd, BeginAddDesc, EndAddDesc)";
  return false;
}

void AddRule(TCliContext& ctx, const TRulesArgs& args, bool title) {
  std::string error;
  // The pattern is compiled before the file is loaded, so a bad expression leaves Filer.dat
  // untouched and gives a usage status.
  if (!TRegEx::Compile(args.Pattern, &error)) return UsageError(ctx, error);
  TFilerDescCls rules;
  if (!LoadRules(ctx, rules, true)) return;
  (title ? rules.RegExTitleKey : rules.MyRegExList()).push_back({args.Pattern, args.Replacement});
  SaveRules(ctx, rules);
}

void RemoveRule(TCliContext& ctx, const TRulesArgs& args, bool title) {
  TFilerDescCls rules;
  if (!LoadRules(ctx, rules, true)) return;
  auto& list = title ? rules.RegExTitleKey : rules.MyRegExList();
  // Example: with three rules, INDEX 0 or 4 is refused with "there are 3", and INDEX 2 erases the
  // element at position 1.
  if (args.Index < 1 || static_cast<size_t>(args.Index) > list.size())
    return UsageError(ctx, "no rule " + std::to_string(args.Index) + " (there are " +
                               std::to_string(list.size()) + ")");
  list.erase(list.begin() + (args.Index - 1));
  SaveRules(ctx, rules);
}

}  // namespace

static TCommandRegistrar registrar("rules", [](CLI::App& app, TCliContext& ctx) {
  // Shared by all subcommands; parsing writes only the fields of the subcommand given.
  static TRulesArgs args;
  auto* rules = app.add_subcommand("rules", "Show and change the export rules in Filer.dat");
  rules->require_subcommand(1);

  auto* show = rules->add_subcommand("show", "Print the rules in force");
  show->add_flag("--json", args.Json, "Print the Filer.dat object as JSON");
  show->callback([&ctx] {
    TFilerDescCls r;
    if (!LoadRules(ctx, r, false)) return;
    // --json prints the values exactly as ToJson gives them, without the escaping of OneLine.
    if (args.Json)
      std::cout << r.ToJson() << std::endl;
    else
      PrintRules(r);
  });

  auto* set = rules->add_subcommand("set", "Set one value (Nick, AdjustPriceType, ...)");
  set->add_option("NAME", args.Name, "Value name as in Filer.dat")->required();
  set->add_option("VALUE", args.Value, "New value")->required();
  set->callback([&ctx] {
    TFilerDescCls r;
    if (!LoadRules(ctx, r, true)) return;
    std::string error;
    // Nothing is saved when the name or value is refused.
    if (!SetField(r, args.Name, args.Value, error)) return UsageError(ctx, error);
    SaveRules(ctx, r);
  });

  auto* flag = rules->add_subcommand("flag", "Switch one option flag (foMapFiler, ...)");
  flag->add_option("NAME", args.Name, "Flag name")->required();
  flag->add_option("STATE", args.Value, "on or off")
      ->required()
      ->check(CLI::IsMember({"on", "off"}));
  flag->callback([&ctx] {
    Options option;
    // The name is checked before loading, so an unknown flag never touches the file, and the
    // message lists every flag name.
    if (!FilerOptionByName(args.Name, option)) {
      std::string names;
      for (int n = 0; n < kFilerOptionCount; ++n)
        names += std::string(n ? ", " : "") + FilerOptionName(static_cast<Options>(n));
      return UsageError(ctx, "unknown flag " + args.Name + " (" + names + ")");
    }
    TFilerDescCls r;
    if (!LoadRules(ctx, r, true)) return;
    // The flags are copied, changed and set back as a whole.
    tFilerOptions options = r.FilerOption();
    // STATE has passed the IsMember check, so anything but on means off.
    options.Set(option, args.Value == "on");
    r.SetFilerOption(options);
    SaveRules(ctx, r);
  });

  // Builds the same pair of subcommands for desc and title rules; title is captured by value so
  // each callback keeps its own kind.
  for (bool title : {false, true}) {
    const std::string kind = title ? "title" : "desc";
    auto* add =
        rules->add_subcommand("add-" + kind + "-rule", "Append a " + kind + " replacement rule");
    add->add_option("PATTERN", args.Pattern, "Regular expression")->required();
    add->add_option("REPLACEMENT", args.Replacement, "Replacement ($1 or \\1 for a group)")
        ->required();
    add->callback([&ctx, title] { AddRule(ctx, args, title); });

    auto* remove =
        rules->add_subcommand("remove-" + kind + "-rule", "Remove a " + kind + " replacement rule");
    remove->add_option("INDEX", args.Index, "Rule number as shown by rules show (from 1)")
        ->required();
    remove->callback([&ctx, title] { RemoveRule(ctx, args, title); });
  }
});

}  // namespace vistrel::cli
