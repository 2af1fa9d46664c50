// What clients may make the development server hold. The server runs inside `velmo`, so whatever a client makes
// it read into memory, or how long it keeps a connection, is taken from the app itself.
#pragma once

#include <chrono>
#include <cstddef>

namespace devserver {

struct ConnectionBounds {
  // A connection still open this long after it was accepted is ended, whatever it is doing (sending its request,
  // waiting for a thread, being answered, or taking its answer), so that no client keeps one longer.
  std::chrono::milliseconds deadline{30000};
  // The longest wait for the client's next byte, or for room to send it the next one.
  std::chrono::milliseconds byteWait{5000};
  // Each line of a request's head, line end included: the request line (414 past it) and each header line
  // (431), and the whole head up to its blank line (431).
  size_t requestLineBytes = 8192;
  size_t headerLineBytes = 8192;
  size_t headBytes = 32768;
  // All a request may send after its head, as it comes on the wire (a chunked body's chunk sizes and line ends
  // count); a larger announced length is refused before any of it is read (413). The app's form and JSON bodies
  // are a few kilobytes, and reading one costs the server tens of times its size, so every body but an upload is
  // small. An upload (multipart/form-data) is an avatar or a chat file, at most 4 MB, with its fields.
  size_t bodyBytes = size_t{64} << 10;
  size_t uploadBytes = (size_t{4} << 20) + (size_t{64} << 10);
  // A form body (application/x-www-form-urlencoded): httplib answers a longer one 413 itself, after reading it.
  size_t formBytes = 8192;
  // What all connections together may make the server hold: the requests being read or answered, each weighed by
  // what reading it costs, and the answers not yet sent. A request that would take it past this is refused (503)
  // when it comes to that, before the rest of its body is read.
  size_t heldBytes = size_t{64} << 20;
  // Connections open at once (no more than half the descriptors the process may open): past it, the connection
  // that has been sending its request longest is ended to make room, so silent clients cannot keep others out.
  size_t connections = 1024;
  // Threads to start with, and how many may work on requests at once: the app's own requests come a few at a
  // time, and each thread started costs the launch a stack and a heap arena of its own. A thread is given a
  // request only once all of it has come, so that slow clients hold none.
  size_t threads = 1;
  size_t mostThreads = 32;
};

}  // namespace devserver
