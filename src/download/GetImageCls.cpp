#include "download/GetImageCls.h"

#include <fstream>

#include "core/CommonFuncs.h"
#include "html/DxHtmlParser.h"

namespace vistrel {

int TGetImageCls::GetImage(const std::string& url, const std::string& fileName) {
  std::ofstream file(fileName, std::ios::binary | std::ios::trunc);
  if (!file) return -1;
  std::string body;
  // THttpBas has already inflated a gzip or deflate body.
  if (GetFile(url, body) <= 0) return -1;
  file.write(body.data(), static_cast<std::streamsize>(body.size()));
  file.close();
  if (!file) return -1;
  return static_cast<int>(body.size());
}

int TGetImageCls::GetDescImageList(const std::string& html, std::vector<std::string>& list) {
  TDxHtmlParser parser;
  parser.SetHTML(html);
  return GetDescImageList(parser, list);
}

int TGetImageCls::GetDescImageList(TDxHtmlParser& parser, std::vector<std::string>& list) {
  TDxWebElementCollection* images = parser.WebElements().GetCollection("img");
  if (images) {
    for (int i = 0; i < images->ElementCount(); ++i) {
      std::string src = TrimStr(images->GetElementByIndex(i).GetAttribute("src"));
      if (!src.empty()) list.push_back(std::move(src));
    }
  }
  return static_cast<int>(list.size());
}

}  // namespace vistrel
