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
// Broken markup never fails: it is repaired the way libxml2's HTML parser repairs it; only a
// text past html::THtmlLimits is refused (SetHTML answers false). Nothing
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
  // previous document become unusable (views answer empty). A text past html::THtmlLimits
  // (too large, too deeply nested, too many elements) is refused: the body stays empty and
  // the answer is false, with the reason in LastError.
  bool SetHTML(const std::string& text);
  // Why the last load was refused ("HTML 的嵌套超过 512 层"); empty after a load that worked.
  const std::string& LastError() const { return FLastError; }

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
  std::string FLastError;
  bool FLoaded = false;
  std::unique_ptr<html::THtmlDocument> FDocument;
  std::unique_ptr<TDxWebElementCollection> FWebElements;
};

}  // namespace vistrel
