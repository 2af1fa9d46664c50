/*
 * Wraps one accepted socket as an httplib stream that reads through a 4096-byte buffer and waits
 * with poll on both the socket and the stop descriptor, bounded by the deadline. Each buffered
 * chunk goes through admit, which counts head lines and the bytes after the head against the
 * bounds. When admit stops short it sets refusal_. From then on read, write, is_readable and
 * is_writable all fail, and only sendRefusal writes: a fixed empty answer that closes the
 * connection.
 */
#include "devserver/BoundedConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace devserver {
namespace {

// For a family other than IPv4 or IPv6, `ip` becomes empty and `port` is left unchanged.
void describe(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

const char* refusalText(int status) {
  switch (status) {
    case 413:
      return "HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    case 414:
      return "HTTP/1.1 414 URI Too Long\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    default:
      // 431 is the only other status refusal_ takes.
      return "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  }
}

}  // namespace

BoundedConnection::BoundedConnection(int socket, const ConnectionBounds& bounds,
                                     std::chrono::steady_clock::time_point deadline, int stop)
    : socket_(socket), bounds_(bounds), deadline_(deadline), stop_(stop) {}

bool BoundedConnection::waitFor(short events) const {
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline_) return false;
    // Each poll waits at most byteWait, and a timeout ends the wait. With the deadline 5 s off and
    // byteWait 2 s, the poll waits 2 s. Rounding up turns 0.4 ms left into 1 ms rather than a zero
    // timeout that would spin.
    const auto left = std::min(std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now), bounds_.byteWait);
    pollfd watched[2] = {{socket_, events, 0}, {stop_, POLLIN, 0}};
    const int ready = ::poll(watched, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A timeout, a poll failure other than EINTR, or any event on the stop descriptor ends the
    // wait.
    if (ready <= 0 || watched[1].revents != 0) return false;
    // An error or a hang-up is for the read or write that follows to report.
    return watched[0].revents != 0;
  }
}

// Bytes already buffered count as readable without polling.
bool BoundedConnection::is_readable() const { return refusal_ == 0 && (start_ < end_ || waitFor(POLLIN)); }

bool BoundedConnection::is_writable() const { return refusal_ == 0 && waitFor(POLLOUT); }

ssize_t BoundedConnection::read(char* ptr, size_t size) {
  if (refusal_ != 0) return -1;
  while (start_ == end_) {
    if (!waitFor(POLLIN)) return -1;
    // Poll has already reported readiness, so this does not block; a spurious wake gives EAGAIN
    // and goes back to waiting.
    const ssize_t received = ::recv(socket_, buffer_, sizeof buffer_, MSG_DONTWAIT);
    if (received == 0) return 0;
    if (received < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
      return -1;
    }
    start_ = 0;
    end_ = static_cast<size_t>(received);
  }
  // Bytes admit declines stay in buffer_, and nothing more is read once the refusal is set.
  const size_t count = admit(buffer_ + start_, std::min(size, end_ - start_));
  if (count == 0) return -1;
  std::memcpy(ptr, buffer_ + start_, count);
  start_ += count;
  return static_cast<ssize_t>(count);
}

size_t BoundedConnection::admit(const char* bytes, size_t count) {
  size_t taken = 0;
  // httplib reads the head a byte at a time, as lines ending in "\n", and takes the first line that is "\r\n"
  // after the request line for the head's end.
  while (!inBody_ && taken < count) {
    const bool requestLine = line_ == 0;
    // Checked before each byte is taken, so a line of exactly the bound's length, its "\n"
    // included, still fits, while a longer one is refused at its next byte.
    if (lineBytes_ >= (requestLine ? bounds_.requestLineBytes : bounds_.headerLineBytes)) {
      refusal_ = requestLine ? 414 : 431;
      return taken;
    }
    if (headBytes_ >= bounds_.headBytes) {
      refusal_ = 431;
      return taken;
    }
    const char byte = bytes[taken++];
    ++lineBytes_;
    ++headBytes_;
    if (byte == '\n') {
      // Only a "\r\n" line after the request line ends the head; a bare "\n" or a blank first line
      // does not.
      inBody_ = !requestLine && lineBytes_ == 2 && last_ == '\r';
      ++line_;
      lineBytes_ = 0;
    }
    last_ = byte;
  }
  if (taken == count) return taken;
  // bodyBytes_ never passes the bound, since each step adds at most the room left.
  const size_t room = bounds_.bodyBytes - bodyBytes_;
  if (room == 0) {
    refusal_ = 413;
    return taken;
  }
  // With a bound of 100 and 90 taken, 10 of 30 offered bytes are admitted; the next read finds no
  // room and sets 413.
  const size_t body = std::min(count - taken, room);
  bodyBytes_ += body;
  return taken + body;
}

ssize_t BoundedConnection::write(const char* ptr, size_t size) {
  if (refusal_ != 0) return -1;
  return send(ptr, size);
}

ssize_t BoundedConnection::send(const char* bytes, size_t size) {
  for (;;) {
    if (!waitFor(POLLOUT)) return -1;
    // MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of SIGPIPE; a partial send is
    // returned to the caller as it stands.
    const ssize_t sent = ::send(socket_, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent >= 0) return sent;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return -1;
  }
}

void BoundedConnection::sendRefusal() {
  if (refusal_ == 0) return;
  const char* text = refusalText(refusal_);
  for (size_t sent = 0, size = std::strlen(text); sent < size;) {
    const ssize_t n = send(text + sent, size - sent);
    // A failed wait, a send error or a zero-byte send abandons the rest of the refusal.
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

void BoundedConnection::get_remote_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) describe(address, ip, port);
}

void BoundedConnection::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) describe(address, ip, port);
}

socket_t BoundedConnection::socket() const { return socket_; }

}  // namespace devserver
