/*
 * Converts text between code pages through iconv and decodes UTF-8 by hand. The lenient and strict
 * conversions share one iconv loop in Convert. The Ansi wrappers read the installation's code page
 * under a mutex on every call, so a change takes effect with the next conversion.
 * Utf8SequenceLength checks a single sequence, and IsValidUtf8 and AppendUtf16Le walk the text
 * with it.
 */
#include "core/TextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

namespace vistrel {
namespace {

std::mutex gCodePageMutex;
std::string gAnsiCodePage = "GBK";

// Characters that cannot be converted are dropped, or end a strict conversion with false.
bool Convert(const std::string& text, const std::string& from, const std::string& to, bool strict,
             std::string& result) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out;
  out.reserve(text.size() * 2);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buf[4096];
  bool lost = false;
  // A strict conversion stops at the first loss; a lenient one keeps going.
  while (inLeft > 0 && !(strict && lost)) {
    char* o = buf;
    size_t oLeft = sizeof buf;
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buf, o - buf);
    if (r == static_cast<size_t>(-1)) {
      // The buffer is full, and what was converted is already appended, so the loop simply runs
      // again with an empty buffer.
      if (errno == E2BIG) continue;
      lost = true;
      // An invalid or unmappable sequence: skip one byte and go on.
      if (inLeft > 0) {
        ++in;
        --inLeft;
      }
      // Resets the converter's shift state after the skip, so the next byte starts clean.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    } else if (r > 0) {
      lost = true;  // glibc counts characters it replaced instead of converting
    }
  }
  char* o = buf;
  size_t oLeft = sizeof buf;
  // The flush call writes any closing shift sequence a stateful target encoding needs.
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(buf, o - buf);
  iconv_close(cd);
  if (strict && lost) return false;
  // Assigned only on success, so a failed strict conversion leaves the caller's string as it was.
  result = std::move(out);
  return true;
}

}  // namespace

std::string ConvertCodePage(const std::string& text, const std::string& from,
                            const std::string& to) {
  std::string out;
  // Empty text skips iconv, and an unknown code page leaves `out` empty.
  if (!text.empty()) Convert(text, from, to, false, out);
  return out;
}

bool TryConvertCodePage(const std::string& text, const std::string& from, const std::string& to,
                        std::string& out) {
  return Convert(text, from, to, true, out);
}

bool IsKnownCodePage(const std::string& codePage) {
  for (const auto& [from, to] :
       {std::pair{std::string("UTF-8"), codePage}, std::pair{codePage, std::string("UTF-8")}}) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    iconv_close(cd);
  }
  return true;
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

bool TryUtf8ToAnsi(const std::string& utf8, std::string& ansi) {
  return TryConvertCodePage(utf8, "UTF-8", AnsiCodePage(), ansi);
}

bool TryAnsiToUtf8(const std::string& ansi, std::string& utf8) {
  return TryConvertCodePage(ansi, AnsiCodePage(), "UTF-8", utf8);
}

size_t Utf8SequenceLength(std::string_view text, size_t& broken) {
  // A malformed sequence reports at least its lead byte, so a stray continuation byte or a bad
  // lead byte answers 0 with broken 1.
  broken = text.empty() ? 0 : 1;
  if (text.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  if (p[0] < 0x80) return 1;
  // 0xC0 and 0xC1 can only start overlong forms, and leads above 0xF4 lie past U+10FFFF.
  if (p[0] < 0xC2 || p[0] > 0xF4) return 0;
  // The second byte's range excludes the overlong forms, the surrogates and what lies past
  // U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (p[0] == 0xE0) lo = 0xA0;
  if (p[0] == 0xED) hi = 0x9F;
  if (p[0] == 0xF0) lo = 0x90;
  if (p[0] == 0xF4) hi = 0x8F;
  const size_t need = p[0] < 0xE0 ? 2 : p[0] < 0xF0 ? 3 : 4;
  size_t k = 1;
  // Example: E4 B8 at the end of the text needs 3 bytes, k stops at 2, and the call answers 0 with
  // broken 2.
  for (; k < need && k < text.size(); ++k) {
    if (k == 1 ? (p[k] < lo || p[k] > hi) : (p[k] & 0xC0) != 0x80) break;
  }
  if (k == need) return need;
  broken = k;
  return 0;
}

bool IsValidUtf8(std::string_view text) {
  size_t broken = 0;
  for (size_t i = 0; i < text.size();) {
    size_t len = Utf8SequenceLength(text.substr(i), broken);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void AppendUtf16Le(std::string& out, std::string_view utf8) {
  // At most two bytes per input byte (a four-byte sequence makes a four-byte pair); written
  // through a pointer, since an export writes every description this way.
  const size_t start = out.size();
  // Each UTF-8 length gives no more than twice its bytes: 1 gives 2, 2 gives 2, 3 gives 2, and 4
  // gives 4.
  out.resize(start + utf8.size() * 2);
  char* w = out.data() + start;
  auto put = [&w](uint32_t unit) {
    *w++ = static_cast<char>(unit & 0xFF);
    *w++ = static_cast<char>((unit >> 8) & 0xFF);
  };
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  for (size_t i = 0; i < utf8.size();) {
    if (s[i] < 0x80) {
      *w++ = static_cast<char>(s[i++]);
      *w++ = '\0';
      continue;
    }
    size_t broken = 0;
    const size_t len = Utf8SequenceLength(utf8.substr(i), broken);
    if (len == 0) {
      put(0xFFFD);
      // broken is at least 1, so the loop always moves forward.
      i += broken;
      continue;
    }
    // Example: E4 B8 AD gives 0x04, then (0x04<<6)|0x38, then (0x138<<6)|0x2D = 0x4E2D.
    uint32_t cp = s[i] & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    if (cp >= 0x10000) {
      // Example: U+1F600 becomes 0xF600, which is written as the pair D83D and DE00.
      cp -= 0x10000;
      put(0xD800 | (cp >> 10));
      put(0xDC00 | (cp & 0x3FF));
    } else {
      put(cp);
    }
    i += len;
  }
  // Trims the bytes reserved but not written.
  out.resize(static_cast<size_t>(w - out.data()));
}

}  // namespace vistrel
