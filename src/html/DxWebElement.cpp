/*
 * A handle on one libxml2 element of a document owned by html::THtmlDocument. It reads and edits
 * attributes, writes inner and outer HTML, replaces its content and removes itself. A null node
 * gives empty answers or false. Nodes are dropped through the owner's Discard, and SetInnerHTML
 * calls Touch after replacing the content.
 */
#include "html/DxWebElement.h"

#include <libxml/tree.h>

#include <cstring>

#include "core/CommonFuncs.h"
#include "html/DxWebElementCollection.h"
#include "html/HtmlDocument.h"
#include "html/HtmlWriter.h"
#include "html/TreeWalk.h"

namespace vistrel {
namespace {

xmlAttr* FindAttribute(xmlNode* node, std::string_view name) {
  if (!node || node->type != XML_ELEMENT_NODE) return nullptr;
  // The asked name is lowered first, so "SRC" finds an attribute stored as "src".
  std::string lower = LowerAscii(name);
  for (xmlAttr* a = node->properties; a; a = a->next)
    if (lower == reinterpret_cast<const char*>(a->name)) return a;
  return nullptr;
}

bool IsTopElement(const xmlNode* node) {
  const char* n = reinterpret_cast<const char*>(node->name);
  return std::strcmp(n, "html") == 0 || std::strcmp(n, "head") == 0 || std::strcmp(n, "body") == 0;
}

}  // namespace

std::string TDxWebElement::TagName() const {
  if (!FNode) return {};
  std::string name(reinterpret_cast<const char*>(FNode->name));
  // Only ASCII letters are upper-cased: "img" gives "IMG".
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

bool TDxWebElement::IsTag(std::string_view tagName) const {
  return FNode && LowerAscii(tagName) == reinterpret_cast<const char*>(FNode->name);
}

std::string TDxWebElement::GetAttribute(std::string_view name) const {
  std::string value;
  if (xmlAttr* a = FindAttribute(FNode, name))
    for (xmlNode* v = a->children; v; v = v->next)
      if (v->content) value.append(reinterpret_cast<const char*>(v->content));
  return value;
}

bool TDxWebElement::HasAttribute(std::string_view name) const {
  return FindAttribute(FNode, name) != nullptr;
}

bool TDxWebElement::SetAttribute(std::string_view name, const std::string& value) {
  if (!FNode || name.empty()) return false;
  std::string lower = LowerAscii(name);
  // The name is lowered so FindAttribute finds the attribute again.
  return xmlSetProp(FNode, BAD_CAST lower.c_str(), BAD_CAST value.c_str()) != nullptr;
}

bool TDxWebElement::RemoveAttribute(std::string_view name) {
  xmlAttr* a = FindAttribute(FNode, name);
  return a && xmlRemoveProp(a) == 0;
}

std::string TDxWebElement::InnerHTML() const {
  std::string out;
  html::WriteHtml(FNode, false, out);
  return out;
}

std::string TDxWebElement::OuterHTML() const {
  std::string out;
  html::WriteHtml(FNode, true, out);
  return out;
}

bool TDxWebElement::SetInnerHTML(const std::string& html) {
  if (!FNode || html::IsVoidElement(reinterpret_cast<const char*>(FNode->name))) return false;
  // The html element's content holds the body, which must stay.
  if (std::strcmp(reinterpret_cast<const char*>(FNode->name), "html") == 0) return false;
  html::THtmlDocument* owner = html::THtmlDocument::Of(FNode);
  if (!owner) return false;
  xmlNode* body = nullptr;
  std::string refusal;
  // Parsed into a document of its own; on a refusal, such as a limit passed, this element's
  // content is left untouched.
  xmlDoc* fragment = html::ParseBodyDocument(html, &body, &refusal);
  if (!refusal.empty()) {
    xmlFreeDoc(fragment);
    return false;
  }
  while (FNode->children) owner->Discard(FNode->children);
  html::MoveChildren(body, FNode, nullptr);
  // Only the fragment's emptied shell is freed; its body's children now belong to this element.
  xmlFreeDoc(fragment);
  owner->Touch();
  return true;
}

std::string TDxWebElement::InnerText() const {
  std::string out;
  html::WriteText(FNode, out);
  return out;
}

TDxWebElement TDxWebElement::Parent() const {
  // The html element's parent is the document node, not an element, so it has no parent element.
  if (!FNode || !FNode->parent || FNode->parent->type != XML_ELEMENT_NODE) return {};
  return TDxWebElement(FNode->parent);
}

TDxWebElementCollection TDxWebElement::GetElementsByTagName(std::string_view tagName) const {
  TDxWebElementCollection view;
  if (html::THtmlDocument* owner = html::THtmlDocument::Of(FNode))
    view.PointAt(owner, FNode, LowerAscii(tagName));
  return view;
}

void TDxWebElement::VisitDescendants(const std::function<bool(const TDxWebElement&)>& enter,
                                     const std::function<void(const TDxWebElement&)>& leave) const {
  if (!FNode) return;
  // Nodes of other types answer false and never reach `enter` or `leave`.
  html::WalkTree(
      FNode, [&](xmlNode* n) { return n->type == XML_ELEMENT_NODE && enter(TDxWebElement(n)); },
      [&](xmlNode* n) {
        if (n->type == XML_ELEMENT_NODE) leave(TDxWebElement(n));
      });
}

bool TDxWebElement::Remove(bool withDescendants) {
  // The html, head and body elements, and a node with no parent, are never removed.
  if (!FNode || !FNode->parent || IsTopElement(FNode)) return false;
  html::THtmlDocument* owner = html::THtmlDocument::Of(FNode);
  if (!owner) return false;
  // Without descendants the children first move out into the parent, so only the element itself is
  // dropped.
  if (!withDescendants) html::MoveChildren(FNode, FNode->parent, FNode);
  owner->Discard(FNode);
  return true;
}

}  // namespace vistrel
