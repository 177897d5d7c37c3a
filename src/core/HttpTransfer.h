#pragma once
#include <string>
#include <vector>

namespace vistrel {

struct THttpRequest {
  std::string Url;
  bool Post = false;
  std::string Body;                  // POST body, sent as it is
  std::vector<std::string> Headers;  // "Name: value" lines
  long ReadTimeoutMs = 5000;         // longest wait for the next bytes (connecting included)
};

struct THttpResponse {
  long Status = 0;
  std::string Body;             // decoded by Content-Encoding
  std::string ContentEncoding;  // of the final reply after redirects
  std::string ContentType;
  std::string Error;  // why Perform failed
};

// The request headers of a browser of the marketplace's time, which every client of ours
// sends: the marketplace's pages and replies differ for other clients.
const std::vector<std::string>& MarketplaceRequestHeaders();

// One HTTP client over libcurl: HTTP/1.1, redirects followed (http and https only), no proxy
// whatever the environment says, and the body inflated here by the reply's Content-Encoding
// rather than by curl. Blocking; on the main thread it keeps the MainThread dispatcher's idle
// hook running while it waits. One object per thread; the connection is kept alive between
// calls.
class THttpTransfer {
 public:
  THttpTransfer();
  ~THttpTransfer();
  THttpTransfer(const THttpTransfer&) = delete;
  THttpTransfer& operator=(const THttpTransfer&) = delete;

  // False on any failure: no connection, time-out, HTTP status 400 or above, a broken
  // compressed body. Never throws.
  bool Perform(const THttpRequest& request, THttpResponse& response);

 private:
  void* FCurl = nullptr;
};

}  // namespace vistrel
