#include "core/HttpTransfer.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "core/CommonFuncs.h"
#include "core/HttpTransferText.h"
#include "core/Inflate.h"
#include "core/MainThread.h"

namespace vistrel {
namespace {

using Clock = std::chrono::steady_clock;

// Connections kept open per client: room for every transfer at once and a few hosts.
constexpr long kKeptConnections = 32;

struct TTransferState {
  std::string Raw;
  std::string ContentEncoding;
  std::string ContentType;
  Clock::time_point LastActivity = Clock::now();
  size_t MaxBodyBytes = 0;
  bool TooLarge = false;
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

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct THttpTransfer::TSlot {
  CURL* Curl = nullptr;
  curl_slist* Headers = nullptr;
  TTransferState State;
  long ReadTimeoutMs = 5000;
  size_t Index = 0;
  bool Busy = false;

  ~TSlot() {
    curl_slist_free_all(Headers);
    if (Curl) curl_easy_cleanup(Curl);
  }
};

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
  CURLM* multi = curl_multi_init();
  if (multi) curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kKeptConnections);
  FMulti = multi;
}

THttpTransfer::~THttpTransfer() {
  CURLM* multi = static_cast<CURLM*>(FMulti);
  for (auto& slot : FSlots)
    if (slot->Busy && multi) curl_multi_remove_handle(multi, slot->Curl);
  FSlots.clear();
  if (multi) curl_multi_cleanup(multi);
}

bool THttpTransfer::Perform(const THttpRequest& request, THttpResponse& response) {
  std::vector<THttpResponse> responses;
  bool ok = false;
  try {
    THooks hooks;
    hooks.Done = [&ok](size_t, bool done) { ok = done; };
    PerformAll({request}, responses, 1, hooks);
    response = std::move(responses.at(0));
  } catch (const std::exception& e) {
    response = THttpResponse{};
    response.Error = e.what();
    return false;
  }
  return ok;
}

bool THttpTransfer::PerformAll(const std::vector<THttpRequest>& requests,
                               std::vector<THttpResponse>& responses, int atOnce,
                               const THooks& hooks) {
  responses.assign(requests.size(), THttpResponse{});
  CURLM* multi = static_cast<CURLM*>(FMulti);
  const bool onMain = MainThread().IsMainThread();
  atOnce = std::max(atOnce, 1);
  size_t next = 0;
  int active = 0;

  auto fail = [&](size_t i, const std::string& error) {
    if (responses[i].Error.empty()) responses[i].Error = error;  // a Start hook may have said why
    if (hooks.Done) hooks.Done(i, false);
  };
  auto release = [&](TSlot& slot) {
    curl_multi_remove_handle(multi, slot.Curl);
    curl_slist_free_all(slot.Headers);
    slot.Headers = nullptr;
    slot.State.Raw.clear();
    slot.State.Raw.shrink_to_fit();
    slot.Busy = false;
    --active;
  };
  auto abandonAll = [&] {
    for (auto& slot : FSlots) {
      if (!slot->Busy) continue;
      responses[slot->Index].Error = StoppedText();
      release(*slot);
    }
  };
  auto freeSlot = [&]() -> TSlot* {
    for (auto& slot : FSlots)
      if (!slot->Busy) return slot.get();
    auto slot = std::make_unique<TSlot>();
    slot->Curl = curl_easy_init();
    if (!slot->Curl) return nullptr;
    FSlots.push_back(std::move(slot));
    return FSlots.back().get();
  };
  auto begin = [&](size_t i) {
    const THttpRequest& request = requests[i];
    if (!multi) return fail(i, NoClientText());
    if (hooks.Start && !hooks.Start(i)) return fail(i, "没有开始");
    TSlot* slot = freeSlot();
    if (!slot) return fail(i, NoClientText());
    CURL* curl = slot->Curl;
    curl_easy_reset(curl);
    slot->State = TTransferState{};
    slot->State.MaxBodyBytes = request.MaxBodyBytes;
    slot->ReadTimeoutMs = request.ReadTimeoutMs;
    slot->Index = i;
    for (const auto& h : request.Headers)
      slot->Headers = curl_slist_append(slot->Headers, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, request.Url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, slot->Headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &slot->State);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &slot->State);
    curl_easy_setopt(curl, CURLOPT_PRIVATE, slot);
    if (request.Post) {
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.Body.c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.Body.size()));
    } else {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
      curl_slist_free_all(slot->Headers);
      slot->Headers = nullptr;
      return fail(i, NoClientText());
    }
    slot->Busy = true;
    ++active;
  };
  auto finish = [&](TSlot& slot, CURLcode rc, bool timedOut) {
    const size_t i = slot.Index;
    THttpResponse& response = responses[i];
    long connects = 0;
    curl_easy_getinfo(slot.Curl, CURLINFO_NUM_CONNECTS, &connects);
    FNewConnections += connects;
    curl_easy_getinfo(slot.Curl, CURLINFO_RESPONSE_CODE, &response.Status);
    response.ContentEncoding = slot.State.ContentEncoding;
    response.ContentType = slot.State.ContentType;
    const size_t limit = slot.State.MaxBodyBytes;
    bool ok = false;
    if (timedOut) {
      response.Error = ReadTimeoutText(slot.ReadTimeoutMs);
    } else if (rc != CURLE_OK) {
      response.Error = slot.State.TooLarge ? TooLargeText(limit, false) : CurlErrorText(rc);
    } else if (response.Status >= 400) {
      response.Error = HttpStatusText(response.Status);
    } else {
      switch (DecodeContent(slot.State.ContentEncoding, slot.State.Raw, response.Body, limit)) {
        case TDecodeResult::Ok:
          ok = true;
          break;
        case TDecodeResult::Broken:
          response.Body.clear();
          response.Error = BrokenBodyText(slot.State.ContentEncoding);
          break;
        case TDecodeResult::TooLarge:
          response.Body.clear();
          response.Error = TooLargeText(limit, true);
          break;
      }
    }
    release(slot);
    if (hooks.Done) hooks.Done(i, ok);
  };

  bool stopped = false;
  try {
    for (;;) {
      while (active < atOnce && next < requests.size()) {
        if (hooks.Stopped && hooks.Stopped()) break;
        begin(next++);
      }
      if (hooks.Stopped && hooks.Stopped()) {
        stopped = true;
        abandonAll();
        break;
      }
      if (active == 0) break;
      int running = 0;
      curl_multi_perform(multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        TSlot* slot = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &slot);
        const CURLcode rc = msg->data.result;
        if (slot && slot->Busy) finish(*slot, rc, false);
      }
      // The read time-out counts from the last bytes received (or the start).
      const auto now = Clock::now();
      for (auto& slot : FSlots) {
        if (!slot->Busy) continue;
        auto idle =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - slot->State.LastActivity);
        if (idle.count() > slot->ReadTimeoutMs) finish(*slot, CURLE_OPERATION_TIMEDOUT, true);
      }
      if (active > 0 && (active >= atOnce || next >= requests.size()))
        curl_multi_poll(multi, nullptr, 0, onMain ? 20 : 100, nullptr);
      if (onMain) MainThread().Idle();
    }
  } catch (...) {
    abandonAll();
    throw;
  }
  for (size_t i = next; i < requests.size(); ++i) responses[i].Error = StoppedText();
  return !stopped;
}

}  // namespace vistrel
