#include "gui/items/TagMatch.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace vistrel {
namespace {

struct TTag {
  int Start = 0;  // the '<'
  int End = 0;    // one past the '>' (or the text's end)
  TTextSpan Name;
  bool Closing = false;
  bool SelfClosing = false;
};

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == ':' || c == '_';
}
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view text, TTextSpan a, TTextSpan b) {
  if (a.Length != b.Length) return false;
  for (int i = 0; i < a.Length; ++i)
    if (Lower(text[a.Start + i]) != Lower(text[b.Start + i])) return false;
  return true;
}

bool IsVoid(std::string_view text, TTextSpan name) {
  static constexpr std::array<std::string_view, 14> kVoid = {
      "area",  "base", "br",   "col",   "embed",  "hr",    "img",
      "input", "link", "meta", "param", "source", "track", "wbr"};
  std::string lower;
  for (int i = 0; i < name.Length; ++i) lower += Lower(text[name.Start + i]);
  return std::find(kVoid.begin(), kVoid.end(), lower) != kVoid.end();
}

// The end of the markup that starts at `at` (a '<'): one past its '>', or the text's end.
// Quoted attribute values may hold '>'.
int MarkupEnd(std::string_view text, int at) {
  if (text.substr(at, 4) == "<!--") {
    size_t close = text.find("-->", at + 4);
    return close == std::string_view::npos ? static_cast<int>(text.size())
                                           : static_cast<int>(close + 3);
  }
  char quote = 0;
  for (size_t i = at + 1; i < text.size(); ++i) {
    char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return static_cast<int>(i + 1);
    } else if (c == '<') {
      return static_cast<int>(i);  // an unclosed tag ends where the next one starts
    }
  }
  return static_cast<int>(text.size());
}

// The markup starting at `at`; a tag only when it is an element's start or end tag.
bool ReadTag(std::string_view text, int at, TTag& tag) {
  tag = TTag{};
  tag.Start = at;
  tag.End = MarkupEnd(text, at);
  int i = at + 1;
  if (i < static_cast<int>(text.size()) && text[i] == '/') {
    tag.Closing = true;
    ++i;
  }
  if (i >= static_cast<int>(text.size()) || !IsNameStart(text[i])) return false;
  tag.Name.Start = i;
  while (i < static_cast<int>(text.size()) && IsNameChar(text[i])) ++i;
  tag.Name.Length = i - tag.Name.Start;
  tag.SelfClosing =
      !tag.Closing && tag.End >= 2 && text[tag.End - 1] == '>' && text[tag.End - 2] == '/';
  return true;
}

// Every start and end tag in [from, to), in order; comments and other markup are skipped.
template <class F>
void ForEachTag(std::string_view text, int from, int to, F&& f) {
  int i = from;
  while (i < to) {
    size_t lt = text.find('<', i);
    if (lt == std::string_view::npos || static_cast<int>(lt) >= to) return;
    TTag tag;
    bool isTag = ReadTag(text, static_cast<int>(lt), tag);
    if (isTag && !f(tag)) return;
    i = std::max(tag.End, static_cast<int>(lt) + 1);
  }
}

// The tag whose markup holds `caret` (from its '<' up to its '>').
bool TagAt(std::string_view text, int caret, TTag& found) {
  bool ok = false;
  ForEachTag(text, 0, static_cast<int>(text.size()), [&](const TTag& tag) {
    if (tag.Start > caret) return false;
    if (caret < tag.End) {
      found = tag;
      ok = true;
      return false;
    }
    return true;
  });
  return ok;
}

}  // namespace

bool MatchTag(std::string_view text, int caret, TTextSpan& here, TTextSpan& partner) {
  if (caret < 0 || caret > static_cast<int>(text.size())) return false;
  TTag tag;
  // Right after a tag's '>' still counts as standing on it.
  if (!TagAt(text, caret, tag) && !(caret > 0 && TagAt(text, caret - 1, tag))) return false;
  if (tag.SelfClosing || IsVoid(text, tag.Name)) return false;

  bool found = false;
  if (!tag.Closing) {
    int depth = 0;
    ForEachTag(text, tag.End, static_cast<int>(text.size()), [&](const TTag& t) {
      if (!SameName(text, t.Name, tag.Name) || t.SelfClosing) return true;
      if (!t.Closing) {
        ++depth;
      } else if (depth-- == 0) {
        partner = t.Name;
        found = true;
        return false;
      }
      return true;
    });
  } else {
    std::vector<TTextSpan> open;
    ForEachTag(text, 0, tag.Start, [&](const TTag& t) {
      if (!SameName(text, t.Name, tag.Name) || t.SelfClosing) return true;
      if (!t.Closing)
        open.push_back(t.Name);
      else if (!open.empty())
        open.pop_back();
      return true;
    });
    if (!open.empty()) {
      partner = open.back();
      found = true;
    }
  }
  if (found) here = tag.Name;
  return found;
}

}  // namespace vistrel
