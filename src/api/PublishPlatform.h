#pragma once
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

// What the platform answered to one call of the seller's own shop: success, or the platform's
// error (code, message, sub-code, sub-message) or the transfer's reason. `Text` is what a seller
// reads: the platform's error as TError_response::Text() words it, or the transfer's reason.
struct TPlatformReply {
  bool Ok = false;
  int Code = 0;  // the platform's error code; 0 for a transfer failure
  std::string SubCode;
  std::string Text;
  // The session is expired or not valid (codes 26, 27 and their sub-codes).
  bool SessionRefused = false;
};

// The shop a session belongs to.
struct TSessionOwner {
  std::string UserId;
  std::string Nick;
};

// One picture file to send, read from disk by the caller.
struct TUploadFile {
  std::string FileName;  // the name the platform is told (no folder)
  std::string Bytes;
};

// The fields of taobao.item.add, as texts in the platform's formats ("" leaves a parameter out).
struct TNewItemFields {
  std::string title, desc, cid, price, num, type = "fixed", stuff_status = "new";
  std::string approve_status;  // "onsale" or "instock"
  std::string list_time;       // "yyyy-MM-dd HH:mm:ss" for a set time, else ""
  std::string location_state, location_city;
  std::string props, property_alias, input_pids, input_str;
  std::string sku_properties, sku_quantities, sku_prices, sku_outer_ids;
  std::string outer_id, freight_payer, post_fee, express_fee, ems_fee, valid_thru;
  std::string has_invoice, has_warranty, has_showcase;
};

// The calls that publish into a seller's own shop, each signed with the key the session was
// given for and carrying the session. Every call answers what the platform said; none raises.
// Implementations may block (a worker thread calls them).
class IPublishPlatform {
 public:
  virtual ~IPublishPlatform() = default;
  // taobao.user.seller.get: which shop the session belongs to.
  virtual TPlatformReply SellerOf(const std::string& session, TSessionOwner& owner) = 0;
  // taobao.picture.upload into the shop's picture space; `path` gets the picture's new address.
  virtual TPlatformReply UploadPicture(const std::string& session, const TUploadFile& file,
                                       std::string& path) = 0;
  // taobao.item.add; `num_iid` gets the new item's id.
  virtual TPlatformReply AddItem(const std::string& session, const TNewItemFields& fields,
                                 std::string& num_iid) = 0;
  // taobao.item.img.upload: a main picture at `position` (0 is the major one).
  virtual TPlatformReply UploadItemImg(const std::string& session, const std::string& num_iid,
                                       const TUploadFile& file, int position) = 0;
  // taobao.item.propimg.upload: the picture of one property value ("pid:vid").
  virtual TPlatformReply UploadPropImg(const std::string& session, const std::string& num_iid,
                                       const std::string& properties, const TUploadFile& file,
                                       int position) = 0;
};

// The platform's REST router (the installation's API address) for one API key: the key and
// secret the seller's sessions were given for. Never null.
std::unique_ptr<IPublishPlatform> MakeTaobaoPublisher(const std::string& appkey,
                                                      const std::string& appsecret);

}  // namespace vistrel
