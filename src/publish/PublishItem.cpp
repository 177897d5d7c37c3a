/*
 * Turns a stored item into the fields and pictures of one platform call. TPublishRules::Load reads
 * the rules and picture folders once per run. PrepareItem runs those rules on the item's title,
 * price, number and description, copies its other fields, splits its SKU text through SkuFieldsOf
 * and collects the picture files found on disk. Uploading and pointing addresses at the picture
 * space are left to the caller.
 */
#include "publish/PublishItem.h"

#include <strings.h>

#include <filesystem>

#include "core/CommonFuncs.h"
#include "core/InstallConfig.h"
#include "core/MyComm.h"
#include "export/ItemData.h"
#include "export/ItemRules.h"

namespace vistrel {
namespace {

// Case-insensitive compare of the whole string.
bool SameText(const std::string& value, const char* word) {
  return strcasecmp(value.c_str(), word) == 0;
}

const char* Flag(bool value) { return value ? "true" : "false"; }

// Splits at every `by` and keeps empty parts: "a;;b;" gives "a", "", "b", "", and an empty text
// gives one empty part.
std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (size_t at; (at = text.find(by, from)) != std::string::npos; from = at + 1)
    parts.push_back(text.substr(from, at - from));
  parts.push_back(text.substr(from));
  return parts;
}

// The picture's file, or empty (logged) when it is not there.
std::string StoredFile(const std::string& file, const std::string& num_iid) {
  std::error_code ec;
  // An error from the file system counts as a missing file.
  if (std::filesystem::is_regular_file(file, ec)) return file;
  if (MyComm) MyComm->WlogThr(num_iid + " 图片文件不存在，未发布：" + file);
  return {};
}

}  // namespace

std::unique_ptr<TPublishRules> TPublishRules::Load(std::string* error) {
  auto rules = std::make_unique<TPublishRules>();
  std::string why;
  // On a failed read nothing else is loaded, and the reason is passed on with advice for the user.
  if (!rules->Rules.ReadData(TFilerDescCls::FilerFile(), &why)) {
    if (error) *error = why + "。请先在“参数设置”中检查并保存规则（原文件会另存一份），再发布";
    return nullptr;
  }
  // Regular expressions are prepared once here, so every item prepared with these rules can use
  // them.
  rules->Rules.PrepareRegEx();
  rules->ItemPicturePath = WithTrailingSeparator(MyComm->ImageItemPath());
  rules->DescPicturePath = WithTrailingSeparator(MyComm->ImageDescPath());
  rules->CdnDomain = InstallConfig().PictureCdnDomain();
  return rules;
}

// The first non-empty of address and property text, else the position: a main picture at position
// 2 gives "main:2".
std::string TPublishPicture::Key() const {
  if (!Address.empty()) return Address;
  if (!Properties.empty()) return Properties;
  return "main:" + std::to_string(Position);
}

void SkuFieldsOf(const std::string& skuProps, TNewItemFields& fields) {
  std::vector<std::string> props, quantities, prices, outerIds;
  // A part of five or more fields starts a SKU from its first five. A part of two extends the last
  // SKU's properties. Other parts, and two-field parts before any SKU, are dropped. For example
  // "9.90:5::1:2;3:4;8.00:1::1:5" gives properties "1:2;3:4,1:5", quantities "5,1", prices
  // "9.90,8.00" and no outer ids.
  for (const std::string& part : Split(skuProps, ';')) {
    if (part.empty()) continue;
    const std::vector<std::string> f = Split(part, ':');
    if (f.size() >= 5) {
      prices.push_back(f[0]);
      quantities.push_back(f[1]);
      outerIds.push_back(f[2]);
      props.push_back(f[3] + ":" + f[4]);
    } else if (f.size() == 2 && !props.empty()) {
      props.back() += ";" + part;
    }
  }
  // Comma-separated, with one entry per SKU in the same order across all four fields.
  auto join = [](const std::vector<std::string>& list) {
    std::string text;
    for (const std::string& s : list) text += (text.empty() ? "" : ",") + s;
    return text;
  };
  fields.sku_properties = join(props);
  fields.sku_quantities = join(quantities);
  fields.sku_prices = join(prices);
  // Outer ids are optional; a list of empty ones says nothing.
  bool anyOuter = false;
  for (const std::string& id : outerIds) anyOuter = anyOuter || !id.empty();
  fields.sku_outer_ids = anyOuter ? join(outerIds) : std::string();
}

bool PrepareItem(const TItemData& item, const std::vector<TDescImgRow>& descRows,
                 const TPublishRules& rules, TPreparedItem& out, std::string* error) {
  // Resets `out` so nothing of an earlier item remains. On a false return it holds only what was
  // filled before the failing rule.
  out = {};
  out.num_iid = item.num_iid;
  out.Title = item.title;
  TRuledValues ruled;
  // Title, price and number come from the rules; the other fields are copied from the item.
  if (!RuledValuesOf(item, rules.Rules, ruled, error)) return false;
  TNewItemFields& f = out.Fields;
  f.title = ruled.Title;
  f.price = ruled.Price.ToString();
  out.Price = ruled.Price;
  f.num = std::to_string(ruled.Num);
  // A class id of 0 or less leaves cid empty, which TPublishCheck reports.
  f.cid = item.cid > 0 ? std::to_string(item.cid) : std::string();
  // The export knows new and not new, and so does the seller's copy.
  f.stuff_status = SameText(item.stuff_status, "new") ? "new"
                   : item.stuff_status.empty()        ? "second"
                                                      : LowerAscii(item.stuff_status);
  // Any other value, empty included, sends "buyer".
  f.freight_payer = SameText(item.freight_payer, "seller") ? "seller" : "buyer";
  f.location_state = item.location_state;
  f.location_city = item.location_city;
  f.props = item.cateProps;
  f.property_alias = item.propAlias;
  f.input_pids = item.inputPids;
  f.input_str = item.inputValues;
  SkuFieldsOf(item.skuProps, f);
  f.outer_id = item.outer_id;
  f.post_fee = item.post_fee.ToString();
  f.express_fee = item.express_fee.ToString();
  f.ems_fee = item.ems_fee.ToString();
  f.valid_thru = std::to_string(item.valid_thru);
  f.has_invoice = Flag(item.has_invoice);
  f.has_warranty = Flag(item.has_warranty);
  f.has_showcase = Flag(item.has_showcase);

  std::vector<std::string> addresses;
  // The description is filtered by the rules, and the picture addresses it still holds come back
  // in `addresses`. A filter failure ends preparation.
  if (!FilteredDescOf(item, rules.Rules, f.desc, error, &addresses)) return false;
  const tFilerOptions flags = rules.Rules.FilerOption();
  if (flags.Contains(foLoadDecsImag)) {
    // The addresses are pointed at the picture space once each picture is there.
    PlaceDescPictures(f.desc, addresses, descRows, flags, rules.CdnDomain,
                      [&](const std::string& address, const std::string& name, std::string&,
                          std::string*) {
                        // Only collects files: a name that is not plain, or a file not on disk,
                        // leaves that address in the description unchanged.
                        if (!IsPlainPictureName(name)) return true;
                        std::error_code ec;
                        const std::string file = rules.DescPicturePath + name;
                        if (std::filesystem::is_regular_file(file, ec))
                          out.DescPictures.push_back({file, address, 0, {}});
                        return true;
                      });
  }
  // Counted over the whole list, so the limit holds even when some files are missing.
  out.MainPictureCount = item.item_imgs.size();
  // The platform's positions count from the major picture, 0, in the item's order.
  for (size_t i = 0; i < item.item_imgs.size(); ++i) {
    const std::string& name = item.item_imgs[i]->FileName;
    if (!IsPlainPictureName(name)) continue;
    // Stored pictures carry the ".tbi" ending on disk: name "abc" is looked for as "abc.tbi" in
    // the item picture folder.
    const std::string file = StoredFile(rules.ItemPicturePath + name + ".tbi", item.num_iid);
    // Positions are indices into item_imgs, so a skipped picture leaves a gap: with three pictures
    // and the second missing, files go at 0 and 2.
    if (!file.empty()) out.MainPictures.push_back({file, {}, static_cast<int>(i), {}});
  }
  for (const auto& img : item.prop_imgs) {
    // The property text is both the picture's key and what it is sent with, so pictures without
    // one are left out.
    if (!IsPlainPictureName(img->FileName) || img->properties.empty()) continue;
    const std::string file = StoredFile(rules.ItemPicturePath + img->FileName + ".tbi", item.num_iid);
    if (!file.empty())
      out.PropPictures.push_back({file, {}, static_cast<int>(img->position), img->properties});
  }
  return true;
}

}  // namespace vistrel
