#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vistrel {

// Values the installation provides, kept in vistrel.conf in the home folder as Key=Value
// lines. A missing file is written with the defaults; a missing key takes its default; a
// missing DesKey is made from a secure random source and added to the file. A file that is
// there but damaged is never rewritten. The file is readable by its owner only.
class TInstallConfig {
 public:
  static constexpr const char* kFileName = "vistrel.conf";

  // Reads (and on first start writes) the file in `homeFolder`. False, with a message naming
  // the file and the line in `error`, when the file cannot be read or written, or when it is
  // damaged: a line that is not Key=Value, a DesKey that is not 16 hexadecimal digits, a code
  // page iconv does not know. The file is left as it is then.
  bool Load(const std::filesystem::path& homeFolder, std::string* error = nullptr);

  std::string Get(const std::string& key) const;
  void Set(const std::string& key, const std::string& value);
  bool Save(std::string* error = nullptr) const;

  std::filesystem::path FilePath() const { return FFile; }

  std::string ApiUrl() const { return Get("ApiUrl"); }
  std::string SandboxUrl() const { return Get("SandboxUrl"); }
  std::string ShopSearchUrl() const { return Get("ShopSearchUrl"); }
  std::string HomePageUrl() const { return Get("HomePageUrl"); }
  std::string MainWebHost() const { return Get("MainWebHost"); }
  std::string PictureCdnDomain() const { return Get("PictureCdnDomain"); }
  std::string HelpUrl() const { return Get("HelpUrl"); }
  // The platform's authorization page for publishing into the seller's shops; "{appkey}" is
  // replaced by the key.
  std::string AuthorizeUrl() const { return Get("AuthorizeUrl"); }
  // The callback address registered with the key: where the authorization page sends the
  // session back.
  std::string AuthCallbackUrl() const { return Get("AuthCallbackUrl"); }
  std::string CodePage() const { return Get("CodePage"); }
  std::string DesKey() const { return Get("DesKey"); }
  // Pictures of one item a download worker fetches at a time, 1 to kMaxPictureTransfers; a
  // value outside that range or not a number takes the default.
  int PictureTransfers() const;
  static constexpr int kMaxPictureTransfers = 16;
  // As many as a browser opens to one host.
  static constexpr int kDefaultPictureTransfers = 6;
  // Items an export works on at a time, 1 to kMaxExportWorkers; 0 (the default), a value out
  // of range or not a number: one per processor core, at most kMaxExportWorkers.
  int ExportWorkers() const;
  static constexpr int kMaxExportWorkers = 8;

  // Keys in the file's order, with their defaults (DesKey's default is empty: it is made).
  static const std::vector<std::pair<std::string, std::string>>& Defaults();

 private:
  std::filesystem::path FFile;
  std::map<std::string, std::string> FValues;
};

// The process-wide installation values.
TInstallConfig& InstallConfig();

// 16 upper-case hexadecimal digits from a secure random source.
std::string NewDesKeyHex();
// True for a DesKey of the right form: 16 hexadecimal digits.
bool IsDesKeyHex(const std::string& text);

}  // namespace vistrel
