#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/Item.h"

namespace vistrel {

class TFilerDescCls;
class TQuery;

// The export record of one item: the stored item row, its picture strings, and the fields only
// the Paipai layout uses. During a run `desc` holds the working copy of the description (the
// filter chain's result, then pointed at the package's picture copies).
class TItemData : public TItem {
 public:
  std::string user_name;
  std::string item_type;
  std::string description;
  std::string propAlias;
  std::string cateProps;
  std::string inputValues;
  std::string inputPids;
  std::string skuProps;
  bool IsimgBOk = false;
  bool IsimgAOk = false;
  std::string ItemTag;
  std::string location_state;
  std::string location_city;
  std::string picture4;
  std::string picture_status4;
  std::string picture5;
  std::string picture_status5;
  std::string P1;
  std::string P2;
  std::string P3;
  std::string P4;
  std::string P5;
  std::string descFile;
  std::string FileVar;
  int32_t id = 0;

  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }

  // A record filled from the current row of a tItem query; none when the row cannot be read.
  static std::unique_ptr<TItemData> GetItemData(const TQuery& dataSet);

  // Loads the item's picture rows of one kind (0 main, 1 property) into the picture lists and
  // strings. Runs on the main thread (the data module's shared query).
  void FillImgList(int imgType);
  void FillItemPictureStr(const TItemImg& itemImg);
  void FillPropPictureStr(const TPropImg& propImg);
  // One picture-string entry; `addUrl` puts the picture's address in (the assistants take
  // the file only, so nothing passes true).
  static std::string GetItemPicture(const TItemImg& itemImg, const std::string& _Type,
                                    bool addUrl);
  static std::string GetPropPicture(const TPropImg& propImg, const std::string& _Type,
                                    bool addUrl);

  // Appends the picture addresses of the stored description and answers the list's length.
  int GetDescImgList(std::vector<std::string>& imageList) const;

  // The record's line in layout `expType`, without its line end: every value followed by a
  // tab. The Paipai layout also writes `desc` into `imageDescPath` + `descFile`. False, with
  // the reason in `error`, when a title rule cannot run (`ruleFailed` set then) or that file
  // cannot be written.
  bool GetLnData(int expType, const TFilerDescCls& filerDescCls, const std::string& imageDescPath,
                 std::string& line, std::string* error = nullptr,
                 bool* ruleFailed = nullptr) const;
};

}  // namespace vistrel
