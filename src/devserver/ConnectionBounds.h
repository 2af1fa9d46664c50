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
  // count); a larger announced length is refused before any of it is read (413). The app's JSON bodies are a few
  // kilobytes, and reading one costs the server tens of times its size, so every body but a form and an upload is
  // small. An upload (multipart/form-data) is an avatar or a chat file, at most 4 MB, with its fields.
  size_t bodyBytes = size_t{64} << 10;
  size_t uploadBytes = (size_t{4} << 20) + (size_t{64} << 10);
  // A form body (application/x-www-form-urlencoded), which must state its length (411 otherwise): the largest the
  // app sends is its address book's contacts match, 14 bytes a number as the app writes it ("%3B" between them),
  // so 10,000 numbers with the call's other fields are about 140 KB. And its fields: the app's forms have a dozen.
  size_t formBytes = size_t{160} << 10;
  size_t formFields = 256;
  // An answer, head and body: the largest the server makes is a chat file of 4 MB. One past it is refused (500)
  // before httplib writes it. A request named no part of an answer ("Range"), nor a compressed answer
  // ("Accept-Encoding"): httplib would build either in memory from the whole answer, and the app asks for neither.
  size_t answerBytes = (size_t{4} << 20) + (size_t{64} << 10);
  // What all connections together may make the server hold: the bytes of the requests being sent, as they are
  // held; a request once whole, weighed by what reading it costs, with room for its answer; and the answers not
  // yet sent. A request whose next bytes would take it past this is refused (503); a request that has come whole
  // ends those still being sent that hold most, or else waits (within its deadline) for the room requests being
  // answered give back.
  size_t heldBytes = size_t{64} << 20;
  // Connections open at once (no more than half the descriptors the process may open): past it, the one whose
  // client has kept it waiting longest for a byte is ended to make room, once what it sent has been read, so
  // silent clients cannot keep others out and a client whose request has come is answered.
  size_t connections = 1024;
  // Threads to start with, and how many may work on requests at once: the app's own requests come a few at a
  // time, and each thread started costs the launch a stack and a heap arena of its own. A thread is given a
  // request only once all of it has come, so that slow clients hold none.
  size_t threads = 1;
  size_t mostThreads = 32;
};

}  // namespace devserver
