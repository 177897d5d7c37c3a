/*
 * Runs the vistrel-marketsim program as a child process on port 0 and learns the port it chose
 * from the first line of its standard output. The options become command-line flags. The child's
 * standard output is a pipe that the parent reads for up to kStartTimeoutMs. The other methods
 * talk to the child over HTTP on that port, either through cpp-httplib clients or, for Grant,
 * through a raw socket. Stop sends SIGTERM, waits up to kStopTimeoutMs, then uses SIGKILL and sets
 * FPid to -1, so the destructor's call after an explicit Stop does nothing.
 */
#include "support/MarketSim.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <rapidjson/document.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace vistrel::test {

namespace {

// Total time, in milliseconds, for the child's first line to arrive.
constexpr int kStartTimeoutMs = 30000;
// Time, in milliseconds, that a stopping child has to exit before SIGKILL is sent.
constexpr int kStopTimeoutMs = 10000;

// Reads one line from a pipe, waiting at most the time-out in all.
std::string ReadFirstLine(int fd, int timeoutMs) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    // The remaining time is computed again before each poll, so the deadline bounds the whole line
    // and not each byte.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char c;
    // Reading one byte at a time stops exactly at the newline.
    ssize_t n = read(fd, &c, 1);
    // End of file (the child exited or its exec failed), a read error or the newline ends the
    // line; the newline is not kept.
    if (n <= 0 || c == '\n') break;
    line += c;
  }
  return line;
}

}  // namespace

TMarketSim::TMarketSim(TMarketSimOptions options) {
  std::vector<std::string> args = {VISTREL_BIN_DIR "/vistrel-marketsim",
                                   "--port",
                                   "0",
                                   "--shops",
                                   std::to_string(options.Shops),
                                   "--items",
                                   std::to_string(options.ItemsPerShop),
                                   "--seed",
                                   std::to_string(options.Seed),
                                   "--pictures",
                                   std::to_string(options.PicturesPerItem),
                                   "--desc-kb",
                                   std::to_string(options.DescKb)};
  if (options.LatencyMs > 0) {
    args.push_back("--latency-ms");
    args.push_back(std::to_string(options.LatencyMs));
  }
  args.insert(args.end(), options.ExtraArgs.begin(), options.ExtraArgs.end());
  std::vector<char*> argv;
  // The pointers point into args, which stays alive in this frame until execv. The child's copy of
  // memory after fork holds the same strings.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  // O_CLOEXEC closes both pipe ends in the child at exec, but the copy on stdout made by dup2 does
  // not carry the flag, so the child keeps its standard output.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("vistrel-marketsim: no pipe");
  // Taken before fork, so the child can tell whether the parent already died before
  // PR_SET_PDEATHSIG took effect.
  pid_t parent = getpid();
  FPid = fork();
  if (FPid < 0) {
    close(fds[0]);
    close(fds[1]);
    throw std::runtime_error("vistrel-marketsim: fork failed");
  }
  if (FPid == 0) {
    // Only async-signal-safe calls between fork and exec.
    dup2(fds[1], STDOUT_FILENO);
    prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlive a crashed test
    // A different parent means the death signal can no longer arrive, so the child exits instead
    // of running on unwatched.
    if (getppid() != parent) _exit(127);
    execv(argv[0], argv.data());
    // Reached only when execv fails. _exit leaves without running the test's atexit handlers or
    // flushing its buffers in the child.
    _exit(127);
  }
  // With the parent's write end closed, a child that exits before writing gives end of file
  // instead of a wait for the full timeout.
  close(fds[1]);
  std::string line = ReadFirstLine(fds[0], kStartTimeoutMs);
  close(fds[0]);
  size_t at = line.rfind("http://127.0.0.1:");
  if (at != std::string::npos) FPort = std::atoi(line.c_str() + at + 17);
  if (FPort <= 0) {
    // Stop runs here because a throwing constructor never reaches the destructor, and a child left
    // running would otherwise never be reaped.
    Stop();
    throw std::runtime_error("vistrel-marketsim did not start (first line: \"" + line + "\")");
  }
}

TMarketSim::~TMarketSim() { Stop(); }

int TMarketSim::Stop() {
  // The answer is -1 when there is no child, either because it was never started or because it was
  // already stopped.
  if (FPid <= 0) return -1;
  kill(FPid, SIGTERM);
  int status = 0;
  pid_t done = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopTimeoutMs);
  while ((done = waitpid(FPid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done == 0) {
    kill(FPid, SIGKILL);
    waitpid(FPid, &status, 0);
    status = -1;
  }
  FPid = -1;
  if (status == -1) return -1;
  // A normal exit answers its exit code and a death by signal answers 128 plus the signal, so a
  // SIGTERM the child did not handle gives 143. A forced SIGKILL answers -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string TMarketSim::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort); }
std::string TMarketSim::RestUrl() const { return BaseUrl() + "/router/rest"; }
std::string TMarketSim::ShopSearchUrlPattern() const {
  return BaseUrl() + "/shop/{sid}/search.htm";
}
std::string TMarketSim::DefaultAppKey() { return "21000001"; }
std::string TMarketSim::DefaultAppSecret() { return "satgbdr2x9mu6j6t3a83v5i0f2z2a3j1"; }

bool TMarketSim::Control(const std::string& json) {
  httplib::Client client("127.0.0.1", FPort);
  auto res = client.Post("/_control", json, "application/json");
  // A new client is made for each call; a failed connection or any status outside 2xx answers
  // false.
  return res && res->status >= 200 && res->status < 300;
}

std::string TMarketSim::Get(const std::string& path) {
  httplib::Client client("127.0.0.1", FPort);
  auto res = client.Get(path.c_str());
  // A failure and an empty 2xx body both answer "".
  return res && res->status >= 200 && res->status < 300 ? res->body : std::string();
}

std::string TMarketSim::Grant(const std::string& nick, const std::string& redirect,
                              const std::string& appKey) {
  // cpp-httplib's client decodes a Location header, which would spoil the signed values in it:
  // the head is read as it came.
  const std::string target =
      "/container/grant?appkey=" + httplib::detail::encode_query_param(appKey) +
      "&redirect_uri=" + httplib::detail::encode_query_param(redirect) +
      "&nick=" + httplib::detail::encode_query_param(nick);
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(FPort));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const std::string request =
        "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
      char buffer[4096];
      for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, n);
    }
  }
  if (fd >= 0) close(fd);
  const std::string head = reply.substr(0, reply.find("\r\n\r\n"));
  // Only a 302 answer counts; any other status, or no reply at all, answers "".
  if (head.rfind("HTTP/1.1 302 ", 0) != 0) return {};
  const size_t at = head.find("\r\nLocation: ");
  if (at == std::string::npos) return {};
  // 12 is the length of "\r\nLocation: ". The header name is matched case-sensitively and the
  // value is returned undecoded.
  const size_t start = at + 12;
  return head.substr(start, head.find("\r\n", start) - start);
}

std::vector<TMarketSim::Shop> TMarketSim::Catalogue() {
  std::vector<Shop> shops;
  rapidjson::Document doc;
  std::string text = Get("/_catalogue");
  doc.Parse(text.c_str(), text.size());
  // A body that does not parse, or one without a "shops" array, gives an empty list. Inside each
  // shop the members are read without type checks.
  if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("shops") || !doc["shops"].IsArray())
    return shops;
  for (const auto& s : doc["shops"].GetArray()) {
    Shop shop;
    shop.Nick = s["nick"].GetString();
    shop.Sid = s["sid"].GetString();
    for (const auto& item : s["items"].GetArray())
      shop.ItemIds.push_back(item["num_iid"].GetString());
    shops.push_back(std::move(shop));
  }
  return shops;
}

}  // namespace vistrel::test
