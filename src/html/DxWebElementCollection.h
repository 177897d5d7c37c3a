#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "html/DxWebElement.h"

struct _xmlNode;

namespace vistrel {

namespace html {
class THtmlDocument;
}

// A view over elements of one document, in document order: all elements under a root, or
// those with one tag name. A view may hold no collection at all ("none"), as the parser's
// element view before the first load.
//
// The view is live: after elements are removed or content is replaced it answers for the
// tree as it is then (it looks again only when the tree has changed).
class TDxWebElementCollection {
 public:
  TDxWebElementCollection();
  ~TDxWebElementCollection();
  TDxWebElementCollection(TDxWebElementCollection&&) noexcept;
  TDxWebElementCollection& operator=(TDxWebElementCollection&&) noexcept;

  // True when the view holds a collection (it may still be empty).
  bool HasCollection() const { return FDocument != nullptr; }

  // The view's elements with that tag name (compared without regard to case), or none when
  // this view holds no collection. The answer is one sub-view owned by this view and reused
  // by the next call: use it before asking again, never free it.
  TDxWebElementCollection* GetCollection(std::string_view tagName);

  // Number of elements; 0 without a collection.
  int ElementCount() const;
  // The element at a 0-based position; none without a collection or out of range.
  TDxWebElement GetElementByIndex(int index) const;
  // The InnerText of every element, in the order of GetElementByIndex, each cut after
  // `maxBytes` bytes (at a character boundary). One walk whatever the nesting: InnerText of
  // each element in turn would read nested content again for every element around it.
  std::vector<std::string> InnerTexts(size_t maxBytes) const;

 private:
  friend class TDxHtmlParser;
  friend class TDxWebElement;

  // Views the elements under `root` (the document node for all of them) with tag `tag`
  // (lower case; empty for any).
  void PointAt(html::THtmlDocument* document, _xmlNode* root, std::string tag,
               bool matchesNothing = false);
  void Refresh() const;

  html::THtmlDocument* FDocument = nullptr;
  _xmlNode* FRoot = nullptr;
  std::string FTag;
  bool FMatchesNothing = false;
  std::uint64_t FGeneration = 0;
  mutable std::uint64_t FBuiltVersion = 0;
  mutable bool FBuilt = false;
  mutable std::vector<_xmlNode*> FElements;
  std::unique_ptr<TDxWebElementCollection> FChildCollection;
};

}  // namespace vistrel
