#pragma once
#include <memory>
#include <string>

#include "html/DxWebElement.h"
#include "html/DxWebElementCollection.h"

namespace vistrel {

namespace html {
class THtmlDocument;
}

// One HTML document, made from text given as the content of its body, and the views on it.
//
//   TDxHtmlParser parser;
//   parser.SetHTML(description);
//   auto* links = parser.WebElements().GetCollection("a");
//   for (int i = 0; i < links->ElementCount(); ++i)
//   links->GetElementByIndex(i).GetAttribute("href"); std::string html = parser.GetHtml();
//
// Broken markup never fails: it is repaired the way libxml2's HTML parser repairs it. Nothing
// is fetched while parsing (no network, no external entities). A parser and everything
// obtained from it belong to the thread that uses it; separate parsers may live on separate
// threads.
class TDxHtmlParser {
 public:
  TDxHtmlParser();
  ~TDxHtmlParser();
  TDxHtmlParser(const TDxHtmlParser&) = delete;
  TDxHtmlParser& operator=(const TDxHtmlParser&) = delete;

  // The text last loaded.
  const std::string& HTML() const { return FHTML; }
  // Loads `text` (UTF-8) as the body's content, replacing the whole document. Loading the
  // text loaded last does nothing, so changes made since stay. Handles and views of the
  // previous document become unusable (views answer empty).
  void SetHTML(const std::string& text);

  // The body's current content as HTML, written by the document model: after changes, and
  // not necessarily the text that was loaded (tags in lower case, markup repaired).
  std::string GetHtml() const;

  // The view over all elements of the document; it holds no collection before the first
  // load.
  TDxWebElementCollection& WebElements() { return *FWebElements; }

  // The body element; none before the first load.
  TDxWebElement Body() const;

 private:
  std::string FHTML;
  bool FLoaded = false;
  std::unique_ptr<html::THtmlDocument> FDocument;
  std::unique_ptr<TDxWebElementCollection> FWebElements;
};

}  // namespace vistrel
