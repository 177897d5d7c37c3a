#pragma once
#include <memory>
#include <string>
#include <vector>

#include "api/PublishPlatform.h"
#include "core/Currency.h"
#include "filter/FilerDescCls.h"
#include "store/ItemReader.h"

namespace vistrel {

class TItemData;

// The rules and folders a publishing run works with, fixed when it starts: later changes of the
// rules do not reach a run under way.
struct TPublishRules {
  TFilerDescCls Rules;
  std::string ItemPicturePath;  // the downloaded main and property pictures
  std::string DescPicturePath;  // the downloaded description pictures
  std::string CdnDomain;        // the marketplace's picture host (foOnlyExpTbPic)

  // Filer.dat and the picture folders of the settings; none, with the reason, when Filer.dat is
  // there but cannot be read (the items would go out with the other shop's texts).
  static std::unique_ptr<TPublishRules> Load(std::string* error = nullptr);
};

// A picture file to send.
struct TPublishPicture {
  std::string File;        // its full path
  std::string Address;     // description pictures: the address the description shows
  int Position = 0;        // main and property pictures: the position
  std::string Properties;  // property pictures: "pid:vid"
  // What the publication records once it is sent: the address, "main:N" or the property.
  std::string Key() const;
};

// One stored item made ready for the platform: the fields of taobao.item.add after the rules
// (the description filtered, its stored pictures not yet pointed at the picture space) and the
// pictures that go with it.
struct TPreparedItem {
  std::string num_iid;
  std::string Title;  // the stored title, for messages
  TCurrency Price;    // after the price adjustment
  TNewItemFields Fields;
  std::vector<TPublishPicture> DescPictures, MainPictures, PropPictures;
  size_t MainPictureCount = 0;  // the item's main pictures, with or without a file
};

// Makes `out` from a stored item (its picture lists filled) and its description-picture rows,
// with the fields the package export writes after the same rules. Pictures whose file is not
// in the picture folders are left out (each logged); a description picture without its file
// keeps its address. False, with the reason, when a rule cannot run on the item. Any thread.
bool PrepareItem(const TItemData& item, const std::vector<TDescImgRow>& descRows,
                 const TPublishRules& rules, TPreparedItem& out, std::string* error = nullptr);

// The platform's SKU fields from the stored text "price:quantity:outer_id:pid:vid;pid:vid;..."
// (a SKU starts with a part of five fields; parts of two add properties to it).
void SkuFieldsOf(const std::string& skuProps, TNewItemFields& fields);

}  // namespace vistrel
