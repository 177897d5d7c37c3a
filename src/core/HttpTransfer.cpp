/*
 * Runs HTTP requests over one libcurl multi handle. Requests wait as TEntry objects in FWaiting,
 * each tagged with a group. BeginWaiting moves them in queue order into TSlots, whose easy handles
 * are kept for reuse, and Pump drives the transfers, finding each finished handle's slot through
 * CURLOPT_PRIVATE. Finish fills the response and parks the entry in FEnded until Run for that
 * group calls its Done. Perform and PerformAll build on Queue and Run, each with a fresh group.
 */
#include "core/HttpTransfer.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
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

// The data the libcurl callbacks write into; it lives inside a TSlot, and Begin resets it before
// each request.
struct TTransferState {
  curl_off_t Sent = 0;  // bytes of the request body sent so far
  std::string Raw;
  std::string ContentEncoding;
  std::string ContentType;
  // Headers, body bytes and upload progress all move this on; Pump compares it against
  // ReadTimeoutMs.
  Clock::time_point LastActivity = Clock::now();
  size_t MaxBodyBytes = 0;
  // OnBody sets this when it refuses bytes, so Finish can tell the size bound apart from other
  // curl errors.
  bool TooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* st = static_cast<TTransferState*>(user);
  // The room left is computed without unsigned underflow: with a 16 MiB bound and 16 MiB minus 10
  // bytes already held, a 16-byte chunk exceeds the 10 left and is refused.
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
  // Lines without a colon, such as the blank line that ends the headers, are skipped.
  size_t colon = line.find(':');
  if (colon == std::string::npos) return size * count;
  std::string name = TrimStr(line.substr(0, colon));
  std::string value = TrimStr(line.substr(colon + 1));
  if (strcasecmp(name.c_str(), "Content-Encoding") == 0) st->ContentEncoding = value;
  if (strcasecmp(name.c_str(), "Content-Type") == 0) st->ContentType = value;
  // Room for the whole body at once, within its bound.
  if (strcasecmp(name.c_str(), "Content-Length") == 0)
    st->Raw.reserve(std::min<size_t>(std::strtoull(value.c_str(), nullptr, 10), st->MaxBodyBytes));
  return size * count;
}

// A long upload is activity too: the read time-out counts from the last bytes either way.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
  auto* st = static_cast<TTransferState*>(user);
  // Only a change in bytes sent counts, because libcurl also calls this while nothing moves;
  // returning 0 lets the transfer go on.
  if (ulnow != st->Sent) {
    st->Sent = ulnow;
    st->LastActivity = Clock::now();
  }
  return 0;
}

// The multipart body of the request's parts; none when libcurl cannot build it.
curl_mime* MakeMime(CURL* curl, const std::vector<THttpPart>& parts) {
  curl_mime* mime = curl_mime_init(curl);
  if (!mime) return nullptr;
  // A part with a file name also gets a content type. Any failing call frees the whole mime, so no
  // half-built body is returned.
  for (const auto& p : parts) {
    curl_mimepart* part = curl_mime_addpart(mime);
    bool ok = part && curl_mime_name(part, p.Name.c_str()) == CURLE_OK &&
              curl_mime_data(part, p.Data.data(), p.Data.size()) == CURLE_OK;
    if (ok && !p.FileName.empty())
      ok = curl_mime_filename(part, p.FileName.c_str()) == CURLE_OK &&
           curl_mime_type(part, p.ContentType.empty() ? "application/octet-stream"
                                                      : p.ContentType.c_str()) == CURLE_OK;
    if (!ok) {
      curl_mime_free(mime);
      return nullptr;
    }
  }
  return mime;
}

void GlobalInit() {
  static std::once_flag once;
  // curl_global_init must run once per process before any handle; call_once keeps that true for
  // clients on several threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct THttpTransfer::TEntry {
  // Group decides which Run delivers Done. Response first collects a Start hook's error and then
  // the reply, and Ok is what Done receives.
  int Group = kQueued;
  THttpRequest Request;
  TStartFunc Start;
  TDoneFunc Done;
  THttpResponse Response;
  bool Ok = false;
};

struct THttpTransfer::TSlot {
  // A slot is free when Entry is empty. Curl is kept for the next request, while Headers and Mime
  // belong to the current one and Release frees them.
  CURL* Curl = nullptr;
  curl_slist* Headers = nullptr;
  curl_mime* Mime = nullptr;
  TTransferState State;
  std::unique_ptr<TEntry> Entry;  // the request under way, or none

  ~TSlot() {
    curl_slist_free_all(Headers);
    curl_mime_free(Mime);
    if (Curl) curl_easy_cleanup(Curl);
  }
};

const std::vector<std::string>& MarketplaceRequestHeaders() {
  // Built once on first use. Begin sends only request.Headers, so callers add these lines there
  // themselves.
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
  // If curl_multi_init fails, FMulti stays null and Begin then fails every request with
  // NoClientText.
  if (multi) curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, kKeptConnections);
  FMulti = multi;
}

THttpTransfer::~THttpTransfer() {
  CURLM* multi = static_cast<CURLM*>(FMulti);
  // Handles still under way leave the multi before FSlots.clear() runs each slot's destructor, and
  // the multi is cleaned up last.
  for (auto& slot : FSlots)
    if (slot->Entry && multi) curl_multi_remove_handle(multi, slot->Curl);
  FSlots.clear();
  if (multi) curl_multi_cleanup(multi);
}

bool THttpTransfer::Perform(const THttpRequest& request, THttpResponse& response) {
  std::vector<THttpResponse> responses;
  bool ok = false;
  try {
    THooks hooks;
    // ok stays false unless Done reports success; an exception thrown on the way becomes the
    // response's Error instead.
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
  // Responses are sized up front so the lambdas can write responses[i] by index. They capture
  // locals by reference, which works because before PerformAll returns, Run has either ended every
  // entry of this fresh group or dropped them.
  responses.assign(requests.size(), THttpResponse{});
  std::vector<bool> ended(requests.size(), false);
  const int group = NewGroup();
  for (size_t i = 0; i < requests.size(); ++i) {
    TStartFunc start;
    if (hooks.Start)
      start = [&, i](THttpResponse& response) {
        if (hooks.Start(i)) return true;
        // A Start hook that refuses may leave its reason in responses[i].Error. It is moved into
        // the entry's response, and Begin keeps it as the failure text.
        response.Error = std::move(responses[i].Error);  // the hook may have said why
        return false;
      };
    Queue(
        group, requests[i],
        [&, i](THttpResponse& response, bool ok) {
          responses[i] = std::move(response);
          ended[i] = true;
          if (hooks.Done) hooks.Done(i, ok);
        },
        std::move(start));
  }
  const bool done = Run(group, atOnce, {}, hooks.Stopped);
  for (size_t i = 0; i < requests.size(); ++i)
    if (!ended[i]) responses[i].Error = StoppedText();
  return done;
}

void THttpTransfer::Queue(int group, THttpRequest request, TDoneFunc done, TStartFunc start,
                          bool first) {
  auto entry = std::make_unique<TEntry>();
  entry->Group = group;
  entry->Request = std::move(request);
  entry->Done = std::move(done);
  entry->Start = std::move(start);
  // With first, the entry goes ahead of every waiting entry. Because BeginWaiting takes the
  // group's first match, it starts next within its group.
  if (first) {
    FWaiting.push_front(std::move(entry));
  } else {
    FWaiting.push_back(std::move(entry));
  }
}

int THttpTransfer::Busy(int group) const {
  int busy = 0;
  for (const auto& slot : FSlots) busy += slot->Entry && slot->Entry->Group == group;
  return busy;
}

size_t THttpTransfer::Pending(int group) const {
  auto of = [group](const auto& e) { return e->Group == group; };
  // Ended entries count until their Done runs, so Pending reaches 0 only after Run has delivered
  // every one of them.
  return static_cast<size_t>(Busy(group)) + std::count_if(FWaiting.begin(), FWaiting.end(), of) +
         std::count_if(FEnded.begin(), FEnded.end(), of);
}

void THttpTransfer::Release(TSlot& slot) {
  curl_multi_remove_handle(static_cast<CURLM*>(FMulti), slot.Curl);
  curl_slist_free_all(slot.Headers);
  slot.Headers = nullptr;
  curl_mime_free(slot.Mime);
  slot.Mime = nullptr;
  slot.State.Raw.clear();
  // The body buffer's memory is given back, since a slot kept for reuse could otherwise go on
  // holding up to MaxBodyBytes. Entry is left for the caller to move or reset.
  slot.State.Raw.shrink_to_fit();
}

void THttpTransfer::Drop(int group) {
  auto of = [group](const auto& e) { return e->Group == group; };
  std::erase_if(FWaiting, of);
  std::erase_if(FEnded, of);
  for (auto& slot : FSlots) {
    if (!slot->Entry || slot->Entry->Group != group) continue;
    Release(*slot);
    slot->Entry.reset();
  }
}

void THttpTransfer::Begin(std::unique_ptr<TEntry> entry) {
  CURLM* multi = static_cast<CURLM*>(FMulti);
  // Failures go to FEnded instead of straight to Done, so Done runs only inside Run, for its own
  // group, one at a time.
  auto fail = [&](const std::string& error) {
    // A Start hook may have said why.
    if (entry->Response.Error.empty()) entry->Response.Error = error;
    entry->Ok = false;
    FEnded.push_back(std::move(entry));
  };
  if (!multi) return fail(NoClientText());
  // The Start hook runs before a slot is claimed, so a refused request takes no handle.
  if (entry->Start && !entry->Start(entry->Response)) return fail("没有开始");
  TSlot* slot = nullptr;
  for (auto& s : FSlots)
    if (!s->Entry) {
      slot = s.get();
      break;
    }
  // With no free slot, a new easy handle joins FSlots. Slots are removed only by the destructor,
  // so this pointer stays valid as CURLOPT_PRIVATE.
  if (!slot) {
    auto made = std::make_unique<TSlot>();
    made->Curl = curl_easy_init();
    if (!made->Curl) return fail(NoClientText());
    FSlots.push_back(std::move(made));
    slot = FSlots.back().get();
  }
  const THttpRequest& request = entry->Request;
  CURL* curl = slot->Curl;
  // The reset clears the previous request's options, and the state is zeroed so no body or headers
  // carry over.
  curl_easy_reset(curl);
  slot->State = TTransferState{};
  slot->State.MaxBodyBytes = request.MaxBodyBytes;
  for (const auto& h : request.Headers) slot->Headers = curl_slist_append(slot->Headers, h.c_str());
  // A multipart body goes at once: without this libcurl waits for a "100 Continue" on bigger
  // bodies, which not every server sends.
  if (request.Post && !request.Parts.empty())
    slot->Headers = curl_slist_append(slot->Headers, "Expect:");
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
  // Pump reads this pointer back from each finished handle to find its slot.
  curl_easy_setopt(curl, CURLOPT_PRIVATE, slot);
  if (request.Post && !request.Parts.empty()) {
    slot->Mime = MakeMime(curl, request.Parts);
    if (!slot->Mime) {
      curl_slist_free_all(slot->Headers);
      slot->Headers = nullptr;
      return fail(NoClientText());
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, slot->Mime);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &slot->State);
  } else if (request.Post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // libcurl uses this buffer in place during the transfer. It stays valid because the entry
    // holding request.Body is owned by slot->Entry until Finish.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.Body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.Body.size()));
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  // When the multi refuses the handle, the slot's lists are freed and Entry stays empty, so the
  // slot stays free for the next request.
  if (curl_multi_add_handle(multi, curl) != CURLM_OK) {
    curl_slist_free_all(slot->Headers);
    slot->Headers = nullptr;
    curl_mime_free(slot->Mime);
    slot->Mime = nullptr;
    return fail(NoClientText());
  }
  slot->Entry = std::move(entry);
}

void THttpTransfer::Finish(TSlot& slot, int rc, bool timedOut) {
  THttpResponse& response = slot.Entry->Response;
  long connects = 0;
  curl_easy_getinfo(slot.Curl, CURLINFO_NUM_CONNECTS, &connects);
  FNewConnections += connects;
  curl_easy_getinfo(slot.Curl, CURLINFO_RESPONSE_CODE, &response.Status);
  response.ContentEncoding = slot.State.ContentEncoding;
  response.ContentType = slot.State.ContentType;
  const size_t limit = slot.State.MaxBodyBytes;
  bool ok = false;
  // The first match decides the error: the idle time-out, then a curl failure (a refused oversized
  // body among them), then HTTP status 400 or above. Only after all three does the body get
  // inflated.
  if (timedOut) {
    response.Error = ReadTimeoutText(slot.Entry->Request.ReadTimeoutMs);
  } else if (rc != CURLE_OK) {
    response.Error = slot.State.TooLarge ? TooLargeText(limit, false) : CurlErrorText(rc);
  } else if (response.Status >= 400) {
    response.Error = HttpStatusText(response.Status);
  } else {
    switch (DecodeContent(slot.State.ContentEncoding, std::move(slot.State.Raw), response.Body,
                          limit)) {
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
  slot.Entry->Ok = ok;
  Release(slot);
  // After Release the slot is free again, and the entry waits in FEnded for its group's Run to
  // call Done.
  FEnded.push_back(std::move(slot.Entry));
}

int THttpTransfer::BeginWaiting(int group, int atOnce, const std::function<bool()>& stopped) {
  auto of = [group](const auto& e) { return e->Group == group; };
  int busy = Busy(group);
  // Busy is recounted after each Begin because a failed start takes no slot. The group's first
  // waiting entry is taken each time, so order within a group is kept.
  while (busy < atOnce && !(stopped && stopped())) {
    auto it = std::find_if(FWaiting.begin(), FWaiting.end(), of);
    if (it == FWaiting.end()) break;
    std::unique_ptr<TEntry> entry = std::move(*it);
    FWaiting.erase(it);
    Begin(std::move(entry));
    busy = Busy(group);
  }
  return busy;
}

bool THttpTransfer::Pump(int group) {
  CURLM* multi = static_cast<CURLM*>(FMulti);
  int running = 0;
  curl_multi_perform(multi, &running);
  int left = 0;
  bool ended = false;
  // Transfers of every group are finished here and their entries wait in FEnded, but only an end
  // in `group` is reported.
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    TSlot* slot = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &slot);
    const CURLcode rc = msg->data.result;
    if (slot && slot->Entry) {
      ended = ended || slot->Entry->Group == group;
      Finish(*slot, rc, false);
    }
  }
  // The read time-out counts from the last bytes received (or the start).
  const auto now = Clock::now();
  for (auto& slot : FSlots) {
    if (!slot->Entry) continue;
    auto idle =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - slot->State.LastActivity);
    // This runs after curl_multi_perform, so bytes just received count. With ReadTimeoutMs 5000, a
    // transfer idle for 5001 ms ends as timed out.
    if (idle.count() > slot->Entry->Request.ReadTimeoutMs) {
      ended = ended || slot->Entry->Group == group;
      Finish(*slot, CURLE_OPERATION_TIMEDOUT, true);
    }
  }
  return ended;
}

void THttpTransfer::Launch(int group, int atOnce) {
  try {
    // Only a Start hook can throw here; if one does, the group is dropped so no half-started
    // transfers stay in the multi.
    BeginWaiting(group, std::max(atOnce, 1), {});
    Pump(group);
  } catch (...) {
    Drop(group);
    throw;
  }
}

bool THttpTransfer::Run(int group, int atOnce, const std::function<bool()>& until,
                        const std::function<bool()>& stopped) {
  CURLM* multi = static_cast<CURLM*>(FMulti);
  const bool onMain = MainThread().IsMainThread();
  atOnce = std::max(atOnce, 1);
  auto of = [group](const auto& e) { return e->Group == group; };
  try {
    for (;;) {
      if (until && until()) return true;
      // Requests that have ended get their Done first, one at a time: a hook may queue more.
      for (auto it = std::find_if(FEnded.begin(), FEnded.end(), of); it != FEnded.end();
           it = std::find_if(FEnded.begin(), FEnded.end(), of)) {
        std::unique_ptr<TEntry> entry = std::move(*it);
        FEnded.erase(it);
        if (entry->Done) entry->Done(entry->Response, entry->Ok);
        if (until && until()) return true;
      }
      const int busy = BeginWaiting(group, atOnce, stopped);
      if (stopped && stopped()) {
        Drop(group);
        return false;
      }
      if (std::any_of(FEnded.begin(), FEnded.end(), of)) continue;  // a start that failed
      if (busy == 0) return true;  // nothing waits either
      const bool ended = Pump(group);
      const bool canBegin = busy < atOnce && std::any_of(FWaiting.begin(), FWaiting.end(), of);
      // Wait only when nothing ended and nothing can start: up to 20 ms on the main thread, so its
      // idle hook keeps running, else up to 100 ms.
      if (!ended && !canBegin) curl_multi_poll(multi, nullptr, 0, onMain ? 20 : 100, nullptr);
      if (onMain) MainThread().Idle();
    }
  } catch (...) {
    // A hook's exception leaves the group dropped and then reaches the caller.
    Drop(group);
    throw;
  }
}

}  // namespace vistrel
