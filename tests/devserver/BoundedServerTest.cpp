// The development server's threads and deadlines, seen from clients of a server whose handlers wait as long as
// the test says: requests that wait for a thread, threads that work long, and deadlines counted from the moment a
// connection was accepted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "devserver/BoundedServer.h"
#include "devserver/RawClient.h"

using namespace std::chrono_literals;
using namespace raw_client;

namespace {

// A latch the test opens; handlers wait on it.
class Gate {
 public:
  void open() {
    {
      std::lock_guard lock(mutex_);
      open_ = true;
    }
    changed_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  // Whether `count` handlers have come to the gate within a few seconds.
  bool reached(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return waiting_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int waiting_ = 0;
};

class BoundedServerTest : public ::testing::Test {
 protected:
  void start(const devserver::ConnectionBounds& bounds) {
    server.setBounds(bounds);
    server.Get("/first", [this](const httplib::Request&, httplib::Response& response) {
      first.pass();
      response.set_content("first", "text/plain");
    });
    server.Get("/second", [this](const httplib::Request&, httplib::Response& response) {
      second.pass();
      response.set_content("second", "text/plain");
    });
    server.Get("/count", [this](const httplib::Request&, httplib::Response& response) {
      ++counted;
      response.set_content("counted", "text/plain");
    });
    port = server.listenOn("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    serving = std::thread([this] { server.serve(); });
  }
  void TearDown() override {
    first.open();
    second.open();
    server.end();
    if (serving.joinable()) serving.join();
  }
  int ask(const std::string& path) {
    const int fd = connectTo(port);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(sendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    return fd;
  }

  devserver::BoundedServer server;
  std::thread serving;
  int port = 0;
  Gate first;
  Gate second;
  std::atomic<int> counted{0};
};

TEST_F(BoundedServerTest, ThreadsGrowOnlyToTheBoundWhileEveryOneIsBusy) {
  devserver::ConnectionBounds bounds;
  bounds.threads = 1;
  bounds.mostThreads = 4;
  const size_t before = threadsOfThisProcess();
  start(bounds);
  std::vector<int> held;
  for (int i = 0; i < 8; ++i) held.push_back(ask("/first"));
  EXPECT_TRUE(first.reached(4)) << "a thread for each while every one is busy, up to the bound";
  first.open();
  for (const int fd : held) {
    EXPECT_EQ(answerStatus(fd), 200);
    ::close(fd);
  }
  // Threads once started stay until the server stops: the loop's, and four in all that answered the eight.
  EXPECT_EQ(threadsOfThisProcess(), before + 1 + 4);
}

// A request kept waiting for a thread past its connection's deadline is ended there, and no thread works on it
// afterwards.
TEST_F(BoundedServerTest, ARequestThatWaitsForAThreadPastItsDeadlineIsEndedThereAndNeverAnswered) {
  devserver::ConnectionBounds bounds;
  bounds.deadline = 1000ms;
  bounds.threads = 1;
  bounds.mostThreads = 1;
  start(bounds);
  const int holder = ask("/first");
  ASSERT_TRUE(first.reached(1));
  const auto asked = std::chrono::steady_clock::now();
  const int waiting = ask("/count");
  EXPECT_EQ(answerStatus(waiting), 0) << "ended unanswered";
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
  ::close(waiting);
  first.open();
  EXPECT_EQ(answerStatus(holder), 0) << "its own deadline passed while its handler worked";
  ::close(holder);
  EXPECT_EQ(statusOf(port, "GET /count HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"), 200);
  EXPECT_EQ(counted, 1) << "only the last request was worked on";
}

// A connection's deadline runs from its acceptance: a request that comes whole most of a second after its
// connection and is taken by a thread then, whose handler then works on, is ended two seconds after its connection
// came, not two seconds after it came whole or was taken.
TEST_F(BoundedServerTest, TheDeadlineCountsFromAcceptanceNotFromWhenTheRequestIsWholeOrTaken) {
  devserver::ConnectionBounds bounds;
  bounds.deadline = 2000ms;
  bounds.byteWait = 10s;
  bounds.threads = 1;
  bounds.mostThreads = 1;
  start(bounds);
  // The test's clock: a second server, which ends a silent client when its byte wait has passed.
  devserver::BoundedServer clockServer;
  devserver::ConnectionBounds clockBounds;
  clockBounds.byteWait = 800ms;
  clockServer.setBounds(clockBounds);
  const int clockPort = clockServer.listenOn("127.0.0.1", 0);
  ASSERT_GT(clockPort, 0);
  std::thread clockServing([&] { clockServer.serve(); });

  const int holder = ask("/first");
  ASSERT_TRUE(first.reached(1));
  const auto came = std::chrono::steady_clock::now();
  const int late = connectTo(port);
  ASSERT_TRUE(sendAll(late, "GET /second HTTP/1.1\r\n"));
  const int clock = connectTo(clockPort);
  EXPECT_TRUE(endedWithin(clock, 5s));
  // Most of a second later the request comes whole, and the thread is let go to take it.
  ASSERT_TRUE(sendAll(late, "Host: 127.0.0.1\r\n\r\n"));
  first.open();
  ASSERT_TRUE(second.reached(1)) << "the thread took the request";
  const auto taken = std::chrono::steady_clock::now();
  EXPECT_TRUE(endedWithin(late, 1600ms)) << "ended two seconds after it came";
  EXPECT_GE(std::chrono::steady_clock::now() - came, 1900ms);
  EXPECT_LT(std::chrono::steady_clock::now() - taken, 1600ms);
  ::close(clock);
  ::close(late);
  ::close(holder);
  clockServer.end();
  clockServing.join();
}

}  // namespace
