#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace vistrel::test {

struct TMarketSimOptions {
  int Shops = 1;
  int ItemsPerShop = 3;
  unsigned Seed = 1;
  // Main pictures. Each item also has (PicturesPerItem + 1) / 2 property pictures and a
  // description with PicturesPerItem pictures of its own, the shop's banner twice, a contact
  // button, two service pictures and a thumbnail of another item; with 0 no picture at all.
  // Items 0, 10, 20... of a shop carry one description JPEG over 2 MiB (--large-every).
  int PicturesPerItem = 3;
  int DescKb = 4;  // approximate description size
  int LatencyMs = 0;
  std::vector<std::string> ExtraArgs{};  // more command-line flags
};

// Runs vistrel-marketsim on a free loopback port for the life of the object.
class TMarketSim {
 public:
  // Starts the binary on --port 0 and waits for its first line; throws std::runtime_error when
  // it does not come up.
  explicit TMarketSim(TMarketSimOptions options = {});
  ~TMarketSim();  // SIGTERM and wait
  TMarketSim(const TMarketSim&) = delete;
  TMarketSim& operator=(const TMarketSim&) = delete;

  int Port() const { return FPort; }
  std::string BaseUrl() const;               // "http://127.0.0.1:PORT"
  std::string RestUrl() const;               // BaseUrl() + "/router/rest"
  std::string ShopSearchUrlPattern() const;  // with "{sid}", for vistrel.conf's ShopSearchUrl
  static std::string DefaultAppKey();
  static std::string DefaultAppSecret();
  bool Control(const std::string& json);     // POST /_control; true on 2xx
  std::string Get(const std::string& path);  // GET from the stand-in ("" on failure)

  struct Shop {
    std::string Nick;
    std::string Sid;
    std::vector<std::string> ItemIds;
  };
  // The catalogue as the stand-in reports it (GET /_catalogue).
  std::vector<Shop> Catalogue();

  // The authorization page's grant for one of the stand-in's shops, as the platform answers it:
  // the Location of its redirect to `redirect`, read as sent (not followed); "" when it did not
  // redirect.
  std::string Grant(const std::string& nick,
                    const std::string& redirect = "http://127.0.0.1/vistrel/authorized",
                    const std::string& appKey = DefaultAppKey());

  // SIGTERM, wait, and the exit status (0 after a clean stop); -1 when it was gone already.
  int Stop();

 private:
  pid_t FPid = -1;
  int FPort = 0;
};

}  // namespace vistrel::test
