/*
 * Builds the file names that downloaded pictures are saved under. A description picture gets the
 * day, a given name and the last four UTF-8 characters of its address with unsafe characters
 * replaced; a main or property picture gets its folder, its recorded name and ".tbi".
 */
#include "download/PictureNames.h"

#include <cstdio>

namespace vistrel {
namespace {

constexpr size_t kTailChars = 4;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset where the last `count` UTF-8 characters begin; npos when the text has fewer
// than `count` + 1 characters.
size_t TailStart(const std::string& text, size_t count) {
  // Walks back from the end one character at a time. `pos > 0` at the end requires at least
  // `count` + 1 characters: "b.jpg" gives 1 (".jpg"), while ".jpg" ends at 0 and gives npos.
  size_t pos = text.size(), seen = 0;
  while (pos > 0 && seen < count) {
    --pos;
    while (pos > 0 && IsContinuationByte(text[pos])) --pos;
    ++seen;
  }
  return seen == count && pos > 0 ? pos : std::string::npos;
}

}  // namespace

std::string SafeAddressTail(const std::string& url) {
  size_t start = TailStart(url, kTailChars);
  std::string tail = start == std::string::npos ? url : url.substr(start);
  for (char& c : tail) {
    switch (c) {
      case '/':
      case '\0':
      case '\\':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  return tail;
}

std::string DescImageFileName(const std::string& url, const TDateTime& day,
                              const std::string& guidName) {
  int year, month, dayOfMonth, hour, minute, second;
  day.Decode(year, month, dayOfMonth, hour, minute, second);
  char date[16];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, dayOfMonth);
  // Uses the same test as SafeAddressTail, so an address of four characters or fewer gets ".jpg"
  // rather than its whole text.
  bool shortAddress = TailStart(url, kTailChars) == std::string::npos;
  return date + guidName + (shortAddress ? std::string(".jpg") : SafeAddressTail(url));
}

std::string ItemImageFileName(const std::string& folder, const std::string& recordedName) {
  return folder + recordedName + ".tbi";
}

}  // namespace vistrel
