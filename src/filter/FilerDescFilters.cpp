#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "core/InstallConfig.h"
#include "core/MyComm.h"
#include "filter/FilerDescCls.h"
#include "html/DxHtmlParser.h"

namespace vistrel {
namespace {

// Elements taken out of the tree stay readable as detached elements, and so do their
// descendants; only an element whose topmost ancestor is the html element is still in the
// document.
bool InDocument(const TDxWebElement& element) {
  TDxWebElement top = element;
  for (TDxWebElement p = top.Parent(); p; p = p.Parent()) top = p;
  return top.IsTag("html");
}

std::vector<TDxWebElement> ElementsOf(TDxHtmlParser& parser, std::string_view tag) {
  std::vector<TDxWebElement> elements;
  TDxWebElementCollection* view = parser.WebElements().GetCollection(tag);
  if (!view) return elements;
  int count = view->ElementCount();
  elements.reserve(count);
  for (int i = 0; i < count; ++i) elements.push_back(view->GetElementByIndex(i));
  return elements;
}

// Tests the elements of `tag` one by one in document order and hands each match to `remove`;
// answers how many `remove` took out. One pass gives what a fresh scan after every removal
// would: removals change neither the attributes tested nor the order of what is left, and an
// element that could not be removed stays so. Elements inside something already removed are
// passed over.
template <typename TTest, typename TRemove>
int RemoveMatching(TDxHtmlParser& parser, std::string_view tag, TTest test, TRemove remove) {
  int removed = 0;
  for (TDxWebElement& e : ElementsOf(parser, tag)) {
    if (InDocument(e) && test(e) && remove(e)) ++removed;
  }
  return removed;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The status icon of a contact button: a picture inside an anchor to the IM-link address.
bool InContactLink(const TDxWebElement& element, const std::string& im) {
  for (TDxWebElement p = element.Parent(); p; p = p.Parent())
    if (p.IsTag("a") && Contains(p.GetAttribute("href"), im)) return true;
  return false;
}

// The address with every value of the query parameter `name` set to `value` (as it is, not
// percent-encoded), the other pairs kept in order. Empty when the parameter is missing or its
// value is empty.
std::string WithQueryParam(const std::string& url, const std::string& name,
                           const std::string& value) {
  size_t q = url.find('?');
  if (q == std::string::npos) return {};
  size_t hash = url.find('#', q);
  std::string_view query(url.data() + q + 1,
                         (hash == std::string::npos ? url.size() : hash) - q - 1);
  std::string joined;
  bool found = false;
  for (size_t from = 0; from <= query.size();) {
    size_t amp = std::min(query.find('&', from), query.size());
    std::string_view pair = query.substr(from, amp - from);
    size_t eq = pair.find('=');
    if (from > 0) joined += '&';
    if (pair.substr(0, eq) == name) {
      if (!found && (eq == std::string_view::npos || eq + 1 == pair.size())) return {};
      found = true;
      joined.append(name).append("=").append(value);
    } else {
      joined.append(pair);
    }
    from = amp + 1;
  }
  if (!found) return {};
  std::string result = url.substr(0, q + 1) + joined;
  if (hash != std::string::npos) result.append(url, hash, std::string::npos);
  return result;
}

}  // namespace

std::string TFilerDescCls::ImLinkAddress() {
  return "http://" + InstallConfig().MainWebHost() + "/webww/ww.php";
}

bool TFilerDescCls::IsItemLink(const std::string& href) { return !Contains(href, "webww/ww.php"); }

bool TFilerDescCls::DelElementLink(TDxWebElement element, bool delText) {
  return element && element.Remove(delText);
}

bool TFilerDescCls::DelHTMLElement(TDxWebElement element) {
  TDxWebElement container = element.Parent();
  if (!container || !container.Parent()) return false;
  if (container.IsTag("body")) return element.Remove(true);
  return container.Remove(true);
}

int TFilerDescCls::MapFiler(TDxHtmlParser& parser) {
  return RemoveMatching(
      parser, "map", [](const TDxWebElement&) { return true; }, DelHTMLElement);
}

int TFilerDescCls::FuwuServerFiler(TDxHtmlParser& parser, bool keepContactIcons) {
  const std::string im = ImLinkAddress();
  return RemoveMatching(
      parser, "img",
      [&](const TDxWebElement& e) {
        return Contains(e.GetAttribute("src"), "?") && !(keepContactIcons && InContactLink(e, im));
      },
      DelHTMLElement);
}

int TFilerDescCls::DelWangWangFiler(TDxHtmlParser& parser) {
  const std::string im = ImLinkAddress();
  return RemoveMatching(
      parser, "a", [&](const TDxWebElement& e) { return Contains(e.GetAttribute("href"), im); },
      DelHTMLElement);
}

int TFilerDescCls::ChgWangWangFiler(TDxHtmlParser& parser, const std::string& nick) {
  const std::string im = ImLinkAddress();
  int changed = 0;
  for (TDxWebElement& a : ElementsOf(parser, "a")) {
    std::string href = a.GetAttribute("href");
    if (!Contains(href, im)) continue;
    // The status icon is the picture inside the button; its address names the account too.
    TDxWebElement icon = a.GetElementsByTagName("img").GetElementByIndex(0);
    std::string src = icon.GetAttribute("src");
    if (src.empty()) continue;
    std::string newHref = WithQueryParam(href, "touid", nick);
    std::string newSrc = WithQueryParam(src, "uid", nick);
    if (newHref.empty() || newSrc.empty()) continue;
    a.SetAttribute("href", newHref);
    icon.SetAttribute("src", newSrc);
    ++changed;
  }
  return changed;
}

int TFilerDescCls::DelItemLink(TDxHtmlParser& parser, bool delText) {
  return RemoveMatching(
      parser, "a", [](const TDxWebElement& e) { return IsItemLink(e.GetAttribute("href")); },
      [delText](const TDxWebElement& e) { return DelElementLink(e, delText); });
}

int TFilerDescCls::ChgItemList(TDxHtmlParser&, const std::vector<tMyItem>&) { return 0; }

std::string TFilerDescCls::DelImgLink(const std::string& desc, const std::string& imgUrl) {
  TDxHtmlParser parser;
  parser.SetHTML(desc);
  auto sameAddress = [&](const TDxWebElement& e) {
    const std::string src = e.GetAttribute("src");
    return src.size() == imgUrl.size() &&
           std::equal(src.begin(), src.end(), imgUrl.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  RemoveMatching(parser, "img", sameAddress, [&](const TDxWebElement& e) {
    if (!DelElementLink(e, true)) return false;
    if (MyComm) MyComm->WlogThr("自动清理不存在的图片连接：" + imgUrl + "成功！");
    return true;
  });
  return parser.GetHtml();
}

bool TFilerDescCls::DoFiler(const std::string& desc, tFilerOptions filerOption, std::string& result,
                            std::string* error,
                            const std::function<void(TDxHtmlParser&)>& onLoaded) const {
  std::string text;
  {
    TDxHtmlParser parser;
    parser.SetHTML(desc);
    if (onLoaded) onLoaded(parser);
    if (filerOption.Contains(foMapFiler)) MapFiler(parser);
    // Every status icon has a query part (it names the account): taken for a service picture,
    // its button would be gone before the contact-link change could put the nick in.
    if (filerOption.Contains(foFuwuServerFiler))
      FuwuServerFiler(parser, filerOption.Contains(foChgWangWang));
    if (filerOption.Contains(foDelWangWang)) DelWangWangFiler(parser);
    if (filerOption.Contains(foChgWangWang) && !FNick.empty()) ChgWangWangFiler(parser, FNick);
    // After the links went with their content, no anchor is left for the second link step.
    if (filerOption.Contains(foDelItemLink))
      DelItemLink(parser, true);
    else if (filerOption.Contains(foDelItemLinkOnly))
      DelItemLink(parser, false);
    text = parser.GetHtml();
  }
  if (filerOption.Contains(foRegExList) && !DoRegExList(text, FMyRegExList, text, error))
    return false;
  if (filerOption.Contains(foBeginAddDesc)) text = BeginAddDesc + text;
  if (filerOption.Contains(foEndAddDesc)) text += EndAddDesc;
  result = std::move(text);
  return true;
}

bool TFilerDescCls::DoFiler(const std::string& desc, std::string& result,
                            std::string* error) const {
  return DoFiler(desc, FFilerOption, result, error);
}

}  // namespace vistrel
