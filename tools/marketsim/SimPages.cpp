#include "SimPages.h"

#include <algorithm>

#include "SimText.h"

namespace vistrel::marketsim {

namespace {

const std::string kBase(kBaseToken);

std::string Head(const std::string& title) {
  return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
         "<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" "
         "/>\r\n"
         "<title>" +
         HtmlEscape(title) +
         "</title>\r\n</head>\r\n<body>\r\n"
         "<div id=\"site-nav\"><a href=\"" +
         kBase +
         "/\">淘宝网首页</a> | "
         "<a href=\"http://www.taobao.com/go/act/help.php\" "
         "target=\"_blank\">帮助中心</a></div>\r\n";
}

const char* const kTail =
    "<div id=\"footer\">Copyright 2003-2013 版权所有</div>\r\n</body></html>\r\n";

std::string ThumbOf(const rapidjson::Value& item) {
  std::string pic = MemberText(item, "pic_url");
  return pic.empty() ? "" : pic + "_160x160.jpg";
}

// Item links as search pages write them: a picture link without text, then a text link.
// Every fourth one goes through detail.htm with the id after a tracking parameter.
std::string ItemCell(const rapidjson::Value& item, int64_t sid, size_t position) {
  std::string id = MemberText(item, "num_iid");
  std::string title = HtmlEscape(MemberText(item, "title"));
  std::string href = position % 4 == 1
                         ? kBase + "/detail.htm?spm=a1z10.3.w4011-" + std::to_string(sid) + "." +
                               std::to_string(position) + "&amp;id=" + id
                         : kBase + "/item.htm?id=" + id;
  std::string thumb = ThumbOf(item);
  std::string html =
      "<li class=\"item\">\r\n<div class=\"pic\"><a href=\"" + href + "\" target=\"_blank\">";
  if (!thumb.empty()) html += "<img src=\"" + thumb + "\" alt=\"\" />";
  html += "</a></div>\r\n<div class=\"desc\"><a href=\"" + href + "\" target=\"_blank\" title=\"" +
          title + "\">" + title + "</a></div>\r\n<div class=\"price\"><strong>" +
          HtmlEscape(MemberText(item, "price")) + "</strong></div>\r\n</li>\r\n";
  return html;
}

bool TitleMatches(const std::string& title, const std::string& keyword) {
  for (const std::string& word : SplitText(keyword, ' ')) {
    if (word.empty()) continue;
    if (title.find(word) == std::string::npos) return false;
  }
  return true;
}

}  // namespace

TPageReply TSimPages::NotFound(const std::string& what) const {
  return {404,
          Head("页面不存在") + "<div class=\"error\">很抱歉，您查看的" + HtmlEscape(what) +
              "不存在！</div>\r\n" + kTail,
          ""};
}

TPageReply TSimPages::ShopIndex(int64_t sid) const {
  if (!FCatalogue.FindShopBySid(sid)) return NotFound("店铺");
  return {302, "", kBase + "/shop/" + std::to_string(sid) + "/search.htm"};
}

TPageReply TSimPages::Search(int64_t sid, const std::string& pageNum,
                             const std::string& keywordBytes) const {
  const TShopEntry* shop = FCatalogue.FindShopBySid(sid);
  if (!shop) return NotFound("店铺");
  // Pages send their keyword in GBK; what GBK cannot read is tried as UTF-8.
  auto decoded = GbkToUtf8(keywordBytes);
  std::string keyword = decoded ? *decoded : IsValidUtf8(keywordBytes) ? keywordBytes : "\x01";
  keyword = std::string(TrimText(keyword));
  std::vector<const rapidjson::Value*> found;
  for (const auto* item : shop->Items)
    if (TitleMatches(MemberText(*item, "title"), keyword)) found.push_back(item);

  size_t perPage = static_cast<size_t>(std::max(FPageSize, 1));
  int pages = std::max<int>(1, static_cast<int>((found.size() + perPage - 1) / perPage));
  int page = 1;
  try {
    page = std::stoi(pageNum);
  } catch (...) {
  }
  // Past the last page the site shows the last page again.
  page = std::clamp(page, 1, pages);

  std::string shopTitle = MemberText(*shop->Shop, "title");
  std::string searchUrl = kBase + "/shop/" + std::to_string(sid) + "/search.htm";
  std::string keywordParam = UrlEncode(Utf8ToGbk(keyword));
  std::string html = Head(shopTitle + " - 搜索店内宝贝");
  html += "<div id=\"shop-hd\"><a name=\"top\"></a><a href=\"" + searchUrl + "\">" +
          HtmlEscape(shopTitle) + "</a> 掌柜：" + HtmlEscape(shop->Nick) + "</div>\r\n";
  html += "<form action=\"" + searchUrl +
          "\" method=\"get\"><input type=\"text\" name=\"keyword\" value=\"" + HtmlEscape(keyword) +
          "\" /><input type=\"submit\" value=\"搜索\" /></form>\r\n";
  html += "<div class=\"search-result\">共找到 <b>" + std::to_string(found.size()) +
          "</b> 件宝贝，第 " + std::to_string(page) + "/" + std::to_string(pages) + " 页</div>\r\n";
  if (found.empty())
    html += "<div class=\"no-result\">很抱歉，没有找到与“" + HtmlEscape(keyword) +
            "”相关的宝贝。</div>\r\n";

  // Every third item of a page is only in the lazily loaded part: escaped HTML in a textarea.
  std::string shown, hidden;
  size_t first = static_cast<size_t>(page - 1) * perPage;
  for (size_t i = first; i < std::min(found.size(), first + perPage); ++i) {
    std::string cell = ItemCell(*found[i], sid, i - first);
    ((i - first) % 3 == 2 ? hidden : shown) += cell;
  }
  html += "<ul class=\"shop-list\">\r\n" + shown + "</ul>\r\n";
  if (!hidden.empty())
    html += "<textarea class=\"ks-datalazyload\" style=\"display:none\">\r\n" +
            EscapeAngles("<ul class=\"shop-list\">\r\n" + hidden + "</ul>") + "\r\n</textarea>\r\n";
  if (page > 1 && !found.empty()) {
    // Real pages repeat a best seller on later pages.
    const auto& best = *found.front();
    html += "<div class=\"hot\">掌柜推荐：<a href=\"" + kBase +
            "/item.htm?id=" + MemberText(best, "num_iid") + "\" title=\"" +
            HtmlEscape(MemberText(best, "title")) + "\">" + HtmlEscape(MemberText(best, "title")) +
            "</a></div>\r\n";
  }
  html += "<div class=\"pagination\">";
  if (page > 1)
    html += "<a href=\"" + searchUrl + "?pageNum=" + std::to_string(page - 1) +
            "&amp;keyword=" + keywordParam + "\">上一页</a> ";
  if (page < pages)
    html += "<a href=\"" + searchUrl + "?pageNum=" + std::to_string(page + 1) +
            "&amp;keyword=" + keywordParam + "\">下一页</a>";
  html += "</div>\r\n";
  return {200, html + kTail, ""};
}

TPageReply TSimPages::Item(const std::string& id) const {
  const rapidjson::Value* item = FCatalogue.FindItem(id);
  const TShopEntry* shop = FCatalogue.ShopOfItem(id);
  if (!item || !shop) return NotFound("宝贝");
  std::string title = MemberText(*item, "title");
  std::string html = Head(title + "-淘宝网");
  html += "<div id=\"detail\"><h3>" + HtmlEscape(title) + "</h3>\r\n";
  html += "<div class=\"price\">一口价：<strong>" + HtmlEscape(MemberText(*item, "price")) +
          "</strong> 元</div>\r\n";
  html += "<div class=\"shop\">掌柜：<a href=\"" + kBase + "/shop/" + std::to_string(shop->Sid) +
          "/search.htm\">" + HtmlEscape(shop->Nick) + "</a></div>\r\n<ul class=\"thumbs\">";
  auto imgs = item->FindMember("item_imgs");
  if (imgs != item->MemberEnd() && imgs->value.IsObject()) {
    auto list = imgs->value.FindMember("item_img");
    if (list != imgs->value.MemberEnd() && list->value.IsArray())
      for (const auto& img : list->value.GetArray())
        html += "<li><img src=\"" + HtmlEscape(MemberText(img, "url")) + "_160x160.jpg\" /></li>";
  }
  html +=
      "</ul></div>\r\n<div id=\"description\">\r\n" + MemberText(*item, "desc") + "\r\n</div>\r\n";
  html += "<div class=\"related\"><h4>本店其他宝贝</h4><ul class=\"shop-list\">\r\n";
  size_t shown = 0;
  for (size_t i = 0; i < shop->Items.size() && shown < 4; ++i) {
    if (MemberText(*shop->Items[i], "num_iid") == id) continue;
    html += ItemCell(*shop->Items[i], shop->Sid, shown++ * 4);  // plain item.htm links
  }
  html += "</ul></div>\r\n";
  return {200, html + kTail, ""};
}

TPageReply TSimPages::Home() const {
  std::string html = Head("淘宝网 - 淘！我喜欢");
  html += "<h2>店铺</h2>\r\n<ul class=\"shops\">\r\n";
  for (const auto& shop : FCatalogue.Shops()) {
    html += "<li><a href=\"" + kBase + "/shop/" + std::to_string(shop.Sid) + "/search.htm\">" +
            HtmlEscape(MemberText(*shop.Shop, "title")) + "</a> 掌柜：" + HtmlEscape(shop.Nick) +
            "，" + std::to_string(shop.Items.size()) + " 件宝贝</li>\r\n";
  }
  html += "</ul>\r\n";
  return {200, html + kTail, ""};
}

}  // namespace vistrel::marketsim
