// The development server's threads, deadlines and room, seen from clients of a server whose handlers wait as long
// as the test says: requests that wait for a thread, threads that work long, deadlines counted from the moment a
// connection was accepted, what a request is weighed at once it has come, and answers held to their bound before
// they are made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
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
  // Whether `count` handlers have come to the gate within a few seconds, or `within`.
  bool reached(int count, std::chrono::milliseconds within = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, within, [&] { return waiting_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int waiting_ = 0;
};

// A server of its own for one case, with a route whose handler waits at the case's gate ("/held", GET or POST) and
// one that answers a body of as many bytes as its path says ("/sized/N", GET or POST). It serves on a thread of its
// own, which is joined however the case ends.
class ServerOfItsOwn {
 public:
  explicit ServerOfItsOwn(const devserver::ConnectionBounds& bounds) {
    server_.setBounds(bounds);
    const auto held = [this](const httplib::Request&, httplib::Response& response) {
      gate.pass();
      response.set_content("held", "text/plain");
    };
    const auto sized = [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(std::string(std::stoul(request.matches[1].str()), 's'), "application/octet-stream");
    };
    server_.Get("/held", held);
    server_.Post("/held", held);
    server_.Get(R"(/sized/(\d+))", sized);
    server_.Post(R"(/sized/(\d+))", sized);
    // A body httplib writes through its stream, a piece at a time, rather than whole.
    server_.Get(R"(/provided/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      const size_t length = std::stoul(request.matches[1].str());
      response.set_content_provider(length, "application/octet-stream",
                                    [](size_t, size_t left, httplib::DataSink& sink) {
                                      const std::string piece(std::min<size_t>(left, 65536), 'p');
                                      return sink.write(piece.data(), piece.size());
                                    });
    });
    port_ = server_.listenOn("127.0.0.1", 0);
    if (port_ > 0) serving_ = std::thread([this] { server_.serve(); });
  }
  ~ServerOfItsOwn() {
    gate.open();
    server_.end();
    if (serving_.joinable()) serving_.join();
  }
  int port() const { return port_; }

  Gate gate;

 private:
  devserver::BoundedServer server_;
  std::thread serving_;
  int port_ = -1;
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
  devserver::ConnectionBounds clockBounds;
  clockBounds.byteWait = 800ms;
  const ServerOfItsOwn clockServer(clockBounds);
  const int clockPort = clockServer.port();
  ASSERT_GT(clockPort, 0);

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
}

// The bounds a server applies unless it is given others, which are those `velmo`'s development server applies (it
// sets none): the figures the README states, each of them, so that none drifts while every test sets its own.
TEST(BoundedServerShippedTest, TheBoundsAServerAppliesUnlessToldAreTheOnesTheReadmeStates) {
  const devserver::BoundedServer server;
  const devserver::ConnectionBounds& applied = server.bounds();
  struct Row {
    const char* name;
    long long applied;
    long long stated;
  };
  const Row rows[] = {
      {"deadline (ms)", applied.deadline.count(), 30000},
      {"byte wait (ms)", applied.byteWait.count(), 5000},
      {"request line", static_cast<long long>(applied.requestLineBytes), 8192},
      {"header line", static_cast<long long>(applied.headerLineBytes), 8192},
      {"head", static_cast<long long>(applied.headBytes), 32768},
      {"body", static_cast<long long>(applied.bodyBytes), 64 << 10},
      {"upload", static_cast<long long>(applied.uploadBytes), (4 << 20) + (64 << 10)},
      {"form", static_cast<long long>(applied.formBytes), 160 << 10},
      {"form fields", static_cast<long long>(applied.formFields), 256},
      {"answer", static_cast<long long>(applied.answerBytes), (4 << 20) + (64 << 10)},
      {"held", static_cast<long long>(applied.heldBytes), 64 << 20},
      {"connections", static_cast<long long>(applied.connections), 1024},
      {"most threads", static_cast<long long>(applied.mostThreads), 32},
  };
  for (const auto& row : rows) EXPECT_EQ(row.applied, row.stated) << row.name;
}

// A request that has come whole is weighed by what reading it costs (a JSON body 32 times its bytes, an upload 5
// times, each field of a form 512 bytes more) with room for its answer (its whole bound for a GET, 64 KB for a
// POST), and waits while that does not fit beside the requests being answered. Each row's requests are held by
// their handler until the row lets them go: as many as fit are taken, and the next one waits (for a second here,
// long enough for a thread to take it were it let through) and is answered once the room is given back, or, when
// there is no room even for the bytes it sends, is refused as it sends them.
TEST(BoundedServerRoomTest, ARequestThatHasComeTakesTheRoomItsKindCostsAndNoMoreFit) {
  const auto post = [](const char* type, const std::string& body) {
    return announced("POST /held HTTP/1.1\r\nHost: 127.0.0.1\r\n", type, body.size()) + body;
  };
  // 250 fields of twenty bytes: their fields weigh more than their bytes.
  std::string fields;
  for (int i = 0; i < 250; ++i)
    fields += (i ? "&" : "") + std::string("f") + std::to_string(1000 + i) + "=" + std::string(14, 'v');
  constexpr size_t kAnswer = (size_t{4} << 20) + (size_t{64} << 10);
  struct Row {
    const char* name;
    size_t heldBytes;
    std::string request;
    int fit;
    // The next: 200 once it has waited for room, 503 when there is no room for its bytes as it sends them.
    int next;
  };
  const Row rows[] = {
      // 1.9 MB and 64 KB each.
      {"a JSON body of 60,000 bytes", size_t{5} << 20,
       post("application/json", "{\"a\":\"" + std::string(60000 - 8, 'j') + "\"}"), 2, 200},
      // 4.8 MB and 64 KB.
      {"an upload of 1,000,000 bytes", size_t{5} << 20, post(kMultipart, multipartOf(1000000)), 1, 503},
      // About 170 KB for its bytes, 125 KB for its fields, 64 KB.
      {"a form of 250 fields", size_t{1} << 20, post("application/x-www-form-urlencoded", fields), 2, 200},
      // Its answer's whole bound.
      {"a GET", 3 * kAnswer + (size_t{1} << 20), "GET /held HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 3, 200},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    devserver::ConnectionBounds bounds;
    bounds.heldBytes = row.heldBytes;
    bounds.mostThreads = 8;
    ServerOfItsOwn one(bounds);
    ASSERT_GT(one.port(), 0);
    std::vector<int> taken;
    for (int i = 0; i < row.fit; ++i) {
      const int fd = connectTo(one.port());
      ASSERT_GE(fd, 0);
      ASSERT_TRUE(sendAll(fd, row.request));
      taken.push_back(fd);
      ASSERT_TRUE(one.gate.reached(i + 1)) << "taken while there is room: " << i;
    }
    const int next = connectTo(one.port());
    ASSERT_GE(next, 0);
    ASSERT_TRUE(sendAll(next, row.request));
    if (row.next == 503) {
      EXPECT_EQ(answerStatus(next), 503) << "no room for its bytes";
    } else {
      EXPECT_FALSE(one.gate.reached(row.fit + 1, 1s)) << "one more does not fit";
    }
    one.gate.open();
    for (const int fd : taken) {
      EXPECT_EQ(answerStatus(fd), 200);
      ::close(fd);
    }
    if (row.next == 200) {
      EXPECT_EQ(answerStatus(next), 200) << "answered once the room is given back";
    }
    ::close(next);
  }
}

// An answer is held to its bound (the largest the server makes, a chat file of 4 MB, with its head) before httplib
// writes it, whether httplib has it whole or writes it a piece at a time; an answer past the room set aside for it
// takes more while there is some.
TEST(BoundedServerRoomTest, AnAnswerPastItsBoundIsRefusedBeforeItIsWritten) {
  constexpr size_t kAnswer = (size_t{4} << 20) + (size_t{64} << 10);
  constexpr size_t kLargestFile = size_t{4} << 20;
  struct Row {
    const char* name;
    std::string request;
    int status;
    size_t body;
  };
  const auto get = [](const std::string& path) { return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; };
  const Row rows[] = {
      {"a file of 4 MB", get("/sized/" + std::to_string(kLargestFile)), 200, kLargestFile},
      {"a body within the bound with its head", get("/sized/" + std::to_string(kAnswer - 1024)), 200, kAnswer - 1024},
      {"a body past the bound", get("/sized/" + std::to_string(kAnswer + 1)), 500, 0},
      {"a body written in pieces past the bound", get("/provided/" + std::to_string(kAnswer + 1)), 500, 0},
      {"a body written in pieces within it", get("/provided/" + std::to_string(kLargestFile)), 200, kLargestFile},
      {"a POST's answer past the room set aside for it",
       "POST /sized/1000000 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
       "Content-Length: 0\r\n\r\n",
       200, 1000000},
  };
  ServerOfItsOwn one({});
  ASSERT_GT(one.port(), 0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Answer answer = answerTo(one.port(), row.request);
    EXPECT_EQ(answer.status, row.status);
    EXPECT_EQ(answer.body.size(), row.body);
  }
}

}  // namespace
