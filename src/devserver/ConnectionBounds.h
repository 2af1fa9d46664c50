// What one client may make the development server hold. The server runs inside `velmo`, so whatever a client
// makes it read into memory, or how long it keeps a thread, is taken from the app itself.
#pragma once

#include <chrono>
#include <cstddef>

namespace devserver {

struct ConnectionBounds {
  // A connection still open this long after it was accepted (its wait for a thread included) is ended, whatever
  // its client is sending, so that clients dripping their requests cannot hold the server's threads.
  std::chrono::milliseconds deadline{30000};
  // The longest wait for the client's next byte, or for room to send it the next one.
  std::chrono::milliseconds byteWait{5000};
  // Each line of a request's head, line end included: the request line (414 past it) and each header line
  // (431), and the whole head up to its blank line (431).
  size_t requestLineBytes = 8192;
  size_t headerLineBytes = 8192;
  size_t headBytes = 32768;
  // All a request may send after its head, as it comes on the wire (a chunked body's chunk sizes and line ends
  // count): an avatar or a chat file is far smaller. A larger announced length is refused before any of it is
  // read (413).
  size_t bodyBytes = size_t{16} << 20;
  // Threads to start with, and how many may run while every one is busy: the app's own requests come a few at
  // a time, and each thread started costs the launch a stack and a heap arena of its own.
  size_t threads = 1;
  size_t mostThreads = 32;
};

}  // namespace devserver
