#include "core/InstallConfig.h"

#include <openssl/rand.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/AtomicFile.h"
#include "core/CommonFuncs.h"
#include "core/TextCodec.h"

namespace vistrel {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The whole text as a number from `low` to `high`, else `fallback`.
int IntIn(const std::string& text, int low, int high, int fallback) {
  int n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < low || n > high)
    return fallback;
  return n;
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& TInstallConfig::Defaults() {
  static const std::vector<std::pair<std::string, std::string>> defaults = {
      {"ApiUrl", ""},
      {"SandboxUrl", "http://gw.api.tbsandbox.com/router/rest"},
      {"ShopSearchUrl", "http://shop{sid}.taobao.com/search.htm"},
      {"HomePageUrl", "http://www.taobao.com/"},
      {"MainWebHost", "www.taobao.com"},
      {"PictureCdnDomain", "taobaocdn.com"},
      {"HelpUrl", ""},
      {"CodePage", "GBK"},
      {"DesKey", ""},
      {"PictureTransfers", std::to_string(kDefaultPictureTransfers)},
      {"ExportWorkers", "0"},
  };
  return defaults;
}

std::string NewDesKeyHex() {
  unsigned char key[8];
  if (RAND_bytes(key, sizeof key) != 1) return {};
  return BytesToHex(std::string_view(reinterpret_cast<const char*>(key), sizeof key));
}

std::string TInstallConfig::Get(const std::string& key) const {
  auto it = FValues.find(key);
  if (it != FValues.end()) return it->second;
  for (const auto& [k, v] : Defaults())
    if (k == key) return v;
  return {};
}

void TInstallConfig::Set(const std::string& key, const std::string& value) {
  FValues[key] = value;
  if (key == "CodePage") SetAnsiCodePage(value);
}

int TInstallConfig::PictureTransfers() const {
  return IntIn(Get("PictureTransfers"), 1, kMaxPictureTransfers, kDefaultPictureTransfers);
}

int TInstallConfig::ExportWorkers() const {
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  const int perCore = std::clamp(cores, 1, kMaxExportWorkers);
  return IntIn(Get("ExportWorkers"), 1, kMaxExportWorkers, perCore);
}

bool TInstallConfig::Load(const std::filesystem::path& homeFolder, std::string* error) {
  FFile = homeFolder / kFileName;
  FValues.clear();
  bool existed = std::filesystem::exists(FFile);
  if (existed) {
    std::ifstream in(FFile);
    if (!in) {
      if (error) *error = "cannot read " + FFile.string();
      return false;
    }
    std::string line;
    while (std::getline(in, line)) {
      line = Trim(line);
      if (line.empty() || line[0] == '#') continue;
      size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      FValues[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
  }
  bool changed = !existed;
  if (Get("DesKey").size() != 16) {
    FValues["DesKey"] = NewDesKeyHex();
    changed = true;
  }
  // Texts converted through an unknown code page would come out empty, and a stored secret
  // with them.
  if (!IsKnownCodePage(Get("CodePage"))) {
    if (error)
      *error = "unknown code page in " + FFile.string() + ": CodePage=" + Get("CodePage") +
               " (use one iconv knows, such as GBK)";
    return false;
  }
  SetAnsiCodePage(Get("CodePage"));
  if (changed) return Save(error);
  return true;
}

bool TInstallConfig::Save(std::string* error) const {
  std::ostringstream out;
  out << "# Vistrel installation values. Key=Value, one per line.\n";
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
