// An httplib server held to the development server's bounds. One thread of its own does every connection's
// reading and writing as the bytes come and go, each request read through a RequestReader, so that a slow or
// silent client holds no thread and a client whose request arrives is answered however many others dawdle; a
// request is handed to a thread (ConnectionThreads) only once all of it has come and there is room for it and its
// answer, and httplib reads it, and writes its answer, in memory, held to the answer's bound as it is made; that
// thread sends what the client takes at once, never waiting for it, and the loop the rest. Each
// connection has a deadline of its own, counted from its acceptance. The server takes httplib's post-routing handler
// for itself.
#pragma once

#include <httplib.h>

#include <cstdint>
#include <memory>
#include <string>

#include "devserver/ConnectionBounds.h"

namespace devserver {

class BoundedServer : public httplib::Server {
 public:
  BoundedServer();
  ~BoundedServer() override;

  // Before serve().
  void setBounds(const ConnectionBounds& bounds);
  // The bounds the server applies (ConnectionBounds' own unless set).
  const ConnectionBounds& bounds() const { return bounds_; }

  // Listens on `host`:`port` (0: a port the system picks) with the system's own backlog, so that many clients
  // connecting at once are not turned away by a short queue. The port, or -1. A request is answered only when it
  // names this address and port in its "Host" (for 127.0.0.1, "localhost" too) and bears no browser's mark of
  // another site (RequestReader).
  int listenOn(const std::string& host, int port);

  // Answers until end(); once, on the thread that serves, after listenOn().
  bool serve();
  // Ends every connection still open, whatever its client is sending, and makes serve() return once the threads
  // answering are done (at once when it has not begun). Any other thread.
  void end();

  // On the thread answering a request (a route's handler): the answer's body is the `bytes` of the regular file
  // open at `file` from its start, which the server takes and closes. The system sends them from the file to the
  // client as the client takes them, so the file never passes through the server's memory and the answer holds no
  // room of what all connections may hold, however slowly its client reads; the descriptor counts as a connection
  // does. A file past the answer's bound is refused (500). False, and `file` closed, on a thread answering no
  // request of a BoundedServer.
  static bool answerWithFile(httplib::Response& response, int file, uint64_t bytes, const char* type);

 private:
  class Loop;
  struct Exchange;
  class ExchangeStream;
  // On a thread of ConnectionThreads: the request's answer, as httplib makes it.
  void answer(Exchange& exchange);
  // httplib's answer once it is made and before it is written: its body is kept as it stands, within the
  // answer's room, or dropped.
  static void keepBody(const httplib::Request& request, httplib::Response& response);

  // The exchange this thread is answering.
  static thread_local Exchange* answering_;

  ConnectionBounds bounds_;
  // Where it listens.
  std::string host_;
  int port_ = 0;
  // Readable once the server stops.
  int stop_ = -1;
};

}  // namespace devserver
