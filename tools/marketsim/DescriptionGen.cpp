/*
 * Builds a seller-style HTML item description from a TDescPlan. MakeDescription takes every random
 * choice from one TSimRandom seeded with plan.Seed, collects the blocks in display order, joins
 * them with CRLF, then pads with paragraphs up to SizeKb. Paragraph and MapBlock draw from that
 * same generator, so the order of the calls fixes the output: adding or moving a draw changes
 * every later block for the same seed.
 */
#include <cstdio>

#include "CatalogueGen.h"
#include "SimRandom.h"
#include "SimText.h"

namespace vistrel::marketsim {

namespace {

const char* const kSentences[] = {
    "本店所有宝贝均为实物拍摄，因显示器不同可能存在轻微色差，请以实物为准。",
    "面料柔软舒适，透气性好，穿着不起球不掉色。",
    "做工精细，走线整齐，细节之处见品质。",
    "版型修身显瘦，适合多种身材，百搭又时尚。",
    "收到宝贝后如有任何问题，请先联系客服，我们会第一时间为您处理。",
    "七天无理由退换货，让您购物无忧。",
    "全国大部分地区包邮，偏远地区请咨询客服。",
    "洗涤时请使用中性洗涤剂，水温不超过三十度，不可漂白。",
    "新品上市，限时特价，数量有限，先到先得！",
    "尺码仅供参考，由于测量方法不同，可能存在一到三厘米误差。",
};
const char* const kAttributeNames[] = {"品牌", "货号",     "面料", "颜色",
                                       "尺码", "适用季节", "风格", "产地"};
const char* const kAttributeValues[] = {"其他", "棉95% 氨纶5%", "雪纺",     "如图",     "S M L XL",
                                        "春秋", "韩版",         "中国大陆", "聚酯纤维", "四季"};
const char* const kCrlf = "\r\n";

std::string Paragraph(TSimRandom& r) {
  std::string text;
  // Sentences are joined with no separator between them; how many comes from r.Range(2, 4).
  int count = static_cast<int>(r.Range(2, 4));
  for (int i = 0; i < count; ++i) text += r.Pick(kSentences);
  return "<p style=\"font-size:14px;line-height:24px\">" + text + "</p>";
}

// An image-map block of the shop's navigation banner, in its own block as editors leave it.
std::string MapBlock(TSimRandom& r, const TDescPlan& plan, int number) {
  // The number keeps the two blocks' map names apart (Map1..., Map2...), and the three drawn
  // characters vary them between items, so each usemap points at its own map.
  std::string name = "Map" + std::to_string(number) + r.Alnum(3);
  std::string base(kBaseToken);
  // The banner is 750 by 120: the first area (x 0 to 250) links to the shop's search page by Sid,
  // the second (250 to 500) to the other item, and the rest of the banner links nowhere.
  return "<div align=\"center\"><img src=\"" + plan.Banner + "\" usemap=\"#" + name +
         "\" border=\"0\" width=\"750\" height=\"120\" />" + kCrlf + "<map name=\"" + name +
         "\" id=\"" + name + "\">" + kCrlf + "<area shape=\"rect\" coords=\"0,0,250,120\" href=\"" +
         base + "/shop/" + std::to_string(plan.Sid) + "/search.htm\" target=\"_blank\" />" + kCrlf +
         "<area shape=\"rect\" coords=\"250,0,500,120\" href=\"" + base +
         "/item.htm?id=" + plan.OtherItemId + "\" target=\"_blank\" />" + kCrlf + "</map></div>";
}

}  // namespace

std::string MakeDescription(const TDescPlan& plan) {
  TSimRandom r(plan.Seed);
  std::vector<std::string> lines;
  // With neither own pictures nor a banner the description stays free of pictures: no banner maps,
  // contact icon, service pictures or other-item picture, and the other item gets a text link
  // instead.
  bool pictures = !plan.Pictures.empty() || !plan.Banner.empty();
  lines.push_back("<p><a name=\"desc_top\"></a></p>");
  if (pictures && !plan.Banner.empty()) lines.push_back(MapBlock(r, plan, 1));
  if (pictures) {
    std::string nick = UrlEncode(plan.Nick);
    lines.push_back(
        "<p><a target=\"_blank\" href=\"http://www.taobao.com/webww/ww.php?ver=3&touid=" + nick +
        "&siteid=cntaobao&status=1&charset=utf-8\"><img border=\"0\" src=\"" +
        std::string(kBaseToken) + kContactIconPath + "?v=2&uid=" + nick +
        "&site=cntaobao&s=1&charset=utf-8\" alt=\"点这里给我发消息\" /></a></p>");
  }
  std::string table =
      "<table width=\"750\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\"><tbody>";
  for (int i = 0; i < 4; ++i)
    table += std::string(kCrlf) + "<tr><td width=\"120\">" + r.Pick(kAttributeNames) + "</td><td>" +
             r.Pick(kAttributeValues) + "</td></tr>";
  lines.push_back(table + kCrlf + "</tbody></table>");
  lines.push_back(Paragraph(r));
  // The r.Chance(50) draw happens after every picture, so the number of pictures shifts every draw
  // that follows.
  for (const auto& picture : plan.Pictures) {
    lines.push_back("<p align=\"center\"><img src=\"" + picture + "\" /></p>");
    if (r.Chance(50)) lines.push_back(Paragraph(r));
  }
  if (pictures) {
    // Seller-service pictures: counters and promotion banners served from other hosts, always
    // with a query string.
    lines.push_back(
        "<table><tbody><tr><td><img src=\"" + std::string(kBaseToken) + kCounterPath +
        "?sid=" + std::to_string(plan.Sid) + "&t=" + std::to_string(r.Range(1000, 9999)) +
        "\" /></td>" + kCrlf + "<td><img src=\"" + std::string(kBaseToken) + kPromoPathPrefix +
        std::to_string(r.Range(1, 3)) + ".png?w=750&ts=" + std::to_string(r.Range(100000, 999999)) +
        "\" /></td></tr></tbody></table>");
  }
  std::string otherLink = std::string(kBaseToken) + "/item.htm?id=" + plan.OtherItemId;
  if (pictures && !plan.OtherItemPicture.empty()) {
    lines.push_back("<p><a href=\"" + otherLink + "\" target=\"_blank\"><img src=\"" +
                    plan.OtherItemPicture + "_160x160.jpg\" border=\"0\" /></a></p>");
  } else if (!plan.OtherItemId.empty()) {
    lines.push_back("<p><a href=\"" + otherLink + "\" target=\"_blank\">看看本店其他宝贝</a></p>");
  }
  if (pictures && !plan.Banner.empty()) lines.push_back(MapBlock(r, plan, 2));
  lines.push_back("<p><a name=\"desc_bottom\"></a>" + std::string(r.Pick(kSentences)) + "</p>");

  std::string desc;
  for (const auto& line : lines) desc += line + kCrlf;
  // Whole paragraphs are added until the size reaches SizeKb * 1024 bytes, so the result can pass
  // it by up to one paragraph: SizeKb 4 asks for at least 4096 bytes, and zero or a negative value
  // adds none.
  size_t wanted = static_cast<size_t>(std::max(plan.SizeKb, 0)) * 1024;
  while (desc.size() < wanted) desc += Paragraph(r) + kCrlf;
  return desc;
}

}  // namespace vistrel::marketsim
