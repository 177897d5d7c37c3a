/*
 * Builds form or multipart posts to the API address and plain downloads, adds the shared headers
 * and read time-out, and runs each through the transfer object, which ShareConnections may make
 * common to several clients. Every call ends in Perform, which clears LastError on success and
 * copies the response's error on failure. Exceptions become -1 with their text kept.
 */
#include "api/HttpBas.h"

#include "core/CommonFuncs.h"
#include "core/HttpTransfer.h"
#include "core/InstallConfig.h"

namespace vistrel {

std::string THttpBas::ApiUrl() {
  std::string url = InstallConfig().ApiUrl();
  return url.empty() ? InstallConfig().SandboxUrl() : url;
}

std::string THttpBas::FormEncode(const std::string& text) {
  return PercentEncode(text, "*-._", true);
}

std::string THttpBas::FormBody(const TParamList& sParams) {
  std::string body;
  for (const auto& [name, value] : sParams.Lines()) {
    if (!body.empty()) body += '&';
    body += FormEncode(name) + "=" + FormEncode(value);
  }
  return body;
}

void THttpBas::Prepare(THttpRequest& request) {
  request.ReadTimeoutMs = kReadTimeoutMs;
  // The client's headers go before any the request already carries, such as PostRequest's
  // Content-Type, which is added before Prepare.
  request.Headers.insert(request.Headers.begin(), MarketplaceRequestHeaders().begin(),
                         MarketplaceRequestHeaders().end());
}

bool THttpBas::Perform(THttpRequest& request, THttpResponse& response) {
  bool ok = FTransfer->Perform(request, response);
  FLastError = ok ? std::string() : response.Error;
  return ok;
}

THttpRequest THttpBas::PostRequest(const TParamList& sParams) {
  THttpRequest request;
  request.Url = ApiUrl();
  request.Post = true;
  request.MaxBodyBytes = TReplyLimits::kApi;
  request.Body = FormBody(sParams);
  request.Headers.push_back("Content-Type: application/x-www-form-urlencoded");
  Prepare(request);
  return request;
}

THttpRequest THttpBas::MultipartRequest(const TParamList& sParams,
                                        const std::vector<THttpPart>& byteParts) {
  THttpRequest request;
  request.Url = ApiUrl();
  request.Post = true;
  request.MaxBodyBytes = TReplyLimits::kApi;
  // Text fields come first in list order, then the byte parts as given.
  for (const auto& [name, value] : sParams.Lines()) request.Parts.push_back({name, value, {}, {}});
  request.Parts.insert(request.Parts.end(), byteParts.begin(), byteParts.end());
  Prepare(request);
  return request;
}

int THttpBas::PostData(const TParamList& sParams, std::string& replyStream) {
  try {
    return Post(PostRequest(sParams), replyStream);
  } catch (const std::exception& e) {
    FLastError = e.what();
    return -1;
  }
}

int THttpBas::PostMultipart(const TParamList& sParams, const std::vector<THttpPart>& byteParts,
                            std::string& replyStream) {
  try {
    return Post(MultipartRequest(sParams, byteParts), replyStream);
  } catch (const std::exception& e) {
    FLastError = e.what();
    return -1;
  }
}

int THttpBas::Post(THttpRequest request, std::string& replyStream) {
  THttpResponse response;
  if (!Perform(request, response)) return -1;
  // Appends rather than replaces: with 10 bytes already in the stream and a 20-byte body the
  // answer is 30, and an empty body on an empty stream answers 0.
  replyStream += response.Body;
  return static_cast<int>(replyStream.size());
}

int THttpBas::GetFile(const std::string& url, std::string& targetStream) {
  try {
    THttpRequest request;
    request.Url = url;
    // Pictures get their own body limit, and no headers beyond Prepare's.
    request.MaxBodyBytes = TReplyLimits::kPicture;
    Prepare(request);
    THttpResponse response;
    if (!Perform(request, response)) return -1;
    // Unlike Post, an empty body counts as a failure here.
    if (response.Body.empty()) {
      FLastError = "回复内容为空";
      return -1;
    }
    targetStream += response.Body;
    return static_cast<int>(targetStream.size());
  } catch (const std::exception& e) {
    FLastError = e.what();
    return -1;
  }
}

}  // namespace vistrel
