// A request handed to one of the development server's threads, and the answer it makes there: the answer's
// room is held to its own bound and to what all connections may hold (HeldBytes) as each of its bytes is made, and
// a file it is sent from counts as a connection from the moment the answer takes it.
#pragma once

#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "devserver/AnswerSending.h"
#include "devserver/BoundedServer.h"
#include "devserver/HeldBytes.h"
#include "devserver/RequestReader.h"

namespace devserver {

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

}  // namespace devserver
