// A small HTTP(S) server on 127.0.0.1 and a port of the system's choosing, for the tests of the HTTP client:
// routes are added by each test, every request is recorded, and handlers can be held at a gate.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace net_test {

// Holds handlers until the test opens it. A closed gate still lets go after a long safety delay, so that a
// failing test cannot hang the run.
class Gate {
 public:
  void wait();
  void open();
  // Blocks the test until `count` handlers are held (true) or `timeout` has passed (false). The main loop
  // does not hear of handlers arriving, so runUntil() cannot wait for them.
  bool awaitHeld(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  mutable std::mutex mutex_;
  std::condition_variable opened_;
  std::condition_variable arrivals_;
  bool open_ = false;
  int waiting_ = 0;
};

struct SeenRequest {
  std::string method;
  std::string path;
  httplib::Headers headers;
  std::string body;
  httplib::Params params;
  httplib::MultipartFormDataMap files;
  int remotePort = 0;

  std::string header(const std::string& name) const;
};

class LoopbackServer {
 public:
  LoopbackServer();
  // HTTPS with the given PEM certificate and key.
  LoopbackServer(const std::filesystem::path& certificate, const std::filesystem::path& key);
  // Opens the gate, then stops the server.
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // Add routes before start().
  httplib::Server& routes() { return *server_; }
  // A handler that records the request and answers with the given status, body and content type.
  httplib::Server::Handler reply(int status, std::string body, std::string contentType = "text/plain");
  // A handler that records the request, waits at the gate, then answers 200 "released".
  httplib::Server::Handler held();
  // Every route's handler calls this so that tests can see what arrived.
  void record(const httplib::Request& request);

  void start();
  void stop();
  int port() const { return port_; }
  std::string url(std::string_view path) const;

  std::vector<SeenRequest> seen() const;
  size_t seenCount(std::string_view path) const;

  Gate gate;

 private:
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = -1;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<SeenRequest> seen_;
};

// A self-signed certificate and its key as PEM files, made with OpenSSL for one test.
struct TestCertificate {
  std::filesystem::path certificate;
  std::filesystem::path key;
};
// `subjectAltName` as OpenSSL writes it, e.g. "IP:127.0.0.1" or "DNS:other.example".
TestCertificate makeSelfSignedCertificate(const std::filesystem::path& folder, const std::string& subjectAltName);

// A port on 127.0.0.1 that was bound a moment ago and is closed now, so nothing listens there.
int closedLoopbackPort();

}  // namespace net_test
