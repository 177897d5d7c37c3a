#pragma once
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "AuthorizePages.h"
#include "BodyCodec.h"
#include "Catalogue.h"
#include "Faults.h"
#include "PictureSpace.h"
#include "Pictures.h"
#include "PublishApi.h"
#include "RequestBody.h"
#include "RestApi.h"
#include "SimPages.h"
#include "ShopSessions.h"
#include "SimStats.h"

namespace vistrel::marketsim {

struct TSimSettings {
  int Port = 8765;
  int Threads = 64;
  int PageSize = 20;
  bool Verbose = false;
  bool TimestampCheck = true;
  int64_t CallLimit = -1;  // calls each key may make; -1: no limit
  TBodyEncoding Encoding = TBodyEncoding::Auto;
  int MaxStallMs = 30000;    // no request is held longer than this
  int ConnectLatencyMs = 0;  // delay of the first request of each new connection
  int64_t SessionLifetime = 86400;  // seconds a session of the authorization page lasts
  std::vector<TKeyInfo> Keys;
  std::vector<TFaultRule> Faults;
};

// The HTTP side of the stand-in: routes, faults, control endpoints. Listens on 127.0.0.1 only.
class TSimServer {
 public:
  TSimServer(std::unique_ptr<TCatalogue> catalogue, TSimSettings settings);
  ~TSimServer();

  // Binds the port (0: a free one); answers the port or -1.
  int Bind();
  // Serves until Stop(); false when serving failed.
  bool Run();
  // From any thread: ends Run() and wakes held requests. Before Run() has started listening
  // it only wakes them; call it again once running.
  void Stop();
  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort); }

 private:
  struct TReply {
    int Status = 200;
    std::string ContentType;
    std::shared_ptr<const std::string> Body;
    std::string Location;
    bool Text = true;  // text is compressed under "auto", pictures are not
  };

  void Dispatch(const httplib::Request& req, httplib::Response& res, const TRequestBody& body);
  TReply Serve(const httplib::Request& req, const TParamList& query, const TParamList& apiParams,
               const TParamList& apiBytes, bool apiMalformed, const TFaultPlan& plan);
  TReply AuthPage(const TAuthPage& page) const;
  TReply Page(const TPageReply& page) const;
  TReply Picture(const std::string& path);
  TReply Json(const std::string& json, int status = 200) const;
  // The cached gzip body of an "inflate_mb" fault.
  std::shared_ptr<const std::string> Bomb(int mib);
  void Deliver(const httplib::Request& req, httplib::Response& res, const TReply& reply,
               const TFaultPlan& plan);
  void ServeControl(const httplib::Request& req, httplib::Response& res, const std::string& body);
  std::string ApplyControl(const std::string& body);
  // Sleeps unless the server stops first; false when it is stopping.
  bool Pause(int ms);
  int RandomBetween(int lo, int hi);

  std::unique_ptr<TCatalogue> FCatalogue;
  // Held shared while a request reads the catalogue, alone while a control command swaps it.
  mutable std::shared_mutex FCatalogueLock;
  TSimSettings FSettings;
  TKeyRing FKeys;
  TSimStats FStats;
  TFaultSet FFaults;
  TPictureFactory FPictures;
  TSimPages FPages;
  TShopSessions FSessions;
  TPictureSpace FSpace;
  TPublishApi FPublish;
  TAuthorizePages FAuthorize;
  TRestApi FRest;
  httplib::Server FServer;
  int FPort = 0;

  std::mutex FStopLock;
  std::condition_variable FStopCv;
  bool FStopping = false;
  std::atomic<bool> FStopIssued{false};
  uint64_t FRandomState;
  std::mutex FEncodingLock;
  std::mutex FBombLock;
  std::map<int, std::shared_ptr<const std::string>> FBombs;
  TBodyEncoding FEncoding;
};

}  // namespace vistrel::marketsim
