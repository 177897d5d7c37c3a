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

bool Contains(const std::string& text, const std::string& part);

// How a matching element leaves the document.
enum class TTake {
  Container,             // its container, as DelHTMLElement takes it
  Element,               // itself with its content
  ElementKeepingContent  // itself, its children staying where it stood
};

// The document's elements: the html element, or the body when it has none.
TDxWebElement DocumentTop(TDxHtmlParser& parser) {
  TDxWebElement body = parser.Body();
  TDxWebElement top = body.Parent();
  return top ? top : body;
}

// Tests the elements of `tag` one by one in document order and takes each match out as `take`
// says; answers how many went, calling `removed` for each. One walk notes what to take out,
// passing over whatever a noted removal takes with it; the removals follow. That gives what a
// fresh scan after every removal would, at the cost of one scan: removals change neither the
// attributes tested nor the order of what is left, and an element that could not be removed
// stays so. `test` is told whether the element lies inside a contact button (an anchor whose
// href holds `im`), when `im` is given.
template <typename TTest, typename TRemoved>
int RemoveMatching(TDxHtmlParser& parser, std::string_view tag, TTake take, TTest test,
                   TRemoved removed, const std::string* im = nullptr) {
  std::vector<TDxWebElement> targets;
  TDxWebElement skipped;  // a noted container: the rest of its content goes with it
  std::vector<TDxWebElement> contacts;
  DocumentTop(parser).VisitDescendants(
      [&](const TDxWebElement& e) {
        if (skipped) return false;
        const bool inContact = !contacts.empty();
        if (im && e.IsTag("a") && Contains(e.GetAttribute("href"), *im)) contacts.push_back(e);
        if (!e.IsTag(tag) || !test(e, inContact)) return true;
        if (take == TTake::ElementKeepingContent) {
          targets.push_back(e);
          return true;
        }
        TDxWebElement target = take == TTake::Container ? TFilerDescCls::RemovalOf(e) : e;
        if (!target) return true;  // no removable container: passed over
        targets.push_back(target);
        if (!(target == e)) skipped = target;
        return false;
      },
      [&](const TDxWebElement& e) {
        if (skipped == e) skipped = {};
        if (!contacts.empty() && contacts.back() == e) contacts.pop_back();
      });
  int count = 0;
  for (TDxWebElement& target : targets) {
    if (!target.Remove(take != TTake::ElementKeepingContent)) continue;
    ++count;
    removed(target);
  }
  return count;
}

auto NothingMore = [](const TDxWebElement&) {};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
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

TDxWebElement TFilerDescCls::RemovalOf(const TDxWebElement& element) {
  TDxWebElement container = element.Parent();
  if (!container || !container.Parent()) return {};
  if (container.IsTag("body")) return element;
  if (container.IsTag("html") || container.IsTag("head")) return {};
  return container;
}

bool TFilerDescCls::DelHTMLElement(TDxWebElement element) {
  TDxWebElement target = RemovalOf(element);
  return target && target.Remove(true);
}

int TFilerDescCls::MapFiler(TDxHtmlParser& parser) {
  return RemoveMatching(
      parser, "map", TTake::Container, [](const TDxWebElement&, bool) { return true; },
      NothingMore);
}

int TFilerDescCls::FuwuServerFiler(TDxHtmlParser& parser, bool keepContactIcons) {
  const std::string im = ImLinkAddress();
  return RemoveMatching(
      parser, "img", TTake::Container,
      [&](const TDxWebElement& e, bool inContact) {
        return Contains(e.GetAttribute("src"), "?") && !(keepContactIcons && inContact);
      },
      NothingMore, &im);
}

int TFilerDescCls::DelWangWangFiler(TDxHtmlParser& parser) {
  const std::string im = ImLinkAddress();
  return RemoveMatching(
      parser, "a", TTake::Container,
      [&](const TDxWebElement& e, bool) { return Contains(e.GetAttribute("href"), im); },
      NothingMore);
}

int TFilerDescCls::ChgWangWangFiler(TDxHtmlParser& parser, const std::string& nick) {
  const std::string im = ImLinkAddress();
  // Each contact button with its status icon, the first picture inside it, found in one walk:
  // buttons still waiting for their icon are the innermost ones open, so a picture goes to
  // those from the innermost outwards.
  struct TButton {
    TDxWebElement Anchor, Icon;
  };
  std::vector<TButton> buttons;
  std::vector<size_t> open;
  DocumentTop(parser).VisitDescendants(
      [&](const TDxWebElement& e) {
        if (e.IsTag("a") && Contains(e.GetAttribute("href"), im)) {
          open.push_back(buttons.size());
          buttons.push_back({e, {}});
        } else if (e.IsTag("img")) {
          for (auto it = open.rbegin(); it != open.rend() && !buttons[*it].Icon; ++it)
            buttons[*it].Icon = e;
        }
        return true;
      },
      [&](const TDxWebElement& e) {
        if (!open.empty() && buttons[open.back()].Anchor == e) open.pop_back();
      });
  int changed = 0;
  for (TButton& b : buttons) {
    std::string src = b.Icon.GetAttribute("src");
    if (src.empty()) continue;
    std::string newHref = WithQueryParam(b.Anchor.GetAttribute("href"), "touid", nick);
    std::string newSrc = WithQueryParam(src, "uid", nick);
    if (newHref.empty() || newSrc.empty()) continue;
    b.Anchor.SetAttribute("href", newHref);
    b.Icon.SetAttribute("src", newSrc);
    ++changed;
  }
  return changed;
}

int TFilerDescCls::DelItemLink(TDxHtmlParser& parser, bool delText) {
  return RemoveMatching(
      parser, "a", delText ? TTake::Element : TTake::ElementKeepingContent,
      [](const TDxWebElement& e, bool) { return IsItemLink(e.GetAttribute("href")); }, NothingMore);
}

int TFilerDescCls::ChgItemList(TDxHtmlParser&, const std::vector<tMyItem>&) { return 0; }

std::string TFilerDescCls::DelImgLink(const std::string& desc, const std::string& imgUrl) {
  TDxHtmlParser parser;
  // A description the parser refuses holds no picture it could take out: it stays as it is.
  if (!parser.SetHTML(desc)) return desc;
  auto sameAddress = [&](const TDxWebElement& e, bool) {
    const std::string src = e.GetAttribute("src");
    return src.size() == imgUrl.size() &&
           std::equal(src.begin(), src.end(), imgUrl.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  RemoveMatching(parser, "img", TTake::Element, sameAddress, [&](const TDxWebElement&) {
    if (MyComm) MyComm->WlogThr("自动清理不存在的图片连接：" + imgUrl + "成功！");
  });
  return parser.GetHtml();
}

bool TFilerDescCls::DoFiler(const std::string& desc, tFilerOptions filerOption, std::string& result,
                            std::string* error,
                            const std::function<void(TDxHtmlParser&)>& onLoaded) const {
  std::string text;
  {
    TDxHtmlParser parser;
    if (!parser.SetHTML(desc)) {
      if (error) *error = "描述被拒绝：" + parser.LastError();
      return false;
    }
    if (onLoaded) onLoaded(parser);
    if (filerOption.Contains(foMapFiler)) MapFiler(parser);
    // Every status icon has a query part (it names the account): taken for a service picture,
    // its button would be gone before the contact-link change could put the nick in.
    if (filerOption.Contains(foFuwuServerFiler))
      FuwuServerFiler(parser, filerOption.Contains(foChgWangWang));
    if (filerOption.Contains(foDelWangWang)) DelWangWangFiler(parser);
    if (filerOption.Contains(foChgWangWang) && !FNick.empty()) ChgWangWangFiler(parser, FNick);
    if (TItemLinkStep links = ItemLinkStep(filerOption); links != TItemLinkStep::Keep)
      DelItemLink(parser, links == TItemLinkStep::DelWithContent);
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
