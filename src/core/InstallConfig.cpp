/*
 * Keeps installation values as Key=Value lines in a file. Load parses the file into FValues, adds
 * a new DesKey when the file has none, checks the DesKey and the code page, then writes either a
 * full file (when none existed) or the original text with only the added line appended. Get
 * prefers a value from the file, then the Defaults table, then an empty string. Save writes the
 * default keys in table order, then unknown keys in map order. InstallConfig hands out one
 * function-local instance.
 */
#include "core/InstallConfig.h"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/AtomicFile.h"
#include "core/CommonFuncs.h"
#include "core/TextCodec.h"

namespace vistrel {
namespace {

// Strips spaces, tabs, CR and LF from both ends; a line of only whitespace becomes empty.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The whole text as a number from `low` to `high`, else `fallback`.
int IntIn(const std::string& text, int low, int high, int fallback) {
  int n = 0;
  // from_chars accepts no leading spaces or '+', and the end check rejects trailing text, so " 4",
  // "+4" and "4x" all take the fallback.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < low || n > high)
    return fallback;
  return n;
}

}  // namespace

// Built once on first call; its order is the order in which Save writes the keys.
const std::vector<std::pair<std::string, std::string>>& TInstallConfig::Defaults() {
  static const std::vector<std::pair<std::string, std::string>> defaults = {
      {"ApiUrl", ""},
      {"SandboxUrl", "http://gw.api.tbsandbox.com/router/rest"},
      {"ShopSearchUrl", "http://shop{sid}.taobao.com/search.htm"},
      {"HomePageUrl", "http://www.taobao.com/"},
      {"MainWebHost", "www.taobao.com"},
      {"PictureCdnDomain", "taobaocdn.com"},
      {"HelpUrl", ""},
      {"AuthorizeUrl", "http://container.api.taobao.com/container?appkey={appkey}"},
      {"AuthCallbackUrl", "http://127.0.0.1/vistrel/authorized"},
      {"CodePage", "GBK"},
      {"DesKey", ""},
      {"PictureTransfers", std::to_string(kDefaultPictureTransfers)},
      {"ExportWorkers", "0"},
  };
  return defaults;
}

std::string NewDesKeyHex() {
  unsigned char key[8];
  // Eight random bytes give 16 hex digits; an empty string when RAND_bytes fails.
  if (RAND_bytes(key, sizeof key) != 1) return {};
  return BytesToHex(std::string_view(reinterpret_cast<const char*>(key), sizeof key));
}

std::string TInstallConfig::Get(const std::string& key) const {
  auto it = FValues.find(key);
  if (it != FValues.end()) return it->second;
  // A key that is neither in the file nor in the table answers empty.
  for (const auto& [k, v] : Defaults())
    if (k == key) return v;
  return {};
}

void TInstallConfig::Set(const std::string& key, const std::string& value) {
  FValues[key] = value;
  // A new CodePage takes effect for the process at once, not only at the next Load.
  if (key == "CodePage") SetAnsiCodePage(value);
}

int TInstallConfig::PictureTransfers() const {
  return IntIn(Get("PictureTransfers"), 1, kMaxPictureTransfers, kDefaultPictureTransfers);
}

int TInstallConfig::ExportWorkers() const {
  // hardware_concurrency answers 0 when unknown, which the clamp raises to 1; 12 cores give 8. An
  // explicit "0" fails the low bound of 1 and so also takes this per-core value.
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const int perCore = std::clamp(cores, 1, kMaxExportWorkers);
  return IntIn(Get("ExportWorkers"), 1, kMaxExportWorkers, perCore);
}

bool TInstallConfig::Load(const std::filesystem::path& homeFolder, std::string* error) {
  FFile = homeFolder / kFileName;
  // Cleared so keys from an earlier Load do not survive a reload.
  FValues.clear();
  std::map<std::string, int> lineOf;
  // On failure FValues is emptied, so Get answers only defaults, and the file is not written.
  auto fail = [&](const std::string& why) {
    if (error) *error = FFile.string() + " " + why;
    FValues.clear();
    return false;
  };
  std::error_code ec;
  const bool existed = std::filesystem::exists(FFile, ec);
  std::string text;
  if (existed) {
    if (!ReadWholeFile(FFile, text)) return fail("无法读取：" + std::string(std::strerror(errno)));
    std::istringstream in(text);
    std::string line;
    // Numbering counts blank and comment lines too, so a reported line matches the file as an
    // editor shows it.
    for (int number = 1; std::getline(in, line); ++number) {
      line = Trim(line);
      if (line.empty() || line[0] == '#') continue;
      size_t eq = line.find('=');
      // A line without '=' and a line such as "=x" both give an empty key and fail.
      std::string key = eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
      // A line that is not Key=Value means the file was damaged, and with it perhaps a value
      // this program would otherwise replace by its default.
      if (key.empty())
        return fail("第 " + std::to_string(number) + " 行不是“键=值”的形式，文件可能已损坏" +
                    "（请改正或删去这一行）");
      // A repeated key keeps its last value, and lineOf records the last line.
      FValues[key] = Trim(line.substr(eq + 1));
      lineOf[key] = number;
    }
  }
  auto at = [&](const std::string& key) { return "第 " + std::to_string(lineOf[key]) + " 行"; };
  std::string added;
  if (FValues.count("DesKey") == 0) {
    FValues["DesKey"] = NewDesKeyHex();
    // Remembered so that only this line is appended to the existing text.
    added = "DesKey=" + FValues["DesKey"] + "\n";
  } else if (!IsDesKeyHex(FValues["DesKey"])) {
    // A new key would leave every stored secret unreadable: the owner puts the old one back.
    return fail(at("DesKey") + "的 DesKey 已损坏：应为 16 位十六进制数字，现为 " +
                std::to_string(FValues["DesKey"].size()) +
                " 个字符。已保存的淘宝接口密钥只能用原来的 DesKey 解密，请恢复它");
  }
  // Texts converted through an unknown code page would come out empty, and a stored secret
  // with them.
  if (!IsKnownCodePage(Get("CodePage")))
    return fail(at("CodePage") + "的代码页无法识别：CodePage=" + Get("CodePage") +
                "（请改为 iconv 认识的代码页，例如 GBK）");
  // Applied only after the checks pass, so a rejected code page is never set.
  SetAnsiCodePage(Get("CodePage"));
  // With no file, the full set of keys is written, including the new DesKey.
  if (!existed) return Save(error);
  // Only what is missing is added; the owner's lines stay as they were written.
  if (added.empty()) return true;
  // Keeps the appended line from running into a last line that lacks a newline.
  if (!text.empty() && text.back() != '\n') text += '\n';
  return WriteFileAtomically(FFile, text + added, S_IRUSR | S_IWUSR, error);
}

bool IsDesKeyHex(const std::string& text) {
  // Upper- and lower-case digits are both accepted.
  return text.size() == 16 && text.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos;
}

bool TInstallConfig::Save(std::string* error) const {
  std::ostringstream out;
  out << "# Vistrel installation values. Key=Value, one per line.\n";
  // Get lets file values replace defaults, so a changed value is kept when saving.
  for (const auto& [key, def] : Defaults()) out << key << '=' << Get(key) << '\n';
  for (const auto& [key, value] : FValues) {
    bool known = false;
    for (const auto& d : Defaults()) known = known || d.first == key;
    if (!known) out << key << '=' << value << '\n';
  }
  return WriteFileAtomically(FFile, out.str(), S_IRUSR | S_IWUSR, error);
}

TInstallConfig& InstallConfig() {
  static TInstallConfig config;
  return config;
}

}  // namespace vistrel
