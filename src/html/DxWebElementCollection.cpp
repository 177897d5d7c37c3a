/*
 * Keeps a lazily built list of the element nodes under one root, optionally filtered by tag, and
 * rebuilds it only when the owning document reports a change. PointAt records the root, the tag
 * and the document's current generation; Refresh compares that generation and the document's
 * version with what it last saw. ElementCount, GetElementByIndex and InnerTexts each call Refresh
 * first, so callers never see a list older than the tree.
 */
#include "html/DxWebElementCollection.h"

#include <libxml/tree.h>

#include <cstring>

#include "core/CommonFuncs.h"
#include "html/HtmlDocument.h"
#include "html/HtmlWriter.h"

namespace vistrel {

TDxWebElementCollection::TDxWebElementCollection() = default;
TDxWebElementCollection::~TDxWebElementCollection() = default;
TDxWebElementCollection::TDxWebElementCollection(TDxWebElementCollection&&) noexcept = default;
TDxWebElementCollection& TDxWebElementCollection::operator=(TDxWebElementCollection&&) noexcept =
    default;

void TDxWebElementCollection::PointAt(html::THtmlDocument* document, xmlNode* root, std::string tag,
                                      bool matchesNothing) {
  FDocument = document;
  FRoot = root;
  FTag = std::move(tag);
  FMatchesNothing = matchesNothing;
  // A later Load bumps the document's generation, so this snapshot is what marks the view as stale
  // from then on.
  FGeneration = document ? document->Generation() : 0;
  FBuilt = false;
  FElements.clear();
}

void TDxWebElementCollection::Refresh() const {
  if (!FDocument) return;
  // A stale view is marked built and left empty, so it answers empty without ever touching its old
  // root.
  if (FGeneration != FDocument->Generation()) {
    // The document was loaded again: the root is gone with the old tree.
    FElements.clear();
    FBuilt = true;
    FBuiltVersion = FDocument->Version();
    return;
  }
  if (FBuilt && FBuiltVersion == FDocument->Version()) return;
  FElements.clear();
  FBuilt = true;
  FBuiltVersion = FDocument->Version();
  if (FMatchesNothing || !FRoot) return;
  // The tag is compared byte for byte, so it must already be lower case, as PointAt's callers pass
  // it.
  const char* tag = FTag.empty() ? nullptr : FTag.c_str();
  // Document order without recursion: nesting may be thousands deep.
  xmlNode* node = FRoot->children;
  while (node) {
    if (node->type == XML_ELEMENT_NODE) {
      if (!tag || std::strcmp(reinterpret_cast<const char*>(node->name), tag) == 0)
        FElements.push_back(node);
      if (node->children) {
        node = node->children;
        continue;
      }
    }
    // Climbs until some ancestor has a next sibling; reaching the root ends the walk, so the root
    // itself is never listed.
    while (!node->next) {
      node = node->parent;
      if (node == FRoot) return;
    }
    node = node->next;
  }
}

TDxWebElementCollection* TDxWebElementCollection::GetCollection(std::string_view tagName) {
  if (!FDocument) return nullptr;
  std::string tag = LowerAscii(tagName);
  // Tags combine like this: an "a" view asked for "img" matches nothing; asked for "" it keeps
  // "a"; an any-tag view asked for "IMG" becomes "img".
  bool nothing = FMatchesNothing || (!FTag.empty() && !tag.empty() && tag != FTag);
  if (tag.empty()) tag = FTag;
  if (!FChildCollection) FChildCollection = std::make_unique<TDxWebElementCollection>();
  // A view of a document loaded since then stays empty, like this one.
  FChildCollection->PointAt(FDocument, FRoot, std::move(tag), nothing);
  // Replacing the generation PointAt just read with this view's own keeps a stale parent's
  // sub-view stale.
  FChildCollection->FGeneration = FGeneration;
  return FChildCollection.get();
}

int TDxWebElementCollection::ElementCount() const {
  Refresh();
  return static_cast<int>(FElements.size());
}

TDxWebElement TDxWebElementCollection::GetElementByIndex(int index) const {
  Refresh();
  if (index < 0 || index >= static_cast<int>(FElements.size())) return {};
  return TDxWebElement(FElements[index]);
}

std::vector<std::string> TDxWebElementCollection::InnerTexts(size_t maxBytes) const {
  Refresh();
  std::vector<std::string> texts;
  // An empty list skips the walk, which also covers a stale view whose root is gone.
  if (FElements.empty()) return texts;
  html::WriteTexts(FRoot, FTag.empty() ? nullptr : FTag.c_str(), maxBytes, texts);
  return texts;
}

}  // namespace vistrel
