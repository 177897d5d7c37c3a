#pragma once
#include <string>
#include <vector>

namespace vistrel {

// The three upload layouts, numbered as the export window's choices.
constexpr int kExpTb5 = 0;  // Taobao Assistant 5.x
constexpr int kExpTb4 = 1;  // Taobao Assistant 4.x
constexpr int kExpPaipai = 2;

// One column of a layout: the key that finds its value and the name the assistant shows.
struct TExportColumn {
  const char* Key;
  const char* Name;
};

// The columns of a layout in file order; empty for an unknown layout number.
const std::vector<TExportColumn>& ExportLayoutColumns(int expType);

}  // namespace vistrel
