#include "api/PublishPlatform.h"

namespace vistrel {
namespace {

// Placeholder until the router's publishing calls exist: every call fails with a reason.
class TNoPublisher : public IPublishPlatform {
 public:
  TPlatformReply SellerOf(const std::string&, TSessionOwner&) override { return Refused(); }
  TPlatformReply UploadPicture(const std::string&, const TUploadFile&, std::string&) override {
    return Refused();
  }
  TPlatformReply AddItem(const std::string&, const TNewItemFields&, std::string&) override {
    return Refused();
  }
  TPlatformReply UploadItemImg(const std::string&, const std::string&, const TUploadFile&,
                               int) override {
    return Refused();
  }
  TPlatformReply UploadPropImg(const std::string&, const std::string&, const std::string&,
                               const TUploadFile&, int) override {
    return Refused();
  }

 private:
  static TPlatformReply Refused() { return {false, 0, {}, "发布功能尚未接入", false}; }
};

}  // namespace

std::unique_ptr<IPublishPlatform> MakeTaobaoPublisher(const std::string&, const std::string&) {
  return std::make_unique<TNoPublisher>();
}

}  // namespace vistrel
