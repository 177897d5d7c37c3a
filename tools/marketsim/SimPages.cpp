/*
 * Renders the marketplace's web pages from the catalogue as UTF-8 text: a home page listing shops,
 * a shop's keyword search pages with paging, item pages with pictures and related items, and
 * not-found pages. Every page is Head, then its body, then kTail, and every link starts with
 * kBase, so the server can put in its own address later. Search pages hide every third item in an
 * escaped textarea that an inline script expands, and in search lists every fourth link goes
 * through detail.htm, so readers of these pages must handle both forms.
 */
#include "SimPages.h"

#include <algorithm>

#include "SimText.h"

namespace vistrel::marketsim {

namespace {

// kBase is the token itself, not an address; TSimServer::Page replaces it in the finished page.
const std::string kBase(kBaseToken);

// Enough of the marketplace's look that a person can browse the pages: a top bar, the shop's
// banner, a grid of item cards, and an item's pictures beside its title and price.
const char* const kStyle =
    "<style type=\"text/css\">\r\n"
    "body{margin:0;background:#f4f4f4;color:#3c3c3c;"
    "font:12px/1.6 Tahoma,\"Noto Sans CJK SC\",\"SimSun\",sans-serif}\r\n"
    "a{color:#3c3c3c;text-decoration:none}a:hover{color:#f40;text-decoration:underline}\r\n"
    "#site-nav{background:#f5f5f5;border-bottom:1px solid #e5e5e5;padding:3px 24px;color:#999}\r\n"
    "#header{background:#fff;border-bottom:2px solid #f40;padding:10px 24px}\r\n"
    "#header .logo{color:#f40;font-size:26px;font-weight:bold;letter-spacing:2px}\r\n"
    "#header .slogan{color:#999;margin-left:12px}\r\n"
    "#page{max-width:1000px;margin:12px auto;background:#fff;padding:12px 16px;"
    "border:1px solid #e5e5e5}\r\n"
    "#shop-hd{background:#f60;background:linear-gradient(#ff8a3d,#f40);color:#fff;"
    "padding:14px 16px;font-size:14px}\r\n"
    "#shop-hd a{color:#fff;font-size:20px;font-weight:bold;margin-right:16px}\r\n"
    "#shop-hd img.logo{width:48px;height:48px;vertical-align:middle;margin-right:12px;"
    "border:2px solid #fff}\r\n"
    "form{margin:10px 0}form input[type=text]{width:260px;padding:4px;border:2px solid #f40}\r\n"
    "form input[type=submit]{background:#f40;color:#fff;border:0;padding:6px 16px}\r\n"
    ".search-result{color:#999;margin:6px 0}.search-result b{color:#f40}\r\n"
    "ul.shop-list{list-style:none;margin:0;padding:0;overflow:hidden}\r\n"
    "li.item{float:left;width:160px;margin:6px;padding:8px;border:1px solid #eee;"
    "background:#fff}\r\n"
    "li.item:hover{border-color:#f40}\r\n"
    "li.item .pic img{display:block;width:160px;height:160px;background:#f5f5f5}\r\n"
    "li.item .desc{height:40px;overflow:hidden;margin:6px 0 2px}\r\n"
    ".price strong{color:#f40;font-size:16px;font-family:Arial,sans-serif}\r\n"
    ".price strong:before{content:\"\\00A5\";font-size:12px;margin-right:1px}\r\n"
    ".pagination{clear:both;text-align:center;padding:12px}\r\n"
    ".pagination a{border:1px solid #ddd;padding:4px 12px;margin:0 4px}\r\n"
    ".hot{clear:both;padding:8px;background:#fff8f0;border:1px dashed #fc9}\r\n"
    "#detail{overflow:hidden;padding-bottom:12px;border-bottom:1px solid #eee}\r\n"
    "#detail .gallery{float:left;width:330px;margin-right:24px}\r\n"
    "#detail .main-pic{display:block;width:320px;height:320px;border:1px solid #eee}\r\n"
    "#detail ul.thumbs{list-style:none;margin:8px 0 0;padding:0;overflow:hidden}\r\n"
    "#detail ul.thumbs li{float:left;margin-right:6px}\r\n"
    "#detail ul.thumbs img{width:54px;height:54px;border:1px solid #ddd}\r\n"
    "#detail h3{font-size:16px;margin:4px 0 12px}\r\n"
    "#detail .price{background:#fff2e8;padding:10px;margin-bottom:10px;overflow:hidden}\r\n"
    "#detail .buy{display:inline-block;margin-top:12px;padding:8px 28px;background:#f40;"
    "color:#fff;font-size:14px}\r\n"
    ".desc-hd{font-size:14px;border-bottom:2px solid #f40;margin:14px 0 8px;padding:2px 0}\r\n"
    "#description{padding:4px 0 12px;overflow:hidden}\r\n"
    ".related h4{border-bottom:1px solid #eee;margin:12px 0 4px}\r\n"
    "#footer{text-align:center;color:#999;padding:16px}\r\n"
    ".error{padding:40px;text-align:center;font-size:14px}\r\n"
    "</style>\r\n";

// Opens every page with the doctype, a meta tag declaring GBK (the server converts the UTF-8 text
// before sending), the escaped title, the shared style, the top bar and the header; it leaves the
// page div open for kTail to close.
std::string Head(const std::string& title) {
  return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n"
         "<html><head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\" "
         "/>\r\n"
         "<title>" +
         HtmlEscape(title) + "</title>\r\n" + kStyle +
         "</head>\r\n<body>\r\n"
         "<div id=\"site-nav\"><a href=\"" +
         kBase +
         "/\">淘宝网首页</a> | "
         "<a href=\"http://www.taobao.com/go/act/help.php\" "
         "target=\"_blank\">帮助中心</a></div>\r\n"
         "<div id=\"header\"><span class=\"logo\">淘宝网</span>"
         "<span class=\"slogan\">淘！我喜欢</span></div>\r\n<div id=\"page\">\r\n";
}

// Shops load every third item late: a script puts the escaped part of the page in place, as
// the marketplace's own lazy loader does. Readers of the markup find those items in the
// textarea.
const char* const kLazyLoad =
    "<script type=\"text/javascript\">\r\n"
    "(function(){var areas=document.getElementsByTagName('textarea');"
    "for(var i=areas.length-1;i>=0;i--){var t=areas[i];"
    "if(t.className.indexOf('ks-datalazyload')<0)continue;"
    "var box=document.createElement('div');box.innerHTML=t.value;"
    "t.parentNode.insertBefore(box,t);}})();\r\n"
    "</script>\r\n";

// Closes the page div that Head opened, then adds the footer and ends the document.
const char* const kTail =
    "</div>\r\n<div id=\"footer\">Copyright 2003-2013 版权所有</div>\r\n</body></html>\r\n";

// A thumbnail address is the picture address with the 160x160 suffix; an item without pic_url gets
// an empty result, and ItemCell then leaves the img tag out.
std::string ThumbOf(const rapidjson::Value& item) {
  std::string pic = MemberText(item, "pic_url");
  return pic.empty() ? "" : pic + "_160x160.jpg";
}

// Item links as search pages write them: a picture link without text, then a text link.
// Every fourth one goes through detail.htm with the id after a tracking parameter.
std::string ItemCell(const rapidjson::Value& item, int64_t sid, size_t position) {
  std::string id = MemberText(item, "num_iid");
  std::string title = HtmlEscape(MemberText(item, "title"));
  // Positions 1, 5, 9 and so on take the detail.htm form, with the shop id and the position in the
  // tracking parameter; for example sid 12 at position 5 gives spm=a1z10.3.w4011-12.5. All other
  // positions link to item.htm.
  std::string href = position % 4 == 1
                         ? kBase + "/detail.htm?spm=a1z10.3.w4011-" + std::to_string(sid) + "." +
                               std::to_string(position) + "&amp;id=" + id
                         : kBase + "/item.htm?id=" + id;
  std::string thumb = ThumbOf(item);
  std::string html =
      "<li class=\"item\">\r\n<div class=\"pic\"><a href=\"" + href + "\" target=\"_blank\">";
  if (!thumb.empty()) html += "<img src=\"" + thumb + "\" alt=\"\" />";
  // The escaped title serves both as the link text and as the title attribute, and the price is
  // escaped as well.
  html += "</a></div>\r\n<div class=\"desc\"><a href=\"" + href + "\" target=\"_blank\" title=\"" +
          title + "\">" + title + "</a></div>\r\n<div class=\"price\"><strong>" +
          HtmlEscape(MemberText(item, "price")) + "</strong></div>\r\n</li>\r\n";
  return html;
}

// Every space-separated word of the keyword must appear in the title as a plain byte substring,
// with no case folding. Empty words from repeated spaces are skipped, so an empty or all-space
// keyword matches every title.
bool TitleMatches(const std::string& title, const std::string& keyword) {
  for (const std::string& word : SplitText(keyword, ' ')) {
    if (word.empty()) continue;
    if (title.find(word) == std::string::npos) return false;
  }
  return true;
}

}  // namespace

// Status 404 with a full page whose message names what was missing, such as the shop or the item;
// the redirect target stays empty.
TPageReply TSimPages::NotFound(const std::string& what) const {
  return {404,
          Head("页面不存在") + "<div class=\"error\">很抱歉，您查看的" + HtmlEscape(what) +
              "不存在！</div>\r\n" + kTail,
          ""};
}

// A shop's front page is only a redirect to its search page; an unknown sid gets the not-found
// page instead.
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
  // Keyword bytes that decode as GBK are used after conversion to UTF-8. Otherwise valid UTF-8 is
  // kept as sent, and bytes that are neither are replaced by a fixed one-byte keyword rather than
  // passed on.
  std::string keyword = decoded ? *decoded : IsValidUtf8(keywordBytes) ? keywordBytes : "\x01";
  // Trimming turns a keyword of only spaces into an empty one, which then matches every item.
  keyword = std::string(TrimText(keyword));
  std::vector<const rapidjson::Value*> found;
  for (const auto* item : shop->Items)
    if (TitleMatches(MemberText(*item, "title"), keyword)) found.push_back(item);

  // A page size below 1 counts as 1, and there is always at least one page, even with no matches.
  // For example, 25 matches at 10 per page give (25 + 9) / 10 = 3 pages.
  size_t perPage = static_cast<size_t>(std::max(FPageSize, 1));
  int pages = std::max<int>(1, static_cast<int>((found.size() + perPage - 1) / perPage));
  int page = 1;
  // A pageNum that std::stoi cannot read leaves page 1. stoi also accepts leading digits, so 2abc
  // reads as 2.
  try {
    page = std::stoi(pageNum);
  } catch (...) {
  }
  // Past the last page the site shows the last page again.
  page = std::clamp(page, 1, pages);

  std::string shopTitle = MemberText(*shop->Shop, "title");
  std::string searchUrl = kBase + "/shop/" + std::to_string(sid) + "/search.htm";
  // The keyword goes back into the paging links as GBK and percent-encoded, the form in which the
  // pages send it.
  std::string keywordParam = UrlEncode(Utf8ToGbk(keyword));
  std::string html = Head(shopTitle + " - 搜索店内宝贝");
  // The shop header shows the logo only when the shop has a pic_path, then the shop title linking
  // to the search page, then the seller's nick.
  html += "<div id=\"shop-hd\"><a name=\"top\"></a>";
  if (std::string logo = MemberText(*shop->Shop, "pic_path"); !logo.empty())
    html += "<img class=\"logo\" src=\"" + HtmlEscape(logo) + "\" alt=\"\" />";
  html += "<a href=\"" + searchUrl + "\">" + HtmlEscape(shopTitle) + "</a> 掌柜：" +
          HtmlEscape(shop->Nick) + "</div>\r\n";
  // The search form submits by GET to this same address and keeps the trimmed keyword in its box.
  html += "<form action=\"" + searchUrl +
          "\" method=\"get\"><input type=\"text\" name=\"keyword\" value=\"" + HtmlEscape(keyword) +
          "\" /><input type=\"submit\" value=\"搜索\" /></form>\r\n";
  // The count covers all matches, not just this page; for example, 25 found on page 3 of 3.
  html += "<div class=\"search-result\">共找到 <b>" + std::to_string(found.size()) +
          "</b> 件宝贝，第 " + std::to_string(page) + "/" + std::to_string(pages) + " 页</div>\r\n";
  if (found.empty())
    html += "<div class=\"no-result\">很抱歉，没有找到与“" + HtmlEscape(keyword) +
            "”相关的宝贝。</div>\r\n";

  // Every third item of a page is only in the lazily loaded part: escaped HTML in a textarea.
  std::string shown, hidden;
  // Cells are numbered from 0 within the page, so the cells at 2, 5, 8 and so on go into the
  // hidden list. With 10 per page, page 2 covers found[10] to found[19] and hides found[12],
  // found[15] and found[18]; a short last page stops at the end of found.
  size_t first = static_cast<size_t>(page - 1) * perPage;
  for (size_t i = first; i < std::min(found.size(), first + perPage); ++i) {
    std::string cell = ItemCell(*found[i], sid, i - first);
    ((i - first) % 3 == 2 ? hidden : shown) += cell;
  }
  html += "<ul class=\"shop-list\">\r\n" + shown + "</ul>\r\n";
  // The hidden cells form their own list, escaped with EscapeAngles so the textarea holds them as
  // text. The script after it puts a div built from that text in front of the textarea, and the
  // script is added only when something is hidden.
  if (!hidden.empty())
    html += "<textarea class=\"ks-datalazyload\" style=\"display:none\">\r\n" +
            EscapeAngles("<ul class=\"shop-list\">\r\n" + hidden + "</ul>") +
            "\r\n</textarea>\r\n" + kLazyLoad;
  // Every page after the first repeats the first match, which is not one of that page's own cells.
  if (page > 1 && !found.empty()) {
    // Real pages repeat a best seller on later pages.
    const auto& best = *found.front();
    html += "<div class=\"hot\">掌柜推荐：<a href=\"" + kBase +
            "/item.htm?id=" + MemberText(best, "num_iid") + "\" title=\"" +
            HtmlEscape(MemberText(best, "title")) + "\">" + HtmlEscape(MemberText(best, "title")) +
            "</a></div>\r\n";
  }
  html += "<div class=\"pagination\">";
  // Previous and next links appear only where such a page exists, so a single page gets an empty
  // pagination div.
  if (page > 1)
    html += "<a href=\"" + searchUrl + "?pageNum=" + std::to_string(page - 1) +
            "&amp;keyword=" + keywordParam + "\">上一页</a> ";
  if (page < pages)
    html += "<a href=\"" + searchUrl + "?pageNum=" + std::to_string(page + 1) +
            "&amp;keyword=" + keywordParam + "\">下一页</a>";
  html += "</div>\r\n";
  return {200, html + kTail, ""};
}

// An item needs both its catalogue entry and a shop that holds it; otherwise the not-found page is
// returned. Pictures come from item_imgs.item_img[].url, and a missing or wrongly shaped list just
// leaves the gallery empty.
TPageReply TSimPages::Item(const std::string& id) const {
  const rapidjson::Value* item = FCatalogue.FindItem(id);
  const TShopEntry* shop = FCatalogue.ShopOfItem(id);
  if (!item || !shop) return NotFound("宝贝");
  std::string title = MemberText(*item, "title");
  std::vector<std::string> pictures;
  auto imgs = item->FindMember("item_imgs");
  if (imgs != item->MemberEnd() && imgs->value.IsObject()) {
    auto list = imgs->value.FindMember("item_img");
    if (list != imgs->value.MemberEnd() && list->value.IsArray())
      for (const auto& img : list->value.GetArray()) pictures.push_back(MemberText(img, "url"));
  }
  std::string html = Head(title + "-淘宝网");
  html += "<div id=\"detail\">\r\n<div class=\"gallery\">";
  // The first picture is the large one and also leads the thumbnail row, which repeats every
  // picture with the 160x160 suffix.
  if (!pictures.empty())
    html += "<img class=\"main-pic\" src=\"" + HtmlEscape(pictures.front()) + "\" alt=\"\" />";
  html += "<ul class=\"thumbs\">";
  for (const std::string& picture : pictures)
    html += "<li><img src=\"" + HtmlEscape(picture) + "_160x160.jpg\" /></li>";
  html += "</ul></div>\r\n<h3>" + HtmlEscape(title) + "</h3>\r\n";
  html += "<div class=\"price\">一口价：<strong>" + HtmlEscape(MemberText(*item, "price")) +
          "</strong> 元</div>\r\n";
  // Stock is shown only when the item has a num value.
  if (std::string num = MemberText(*item, "num"); !num.empty())
    html += "<div class=\"stock\">库存：" + HtmlEscape(num) + " 件</div>\r\n";
  html += "<div class=\"shop\">掌柜：<a href=\"" + kBase + "/shop/" + std::to_string(shop->Sid) +
          "/search.htm\">" + HtmlEscape(shop->Nick) + "</a></div>\r\n";
  html += "<span class=\"buy\">立刻购买</span>\r\n</div>\r\n";
  // The description is item markup and goes in unescaped, so its HTML renders as part of the page.
  html += "<h4 class=\"desc-hd\">宝贝详情</h4>\r\n<div id=\"description\">\r\n" +
          MemberText(*item, "desc") + "\r\n</div>\r\n";
  html += "<div class=\"related\"><h4>本店其他宝贝</h4><ul class=\"shop-list\">\r\n";
  size_t shown = 0;
  // Up to four other items of the same shop follow, skipping the item itself. Passing shown * 4
  // gives positions 0, 4, 8 and 12, none of which is 1 modulo 4, so ItemCell never picks the
  // detail.htm form here.
  for (size_t i = 0; i < shop->Items.size() && shown < 4; ++i) {
    if (MemberText(*shop->Items[i], "num_iid") == id) continue;
    html += ItemCell(*shop->Items[i], shop->Sid, shown++ * 4);  // plain item.htm links
  }
  html += "</ul></div>\r\n";
  return {200, html + kTail, ""};
}

// Lists every shop in the catalogue with a link to its search page, its title, the seller's nick
// and its number of items.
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
