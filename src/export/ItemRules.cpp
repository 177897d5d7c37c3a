/*
 * Applies the owner's rules to one stored item: title, quantity and price through TFilerDescCls's
 * value methods, and the description through its filter chain, whose loaded document also supplies
 * the picture addresses.
 */
#include "export/ItemRules.h"

#include "export/ItemData.h"
#include "filter/FilerDescCls.h"
#include "html/DescImageList.h"

namespace vistrel {

bool RuledValuesOf(const TItemData& item, const TFilerDescCls& rules, TRuledValues& values,
                   std::string* error) {
  if (!rules.TransformTitle(item.title, values.Title, error)) return false;
  values.Num = rules.ChangeQuantity(item.num);
  values.Price = rules.AdjustPrice(item.price);
  return true;
}

bool FilteredDescOf(const TItemData& item, const TFilerDescCls& rules, std::string& desc,
                    std::string* error, std::vector<std::string>* descImages) {
  // Cleared first, so a description that fails to load leaves no earlier item's addresses behind.
  if (descImages) descImages->clear();
  return rules.DoFiler(item.description, rules.FilerOption(), desc, error,
                       [&](TDxHtmlParser& parser) {
                         if (descImages) GetDescImageList(parser, *descImages);
                       });
}

}  // namespace vistrel
