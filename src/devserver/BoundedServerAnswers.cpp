// Sending answers: the thread that made an answer sends what its client takes at once and the loop the rest as
// the client takes it, so that no thread ever waits for a client; the loop hears of an answer before its client
// sees any of it. Once its answer is out a connection is read to its end, at most an upload's worth and until its
// client has been silent a moment, before it is closed.
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devserver/AnswerSending.h"
#include "devserver/BoundedServerLoop.h"
#include "devserver/PipeSignalHeld.h"

namespace devserver {
namespace {

// Once its answer is out, a connection is read to its end before it is closed, until its client has been silent
// for a moment: closing one with bytes unread would reset it, and a client still sending (one refused mid-body, an
// upload past its bound that did not wait for "100 Continue") would lose the answer. What is read is thrown away
// as it comes, so it costs no memory; the connection's deadline still ends it, and so does more than an upload's
// worth of bytes.
constexpr std::chrono::milliseconds kDrainTime{1000};
constexpr size_t kMostDrained = size_t{16} << 20;

}  // namespace

void BoundedServer::Loop::answerOnThread(Exchange& exchange) {
  // A request whose connection ended while it waited for a thread is left: nobody would see its answer.
  const bool answering = !exchange.ended;
  if (answering) server_.answer(exchange);
  // Told to the loop before its client can see any of the answer: a client that has seen it and comes again
  // finds the loop weighing the newcomer after this connection's end, as when the loop sent every answer.
  {
    std::lock_guard lock(finishedMutex_);
    finished_.push_back(exchange.id);
  }
  // The thread sends what the client takes at once, so that answers go out side by side rather than one after
  // another through the loop; the rest is the loop's to send as the client takes it, so no thread waits for a
  // client. An answer gone whole is ended at once: the client need not wait for the loop to see its end.
  if (answering && !exchange.answer.empty()) {
    // Once for the thread's life, from its first file on: three calls to the system around every file sent cost a
    // small photo's answer more than sending it.
    if (exchange.file >= 0) static thread_local const PipeSignalHeld pipeSignalHeld;
    exchange.sending =
        sendWhatGoes(exchange.socket, exchange.answer, exchange.body, exchange.file, exchange.fileBytes, exchange.sent);
    if (exchange.sending == Sending::Whole) ::shutdown(exchange.socket, SHUT_WR);
  }
  exchange.threadDone.store(true);
  exchange.threadDone.notify_all();
  if (finishedTold_.exchange(true)) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(finishedSignal_, &one, sizeof one);
}

void BoundedServer::Loop::collectFinished(bool sending) {
  uint64_t count = 0;
  [[maybe_unused]] const ssize_t taken = ::read(finishedSignal_, &count, sizeof count);
  // After the signal is taken and before the list is: a thread done after this tells the loop again, and the
  // signal it sends is not one this turn has already taken.
  finishedTold_.store(false);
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
      // Its thread tells the loop again once it is done.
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
    connection.endedByThread = exchange->sending == Sending::Whole;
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
  if (!connection.endedByThread) ::shutdown(connection.socket, SHUT_WR);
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

}  // namespace devserver
