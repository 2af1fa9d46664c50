// The development server against clients that misbehave. It runs inside `velmo`, so what a client makes it
// hold is the app's: requests past a bound (a request line, a header line, the whole head, a body announced or
// chunked) are refused at the bound with nothing more of them read, and clients dripping their requests a byte
// at a time neither stop it answering others nor hold a connection past that connection's own deadline.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DevServer.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;

namespace {

int connectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  // A send the server never takes fails rather than holding the test.
  const timeval wait{10, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
  return fd;
}

bool sendAll(int fd, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Whether the server ended the connection (end of stream, or reset) within `within`; what it sent is dropped.
bool endedWithin(int fd, std::chrono::milliseconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd watched{fd, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) return false;
    if (::recv(fd, buffer, sizeof buffer, 0) <= 0) return true;
  }
}

// The status of the answer the server sends on `fd` (0 for none) within a few seconds.
int answerStatus(int fd) {
  std::string answer;
  char buffer[4096];
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (answer.find("\r\n") == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd watched{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  int status = 0;
  if (std::sscanf(answer.c_str(), "HTTP/1.1 %d", &status) != 1) return 0;
  return status;
}

// The status a whole request gets.
int statusOf(int port, const std::string& request) {
  const int fd = connectTo(port);
  if (fd < 0) return 0;
  sendAll(fd, request);
  const int status = answerStatus(fd);
  ::close(fd);
  return status;
}

// A client that sends `head` and then `filler` over and over, up to `most` bytes in all, stopping as soon as the
// server answers or stops taking them.
struct Flood {
  int status = 0;
  size_t sent = 0;
};
Flood flood(int port, const std::string& head, const std::string& filler, size_t most) {
  Flood result;
  const int fd = connectTo(port);
  if (fd < 0) return result;
  if (sendAll(fd, head)) {
    result.sent = head.size();
    while (result.sent < most) {
      pollfd watched{fd, POLLIN, 0};
      if (::poll(&watched, 1, 0) != 0) break;
      const ssize_t n = ::send(fd, filler.data(), filler.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      result.sent += static_cast<size_t>(n);
    }
  }
  result.status = answerStatus(fd);
  ::close(fd);
  return result;
}

// The process's peak resident memory in KiB since the last resetPeak().
long peakKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}
bool resetPeak() {
  std::ofstream refs("/proc/self/clear_refs");
  refs << "5";
  refs.flush();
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

const std::string kPost =
    "POST /forward/api/rest/router HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n";

// A chunked body of exactly `raw` bytes on the wire: one chunk, its size in six hex digits, and the last chunk.
std::string chunkedOf(size_t raw) {
  const std::string ending = "\r\n0\r\n\r\n";
  const size_t data = raw - 8 - ending.size();
  char size[16];
  std::snprintf(size, sizeof size, "%06zx\r\n", data);
  return size + std::string(data, 'c') + ending;
}

class DevServerBoundsTest : public velmo_test::ProcessTest {
 protected:
  void start(const devserver::ConnectionBounds& bounds) {
    server.setConnectionBounds(bounds);
    ASSERT_TRUE(server.start());
  }
  void TearDown() override { server.stop(); }

  // Whether the server still answers a plain request.
  bool answers() { return statusOf(server.port(), "GET /no-such-page HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") == 404; }

  devserver::DevServer server;
};

TEST_F(DevServerBoundsTest, ARequestPastABoundIsRefusedThereWithoutBeingHeld) {
  // A small body bound, so that a body held to it shows apart from one held whole.
  devserver::ConnectionBounds bounds;
  bounds.bodyBytes = size_t{1} << 20;
  start(bounds);
  const std::string chunk = std::string(64 << 10, 'c');
  struct Case {
    const char* name;
    std::string head;
    std::string filler;
    int status;
  };
  const Case cases[] = {
      {"an endless request line", "GET /", std::string(64 << 10, 'a'), 414},
      {"an endless header line", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: ", std::string(64 << 10, 'a'), 431},
      {"endless short header lines", "GET / HTTP/1.1\r\n",
       [] {
         std::string lines;
         while (lines.size() < (64 << 10)) lines += "X-Short: a\r\n";
         return lines;
       }(),
       431},
      {"an endless chunked body", kPost + "Transfer-Encoding: chunked\r\n\r\n", "10000\r\n" + chunk + "\r\n", 413},
      {"an endless chunk size", kPost + "Transfer-Encoding: chunked\r\n\r\n", std::string(64 << 10, 'f'), 413},
      {"a body announced past the bound", kPost + "Content-Length: 268435456\r\n\r\n", chunk, 413},
  };
  constexpr size_t kSent = size_t{256} << 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(resetPeak());
    const long before = peakKiB();
    const Flood answer = flood(server.port(), c.head, c.filler, kSent);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_LT(answer.sent, kSent) << "the server stops reading at the bound";
    EXPECT_LT(peakKiB() - before, 16 << 10) << "KiB of peak memory more after " << answer.sent << " bytes sent";
    EXPECT_TRUE(answers());
  }
}

TEST_F(DevServerBoundsTest, EachBoundTakesARequestAtItAndRefusesOneJustPastIt) {
  start({});
  const auto requestLine = [](size_t bytes) {
    const std::string start = "GET /", end = " HTTP/1.1\r\n";
    return start + std::string(bytes - start.size() - end.size(), 'a') + end + "Host: 127.0.0.1\r\n\r\n";
  };
  const auto headerLine = [](size_t bytes) {
    const std::string start = "X-Long: ";
    return "GET /no-such-page HTTP/1.1\r\n" + start + std::string(bytes - start.size() - 2, 'a') + "\r\n\r\n";
  };
  // Header lines of 8 KB and one shorter, to a head of `bytes` with its blank line.
  const auto head = [](size_t bytes) {
    std::string head = "GET /no-such-page HTTP/1.1\r\n";
    while (head.size() + 2 < bytes) {
      const size_t line = std::min<size_t>(8192, bytes - 2 - head.size());
      head += "X: " + std::string(line - 5, 'a') + "\r\n";
    }
    return head + "\r\n";
  };
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"a request line of 8 KB", requestLine(8192), 404},
      {"a request line past 8 KB", requestLine(8193), 414},
      {"a header line of 8 KB", headerLine(8192), 404},
      {"a header line past 8 KB", headerLine(8193), 431},
      {"a head of 32 KB", head(32768), 404},
      {"a head past 32 KB", head(32769), 431},
      // Refused as soon as it is announced: none of the body is sent.
      {"a body announced past 16 MB", kPost + "Content-Length: 16777217\r\n\r\n", 413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statusOf(server.port(), c.request), c.status);
  }
}

TEST_F(DevServerBoundsTest, ABodyOf16MBIsTakenAndOneByteMoreRefused) {
  start({});
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(10s);
  const auto announced =
      client.Post("/forward/api/rest/router", std::string(size_t{16} << 20, 'a'), "application/octet-stream");
  ASSERT_TRUE(announced);
  EXPECT_EQ(announced->status, 200);

  const std::string chunked = kPost + "Transfer-Encoding: chunked\r\n\r\n";
  EXPECT_EQ(flood(server.port(), chunked + chunkedOf(size_t{16} << 20), "", 0).status, 200);
  EXPECT_EQ(flood(server.port(), chunked + chunkedOf((size_t{16} << 20) + 1), "", 0).status, 413);
}

TEST_F(DevServerBoundsTest, DrippingClientsNeitherStopItAnsweringNorHoldItPastTheDeadline) {
  devserver::ConnectionBounds bounds;
  bounds.deadline = 1500ms;
  start(bounds);
  // More slow clients than the server starts threads with, each sending a byte every 200 ms (for 6 s at most).
  std::vector<int> drippers;
  for (int i = 0; i < 8; ++i) {
    const int fd = connectTo(server.port());
    ASSERT_GE(fd, 0);
    drippers.push_back(fd);
  }
  std::atomic<bool> done{false};
  std::thread drip([&] {
    const std::string request = "POST /forward/api/rest/router HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    for (size_t at = 0; at < 30 && !done; ++at) {
      for (const int fd : drippers) ::send(fd, request.data() + (at % request.size()), 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(200ms);
    }
  });

  httplib::Client client("127.0.0.1", server.port());
  client.set_connection_timeout(2s);
  client.set_read_timeout(2s);
  const auto asked = std::chrono::steady_clock::now();
  const auto answer = client.Get("/no-such-page");
  EXPECT_TRUE(answer) << "answered while eight clients drip";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 1500ms);

  for (const int fd : drippers) EXPECT_TRUE(endedWithin(fd, 3s)) << "a dripping connection ends at the deadline";
  done = true;
  drip.join();
  for (const int fd : drippers) ::close(fd);
}

TEST_F(DevServerBoundsTest, EachConnectionEndsAtItsOwnDeadlineWhileOthersComeAndGo) {
  devserver::ConnectionBounds bounds;
  bounds.deadline = 1000ms;
  start(bounds);
  // Its deadline runs from no earlier than this.
  const auto connecting = std::chrono::steady_clock::now();
  const int dripper = connectTo(server.port());
  ASSERT_GE(dripper, 0);
  // It drips its request line while others keep connecting, each answered, until its deadline ends it; a
  // deadline renewed by each new connection would never end it.
  int others = 0;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() - connecting < 5s) {
    ::send(dripper, "a", 1, MSG_NOSIGNAL);
    EXPECT_TRUE(answers());
    ++others;
    ended = endedWithin(dripper, 100ms);
  }
  ::close(dripper);
  EXPECT_TRUE(ended) << "still open after " << others << " others connected";
  EXPECT_GE(std::chrono::steady_clock::now() - connecting, 1000ms);

  // The server goes on answering once a deadline has passed: none of it but the connection has one.
  EXPECT_TRUE(answers());
  const int late = connectTo(server.port());
  ASSERT_GE(late, 0);
  EXPECT_TRUE(endedWithin(late, 5s));
  ::close(late);
  EXPECT_TRUE(answers());
}

TEST_F(DevServerBoundsTest, ThreadsGrowOnlyToTheBoundWhileEveryOneIsBusy) {
  // Clients that fall silent hold a thread each for a second; a request waiting for a thread has time to get one.
  devserver::ConnectionBounds bounds;
  bounds.byteWait = 1000ms;
  bounds.deadline = 10s;
  bounds.threads = 1;
  bounds.mostThreads = 4;
  start(bounds);
  // The server has its first thread (or two) by the time it answers.
  ASSERT_TRUE(answers());
  const size_t before = threadsOfThisProcess();
  const auto connecting = std::chrono::steady_clock::now();
  std::vector<int> silent;
  for (int i = 0; i < 8; ++i) {
    const int fd = connectTo(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "GET /"));
    silent.push_back(fd);
  }
  // Taken after the eight, by a thread that one of them let go.
  EXPECT_TRUE(answers());
  EXPECT_GE(std::chrono::steady_clock::now() - connecting, 1000ms) << "answered while every thread was held";
  EXPECT_LE(threadsOfThisProcess(), before + 3);
  for (const int fd : silent) ::close(fd);
}

TEST_F(DevServerBoundsTest, AStopEndsConnectionsStillOpen) {
  devserver::ConnectionBounds bounds;
  bounds.byteWait = 120s;
  bounds.deadline = 120s;
  start(bounds);
  const int dripper = connectTo(server.port());
  ASSERT_GE(dripper, 0);
  ASSERT_TRUE(sendAll(dripper, "GET /"));
  EXPECT_TRUE(answers()) << "taken after the dripper";
  auto stopped = std::async(std::launch::async, [this] { server.stop(); });
  EXPECT_EQ(stopped.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(endedWithin(dripper, 5s));
  ::close(dripper);
}

}  // namespace
