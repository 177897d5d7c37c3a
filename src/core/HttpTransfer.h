#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

// The largest reply body of each kind of request, counted as it arrives and again as it
// inflates, so that a reply that never ends, or a small compressed body that inflates to
// gigabytes, fails its own request instead of filling the memory. Pictures get the most room.
struct TReplyLimits {
  static constexpr size_t kMiB = 1024 * 1024;
  static constexpr size_t kApi = 32 * kMiB;      // one API reply (an item with its description)
  static constexpr size_t kPage = 16 * kMiB;     // one web page
  static constexpr size_t kPicture = 64 * kMiB;  // one picture
};

// One part of a multipart/form-data body: a text field, or bytes sent as a file.
struct THttpPart {
  std::string Name;
  std::string Data;
  std::string FileName;     // set for bytes: the part then carries a file name and a type
  std::string ContentType;  // of bytes; empty: application/octet-stream
};

struct THttpRequest {
  std::string Url;
  bool Post = false;
  std::string Body;                  // POST body, sent as it is
  std::vector<THttpPart> Parts;      // when set, the POST body is multipart/form-data of these
  std::vector<std::string> Headers;  // "Name: value" lines
  long ReadTimeoutMs = 5000;         // longest wait for the next bytes (connecting included)
  size_t MaxBodyBytes = TReplyLimits::kPage;  // raw and inflated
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
// hook running while it waits. One object per thread. Its connections stay open between calls
// and are shared by every request it runs, one at a time or several at once.
class THttpTransfer {
 public:
  THttpTransfer();
  ~THttpTransfer();
  THttpTransfer(const THttpTransfer&) = delete;
  THttpTransfer& operator=(const THttpTransfer&) = delete;

  // False on any failure: no connection, time-out, HTTP status 400 or above, a broken
  // compressed body, a body (raw or inflated) over the request's bound. An empty body is no
  // failure, whatever its Content-Encoding says. Never throws.
  bool Perform(const THttpRequest& request, THttpResponse& response);

  // What PerformAll asks of its caller while it runs. Each may be empty.
  struct THooks {
    // Just before request i begins; false: it is not sent and fails (with the response's
    // Error, when the hook set one).
    std::function<bool(size_t i)> Start;
    // Request i has ended; its response is filled and `ok` is what Perform would answer.
    std::function<void(size_t i, bool ok)> Done;
    // Asked between waits; true abandons the requests under way and begins no other.
    std::function<bool()> Stopped;
  };
  // Runs the requests, at most `atOnce` at a time, begun in list order; `responses` gets one
  // entry per request. False when it was stopped (requests not ended keep the error
  // "stopped"). Never throws out of its own code; a hook's exception passes through after the
  // transfers under way are abandoned.
  bool PerformAll(const std::vector<THttpRequest>& requests, std::vector<THttpResponse>& responses,
                  int atOnce, const THooks& hooks = {});

  // --- Requests queued to run while their owner does other work ------------------------------
  // Perform and PerformAll run queued requests of a group of their own, so they may be called
  // between two Runs, and from a Done hook, without disturbing the queue.

  // Just before a queued request begins; false: it is not sent and ends failed (with the
  // response's Error when the hook set one).
  using TStartFunc = std::function<bool(THttpResponse& response)>;
  // A queued request has ended; `ok` is what Perform would answer.
  using TDoneFunc = std::function<void(THttpResponse& response, bool ok)>;
  // The queue's own group, run by Run(kQueued).
  static constexpr int kQueued = 0;
  // A group no other request belongs to.
  int NewGroup() { return ++FLastGroup; }
  // Adds a request of `group` to the queue: behind those waiting, or before them with `first`.
  void Queue(int group, THttpRequest request, TDoneFunc done, TStartFunc start = {},
             bool first = false);
  // Runs the queued requests of `group`, at most `atOnce` of them under way, begun in queue
  // order, until `until` answers true (asked as each ends and between waits) or none is left.
  // Their hooks run on this thread, inside Run; a request ended while another group ran gets
  // its Done here. When `stopped` answers true (asked between waits) the group's requests are
  // dropped and Run answers false. A hook's exception drops them too and passes through.
  bool Run(int group, int atOnce, const std::function<bool()>& until = {},
           const std::function<bool()>& stopped = {});
  // Begins waiting requests of `group` while fewer than `atOnce` are under way and sends what
  // it can, then returns: they go on while the owner does other work. No hook runs but Start.
  void Launch(int group, int atOnce);
  // Drops the requests of `group`, waiting, under way or ended: their Done never runs.
  void Drop(int group);
  // Requests of `group` waiting, under way or ended without their Done yet.
  size_t Pending(int group) const;

  // Connections this client has opened so far.
  long NewConnections() const { return FNewConnections; }

 private:
  struct TSlot;
  struct TEntry;
  void Begin(std::unique_ptr<TEntry> entry);
  int BeginWaiting(int group, int atOnce, const std::function<bool()>& stopped);
  // Drives the transfers under way; true when one of `group` has ended.
  bool Pump(int group);
  void Finish(TSlot& slot, int rc, bool timedOut);
  void Release(TSlot& slot);
  int Busy(int group) const;

  void* FMulti = nullptr;
  std::vector<std::unique_ptr<TSlot>> FSlots;  // easy handles kept for the next requests
  std::deque<std::unique_ptr<TEntry>> FWaiting;
  std::deque<std::unique_ptr<TEntry>> FEnded;  // their Done has not run yet
  long FNewConnections = 0;
  int FLastGroup = kQueued;
};

}  // namespace vistrel
