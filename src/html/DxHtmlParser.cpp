#include "html/DxHtmlParser.h"

#include <libxml/tree.h>

#include "html/HtmlDocument.h"
#include "html/HtmlWriter.h"

namespace vistrel {

TDxHtmlParser::TDxHtmlParser()
    : FDocument(std::make_unique<html::THtmlDocument>()),
      FWebElements(std::make_unique<TDxWebElementCollection>()) {}

TDxHtmlParser::~TDxHtmlParser() {
  // Views first: they point into the document.
  FWebElements.reset();
  FDocument.reset();
}

bool TDxHtmlParser::SetHTML(const std::string& text) {
  // The first load always happens, so even empty text gives a view with a collection.
  if (FLoaded && text == FHTML) return FLastError.empty();
  FHTML = text;
  FLoaded = true;
  const bool loaded = FDocument->Load(text, &FLastError);
  FWebElements->PointAt(FDocument.get(), reinterpret_cast<xmlNode*>(FDocument->Doc()), {});
  return loaded;
}

std::string TDxHtmlParser::GetHtml() const {
  std::string out;
  if (FLoaded) html::WriteHtml(FDocument->Body(), false, out);
  return out;
}

TDxWebElement TDxHtmlParser::Body() const {
  return FLoaded ? TDxWebElement(FDocument->Body()) : TDxWebElement();
}

}  // namespace vistrel
