#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "api/ResponseBas.h"

namespace vistrel {

// A main picture of an item (element of "item_imgs" / "item_img"). IsLoadOk and FileName are
// local: the picture download sets them, and they go to and from the picture table.
class TItemImg : public TResponseBas {
 public:
  int64_t id = 0;
  std::string url;
  int64_t position = 0;
  TDateTime created;
  bool IsLoadOk = false;
  std::string FileName;

  static std::unique_ptr<TItemImg> MyCreate() { return std::make_unique<TItemImg>(); }
  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
  void Unmarshal(const TJsonValue& object) override;
};

// A property (style) picture (element of "prop_imgs" / "prop_img"): a main picture plus the
// property value it shows.
class TPropImg : public TResponseBas {
 public:
  int64_t id = 0;
  std::string url;
  std::string properties;
  int64_t position = 0;
  TDateTime created;
  bool IsLoadOk = false;
  std::string FileName;

  static std::unique_ptr<TPropImg> MyCreate() { return std::make_unique<TPropImg>(); }
  static const TFieldTable& StaticFields();
  const TFieldTable& Fields() const override { return StaticFields(); }
  void Unmarshal(const TJsonValue& object) override;
};

}  // namespace vistrel
