/*
 * Fetches marketplace pages over HTTP and extracts item identifiers from their links. MyGet
 * downloads a page and converts it to UTF-8. GetItemOfRes parses it, including HTML escaped inside
 * textareas, and passes each anchor to AddLink, which takes the id from the href through
 * GetItemIdOfUrl; GetItemsOfPage chains fetch and parse. MyGet resets FLastError and FStopped, and
 * GetItemOfRes resets FLastError, so they describe the latest call.
 */
#include "web/ItemWeb.h"

#include <strings.h>
#include <cctype>
#include <cstring>
#include <vector>

#include "core/CommonFuncs.h"
#include "core/HttpTransfer.h"
#include "core/MyComm.h"
#include "core/TextCodec.h"
#include "html/DxHtmlParser.h"

namespace vistrel {
namespace {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not matched again.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

std::int64_t TItemWeb::MyGet(const std::string& url, std::string& stream) {
  stream.clear();
  FLastError.clear();
  FStopped = false;
  THttpRequest request;
  request.Url = url;
  request.Headers = MarketplaceRequestHeaders();
  request.ReadTimeoutMs = FReadTimeoutMs;
  request.MaxBodyBytes = TReplyLimits::kPage;
  THttpResponse response;
  bool ok = false;
  // With a stop flag the fetch goes through PerformAll, whose hooks poll the flag and record
  // completion in ok; a false answer from it is taken as a stopped transfer.
  if (FStop) {
    THttpTransfer::THooks hooks;
    hooks.Done = [&ok](size_t, bool done) { ok = done; };
    const std::atomic<bool>* stop = FStop;
    hooks.Stopped = [stop] { return stop->load(); };
    std::vector<THttpResponse> responses;
    try {
      FStopped = !FHttp.PerformAll({request}, responses, 1, hooks);
      // at(0) throws when no response came back, and the catch turns that into the response's
      // error text.
      response = std::move(responses.at(0));
    } catch (const std::exception& e) {
      response.Error = e.what();
    }
  } else {
    ok = FHttp.Perform(request, response);
  }
  if (!ok) {
    FLastError = response.Error;
    return -1;
  }
  if (response.Body.empty()) {
    FLastError = "网页内容为空";
    return -1;
  }
  stream = AnsiToUtf8(response.Body);
  return static_cast<std::int64_t>(stream.size());
}

int TItemWeb::AddLink(const TDxWebElement& link, const std::string& linkText, tItemUrlList& list) {
  std::string id = GetItemIdOfUrl(link.GetAttribute("href"));
  if (id.empty()) return -2;
  std::string text = TrimStr(link.GetAttribute("title"));
  // The title attribute wins; the link's inner text is used only when the title is empty or blank.
  if (text.empty()) text = TrimStr(linkText);
  return list.MyAdd(tItemUrl{id, text});
}

int TItemWeb::GetItemsOfPage(const std::string& url, tItemUrlList& list) {
  std::string page;
  // A fetch answering zero or less skips parsing; a stopped fetch is not logged.
  const int added = MyGet(url, page) <= 0 ? -1 : GetItemOfRes(page, list);
  if (added < 0 && !FStopped && MyComm) MyComm->WlogThr("读取页面" + url + "失败：" + FLastError);
  return added;
}

int TItemWeb::GetItemOfRes(const std::string& stream, tItemUrlList& list) {
  FLastError.clear();
  // Gathered apart and added at the end, so a page refused halfway adds nothing.
  tItemUrlList found;
  auto addAll = [&](TDxHtmlParser& document) {
    TDxWebElementCollection* links = document.WebElements().GetCollection("a");
    if (!links) return;
    const std::vector<std::string> texts = links->InnerTexts(kMaxLinkTextBytes);
    for (int i = 0; i < links->ElementCount(); ++i)
      AddLink(links->GetElementByIndex(i), texts[i], found);
  };

  TDxHtmlParser page;
  if (!page.SetHTML(stream)) {
    FLastError = "页面被拒绝：" + page.LastError();
    return -1;
  }
  // Lazily shown parts of a page keep their markup escaped inside textareas. libxml2 reads
  // markup inside a textarea, so textareas may nest: the outermost ones hold all of it, and
  // reading the inner ones as well would read nested content once for each one around it.
  std::vector<TDxWebElement> areas;
  page.Body().VisitDescendants(
      [&](const TDxWebElement& e) {
        // Answering false keeps the visit from descending, so only outermost textareas are
        // collected.
        if (!e.IsTag("textarea")) return true;
        areas.push_back(e);
        return false;
      },
      [](const TDxWebElement&) {});
  // One parser is reused for every textarea; addAll reads each one before the next SetHTML
  // replaces its content.
  TDxHtmlParser hidden;
  for (const TDxWebElement& area : areas) {
    std::string html = TrimStr(area.InnerHTML());
    if (html.empty()) continue;
    ReplaceAll(html, "&lt;", "<");
    ReplaceAll(html, "&gt;", ">");
    if (!hidden.SetHTML(html)) {
      FLastError = "页面被拒绝：文本框中的 " + hidden.LastError();
      return -1;
    }
    addAll(hidden);
  }
  addAll(page);
  int added = 0;
  // Items repeated between textareas and the page were already merged in found, and MyAdd answers
  // -1 or -2 for items already in list, so only new entries are counted.
  for (const tItemUrl& item : found.Items())
    if (list.MyAdd(item) >= 0) ++added;
  return added;
}

bool TItemWeb::IsItemId(const std::string& text) {
  return !text.empty() && text.size() <= 20 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

bool TItemWeb::IsWebAddress(const std::string& text) {
  for (const char* scheme : {"http://", "https://"}) {
    const size_t n = std::strlen(scheme);
    if (text.size() >= n && strncasecmp(text.c_str(), scheme, n) == 0) return true;
  }
  return false;
}

std::string TItemWeb::GetItemIdOfUrl(const std::string& url) {
  std::string address = url.substr(0, url.find('#'));
  size_t query = address.find('?');
  // No query, or a '?' ending the address, leaves no id parameter to read.
  if (query == std::string::npos || query + 1 == address.size()) return {};
  std::string path = address.substr(0, query);
  // When the path has no '/', rfind gives npos and adding one yields zero, so the whole path is
  // compared.
  std::string document = path.substr(path.rfind('/') + 1);
  if (document != "item.htm" && document != "detail.htm") return {};

  std::string params = address.substr(query + 1);
  std::string value;
  bool found = false;
  // The <= bound lets a trailing empty pair be read; the first parameter named id in any letter
  // case wins, so "item.htm?spm=a&ID=42&id=7" gives "42".
  for (size_t start = 0; !found && start <= params.size();) {
    size_t end = params.find('&', start);
    if (end == std::string::npos) end = params.size();
    std::string pair = params.substr(start, end - start);
    size_t eq = pair.find('=');
    if (eq != std::string::npos && strcasecmp(pair.substr(0, eq).c_str(), "id") == 0) {
      value = pair.substr(eq + 1);
      found = true;
    }
    start = end + 1;
  }
  value = TrimStr(value);
  // Addresses copied out of pages often drag one stray character along ("123'").
  if (!value.empty() && !std::isdigit(static_cast<unsigned char>(value.back()))) {
    value.pop_back();
    value = TrimStr(value);
  }
  return value;
}

}  // namespace vistrel
