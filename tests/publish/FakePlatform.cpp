/*
 * Implements the in-memory shop's platform client: each call of the publish interface becomes a
 * text label and a state change, and both go through TFakeShop::Serve. Serve first lets the Before
 * hook answer, then checks the session under the shop mutex, records the label in Calls, runs the
 * change on the shared state and finally calls After outside the lock. Every client from Client()
 * shares one shop, so calls from several workers land in the same state in the order they take the
 * mutex.
 */
#include "FakePlatform.h"

namespace vistrel::test {

TPlatformReply Ok() { return {true, 0, {}, {}, false}; }

class TFakeClient : public IPublishPlatform {
 public:
  explicit TFakeClient(TFakeShop& shop) : FShop(shop) {}

  TPlatformReply SellerOf(const std::string& session, TSessionOwner& owner) override {
    return FShop.Serve(session, "SellerOf", [&](TFakeShopState&) {
      owner = {FShop.UserId, FShop.Nick};
      return Ok();
    });
  }
  TPlatformReply UploadPicture(const std::string& session, const TUploadFile& file,
                               std::string& path) override {
    return FShop.Serve(session, "UploadPicture " + file.FileName, [&](TFakeShopState& s) {
      s.Pictures.push_back(file.FileName);
      path = FShop.PathOf(file.FileName);
      return Ok();
    });
  }
  TPlatformReply AddItem(const std::string& session, const TNewItemFields& fields,
                         std::string& num_iid) override {
    return FShop.Serve(session, "AddItem " + fields.title, [&](TFakeShopState& s) {
      // Post-increment hands out the current NextId, so the first added item gets 900000000001 and
      // the next 900000000002.
      num_iid = std::to_string(s.NextId++);
      s.Added.emplace_back(num_iid, fields);
      return Ok();
    });
  }
  TPlatformReply UploadItemImg(const std::string& session, const std::string& num_iid,
                               const TUploadFile&, int position) override {
    return FShop.Serve(session, "UploadItemImg " + num_iid + " " + std::to_string(position),
                       [&](TFakeShopState& s) {
                         // A main picture is accepted for an id that already has one or that
                         // AddItem created. Any other id gets code 15.
                         if (!s.MainImgs.count(num_iid) && !Has(s, num_iid))
                           return TPlatformReply{false, 15, "isv.item-not-exist", "宝贝不存在", false};
                         s.MainImgs[num_iid].push_back(position);
                         return Ok();
                       });
  }
  TPlatformReply UploadPropImg(const std::string& session, const std::string& num_iid,
                               const std::string& properties, const TUploadFile&,
                               int) override {
    return FShop.Serve(session, "UploadPropImg " + num_iid + " " + properties,
                       [&](TFakeShopState& s) {
                         if (!Has(s, num_iid))
                           return TPlatformReply{false, 15, "isv.item-not-exist", "宝贝不存在", false};
                         s.PropImgs[num_iid].push_back(properties);
                         return Ok();
                       });
  }

 private:
  static bool Has(const TFakeShopState& s, const std::string& num_iid) {
    // Linear scan of Added by the new id.
    for (const auto& [id, fields] : s.Added)
      if (id == num_iid) return true;
    return false;
  }
  TFakeShop& FShop;
};

std::unique_ptr<IPublishPlatform> TFakeShop::Client() {
  return std::make_unique<TFakeClient>(*this);
}

TPlatformReply TFakeShop::Serve(const std::string& session, const std::string& call,
                                const std::function<TPlatformReply(TFakeShopState&)>& act) {
  // Before runs without the mutex, so a hook may call State() or SetState() without deadlocking.
  // An answer from it skips the session check, and the call is not recorded in Calls.
  if (Before)
    if (auto answer = Before(call)) return *answer;
  TPlatformReply reply;
  {
    std::lock_guard lock(FLock);
    // A refused session answers code 27 with the last flag set, and the call is not recorded. An
    // expired session is reported even when the key matches.
    if (FState.SessionExpired || session != Session)
      return {false, 27, FState.SessionExpired ? "session-expired" : "invalid-sessionkey",
              "Invalid session", true};
    FState.Calls.push_back(call);
    reply = act(FState);
  }
  // After runs outside the lock for every call that reached act, whether act succeeded or failed.
  if (After) After(call);
  return reply;
}

}  // namespace vistrel::test
