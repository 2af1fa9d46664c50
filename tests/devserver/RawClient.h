// Clients of the development server that misbehave as a local process could: plain sockets on 127.0.0.1 that
// send what they like, as slowly as they like, and a look at what the server made the process hold.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace raw_client {

// The "Host" line of a request to the server at 127.0.0.1:`port`, as the app's HTTP layer writes it: the server
// answers only requests that name it so.
std::string hostLine(int port);
// `request` (a request line, and what follows it) with that line after its request line.
std::string addressedTo(int port, const std::string& request);

// A connection to 127.0.0.1:`port`, or -1. A send the server never takes fails after a while rather than
// holding the test. With a `receiveBuffer` (bytes), the client takes little at a time, so that an answer of
// megabytes cannot all go out at once however large the system's buffers grow.
int connectTo(int port, int receiveBuffer = 0);
// `count` connections to 127.0.0.1:`port`, each open; fewer when one could not be made.
std::vector<int> connectMany(int port, size_t count);
bool sendAll(int fd, const std::string& bytes);
// Whether the server ended the connection (end of stream, or reset) within `within`; what it sent is dropped.
bool endedWithin(int fd, std::chrono::milliseconds within);
// The status line's status of the answer the server sends on `fd` within a few seconds (0 for none), past any
// "100 Continue"; the answer's bytes up to its head's end in `head` when given.
int answerStatus(int fd, std::string* head = nullptr);
// The status a whole request gets on a connection of its own.
int statusOf(int port, const std::string& request);

// An answer as it came: its status (0 for none), its head up to its blank line and what followed, up to the
// connection's end (the server ends a connection once it has answered), within a few seconds.
struct Answer {
  int status = 0;
  std::string head;
  std::string body;
};
Answer wholeAnswer(int fd);
Answer answerTo(int port, const std::string& request);

// A multipart body of exactly `raw` bytes holding one file, parted by kMultipart's boundary.
std::string multipartOf(size_t raw);
inline constexpr const char* kMultipart = "multipart/form-data; boundary=b0undary";
// `head`'s request line and headers with a type and a length, and the head's end.
std::string announced(const std::string& head, const char* type, size_t length);

// A client that sends `head` and then `filler` over and over, up to `most` bytes in all, stopping as soon as the
// server answers or stops taking them.
struct Flood {
  int status = 0;
  size_t sent = 0;
};
Flood flood(int port, const std::string& head, const std::string& filler, size_t most);

// The process's peak resident memory in KiB since the last resetPeak().
long peakKiB();
bool resetPeak();
size_t threadsOfThisProcess();

}  // namespace raw_client
