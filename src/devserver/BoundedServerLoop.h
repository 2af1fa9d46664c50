// The development server's loop: one thread with epoll that reads and writes every connection as its bytes come
// and go, so that a slow or silent client holds no thread. What it bounds is spread by concern: accepting and
// ending connections (BoundedServerConnections.cpp: how many are open at once, with the files answers send from),
// the room's accounting (BoundedServerRoom.cpp: what all connections' requests and answers hold), sending answers
// (BoundedServerAnswers.cpp: no thread waits for a client; a connection is read to its end before it closes), and
// here its turn, reading requests and each connection's deadline.
#pragma once

#include <sys/epoll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "devserver/BoundedServer.h"
#include "devserver/BoundedServerExchange.h"
#include "devserver/ConnectionBounds.h"
#include "devserver/ConnectionThreads.h"
#include "devserver/HeldBytes.h"
#include "devserver/RequestReader.h"

namespace devserver {

class BoundedServer::Loop {
 public:
  using Clock = std::chrono::steady_clock;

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
    // Its answer's thread sent all of it and ended it.
    bool endedByThread = false;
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

  // How many connections may be open at once: the bound, and no more than half the descriptors the process may
  // open, so that the app keeps the rest.
  static size_t mostConnections(size_t bound);
  Clock::time_point deadlineOf(const Connection& connection) const { return connection.accepted + bounds_.deadline; }
  void watch(uint64_t id, Connection& connection, uint32_t events);
  void schedule(uint64_t id, Connection& connection);
  void accept();
  // Learns the address connections come to, when the listening socket has one of its own.
  void learnListeningAddress();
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
  // On the thread given the request: its answer, sent as far as its client takes it at once.
  void answerOnThread(Exchange& exchange);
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
  // Whether the loop has been told of answers it has not taken yet: a thread done while it is tells it nothing more,
  // as the loop takes every answer done by then, so that answers done together wake it once.
  std::atomic<bool> finishedTold_{false};
  // The address the connections come to, when the listening socket's own is one (not every address of the
  // machine): each connection's is then known without asking the system.
  std::string listeningIp_;
  int listeningPort_ = 0;
};

}  // namespace devserver
