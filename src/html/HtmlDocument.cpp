#include "html/HtmlDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/HTMLtree.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <cctype>
#include <cstring>
#include <mutex>

#include "core/TextCodec.h"

namespace vistrel::html {
namespace {

// Recover from anything, report nothing, never touch the network. XML_PARSE_HUGE (libxml2 2.9
// has no HTML_PARSE_HUGE; the HTML parser honours the XML one) lifts libxml2's own limits: its
// nesting limit of 256, past which it silently stops reading and drops the rest of the page
// (newer releases stop at 2048 even with HUGE), and its 10 MB bound on one text node. Both
// would lose text without a word; THtmlLimits, checked by TParseGuard, refuse instead.
constexpr int kParseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                              HTML_PARSE_NONET | HTML_PARSE_NODEFDTD | HTML_PARSE_IGNORE_ENC |
                              HTML_PARSE_COMPACT | XML_PARSE_HUGE;

// The one place where THtmlLimits are applied: libxml2's element and comment events pass
// through here while it builds the tree, and the first one past a limit stops the parser, so a
// refused text costs no more than the part read before it. The parser's own stack is iterative
// (no recursion on the depth of the text).
struct TParseGuard {
  startElementSAXFunc StartElement = nullptr;
  commentSAXFunc Comment = nullptr;
  int Nodes = -2;  // the html and body elements around the text are not its own
  std::string Refusal;
};
thread_local TParseGuard* tGuard = nullptr;

void StopParser(void* ctx, std::string reason) {
  if (tGuard->Refusal.empty()) tGuard->Refusal = std::move(reason);
  xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
}

bool CountNode(void* ctx) {
  if (++tGuard->Nodes <= THtmlLimits::kMaxNodes) return true;
  StopParser(ctx, "HTML 的元素超过 " + std::to_string(THtmlLimits::kMaxNodes) + " 个");
  return false;
}

void GuardedStartElement(void* ctx, const xmlChar* name, const xmlChar** atts) {
  const auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  if (!tGuard->Refusal.empty()) return;
  // The element is already on the parser's stack, below it the html and body elements.
  if (ctxt->nameNr > THtmlLimits::kMaxDepth + 2) {
    StopParser(ctx, "HTML 的嵌套超过 " + std::to_string(THtmlLimits::kMaxDepth) + " 层");
    return;
  }
  if (CountNode(ctx)) tGuard->StartElement(ctx, name, atts);
}

void GuardedComment(void* ctx, const xmlChar* value) {
  if (tGuard->Refusal.empty() && CountNode(ctx)) tGuard->Comment(ctx, value);
}

// `text` as UTF-8 through libxml2's HTML parser with the guard in its event handler; none
// (with `refusal` set) when the guard stopped it.
xmlDoc* ReadGuarded(const std::string& text, std::string& refusal) {
  htmlParserCtxtPtr ctxt = htmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size()));
  if (!ctxt) return nullptr;
  htmlCtxtUseOptions(ctxt, kParseOptions);
  if (xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler("UTF-8"))
    xmlSwitchToEncoding(ctxt, utf8);
  TParseGuard guard;
  guard.StartElement = ctxt->sax->startElement;
  guard.Comment = ctxt->sax->comment;
  ctxt->sax->startElement = GuardedStartElement;
  ctxt->sax->comment = GuardedComment;
  tGuard = &guard;
  htmlParseDocument(ctxt);
  tGuard = nullptr;
  xmlDoc* doc = ctxt->myDoc;
  ctxt->myDoc = nullptr;
  htmlFreeParserCtxt(ctxt);
  if (!guard.Refusal.empty()) {
    if (doc) xmlFreeDoc(doc);
    refusal = std::move(guard.Refusal);
    return nullptr;
  }
  return doc;
}

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

xmlNode* FirstElementChild(xmlNode* node, const char* name) {
  for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE &&
        std::strcmp(reinterpret_cast<const char*>(c->name), name) == 0)
      return c;
  return nullptr;
}

// Finds (or makes) the html and body elements, so every document has a body to read back.
xmlNode* EnsureBody(xmlDoc* doc) {
  xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) {
    root = xmlNewDocNode(doc, nullptr, BAD_CAST "html", nullptr);
    xmlDocSetRootElement(doc, root);
  }
  xmlNode* body = FirstElementChild(root, "body");
  if (!body) body = xmlNewChild(root, nullptr, BAD_CAST "body", nullptr);
  return body;
}

void SetTreeDoc(xmlNode* top, xmlDoc* doc) {
  // Iterative: a deeply nested fragment must not exhaust the stack.
  xmlNode* node = top;
  while (node) {
    node->doc = doc;
    if (node->type == XML_ELEMENT_NODE) {
      for (xmlAttr* a = node->properties; a; a = a->next) {
        a->doc = doc;
        for (xmlNode* v = a->children; v; v = v->next) v->doc = doc;
      }
    }
    if (node->children && node->type != XML_ENTITY_REF_NODE) {
      node = node->children;
      continue;
    }
    while (node != top && !node->next) node = node->parent;
    if (node == top) break;
    node = node->next;
  }
}

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  if (text.size() - at < word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(text[at + k])) != word[k]) return false;
  return true;
}

// True when a tag name that starts at `at` with `name` ends there.
bool IsTagName(std::string_view text, size_t at, std::string_view name) {
  if (!StartsWithNoCase(text, at, name)) return false;
  size_t end = at + name.size();
  return end == text.size() || std::isspace(static_cast<unsigned char>(text[end])) ||
         text[end] == '>' || text[end] == '/';
}

size_t FindNoCase(std::string_view text, size_t from, std::string_view word) {
  for (size_t i = text.find('<', from); i != std::string_view::npos; i = text.find('<', i + 1))
    if (StartsWithNoCase(text, i, word)) return i;
  return std::string_view::npos;
}

// True when an end tag of the body or the html element starts at `at`.
bool IsDocumentEndTag(std::string_view text, size_t at) {
  return text.compare(at, 2, "</") == 0 &&
         (IsTagName(text, at + 2, "body") || IsTagName(text, at + 2, "html"));
}

// The ">" that ends the tag starting at `at`, passing over quoted attribute values; npos when
// the text or an unquoted "<" comes first (which also keeps the scan linear).
size_t TagEnd(std::string_view text, size_t at) {
  char quote = 0, last = 0;  // last: the last character outside quotes that is not a blank
  for (size_t k = at + 1; k < text.size(); ++k) {
    char c = text[k];
    if (quote) {
      if (c == quote) quote = last = 0;
    } else if (c == '>') {
      return k;
    } else if (c == '<') {
      break;
    } else if ((c == '"' || c == '\'') && last == '=') {
      quote = c;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      last = c;
    }
  }
  return std::string_view::npos;
}

// Appends the text of a body without the document's own </body> and </html> end tags: libxml2
// stops reading at an end tag that closes the html element and drops everything after it,
// where a browser goes on. Comments, script or style content and attribute values are passed
// over as they are. A textarea holds text for a browser but markup for libxml2, so such an end
// tag inside one is kept as text: its "<" is written "&lt;".
void AppendBodyText(std::string& out, std::string_view text) {
  size_t copied = 0, i = 0;
  auto copyUpTo = [&](size_t end) {
    AppendCleanUtf8(out, text.substr(copied, end - copied));
    copied = end;
  };
  while ((i = text.find('<', i)) != std::string_view::npos) {
    if (text.compare(i, 4, "<!--") == 0) {
      size_t end = text.find("-->", i + 4);
      if (end == std::string_view::npos) break;
      i = end + 3;
    } else if (IsTagName(text, i + 1, "script") || IsTagName(text, i + 1, "style")) {
      bool script = std::tolower(static_cast<unsigned char>(text[i + 2])) == 'c';
      size_t end = FindNoCase(text, i + 1, script ? "</script" : "</style");
      if (end == std::string_view::npos) break;
      i = end + 2;
    } else if (size_t open; IsTagName(text, i + 1, "textarea") &&
                            (open = TagEnd(text, i)) != std::string_view::npos) {
      size_t close = FindNoCase(text, open, "</textarea");
      size_t stop = close == std::string_view::npos ? text.size() : close;
      for (size_t k = text.find('<', open); k < stop; k = text.find('<', k + 1)) {
        if (!IsDocumentEndTag(text, k)) continue;
        copyUpTo(k);
        out += "&lt;";
        copied = k + 1;
      }
      if (close == std::string_view::npos) break;
      i = close + 2;
    } else if (IsDocumentEndTag(text, i)) {
      size_t end = text.find('>', i);
      if (end == std::string_view::npos) break;
      copyUpTo(i);
      copied = i = end + 1;
    } else if (i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
      // A tag that never ends is taken as text.
      size_t end = TagEnd(text, i);
      i = end == std::string_view::npos ? i + 1 : end + 1;
    } else {
      ++i;
    }
  }
  AppendCleanUtf8(out, text.substr(copied));
}

}  // namespace

void AppendCleanUtf8(std::string& out, std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size(), i = 0, run = 0;
  while (i < n) {
    if (p[i] >= 0x01 && p[i] < 0x80) {
      ++i;
      continue;
    }
    size_t broken = 1;
    size_t len = p[i] ? Utf8SequenceLength(text.substr(i), broken) : 0;
    if (len) {
      i += len;
      continue;
    }
    out.append(text.data() + run, i - run);
    if (p[i]) out.append("\xEF\xBF\xBD");  // U+FFFD for a broken sequence; NUL is dropped
    run = i += broken;
  }
  out.append(text.data() + run, n - run);
}

xmlDoc* ParseBodyDocument(std::string_view text, xmlNode** body, std::string* refusal) {
  InitLibrary();
  xmlDoc* doc = nullptr;
  std::string reason;
  if (text.size() > THtmlLimits::kMaxBytes) {
    reason = "HTML 超过 " + std::to_string(THtmlLimits::kMaxBytes >> 20) + " MB（" +
             std::to_string(text.size()) + " 字节）";
  } else if (!text.empty()) {
    // The leading tags make the text the body's content from its first character, as a
    // body's innerHTML would be, so leading text is not wrapped into an implied paragraph.
    static constexpr std::string_view kPrefix = "<html><body>";
    std::string buf;
    buf.reserve(kPrefix.size() + text.size());
    buf.append(kPrefix);
    AppendBodyText(buf, text);
    doc = ReadGuarded(buf, reason);
  }
  if (refusal) *refusal = reason;
  if (!doc) doc = htmlNewDocNoDtD(nullptr, nullptr);
  xmlNode* b = EnsureBody(doc);
  if (body) *body = b;
  return doc;
}

void MoveChildren(xmlNode* from, xmlNode* parent, xmlNode* before) {
  xmlNode* child = from->children;
  while (child) {
    xmlNode* next = child->next;
    xmlUnlinkNode(child);
    // Only a fragment from another document needs its nodes told: within one document a move
    // must cost nothing per descendant, or unwrapping nested elements grows with the square.
    if (child->doc != parent->doc) SetTreeDoc(child, parent->doc);
    // Linked by hand: xmlAddChild would merge neighbouring text nodes and free one of them.
    child->parent = parent;
    child->next = before;
    child->prev = before ? before->prev : parent->last;
    if (child->prev)
      child->prev->next = child;
    else
      parent->children = child;
    if (before)
      before->prev = child;
    else
      parent->last = child;
    child = next;
  }
}

THtmlDocument::THtmlDocument() { Load({}); }

THtmlDocument::~THtmlDocument() { FreeAll(); }

void THtmlDocument::FreeAll() {
  // Parked nodes first: freeing one reads its document.
  for (xmlNode* node : FDiscarded) xmlFreeNode(node);
  FDiscarded.clear();
  if (FDoc) xmlFreeDoc(FDoc);
  FDoc = nullptr;
  FBody = nullptr;
}

bool THtmlDocument::Load(std::string_view text, std::string* refusal) {
  FreeAll();
  std::string reason;
  FDoc = ParseBodyDocument(text, &FBody, &reason);
  FDoc->_private = this;
  ++FVersion;
  ++FGeneration;
  if (refusal) *refusal = reason;
  return reason.empty();
}

void THtmlDocument::Discard(xmlNode* node) {
  if (!node || !node->parent) return;
  xmlUnlinkNode(node);
  FDiscarded.push_back(node);
  ++FVersion;
}

THtmlDocument* THtmlDocument::Of(const xmlNode* node) {
  if (!node || !node->doc) return nullptr;
  return static_cast<THtmlDocument*>(node->doc->_private);
}

}  // namespace vistrel::html
