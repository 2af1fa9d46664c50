#include "devserver/RawClient.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace raw_client {

using namespace std::chrono_literals;

std::string hostLine(int port) { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

// The host line goes right after the first '\n', so "GET / HTTP/1.1\r\n\r\n" becomes the request
// line, the host line, then the blank line.
std::string addressedTo(int port, const std::string& request) {
  const size_t lineEnd = request.find('\n') + 1;
  return request.substr(0, lineEnd) + hostLine(port) + request.substr(lineEnd);
}

int connectTo(int port, int receiveBuffer) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The receive buffer is set before connect so that it applies from the handshake on.
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  // The send timeout is what makes a blocked send return an error instead of hanging. sendAll and
  // flood treat that error as the end of sending.
  const timeval wait{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  return fd;
}

// Stops at the first failed connection, so the result holds only open descriptors, in the order
// they were made. The caller closes them.
std::vector<int> connectMany(int port, size_t count) {
  std::vector<int> made;
  for (size_t i = 0; i < count; ++i) {
    const int fd = connectTo(port);
    if (fd < 0) break;
    made.push_back(fd);
  }
  return made;
}

bool sendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE. A short
    // send just advances `sent`, and the loop resends the rest.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool endedWithin(int fd, std::chrono::milliseconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd watched{fd, POLLIN, 0};
    // The remaining time is clamped at zero because a negative poll timeout would block without
    // end. Both a timeout and a poll error count as "not ended".
    if (::poll(&watched, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) return false;
    // End of stream returns 0 and a reset returns -1, so both answer true. Any data received is
    // read and thrown away.
    if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

int answerStatus(int fd, std::string* head) {
  std::string answer;
  char buffer[4096];
  const auto until = std::chrono::steady_clock::now() + 10s;
  int status = 0;
  for (;;) {
    // An interim answer ("100 Continue") is followed by the answer itself.
    const size_t end = answer.find("\r\n\r\n");
    if (end != std::string::npos) {
      // Only a status line starting "HTTP/1.1 " is accepted; anything else gives 0.
      if (std::sscanf(answer.c_str(), "HTTP/1.1 %d", &status) != 1) return 0;
      if (status != 100) {
        if (head) *head = answer.substr(0, end + 4);
        return status;
      }
      // The interim head is dropped and the same buffer is searched again, since the final head
      // may already have arrived with it.
      answer.erase(0, end + 4);
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd watched{fd, POLLIN, 0};
    // One ten-second deadline covers every interim answer as well as the final one.
    if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) return 0;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return 0;
    answer.append(buffer, static_cast<size_t>(n));
  }
}

int statusOf(int port, const std::string& request) {
  const int fd = connectTo(port);
  if (fd < 0) return 0;
  sendAll(fd, request);
  const int status = answerStatus(fd);
  ::close(fd);
  return status;
}

Answer wholeAnswer(int fd) {
  Answer answer;
  std::string bytes;
  char buffer[65536];
  const auto until = std::chrono::steady_clock::now() + 10s;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd watched{fd, POLLIN, 0};
    // A timeout or a read error returns an empty Answer (status 0) even when bytes had already
    // arrived; only end of stream leads to the split below.
    if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) return answer;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0) return answer;
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  const size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos || std::sscanf(bytes.c_str(), "HTTP/1.1 %d", &answer.status) != 1) return answer;
  answer.head = bytes.substr(0, end + 4);
  answer.body = bytes.substr(end + 4);
  return answer;
}

Answer answerTo(int port, const std::string& request) {
  const int fd = connectTo(port);
  if (fd < 0) return {};
  sendAll(fd, request);
  Answer answer = wholeAnswer(fd);
  ::close(fd);
  return answer;
}

std::string multipartOf(size_t raw) {
  const std::string start =
      "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
      "Content-Type: image/png\r\n\r\n\x89PNG";
  const std::string end = "\r\n--b0undary--\r\n";
  // `raw` must be at least the two framing strings' combined length. Only the count of 'p' filler
  // bytes varies, so the body's size is exactly `raw`.
  return start + std::string(raw - start.size() - end.size(), 'p') + end;
}

std::string announced(const std::string& head, const char* type, size_t length) {
  return head + "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

Flood flood(int port, const std::string& head, const std::string& filler, size_t most) {
  Flood result;
  const int fd = connectTo(port);
  if (fd < 0) return result;
  if (sendAll(fd, head)) {
    result.sent = head.size();
    while (result.sent < most) {
      pollfd watched{fd, POLLIN, 0};
      // A zero-timeout poll checks whether the server has already answered or closed; either one
      // stops the sending.
      if (::poll(&watched, 1, 0) != 0) break;
      const ssize_t n = ::send(fd, filler.data(), filler.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      // `sent` can pass `most` by up to one filler's length, because the whole filler is offered
      // on every send.
      result.sent += static_cast<size_t>(n);
    }
  }
  result.status = answerStatus(fd);
  ::close(fd);
  return result;
}

long peakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The kernel writes the value as "VmHWM:    12345 kB". stol skips the leading spaces and stops
    // at the space before the unit, giving 12345.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

bool resetPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
  // The result is true only when opening, writing and flushing the file all succeeded.
  return static_cast<bool>(refs);
}

size_t threadsOfThisProcess() {
  size_t count = 0;
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return 0;
  while (const dirent* entry = ::readdir(tasks)) count += entry->d_name[0] != '.';
  ::closedir(tasks);
  return count;
}

}  // namespace raw_client
