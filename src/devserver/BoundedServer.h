// An httplib server that holds each connection to the development server's bounds: every accepted connection is
// read and written through a BoundedConnection with a deadline of its own, a body announced past the bound is
// refused before any of it is read, and its threads grow only to the bound's number.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <mutex>

#include "devserver/ConnectionBounds.h"

namespace devserver {

class BoundedServer : public httplib::Server {
 public:
  BoundedServer();
  ~BoundedServer() override;

  // Before serve().
  void setBounds(const ConnectionBounds& bounds);

  // Answers on the bound port until end(); once, on the thread that serves.
  bool serve();
  // Stops listening and ends every connection still open, whatever its client is sending, and returns once
  // serve() is under way (or over); serve() returns once each connection's thread is done. Any other thread.
  void end();

 private:
  bool process_and_close_socket(socket_t sock) override;
  void markServing();

  ConnectionBounds bounds_;
  // Readable once the server stops: every connection waits on it beside its own socket.
  int stop_ = -1;
  // A stop before the loop is under way would find nothing to stop, and the loop, starting after it, would wait
  // for connections for ever.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool serving_ = false;
};

}  // namespace devserver
