#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/HttpFields.h"
#include "support/RecordedRequest.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace velmo_test {

class SelfSignedCertificate;

// A scripted answer of the fake backend.
struct Reply {
  int status = 200;
  std::string contentType = "application/json";  // empty: the server's default, "text/plain"
  std::string body;
  Fields headers;
  // Held on the server thread before answering; at most FakeBackend::kMaxDelay, and cut short (the connection then
  // dropped) when the backend stops.
  std::chrono::milliseconds delay{0};
  // Close the connection without sending anything.
  bool drop = false;
  // A body made as it goes out rather than held: `streamBytes` bytes in pieces of `pieceBytes`, `pieceEvery`
  // apart, announced with a Content-Length when `announceLength` and chunked otherwise. So a test can serve
  // a reply larger than it would hold, or drip one. Ends early when the client goes, when the backend stops
  // and at the latest FakeBackend::kMaxDelay after it began.
  uint64_t streamBytes = 0;
  size_t pieceBytes = 64 * 1024;
  std::chrono::milliseconds pieceEvery{0};
  bool announceLength = false;

  static Reply json(std::string body, int status = 200);
  static Reply text(std::string body, int status = 200);
  static Reply dropped();
  static Reply streamed(uint64_t bytes, size_t pieceBytes = 64 * 1024,
                        std::chrono::milliseconds pieceEvery = std::chrono::milliseconds(0));
  // A byte every `every`, `bytes` of them.
  static Reply dripped(uint64_t bytes, std::chrono::milliseconds every) { return streamed(bytes, 1, every); }
  Reply& after(std::chrono::milliseconds d) {
    delay = d;
    return *this;
  }
  Reply& withHeader(std::string name, std::string value) {
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
  }
};

// Builds a reply from what was sent; runs on a server thread.
using Responder = std::function<Reply(const RecordedRequest&)>;

enum class Transport { Http, Https };

// The product's servers as tests see them: an HTTP (or HTTPS) server on 127.0.0.1 with a port the system picks,
// serving from its own threads from construction until stop() or destruction. It records every request and answers
// from scripted routes; a request no route matches gets 404. All methods may be called from any thread.
class FakeBackend {
 public:
  static constexpr std::chrono::milliseconds kMaxDelay{30000};
  static constexpr const char* kAnyMethod = "*";

  // Throws std::runtime_error when the server cannot start. `host` is the IPv4 address it listens on and its
  // addresses name: this machine's loopback, unless a test needs the machine's address on its network.
  explicit FakeBackend(Transport transport = Transport::Http, std::string host = "127.0.0.1");
  ~FakeBackend();
  FakeBackend(const FakeBackend&) = delete;
  FakeBackend& operator=(const FakeBackend&) = delete;

  int port() const { return port_; }
  Transport transport() const { return transport_; }
  // "http://127.0.0.1:<port>" (or "https://...", and the host it listens on).
  std::string baseUrl() const;
  // baseUrl() followed by `pathAndQuery`, which starts with "/".
  std::string url(std::string_view pathAndQuery) const;
  // Points the current Process's service hosts (router, app server, IP city, push pages, binding check) here.
  void serveTheServiceHosts() const;
  // The PEM file of the server's self-signed certificate, for clients to trust; empty over plain HTTP.
  std::filesystem::path caFile() const;

  // Routes: `method` is matched exactly after conversion to upper case, or kAnyMethod for any; `path` against the
  // decoded path without the query. A route registered again for the same method and path (or prefix) replaces the
  // earlier one. An exact path wins over a prefix, a longer prefix over a shorter one, a named method over any.
  void on(std::string method, std::string path, Reply reply);
  // The first request gets the first reply, and so on; once the list is used up, every request gets the last.
  void on(std::string method, std::string path, std::vector<Reply> replies);
  void on(std::string method, std::string path, Responder responder);
  void onPrefix(std::string method, std::string prefix, Reply reply);
  void onPrefix(std::string method, std::string prefix, std::vector<Reply> replies);
  void onPrefix(std::string method, std::string prefix, Responder responder);
  void clearRoutes();

  // Every request so far, in the order they arrived (their recording happens before any reply is sent). A request
  // that cpp-httplib refuses before routing (it answers 400 to a query holding a second "?") is recorded too, with
  // `refusedByServer` set and only its request line known; its recording may come just after the reply.
  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requestsTo(std::string_view path) const;
  std::optional<RecordedRequest> lastRequest() const;
  size_t requestCount() const;
  // Waits until at least `count` requests were recorded; false when the timeout passes first.
  bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  // Forgets the recorded requests; routes stay.
  void clear();

  // Releases held replies, stops serving and joins the server's threads. Further calls do nothing.
  void stop();

 private:
  struct Route {
    std::string method;
    std::string path;
    bool prefix = false;
    std::vector<Responder> responders;
    size_t next = 0;
  };

  void addRoute(std::string method, std::string path, bool prefix, std::vector<Responder> responders);
  Route* findRoute(const RecordedRequest& request);
  void handle(const httplib::Request& req, httplib::Response& res);
  void stream(const Reply& reply, httplib::Response& res);
  void log(const httplib::Request& req, const httplib::Response& res);
  void add(RecordedRequest request);

  const Transport transport_;
  const std::string host_;
  std::unique_ptr<SelfSignedCertificate> certificate_;
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
  std::once_flag stopOnce_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;  // a request was recorded, the server runs, or it stops
  bool running_ = false;
  bool listenerEnded_ = false;
  bool stopping_ = false;
  std::vector<Route> routes_;
  std::vector<RecordedRequest> requests_;
};

}  // namespace velmo_test
