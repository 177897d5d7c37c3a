#pragma once
#include <memory>
#include <string>

#include "api/ParamList.h"
#include "core/HttpTransfer.h"

namespace vistrel {

// The HTTP client of the API calls and of picture downloads: the browser-like headers the
// platform expects, a 5000 ms read time-out, compressed replies asked for and inflated here.
// One object per thread.
class THttpBas {
 public:
  static constexpr long kReadTimeoutMs = 5000;

  THttpBas() = default;
  virtual ~THttpBas() = default;
  THttpBas(const THttpBas&) = delete;
  THttpBas& operator=(const THttpBas&) = delete;

  // Posts the list as a form to the API address and appends the inflated reply body to
  // `replyStream`. Answers the stream's size (0 for an empty reply), -1 on any failure.
  int PostData(const TParamList& sParams, std::string& replyStream);
  // As PostData, as a multipart/form-data body: the list's lines as text fields, then the byte
  // parameters as file parts (which the platform leaves out of the signature).
  int PostMultipart(const TParamList& sParams, const std::vector<THttpPart>& byteParts,
                    std::string& replyStream);
  // Fetches `url` and appends the inflated body to `targetStream`. Answers the stream's size,
  // -1 when the body is empty or on any failure.
  int GetFile(const std::string& url, std::string& targetStream);

  // Sends this client's requests over the connections of `other` from now on, so that both
  // reuse them (one connection cache for a worker's clients). Both must stay on one thread.
  void ShareConnections(THttpBas& other) { FTransfer = other.FTransfer; }

  // The connections this client shares; its queued requests run in their Run.
  THttpTransfer& Transfer() { return *FTransfer; }

  // Why the last call failed, for messages.
  const std::string& LastError() const { return FLastError; }

  // The production address when the installation sets one, else the sandbox's. Read at
  // every post.
  static std::string ApiUrl();
  // The form body: lines in list order, name and value encoded apart, joined by "&".
  static std::string FormBody(const TParamList& sParams);
  // A-Z a-z 0-9 * - . _ stay, a space becomes "+", any other byte "%XX" (upper case).
  static std::string FormEncode(const std::string& text);

 protected:
  // The client's headers and read time-out, added to a request.
  static void Prepare(THttpRequest& request);
  // The request PostData sends for the list.
  static THttpRequest PostRequest(const TParamList& sParams);
  // The request PostMultipart sends.
  static THttpRequest MultipartRequest(const TParamList& sParams,
                                       const std::vector<THttpPart>& byteParts);
  void SetLastError(std::string error) { FLastError = std::move(error); }

 private:
  bool Perform(THttpRequest& request, THttpResponse& response);
  int Post(THttpRequest request, std::string& replyStream);

  std::shared_ptr<THttpTransfer> FTransfer = std::make_shared<THttpTransfer>();
  std::string FLastError;
};

}  // namespace vistrel
