#include "api/TaobaoClient.h"

#include "core/JsonLimits.h"

namespace vistrel {

std::unique_ptr<TJsonDocument> TTaobaoClientBase::ExecuteRequest(const TSendBas& request) {
  FSendCount = 0;
  if (!FAppKeyInfo) return nullptr;
  TParamList sParams;
  std::string replyStream;
  TError_response errorRecord;
  try {
    return MySendData(request, sParams, replyStream, errorRecord);
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::unique_ptr<TJsonDocument> TTaobaoClientBase::MySendData(const TSendBas& request,
                                                             TParamList& sParams,
                                                             std::string& replyStream,
                                                             TError_response& errorRecord) {
  for (;;) {
    request.GetParams(sParams, *FAppKeyInfo);
    replyStream.clear();
    const bool sent = PostData(sParams, replyStream) > 0;
    std::unique_ptr<TJsonDocument> answer;
    if (EndAttempt(sent, replyStream, errorRecord, answer)) return answer;
  }
}

bool TTaobaoClientBase::EndAttempt(bool sent, const std::string& replyStream,
                                   TError_response& errorRecord,
                                   std::unique_ptr<TJsonDocument>& answer) {
  if (!sent) return true;  // no key is counted
  std::string why;
  std::unique_ptr<TJsonDocument> reply = ParseReply(replyStream, &why);
  if (!reply) SetLastError("回复不可读：" + why);
  int code = reply ? errorRecord.GetErrorCode(reply.get()) : 0;
  if (code != kCallLimitCode && code != kBadSignatureCode) {
    FAppKeyInfo->SaveAppUseCount(1, 0);
    // A reply that is the platform's error says so to the caller.
    if (code != 0) SetLastError(errorRecord.Error_response()->Text());
    answer = std::move(reply);
    return true;
  }
  reply.reset();
  ++FSendCount;
  FAppKeyInfo->SaveAppUseCount(0, 1);
  // The next best key may be the same one while it is still usable; when none is left, the
  // platform's last word is the reason.
  if (FSendCount >= FMAX_TRY_APPKEY || !FAppKeyInfo->GetAppKeyInfo()) {
    SetLastError(errorRecord.Error_response()->Text());
    return true;
  }
  return false;
}

void TTaobaoClientBase::ExecuteQueued(const TSendBas& request, TAnswerFunc done) {
  FSendCount = 0;
  if (!FAppKeyInfo) return done(nullptr);
  QueueAttempt(request, std::make_shared<TAnswerFunc>(std::move(done)));
}

void TTaobaoClientBase::QueueAttempt(const TSendBas& request, std::shared_ptr<TAnswerFunc> done) {
  THttpRequest http;
  try {
    TParamList sParams;
    request.GetParams(sParams, *FAppKeyInfo);
    http = PostRequest(sParams);
  } catch (const std::exception& e) {
    SetLastError(e.what());
    return (*done)(nullptr);
  }
  auto ended = [this, &request, done](THttpResponse& response, bool ok) {
    std::unique_ptr<TJsonDocument> answer;
    try {
      // As PostData: a failure says why; an empty reply is no answer and no failure.
      SetLastError(ok ? std::string() : response.Error);
      TError_response errorRecord;
      if (!EndAttempt(ok && !response.Body.empty(), response.Body, errorRecord, answer))
        return QueueAttempt(request, done);
    } catch (const std::exception&) {
      answer.reset();
    }
    (*done)(std::move(answer));
  };
  Transfer().Queue(THttpTransfer::kQueued, std::move(http), std::move(ended), {}, true);
}

std::unique_ptr<TJsonDocument> TTaobaoClientBase::ParseReply(const std::string& replyStream,
                                                             std::string* why) {
  auto doc = std::make_unique<TJsonDocument>();
  // Not at full precision: that path of RapidJSON 1.1 reads a zero with a large exponent
  // ("0e40") through an undefined bit count, and the platform's numbers are integers or short
  // decimals, read exactly anyway.
  if (!ParseJsonWithin<rapidjson::kParseValidateEncodingFlag>(*doc, replyStream, kApiReplyJson,
                                                              why))
    return nullptr;
  return doc;
}

}  // namespace vistrel
