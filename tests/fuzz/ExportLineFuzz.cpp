// The export line of an arbitrary item record, in each layout and under arbitrary rules: it
// must stay one record with one value per column.
//   input: layout, rule values and flags, then every field of the record in table order
//   (texts separated by byte 0x01), then title-rule pattern/replacement pairs.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/TextCodec.h"
#include "export/ExportLayout.h"
#include "export/ItemData.h"
#include "filter/FilerDescCls.h"
#include "fuzz/FuzzInput.h"

using namespace vistrel;
using vistrel::fuzz::TFuzzInput;

namespace {

// The Paipai layout writes the description beside the package; a folder of our own for it,
// never destroyed, so that the clean-up at exit can still name it.
const std::string& DescFolder() {
  static const std::string* const folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "vistrel-fuzz-XXXXXX").string();
    const char* made = mkdtemp(pattern.data());
    if (!made) std::abort();
    auto* path = new std::string(std::string(made) + "/");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(DescFolder(), ec);
    });
    return path;
  }();
  return *folder;
}

// Dates as a stored record can hold them: years 1 to 9999.
TDateTime TakeDate(TFuzzInput& in) {
  constexpr double kFirst = -693593.0, kLast = 2958465.99998;
  const uint32_t raw = in.Take<uint32_t>();
  return TDateTime{kFirst + (kLast - kFirst) * (raw / 4294967295.0)};
}

void FillRecord(TItemData& item, TFuzzInput& in) {
  for (const TFieldDef& def : TItemData::StaticFields().Defs()) {
    TFieldRef ref = def.Ref(item);
    switch (def.Kind) {
      case TFieldKind::Integer:
        *std::get<int32_t*>(ref) = in.Take<int32_t>();
        break;
      case TFieldKind::Int64:
        *std::get<int64_t*>(ref) = in.Take<int64_t>();
        break;
      case TFieldKind::Boolean:
        *std::get<bool*>(ref) = in.TakeBool();
        break;
      case TFieldKind::String:
        *std::get<std::string*>(ref) = in.TakeText();
        break;
      case TFieldKind::Currency:
        std::get<TCurrency*>(ref)->Units = in.Take<int64_t>();
        break;
      case TFieldKind::DateTime:
        *std::get<TDateTime*>(ref) = TakeDate(in);
        break;
      case TFieldKind::Double:
        *std::get<double*>(ref) = in.Take<double>();
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in(data, size);
  const int expType = in.Take<uint8_t>() % 3;

  TFilerDescCls rules;
  rules.SetFilerOption(tFilerOptions(in.Take<uint32_t>()));
  rules.AdjustPriceType = in.Take<uint8_t>() % 2;
  rules.AdjustPriceCount.Units = in.Take<int64_t>();
  rules.AdjustPriceRate.Units = in.Take<int64_t>();
  rules.ChgCount = in.Take<int32_t>();
  rules.BeginTitleAdd = in.TakeText();
  rules.EndTitleAdd = in.TakeText();

  TItemData item;
  FillRecord(item, in);
  item.descFile = "desc.txt";
  for (int i = 0; i < 3 && in.Left() > 0; ++i) {
    std::string pattern = in.TakeText();
    rules.RegExTitleKey.push_back({pattern, in.TakeText()});
  }

  std::string line, error;
  if (!item.GetLnData(expType, rules, DescFolder(), line, &error)) return 0;
  size_t tabs = 0;
  for (char c : line) {
    FUZZ_CHECK(c != '\n' && c != '\r');
    if (c == '\t') ++tabs;
  }
  FUZZ_CHECK(tabs == ExportLayoutColumns(expType).size());
  // The file holds the line as UTF-16: still no line break, still one value per column.
  std::string wide;
  AppendUtf16Le(wide, line);
  size_t wideTabs = 0;
  for (size_t i = 0; i + 1 < wide.size(); i += 2) {
    const unsigned unit = static_cast<uint8_t>(wide[i]) | static_cast<uint8_t>(wide[i + 1]) << 8;
    FUZZ_CHECK(unit != '\n' && unit != '\r');
    if (unit == '\t') ++wideTabs;
  }
  FUZZ_CHECK(wideTabs == tabs);
  return 0;
}
