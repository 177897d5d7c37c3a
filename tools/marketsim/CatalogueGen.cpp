/*
 * Builds a whole catalogue document from TGenOptions, with every random choice drawn from
 * TSimRandom streams seeded by MixSeed of the options' seed. Run writes the header and keys, then
 * Plan fixes each shop's sid, nick, user id and banner, and each item's id and main picture paths.
 * Only after that are Shop and Item turned into JSON. The plans must exist first because an item's
 * description refers to the next item of its shop. Every picture address produced is registered
 * through Picture into one "pictures" object. That object is placed in the document last.
 */
#include "CatalogueGen.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_set>

#include "ApiSign.h"
#include "SimRandom.h"

namespace vistrel::marketsim {

namespace {

using rapidjson::Value;
using TAlloc = rapidjson::Document::AllocatorType;

const char* const kTitleWords[] = {
    "2013新款", "韩版",   "修身", "显瘦", "长袖", "短袖", "连衣裙", "女装", "T恤",    "衬衫",
    "雪纺",     "纯棉",   "蕾丝", "碎花", "包邮", "正品", "特价",   "春装", "夏季",   "秋冬",
    "毛呢外套", "牛仔裤", "休闲", "百搭", "宽松", "气质", "淑女",   "复古", "针织衫", "打底衫"};
const char* const kNickStems[] = {"时尚小铺",   "优品汇",   "简约生活馆", "阳光童装屋",
                                  "潮流男装坊", "小雅衣橱", "品质数码",   "田园家居"};
const char* const kShopTitles[] = {"小雅时尚女装", "简约生活馆", "品质数码专营店", "阳光童装屋",
                                   "优品家居旗舰", "潮流男装坊", "田园布艺小店",   "精品鞋包馆"};
// Each Vid is joined with kColourPid as "pid:vid" in the props, SKU properties and prop image
// strings.
const struct {
  const char* Name;
  int Vid;
} kColours[] = {{"白色", 28320},   {"黑色", 28341}, {"红色", 28326}, {"蓝色", 28338},
                {"粉色", 3232480}, {"灰色", 28334}, {"杏色", 30155}, {"绿色", 28335}};
const char* const kSizes[] = {"S", "M", "L", "XL", "XXL"};
const struct {
  const char* State;
  const char* City;
} kPlaces[] = {{"浙江", "杭州"}, {"广东", "广州"}, {"上海", "上海"},
               {"江苏", "苏州"}, {"福建", "泉州"}, {"北京", "北京"}};
const int64_t kCids[] = {50010850, 50000671, 162104, 50000697, 50008898, 121412004};

// With kSizeVid0, size z gets vid kSizeVid0 + z, so the five sizes take five consecutive vids.
constexpr int kColourPid = 1627207;
constexpr int kSizePid = 20509;
constexpr int kSizeVid0 = 28314;

// Creates values with the catalogue document's allocator so they can be moved into it.
class TBuilder {
 public:
  explicit TBuilder(TAlloc& alloc) : A(alloc) {}
  // Copies the text into the allocator, so temporaries may be passed.
  Value Str(const std::string& s) {
    return Value(s.c_str(), static_cast<rapidjson::SizeType>(s.size()), A);
  }
  // Member names are string literals: referenced, not copied, which halves the memory of a
  // catalogue of ten thousand items.
  void Add(Value& obj, const char* name, Value v) {
    obj.AddMember(Value(rapidjson::StringRef(name)), v, A);
  }
  void Add(Value& obj, const char* name, const std::string& s) { Add(obj, name, Str(s)); }
  void Add(Value& obj, const char* name, const char* s) { Add(obj, name, Str(s)); }
  void Add(Value& obj, const char* name, int64_t n) { Add(obj, name, Value(n)); }
  // Every integer is stored as int64, so an int and an int64_t member serialise alike.
  void Add(Value& obj, const char* name, int n) { Add(obj, name, Value(static_cast<int64_t>(n))); }
  void Add(Value& obj, const char* name, bool b) { Add(obj, name, Value(b)); }
  // A list wrapped the way the platform wraps every list: {"item_img":[...]}.
  Value Wrapped(const char* element, Value array) {
    Value obj(rapidjson::kObjectType);
    Add(obj, element, std::move(array));
    return obj;
  }
  TAlloc& A;
};

// Integer cents as a two-decimal price: 12345 gives "123.45" and 500 gives "5.00".
std::string Money(int64_t cents) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100),
                static_cast<long long>(cents % 100));
  return buf;
}

// What Plan settles before any JSON is built: the id and main picture paths other items'
// descriptions need, and the seed Item's own stream derives from.
struct TItemPlan {
  std::string NumIid;
  uint64_t Seed = 0;
  std::vector<std::string> MainPictures;  // paths
};

struct TShopPlan {
  int64_t Sid = 0;
  std::string Nick;
  std::string UserId;
  std::string Banner;
  uint64_t Seed = 0;
  std::vector<TItemPlan> Items;
};

std::string CdnPath(TSimRandom& r, const std::string& userId, const char* folder,
                    const char* prefix) {
  // The same n, from 1 to 4, names both the host and the "i" folder. For n=2 this gives
  // "/img/img02.taobaocdn.com/<folder>/i2/<userId>/<prefix>" followed by 12 random letters and
  // digits. Callers append the ending.
  int n = 1 + static_cast<int>(r.Below(4));
  return "/img/img0" + std::to_string(n) + ".taobaocdn.com/" + folder + "/i" + std::to_string(n) +
         "/" + userId + "/" + prefix + r.Alnum(12);
}

class TGenerator {
 public:
  TGenerator(const TGenOptions& o, rapidjson::Document& doc)
      : O(o), Doc(doc), B(doc.GetAllocator()), Pictures(rapidjson::kObjectType) {}

  // Pictures is moved into the document only at the end because Shop, Item and AddSharedPictures
  // keep adding to it. Moving it earlier would leave a null value behind for them to add to.
  void Run() {
    Doc.SetObject();
    B.Add(Doc, "format", "vistrel-marketsim-catalogue");
    B.Add(Doc, "version", 1);
    B.Add(Doc, "seed", static_cast<int64_t>(O.Seed));
    Value keys(rapidjson::kArrayType);
    Value key(rapidjson::kObjectType);
    B.Add(key, "app_key", kDefaultAppKey);
    B.Add(key, "app_secret", kDefaultAppSecret);
    keys.PushBack(key, B.A);
    B.Add(Doc, "keys", std::move(keys));
    Plan();
    Value shops(rapidjson::kArrayType);
    for (const auto& shop : Shops) shops.PushBack(Shop(shop), B.A);
    B.Add(Doc, "shops", std::move(shops));
    AddSharedPictures();
    B.Add(Doc, "pictures", std::move(Pictures));
  }

 private:
  // The seed is kept to its low 32 bits. When a path is registered twice, the first shape stays
  // and later ones are dropped.
  void Picture(const std::string& path, TPictureFormat format, int width, int height, uint64_t seed,
               bool large = false) {
    Value shape(rapidjson::kObjectType);
    B.Add(shape, "format", std::string(PictureFormatName(format)));
    B.Add(shape, "width", width);
    B.Add(shape, "height", height);
    B.Add(shape, "seed", static_cast<int64_t>(seed & 0xFFFFFFFF));
    if (large) B.Add(shape, "large", true);
    // Looking members up in a big JSON object is linear, so a set remembers what is listed.
    if (Listed.insert(path).second) Pictures.AddMember(B.Str(path), shape, B.A);
  }

  void Plan() {
    std::set<int64_t> sids, ids;
    // A shared stream used only to redraw an item id that collides, so an item's id otherwise
    // depends on its own seed alone.
    TSimRandom idRandom(MixSeed(O.Seed, 0x1D));
    for (int s = 0; s < O.Shops; ++s) {
      TShopPlan shop;
      shop.Seed = MixSeed(O.Seed, s + 1);
      TSimRandom r(shop.Seed);
      // Sids lie in 100000000 to 999999999 and are redrawn until unique within this catalogue.
      do shop.Sid = 100000000 + static_cast<int64_t>(r.Below(900000000));
      while (!sids.insert(shop.Sid).second);
      char number[16];
      // Two-digit shop number: shop index 0 gives "01". The four nick styles rotate by index, so
      // shop index 2 becomes "happy store 03".
      std::snprintf(number, sizeof number, "%02d", s + 1);
      switch (s % 4) {
        case 0:
          shop.Nick = std::string(r.Pick(kNickStems)) + number;
          break;
        case 1:
          shop.Nick = "tb" + r.Alnum(6) + number;
          break;
        case 2:
          shop.Nick = std::string("happy store ") + number;
          break;
        default:
          shop.Nick = std::string(r.Pick(kNickStems)) + "_" + number;
          break;
      }
      shop.UserId = std::to_string(10000000 + r.Below(890000000));
      shop.Banner = CdnPath(r, shop.UserId, "imgextra", "T2") + ".jpg";
      Picture(shop.Banner, TPictureFormat::Jpeg, 750, 120, r.Next());
      for (int i = 0; i < O.ItemsPerShop; ++i) {
        TItemPlan item;
        item.Seed = MixSeed(O.Seed, s + 1, i + 1);
        TSimRandom ir(item.Seed);
        // Ids lie in 10000000000 to 49999999999. The sets make both sids and ids unique across the
        // whole catalogue, not just within a shop.
        int64_t id = 10000000000 + static_cast<int64_t>(ir.Below(40000000000));
        while (!ids.insert(id).second)
          id = 10000000000 + static_cast<int64_t>(idRandom.Below(40000000000));
        item.NumIid = std::to_string(id);
        // Only the paths are drawn here. Their pictures are registered, as 400x400 JPEGs, when
        // Item builds item_imgs.
        for (int p = 0; p < O.Pictures; ++p)
          item.MainPictures.push_back(CdnPath(ir, shop.UserId, "bao/uploaded", "T1") + ".jpg");
        shop.Items.push_back(std::move(item));
      }
      Shops.push_back(std::move(shop));
    }
  }

  Value Shop(const TShopPlan& plan) {
    // A stream separate from the one Plan used, so adding a draw here does not change sids, nicks
    // or item ids.
    TSimRandom r(MixSeed(plan.Seed, 0x5409));
    Value shop(rapidjson::kObjectType);
    B.Add(shop, "sid", plan.Sid);
    B.Add(shop, "cid", static_cast<int64_t>(r.Range(1, 40)));
    B.Add(shop, "nick", plan.Nick);
    B.Add(shop, "title", std::string(r.Pick(kShopTitles)));
    B.Add(shop, "desc", "本店所有宝贝均为实物拍摄，欢迎选购。");
    B.Add(shop, "bulletin", "<p>新品上架，全场包邮！</p>");
    std::string logo =
        "/img/logo.taobaocdn.com/shop-logo/" + r.Alnum(2) + "/T1" + r.Alnum(10) + ".jpg";
    Picture(logo, TPictureFormat::Jpeg, 100, 100, r.Next());
    B.Add(shop, "pic_path", PictureUrl(logo));
    // Created 400 to 1500 days before kEpoch and modified 30 to 390 days after that.
    int64_t created = kEpoch - r.Range(400, 1500) * 86400;
    B.Add(shop, "created", FormatBeijingTime(created));
    B.Add(shop, "modified", FormatBeijingTime(created + r.Range(30, 390) * 86400));
    Value score(rapidjson::kObjectType);
    for (const char* name : {"item_score", "service_score", "delivery_score"})
      B.Add(score, name, "4." + std::to_string(r.Range(5, 9)));
    B.Add(shop, "shop_score", std::move(score));

    Value items(rapidjson::kArrayType);
    for (size_t i = 0; i < plan.Items.size(); ++i) items.PushBack(Item(plan, i), B.A);
    Value entry(rapidjson::kObjectType);
    B.Add(entry, "shop", std::move(shop));
    // Wrapped in the file form's {"shop":...,"items":[...]} shop entry.
    B.Add(entry, "items", std::move(items));
    return entry;
  }

  Value Item(const TShopPlan& shop, size_t index) {
    const TItemPlan& plan = shop.Items[index];
    // Every value below comes from this one stream in order. Inserting or moving a draw changes
    // the later values of this item, but not those of other items, whose streams have their own
    // seeds.
    TSimRandom r(MixSeed(plan.Seed, 0x17E));
    Value item(rapidjson::kObjectType);
    B.Add(item, "detail_url", std::string(kBaseToken) + "/item.htm?id=" + plan.NumIid);
    B.Add(item, "num_iid", static_cast<int64_t>(std::stoll(plan.NumIid)));
    std::string title;
    int words = static_cast<int>(r.Range(4, 7));
    for (int w = 0; w < words; ++w)
      title += std::string(w ? (r.Chance(50) ? " " : "") : "") + r.Pick(kTitleWords);
    title += " " + r.Alnum(2) + std::to_string(index + 1);
    B.Add(item, "title", title);
    B.Add(item, "nick", shop.Nick);
    B.Add(item, "type", "fixed");

    // When PropPictures is negative, half the main pictures, rounded up, are used, so 3 main
    // pictures give 2 prop pictures.
    int propCount = O.PropPictures >= 0 ? O.PropPictures : (O.Pictures + 1) / 2;
    // At least as many colours as prop pictures, capped at 8. Past 8 prop pictures, colour(p)
    // wraps round the table and colours repeat.
    int colours = std::clamp(std::max(propCount, 1 + static_cast<int>(r.Below(3))), 1, 8);
    int sizes = static_cast<int>(r.Range(1, 5));
    size_t colour0 = r.Below(8);
    auto colour = [&](int c) { return kColours[(colour0 + c) % 8]; };
    int64_t priceCents = r.Range(990, 99900);
    // 30% of prices drop to whole units: 12345 cents becomes 12300.
    if (r.Chance(30)) priceCents = priceCents / 100 * 100;

    int descCount = O.DescPictures >= 0 ? O.DescPictures : O.Pictures;
    TDescPlan desc;
    desc.Seed = MixSeed(plan.Seed, 0xDE5C);
    desc.Nick = shop.Nick;
    desc.Sid = shop.Sid;
    // The next item of the same shop, wrapping to the first; a one-item shop refers to itself.
    const TItemPlan& other = shop.Items[(index + 1) % shop.Items.size()];
    desc.OtherItemId = other.NumIid;
    if (!other.MainPictures.empty()) desc.OtherItemPicture = PictureUrl(other.MainPictures[0]);
    if (O.Pictures > 0) desc.Banner = PictureUrl(shop.Banner);
    desc.SizeKb = O.DescKb;
    static const char* const kEndings[] = {".jpg", ".jpeg", ".png", ".gif", ""};
    for (int d = 0; d < descCount; ++d) {
      // Only the first description picture of items 0, LargeEvery, 2×LargeEvery and so on is
      // large, and a large picture is always a JPEG with ".jpg".
      bool large = O.LargeEvery > 0 && index % O.LargeEvery == 0 && d == 0;
      // Kind 4 has no ending and takes a short "/img/t.cn/" path with four random characters.
      // Kinds 2 and 3 are PNG and GIF whatever their ending says, and the others are JPEG.
      int kind = static_cast<int>((d + index) % 5);  // so that a few items show every kind
      const char* ending = large ? ".jpg" : kEndings[kind];
      std::string path =
          *ending ? CdnPath(r, shop.UserId, "imgextra", "T2") + ending : "/img/t.cn/" + r.Alnum(4);
      TPictureFormat format = kind == 2 && !large   ? TPictureFormat::Png
                              : kind == 3 && !large ? TPictureFormat::Gif
                                                    : TPictureFormat::Jpeg;
      Picture(path, format, 750, static_cast<int>(r.Range(300, 600)), r.Next(), large);
      desc.Pictures.push_back(PictureUrl(path));
    }
    B.Add(item, "desc", MakeDescription(desc));

    Value skus(rapidjson::kArrayType);
    // Up to 700 days and one more day of seconds before kEpoch. The SKUs, item and images all
    // share this time.
    int64_t created = kEpoch - r.Range(30, 700) * 86400 - r.Range(0, 86399);
    // props_name repeats props with a name and value after each "pid:vid" pair, in the same order:
    // brand, then colours, then sizes.
    std::string props = "20000:" + std::to_string(r.Range(3000000, 3999999));
    std::string propsName = props + ":品牌:其他";
    for (int c = 0; c < colours; ++c) {
      props += ";" + std::to_string(kColourPid) + ":" + std::to_string(colour(c).Vid);
      propsName += ";" + std::to_string(kColourPid) + ":" + std::to_string(colour(c).Vid) +
                   ":颜色分类:" + colour(c).Name;
    }
    for (int z = 0; z < sizes; ++z) {
      props += ";" + std::to_string(kSizePid) + ":" + std::to_string(kSizeVid0 + z);
      propsName += ";" + std::to_string(kSizePid) + ":" + std::to_string(kSizeVid0 + z) +
                   ":尺码:" + kSizes[z];
    }
    // One SKU per colour and size. Their quantities, 0 to 200 each, add up to the item's "num".
    int64_t total = 0;
    for (int c = 0; c < colours; ++c) {
      for (int z = 0; z < sizes; ++z) {
        Value sku(rapidjson::kObjectType);
        std::string cp = std::to_string(kColourPid) + ":" + std::to_string(colour(c).Vid);
        std::string sp = std::to_string(kSizePid) + ":" + std::to_string(kSizeVid0 + z);
        int64_t quantity = r.Range(0, 200);
        total += quantity;
        B.Add(sku, "sku_id", static_cast<int64_t>(20000000000 + r.Below(9000000000)));
        B.Add(sku, "iid", r.Alnum(16));
        B.Add(sku, "num_iid", static_cast<int64_t>(std::stoll(plan.NumIid)));
        B.Add(sku, "properties", cp + ";" + sp);
        B.Add(sku, "properties_name",
              cp + ":颜色分类:" + colour(c).Name + ";" + sp + ":尺码:" + kSizes[z]);
        B.Add(sku, "quantity", quantity);
        B.Add(sku, "with_hold_quantity", static_cast<int64_t>(0));
        // Each size step costs 5.00 more: size index 2 adds 1000 cents.
        B.Add(sku, "price", Money(priceCents + z * 500));
        // The last four digits of the id, then the colour and size indexes: colour 1, size 3 gives
        // "SKU-xxxx-13".
        B.Add(sku, "outer_id",
              "SKU-" + plan.NumIid.substr(plan.NumIid.size() - 4) + "-" + std::to_string(c) +
                  std::to_string(z));
        B.Add(sku, "created", FormatBeijingTime(created));
        B.Add(sku, "modified", FormatBeijingTime(created + 86400));
        skus.PushBack(sku, B.A);
      }
    }
    B.Add(item, "skus", B.Wrapped("sku", std::move(skus)));
    B.Add(item, "props_name", propsName);
    B.Add(item, "created", FormatBeijingTime(created));
    B.Add(item, "auction_point", static_cast<int64_t>(r.Chance(50) ? 0 : 5));
    if (r.Chance(40))
      B.Add(item, "property_alias",
            std::to_string(kColourPid) + ":" + std::to_string(colour(0).Vid) + ":米" +
                colour(0).Name);
    B.Add(item, "template_id", "0");
    B.Add(item, "after_sale_id", static_cast<int64_t>(r.Range(1000, 9999)));
    B.Add(item, "is_xinpin", r.Chance(20));
    B.Add(item, "features", "");
    B.Add(item, "global_stock_type", "");
    // The first four characters of a two-decimal amount from 0.10 to 3.00, so 123 cents gives
    // "1.23".
    B.Add(item, "item_weight", Money(r.Range(10, 300)).substr(0, 4));
    B.Add(item, "item_size", "bulk:0.00" + std::to_string(r.Range(1, 9)));
    B.Add(item, "inner_shop_auction_template_id", static_cast<int64_t>(0));
    B.Add(item, "outer_shop_auction_template_id", static_cast<int64_t>(0));
    B.Add(item, "with_hold_quantity", static_cast<int64_t>(0));
    B.Add(item, "cid", r.Pick(kCids));
    B.Add(item, "seller_cids", "," + std::to_string(r.Range(100000000, 999999999)) + ",");
    B.Add(item, "props", props);
    if (r.Chance(30)) {
      B.Add(item, "input_pids", "20000");
      B.Add(item, "input_str", "其他/other");
    }
    if (!plan.MainPictures.empty()) B.Add(item, "pic_url", PictureUrl(plan.MainPictures[0]));
    // When every SKU draws zero, a random count from 1 to 99 is used instead.
    B.Add(item, "num", total > 0 ? total : r.Range(1, 99));
    B.Add(item, "valid_thru", static_cast<int64_t>(r.Chance(50) ? 7 : 14));
    // Listed up to 20 days after creation and delisted exactly 7 days after listing.
    int64_t listed = created + r.Range(0, 20) * 86400;
    B.Add(item, "list_time", FormatBeijingTime(listed));
    B.Add(item, "delist_time", FormatBeijingTime(listed + 7 * 86400));
    B.Add(item, "stuff_status", "new");
    const auto& place = r.Pick(kPlaces);
    Value location(rapidjson::kObjectType);
    B.Add(location, "city", place.City);
    B.Add(location, "state", place.State);
    B.Add(item, "location", std::move(location));
    B.Add(item, "price", Money(priceCents));
    B.Add(item, "post_fee", Money(r.Range(0, 2) * 500));
    B.Add(item, "express_fee", Money(r.Range(5, 15) * 100));
    B.Add(item, "ems_fee", Money(r.Range(15, 30) * 100));
    B.Add(item, "has_discount", r.Chance(50));
    B.Add(item, "freight_payer", r.Chance(70) ? "buyer" : "seller");
    B.Add(item, "has_invoice", r.Chance(30));
    B.Add(item, "has_warranty", r.Chance(60));
    B.Add(item, "has_showcase", r.Chance(40));
    B.Add(item, "modified", FormatBeijingTime(listed + r.Range(0, 3) * 86400 + 3600));
    B.Add(item, "increment", "0.00");
    B.Add(item, "approve_status", "onsale");
    B.Add(item, "postage_id",
          static_cast<int64_t>(r.Chance(50) ? 0 : 300000000 + r.Below(99999999)));
    if (r.Chance(30))
      B.Add(item, "product_id", static_cast<int64_t>(100000000 + r.Below(899999999)));

    Value imgs(rapidjson::kArrayType);
    for (size_t p = 0; p < plan.MainPictures.size(); ++p) {
      // Main images are numbered from position 0 and prop images from 1.
      Picture(plan.MainPictures[p], TPictureFormat::Jpeg, 400, 400, r.Next());
      Value img(rapidjson::kObjectType);
      B.Add(img, "id", static_cast<int64_t>(1000000000 + r.Below(8999999999)));
      B.Add(img, "url", PictureUrl(plan.MainPictures[p]));
      B.Add(img, "position", static_cast<int64_t>(p));
      B.Add(img, "created", FormatBeijingTime(created));
      imgs.PushBack(img, B.A);
    }
    B.Add(item, "item_imgs", B.Wrapped("item_img", std::move(imgs)));
    if (propCount > 0) {
      Value propImgs(rapidjson::kArrayType);
      for (int p = 0; p < propCount; ++p) {
        std::string path = CdnPath(r, shop.UserId, "bao/uploaded", "T2") + ".jpg";
        Picture(path, TPictureFormat::Jpeg, 200, 200, r.Next());
        Value img(rapidjson::kObjectType);
        B.Add(img, "id", static_cast<int64_t>(1000000000 + r.Below(8999999999)));
        B.Add(img, "url", PictureUrl(path));
        // Prop image p belongs to the item's p-th colour, the same colour(p) its SKUs use.
        B.Add(img, "properties", std::to_string(kColourPid) + ":" + std::to_string(colour(p).Vid));
        B.Add(img, "position", static_cast<int64_t>(p + 1));
        B.Add(img, "created", FormatBeijingTime(created));
        propImgs.PushBack(img, B.A);
      }
      B.Add(item, "prop_imgs", B.Wrapped("prop_img", std::move(propImgs)));
    }
    // Some sellers leave their own code empty; the platform then sends no member at all.
    if (r.Chance(65)) B.Add(item, "outer_id", "HH" + plan.NumIid.substr(plan.NumIid.size() - 6));
    B.Add(item, "is_virtual", false);
    B.Add(item, "is_taobao", true);
    B.Add(item, "is_ex", r.Chance(20));
    B.Add(item, "is_timing", false);
    B.Add(item, "is_3D", false);
    B.Add(item, "one_station", false);
    B.Add(item, "violation", false);
    B.Add(item, "second_kill", "");
    B.Add(item, "auto_fill", r.Chance(20) ? "autofill_A" : "");
    B.Add(item, "wap_desc", "");
    B.Add(item, "wap_detail_url", std::string(kBaseToken) + "/item.htm?id=" + plan.NumIid);
    B.Add(item, "cod_postage_id", static_cast<int64_t>(0));
    B.Add(item, "sell_promise", r.Chance(50));
    B.Add(item, "picture_status", "");
    B.Add(item, "picture", "");
    return item;
  }

  // Pictures every page can show, with a stream of their own. Their paths come from shared
  // constants rather than from any shop.
  void AddSharedPictures() {
    TSimRandom r(MixSeed(O.Seed, 0x5A5));
    Picture(kContactIconPath, TPictureFormat::Gif, 77, 19, r.Next());
    Picture(kCounterPath, TPictureFormat::Gif, 88, 31, r.Next());
    for (int n = 1; n <= 3; ++n)
      Picture(kPromoPathPrefix + std::to_string(n) + ".png", TPictureFormat::Png, 750, 100,
              r.Next());
  }

  // 2013-05-21 10:20:30 Beijing time: the catalogue's "now", so that dates do not move.
  static constexpr int64_t kEpoch = 1369102830;

  const TGenOptions& O;
  rapidjson::Document& Doc;
  TBuilder B;
  Value Pictures;
  std::unordered_set<std::string> Listed;
  std::vector<TShopPlan> Shops;
};

}  // namespace

// Turns a catalogue path into an address: "/img/a.jpg" becomes "{base}/img/a.jpg".
std::string PictureUrl(const std::string& path) { return std::string(kBaseToken) + path; }

// The generator keeps references to `options` and `doc` and lives only for this statement. Every
// value it builds uses doc's allocator.
rapidjson::Document GenerateCatalogue(const TGenOptions& options) {
  rapidjson::Document doc;
  TGenerator(options, doc).Run();
  return doc;
}

}  // namespace vistrel::marketsim
