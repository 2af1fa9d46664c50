// The room's accounting: what all connections hold against one bound (ConnectionBounds' heldBytes). A request
// still being sent holds what its bytes take, or is refused 503 when they do not fit; one that has come whole is
// weighed by what it will cost parsed, with room set aside for its answer, and waits its turn until that fits
// (a small one is not kept behind a large one), ending requests still being sent for it, those holding most
// first; one that could never fit is refused at once.
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "devserver/AnswerSending.h"
#include "devserver/BoundedServerLoop.h"

namespace devserver {
namespace {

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

}  // namespace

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
  threads_->enqueue([this, exchange] { answerOnThread(*exchange); });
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

}  // namespace devserver
