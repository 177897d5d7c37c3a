/*
 * Gives a test its own HTTP server built on cpp-httplib, which serves on a thread of its own. Each
 * route's handler is wrapped by Capturing, which copies the request's headers, body and path under
 * FLock before the test's handler runs. The accessors can then be called from the test thread
 * while the server thread writes. Routes are added before Start, and the destructor stops and
 * joins the thread only when Start launched one.
 */
#include "support/CaptureServer.h"

#include <chrono>
#include <stdexcept>

namespace vistrel::test {

TCaptureServer::~TCaptureServer() {
  // Without Start there is no thread to join and the server is not listening.
  if (!FThread.joinable()) return;
  FServer.stop();
  FThread.join();
}

void TCaptureServer::Get(const std::string& pattern, httplib::Server::Handler handler) {
  FServer.Get(pattern, Capturing(std::move(handler)));
}

void TCaptureServer::Post(const std::string& pattern, httplib::Server::Handler handler) {
  FServer.Post(pattern, Capturing(std::move(handler)));
}

httplib::Server::Handler TCaptureServer::Capturing(httplib::Server::Handler handler) {
  return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    {
      // Each request overwrites the record, so only the last one that reached a route is kept.
      std::lock_guard lock(FLock);
      FHeaders = req.headers;
      FBody = req.body;
      FPath = req.path;
    }
    handler(req, res);
  };
}

void TCaptureServer::Start() {
  // Connections outlive a test's requests (the library's default closes them after 5), so
  // their reuse can be counted.
  FServer.set_keep_alive_max_count(1000);
  // bind_to_any_port answers the bound port, or a value below 1 when binding failed.
  FPort = FServer.bind_to_any_port("127.0.0.1");
  if (FPort <= 0) throw std::runtime_error("the capture server found no free port");
  // is_running becomes true once listening begins, so the wait that follows lets Start return only
  // when requests can be answered.
  FThread = std::thread([this] { FServer.listen_after_bind(); });
  while (!FServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::string TCaptureServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(FPort) + path;
}

std::string TCaptureServer::Header(const std::string& name) const {
  std::lock_guard lock(FLock);
  auto it = FHeaders.find(name);
  return it == FHeaders.end() ? std::string() : it->second;
}

bool TCaptureServer::HasHeader(const std::string& name) const {
  std::lock_guard lock(FLock);
  return FHeaders.find(name) != FHeaders.end();
}

std::string TCaptureServer::Body() const {
  std::lock_guard lock(FLock);
  return FBody;
}

std::string TCaptureServer::Path() const {
  std::lock_guard lock(FLock);
  return FPath;
}

}  // namespace vistrel::test
