// The development server's requests, as any local process (or a page in a person's browser) can send them. The
// input's bytes are first read by the server's request reader, in pieces of a size its length gives (1 to 97 bytes),
// as they might come off the wire, and what it holds is checked against the bounds; then they are sent whole, on a
// connection of their own, to a development server running in the target (the demo world, bounds whose waits are
// short), whose reader, routes and answers take them as they take any client's; the answer is read to the
// connection's end. Seeds name the server's address as "127.0.0.1:PORT", which is given its port here: a request
// must name the server's own address to reach a route.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzProcess.h"
#include "devserver/ConnectionBounds.h"
#include "devserver/DevServer.h"
#include "devserver/RequestReader.h"

namespace {

using namespace std::chrono_literals;

// The waits the running server gives a client: an input that is not a whole request is ended soon.
devserver::ConnectionBounds boundsOfTheRun() {
  devserver::ConnectionBounds bounds;
  bounds.deadline = 5s;
  bounds.byteWait = 2s;
  return bounds;
}

devserver::DevServer& runningServer() {
  static devserver::DevServer* server = [] {
    auto* made = new devserver::DevServer();
    made->setConnectionBounds(boundsOfTheRun());
    // The target's client is no phone: the code flows are opened to it, as to a script's, so that what it sends
    // reaches them and not only their refusal.
    made->setCodeFlowsOpen(true);
    if (!made->start()) std::abort();
    return made;
  }();
  return *server;
}

// What a reader may hold at the most for one request: its head, the largest body and the blocks' own bookkeeping.
size_t mostHeld(const devserver::ConnectionBounds& bounds) {
  return 2 * bounds.headBytes + bounds.uploadBytes + 2 * (size_t{64} << 10) + 8192;
}

void readInPieces(std::string_view bytes, size_t piece, const devserver::OwnAddress& own) {
  const devserver::ConnectionBounds bounds;
  devserver::RequestReader reader(bounds, own);
  auto progress = devserver::RequestReader::Progress::Reading;
  for (size_t at = 0; at < bytes.size() && progress == devserver::RequestReader::Progress::Reading; at += piece) {
    const std::string_view next = bytes.substr(at, piece);
    progress = reader.take(next.data(), next.size());
    if (reader.heldBytes() > mostHeld(bounds)) std::abort();
  }
  if (progress == devserver::RequestReader::Progress::Reading) progress = reader.takeEnd();
  if (progress == devserver::RequestReader::Progress::Refused && reader.refusal() != 0 &&
      (reader.refusal() < 400 || reader.refusal() > 431)) {
    std::abort();
  }
  (void)reader.takeRequest();
}

// Waits for `events` on `fd` until `until`: whether they came. A signal that interrupts the wait (libFuzzer's own
// timer, a profiler's) is not the server's doing: the wait goes on, as the server's loop goes on after one.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point until) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd watched{fd, events, 0};
    const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

void sendToTheServer(const std::string& request, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto until = std::chrono::steady_clock::now() + 30s;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Interrupted, the connection goes on being made: it is made once the socket can be written, or it failed.
    if (errno != EINTR || !waitFor(fd, POLLOUT, until)) std::abort();
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) std::abort();
  }
  for (size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    // The server may answer and end the connection before all of it is sent.
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  // The answer, to the connection's end: the server ends every connection within its deadline.
  char buffer[65536];
  for (;;) {
    if (!waitFor(fd, POLLIN, until)) std::abort();
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto& app = velmo_fuzz::process();
  (void)app;
  static devserver::DevServer& server = runningServer();
  static const devserver::OwnAddress own("127.0.0.1", server.port());
  std::string request(velmo_fuzz::text(data, size));
  const std::string port = std::to_string(server.port());
  for (size_t at = 0; (at = request.find(":PORT", at)) != std::string::npos; at += 1 + port.size()) {
    request.replace(at + 1, 4, port);
  }
  readInPieces(request, 1 + size % 97, own);
  sendToTheServer(request, server.port());
  return 0;
}
