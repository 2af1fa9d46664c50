// Accepting and ending the development server's connections: at most as many open at once as its bound (and half
// the descriptors the process may open), counting each file an answer sends from as one; at the bound the idlest
// connection sending its request is ended for a newcomer, once what it sent has been read, and never one whose
// request has come; a connection past its deadline is ended whatever it is doing.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>

#include "devserver/BoundedServerLoop.h"

namespace devserver {
namespace {

// Connections accepted in a turn of the loop: the ones accepted are read before the next many are, so that a
// flood of connections does not make room by ending one whose request has come but was not read yet.
constexpr int kAcceptsATurn = 64;

void describe(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

}  // namespace

size_t BoundedServer::Loop::mostConnections(size_t bound) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return bound;
  return std::max<size_t>(1, std::min<size_t>(bound, static_cast<size_t>(limit.rlim_cur / 2)));
}

void BoundedServer::Loop::accept() {
  for (int taken = 0; accepting_ && taken < kAcceptsATurn; ++taken) {
    sockaddr_storage remote{};
    socklen_t remoteLength = sizeof remote;
    const int socket =
        ::accept4(listening_, reinterpret_cast<sockaddr*>(&remote), &remoteLength, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (socket < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // Out of descriptors or memory: a connection's end makes room, or a while passes.
      if (!makeRoom()) pauseAccepting();
      return;
    }
    // A client that has seen its answer may be the one coming again: before another connection is ended for it,
    // the one it had ends, as it would had the loop sent that answer. So does one taken a moment ago whose client
    // has gone since: the loop has not read its end yet when clients come again together.
    if (descriptors() >= mostConnections_) {
      collectFinished(true);
      for (auto at = connections_.begin(); at != connections_.end() && descriptors() >= mostConnections_;) {
        const uint64_t id = at->first;
        Connection& connection = (at++)->second;
        if (connection.stage != Stage::Draining) continue;
        char byte = 0;
        const ssize_t peeked = ::recv(connection.socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) drain(id, connection);
      }
    }
    // Answers may have opened files since the last connection came, so more than one may have to make room.
    bool room = true;
    while (room && descriptors() >= mostConnections_) room = makeRoom();
    if (!room) {
      ::close(socket);
      continue;
    }
    const auto now = Clock::now();
    const uint64_t id = nextId_++;
    Connection& connection = connections_.try_emplace(id, socket, now, bounds_, own_).first->second;
    describe(remote, connection.remoteIp, connection.remotePort);
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (listeningPort_ != 0) {
      connection.localIp = listeningIp_;
      connection.localPort = listeningPort_;
    } else if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
      describe(local, connection.localIp, connection.localPort);
    }
    idle_.emplace(now, id);
    watch(id, connection, EPOLLIN);
    schedule(id, connection);
  }
}

void BoundedServer::Loop::learnListeningAddress() {
  sockaddr_storage local{};
  socklen_t localLength = sizeof local;
  if (::getsockname(listening_, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) return;
  // Listening on every address of the machine, a connection's own is whichever it came to.
  if (local.ss_family == AF_INET && reinterpret_cast<const sockaddr_in&>(local).sin_addr.s_addr == htonl(INADDR_ANY)) {
    return;
  }
  if (local.ss_family == AF_INET6 && IN6_IS_ADDR_UNSPECIFIED(&reinterpret_cast<const sockaddr_in6&>(local).sin6_addr)) {
    return;
  }
  if (local.ss_family != AF_INET && local.ss_family != AF_INET6) return;
  describe(local, listeningIp_, listeningPort_);
}

bool BoundedServer::Loop::makeRoom() {
  // Each reader is read at most once here: one still sending after that is as good as idle.
  for (size_t tries = idle_.size(); tries > 0 && !idle_.empty(); --tries) {
    const auto [since, id] = *idle_.begin();
    read(id, connections_.at(id));
    const auto found = connections_.find(id);
    if (found == connections_.end()) return true;
    if (found->second.stage == Stage::Reading && found->second.lastProgress == since) {
      close(id);
      return true;
    }
  }
  // Every one of them is sending: the newest.
  for (auto at = connections_.rbegin(); at != connections_.rend(); ++at) {
    if (at->second.stage != Stage::Reading) continue;
    close(at->first);
    return true;
  }
  for (const Stage stage : {Stage::Writing, Stage::Draining}) {
    for (auto& [id, connection] : connections_) {
      if (connection.stage != stage) continue;
      close(id);
      return true;
    }
  }
  return false;
}

void BoundedServer::Loop::pauseAccepting() {
  if (!accepting_) return;
  accepting_ = false;
  ::epoll_ctl(events_, EPOLL_CTL_DEL, listening_, nullptr);
  resumeAt_ = Clock::now() + bounds_.byteWait;
}

void BoundedServer::Loop::resumeAccepting() {
  if (accepting_) return;
  accepting_ = true;
  resumeAt_.reset();
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = kListening;
  ::epoll_ctl(events_, EPOLL_CTL_ADD, listening_, &event);
}

void BoundedServer::Loop::expire(Clock::time_point now) {
  if (resumeAt_ && *resumeAt_ <= now) resumeAccepting();
  while (!due_.empty() && due_.begin()->first <= now) {
    const uint64_t id = due_.begin()->second;
    due_.erase(due_.begin());
    auto found = connections_.find(id);
    if (found == connections_.end()) continue;
    Connection& connection = found->second;
    connection.due.reset();
    if (connection.stage != Stage::Working) {
      close(id);
      continue;
    }
    // Its thread still has the request: the client sees the end now, and the descriptor is closed once the
    // thread is done, so that no other connection is given its number meanwhile.
    connection.exchange->ended = true;
    ::shutdown(connection.socket, SHUT_RDWR);
  }
}

void BoundedServer::Loop::close(uint64_t id) {
  auto found = connections_.find(id);
  if (found == connections_.end()) return;
  Connection& connection = found->second;
  if (connection.exchange) {
    // A thread has the request: it is left the exchange, and the descriptor is closed once it is done.
    connection.exchange->ended = true;
    ::shutdown(connection.socket, SHUT_RDWR);
    return;
  }
  watch(id, connection, 0);
  ::close(connection.socket);
  release(connection);
  closeFile(connection);
  leaveReading(id, connection);
  if (const auto queued = std::find(waiting_.begin(), waiting_.end(), id); queued != waiting_.end()) {
    waiting_.erase(queued);
  }
  if (connection.due) due_.erase({*connection.due, id});
  connections_.erase(found);
  resumeAccepting();
}

void BoundedServer::Loop::closeFile(Connection& connection) {
  if (connection.file < 0) return;
  ::close(connection.file);
  connection.file = -1;
  --filesOpen_;
}

void BoundedServer::Loop::endAll() {
  for (auto& [id, connection] : connections_) {
    if (connection.exchange) connection.exchange->ended = true;
    ::shutdown(connection.socket, SHUT_RDWR);
  }
  // Every thread is done with its request before any descriptor is closed.
  if (threads_) threads_->shutdown();
  for (auto& [id, connection] : connections_) {
    ::close(connection.socket);
    closeFile(connection);
  }
  connections_.clear();
  due_.clear();
  idle_.clear();
  waiting_.clear();
  held_.clear();
}

}  // namespace devserver
