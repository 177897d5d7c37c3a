/*
 * Builds export records from stored item rows and grows their picture strings. The field table
 * extends the base item's table, so the JSON tools can fill every listed column by name.
 * GetItemData turns a query row into a record. FillImgList reads one kind of picture row on the
 * main thread, then appends one string entry for each newly read picture to picture4, picture5 and
 * picture_status5.
 */
#include "export/ItemData.h"

#include "core/MainThread.h"
#include "core/MyComm.h"
#include "core/MyJsonTools.h"
#include "core/dmData.h"
#include "html/DescImageList.h"
#include "store/ItemReader.h"

namespace vistrel {

const TFieldTable& TItemData::StaticFields() {
  // The table is built once, on the first call, from the base table; each Add maps a column name
  // to a member.
  static const TFieldTable table = TFieldTable(TItem::StaticFields())
      .Add("user_name", &TItemData::user_name)
      .Add("item_type", &TItemData::item_type)
      .Add("description", &TItemData::description)
      .Add("propAlias", &TItemData::propAlias)
      .Add("cateProps", &TItemData::cateProps)
      .Add("inputValues", &TItemData::inputValues)
      .Add("inputPids", &TItemData::inputPids)
      .Add("skuProps", &TItemData::skuProps)
      .Add("IsimgBOk", &TItemData::IsimgBOk)
      .Add("IsimgAOk", &TItemData::IsimgAOk)
      .Add("ItemTag", &TItemData::ItemTag)
      .Add("location_state", &TItemData::location_state)
      .Add("location_city", &TItemData::location_city)
      .Add("picture4", &TItemData::picture4)
      .Add("picture_status4", &TItemData::picture_status4)
      .Add("picture5", &TItemData::picture5)
      .Add("picture_status5", &TItemData::picture_status5)
      .Add("P1", &TItemData::P1)
      .Add("P2", &TItemData::P2)
      .Add("P3", &TItemData::P3)
      .Add("P4", &TItemData::P4)
      .Add("P5", &TItemData::P5)
      .Add("descFile", &TItemData::descFile)
      .Add("FileVar", &TItemData::FileVar)
      .Add("id", &TItemData::id);
  return table;
}

std::unique_ptr<TItemData> TItemData::GetItemData(const TQuery& dataSet) {
  auto record = std::make_unique<TItemData>();
  try {
    // A false result and a thrown exception both give no record, so callers see a single failure
    // shape.
    if (!TMyJsonTools::DataSetToMyObject(dataSet, *record)) return nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
  return record;
}

void TItemData::FillImgList(int imgType) {
  // On a failure the pictures read so far stay; the rest are left out of the strings.
  const size_t first = imgType == 0 ? item_imgs.size() : prop_imgs.size();
  MainThread().Run([&] {
    if (!dmData) return;
    TItemReader reader(*dmData);
    bool read = imgType == 0 ? reader.ReadItemImgs(num_iid, item_imgs)
                             : reader.ReadPropImgs(num_iid, prop_imgs);
    // A failed read is only logged. The loops below still run over whatever the reader appended.
    if (!read && MyComm) MyComm->Wlog(num_iid + " 读取图片记录失败：" + reader.LastError());
  });
  if (imgType == 0) {
    for (size_t i = first; i < item_imgs.size(); ++i) FillItemPictureStr(*item_imgs[i]);
  } else {
    for (size_t i = first; i < prop_imgs.size(); ++i) FillPropPictureStr(*prop_imgs[i]);
  }
}

std::string TItemData::GetItemPicture(const TItemImg& itemImg, const std::string& _Type,
                                      bool addUrl) {
  // Example: FileName "a.jpg", type "0", position 2, no address gives "a.jpg:0:2:|;".
  return itemImg.FileName + ":" + _Type + ":" + std::to_string(itemImg.position) + ":|" +
         (addUrl ? itemImg.url : std::string()) + ";";
}

std::string TItemData::GetPropPicture(const TPropImg& propImg, const std::string& _Type,
                                      bool addUrl) {
  // The property entry puts `properties` between position and bar. Example: "b.jpg", type "1",
  // position 3, properties "p" gives "b.jpg:1:3:p|;".
  return propImg.FileName + ":" + _Type + ":" + std::to_string(propImg.position) + ":" +
         propImg.properties + "|" + (addUrl ? propImg.url : std::string()) + ";";
}

void TItemData::FillItemPictureStr(const TItemImg& itemImg) {
  // Each main picture goes into both layouts' strings with different type codes. Only
  // picture_status5 gets a status entry.
  picture4 += GetItemPicture(itemImg, "0", false);
  picture5 += GetItemPicture(itemImg, "1", false);
  picture_status5 += "1;";
}

void TItemData::FillPropPictureStr(const TPropImg& propImg) {
  // Property pictures use codes 1 and 2, one above the main pictures' 0 and 1.
  picture4 += GetPropPicture(propImg, "1", false);
  picture5 += GetPropPicture(propImg, "2", false);
  picture_status5 += "1;";
}

int TItemData::GetDescImgList(std::vector<std::string>& imageList) const {
  return GetDescImageList(description, imageList);
}

}  // namespace vistrel
