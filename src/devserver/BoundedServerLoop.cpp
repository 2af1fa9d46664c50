#include "devserver/BoundedServerLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "devserver/AnswerSending.h"
#include "devserver/PipeSignalHeld.h"

namespace devserver {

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
  learnListeningAddress();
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

}  // namespace devserver
