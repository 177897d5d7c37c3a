/*
 * Collects the trimmed src of each img element and appends it to the caller's list. The string
 * overload loads a temporary parser and hands it to the parser overload.
 */
#include "html/DescImageList.h"

#include "core/CommonFuncs.h"
#include "html/DxHtmlParser.h"

namespace vistrel {

int GetDescImageList(const std::string& html, std::vector<std::string>& list) {
  TDxHtmlParser parser;
  parser.SetHTML(html);
  return GetDescImageList(parser, list);
}

int GetDescImageList(TDxHtmlParser& parser, std::vector<std::string>& list) {
  TDxWebElementCollection* images = parser.WebElements().GetCollection("img");
  // A null collection adds nothing. The answer is the list's whole length, which counts entries it
  // held before the call.
  if (images) {
    for (int i = 0; i < images->ElementCount(); ++i) {
      std::string src = TrimStr(images->GetElementByIndex(i).GetAttribute("src"));
      if (!src.empty()) list.push_back(std::move(src));
    }
  }
  return static_cast<int>(list.size());
}

}  // namespace vistrel
