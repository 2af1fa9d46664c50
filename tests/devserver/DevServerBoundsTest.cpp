// The development server against clients that misbehave: bodies past its bound are refused without being held,
// and clients dripping their requests a byte at a time neither stop it answering others nor hold it for ever.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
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
  return fd;
}

// Whether the server ended the connection (end of stream, or reset) within `within`.
bool endedWithin(int fd, std::chrono::milliseconds within) {
  const auto until = std::chrono::steady_clock::now() + within;
  char buffer[4096];
  while (std::chrono::steady_clock::now() < until) {
    pollfd watched{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (::poll(&watched, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) return true;
  }
  return false;
}

class DevServerBoundsTest : public velmo_test::ProcessTest {
 protected:
  void SetUp() override {
    server.setConnectionDeadline(1500ms);
    ASSERT_TRUE(server.start());
  }
  void TearDown() override { server.stop(); }

  devserver::DevServer server;
};

TEST_F(DevServerBoundsTest, DrippingClientsNeitherStopItAnsweringNorHoldItPastTheDeadline) {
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

TEST_F(DevServerBoundsTest, ABodyPastTheBoundIsRefusedAndNeverHeld) {
  // Sent: refused once it passes the bound, with nothing of it kept; a body within the bound is read as before.
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(5s);
  const auto large = client.Post("/forward/api/rest/router", std::string(size_t{17} << 20, 'a'),
                                 "application/x-www-form-urlencoded");
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, 413);
  const auto small = client.Post("/forward/api/rest/router", "method=nothing", "application/x-www-form-urlencoded");
  ASSERT_TRUE(small);
  EXPECT_NE(small->status, 413);

  // Announced and then never sent: the connection does not outlive the deadline.
  const int fd = connectTo(server.port());
  ASSERT_GE(fd, 0);
  const std::string header =
      "POST /forward/api/rest/router HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: 419430400\r\n\r\n";
  ASSERT_EQ(::send(fd, header.data(), header.size(), MSG_NOSIGNAL), static_cast<ssize_t>(header.size()));
  EXPECT_TRUE(endedWithin(fd, 3s));
  ::close(fd);
}

}  // namespace
