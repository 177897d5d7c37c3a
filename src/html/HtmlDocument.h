#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace vistrel::html {

// The libxml2 tree behind one TDxHtmlParser. Nodes taken out of the tree are parked here
// rather than freed, so an element handle that still points at one stays harmless until the
// next load.
class THtmlDocument {
 public:
  THtmlDocument();
  ~THtmlDocument();
  THtmlDocument(const THtmlDocument&) = delete;
  THtmlDocument& operator=(const THtmlDocument&) = delete;

  // Replaces the whole tree by `text` parsed as the content of the body.
  void Load(std::string_view text);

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
// and a body element; no network, no external entities, errors repaired silently. The caller
// frees the document (xmlFreeDoc).
_xmlDoc* ParseBodyDocument(std::string_view text, _xmlNode** body);

// Moves every child of `from` under `parent`, in order, before `before` (a child of `parent`)
// or at the end when `before` is none; `from` may belong to another document.
void MoveChildren(_xmlNode* from, _xmlNode* parent, _xmlNode* before);

// Appends `text` with invalid UTF-8 sequences replaced by U+FFFD and NUL bytes dropped.
void AppendCleanUtf8(std::string& out, std::string_view text);

}  // namespace vistrel::html
