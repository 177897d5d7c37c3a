#pragma once
#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>

namespace vistrel::test {

// An HTTP server of a test's own on a free loopback port, serving on a thread of its own from
// Start() to its end. It keeps the last request that reached one of its routes as it arrived.
//
//   TCaptureServer server;
//   server.Get("/page", [](const httplib::Request&, httplib::Response& res) { ... });
//   server.Start();
//   ... fetch server.Url("/page") ...
//   EXPECT_EQ(server.Header("Accept-Language"), "zh-cn");
class TCaptureServer {
 public:
  TCaptureServer() = default;
  ~TCaptureServer();
  TCaptureServer(const TCaptureServer&) = delete;
  TCaptureServer& operator=(const TCaptureServer&) = delete;

  // Routes; added before Start().
  void Get(const std::string& pattern, httplib::Server::Handler handler);
  void Post(const std::string& pattern, httplib::Server::Handler handler);
  // Binds a free port on 127.0.0.1 and serves; returns once requests are answered.
  void Start();

  int Port() const { return FPort; }
  std::string Url(const std::string& path) const;

  // The last request: a header's value ("" when it was not sent), the body and the path.
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  std::string Body() const;
  std::string Path() const;

 private:
  httplib::Server::Handler Capturing(httplib::Server::Handler handler);

  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
  mutable std::mutex FLock;
  httplib::Headers FHeaders;
  std::string FBody, FPath;
};

}  // namespace vistrel::test
