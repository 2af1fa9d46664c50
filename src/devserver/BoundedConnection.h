// One accepted connection of the development server as httplib reads and writes it, held to the server's
// bounds where its bytes enter: httplib itself reads a request line, a header line and a chunked body whole,
// however long, so the bytes it is given are counted here, and past a bound it is given no more.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "devserver/ConnectionBounds.h"

namespace devserver {

class BoundedConnection : public httplib::Stream {
 public:
  // Reads and writes `socket` (owned by the caller) until `deadline`, or until `stop` (a descriptor that becomes
  // readable when the server stops) is readable. On the thread that serves the connection.
  BoundedConnection(int socket, const ConnectionBounds& bounds, std::chrono::steady_clock::time_point deadline,
                    int stop);

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override;

  // The status a bound crossed calls for: 414 (the request line), 431 (a header line or the whole head), 413
  // (what follows the head); 0 while none is. From the bound on, nothing more is read, and nothing httplib
  // writes goes out: the answer is the refusal's alone.
  int refusal() const { return refusal_; }
  // Sends the refusal's answer, when there is one.
  void sendRefusal();

 private:
  // Whether `events` came on the socket within the wait for a byte and the deadline, and before a stop.
  bool waitFor(short events) const;
  // How many of the next `count` bytes given to httplib keep within the bounds; any fewer marks the refusal.
  size_t admit(const char* bytes, size_t count);
  ssize_t send(const char* bytes, size_t size);

  const int socket_;
  const ConnectionBounds bounds_;
  const std::chrono::steady_clock::time_point deadline_;
  const int stop_;
  char buffer_[4096];
  size_t start_ = 0;
  size_t end_ = 0;
  // Where httplib is in the request: a line of the head (the request line first) and how far into it, or past
  // the head's blank line and how far into what follows.
  size_t line_ = 0;
  size_t lineBytes_ = 0;
  size_t headBytes_ = 0;
  char last_ = 0;
  bool inBody_ = false;
  size_t bodyBytes_ = 0;
  int refusal_ = 0;
};

}  // namespace devserver
