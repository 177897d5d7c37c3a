#include "store/ItemChanges.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cmath>

#include "api/Item.h"
#include "core/Currency.h"
#include "core/Digest.h"
#include "core/Query.h"
#include "store/ItemStore.h"

namespace vistrel {
namespace {

// Stored text that parses as money is normalised to the currency's text form, so text and numbers
// compare equal; unparsable text is kept as it is.
std::string MoneyText(const TVariant& v) {
  if (v.IsNull()) return {};
  TCurrency price;
  if (v.IsText()) return TCurrency::TryParse(v.AsString(), price) ? price.ToString() : v.AsString();
  return TCurrency::FromDouble(v.AsDouble()).ToString();
}

// num is a REAL column holding whole numbers.
std::string CountText(const TVariant& v) {
  if (v.IsNull()) return {};
  if (v.IsText()) return v.AsString();
  // Rounded so a stored 3.0 reads "3", matching std::to_string of the downloaded integer count.
  return std::to_string(std::llround(v.AsDouble()));
}

std::string SortedJoin(std::vector<std::string> urls) {
  // Sorting makes the comparison ignore picture order: the same addresses in a new order give the
  // same text.
  std::sort(urls.begin(), urls.end());
  std::string text;
  for (const std::string& url : urls) text += (text.empty() ? "" : " ") + url;
  return text;
}

}  // namespace

// Reduces a stored tItem row and a downloaded item to the same text facts, compares them and
// appends what differs to the change history. The description is kept as an MD5 digest, so a
// changed description is recorded by digest, not by its full text. Pictures are gathered only when
// asked, and CompareFacts skips them unless both sides have them.
TItemFacts FactsOfRow(const TQuery& row, SQLite::Database& db, const std::string& num_iid,
                      bool withPictures) {
  TItemFacts facts;
  facts.Price = MoneyText(row.FieldByName("price"));
  facts.Num = CountText(row.FieldByName("num"));
  facts.Title = row.FieldByName("title").AsString();
  facts.OuterId = row.FieldByName("outer_id").AsString();
  facts.DescDigest = Md5HexOfBytes(row.FieldByName("description").AsString());
  facts.Skus = row.FieldByName("skuProps").AsString();
  if (withPictures) {
    SQLite::Statement s(db, "SELECT url FROM tImgInfo WHERE num_iid=? AND ImgType=0");
    s.bind(1, num_iid);
    std::vector<std::string> urls;
    while (s.executeStep()) urls.push_back(s.getColumn(0).getString());
    facts.Pictures = SortedJoin(std::move(urls));
  }
  return facts;
}

TItemFacts FactsOfItem(const TItem& item, bool withPictures) {
  TItemFacts facts;
  facts.Price = item.price.ToString();
  facts.Num = std::to_string(item.num);
  facts.Title = item.title;
  facts.OuterId = item.outer_id;
  facts.DescDigest = Md5HexOfBytes(item.desc);
  facts.Skus = TItemStore::SkuPropsText(item);
  if (withPictures) {
    std::vector<std::string> urls;
    for (const auto& img : item.item_imgs) urls.push_back(img->url);
    facts.Pictures = SortedJoin(std::move(urls));
  }
  return facts;
}

std::vector<TFieldChange> CompareFacts(const TItemFacts& before, const TItemFacts& after) {
  std::vector<TFieldChange> changes;
  auto compare = [&changes](const char* field, const std::string& a, const std::string& b) {
    if (a != b) changes.push_back({field, a, b});
  };
  compare("宝贝价格", before.Price, after.Price);
  compare("宝贝数量", before.Num, after.Num);
  compare("宝贝名称", before.Title, after.Title);
  compare("商家编码", before.OuterId, after.OuterId);
  if (before.Pictures && after.Pictures) compare("宝贝图片", *before.Pictures, *after.Pictures);
  compare("宝贝描述", before.DescDigest, after.DescDigest);
  compare("销售属性组合", before.Skus, after.Skus);
  return changes;
}

void AppendChanges(SQLite::Database& db, int ItemID, const std::string& num_iid,
                   const std::string& time, const std::vector<TFieldChange>& changes) {
  if (changes.empty()) return;
  // One prepared statement serves every change; reset() after each exec lets it be bound and run
  // again.
  SQLite::Statement s(db,
                      "INSERT INTO tItemChange(ItemID,num_iid,ChangeTime,Field,OldValue,NewValue) "
                      "VALUES(?,?,?,?,?,?)");
  for (const TFieldChange& c : changes) {
    s.bind(1, ItemID);
    s.bind(2, num_iid);
    s.bind(3, time);
    s.bind(4, c.Field);
    s.bind(5, c.OldValue);
    s.bind(6, c.NewValue);
    s.exec();
    s.reset();
  }
}

}  // namespace vistrel
