#pragma once
#include <functional>
#include <memory>
#include <string>

#include "api/AppKeyInfo.h"
#include "api/ErrorResponse.h"
#include "api/HttpBas.h"
#include "api/ParamList.h"
#include "api/ResponseBas.h"
#include "api/SendBas.h"

namespace vistrel {

// One API call with key switching: signs and posts the request with the holder's key, counts
// one use or one error against that key per reply, and when the platform refuses the key
// (codes 7 and 25) takes the next best key and sends again, at most `MAX_TRY_APPKEY` requests
// in all. The holder is not owned.
class TTaobaoClientBase : public THttpBas {
 public:
  static constexpr int kCallLimitCode = 7;
  static constexpr int kBadSignatureCode = 25;

  TTaobaoClientBase(tAppKeyInfo* appKeyInfo, int MAX_TRY_APPKEY)
      : FAppKeyInfo(appKeyInfo), FMAX_TRY_APPKEY(MAX_TRY_APPKEY) {}
  explicit TTaobaoClientBase(int MAX_TRY_APPKEY) : TTaobaoClientBase(nullptr, MAX_TRY_APPKEY) {}

  tAppKeyInfo* AppKeyInfo() const { return FAppKeyInfo; }
  void SetAppKeyInfo(tAppKeyInfo* appKeyInfo) { FAppKeyInfo = appKeyInfo; }
  // Refusals met during the last Execute.
  int SendCount() const { return FSendCount; }

  // The parsed reply, or none: no reply, refusals beyond the budget or with no key left, a
  // reply that is not JSON. A reply with another error code is answered as it is. LastError
  // says why in each case: the transfer's reason, or the platform's error ("平台错误 …").
  std::unique_ptr<TJsonDocument> ExecuteRequest(const TSendBas& request);

  // ExecuteRequest without waiting: each attempt goes to the front of the queue of this
  // client's connections (THttpTransfer::kQueued) and out as their owner runs it; `done` gets,
  // inside that Run, what ExecuteRequest would answer, with LastError set alike. `request`
  // must stay until then. One call at a time per client.
  using TAnswerFunc = std::function<void(std::unique_ptr<TJsonDocument> answer)>;
  void ExecuteQueued(const TSendBas& request, TAnswerFunc done);

  // A reply's text as a JSON document; none, with the reason in `why`, when it is not
  // well-formed JSON in UTF-8 or passes the limits of kApiReplyJson.
  static std::unique_ptr<TJsonDocument> ParseReply(const std::string& replyStream,
                                                   std::string* why = nullptr);

 protected:
  std::unique_ptr<TJsonDocument> MySendData(const TSendBas& request, TParamList& sParams,
                                            std::string& replyStream, TError_response& errorRecord);

 private:
  // What one attempt's reply means: true with the answer (none without one), false when the
  // call goes out again with the next key. `sent`: a non-empty reply came.
  bool EndAttempt(bool sent, const std::string& replyStream, TError_response& errorRecord,
                  std::unique_ptr<TJsonDocument>& answer);
  void QueueAttempt(const TSendBas& request, std::shared_ptr<TAnswerFunc> done);

  tAppKeyInfo* FAppKeyInfo;
  int FMAX_TRY_APPKEY;
  int FSendCount = 0;
};

// The client of one API call kind: request record S, response record R (which the caller
// uses to read the answer).
template <class S, class R>
class TTaobaoClient : public TTaobaoClientBase {
 public:
  using TTaobaoClientBase::TTaobaoClientBase;
  using TRequest = S;
  using TResponse = R;

  std::unique_ptr<TJsonDocument> Execute(const S& request) { return ExecuteRequest(request); }
  std::unique_ptr<TJsonDocument> Execute(const S& request, tAppKeyInfo* appKeyInfo) {
    SetAppKeyInfo(appKeyInfo);
    return ExecuteRequest(request);
  }
};

}  // namespace vistrel
