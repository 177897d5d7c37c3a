#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace vistrel::html {

// What one HTML text (a fetched page, a description, a fragment given to SetInnerHTML) may hold
// before it is refused, checked while libxml2 reads it. No real page comes near these figures;
// a text built to hurt (a hundred thousand nested tags, millions of empty elements) is turned
// down quickly and with bounded memory instead of costing minutes and gigabytes downstream.
struct THtmlLimits {
  // Bytes of text: the largest page a fetch accepts (TReplyLimits::kPage).
  static constexpr size_t kMaxBytes = 16u << 20;
  // Elements inside one another below the body. Chromium nests no deeper either (it hangs
  // deeper elements beside the 512th), real shop pages and descriptions stay under 100, and
  // libxml2 looks up each end tag in the stack of open elements, so a text of stray end tags
  // costs up to this many steps per tag.
  static constexpr int kMaxDepth = 512;
  // Elements and comments: a node costs libxml2 about 150 bytes, so 500,000 of them bound a
  // document's tree at about 150 MB, text nodes included.
  static constexpr int kMaxNodes = 500000;
};

// The libxml2 tree behind one TDxHtmlParser. Nodes taken out of the tree are parked here
// rather than freed, so an element handle that still points at one stays harmless until the
// next load.
class THtmlDocument {
 public:
  THtmlDocument();
  ~THtmlDocument();
  THtmlDocument(const THtmlDocument&) = delete;
  THtmlDocument& operator=(const THtmlDocument&) = delete;

  // Replaces the whole tree by `text` parsed as the content of the body. A text past
  // THtmlLimits leaves an empty body and answers false with the reason in `refusal`.
  bool Load(std::string_view text, std::string* refusal = nullptr);

  _xmlDoc* Doc() const { return FDoc; }
  _xmlNode* Body() const { return FBody; }
  // Bumped by every change of the tree's shape, so element views know to look again.
  std::uint64_t Version() const { return FVersion; }
  // Bumped by every load: views of an earlier tree become empty.
  std::uint64_t Generation() const { return FGeneration; }
  void Touch() { ++FVersion; }

  // Takes `node` out of the tree and keeps it until the next load.
  void Discard(_xmlNode* node);

  // The document that owns `node`, or none for a node of no THtmlDocument.
  static THtmlDocument* Of(const _xmlNode* node);

 private:
  void FreeAll();

  _xmlDoc* FDoc = nullptr;
  _xmlNode* FBody = nullptr;
  std::vector<_xmlNode*> FDiscarded;
  std::uint64_t FVersion = 0;
  std::uint64_t FGeneration = 0;
};

// Parses `text` as the content of a body into a new libxml2 document that always has an html
// and a body element; no network, no external entities, errors repaired silently. A text past
// THtmlLimits gives an empty body, with the reason (Chinese, for the user) in `refusal`. The
// caller frees the document (xmlFreeDoc).
_xmlDoc* ParseBodyDocument(std::string_view text, _xmlNode** body, std::string* refusal = nullptr);

// Moves every child of `from` under `parent`, in order, before `before` (a child of `parent`)
// or at the end when `before` is none; `from` may belong to another document.
void MoveChildren(_xmlNode* from, _xmlNode* parent, _xmlNode* before);

// Appends `text` with invalid UTF-8 sequences replaced by U+FFFD and NUL bytes dropped.
void AppendCleanUtf8(std::string& out, std::string_view text);

}  // namespace vistrel::html
