/*
 * Runs the HTTP server of the marketplace simulation. It owns the catalogue, keys, sessions,
 * statistics, fault rules and page renderers, and routes each request to the API endpoint, the
 * authorization pages, the web pages or the picture host. Dispatch takes a request through body
 * errors, control addresses, connection accounting, fault planning and waits; Serve then builds a
 * TReply, and Deliver encodes and sends it. Addresses beginning with /_ inspect or change the
 * running server, and ApplyControl validates a whole command object before running any action. The
 * catalogue is read under a shared lock and replaced under an exclusive one.
 */
#include "SimServer.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

#include "CatalogueEdit.h"
#include "SimRandom.h"
#include "SimText.h"

namespace vistrel::marketsim {

namespace {

// The API method of the request being served, for the request log line.
thread_local std::string tLogNote;
// The connection this thread serves has carried no marketplace request yet.
thread_local bool tFreshConnection = false;

// cpp-httplib's pool, which hands each accepted connection to one thread for its whole life;
// the thread learns that a new connection begins.
class TConnectionPool : public httplib::TaskQueue {
 public:
  explicit TConnectionPool(size_t threads) : FPool(threads) {}
  // Each task is one connection's whole life, so the flag is set before the task runs and cleared
  // after it. Dispatch clears it at the first marketplace request, so only that request counts the
  // connection.
  void enqueue(std::function<void()> fn) override {
    FPool.enqueue([fn = std::move(fn)] {
      tFreshConnection = true;
      fn();
      tFreshConnection = false;
    });
  }
  void shutdown() override { FPool.shutdown(); }

 private:
  httplib::ThreadPool FPool;
};

// API replies are UTF-8 JSON, while web pages go out in GBK to match the conversion in Page.
const char* const kJsonType = "application/json;charset=UTF-8";
const char* const kHtmlType = "text/html;charset=GBK";

// Everything after the first question mark of the raw target, still percent-encoded for ParseForm;
// empty when there is no question mark.
std::string QueryOf(const std::string& target) {
  size_t q = target.find('?');
  return q == std::string::npos ? std::string() : target.substr(q + 1);
}

// Local wall-clock time with milliseconds, for example 14:03:07.042, for the verbose request log.
std::string ClockText() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
  return buf;
}

std::string OkJson() { return "{\"ok\":true}"; }

// Backslashes are escaped before quotes; doing quotes first would double the backslash just added
// in front of each quote.
std::string ErrorJsonText(const std::string& message) {
  return "{\"ok\":false,\"error\":\"" +
         ReplaceAll(ReplaceAll(message, "\\", "\\\\"), "\"", "\\\"") + "\"}";
}

}  // namespace

// Several members take references to others built in this list, such as the catalogue for the
// pages and the endpoint. The random state is seeded from the start time, so random latencies
// differ between runs.
TSimServer::TSimServer(std::unique_ptr<TCatalogue> catalogue, TSimSettings settings)
    : FCatalogue(std::move(catalogue)),
      FSettings(std::move(settings)),
      FPages(*FCatalogue, FSettings.PageSize),
      FSessions(FSettings.SessionLifetime),
      FPublish(FSessions, FSpace),
      FAuthorize(FKeys, FSessions),
      FRest(*FCatalogue, FKeys, FStats, FPublish),
      FRandomState(MixSeed(static_cast<uint64_t>(std::time(nullptr)))),
      FEncoding(FSettings.Encoding) {
  // Keys from the catalogue are added before the keys from the settings.
  for (const auto& key : FCatalogue->Keys()) FKeys.Add(key);
  for (const auto& key : FSettings.Keys) FKeys.Add(key);
  FKeys.SetGlobalLimit(FSettings.CallLimit);
  FRest.SetTimestampCheck(FSettings.TimestampCheck);
  for (const auto& rule : FSettings.Faults) FFaults.Add(rule);

  // At least two threads are used whatever the settings say. A connection holds its thread for its
  // whole life, so with one thread a single kept-alive client would block every other client.
  int threads = std::max(FSettings.Threads, 2);
  FServer.new_task_queue = [threads] { return new TConnectionPool(threads); };
  // Headers and body go out in separate writes; without this, Nagle's algorithm and the
  // client's delayed acknowledgement cost 40 ms per reply.
  FServer.set_tcp_nodelay(true);
  // As a real picture host, which keeps a connection for many requests.
  FServer.set_keep_alive_max_count(1000);
  // An idle kept-alive connection is closed after 5 seconds.
  FServer.set_keep_alive_timeout(5);
  // kMaxRequestBody bounds the whole request body.
  FServer.set_payload_max_length(kMaxRequestBody);
  // GET requests carry no body, so they are dispatched with an empty TRequestBody.
  FServer.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    Dispatch(req, res, TRequestBody{});
  });
  // Bodies are read here, within our own bounds: cpp-httplib would refuse a form over 8 KiB
  // (an item's description is longer) and keeps no bound per multipart part.
  FServer.Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
    // When ReadRequestBody sets a status, Dispatch answers with that status and message instead of
    // routing the request.
    Dispatch(req, res, ReadRequestBody(req, reader));
  });
  // Any exception thrown while handling a request becomes a plain-text 500 reply.
  FServer.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("internal error of the stand-in", "text/plain");
      });
  if (FSettings.Verbose) {
    // Each log line shows the time, client, method, target and status, plus the API method and app
    // key noted by Dispatch. The note is cleared after each line so it does not carry over to the
    // next request on this thread.
    FServer.set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::string line = ClockText() + " " + req.remote_addr + " " + req.method + " " + req.target +
                         " -> " + std::to_string(res.status);
      if (!tLogNote.empty()) line += " " + tLogNote;
      std::fprintf(stderr, "%s\n", line.c_str());
      tLogNote.clear();
    });
  }
}

// Stopping in the destructor ends a running listen before the members it uses are destroyed.
TSimServer::~TSimServer() { Stop(); }

// Listens only on the loopback address. Port 0 lets the system pick a free port, which is kept in
// FPort and returned; a fixed port that cannot be bound gives -1.
int TSimServer::Bind() {
  if (FSettings.Port == 0) {
    FPort = FServer.bind_to_any_port("127.0.0.1");
  } else {
    FPort = FServer.bind_to_port("127.0.0.1", FSettings.Port) ? FSettings.Port : -1;
  }
  return FPort;
}

// Blocks serving requests until Stop is called; Bind must be called first.
bool TSimServer::Run() { return FServer.listen_after_bind(); }

// FStopping is set under the lock before notifying, so a Pause that is waiting or about to wait
// sees it and returns at once.
void TSimServer::Stop() {
  {
    std::lock_guard lock(FStopLock);
    FStopping = true;
  }
  FStopCv.notify_all();
  // cpp-httplib's stop() does nothing before the server runs and must not be repeated while it
  // winds down, so it is issued once, while running.
  if (FServer.is_running() && !FStopIssued.exchange(true)) FServer.stop();
}

// Waits up to ms unless Stop comes first. It returns true when the full time has passed and false
// when stopping, in which case callers return without writing a reply.
bool TSimServer::Pause(int ms) {
  std::unique_lock lock(FStopLock);
  return !FStopCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FStopping; });
}

// Each call draws from a generator seeded with the shared state and then stores that generator's
// next value, all under FStopLock. For example, RandomBetween(100, 300) yields a value from 100 to
// 300 inclusive.
int TSimServer::RandomBetween(int lo, int hi) {
  std::lock_guard lock(FStopLock);
  TSimRandom r(FRandomState);
  FRandomState = r.Next();
  return static_cast<int>(r.Range(lo, hi));
}

void TSimServer::Dispatch(const httplib::Request& req, httplib::Response& res,
                          const TRequestBody& body) {
  // A body that broke a bound or could not be read is answered first. On the API path the reply is
  // the platform's invalid-arguments error carrying the reason; elsewhere it is a control-style
  // error object.
  const std::string& path = req.path;
  if (body.Status) {
    res.status = body.Status;
    res.set_content(path == "/router/rest"
                        ? TRestApi::ErrorJson(TApiError{41, "Invalid arguments",
                                                        "isv.invalid-parameter", body.Error})
                        : ErrorJsonText(body.Error),
                    kJsonType);
    return;
  }
  // Control addresses skip statistics, connection accounting and fault rules.
  if (path.rfind("/_", 0) == 0) {
    ServeControl(req, res, body.Raw);
    return;
  }
  FStats.CountRequest(path);
  if (tFreshConnection) {
    // A connection is counted, and pays its set-up, with its first marketplace request.
    tFreshConnection = false;
    FStats.CountConnection(req.get_header_value("Host"));
    // When Stop cuts the connection delay short, no reply is written.
    if (FSettings.ConnectLatencyMs > 0 && !Pause(FSettings.ConnectLatencyMs)) return;
  }
  // A query that does not parse is treated as empty.
  TParamList query = ParseForm(QueryOf(req.target)).value_or(TParamList());
  TRequestFacts facts{path, "", "", ""};
  TParamList apiParams;
  bool apiMalformed = false;
  // For the API, facts carry the method and, for item.get and shop.get, the item id or nick, so
  // fault rules can target those calls.
  if (path == "/router/rest") {
    // System parameters may ride in the address and the rest in the form body, as on the platform.
    apiParams = query;
    if (body.Multipart) {
      apiParams.insert(apiParams.end(), body.Fields.begin(), body.Fields.end());
    } else if (req.method == "POST") {
      auto form = ParseForm(body.Raw);
      if (form)
        apiParams.insert(apiParams.end(), form->begin(), form->end());
      else
        apiMalformed = true;
    }
    auto text = [&](const char* name) {
      const std::string* v = FindParam(apiParams, name);
      return v ? *v : std::string();
    };
    facts.Method = text("method");
    facts.Item = facts.Method == "taobao.item.get" ? text("num_iid") : "";
    facts.Nick = facts.Method == "taobao.shop.get" ? text("nick") : "";
    tLogNote = facts.Method + (text("app_key").empty() ? "" : " app_key=" + text("app_key"));
  } else if (path == "/item.htm" || path == "/detail.htm") {
    // Web item pages give the fault rules the trimmed id, the same one Serve looks up.
    const std::string* id = FindParam(query, "id");
    facts.Item = id ? std::string(TrimText(*id)) : "";
  }

  // The plan comes from the fault rules for these facts, and any planned effect counts this
  // request once as faulted.
  TFaultPlan plan = FFaults.Take(facts);
  bool faulted = plan.LatencyMs || plan.Encoding || plan.EmptyBody || plan.BrokenBody ||
                 plan.Status || plan.StallMs || plan.NonJson || plan.Error || plan.InflateMb;
  if (faulted) FStats.CountFault();
  // Latency is either a fixed time or a random time between LatencyMs and LatencyMaxMs. A stall
  // also waits, capped by MaxStallMs, and either wait cut short by Stop drops the reply.
  if (plan.LatencyMs) {
    int ms =
        plan.LatencyMaxMs ? RandomBetween(*plan.LatencyMs, *plan.LatencyMaxMs) : *plan.LatencyMs;
    if (!Pause(ms)) return;
  }
  if (plan.StallMs && !Pause(std::min(*plan.StallMs, FSettings.MaxStallMs))) return;

  TReply reply;
  // Fault replies replace the real answer in this order: an error status other than 200, then a
  // 200 HTML gateway page where JSON is expected, then an empty body. Only when none applies is
  // the catalogue consulted; a planned status of 200 falls through to the real answer.
  if (plan.Status && *plan.Status != 200) {
    reply = Page(TPageReply{
        *plan.Status,
        "<html><body><h1>" + std::to_string(*plan.Status) + " Error</h1></body></html>", ""});
  } else if (plan.NonJson) {
    reply = Page(TPageReply{200,
                            "<html><head><title>502 Bad Gateway</title></head><body>"
                            "<h1>502 Bad Gateway</h1><hr/>Tengine</body></html>",
                            ""});
  } else if (plan.EmptyBody) {
    reply.ContentType = path == "/router/rest" ? kJsonType : kHtmlType;
    reply.Body = std::make_shared<std::string>();
  } else {
    // The catalogue stays held shared for the whole of Serve, so a control swap waits until this
    // reply is built.
    std::shared_lock catalogueLock(FCatalogueLock);
    reply = Serve(req, query, apiParams, body.Bytes, apiMalformed, plan);
  }
  // Deliver runs after the lock is released; the reply holds its own body.
  Deliver(req, res, reply, plan);
}

// Routes a request that has passed the fault stage. The API path accepts any method, while every
// other address answers only GET and HEAD; anything else gets the not-found page.
TSimServer::TReply TSimServer::Serve(const httplib::Request& req, const TParamList& query,
                                     const TParamList& apiParams, const TParamList& apiBytes,
                                     bool apiMalformed, const TFaultPlan& plan) {
  const std::string& path = req.path;
  if (path == "/router/rest") {
    if (apiMalformed)
      return Json(TRestApi::ErrorJson(
          TApiError{41, "Invalid arguments", "isv.invalid-parameter", "参数编码错误"}));
    // The endpoint's JSON carries the base token, which is replaced here with this server's
    // address.
    return Json(ReplaceAll(FRest.Handle(apiParams, apiBytes, plan), kBaseToken, BaseUrl()));
  }
  if (req.method != "GET" && req.method != "HEAD") return Page(FPages.NotFound("页面"));
  if (path == "/") return Page(FPages.Home());
  if (path == "/container") return AuthPage(FAuthorize.Container(query, *FCatalogue));
  if (path == "/container/grant") return AuthPage(FAuthorize.Grant(query, *FCatalogue));
  if (path == "/item.htm" || path == "/detail.htm") {
    const std::string* id = FindParam(query, "id");
    return Page(id ? FPages.Item(std::string(TrimText(*id))) : FPages.NotFound("宝贝"));
  }
  if (path.rfind("/img/", 0) == 0) return Picture(path);
  // The sid is the path segment after /shop/. For example, /shop/123/search.htm gives sidText 123
  // with rest /search.htm, and /shop/123 gives an empty rest. At most 17 digits are accepted, so
  // std::stoll cannot overflow.
  if (path.rfind("/shop/", 0) == 0) {
    size_t end = path.find('/', 6);
    std::string sidText = path.substr(6, end == std::string::npos ? end : end - 6);
    std::string rest = end == std::string::npos ? "" : path.substr(end);
    int64_t sid = 0;
    bool digits = !sidText.empty() && sidText.size() < 18 &&
                  sidText.find_first_not_of("0123456789") == std::string::npos;
    if (digits) sid = std::stoll(sidText);
    if (digits && rest == "/search.htm") {
      const std::string* page = FindParam(query, "pageNum");
      const std::string* keyword = FindParam(query, "keyword");
      // A missing pageNum means page 1, and a missing keyword lists every item.
      return Page(FPages.Search(sid, page ? *page : "1", keyword ? *keyword : ""));
    }
    // /shop/123, /shop/123/ and /shop/123/index.htm all redirect to the search page.
    if (digits && (rest.empty() || rest == "/" || rest == "/index.htm"))
      return Page(FPages.ShopIndex(sid));
  }
  return Page(FPages.NotFound("页面"));
}

// Web pages are built in UTF-8, get their base token replaced, and are converted to GBK to match
// kHtmlType; a redirect target gets the same token replacement.
TSimServer::TReply TSimServer::Page(const TPageReply& page) const {
  TReply reply;
  reply.Status = page.Status;
  reply.ContentType = kHtmlType;
  reply.Body =
      std::make_shared<std::string>(Utf8ToGbk(ReplaceAll(page.Html, kBaseToken, BaseUrl())));
  if (!page.Location.empty()) reply.Location = ReplaceAll(page.Location, kBaseToken, BaseUrl());
  return reply;
}

// Authorization pages stay UTF-8 and are passed on as built, with no token replacement.
TSimServer::TReply TSimServer::AuthPage(const TAuthPage& page) const {
  TReply reply;
  reply.Status = page.Status;
  reply.ContentType = "text/html;charset=UTF-8";
  reply.Body = std::make_shared<std::string>(page.Html);
  reply.Location = page.Location;
  return reply;
}

TSimServer::TReply TSimServer::Json(const std::string& json, int status) const {
  TReply reply;
  reply.Status = status;
  reply.ContentType = kJsonType;
  reply.Body = std::make_shared<std::string>(json);
  return reply;
}

// Pictures are produced from the catalogue's shape for the path. Text false keeps them out of
// "auto" compression in Deliver.
TSimServer::TReply TSimServer::Picture(const std::string& path) {
  auto shape = FCatalogue->FindPicture(path);
  if (!shape) return Page(FPages.NotFound("图片"));
  TReply reply;
  reply.ContentType = std::string(PictureContentType(shape->Format));
  reply.Body = FPictures.Make(*shape, path);
  reply.Text = false;
  return reply;
}

// The gzip of mib MiB of zeros is built once per size and then shared by every reply that asks for
// it. For example, 10 gives 10 << 20 = 10485760 zero bytes before compression; the lock makes sure
// each size is built only once.
std::shared_ptr<const std::string> TSimServer::Bomb(int mib) {
  std::lock_guard lock(FBombLock);
  auto& bomb = FBombs[mib];
  if (!bomb) bomb = std::make_shared<const std::string>(GzipOfZeros(size_t(mib) << 20));
  return bomb;
}

void TSimServer::Deliver(const httplib::Request& req, httplib::Response& res, const TReply& reply,
                         const TFaultPlan& plan) {
  res.status = reply.Status;
  if (!reply.Location.empty()) res.set_header("Location", reply.Location);
  // An empty body is sent as it is, with a Content-Encoding header only when a named encoding
  // resolves to something other than none.
  if (!reply.Body || reply.Body->empty()) {
    // An empty body under a named encoding still says so, as some servers do.
    if (plan.Encoding) {
      const TBodyEncoding encoding =
          ResolveEncoding(*plan.Encoding, req.get_header_value("Accept-Encoding"));
      if (encoding != TBodyEncoding::None)
        res.set_header("Content-Encoding", std::string(ContentEncodingHeader(encoding)));
    }
    res.set_content("", reply.ContentType);
    return;
  }
  TBodyEncoding chosen;
  {
    std::lock_guard lock(FEncodingLock);
    // A planned encoding wins over the server-wide one, which ApplyControl may change at any time;
    // that is why the lock is needed.
    chosen = plan.Encoding.value_or(FEncoding);
  }
  // Under "auto" only text is compressed, as web servers do; a named encoding applies to all.
  if (chosen == TBodyEncoding::Auto && !reply.Text) chosen = TBodyEncoding::None;
  // The chosen encoding is resolved against the client's Accept-Encoding header before use.
  TBodyEncoding encoding = ResolveEncoding(chosen, req.get_header_value("Accept-Encoding"));
  // A broken body needs a compressed stream to damage, so gzip is forced when no encoding would
  // otherwise apply.
  if (plan.BrokenBody && encoding == TBodyEncoding::None) encoding = TBodyEncoding::Gzip;
  std::shared_ptr<const std::string> body = reply.Body;
  // An inflation plan sends the cached gzip of zeros in place of the reply, labelled gzip whatever
  // the client accepts.
  if (plan.InflateMb) {
    body = Bomb(*plan.InflateMb);
    res.set_header("Content-Encoding", "gzip");
  } else if (encoding != TBodyEncoding::None) {
    auto packed = std::make_shared<std::string>(EncodeBody(*body, encoding));
    if (plan.BrokenBody) BreakCompressedBody(*packed, encoding);
    res.set_header("Content-Encoding", std::string(ContentEncodingHeader(encoding)));
    body = packed;
  }
  // A content provider keeps cpp-httplib from compressing the body a second time.
  res.set_content_provider(body->size(), reply.ContentType,
                           [body](size_t offset, size_t length, httplib::DataSink& sink) {
                             sink.write(body->data() + offset, length);
                             return true;
                           });
}

// Answers the control addresses: the catalogue summary, the statistics, the published items,
// stored space files and the POST command endpoint. Anything else gets a 404 JSON error.
void TSimServer::ServeControl(const httplib::Request& req, httplib::Response& res,
                              const std::string& body) {
  auto json = [&res](int status, const std::string& text) {
    res.status = status;
    res.set_content(text, "application/json;charset=UTF-8");
  };
  if (req.path == "/_catalogue" && req.method == "GET") {
    std::string summary;
    {
      std::shared_lock catalogueLock(FCatalogueLock);
      summary = FCatalogue->SummaryJson();
    }
    // The base address and the search address pattern are inserted right after the summary's
    // opening brace.
    summary.insert(1, "\"base_url\":\"" + BaseUrl() + "\",\"search_url\":\"" + BaseUrl() +
                          "/shop/{sid}/search.htm\",");
    return json(200, summary);
  }
  if (req.path == "/_stats" && req.method == "GET") return json(200, FStats.Json());
  if (req.path == "/_published" && req.method == "GET") {
    // The optional shop query parameter narrows the published list.
    const TParamList query = ParseForm(QueryOf(req.target)).value_or(TParamList());
    const std::string* shop = FindParam(query, "shop");
    return json(200, FSpace.PublishedJson(shop ? *shop : "", BaseUrl()));
  }
  if (req.path.rfind("/_space/", 0) == 0 && req.method == "GET") {
    std::string type;
    auto bytes = FSpace.FindFile(req.path, &type);
    if (!bytes) return json(404, ErrorJsonText("no picture at " + req.path));
    res.status = 200;
    res.set_content(*bytes, type);
    return;
  }
  if (req.path == "/_control" && req.method == "POST") {
    std::string error = ApplyControl(body);
    return error.empty() ? json(200, OkJson()) : json(400, ErrorJsonText(error));
  }
  json(404, ErrorJsonText("unknown control address " + req.method + " " + req.path));
}

// Every command is checked before any is carried out, so a bad request changes nothing.
std::string TSimServer::ApplyControl(const std::string& body) {
  // A body that is not JSON, or not an object, is refused before any command is looked at.
  rapidjson::Document doc;
  doc.Parse(body.c_str(), body.size());
  if (doc.HasParseError())
    return std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError());
  if (!doc.IsObject()) return "the control request must be a JSON object";
  std::vector<std::function<void()>> actions;
  std::string error;
  // Each fault rule is parsed now but only added when its action runs; on failure, ParseRule
  // leaves its message in error.
  auto addRule = [&](const rapidjson::Value& v) {
    auto rule = TFaultSet::ParseRule(v, &error);
    if (!rule) return false;
    actions.push_back([this, r = *rule] { FFaults.Add(r); });
    return true;
  };
  // Catalogue commands edit a copy in the order given; it replaces the catalogue only when
  // every command and the whole result check out.
  std::unique_ptr<rapidjson::Document> edited;
  // Commands are taken in the object's member order. The first bad one returns its message while
  // no action has run yet, so nothing changes.
  for (const auto& m : doc.GetObject()) {
    std::string name = m.name.GetString();
    const auto& v = m.value;
    if (IsCatalogueEdit(name)) {
      // The copy is taken once, under the shared lock, at the first catalogue command; later
      // catalogue commands edit the same copy.
      if (!edited) {
        edited = std::make_unique<rapidjson::Document>();
        std::shared_lock catalogueLock(FCatalogueLock);
        edited->CopyFrom(FCatalogue->Document(), edited->GetAllocator());
      }
      if (!EditCatalogue(*edited, name, v, &error)) return error;
    } else if (name == "reset_stats" || name == "clear_faults") {
      if (!v.IsBool()) return "\"" + name + "\" must be true or false";
      if (!v.GetBool()) continue;
      if (name == "reset_stats")
        actions.push_back([this] { FStats.Reset(); });
      else
        actions.push_back([this] { FFaults.Clear(); });
    } else if (name == "fault") {
      if (!addRule(v)) return error;
    } else if (name == "faults") {
      if (!v.IsArray()) return "\"faults\" must be an array";
      for (const auto& f : v.GetArray())
        if (!addRule(f)) return error;
    } else if (name == "call_limit") {
      // -1 means no limit; any value below -1 is refused.
      if (!v.IsInt64() || v.GetInt64() < -1)
        return "\"call_limit\" must be a whole number, -1 for none";
      actions.push_back([this, n = v.GetInt64()] { FKeys.SetGlobalLimit(n); });
    } else if (name == "key_limits") {
      if (!v.IsObject()) return "\"key_limits\" must be an object of app key to limit";
      for (const auto& k : v.GetObject()) {
        std::string key = k.name.GetString();
        // Limits apply only to keys that already exist, so a key added by add_keys in the same
        // request is not known yet at this point.
        if (!FKeys.Find(key)) return "unknown app key " + key;
        if (!k.value.IsInt64() || k.value.GetInt64() < -1)
          return "the limit of " + key + " must be a whole number";
        actions.push_back([this, key, n = k.value.GetInt64()] { FKeys.SetKeyLimit(key, n); });
      }
    } else if (name == "add_keys") {
      if (!v.IsArray()) return "\"add_keys\" must be an array";
      for (const auto& k : v.GetArray()) {
        // A new key without call_limit gets -1, meaning no limit.
        TKeyInfo key{MemberText(k, "app_key"), MemberText(k, "app_secret"), -1};
        if (key.AppKey.empty() || key.AppSecret.empty())
          return "every key needs \"app_key\" and \"app_secret\"";
        auto limit = k.FindMember("call_limit");
        if (limit != k.MemberEnd()) {
          if (!limit->value.IsInt64() || limit->value.GetInt64() < -1)
            return "\"call_limit\" must be a whole number";
          key.CallLimit = limit->value.GetInt64();
        }
        actions.push_back([this, key] { FKeys.Add(key); });
      }
    } else if (name == "expire_sessions") {
      // A non-empty nick expires that shop's sessions, true expires every session and false does
      // nothing; an empty string is refused.
      if (v.IsString() && v.GetStringLength() > 0) {
        actions.push_back([this, nick = std::string(v.GetString())] { FSessions.Expire(nick); });
      } else if (v.IsBool()) {
        if (v.GetBool()) actions.push_back([this] { FSessions.Expire(); });
      } else {
        return "\"expire_sessions\" must be true (every session) or a shop's nick";
      }
    } else if (name == "timestamp_check") {
      if (!v.IsBool()) return "\"timestamp_check\" must be true or false";
      actions.push_back([this, on = v.GetBool()] { FRest.SetTimestampCheck(on); });
    } else if (name == "encoding") {
      auto e = v.IsString() ? BodyEncodingOfName(v.GetString()) : std::nullopt;
      if (!e) return "\"encoding\" must be auto, none, gzip, GZIP, deflate or deflate-raw";
      actions.push_back([this, enc = *e] {
        std::lock_guard lock(FEncodingLock);
        FEncoding = enc;
      });
    } else {
      return "unknown control command \"" + name + "\"";
    }
  }
  // The edited document must be adopted into a full catalogue before any action runs, so a result
  // that fails its check leaves everything as it was.
  if (edited) {
    auto next = std::make_shared<TCatalogue>();
    if (!next->Adopt(std::move(*edited), &error)) return "the changed catalogue: " + error;
    // The swap takes the exclusive lock, so it waits for requests holding the shared lock. Because
    // it is appended last, it runs after every other action.
    actions.push_back([this, next] {
      std::unique_lock catalogueLock(FCatalogueLock);
      FCatalogue->Swap(*next);
    });
  }
  // Actions run in the order the commands came, with the catalogue swap last.
  for (auto& action : actions) action();
  return {};
}

}  // namespace vistrel::marketsim
