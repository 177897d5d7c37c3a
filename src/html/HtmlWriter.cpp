#include "html/HtmlWriter.h"

#include <libxml/tree.h>

#include "html/TreeWalk.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace vistrel::html {
namespace {

const char* Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

bool IsRawTextElement(const xmlNode* node) {
  if (!node || node->type != XML_ELEMENT_NODE) return false;
  const char* n = Name(node);
  return std::strcmp(n, "script") == 0 || std::strcmp(n, "style") == 0;
}

// True when `s` at `i` (just after an '&') would be read back as a character reference.
bool LooksLikeReference(std::string_view s, size_t i) {
  size_t j = i;
  if (j < s.size() && s[j] == '#') ++j;
  size_t start = j;
  while (j < s.size() && (std::isalnum(static_cast<unsigned char>(s[j])))) ++j;
  return j > start && j < s.size() && s[j] == ';';
}

void AppendText(std::string& out, std::string_view s) {
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char* rep = nullptr;
    size_t skip = 1;
    switch (s[i]) {
      case '&':
        rep = "&amp;";
        break;
      case '<':
        rep = "&lt;";
        break;
      case '>':
        rep = "&gt;";
        break;
      case '\xC2':
        if (i + 1 < s.size() && s[i + 1] == '\xA0') {
          rep = "&nbsp;";  // kept visible, as editors and replacement rules expect it
          skip = 2;
        }
        break;
      default:
        break;
    }
    if (!rep) continue;
    out.append(s.data() + run, i - run);
    out.append(rep);
    run = i + skip;
    i += skip - 1;
  }
  out.append(s.data() + run, s.size() - run);
}

// Only what would change the value when read back is escaped: a bare '&' in an address stays
// as it is, so the address can still be found in the text.
void AppendAttributeValue(std::string& out, std::string_view s) {
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char* rep = nullptr;
    if (s[i] == '"')
      rep = "&quot;";
    else if (s[i] == '&' && LooksLikeReference(s, i + 1))
      rep = "&amp;";
    if (!rep) continue;
    out.append(s.data() + run, i - run);
    out.append(rep);
    run = i + 1;
  }
  out.append(s.data() + run, s.size() - run);
}

void AppendContent(std::string& out, const xmlNode* textNode) {
  if (textNode->content) out.append(reinterpret_cast<const char*>(textNode->content));
}

void OpenTag(const xmlNode* node, std::string& out) {
  out += '<';
  out.append(Name(node));
  for (const xmlAttr* a = node->properties; a; a = a->next) {
    out += ' ';
    out.append(reinterpret_cast<const char*>(a->name));
    if (!a->children) continue;  // a name without value, as in <input checked>
    out.append("=\"");
    for (const xmlNode* v = a->children; v; v = v->next)
      if (v->content) AppendAttributeValue(out, reinterpret_cast<const char*>(v->content));
    out += '"';
  }
  out += '>';
}

void CloseTag(const xmlNode* node, std::string& out) {
  if (IsVoidElement(Name(node))) return;
  out.append("</");
  out.append(Name(node));
  out += '>';
}

// Writes one node without its children; answers whether its children follow.
bool WriteStart(const xmlNode* node, std::string& out) {
  switch (node->type) {
    case XML_ELEMENT_NODE:
      OpenTag(node, out);
      return !IsVoidElement(Name(node));
    case XML_TEXT_NODE:
      if (IsRawTextElement(node->parent))
        AppendContent(out, node);
      else if (node->content)
        AppendText(out, reinterpret_cast<const char*>(node->content));
      return false;
    case XML_CDATA_SECTION_NODE:
      AppendContent(out, node);
      return false;
    case XML_COMMENT_NODE:
      out.append("<!--");
      AppendContent(out, node);
      out.append("-->");
      return false;
    case XML_PI_NODE:
      out.append("<?");
      out.append(Name(node));
      if (node->content) {
        out += ' ';
        AppendContent(out, node);
      }
      out += '>';
      return false;
    default:
      return false;
  }
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

}  // namespace

bool IsVoidElement(const char* name) {
  static constexpr std::string_view kVoid[] = {
      "area",  "base",    "basefont", "bgsound", "br",   "col",   "embed",  "frame", "hr", "img",
      "input", "isindex", "keygen",   "link",    "meta", "param", "source", "track", "wbr"};
  std::string_view n(name);
  for (auto v : kVoid)
    if (v == n) return true;
  return false;
}

void WriteHtml(const xmlNode* node, bool withSelf, std::string& out) {
  if (!node) return;
  if (withSelf && !WriteStart(node, out)) return;
  WalkTree(
      node, [&out](const xmlNode* n) { return WriteStart(n, out); },
      [&out](const xmlNode* n) {
        if (n->type == XML_ELEMENT_NODE) CloseTag(n, out);
      });
  if (withSelf) CloseTag(node, out);
}

namespace {

// Text as a reader sees it, written as a walk goes: runs of blanks become one space (written
// only before the next character, never at the start or after a line break).
class TTextOut {
 public:
  explicit TTextOut(std::string& out) : FOut(out) {}
  void Add(std::string_view s) {
    for (char c : s) {
      if (IsBlank(c)) {
        FPendingBlank = true;
        continue;
      }
      if (FPendingBlank && !FOut.empty() && FOut.back() != '\n') FOut += ' ';
      FPendingBlank = false;
      FOut += c;
    }
  }
  void LineBreak() {
    FOut += '\n';
    FPendingBlank = false;
  }
  // Called for each node as a walk enters it: answers whether to descend.
  bool Enter(const xmlNode* n) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content && !IsRawTextElement(n->parent))
        Add(reinterpret_cast<const char*>(n->content));
      return false;
    }
    if (n->type != XML_ELEMENT_NODE || IsRawTextElement(n)) return false;
    if (std::strcmp(Name(n), "br") == 0) LineBreak();
    return true;
  }

 private:
  std::string& FOut;
  bool FPendingBlank = false;
};

// At most `maxBytes` of `s`, cut at a character boundary.
std::string_view CutUtf8(std::string_view s, size_t maxBytes) {
  if (s.size() <= maxBytes) return s;
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

}  // namespace

void WriteText(const xmlNode* node, std::string& out) {
  if (!node) return;
  if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
    AppendContent(out, node);
    return;
  }
  TTextOut text(out);
  WalkTree(
      node, [&](const xmlNode* n) { return text.Enter(n); }, [](const xmlNode*) {});
}

void WriteTexts(const xmlNode* top, const char* tag, size_t maxBytes,
                std::vector<std::string>& texts) {
  if (!top) return;
  // One text for the whole subtree; each element's text is the stretch written between its
  // start and its end. Nested elements share their stretches instead of walking their content
  // once for every element around it.
  std::string all;
  TTextOut text(all);
  struct TOpen {
    const xmlNode* Node;
    size_t Index, Start;
  };
  std::vector<TOpen> open;
  auto matches = [tag](const xmlNode* n) {
    return n->type == XML_ELEMENT_NODE && (!tag || std::strcmp(Name(n), tag) == 0);
  };
  WalkTree(
      top,
      [&](const xmlNode* n) {
        if (matches(n)) {
          open.push_back({n, texts.size(), all.size()});
          texts.emplace_back();
        }
        return text.Enter(n);
      },
      [&](const xmlNode* n) {
        if (open.empty() || open.back().Node != n) return;
        std::string_view own = std::string_view(all).substr(open.back().Start);
        // The space that separates this element's text from what came before is not its own.
        if (!own.empty() && own.front() == ' ') own.remove_prefix(1);
        texts[open.back().Index] = CutUtf8(own, maxBytes);
        open.pop_back();
      });
}

}  // namespace vistrel::html
