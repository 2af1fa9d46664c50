// The server's own part: listening, and what httplib makes of a request on the thread given it, held to the
// answer's room (its own bound, and what all connections may hold) as each byte of it is written; the loop that
// does the rest is BoundedServerLoop.h's.
#include "devserver/BoundedServer.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "devserver/AnswerSending.h"
#include "devserver/BoundedServerExchange.h"
#include "devserver/BoundedServerLoop.h"
#include "devserver/ConnectionThreads.h"
#include "devserver/RequestReader.h"

namespace devserver {

// A request as httplib reads it and its answer as httplib writes it, in memory: each write is held to the
// answer's room before it is made.
class BoundedServer::ExchangeStream : public httplib::Stream {
 public:
  explicit ExchangeStream(Exchange& exchange) : exchange_(exchange) {}

  bool is_readable() const override {
    const RequestBytes& request = exchange_.request;
    for (size_t part = part_; part <= request.body.size(); ++part) {
      if ((part == 0 ? request.head : request.body[part - 1]).size() > (part == part_ ? read_ : 0)) return true;
    }
    return false;
  }
  bool is_writable() const override { return true; }
  // The head, then the body's blocks, in turn.
  ssize_t read(char* ptr, size_t size) override {
    const RequestBytes& request = exchange_.request;
    while (part_ <= request.body.size()) {
      const std::string& part = part_ == 0 ? request.head : request.body[part_ - 1];
      if (read_ < part.size()) {
        const size_t count = std::min(size, part.size() - read_);
        std::copy_n(part.data() + read_, count, ptr);
        read_ += count;
        return static_cast<ssize_t>(count);
      }
      ++part_;
      read_ = 0;
    }
    return 0;
  }
  ssize_t write(const char* ptr, size_t size) override {
    if (!exchange_.room(size)) return -1;
    exchange_.answer.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = exchange_.remoteIp;
    port = exchange_.remotePort;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = exchange_.localIp;
    port = exchange_.localPort;
  }
  socket_t socket() const override { return exchange_.socket; }

 private:
  Exchange& exchange_;
  size_t part_ = 0;
  size_t read_ = 0;
};

thread_local BoundedServer::Exchange* BoundedServer::answering_ = nullptr;

BoundedServer::BoundedServer() : stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) { set_post_routing_handler(keepBody); }

BoundedServer::~BoundedServer() {
  if (const socket_t listening = svr_sock_.exchange(INVALID_SOCKET); listening != INVALID_SOCKET) ::close(listening);
  if (stop_ >= 0) ::close(stop_);
}

void BoundedServer::setBounds(const ConnectionBounds& bounds) { bounds_ = bounds; }

int BoundedServer::listenOn(const std::string& host, int port) {
  const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
  if (bound <= 0) return -1;
  // httplib listens with a backlog of 5, fixed when it was built: eight clients connecting at once would wait
  // a second for the kernel to try again.
  const socket_t listening = svr_sock_;
  if (::listen(listening, SOMAXCONN) != 0) return -1;
  ::fcntl(listening, F_SETFL, ::fcntl(listening, F_GETFL) | O_NONBLOCK);
  host_ = host;
  port_ = bound;
  return bound;
}

bool BoundedServer::serve() {
  const socket_t listening = svr_sock_;
  if (listening == INVALID_SOCKET) return false;
  Loop loop(*this, listening, stop_);
  const bool served = loop.run();
  if (const socket_t open = svr_sock_.exchange(INVALID_SOCKET); open != INVALID_SOCKET) ::close(open);
  return served;
}

void BoundedServer::end() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
}

bool BoundedServer::answerWithFile(httplib::Response& response, int file, uint64_t bytes, const char* type) {
  Exchange* exchange = answering_;
  if (!exchange) {
    ::close(file);
    return false;
  }
  exchange->dropFile();
  exchange->file = file;
  exchange->fileBytes = bytes;
  if (exchange->filesOpen) ++*exchange->filesOpen;
  response.body.clear();
  response.set_header("Content-Type", type);
  return true;
}

void BoundedServer::keepBody(const httplib::Request& request, httplib::Response& response) {
  Exchange* exchange = answering_;
  if (!exchange) return;
  if (exchange->file >= 0) {
    // httplib has put a length of 0 in the head, for the body it does not have; the file's is the answer's.
    response.headers.erase("Content-Length");
    response.set_header("Content-Length", std::to_string(exchange->fileBytes));
    response.body.clear();
    if (exchange->fileBytes > exchange->answerBound) {
      exchange->refused = 500;
      exchange->dropFile();
    } else if (request.method == "HEAD") {
      exchange->dropFile();
    }
    return;
  }
  if (response.body.empty()) return;
  // httplib writes no body to a HEAD request; it has already put the body's length in the head.
  if (request.method == "HEAD") {
    std::string().swap(response.body);
    return;
  }
  // A body whose length httplib has not put in the head is written through the stream, held to the room there.
  if (response.get_header_value("Content-Length") != std::to_string(response.body.size())) return;
  if (!exchange->room(response.body.size())) {
    // Refused: httplib is left only a head to write, which the refusal takes the place of.
    std::string().swap(response.body);
    return;
  }
  exchange->body = std::move(response.body);
  response.body.clear();
}

void BoundedServer::answer(Exchange& exchange) {
  ExchangeStream stream(exchange);
  bool closed = false;
  answering_ = &exchange;
  // One request per connection: the connection closes once it is answered.
  process_request(stream, true, closed, [&exchange](httplib::Request& request) {
    if (!exchange.form) return;
    // httplib reads a form's fields itself only up to 8 KB, a limit fixed when it was built, and the app's
    // contacts match sends more: the fields are read here, by httplib's own reader, from the body as it came
    // (a form states its length), and httplib is left the body as bytes of no type.
    std::string body;
    for (const std::string& block : exchange.request.body) body += block;
    httplib::detail::parse_query_text(body, request.params);
    request.headers.erase("Content-Type");
  });
  answering_ = nullptr;
  exchange.request = {};
  if (exchange.refused != 0) {
    exchange.answer = refusalText(exchange.refused);
    std::string().swap(exchange.body);
    exchange.dropFile();
  }
}

}  // namespace devserver
