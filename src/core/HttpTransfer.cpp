#include "core/HttpTransfer.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "core/CommonFuncs.h"
#include "core/Inflate.h"
#include "core/MainThread.h"

namespace vistrel {
namespace {

using Clock = std::chrono::steady_clock;

struct TTransferState {
  std::string Raw;
  std::string ContentEncoding;
  std::string ContentType;
  Clock::time_point LastActivity = Clock::now();
  long ReadTimeoutMs = 5000;
  size_t MaxBodyBytes = 0;
  bool TimedOut = false;
  bool TooLarge = false;
  bool OnMainThread = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* st = static_cast<TTransferState*>(user);
  if (size * count > st->MaxBodyBytes - std::min(st->Raw.size(), st->MaxBodyBytes)) {
    st->TooLarge = true;
    return 0;  // ends the transfer
  }
  st->Raw.append(data, size * count);
  st->LastActivity = Clock::now();
  return size * count;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* st = static_cast<TTransferState*>(user);
  std::string line(data, size * count);
  st->LastActivity = Clock::now();
  if (line.rfind("HTTP/", 0) == 0) {
    // A new reply (after a redirect or a 100 Continue): forget the previous one's headers.
    st->ContentEncoding.clear();
    st->ContentType.clear();
    return size * count;
  }
  size_t colon = line.find(':');
  if (colon == std::string::npos) return size * count;
  std::string name = TrimStr(line.substr(0, colon));
  std::string value = TrimStr(line.substr(colon + 1));
  if (strcasecmp(name.c_str(), "Content-Encoding") == 0) st->ContentEncoding = value;
  if (strcasecmp(name.c_str(), "Content-Type") == 0) st->ContentType = value;
  return size * count;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* st = static_cast<TTransferState*>(user);
  if (st->OnMainThread) MainThread().Idle();
  auto idle =
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - st->LastActivity);
  if (idle.count() > st->ReadTimeoutMs) {
    st->TimedOut = true;
    return 1;  // abort the transfer
  }
  return 0;
}

std::string TooLargeText(size_t limit) {
  return "reply larger than " + std::to_string(limit / TReplyLimits::kMiB) + " MiB";
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

const std::vector<std::string>& MarketplaceRequestHeaders() {
  static const std::vector<std::string> headers = {
      "Accept-Language: zh-cn",
      "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR "
      "2.0.50727)",
      "Accept-Encoding: gzip,deflate",
      "Connection: Keep-Alive",
      "Cache-Control: no-cache",
  };
  return headers;
}

THttpTransfer::THttpTransfer() {
  GlobalInit();
  FCurl = curl_easy_init();
}

THttpTransfer::~THttpTransfer() {
  if (FCurl) curl_easy_cleanup(static_cast<CURL*>(FCurl));
}

bool THttpTransfer::Perform(const THttpRequest& request, THttpResponse& response) {
  response = THttpResponse{};
  CURL* curl = static_cast<CURL*>(FCurl);
  if (!curl) {
    response.Error = "no HTTP client";
    return false;
  }
  try {
    curl_easy_reset(curl);
    TTransferState st;
    st.ReadTimeoutMs = request.ReadTimeoutMs;
    st.MaxBodyBytes = request.MaxBodyBytes;
    st.OnMainThread = MainThread().IsMainThread();

    curl_slist* headers = nullptr;
    for (const auto& h : request.Headers) headers = curl_slist_append(headers, h.c_str());

    curl_easy_setopt(curl, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &st);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &st);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &st);
    if (request.Post) {
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.Body.c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.Body.size()));
    } else {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.Status);
    response.ContentEncoding = st.ContentEncoding;
    response.ContentType = st.ContentType;
    if (rc != CURLE_OK) {
      response.Error = st.TimedOut   ? std::string("read time-out")
                       : st.TooLarge ? TooLargeText(request.MaxBodyBytes)
                                     : std::string(curl_easy_strerror(rc));
      return false;
    }
    if (response.Status >= 400) {
      response.Error = "HTTP status " + std::to_string(response.Status);
      return false;
    }
    switch (DecodeContent(st.ContentEncoding, st.Raw, response.Body, request.MaxBodyBytes)) {
      case TDecodeResult::Ok:
        break;
      case TDecodeResult::Broken:
        response.Body.clear();
        response.Error = "broken " + st.ContentEncoding + " body";
        return false;
      case TDecodeResult::TooLarge:
        response.Body.clear();
        response.Error = "inflated " + TooLargeText(request.MaxBodyBytes);
        return false;
    }
    return true;
  } catch (const std::exception& e) {
    response.Error = e.what();
    return false;
  }
}

}  // namespace vistrel
