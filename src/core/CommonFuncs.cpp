/*
 * Small helpers shared across the program: version and program-folder lookup, random identifiers,
 * trimming and strict integer parsing, ASCII lower-casing, hexadecimal and percent encoding, and
 * file URLs. The hex and percent encoders share one table of digits chosen by THexCase.
 */
#include "core/CommonFuncs.h"

#include <openssl/rand.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace vistrel {

std::string GetFileVer() {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", VISTREL_VERSION_MAJOR, VISTREL_VERSION_MINOR,
                VISTREL_VERSION_PATCH, VISTREL_VERSION_TWEAK);
  return buf;
}

std::string GetAppPath() {
  std::error_code ec;
  // /proc/self/exe links to the running program; when it cannot be read, the current folder is
  // taken as the program's folder.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::current_path(ec) / "vistrel";
  return WithTrailingSeparator(exe.parent_path().string());
}

std::string NewGuidName() {
  unsigned char bytes[16];
  // An empty string when the random source fails.
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // variant 1
  return BytesToHex(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes),
                    THexCase::Lower);
}

std::string WithTrailingSeparator(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + '/';
}

std::string TrimStr(const std::string& text) {
  size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  size_t e = text.find_last_not_of(" \t\r\n");
  // For "  ab \n", b is 2 and e is 3, giving "ab".
  return text.substr(b, e - b + 1);
}

bool TryStrToInt64(const std::string& text, long long& value) {
  std::string t = TrimStr(text);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(t.c_str(), &end, 10);
  // errno catches a value out of range, and the *end check rejects trailing text such as "12a"; a
  // leading sign is accepted.
  if (errno != 0 || *end != '\0') return false;
  value = v;
  return true;
}

bool TryStrToInt(const std::string& text, int& value) {
  long long v = 0;
  if (!TryStrToInt64(text, v) || v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

namespace {

const char* HexDigits(THexCase hexCase) {
  return hexCase == THexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
}

}  // namespace

std::string BytesToHex(std::string_view bytes, THexCase hexCase) {
  const char* hex = HexDigits(hexCase);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    // High nibble, then low: byte 0xA7 becomes "a7" in lower case.
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

std::string PercentEncode(std::string_view bytes, std::string_view keep, bool spaceAsPlus,
                          THexCase hexCase) {
  const char* hex = HexDigits(hexCase);
  std::string out;
  out.reserve(bytes.size() * 3);
  for (unsigned char c : bytes) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                 (c != 0 && keep.find(static_cast<char>(c)) != std::string_view::npos);
    if (plain) {
      out += static_cast<char>(c);
    } else if (c == ' ' && spaceAsPlus) {
      out += '+';
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string PathToFileUrl(const std::string& path) {
  std::string abs = std::filesystem::absolute(path).lexically_normal().string();
  // A trailing '/' in the input is kept in the URL; spaces and other bytes outside "/-_.~" become
  // %XX.
  if (!path.empty() && path.back() == '/' && (abs.empty() || abs.back() != '/')) abs += '/';
  return "file://" + PercentEncode(abs, "/-_.~", false);
}

}  // namespace vistrel
