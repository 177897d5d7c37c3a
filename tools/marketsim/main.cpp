// vistrel-marketsim: a local stand-in of the marketplace for tests, benchmarks and the demo.
#include <pthread.h>
#include <signal.h>
#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "CatalogueGen.h"
#include "SimServer.h"

using namespace vistrel::marketsim;

namespace {

// Appended to the --help output by app.footer below.
const char* const kFooter = R"(
Default app key: 21000001   app secret: sandbox7d5cf3a2b9e14c6f8a0e2d4b6
  (in every generated catalogue; added to a loaded catalogue that names no key at all)

Addresses (BASE is the first line printed, http://127.0.0.1:PORT):
  POST BASE/router/rest                        taobao.item.get, taobao.shop.get (format=json,
                                               v=2.0, sign_method=md5, signed; timestamp in
                                               Beijing time, at most 10 minutes off); with a
                                               "session": taobao.user.seller.get,
                                               taobao.picture.upload, taobao.item.add,
                                               taobao.item.img.upload,
                                               taobao.item.propimg.upload (form or
                                               multipart/form-data; the byte parameters img
                                               and image are parts outside the signature)
  GET  BASE/container?appkey=K&redirect_uri=U  the authorization page: pick a catalogue shop;
                                               its grant redirects to U with top_appkey,
                                               top_parameters, top_session, top_sign
  GET  BASE/_published[?shop=NICK]             items and pictures published into the shops
  GET  BASE/_space/<user id>/<id>.<ext>        a published picture
  GET  BASE/shop/{sid}/search.htm?pageNum=N&keyword=K   a shop's search pages (GBK; K in GBK)
  GET  BASE/item.htm?id=N, BASE/detail.htm?id=N          item pages (GBK)
  GET  BASE/img/<host>/<path>                  pictures; <host> is where the marketplace keeps
                                               them (img0N.taobaocdn.com for its own pictures)
  GET  BASE/_catalogue                         shops, sids, nicks, item ids and titles (JSON)
  GET  BASE/_stats                             requests per path and method; new connections
                                               (in all and per Host header, each counted at
                                               its first request outside /_*); per app key:
                                               requests, calls, errors by code (JSON)
  POST BASE/_control                           a JSON object of commands, all checked first:
       {"reset_stats":true}  {"clear_faults":true}  {"fault":RULE}  {"faults":[RULE,...]}
       {"call_limit":N}  {"key_limits":{"KEY":N}}  {"add_keys":[{"app_key","app_secret",
       "call_limit"}]}  {"timestamp_check":false}  {"encoding":"gzip"}
       {"add_items":{"shop":NICK,"items":[ITEM | {"copy_of":NUM_IID,"num_iid":NEW,...}]}}
       {"change_items":[{"num_iid":N,"price":"9.90","num":5,"title":"..."}]}  (any members)
       {"remove_items":[NUM_IID,...]}  (item.get then answers error 15, isv.item-not-exist,
       and the shop's search pages no longer list it)
       {"expire_sessions":true}  {"expire_sessions":NICK}  (every session, or one shop's)

A fault RULE (for --fault and /_control) is a JSON object. Where it applies (all given must
hold): "path" (prefix of the request path), "item" (num_iid of taobao.item.get or id of an
item page), "method" (API method), "nick" (nick of taobao.shop.get), "times" (that many
requests, then the rule goes; default for ever), "rate" (0 to 1: that share of the matching
requests, drawn at random from a fixed seed). What it does: "latency_ms" (with
"latency_max_ms": random in between), "encoding" (auto|none|gzip|GZIP|deflate|deflate-raw),
"empty_body":true, "broken_body":true (compressed, with an invalid first block), "status"
(404, 500, ...), "stall_ms" (hold the request, at most --max-stall-ms), "non_json":true (an
HTML error page instead of the reply), "error_code" with "error_msg", "sub_code", "sub_msg"
(an error_response once the call has passed every check), "inflate_mb" (the body becomes a
gzip stream that inflates to that many MiB of zero bytes). Example:
  --fault '{"path":"/router/rest","item":"12345","error_code":15,"times":1}'
Requests answered with a status, empty or non-JSON body are not served and not counted as
API calls. Under "auto" text is compressed as the client's Accept-Encoding allows; pictures
only under a named encoding.

Generated catalogues depend on --seed, --shops, --items, --pictures, --prop-pictures,
--desc-pictures, --desc-kb and --large-every only. Each item has --pictures main pictures,
--prop-pictures property pictures (one per colour; default (pictures+1)/2) and a description
with --desc-pictures pictures of its own (default --pictures; endings cycle .jpg, .jpeg,
.png (PNG), .gif (GIF), a short address without ending), the shop's banner twice with image
maps, a contact button, two seller-service pictures with query strings and a link to the
next item with its thumbnail inside. With --pictures 0 the description holds no picture.
Items 0, N, 2N... of a shop (N = --large-every) have a first description picture, a JPEG,
over 2 MiB. Search pages list --page-size items; every third item of a page is only inside
an escaped textarea; a page past the last repeats the last page.)";

// "K:S:5" gives key K, secret S and limit 5. "K:S" keeps the default CallLimit of TKeyInfo. An
// empty key or secret, or a limit stoll cannot read, raises a ValidationError, which main reports
// through app.exit.
TKeyInfo ParseKey(const std::string& text) {
  TKeyInfo key;
  size_t a = text.find(':');
  if (a == std::string::npos || a == 0)
    throw CLI::ValidationError("--key", "use KEY:SECRET[:LIMIT]");
  key.AppKey = text.substr(0, a);
  size_t b = text.find(':', a + 1);
  // The secret runs from after the first colon up to the second one, or to the end when there is
  // no second colon.
  key.AppSecret = text.substr(a + 1, b == std::string::npos ? b : b - a - 1);
  if (key.AppSecret.empty()) throw CLI::ValidationError("--key", "the secret is empty");
  if (b != std::string::npos) {
    try {
      key.CallLimit = std::stoll(text.substr(b + 1));
    } catch (...) {
      throw CLI::ValidationError("--key", "the limit must be a number");
    }
  }
  return key;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "vistrel-marketsim: a local stand-in of the Taobao marketplace (Open Platform REST "
      "endpoint, shop search pages, item pages, pictures) for tests, benchmarks and the demo. "
      "It listens on 127.0.0.1 only and prints its address on its first line.",
      "vistrel-marketsim"};
  app.footer(kFooter);
  // A wider first column keeps the long option names on one line in --help.
  app.get_formatter()->column_width(34);

  TSimSettings settings;
  TGenOptions gen;
  std::string catalogueFile, dumpFile, encoding = "auto";
  std::vector<std::string> keys, faults;
  // -1 for the maximum means the option was not given; the checks below depend on that.
  int latencyMs = 0, latencyMaxMs = -1;
  app.add_option("--port", settings.Port, "port to listen on; 0 picks a free one")
      ->check(CLI::Range(0, 65535))
      ->capture_default_str();
  app.add_option("--catalogue", catalogueFile,
                 "load the catalogue from this JSON file instead of generating it")
      ->check(CLI::ExistingFile);
  app.add_option("--dump-catalogue", dumpFile,
                 "write the catalogue as JSON to this file (- for standard output) and stop");
  app.add_option("--seed", gen.Seed, "seed of the generated catalogue")->capture_default_str();
  app.add_option("--shops", gen.Shops, "shops to generate")
      ->check(CLI::Range(0, 100000))
      ->capture_default_str();
  app.add_option("--items", gen.ItemsPerShop, "items per shop")
      ->check(CLI::Range(0, 1000000))
      ->capture_default_str();
  app.add_option("--pictures", gen.Pictures, "main pictures per item")
      ->check(CLI::Range(0, 50))
      ->capture_default_str();
  app.add_option("--prop-pictures", gen.PropPictures,
                 "property pictures per item; -1: (pictures+1)/2")
      ->check(CLI::Range(-1, 8))
      ->capture_default_str();
  app.add_option("--desc-pictures", gen.DescPictures,
                 "own description pictures per item; -1: as --pictures")
      ->check(CLI::Range(-1, 50))
      ->capture_default_str();
  app.add_option("--desc-kb", gen.DescKb, "approximate description size in KiB")
      ->check(CLI::Range(0, 1024))
      ->capture_default_str();
  app.add_option("--large-every", gen.LargeEvery,
                 "every Nth item has a description JPEG over 2 MiB; 0: none")
      ->check(CLI::Range(0, 1000000))
      ->capture_default_str();
  app.add_option("--page-size", settings.PageSize, "items on one search page")
      ->check(CLI::Range(1, 1000))
      ->capture_default_str();
  app.add_option("--key", keys, "another app key, KEY:SECRET or KEY:SECRET:LIMIT (repeatable)");
  app.add_option("--call-limit", settings.CallLimit,
                 "API calls each key may make before code 7 (a key's own limit wins); -1: none")
      ->check(CLI::Range(int64_t{-1}, int64_t{1} << 40))
      ->capture_default_str();
  bool noTimestampCheck = false;
  app.add_flag("--no-timestamp-check", noTimestampCheck,
               "accept any well-formed timestamp (for fixed test vectors)");
  app.add_option("--latency-ms", latencyMs, "delay of every request")->check(CLI::Range(0, 600000));
  app.add_option("--latency-max-ms", latencyMaxMs, "with --latency-ms: a random delay up to this")
      ->check(CLI::Range(0, 600000));
  app.add_option("--connect-latency-ms", settings.ConnectLatencyMs,
                 "more delay of the first request of each new connection (its set-up)")
      ->check(CLI::Range(0, 600000));
  app.add_option("--encoding", encoding,
                 "Content-Encoding of replies: auto, none, gzip, GZIP, deflate, deflate-raw")
      ->check(CLI::IsMember({"auto", "none", "gzip", "GZIP", "deflate", "deflate-raw"}))
      ->capture_default_str();
  app.add_option("--fault", faults, "a fault rule as JSON (repeatable; see below)");
  app.add_option("--max-stall-ms", settings.MaxStallMs, "the longest any request is held")
      ->check(CLI::Range(0, 3600000))
      ->capture_default_str();
  app.add_option("--session-lifetime", settings.SessionLifetime,
                 "seconds a session of the authorization page lasts")
      ->check(CLI::Range(int64_t{1}, int64_t{10} * 365 * 86400))
      ->capture_default_str();
  app.add_option("--threads", settings.Threads, "server threads (each open connection holds one)")
      ->check(CLI::Range(2, 1024))
      ->capture_default_str();
  app.add_flag("--verbose", settings.Verbose, "log one line per request on standard error");
  // On --help or a parse error this macro prints the message and returns from main.
  CLI11_PARSE(app, argc, argv);

  settings.TimestampCheck = !noTimestampCheck;
  // The IsMember check has already limited the name to the listed encodings before it is looked up
  // here.
  settings.Encoding = *BodyEncodingOfName(encoding);
  // A key option that cannot be parsed exits through CLI11, with the same message and exit code as
  // other usage errors.
  try {
    for (const auto& k : keys) settings.Keys.push_back(ParseKey(k));
  } catch (const CLI::Error& e) {
    return app.exit(e);
  }
  // Checked only when a maximum was given. For example, --latency-ms 200 --latency-max-ms 100
  // exits with status 2.
  if (latencyMaxMs >= 0 && latencyMaxMs < latencyMs) {
    std::cerr << "vistrel-marketsim: --latency-max-ms must not be less than --latency-ms\n";
    return 2;
  }
  // The global latency becomes a fault rule with no conditions, so it matches every request. It is
  // added before the --fault rules. With only --latency-max-ms 300, the delay is drawn from 0 to
  // 300.
  if (latencyMs > 0 || latencyMaxMs > 0) {
    TFaultRule rule;
    rule.Plan.LatencyMs = latencyMs;
    if (latencyMaxMs >= 0) rule.Plan.LatencyMaxMs = latencyMaxMs;
    settings.Faults.push_back(rule);
  }
  // Each --fault text is parsed on its own; the first bad one stops the program with the parser's
  // error.
  for (const auto& text : faults) {
    std::string error;
    auto rule = TFaultSet::ParseRuleText(text, &error);
    if (!rule) {
      std::cerr << "vistrel-marketsim: --fault " << text << ": " << error << "\n";
      return 2;
    }
    settings.Faults.push_back(*rule);
  }

  auto catalogue = std::make_unique<TCatalogue>();
  std::string error;
  // A generated catalogue goes through Adopt, and a file goes through LoadFile; both report their
  // failure in error.
  bool loaded = catalogueFile.empty() ? catalogue->Adopt(GenerateCatalogue(gen), &error)
                                      : catalogue->LoadFile(catalogueFile, &error);
  if (!loaded) {
    std::cerr << "vistrel-marketsim: " << error << "\n";
    return 1;
  }
  // The default key is added only when neither the catalogue nor any --key option names a key.
  if (catalogue->Keys().empty() && settings.Keys.empty())
    settings.Keys.push_back(TKeyInfo{kDefaultAppKey, kDefaultAppSecret, -1});

  // Dumping writes the catalogue and ends the program before anything is bound or served.
  if (!dumpFile.empty()) {
    if (dumpFile == "-") return catalogue->DumpTo(std::cout) ? 0 : 1;
    std::ofstream out(dumpFile, std::ios::binary);
    bool written = out && catalogue->DumpTo(out);
    out.close();
    // The stream is checked after close so that a failure while flushing also counts as a failed
    // write.
    if (!written || !out) {
      std::cerr << "vistrel-marketsim: cannot write " << dumpFile << "\n";
      return 1;
    }
    return 0;
  }

  // Signals are taken by one thread with sigwait; every other thread inherits the mask.
  sigset_t stopSignals;
  // The mask is set before the server and the signal thread exist, so every thread created later
  // inherits it, and SIGTERM and SIGINT reach only sigwait.
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
  // Writing to a socket the client has closed would otherwise end the process with SIGPIPE;
  // ignored, the write just fails.
  signal(SIGPIPE, SIG_IGN);

  TSimServer server(std::move(catalogue), settings);
  // Bound before the address is printed, so with --port 0 BaseUrl already holds the port that was
  // picked.
  if (server.Bind() < 0) {
    std::cerr << "vistrel-marketsim: cannot listen on 127.0.0.1:" << settings.Port << "\n";
    return 1;
  }
  // endl flushes, so a parent process reading the first line of output gets the address right
  // away.
  std::cout << "vistrel-marketsim listening on " << server.BaseUrl() << std::endl;

  // Set once Run has returned, so the signal thread stops repeating Stop.
  std::atomic<bool> served{false};
  // stopSignals is captured by value, so the thread waits on the same set that main blocked.
  std::thread signalThread([&server, &served, stopSignals] {
    int signalNumber = 0;
    sigwait(&stopSignals, &signalNumber);
    // A signal may come before the server has started listening, when a stop has no effect
    // yet: repeat it until serving has ended.
    while (!served) {
      server.Stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // Blocks until Stop ends serving, or until serving fails.
  bool ok = server.Run();
  served = true;
  // Repeated here so that anything Run left behind is woken, whichever thread stopped the server.
  server.Stop();
  // SIGTERM is blocked in that thread, so it stays pending until sigwait takes it. Without this,
  // join would wait forever when no signal came.
  pthread_kill(signalThread.native_handle(), SIGTERM);  // wakes sigwait when no signal came
  signalThread.join();
  if (settings.Verbose) std::cerr << "vistrel-marketsim: stopped\n";
  // Exit status 1 when serving failed, 0 after a normal stop.
  return ok ? 0 : 1;
}
