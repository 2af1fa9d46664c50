#include "devserver/BoundedServer.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "devserver/BoundedConnection.h"
#include "devserver/ConnectionThreads.h"

namespace devserver {

BoundedServer::BoundedServer() : stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  // The server asks for its task queue once its loop runs, when a stop can end it.
  new_task_queue = [this] {
    auto* threads = new ConnectionThreads(bounds_.threads, bounds_.mostThreads);
    markServing();
    return threads;
  };
  // Refused from the head alone: httplib would otherwise read an announced body past the bound to its end
  // before refusing it.
  set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    // Read as httplib reads it, so that the length refused is the length it would read.
    if (request.get_header_value<uint64_t>("Content-Length") <= bounds_.bodyBytes) return HandlerResponse::Unhandled;
    response.status = 413;
    return HandlerResponse::Handled;
  });
}

BoundedServer::~BoundedServer() {
  if (stop_ >= 0) ::close(stop_);
}

void BoundedServer::setBounds(const ConnectionBounds& bounds) { bounds_ = bounds; }

bool BoundedServer::serve() {
  const bool served = listen_after_bind();
  markServing();
  return served;
}

void BoundedServer::markServing() {
  {
    std::lock_guard lock(mutex_);
    serving_ = true;
  }
  changed_.notify_all();
}

void BoundedServer::end() {
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return serving_; });
  }
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(stop_, &one, sizeof one);
  stop();
}

bool BoundedServer::process_and_close_socket(socket_t sock) {
  const auto accepted = ConnectionThreads::currentJobQueuedAt().value_or(std::chrono::steady_clock::now());
  BoundedConnection connection(sock, bounds_, accepted + bounds_.deadline, stop_);
  bool closed = false;
  // One request per connection: an idle kept-alive connection would hold a server thread.
  const bool answered = process_request(connection, true, closed, nullptr);
  connection.sendRefusal();
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return answered;
}

}  // namespace devserver
