#pragma once
#include <functional>
#include <string>
#include <string_view>

struct _xmlNode;

namespace vistrel {

class TDxWebElementCollection;

// A handle on one element of a TDxHtmlParser's document, cheap to copy. A handle may be
// empty ("none"): every read then answers empty and every change answers false.
//
// A handle stays safe to use until its document is loaded again or destroyed; an element
// removed from the tree keeps working as a detached element until then. Use a handle on the
// thread that owns its parser.
class TDxWebElement {
 public:
  TDxWebElement() = default;
  explicit TDxWebElement(_xmlNode* node) : FNode(node) {}

  bool IsNone() const { return FNode == nullptr; }
  explicit operator bool() const { return FNode != nullptr; }
  bool operator==(const TDxWebElement& other) const { return FNode == other.FNode; }

  // The tag name in upper case ("A", "IMG"), as the document model reports it.
  std::string TagName() const;
  // True when the tag name is `tagName`, compared without regard to case.
  bool IsTag(std::string_view tagName) const;

  // The attribute's value, or empty when the element has no such attribute. Names are
  // compared without regard to case.
  std::string GetAttribute(std::string_view name) const;
  bool HasAttribute(std::string_view name) const;
  // Sets (adds) the attribute; false for none.
  bool SetAttribute(std::string_view name, const std::string& value);
  bool RemoveAttribute(std::string_view name);

  // The element's content as HTML, without its own tags.
  std::string InnerHTML() const;
  // The element with its own tags.
  std::string OuterHTML() const;
  // Replaces the content by `html`, parsed as the document parses. False, nothing changed, for
  // none, for the html element, for elements that cannot hold content (img, br, ...) and for
  // a text past html::THtmlLimits.
  bool SetInnerHTML(const std::string& html);
  // The text a reader sees: blanks collapsed, "\n" for a line break, scripts left out.
  std::string InnerText() const;

  // The parent element; none for the html element and for a removed element.
  TDxWebElement Parent() const;

  // The element's descendants with that tag name (any tag for empty), in document order.
  // The view follows later changes of the tree; it must not outlive the parser.
  TDxWebElementCollection GetElementsByTagName(std::string_view tagName) const;

  // Visits the element's descendant elements in document order, each once, whatever the
  // nesting: `enter` before an element's descendants, answering whether to visit them;
  // `leave` after them (also when they were passed over). Nothing may change the tree during
  // the visit: a step that removes elements notes them and removes them afterwards.
  void VisitDescendants(const std::function<bool(const TDxWebElement&)>& enter,
                        const std::function<void(const TDxWebElement&)>& leave) const;

  // Takes the element out of the tree: with `withDescendants` together with everything in
  // it, otherwise its children take its place. False for none, for an element already out
  // of the tree, and for the html, head and body elements (the body is never removed).
  bool Remove(bool withDescendants);

  _xmlNode* Node() const { return FNode; }

 private:
  _xmlNode* FNode = nullptr;
};

}  // namespace vistrel
