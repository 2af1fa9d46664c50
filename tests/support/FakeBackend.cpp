/*
 * A local HTTP or HTTPS server, built on cpp-httplib, that records each request it receives and
 * answers from routes added by a test. A request flows through the pre-routing handler, which
 * hides a multipart type. `handle` then records it and picks the route's next responder. The reply
 * can wait out a delay, then either drop the connection, stream its bytes, or write its body. One
 * mutex guards routes, recorded requests and the running, stopping and listener-ended flags, and
 * the condition variable wakes everything that waits on them. The constructor returns only once
 * the server is running, and `stop` runs once, whether called directly or from the destructor.
 */
#include "support/FakeBackend.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <csignal>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/settings/Settings.h"
#include "support/SelfSignedCertificate.h"

namespace velmo_test {

namespace {

// cpp-httplib parses a multipart body itself and then keeps none of its bytes. Before the body is read the
// request's type is swapped for an opaque one, kept under this header, so the body arrives whole and is decoded
// by our own reader; the recording puts the original type back.
constexpr const char* kHiddenMultipartType = "X-Velmo-Fake-Multipart-Type";
// cpp-httplib adds these to the request's headers; no client sent them.
constexpr const char* kServerAddedHeaders[] = {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};

// The size of the pool made in `new_task_queue`. A handler holds its thread through any delay or
// streaming pause.
constexpr size_t kServerThreads = 8;

std::string upper(std::string s) {
  for (char& c : s) {
    // Routes keep their method in upper case, so a route given as "get" is stored as "GET".
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

int portOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  // Any other address family gives -1, which matches no port.
  return -1;
}

// cpp-httplib gives handlers no access to the connection, so the server's end of it is found among the process's
// descriptors by its two ports and shut down; the server's own close follows when its reply fails to go out.
void shutDownConnection(int localPort, int remotePort) {
  std::error_code ec;
  // If the descriptor directory cannot be opened, the error leaves the loop with nothing to visit,
  // and nothing is shut down.
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (const std::exception&) {
      continue;
    }
    sockaddr_storage local{}, peer{};
    socklen_t localLength = sizeof local, peerLength = sizeof peer;
    // Descriptors that are not sockets fail here and are skipped. Every socket matching both ports
    // is shut down.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
    if (portOf(local) != localPort) continue;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
    if (portOf(peer) != remotePort) continue;
    ::shutdown(fd, SHUT_RDWR);
  }
}

// The recorded headers are the client's own: headers the server added are dropped and the hidden
// multipart type goes back into Content-Type.
RecordedRequest record(const httplib::Request& req) {
  Fields headers;
  std::optional<std::string> hiddenType;
  for (const auto& [name, value] : req.headers) {
    if (name == kHiddenMultipartType) {
      hiddenType = value;
      continue;
    }
    if (std::find(std::begin(kServerAddedHeaders), std::end(kServerAddedHeaders), name) !=
        std::end(kServerAddedHeaders)) {
      continue;
    }
    headers.emplace_back(name, value);
  }
  if (hiddenType) {
    for (auto& [name, value] : headers) {
      if (equalsIgnoringAsciiCase(name, "Content-Type")) value = *hiddenType;
    }
  }
  // Because the type was swapped before reading, the body here is the whole multipart body.
  return RecordedRequest::decode(req.method, req.target, std::move(headers), req.body);
}

Reply notFound(const RecordedRequest& request) {
  return Reply::text("fake backend: no route for " + request.method + " " + request.path + "\n", 404);
}

}  // namespace

Reply Reply::json(std::string body, int status) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

Reply Reply::text(std::string body, int status) {
  Reply r = json(std::move(body), status);
  r.contentType = "text/plain";
  return r;
}

Reply Reply::dropped() {
  Reply r;
  r.drop = true;
  return r;
}

// A piece is never smaller than one byte, so each call moves the stream forward.
Reply Reply::streamed(uint64_t bytes, size_t pieceBytes, std::chrono::milliseconds pieceEvery) {
  Reply r;
  r.contentType = "application/octet-stream";
  r.streamBytes = bytes;
  r.pieceBytes = std::max<size_t>(1, pieceBytes);
  r.pieceEvery = pieceEvery;
  return r;
}

FakeBackend::FakeBackend(Transport transport, std::string host) : transport_(transport), host_(std::move(host)) {
  // A client that gives up while a reply is being written would otherwise end the test process with SIGPIPE.
  static std::once_flag ignoreSigpipe;
  // Ignoring SIGPIPE is process-wide, so it is done once, however many backends are made.
  std::call_once(ignoreSigpipe, [] { std::signal(SIGPIPE, SIG_IGN); });

  if (transport == Transport::Https) {
    certificate_ = std::make_unique<SelfSignedCertificate>();
    server_ = std::make_unique<httplib::SSLServer>(certificate_->certificate(), certificate_->privateKey());
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  if (!server_->is_valid()) throw std::runtime_error("fake backend: the server cannot be set up");

  // One request per connection: an idle kept-alive connection would hold a server thread, and so stop(), for
  // seconds.
  server_->set_keep_alive_max_count(1);
  server_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    // The request object is the server's own, non-const one; only its view through this handler is const.
    auto& request = const_cast<httplib::Request&>(req);
    std::string type = request.get_header_value("Content-Type");
    if (startsWithIgnoringCase(type, "multipart/form-data")) {
      // Erasing first leaves exactly one Content-Type header.
      request.headers.erase("Content-Type");
      request.set_header("Content-Type", "application/octet-stream");
      request.set_header(kHiddenMultipartType, type);
    }
    // Unhandled lets routing go on to the catch-all handlers below.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  server_->set_logger([this](const httplib::Request& req, const httplib::Response& res) { log(req, res); });
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  // Each method's pattern matches every path, so every request reaches `handle`, and route choice
  // stays with `findRoute`.
  server_->Get(".*", handler);
  server_->Post(".*", handler);
  server_->Put(".*", handler);
  server_->Patch(".*", handler);
  server_->Delete(".*", handler);
  server_->Options(".*", handler);
  // The server marks itself running just before it makes its task queue, after which stop() takes effect.
  server_->new_task_queue = [this]() -> httplib::TaskQueue* {
    {
      std::lock_guard lock(mutex_);
      running_ = true;
    }
    changed_.notify_all();
    // The task queue is owned by the server once returned.
    return new httplib::ThreadPool(kServerThreads);
  };

  // cpp-httplib picks a free port on the host; 0 or less means binding failed.
  port_ = server_->bind_to_any_port(host_);
  if (port_ <= 0) throw std::runtime_error("fake backend: cannot bind to " + host_);
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    {
      std::lock_guard lock(mutex_);
      listenerEnded_ = true;
    }
    changed_.notify_all();
  });

  std::unique_lock lock(mutex_);
  // If listening ends before the task queue is made, the server never ran; the thread is joined
  // before throwing so the object is not destroyed with a running thread.
  changed_.wait(lock, [this] { return running_ || listenerEnded_; });
  if (!running_) {
    lock.unlock();
    thread_.join();
    throw std::runtime_error("fake backend: the server did not start");
  }
}

FakeBackend::~FakeBackend() { stop(); }

void FakeBackend::stop() {
  std::call_once(stopOnce_, [this] {
    {
      std::lock_guard lock(mutex_);
      // Setting `stopping_` wakes handlers in a delay or a streaming pause, so they drop or end
      // their reply instead of holding up the server's stop.
      stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
  });
}

void FakeBackend::serveTheServiceHosts() const {
  for (const char* name :
       {"ROUTER_BASE_URL", "APP_SERVER_BASE_URL", "IP_GEO_BASE_URL", "PUSH_PAGE_BASE_URL", "BINDING_CHECK_BASE_URL"}) {
    // Each of these five settings is pointed at this server.
    platform::Settings::shared().override(name, baseUrl());
  }
}

std::string FakeBackend::baseUrl() const {
  return std::string(transport_ == Transport::Https ? "https" : "http") + "://" + host_ + ":" + std::to_string(port_);
}

std::string FakeBackend::url(std::string_view pathAndQuery) const { return baseUrl() + std::string(pathAndQuery); }

std::filesystem::path FakeBackend::caFile() const {
  // A plain HTTP backend has no certificate, so the path is empty.
  return certificate_ ? certificate_->certificateFile() : std::filesystem::path();
}

void FakeBackend::addRoute(std::string method, std::string path, bool prefix, std::vector<Responder> responders) {
  // `handle` reads `responders[next]` with no bounds check, so a route needs at least one.
  if (responders.empty()) throw std::invalid_argument("fake backend: a route needs at least one reply");
  method = upper(std::move(method));
  std::lock_guard lock(mutex_);
  // A route with the same method, path and kind replaces the earlier one instead of competing with
  // it.
  std::erase_if(routes_, [&](const Route& r) { return r.method == method && r.path == path && r.prefix == prefix; });
  routes_.push_back(Route{std::move(method), std::move(path), prefix, std::move(responders), 0});
}

namespace {

Responder constant(Reply reply) {
  return [reply = std::move(reply)](const RecordedRequest&) { return reply; };
}

std::vector<Responder> constants(std::vector<Reply> replies) {
  std::vector<Responder> responders;
  for (auto& reply : replies) responders.push_back(constant(std::move(reply)));
  return responders;
}

}  // namespace

void FakeBackend::on(std::string method, std::string path, Reply reply) {
  addRoute(std::move(method), std::move(path), false, {constant(std::move(reply))});
}
void FakeBackend::on(std::string method, std::string path, std::vector<Reply> replies) {
  addRoute(std::move(method), std::move(path), false, constants(std::move(replies)));
}
void FakeBackend::on(std::string method, std::string path, Responder responder) {
  addRoute(std::move(method), std::move(path), false, {std::move(responder)});
}
void FakeBackend::onPrefix(std::string method, std::string prefix, Reply reply) {
  addRoute(std::move(method), std::move(prefix), true, {constant(std::move(reply))});
}
void FakeBackend::onPrefix(std::string method, std::string prefix, std::vector<Reply> replies) {
  addRoute(std::move(method), std::move(prefix), true, constants(std::move(replies)));
}
void FakeBackend::onPrefix(std::string method, std::string prefix, Responder responder) {
  addRoute(std::move(method), std::move(prefix), true, {std::move(responder)});
}

void FakeBackend::clearRoutes() {
  std::lock_guard lock(mutex_);
  routes_.clear();
}

// Callers hold `mutex_`. Exact paths score about npos/2. A prefix of length n scores (n+1)*2, plus
// 1 for a named method: "/api" for GET scores 11, for any method 10. Ties keep the route added
// first.
FakeBackend::Route* FakeBackend::findRoute(const RecordedRequest& request) {
  Route* best = nullptr;
  size_t bestScore = 0;
  for (auto& route : routes_) {
    bool anyMethod = route.method == kAnyMethod;
    if (!anyMethod && route.method != request.method) continue;
    if (route.prefix ? !request.path.starts_with(route.path) : request.path != route.path) continue;
    // Exact paths outrank every prefix; then longer prefixes; then a named method.
    size_t score = (route.prefix ? route.path.size() + 1 : std::string::npos / 4) * 2 + (anyMethod ? 0 : 1);
    if (best == nullptr || score > bestScore) {
      best = &route;
      bestScore = score;
    }
  }
  return best;
}

void FakeBackend::add(RecordedRequest request) {
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(request));
  }
  // Waiters are woken after the lock is released.
  changed_.notify_all();
}

void FakeBackend::log(const httplib::Request& req, const httplib::Response&) {
  // The logger sees every reply; one to a request whose headers were never read came from the server itself, at
  // the request line.
  if (!req.headers.empty()) return;
  // Such a request is recorded with its method and target only, no headers or body, and marked as
  // refused by the server.
  RecordedRequest request = RecordedRequest::decode(req.method, req.target, {}, {});
  request.refusedByServer = true;
  add(std::move(request));
}

void FakeBackend::handle(const httplib::Request& req, httplib::Response& res) {
  RecordedRequest request = record(req);
  Responder responder;
  {
    std::lock_guard lock(mutex_);
    // The request is recorded before any delay, so `waitForRequests` sees it while its reply is
    // still pending.
    requests_.push_back(request);
    if (Route* route = findRoute(request)) {
      responder = route->responders[route->next];
      // Responders are used in order and the last one repeats: with replies A and B, requests get
      // A, B, B, and so on.
      if (route->next + 1 < route->responders.size()) ++route->next;
    }
  }
  changed_.notify_all();

  Reply reply = responder ? responder(request) : notFound(request);
  if (reply.delay > std::chrono::milliseconds::zero()) {
    std::unique_lock lock(mutex_);
    // The delay is capped at `kMaxDelay`. If a stop arrives during the wait, the reply becomes a
    // drop.
    if (changed_.wait_for(lock, std::min(reply.delay, kMaxDelay), [this] { return stopping_; })) reply.drop = true;
  }
  if (reply.drop) {
    // Shutting the socket ends the connection with no reply; the server closes it when its own
    // write fails.
    shutDownConnection(req.local_port, req.remote_port);
    return;
  }
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  if (reply.streamBytes > 0) {
    stream(reply, res);
    return;
  }
  // With no content type, the body goes out without the type that `set_content` would add.
  if (reply.contentType.empty()) {
    res.body = std::move(reply.body);
  } else {
    res.set_content(reply.body, reply.contentType);
  }
}

void FakeBackend::stream(const Reply& reply, httplib::Response& res) {
  const auto began = std::chrono::steady_clock::now();
  const uint64_t total = reply.streamBytes;
  const size_t pieceBytes = reply.pieceBytes;
  const auto every = reply.pieceEvery;
  // The next piece, after its pause; false ends the reply.
  auto piece = [this, began, total, pieceBytes, every](uint64_t offset, httplib::DataSink& sink) {
    if (offset > 0 && every > std::chrono::milliseconds::zero()) {
      std::unique_lock lock(mutex_);
      // Each piece after the first waits its pause first, and a stop during the pause ends the
      // reply.
      if (changed_.wait_for(lock, every, [this] { return stopping_; })) return false;
    }
    // The whole stream is capped at `kMaxDelay` from its start, whatever its size.
    if (std::chrono::steady_clock::now() - began > kMaxDelay) return false;
    // The last piece takes what is left: 10 bytes in pieces of 4 go out as 4, 4, 2.
    const size_t length = static_cast<size_t>(std::min<uint64_t>(pieceBytes, total - offset));
    const std::string bytes(length, 'v');
    return sink.write(bytes.data(), bytes.size());
  };
  const std::string type = reply.contentType.empty() ? "application/octet-stream" : reply.contentType;
  if (reply.announceLength) {
    // With a length announced, cpp-httplib calls the provider until `total` bytes are written.
    res.set_content_provider(total, type,
                             [piece](size_t offset, size_t, httplib::DataSink& sink) { return piece(offset, sink); });
    return;
  }
  res.set_chunked_content_provider(type, [piece, total](size_t offset, httplib::DataSink& sink) {
    // A chunked reply has no length, so the provider itself ends the reply once the offset reaches
    // the total.
    if (offset >= total) {
      sink.done();
      return true;
    }
    return piece(offset, sink);
  });
}

std::vector<RecordedRequest> FakeBackend::requests() const {
  std::lock_guard lock(mutex_);
  // A copy is returned, so the caller can read it while the server keeps recording.
  return requests_;
}

std::vector<RecordedRequest> FakeBackend::requestsTo(std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> matching;
  for (const auto& r : requests_) {
    if (r.path == path) matching.push_back(r);
  }
  return matching;
}

std::optional<RecordedRequest> FakeBackend::lastRequest() const {
  std::lock_guard lock(mutex_);
  if (requests_.empty()) return std::nullopt;
  return requests_.back();
}

size_t FakeBackend::requestCount() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool FakeBackend::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The count includes requests recorded earlier, so it counts from the last `clear`.
  return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void FakeBackend::clear() {
  std::lock_guard lock(mutex_);
  // Only the recorded requests are cleared; routes and the position of their responders stay.
  requests_.clear();
}

}  // namespace velmo_test
