#include "devserver/BoundedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "devserver/ConnectionThreads.h"
#include "devserver/RequestReader.h"

namespace devserver {
namespace {

using Clock = std::chrono::steady_clock;

// What reading a request costs the server beyond its bytes, as a multiple of them, for the bound on what all
// connections hold: httplib makes a map entry of about a hundred bytes of every header line and every field of a
// form, which can be a few bytes of text, and a JSON body becomes a tree of some twenty-five times its size; an
// upload is held again as httplib's body, whose growth keeps a second copy for a moment, and as its part.
constexpr size_t kParsedWeight = 32;
constexpr size_t kUploadWeight = 4;
// Once its answer is out, a connection is read to its end for a moment before it is closed: closing one with
// bytes unread would reset it, and a client still sending (one refused mid-body) would lose the answer.
constexpr std::chrono::milliseconds kDrainTime{1000};
constexpr size_t kMostDrained = size_t{1} << 20;

const char* reasonOf(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 400:
      return "Bad Request";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Service Unavailable";
  }
}

std::string refusalText(int status) {
  char text[160];
  std::snprintf(text, sizeof text, "HTTP/1.1 %d %s\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", status,
                reasonOf(status));
  return text;
}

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

// How many connections may be open at once: the bound, and no more than half the descriptors the process may
// open, so that the app keeps the rest.
size_t mostConnections(size_t bound) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return bound;
  return std::max<size_t>(1, std::min<size_t>(bound, static_cast<size_t>(limit.rlim_cur / 2)));
}

}  // namespace

// A request handed to a thread, and the answer it makes.
struct BoundedServer::Exchange {
  uint64_t id = 0;
  int socket = -1;
  std::string request;
  std::string answer;
  std::string remoteIp;
  int remotePort = 0;
  std::string localIp;
  int localPort = 0;
  // Set by the server's loop once the connection's deadline has passed (or the server stops): the connection is
  // shut, and a thread that has not begun on the request leaves it.
  std::atomic<bool> ended{false};
};

namespace {

// A request as httplib reads it and its answer as httplib writes it, in memory.
class ExchangeStream : public httplib::Stream {
 public:
  ExchangeStream(const std::string& request, std::string& answer, const std::string& remoteIp, int remotePort,
                 const std::string& localIp, int localPort, int socket)
      : request_(request),
        answer_(answer),
        remoteIp_(remoteIp),
        remotePort_(remotePort),
        localIp_(localIp),
        localPort_(localPort),
        socket_(socket) {}

  bool is_readable() const override { return read_ < request_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const size_t count = std::min(size, request_.size() - read_);
    std::copy_n(request_.data() + read_, count, ptr);
    read_ += count;
    return static_cast<ssize_t>(count);
  }
  ssize_t write(const char* ptr, size_t size) override {
    answer_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = remoteIp_;
    port = remotePort_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = localIp_;
    port = localPort_;
  }
  socket_t socket() const override { return socket_; }

 private:
  const std::string& request_;
  std::string& answer_;
  const std::string& remoteIp_;
  const int remotePort_;
  const std::string& localIp_;
  const int localPort_;
  const int socket_;
  size_t read_ = 0;
};

}  // namespace

class BoundedServer::Loop {
 public:
  Loop(BoundedServer& server, int listening, int stop)
      : server_(server),
        bounds_(server.bounds_),
        listening_(listening),
        stop_(stop),
        mostConnections_(mostConnections(server.bounds_.connections)) {}

  ~Loop() {
    if (finishedSignal_ >= 0) ::close(finishedSignal_);
    if (events_ >= 0) ::close(events_);
  }

  bool run();

 private:
  enum class Stage { Reading, Working, Writing, Draining };
  struct Connection {
    Connection(int socket, Clock::time_point now, const ConnectionBounds& bounds)
        : socket(socket), accepted(now), lastProgress(now), reader(bounds) {}
    int socket;
    Clock::time_point accepted;
    Clock::time_point lastProgress;
    Stage stage = Stage::Reading;
    RequestReader reader;
    // What it counts against the bound on what all connections hold.
    size_t held = 0;
    std::shared_ptr<Exchange> exchange;
    std::string answer;
    size_t sent = 0;
    Clock::time_point drainUntil;
    size_t drained = 0;
    std::optional<Clock::time_point> due;
    uint32_t watched = 0;
    std::string remoteIp;
    int remotePort = 0;
    std::string localIp;
    int localPort = 0;
  };

  // epoll's marks for what is not a connection; connections are numbered from 1 in the order they come.
  static constexpr uint64_t kListening = 0;
  static constexpr uint64_t kStop = UINT64_MAX;
  static constexpr uint64_t kFinished = UINT64_MAX - 1;

  Clock::time_point deadlineOf(const Connection& connection) const { return connection.accepted + bounds_.deadline; }
  void watch(uint64_t id, Connection& connection, uint32_t events);
  void schedule(uint64_t id, Connection& connection);
  void accept();
  // Ends the connection that has been sending its request longest (else one taking its answer); false when
  // every connection is with a thread.
  bool makeRoom();
  void pauseAccepting();
  void resumeAccepting();
  void read(uint64_t id, Connection& connection);
  // Whether what the connection holds now fits beside what the others hold; it is counted when it does.
  bool account(Connection& connection);
  void release(Connection& connection);
  void handOver(uint64_t id, Connection& connection);
  void collectFinished();
  void answerWith(uint64_t id, Connection& connection, std::string answer);
  void write(uint64_t id, Connection& connection);
  void drain(uint64_t id, Connection& connection);
  void expire(Clock::time_point now);
  void close(uint64_t id);
  void endAll();

  BoundedServer& server_;
  const ConnectionBounds bounds_;
  const int listening_;
  const int stop_;
  const size_t mostConnections_;
  int events_ = -1;
  int finishedSignal_ = -1;
  std::map<uint64_t, Connection> connections_;
  std::set<std::pair<Clock::time_point, uint64_t>> due_;
  std::optional<Clock::time_point> resumeAt_;
  bool accepting_ = true;
  size_t held_ = 0;
  uint64_t nextId_ = 1;
  std::unique_ptr<ConnectionThreads> threads_;
  // The requests the threads are done with, for the loop to send their answers.
  std::mutex finishedMutex_;
  std::vector<uint64_t> finished_;
};

bool BoundedServer::Loop::run() {
  events_ = ::epoll_create1(EPOLL_CLOEXEC);
  finishedSignal_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (events_ < 0 || finishedSignal_ < 0) return false;
  const std::pair<int, uint64_t> watched[] = {{listening_, kListening}, {stop_, kStop}, {finishedSignal_, kFinished}};
  for (const auto& [fd, mark] : watched) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = mark;
    if (::epoll_ctl(events_, EPOLL_CTL_ADD, fd, &event) != 0) return false;
  }
  threads_ = std::make_unique<ConnectionThreads>(bounds_.threads, bounds_.mostThreads);
  epoll_event ready[64];
  for (;;) {
    int timeout = -1;
    std::optional<Clock::time_point> next;
    if (!due_.empty()) next = due_.begin()->first;
    if (resumeAt_ && (!next || *resumeAt_ < *next)) next = resumeAt_;
    if (next) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*next - Clock::now());
      timeout = static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60000));
    }
    const int count = ::epoll_wait(events_, ready, 64, timeout);
    if (count < 0 && errno != EINTR) break;
    for (int i = 0; i < count; ++i) {
      const uint64_t mark = ready[i].data.u64;
      if (mark == kStop) {
        endAll();
        return true;
      }
      if (mark == kListening) {
        accept();
      } else if (mark == kFinished) {
        collectFinished();
      } else if (auto found = connections_.find(mark); found != connections_.end()) {
        Connection& connection = found->second;
        if (connection.stage == Stage::Reading)
          read(mark, connection);
        else if (connection.stage == Stage::Writing)
          write(mark, connection);
        else if (connection.stage == Stage::Draining)
          drain(mark, connection);
      }
    }
    expire(Clock::now());
  }
  endAll();
  return false;
}

void BoundedServer::Loop::watch(uint64_t id, Connection& connection, uint32_t events) {
  if (connection.watched == events) return;
  epoll_event event{};
  event.events = events;
  event.data.u64 = id;
  if (events == 0) {
    ::epoll_ctl(events_, EPOLL_CTL_DEL, connection.socket, nullptr);
  } else {
    ::epoll_ctl(events_, connection.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, connection.socket, &event);
  }
  connection.watched = events;
}

void BoundedServer::Loop::schedule(uint64_t id, Connection& connection) {
  Clock::time_point due = deadlineOf(connection);
  if (connection.stage == Stage::Reading || connection.stage == Stage::Writing) {
    due = std::min(due, connection.lastProgress + bounds_.byteWait);
  } else if (connection.stage == Stage::Draining) {
    due = std::min(due, connection.drainUntil);
  }
  if (connection.due == due) return;
  if (connection.due) due_.erase({*connection.due, id});
  connection.due = due;
  due_.emplace(due, id);
}

void BoundedServer::Loop::accept() {
  while (accepting_) {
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
    if (connections_.size() >= mostConnections_ && !makeRoom()) {
      ::close(socket);
      continue;
    }
    const auto now = Clock::now();
    const uint64_t id = nextId_++;
    Connection& connection = connections_.try_emplace(id, socket, now, bounds_).first->second;
    describe(remote, connection.remoteIp, connection.remotePort);
    sockaddr_storage local{};
    socklen_t localLength = sizeof local;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
      describe(local, connection.localIp, connection.localPort);
    }
    watch(id, connection, EPOLLIN);
    schedule(id, connection);
  }
}

bool BoundedServer::Loop::makeRoom() {
  for (const Stage stage : {Stage::Reading, Stage::Writing, Stage::Draining}) {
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

bool BoundedServer::Loop::account(Connection& connection) {
  const RequestReader& reader = connection.reader;
  size_t cost = reader.headBytes() * kParsedWeight;
  if (reader.headRead()) {
    const size_t body = std::max<uint64_t>(reader.bodyBytes(), reader.announcedBody().value_or(0));
    cost += body * (reader.upload() ? kUploadWeight : kParsedWeight);
  }
  if (cost <= connection.held) return true;
  if (held_ - connection.held + cost > bounds_.heldBytes) return false;
  held_ += cost - connection.held;
  connection.held = cost;
  return true;
}

void BoundedServer::Loop::release(Connection& connection) {
  held_ -= connection.held;
  connection.held = 0;
}

void BoundedServer::Loop::read(uint64_t id, Connection& connection) {
  char bytes[16384];
  // A few reads at a time, so that one fast client does not keep the others waiting; what is left is read on
  // the next turn.
  for (int turn = 0; turn < 4; ++turn) {
    const ssize_t received = ::recv(connection.socket, bytes, sizeof bytes, 0);
    if (received < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      close(id);
      return;
    }
    RequestReader& reader = connection.reader;
    const bool headBefore = reader.headRead();
    const auto progress = received == 0 ? reader.takeEnd() : reader.take(bytes, static_cast<size_t>(received));
    connection.lastProgress = Clock::now();
    if (progress == RequestReader::Progress::Refused) {
      if (reader.refusal() == 0) {
        close(id);
      } else {
        answerWith(id, connection, refusalText(reader.refusal()));
      }
      return;
    }
    if (!account(connection)) {
      answerWith(id, connection, refusalText(503));
      return;
    }
    if (!headBefore && reader.headRead() && reader.expectsContinue()) {
      // The client waits for this before it sends the body (curl, a second at most); a body already on its way
      // needs none.
      if (reader.bodyBytes() == 0 && progress == RequestReader::Progress::Reading) {
        const std::string text = "HTTP/1.1 100 Continue\r\n\r\n";
        [[maybe_unused]] const ssize_t sent = ::send(connection.socket, text.data(), text.size(), MSG_NOSIGNAL);
      }
      reader.dropExpectation();
    }
    if (progress == RequestReader::Progress::Complete) {
      handOver(id, connection);
      return;
    }
    if (received == 0) return;
  }
  schedule(id, connection);
}

void BoundedServer::Loop::handOver(uint64_t id, Connection& connection) {
  connection.stage = Stage::Working;
  watch(id, connection, 0);
  auto exchange = std::make_shared<Exchange>();
  exchange->id = id;
  exchange->socket = connection.socket;
  exchange->request = connection.reader.takeRequest();
  exchange->remoteIp = connection.remoteIp;
  exchange->remotePort = connection.remotePort;
  exchange->localIp = connection.localIp;
  exchange->localPort = connection.localPort;
  connection.exchange = exchange;
  schedule(id, connection);
  threads_->enqueue([this, exchange] {
    // A request whose connection ended while it waited for a thread is left: nobody would see its answer.
    if (!exchange->ended) server_.answer(*exchange);
    {
      std::lock_guard lock(finishedMutex_);
      finished_.push_back(exchange->id);
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(finishedSignal_, &one, sizeof one);
  });
}

void BoundedServer::Loop::collectFinished() {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t taken = ::read(finishedSignal_, &count, sizeof count);
  std::vector<uint64_t> finished;
  {
    std::lock_guard lock(finishedMutex_);
    finished.swap(finished_);
  }
  for (const uint64_t id : finished) {
    auto found = connections_.find(id);
    if (found == connections_.end()) continue;
    Connection& connection = found->second;
    auto exchange = std::move(connection.exchange);
    if (!exchange || exchange->ended) {
      close(id);
      continue;
    }
    release(connection);
    answerWith(id, connection, std::move(exchange->answer));
  }
}

void BoundedServer::Loop::answerWith(uint64_t id, Connection& connection, std::string answer) {
  connection.reader.takeRequest();
  release(connection);
  if (answer.empty()) {
    close(id);
    return;
  }
  if (held_ + answer.size() > bounds_.heldBytes) answer = refusalText(503);
  connection.held = answer.size();
  held_ += connection.held;
  connection.answer = std::move(answer);
  connection.sent = 0;
  connection.stage = Stage::Writing;
  connection.lastProgress = Clock::now();
  watch(id, connection, EPOLLOUT);
  write(id, connection);
}

void BoundedServer::Loop::write(uint64_t id, Connection& connection) {
  while (connection.sent < connection.answer.size()) {
    const ssize_t sent = ::send(connection.socket, connection.answer.data() + connection.sent,
                                connection.answer.size() - connection.sent, MSG_NOSIGNAL);
    if (sent > 0) {
      connection.sent += static_cast<size_t>(sent);
      connection.lastProgress = Clock::now();
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      schedule(id, connection);
      return;
    }
    close(id);
    return;
  }
  ::shutdown(connection.socket, SHUT_WR);
  release(connection);
  std::string().swap(connection.answer);
  connection.stage = Stage::Draining;
  connection.drainUntil = Clock::now() + kDrainTime;
  watch(id, connection, EPOLLIN);
  schedule(id, connection);
}

void BoundedServer::Loop::drain(uint64_t id, Connection& connection) {
  char bytes[16384];
  for (;;) {
    const ssize_t received = ::recv(connection.socket, bytes, sizeof bytes, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (received <= 0) break;
    connection.drained += static_cast<size_t>(received);
    if (connection.drained > kMostDrained) break;
  }
  close(id);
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
  if (connection.due) due_.erase({*connection.due, id});
  connections_.erase(found);
  resumeAccepting();
}

void BoundedServer::Loop::endAll() {
  for (auto& [id, connection] : connections_) {
    if (connection.exchange) connection.exchange->ended = true;
    ::shutdown(connection.socket, SHUT_RDWR);
  }
  // Every thread is done with its request before any descriptor is closed.
  if (threads_) threads_->shutdown();
  for (auto& [id, connection] : connections_) ::close(connection.socket);
  connections_.clear();
  due_.clear();
  held_ = 0;
}

BoundedServer::BoundedServer() : stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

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

void BoundedServer::answer(Exchange& exchange) {
  ExchangeStream stream(exchange.request, exchange.answer, exchange.remoteIp, exchange.remotePort, exchange.localIp,
                        exchange.localPort, exchange.socket);
  bool closed = false;
  // One request per connection: the connection closes once it is answered.
  process_request(stream, true, closed, nullptr);
}

}  // namespace devserver
