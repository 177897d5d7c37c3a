/*
 * Text helpers for the simulated site: form and percent decoding that rejects malformed escapes,
 * percent encoding, HTML escaping, find/replace, splitting and trimming, and GBK/UTF-8 conversion.
 * The three charset functions all go through one iconv wrapper, which either replaces bad input
 * with "?" or fails the whole conversion. ParseForm splits on "&" with SplitText and decodes each
 * name and value with UrlDecode.
 */
#include "SimText.h"

#include <iconv.h>

#include <cerrno>

namespace vistrel::marketsim {

namespace {

// -1 marks a byte that is not a hex digit, and UrlDecode then rejects the escape.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Converts with iconv; a byte sequence the source set rejects either becomes "?" (lenient) or
// fails the whole conversion.
std::optional<std::string> Convert(std::string_view text, const char* to, const char* from,
                                   bool lenient) {
  // When iconv cannot open this charset pair, the result is nullopt; Utf8ToGbk turns that into an
  // empty string.
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char buffer[4096];
  bool ok = true;
  // Output goes through a 4096-byte buffer. Whatever iconv wrote is appended before its result is
  // checked, so partial output is never lost.
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    if (r != static_cast<size_t>(-1)) continue;
    // E2BIG only means the buffer is full; it was just drained, so the loop runs again.
    if (errno == E2BIG) continue;
    // Any other error (an invalid or an incomplete sequence) ends a strict conversion with no
    // result.
    if (!lenient) {
      ok = false;
      break;
    }
    // Skip one UTF-8 character (lead byte and its continuation bytes).
    out += '?';
    ++in;
    --inLeft;
    // Continuation bytes have the form 10xxxxxx. The skip assumes UTF-8 input, and only Utf8ToGbk
    // runs in lenient mode.
    while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
      ++in;
      --inLeft;
    }
  }
  if (ok) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // The null-input call flushes any shift state the target encoding still holds.
    iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> UrlDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' && plusIsSpace) {
      out += ' ';
    } else if (c == '%') {
      // An escape needs two more bytes: for "a%4", i is 1 and i+2 is 3, which is not below the
      // size 3, so the input is rejected.
      if (i + 2 >= text.size()) return std::nullopt;
      int hi = HexValue(text[i + 1]);
      int lo = HexValue(text[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// For "a=1&&b" the result is (a,1) and (b,""): empty pairs are dropped, and a pair with no "="
// gets an empty value. Any bad escape rejects the whole form.
std::optional<TParamList> ParseForm(std::string_view text) {
  TParamList params;
  for (const std::string& pair : SplitText(text, '&')) {
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    auto name = UrlDecode(std::string_view(pair).substr(0, eq), true);
    auto value = UrlDecode(
        eq == std::string::npos ? std::string_view() : std::string_view(pair).substr(eq + 1), true);
    if (!name || !value) return std::nullopt;
    params.emplace_back(std::move(*name), std::move(*value));
  }
  return params;
}

// A space becomes "%20", never "+", and every byte of a multi-byte character is escaped on its
// own.
std::string UrlEncode(std::string_view bytes) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

const std::string* FindParam(const TParamList& params, std::string_view name) {
  for (const auto& [n, v] : params)
    if (n == name) return &v;
  return nullptr;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// "&" is left alone, so an existing "&lt;" passes through unchanged.
std::string EscapeAngles(std::string_view text) {
  return ReplaceAll(ReplaceAll(std::string(text), "<", "&lt;"), ">", "&gt;");
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position without moving forward, so the text is answered
  // unchanged.
  if (from.empty()) return text;
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  // The search resumes after each match, so matches never overlap: replacing "aa" in "aaa" changes
  // only the first two bytes.
  for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(text, pos, hit - pos);
    out += to;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// Empty fields are kept: "a,,b" gives "a", "", "b", and an empty text gives one empty part.
std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t hit = text.find(separator, start);
    // On the last field, hit is npos, which substr takes as "to the end".
    parts.emplace_back(text.substr(start, hit == std::string_view::npos ? hit : hit - start));
    if (hit == std::string_view::npos) break;
    start = hit + 1;
  }
  return parts;
}

std::string_view TrimText(std::string_view text) {
  const char* kSpace = " \t\r\n";
  size_t b = text.find_first_not_of(kSpace);
  // A text made only of spaces, tabs and line breaks trims to an empty view.
  if (b == std::string_view::npos) return {};
  size_t e = text.find_last_not_of(kSpace);
  return text.substr(b, e - b + 1);
}

std::string Utf8ToGbk(std::string_view text) {
  return Convert(text, "GBK", "UTF-8", true).value_or(std::string());
}

std::optional<std::string> GbkToUtf8(std::string_view bytes) {
  return Convert(bytes, "UTF-8", "GBK", false);
}

bool IsValidUtf8(std::string_view bytes) {
  // A strict conversion to UTF-16LE succeeds only on well-formed UTF-8; its output is thrown away.
  return Convert(bytes, "UTF-16LE", "UTF-8", false).has_value();
}

}  // namespace vistrel::marketsim
