#include "devserver/BoundedServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devserver/ConnectionThreads.h"
#include "devserver/RequestReader.h"

namespace devserver {
namespace {

using Clock = std::chrono::steady_clock;

// What a request costs the server once it has come whole, for the bound on what all connections hold, as a
// multiple of its bytes: httplib makes a map entry of about a hundred bytes of every header line, and a JSON body
// becomes a tree of some twenty-five times its size; an upload is held again as httplib's body and as its part,
// each of which httplib grows as it reads to up to twice its size. Each field of a form or of an address's query, which
// can be a few bytes of text, becomes entries of httplib's, of the route's and of the signature's, some hundreds of
// bytes.
constexpr size_t kParsedWeight = 32;
constexpr size_t kUploadWeight = 5;
constexpr size_t kFieldWeight = 512;
// The room set aside for the answer to a request once it has come whole, whatever its method: an answer made in
// memory is a route's JSON, a page or a drawn picture, which takes more room, if there is any, when it is larger;
// a file's answer (a chat photo, an avatar) is sent from the file and takes none. Setting aside the largest answer
// for every GET kept a few dozen clients that asked for a photo and read nothing holding the room of all.
constexpr size_t kSmallAnswer = size_t{64} << 10;
// A request still being sent is ended to make room for one that has come whole only when it holds more than the
// refusal it is answered with.
constexpr size_t kWorthEnding = 256;
// Connections accepted in a turn of the loop: the ones accepted are read before the next many are, so that a
// flood of connections does not make room by ending one whose request has come but was not read yet.
constexpr int kAcceptsATurn = 64;
// Once its answer is out, a connection is read to its end before it is closed, until its client has been silent
// for a moment: closing one with bytes unread would reset it, and a client still sending (one refused mid-body, an
// upload past its bound that did not wait for "100 Continue") would lose the answer. What is read is thrown away
// as it comes, so it costs no memory; the connection's deadline still ends it, and so does more than an upload's
// worth of bytes.
constexpr std::chrono::milliseconds kDrainTime{1000};
constexpr size_t kMostDrained = size_t{16} << 20;

const char* reasonOf(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 411:
      return "Length Required";
    case 413:
      return "Payload Too Large";
    case 414:
      return "URI Too Long";
    case 415:
      return "Unsupported Media Type";
    case 421:
      return "Misdirected Request";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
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

// SIGPIPE held back from the thread that makes one: sendfile has no MSG_NOSIGNAL, and a client that has gone would
// otherwise end the whole program; the write fails with EPIPE instead. One the thread was sent is taken before the
// thread's signals are as they were.
class PipeSignalHeld {
 public:
  PipeSignalHeld() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &before_);
  }
  ~PipeSignalHeld() {
    const timespec now{};
    while (::sigtimedwait(&pipe_, nullptr, &now) == SIGPIPE) {
    }
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
  }
  PipeSignalHeld(const PipeSignalHeld&) = delete;
  PipeSignalHeld& operator=(const PipeSignalHeld&) = delete;

 private:
  sigset_t pipe_{};
  sigset_t before_{};
};

// What one try at sending an answer came to.
enum class Sending { Whole, Blocked, Failed };

// Sends what the client takes now of an answer: its head, its body, then `fileBytes` of `file` (by the system, from
// the file's own offset: the bytes never pass through here), from `sent` on, which it moves on by what goes. Never
// waits for the client. Hold SIGPIPE back (PipeSignalHeld) when there is a file.
Sending sendWhatGoes(int socket, const std::string& head, const std::string& body, int file, uint64_t fileBytes,
                     uint64_t& sent) {
  const uint64_t inMemory = head.size() + body.size();
  const uint64_t total = inMemory + fileBytes;
  while (sent < total) {
    ssize_t count = 0;
    if (sent < inMemory) {
      const bool inHead = sent < head.size();
      const std::string& part = inHead ? head : body;
      const size_t at = static_cast<size_t>(inHead ? sent : sent - head.size());
      // The head goes with what follows it in as few packets as may be.
      const bool more = sent + (part.size() - at) < total;
      count = ::send(socket, part.data() + at, part.size() - at, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
    } else {
      off_t at = static_cast<off_t>(sent - inMemory);
      count = ::sendfile(socket, file, &at, static_cast<size_t>(total - sent));
      // A file that ends before its bytes (cut short since it was opened) cannot give what the head promised.
      if (count == 0) return Sending::Failed;
    }
    if (count > 0) {
      sent += static_cast<uint64_t>(count);
      continue;
    }
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? Sending::Blocked : Sending::Failed;
  }
  return Sending::Whole;
}

// What all connections hold, against its bound: taken and given back by the server's loop, and taken by the
// threads whose answers need more room than was set aside for them.
class HeldBytes {
 public:
  explicit HeldBytes(size_t bound) : bound_(bound) {}
  // Whether `bytes` more fit; they are counted when they do.
  bool take(size_t bytes) {
    size_t now = held_.load();
    do {
      if (bytes > bound_ || now > bound_ - bytes) return false;
    } while (!held_.compare_exchange_weak(now, now + bytes));
    return true;
  }
  // Counted whether they fit or not: the few bytes of a refusal, which is never itself refused.
  void force(size_t bytes) { held_ += bytes; }
  void give(size_t bytes) { held_ -= bytes; }
  size_t room() const {
    const size_t now = held_.load();
    return now < bound_ ? bound_ - now : 0;
  }
  void clear() { held_ = 0; }

 private:
  const size_t bound_;
  std::atomic<size_t> held_{0};
};

}  // namespace

// A request handed to a thread, and the answer it makes.
struct BoundedServer::Exchange {
  uint64_t id = 0;
  int socket = -1;
  RequestBytes request;
  // A form, whose fields the server reads itself from its body.
  bool form = false;
  // The answer: what httplib wrote (its head, and its body when it wrote one), and the body it made, kept as it
  // stands rather than copied.
  std::string answer;
  std::string body;
  std::string remoteIp;
  int remotePort = 0;
  std::string localIp;
  int localPort = 0;
  // Set by the server's loop once the connection's deadline has passed (or the server stops): the connection is
  // shut, and a thread that has not begun on the request leaves it.
  std::atomic<bool> ended{false};

  // The answer's room: at most `answerBound` bytes, the first `allowance` of them set aside when the request was
  // handed over, more taken from what all may hold as needed (`extra`, given back by the loop).
  HeldBytes* held = nullptr;
  size_t answerBound = 0;
  size_t allowance = 0;
  size_t used = 0;
  size_t extra = 0;
  // The status the answer is refused with, once it could not be held: 500 past its bound, 503 for want of room.
  int refused = 0;
  // A file the answer's body is sent from (answerWithFile), and its bytes, until the loop takes it.
  int file = -1;
  uint64_t fileBytes = 0;
  // The server's count of the files answers hold, which holds this one's from the moment it is taken: the client
  // may see the answer begin (its thread sends it) before the loop has the file.
  std::atomic<size_t>* filesOpen = nullptr;
  // What of the answer its thread sent, and how that ended.
  uint64_t sent = 0;
  Sending sending = Sending::Blocked;
  // Set once its thread is done with it (the loop may have it from the list of finished requests a moment before).
  std::atomic<bool> threadDone{false};

  Exchange() = default;
  Exchange(const Exchange&) = delete;
  Exchange& operator=(const Exchange&) = delete;
  ~Exchange() { dropFile(); }
  void dropFile() {
    if (file >= 0) {
      ::close(file);
      if (filesOpen) --*filesOpen;
    }
    file = -1;
    fileBytes = 0;
  }

  // Whether `bytes` more of the answer may be made; the thread answering only.
  bool room(size_t bytes) {
    if (refused != 0) return false;
    if (bytes > answerBound - used) {
      refused = 500;
      return false;
    }
    if (used + bytes > allowance + extra) {
      const size_t more = used + bytes - allowance - extra;
      if (!held->take(more)) {
        refused = 503;
        return false;
      }
      extra += more;
    }
    used += bytes;
    return true;
  }
};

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

class BoundedServer::Loop {
 public:
  Loop(BoundedServer& server, int listening, int stop)
      : server_(server),
        bounds_(server.bounds_),
        listening_(listening),
        stop_(stop),
        mostConnections_(mostConnections(server.bounds_.connections)),
        own_(server.host_, server.port_),
        held_(server.bounds_.heldBytes) {}

  ~Loop() {
    if (finishedSignal_ >= 0) ::close(finishedSignal_);
    if (events_ >= 0) ::close(events_);
  }

  bool run();

 private:
  // A request that has come whole waits (Waiting) until there is room for it, then is worked on (Working).
  enum class Stage { Reading, Waiting, Working, Writing, Draining };
  struct Connection {
    Connection(int socket, Clock::time_point now, const ConnectionBounds& bounds, const OwnAddress& own)
        : socket(socket), accepted(now), lastProgress(now), reader(bounds, own) {}
    int socket;
    Clock::time_point accepted;
    Clock::time_point lastProgress;
    Stage stage = Stage::Reading;
    RequestReader reader;
    // What it counts against the bound on what all connections hold.
    size_t held = 0;
    // The exchange a thread has, or one waiting for room (and the room it wants in all).
    std::shared_ptr<Exchange> exchange;
    std::shared_ptr<Exchange> waiting;
    size_t wants = 0;
    // The answer's head and body, sent one after the other, and then the file its body is sent from, if any.
    std::string answer;
    std::string answerBody;
    uint64_t sent = 0;
    int file = -1;
    uint64_t fileBytes = 0;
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
  // The descriptors the server holds: a connection's, and a file's being sent on one.
  size_t descriptors() const { return connections_.size() + filesOpen_; }
  void closeFile(Connection& connection);
  // Ends a connection to make room for another: the one whose client has kept it waiting longest for a byte, once
  // what it sent is read (a connection whose request has come whole is handed over instead; one that sent more is
  // no longer the idlest), the newest when every one is sending, else one taking its answer; false when every
  // connection is with a thread.
  bool makeRoom();
  void pauseAccepting();
  void resumeAccepting();
  void read(uint64_t id, Connection& connection);
  // A connection still sending its request took bytes (or none, at `now`): it is that much less idle.
  void progressed(uint64_t id, Connection& connection, Clock::time_point now);
  void leaveReading(uint64_t id, Connection& connection);
  // Whether what a connection sending its request holds now fits beside what the others hold; it is counted
  // when it does.
  bool account(Connection& connection);
  // Sets `bytes` aside for a request that has come whole, ending requests still being sent, those holding most
  // first, while that makes the room; false when the room is held by requests being answered.
  bool holdFor(size_t bytes);
  void release(Connection& connection);
  // A request that has come whole: it is given to a thread once it has its room.
  void handOver(uint64_t id, Connection& connection);
  bool admit(uint64_t id, Connection& connection);
  void admitWaiting();
  // Takes the answers the threads are done with; with `sending`, also those a thread is still sending what the
  // client takes at once, waiting for that (never for a client).
  void collectFinished(bool sending = false);
  // The connection's answer is `head` and then `body`, held in place of what it held, and then the `fileBytes`
  // of `file` (which the connection takes), sent by the system from the file as the client takes them; the first
  // `sent` bytes of it have gone already.
  void answerWith(uint64_t id, Connection& connection, std::string head, std::string body = {}, int file = -1,
                  uint64_t fileBytes = 0, uint64_t sent = 0);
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
  const OwnAddress own_;
  int events_ = -1;
  int finishedSignal_ = -1;
  // The files answers hold, counted from when a thread takes one (before the connections, whose exchanges count
  // theirs down as they go).
  std::atomic<size_t> filesOpen_{0};
  std::map<uint64_t, Connection> connections_;
  std::set<std::pair<Clock::time_point, uint64_t>> due_;
  // The connections sending their requests, by their last byte's time.
  std::set<std::pair<Clock::time_point, uint64_t>> idle_;
  // The requests that have come whole and wait for room, in the order they came.
  std::deque<uint64_t> waiting_;
  std::optional<Clock::time_point> resumeAt_;
  bool accepting_ = true;
  HeldBytes held_;
  uint64_t nextId_ = 1;
  std::unique_ptr<ConnectionThreads> threads_;
  // The requests the threads are done with, for the loop to send their answers.
  std::mutex finishedMutex_;
  std::vector<uint64_t> finished_;
};

bool BoundedServer::Loop::run() {
  const PipeSignalHeld pipeSignalHeld;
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
    bool connecting = false;
    for (int i = 0; i < count; ++i) {
      const uint64_t mark = ready[i].data.u64;
      if (mark == kStop) {
        endAll();
        return true;
      }
      if (mark == kListening) {
        connecting = true;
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
    // New connections last: what the connections of the turn sent is read before any of them is ended to make
    // room for one.
    if (connecting) accept();
    expire(Clock::now());
    // Whatever the turn gave back is room for the requests waiting for it.
    admitWaiting();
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
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) == 0) {
      describe(local, connection.localIp, connection.localPort);
    }
    idle_.emplace(now, id);
    watch(id, connection, EPOLLIN);
    schedule(id, connection);
  }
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

void BoundedServer::Loop::progressed(uint64_t id, Connection& connection, Clock::time_point now) {
  if (connection.stage == Stage::Reading) {
    idle_.erase({connection.lastProgress, id});
    idle_.emplace(now, id);
  }
  connection.lastProgress = now;
}

void BoundedServer::Loop::leaveReading(uint64_t id, Connection& connection) {
  if (connection.stage == Stage::Reading) idle_.erase({connection.lastProgress, id});
}

bool BoundedServer::Loop::account(Connection& connection) {
  const size_t now = connection.reader.heldBytes();
  if (now <= connection.held) {
    held_.give(connection.held - now);
  } else if (!waiting_.empty() || !held_.take(now - connection.held)) {
    // The room there is goes to the requests that have come whole first.
    return false;
  }
  connection.held = now;
  return true;
}

bool BoundedServer::Loop::holdFor(size_t bytes) {
  if (held_.take(bytes)) return true;
  size_t partial = 0;
  for (const auto& [id, connection] : connections_) {
    if (connection.stage == Stage::Reading && connection.held > kWorthEnding) partial += connection.held;
  }
  if (held_.room() + partial < bytes) return false;
  while (!held_.take(bytes)) {
    // Of those holding as much, the one sending longest (the map is in the order connections came).
    uint64_t most = 0;
    size_t mostHeld = kWorthEnding;
    for (const auto& [id, connection] : connections_) {
      if (connection.stage == Stage::Reading && connection.held > mostHeld) {
        most = id;
        mostHeld = connection.held;
      }
    }
    if (most == 0) return false;
    answerWith(most, connections_.at(most), refusalText(503));
  }
  return true;
}

void BoundedServer::Loop::release(Connection& connection) {
  held_.give(connection.held);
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
    progressed(id, connection, Clock::now());
    if (progress == RequestReader::Progress::Refused) {
      if (reader.refusal() == 0) {
        close(id);
      } else {
        answerWith(id, connection, refusalText(reader.refusal()));
      }
      return;
    }
    // A request still being sent has the room its bytes take, or none; one that has come whole is weighed as a
    // whole when it is handed over.
    if (progress == RequestReader::Progress::Reading && !account(connection)) {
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
  const RequestReader& reader = connection.reader;
  const size_t weight = reader.headBytes() * kParsedWeight +
                        reader.bodyBytes() * (reader.upload() ? kUploadWeight : kParsedWeight) +
                        reader.fields() * kFieldWeight;
  auto exchange = std::make_shared<Exchange>();
  exchange->id = id;
  exchange->socket = connection.socket;
  exchange->form = reader.form();
  exchange->request = connection.reader.takeRequest();
  exchange->remoteIp = connection.remoteIp;
  exchange->remotePort = connection.remotePort;
  exchange->localIp = connection.localIp;
  exchange->localPort = connection.localPort;
  exchange->held = &held_;
  exchange->filesOpen = &filesOpen_;
  exchange->answerBound = bounds_.answerBytes;
  exchange->allowance = std::min(kSmallAnswer, bounds_.answerBytes);
  const size_t wants = weight + exchange->allowance;
  // One that would not fit were every other request gone is refused now rather than kept to its deadline.
  if (wants > bounds_.heldBytes) {
    answerWith(id, connection, refusalText(503));
    return;
  }
  // It keeps the room its bytes hold (they are the exchange's now, counted in its weight) while it waits for the
  // rest.
  leaveReading(id, connection);
  connection.stage = Stage::Waiting;
  connection.waiting = std::move(exchange);
  connection.wants = wants;
  watch(id, connection, 0);
  schedule(id, connection);
  if (!admit(id, connection)) waiting_.push_back(id);
}

bool BoundedServer::Loop::admit(uint64_t id, Connection& connection) {
  const size_t more = connection.wants > connection.held ? connection.wants - connection.held : 0;
  if (!holdFor(more)) return false;
  connection.held += more;
  connection.stage = Stage::Working;
  auto exchange = std::move(connection.waiting);
  connection.exchange = exchange;
  schedule(id, connection);
  threads_->enqueue([this, exchange] {
    // A request whose connection ended while it waited for a thread is left: nobody would see its answer.
    const bool answering = !exchange->ended;
    if (answering) server_.answer(*exchange);
    // Told to the loop before its client can see any of the answer: a client that has seen it and comes again
    // finds the loop weighing the newcomer after this connection's end, as when the loop sent every answer.
    {
      std::lock_guard lock(finishedMutex_);
      finished_.push_back(exchange->id);
    }
    // The thread sends what the client takes at once, so that answers go out side by side rather than one after
    // another through the loop; the rest is the loop's to send as the client takes it, so no thread waits for a
    // client. An answer gone whole is ended at once: the client need not wait for the loop to see its end.
    if (answering && !exchange->answer.empty()) {
      std::optional<PipeSignalHeld> pipeSignalHeld;
      if (exchange->file >= 0) pipeSignalHeld.emplace();
      exchange->sending = sendWhatGoes(exchange->socket, exchange->answer, exchange->body, exchange->file,
                                       exchange->fileBytes, exchange->sent);
      if (exchange->sending == Sending::Whole) ::shutdown(exchange->socket, SHUT_WR);
    }
    exchange->threadDone.store(true);
    exchange->threadDone.notify_all();
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(finishedSignal_, &one, sizeof one);
  });
  return true;
}

void BoundedServer::Loop::admitWaiting() {
  // In the order they came, each that now fits: a small request is not kept behind a large one.
  for (size_t i = 0; i < waiting_.size();) {
    const auto found = connections_.find(waiting_[i]);
    if (found == connections_.end() || found->second.stage != Stage::Waiting || admit(found->first, found->second)) {
      waiting_.erase(waiting_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

void BoundedServer::Loop::collectFinished(bool sending) {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t taken = ::read(finishedSignal_, &count, sizeof count);
  std::vector<uint64_t> finished;
  {
    std::lock_guard lock(finishedMutex_);
    finished.swap(finished_);
  }
  std::vector<uint64_t> stillSending;
  for (const uint64_t id : finished) {
    auto found = connections_.find(id);
    if (found == connections_.end()) continue;
    Connection& connection = found->second;
    if (connection.exchange && !connection.exchange->threadDone) {
      // Its thread signals again once it is done.
      if (!sending) {
        stillSending.push_back(id);
        continue;
      }
      connection.exchange->threadDone.wait(false);
    }
    auto exchange = std::move(connection.exchange);
    if (!exchange) {
      close(id);
      continue;
    }
    // The room its answer took beyond what was set aside is the connection's to give back.
    connection.held += exchange->extra;
    if (exchange->ended || exchange->sending == Sending::Failed) {
      close(id);
      continue;
    }
    const uint64_t fileBytes = exchange->fileBytes;
    answerWith(id, connection, std::move(exchange->answer), std::move(exchange->body),
               std::exchange(exchange->file, -1), fileBytes, exchange->sent);
  }
  if (!stillSending.empty()) {
    std::lock_guard lock(finishedMutex_);
    finished_.insert(finished_.end(), stillSending.begin(), stillSending.end());
  }
}

void BoundedServer::Loop::answerWith(uint64_t id, Connection& connection, std::string head, std::string body, int file,
                                     uint64_t fileBytes, uint64_t sent) {
  connection.reader.takeRequest();
  leaveReading(id, connection);
  // Counted since its thread took it.
  if (file >= 0) {
    connection.file = file;
    connection.fileBytes = fileBytes;
  }
  if (head.empty()) {
    close(id);
    return;
  }
  // An answer made by a thread was held to its room as it was made, and a refusal is a few bytes: either takes
  // the place of what the connection held.
  const size_t size = head.capacity() + body.capacity();
  if (size <= connection.held) {
    held_.give(connection.held - size);
  } else {
    held_.force(size - connection.held);
  }
  connection.held = size;
  connection.answer = std::move(head);
  connection.answerBody = std::move(body);
  connection.sent = sent;
  if (connection.file < 0) connection.fileBytes = 0;
  connection.stage = Stage::Writing;
  connection.lastProgress = Clock::now();
  write(id, connection);
}

void BoundedServer::Loop::write(uint64_t id, Connection& connection) {
  const uint64_t before = connection.sent;
  const Sending sending = sendWhatGoes(connection.socket, connection.answer, connection.answerBody, connection.file,
                                       connection.fileBytes, connection.sent);
  if (connection.sent != before) connection.lastProgress = Clock::now();
  if (sending == Sending::Failed) {
    close(id);
    return;
  }
  if (sending == Sending::Blocked) {
    // Most answers go out whole at once; one that does not waits for the client to take more.
    watch(id, connection, EPOLLOUT);
    schedule(id, connection);
    return;
  }
  ::shutdown(connection.socket, SHUT_WR);
  release(connection);
  closeFile(connection);
  std::string().swap(connection.answer);
  std::string().swap(connection.answerBody);
  connection.stage = Stage::Draining;
  connection.drainUntil = Clock::now() + kDrainTime;
  watch(id, connection, EPOLLIN);
  // A client that took its answer whole from its thread may have gone already: its connection goes now, before
  // any newcomer is weighed against it.
  drain(id, connection);
}

void BoundedServer::Loop::drain(uint64_t id, Connection& connection) {
  char bytes[16384];
  for (;;) {
    const ssize_t received = ::recv(connection.socket, bytes, sizeof bytes, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      connection.drainUntil = Clock::now() + kDrainTime;
      schedule(id, connection);
      return;
    }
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
