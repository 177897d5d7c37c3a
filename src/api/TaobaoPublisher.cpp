/*
 * Publishes to the platform for one fixed key and secret. It looks up the session's seller,
 * uploads pictures, adds items, and uploads item and property images. Each public method sets up
 * its send record and hands it to Call, which signs, posts, parses and checks the reply. Call
 * stores the parsed reply in the caller's document and points `record` at the named object inside
 * it, so each method reads its own fields from there. Every outcome, including thrown exceptions,
 * comes back as a TPlatformReply instead of leaving the method.
 */
#include <vector>

#include "api/AppKeyInfo.h"
#include "api/ErrorResponse.h"
#include "api/HttpBas.h"
#include "api/PublishPlatform.h"
#include "api/PublishSend.h"
#include "api/TaobaoClient.h"

namespace vistrel {
namespace {

// Platform error codes for a missing or invalid session. Call sets the last field of the reply
// only for these two codes, so the caller can tell them apart from other errors.
constexpr int kMissingSession = 26;
constexpr int kInvalidSession = 27;

// The type a picture's own bytes say, for its part's header.
std::string PictureType(const std::string& bytes) {
  // Each rfind(x, 0) == 0 checks for a prefix, so only the leading signature bytes choose the
  // type.
  if (bytes.rfind("\xFF\xD8\xFF", 0) == 0) return "image/jpeg";
  if (bytes.rfind("\x89PNG", 0) == 0) return "image/png";
  if (bytes.rfind("GIF8", 0) == 0) return "image/gif";
  return "application/octet-stream";
}

// A file with no name is sent as "picture", so the part always carries a file name.
std::vector<THttpPart> BytePart(const char* name, const TUploadFile& file) {
  return {THttpPart{name, file.Bytes, file.FileName.empty() ? "picture" : file.FileName,
                    PictureType(file.Bytes)}};
}

// Code 0 and no sub code: this failure came from this side, not from the platform.
TPlatformReply Failed(std::string why) { return {false, 0, {}, std::move(why), false}; }

// The router for one fixed key. The download pool's keys are never touched: the holder has
// no provider, so nothing is counted and a refused key is not swapped for another.
class TTaobaoPublisher : public IPublishPlatform {
 public:
  TTaobaoPublisher(std::string appkey, std::string appsecret)
      : FAppKey(std::move(appkey)), FAppSecret(std::move(appsecret)) {}

  TPlatformReply SellerOf(const std::string& session, TSessionOwner& owner) override {
    Tuser_seller_get_Send request;
    TJsonDocument doc;
    const TJsonValue* user = nullptr;
    TPlatformReply reply = Call(request, session, {}, "user_seller_get_response", "user", doc, user);
    if (!reply.Ok) return reply;
    // Both values are read as text, whatever JSON type the platform sends them in.
    owner.UserId = TResponseBas::JsonText(TResponseBas::GetJSONValue(user, "user_id"));
    owner.Nick = TResponseBas::JsonText(TResponseBas::GetJSONValue(user, "nick"));
    return reply;
  }

  TPlatformReply UploadPicture(const std::string& session, const TUploadFile& file,
                               std::string& path) override {
    Tpicture_upload_Send request;
    request.image_input_title = file.FileName;
    TJsonDocument doc;
    const TJsonValue* picture = nullptr;
    TPlatformReply reply = Call(request, session, BytePart("img", file), "picture_upload_response",
                                "picture", doc, picture);
    if (reply.Ok)
      path = TResponseBas::JsonText(TResponseBas::GetJSONValue(picture, "picture_path"));
    return reply;
  }

  TPlatformReply AddItem(const std::string& session, const TNewItemFields& fields,
                         std::string& num_iid) override {
    Titem_add_Send request(fields);
    TJsonDocument doc;
    const TJsonValue* item = nullptr;
    TPlatformReply reply = Call(request, session, {}, "item_add_response", "item", doc, item);
    if (reply.Ok) num_iid = TResponseBas::JsonText(TResponseBas::GetJSONValue(item, "num_iid"));
    return reply;
  }

  TPlatformReply UploadItemImg(const std::string& session, const std::string& num_iid,
                               const TUploadFile& file, int position) override {
    Titem_img_upload_Send request;
    request.num_iid = num_iid;
    request.position = position;
    // Only position 0 marks the main image, so for example position 2 sends is_major false.
    request.is_major = position == 0;
    TJsonDocument doc;
    const TJsonValue* img = nullptr;
    return Call(request, session, BytePart("image", file), "item_img_upload_response", "item_img",
                doc, img);
  }

  TPlatformReply UploadPropImg(const std::string& session, const std::string& num_iid,
                               const std::string& properties, const TUploadFile& file,
                               int position) override {
    Titem_propimg_upload_Send request;
    request.num_iid = num_iid;
    request.properties = properties;
    request.position = position;
    TJsonDocument doc;
    const TJsonValue* img = nullptr;
    return Call(request, session, BytePart("image", file), "item_propimg_upload_response",
                "prop_img", doc, img);
  }

 private:
  // Signs and sends one call and reads its reply: `record` gets the reply's
  // `response`/`recordName` object on success.
  TPlatformReply Call(const TSendBas& request, const std::string& session,
                      const std::vector<THttpPart>& byteParts, const char* response,
                      const char* recordName, TJsonDocument& doc, const TJsonValue*& record) {
    try {
      // The holder has no provider, so it holds this publisher's key and the caller's session only
      // for signing this one request.
      tAppKeyInfo holder(nullptr);
      holder.set_appkey(FAppKey);
      holder.set_appsecret(FAppSecret);
      holder.set_sessionkey(session);
      TParamList params;
      request.GetParams(params, holder);
      // Each call has its own connection: the caller's worker threads may share the publisher.
      THttpBas http;
      std::string replyText;
      // A negative size is a transfer failure whose reason is in LastError. Zero means an empty
      // reply, which counts as its own failure.
      const int size = byteParts.empty() ? http.PostData(params, replyText)
                                         : http.PostMultipart(params, byteParts, replyText);
      if (size < 0) return Failed(http.LastError());
      if (size == 0) return Failed("平台的回复为空");
      std::string why;
      std::unique_ptr<TJsonDocument> parsed = TTaobaoClientBase::ParseReply(replyText, &why);
      if (!parsed) return Failed("平台的回复不可读：" + why);
      // The parsed document is swapped into the caller's `doc`, so `record` points into memory the
      // caller owns and stays valid after Call returns.
      doc.Swap(*parsed);
      TResponseBas reader;
      // A platform error returns its code, sub code and text, with ok false.
      if (int code = reader.GetErrorCode(&doc); code != 0) {
        const TError_response& error = *reader.Error_response();
        return {false, code, error.sub_code, error.Text(),
                code == kMissingSession || code == kInvalidSession};
      }
      record = TResponseBas::GetJSONValue(TResponseBas::GetJSONValue(&doc, response), recordName);
      // A reply with no error code but without the expected object, or with a non-object value in
      // its place, also fails.
      if (!record || !record->IsObject())
        return Failed(std::string("平台的回复缺少 ") + response + "." + recordName);
      return {true, 0, {}, {}, false};
    } catch (const std::exception& e) {
      return Failed(e.what());
    }
  }

  std::string FAppKey;
  std::string FAppSecret;
};

}  // namespace

std::unique_ptr<IPublishPlatform> MakeTaobaoPublisher(const std::string& appkey,
                                                      const std::string& appsecret) {
  return std::make_unique<TTaobaoPublisher>(appkey, appsecret);
}

}  // namespace vistrel
