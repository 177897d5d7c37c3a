#include "core/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <mutex>

namespace vistrel {
namespace {

std::mutex gCodePageMutex;
std::string gAnsiCodePage = "GBK";

}  // namespace

std::string ConvertCodePage(const std::string& text, const std::string& from,
                            const std::string& to) {
  if (text.empty()) return {};
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out;
  out.reserve(text.size() * 2);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buf[4096];
  while (inLeft > 0) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, o - buf);
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // An invalid or unmappable sequence: skip one byte and go on.
      if (inLeft > 0) {
        ++in;
        --inLeft;
      }
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char* o = buf;
  size_t oLeft = sizeof buf;
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(buf, o - buf);
  iconv_close(cd);
  return out;
}

std::string AnsiCodePage() {
  std::lock_guard lock(gCodePageMutex);
  return gAnsiCodePage;
}

void SetAnsiCodePage(const std::string& codePage) {
  std::lock_guard lock(gCodePageMutex);
  gAnsiCodePage = codePage.empty() ? "GBK" : codePage;
}

std::string Utf8ToAnsi(const std::string& utf8) {
  return ConvertCodePage(utf8, "UTF-8", AnsiCodePage());
}

std::string AnsiToUtf8(const std::string& ansi) {
  return ConvertCodePage(ansi, AnsiCodePage(), "UTF-8");
}

bool IsValidUtf8(const std::string& text) {
  size_t i = 0, n = text.size();
  while (i < n) {
    unsigned char c = text[i];
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) return false;
    for (int k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

}  // namespace vistrel
