// The development server's threads, deadlines and room, seen from clients of a server whose handlers wait as long
// as the test says: requests that wait for a thread, threads that work long, deadlines counted from the moment a
// connection was accepted, what a request is weighed at once it has come, and answers held to their bound before
// they are made.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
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

// A file of `bytes` bytes in memory ("f" each), open for reading from its start; -1 when it cannot be made.
int fileOf(size_t bytes) {
  const int file = ::memfd_create("answer", MFD_CLOEXEC);
  const std::string block(65536, 'f');
  for (size_t at = 0; file >= 0 && at < bytes;) {
    const ssize_t written = ::write(file, block.data(), std::min(block.size(), bytes - at));
    if (written <= 0) break;
    at += static_cast<size_t>(written);
  }
  if (file >= 0) ::lseek(file, 0, SEEK_SET);
  return file;
}

// A server of its own for one case, with a route whose handler waits at the case's gate ("/held", GET or POST), one
// that answers a body of as many bytes as its path says ("/sized/N", GET or POST), and one that answers a file of
// that many ("/file/N"). It serves on a thread of its own, which is joined however the case ends; from the start,
// or once the case has queued its connections (Serving::Later, then serve()).
enum class Serving { Now, Later };

// Bounds of `heldBytes` in all, with threads for every request a case holds at its gate, and a connection's deadline
// and its wait for a byte.
devserver::ConnectionBounds holding(size_t heldBytes, std::chrono::milliseconds deadline = 30s,
                                    std::chrono::milliseconds byteWait = 5s) {
  devserver::ConnectionBounds bounds;
  bounds.heldBytes = heldBytes;
  bounds.mostThreads = 8;
  bounds.deadline = deadline;
  bounds.byteWait = byteWait;
  return bounds;
}

class ServerOfItsOwn {
 public:
  explicit ServerOfItsOwn(const devserver::ConnectionBounds& bounds, Serving serving = Serving::Now) {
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
    server_.Get(R"(/file/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      const size_t bytes = std::stoul(request.matches[1].str());
      devserver::BoundedServer::answerWithFile(response, fileOf(bytes), bytes, "application/octet-stream");
    });
    // A file holding half the bytes its answer's head promises, as one cut short after it was opened ("/cut/N"): a
    // hole, which takes no memory however large.
    server_.Get(R"(/cut/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      const size_t bytes = std::stoul(request.matches[1].str());
      const int file = ::memfd_create("cut", MFD_CLOEXEC);
      if (file >= 0 && ::ftruncate(file, static_cast<off_t>(bytes / 2)) != 0) ADD_FAILURE() << "no file of " << bytes;
      devserver::BoundedServer::answerWithFile(response, file, bytes, "application/octet-stream");
    });
    port_ = server_.listenOn("127.0.0.1", 0);
    if (serving == Serving::Now) serve();
  }
  void serve() {
    if (port_ > 0) serving_ = std::thread([this] { server_.serve(); });
  }
  ~ServerOfItsOwn() {
    gate.open();
    server_.end();
    if (serving_.joinable()) serving_.join();
  }
  int port() const { return port_; }
  // A connection of its own that has sent `request` (a request line and what follows it), addressed to the server.
  int send(const std::string& request) const {
    const int fd = connectTo(port_);
    EXPECT_TRUE(fd >= 0 && sendAll(fd, addressedTo(port_, request)));
    return fd;
  }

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
    EXPECT_TRUE(sendAll(fd, "GET " + path + " HTTP/1.1\r\n" + hostLine(port) + "\r\n"));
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
  EXPECT_EQ(statusOf(port, "GET /count HTTP/1.1\r\n" + hostLine(port) + "\r\n"), 200);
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
  ASSERT_TRUE(sendAll(late, hostLine(port) + "\r\n"));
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
// times, each field of a form 512 bytes more) with 64 KB of room for its answer, whatever its method, and waits
// while that does not fit beside the requests being answered. Each row's requests are held by their handler until
// the row lets them go: as many as fit are taken, and the next one waits (for a second here, long enough for a
// thread to take it were it let through) and is answered once the room is given back, or is refused: when there is
// no room even for the bytes it sends, as it sends them, and when it would not fit in all that may be held, at once.
TEST(BoundedServerRoomTest, ARequestThatHasComeTakesTheRoomItsKindCostsAndNoMoreFit) {
  const auto post = [](const char* type, const std::string& body) {
    return announced("POST /held HTTP/1.1\r\n", type, body.size()) + body;
  };
  // 250 fields of twenty bytes: their fields weigh more than their bytes.
  std::string fields;
  for (int i = 0; i < 250; ++i)
    fields += (i ? "&" : "") + std::string("f") + std::to_string(1000 + i) + "=" + std::string(14, 'v');
  struct Row {
    const char* name;
    size_t heldBytes;
    std::string request;
    int fit;
    // The next: 200 once it has waited for room, 503 when it is refused.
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
      // 64 KB for an answer made in memory (a file's answer is sent from the file), and 1.4 KB for its head.
      {"a GET", size_t{230} << 10, "GET /held HTTP/1.1\r\n\r\n", 3, 200},
      {"a GET past all that may be held", size_t{64} << 10, "GET /held HTTP/1.1\r\n\r\n", 0, 503},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ServerOfItsOwn one(holding(row.heldBytes));
    ASSERT_GT(one.port(), 0);
    std::vector<int> taken;
    for (int i = 0; i < row.fit; ++i) {
      const int fd = one.send(row.request);
      taken.push_back(fd);
      ASSERT_TRUE(one.gate.reached(i + 1)) << "taken while there is room: " << i;
    }
    const int next = one.send(row.request);
    if (row.next == 503) {
      EXPECT_EQ(answerStatus(next), 503) << "refused";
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
// takes more while there is some, and is refused (503) past all that may be held, however large its one take. A
// file's answer is sent from the file and holds no room, so it goes out whatever is held; to a HEAD, only its head.
TEST(BoundedServerRoomTest, AnAnswerPastItsBoundIsRefusedBeforeItIsWritten) {
  constexpr size_t kAnswer = (size_t{4} << 20) + (size_t{64} << 10);
  constexpr size_t kLargestFile = size_t{4} << 20;
  constexpr size_t kHeld = size_t{64} << 20;
  struct Row {
    const char* name;
    size_t heldBytes;
    std::string request;
    int status;
    // The length its head states, and the body that follows.
    size_t length;
    size_t body;
  };
  const auto get = [](const std::string& path) { return "GET " + path + " HTTP/1.1\r\n\r\n"; };
  const std::string postOfAMegabyte = "POST /sized/1000000 HTTP/1.1\r\nContent-Length: 0\r\n\r\n";
  const Row rows[] = {
      {"a body of 4 MB", kHeld, get("/sized/" + std::to_string(kLargestFile)), 200, kLargestFile, kLargestFile},
      {"a body within the bound with its head", kHeld, get("/sized/" + std::to_string(kAnswer - 1024)), 200,
       kAnswer - 1024, kAnswer - 1024},
      {"a body past the bound", kHeld, get("/sized/" + std::to_string(kAnswer + 1)), 500, 0, 0},
      {"a body written in pieces past the bound", kHeld, get("/provided/" + std::to_string(kAnswer + 1)), 500, 0, 0},
      {"a body written in pieces within it", kHeld, get("/provided/" + std::to_string(kLargestFile)), 200, kLargestFile,
       kLargestFile},
      {"a POST's answer past the room set aside for it", kHeld, postOfAMegabyte, 200, 1000000, 1000000},
      {"a POST's answer past all that may be held", size_t{256} << 10, postOfAMegabyte, 503, 0, 0},
      {"a GET's answer past all that may be held", size_t{256} << 10, get("/sized/1000000"), 503, 0, 0},
      {"a file of 4 MB", kHeld, get("/file/" + std::to_string(kLargestFile)), 200, kLargestFile, kLargestFile},
      {"a file past the bound", kHeld, get("/file/" + std::to_string(kAnswer + 1)), 500, 0, 0},
      {"a file past all that may be held", size_t{256} << 10, get("/file/1000000"), 200, 1000000, 1000000},
      {"a file's head", kHeld, "HEAD /file/1000000 HTTP/1.1\r\n\r\n", 200, 1000000, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const ServerOfItsOwn one(holding(row.heldBytes));
    ASSERT_GT(one.port(), 0);
    const Answer answer = answerTo(one.port(), addressedTo(one.port(), row.request));
    EXPECT_EQ(answer.status, row.status);
    EXPECT_NE(answer.head.find("Content-Length: " + std::to_string(row.length) + "\r\n"), std::string::npos)
        << answer.head;
    EXPECT_EQ(answer.body.size(), row.body);
    // Each route answers the letter its path begins with.
    EXPECT_EQ(answer.body.find_first_not_of(row.request[row.request.find('/') + 1]), std::string::npos);
  }
}

// A request that has come whole and fits goes ahead of a larger one waiting for room: two GETs held by their
// handler hold most of it, a JSON body that needs more waits, and a GET that comes after it and fits is taken.
TEST(BoundedServerRoomTest, ARequestThatFitsGoesAheadOfALargerOneWaitingForRoom) {
  // 66 KB each GET (64 KB for its answer, its head weighed), 131 KB the JSON body of 2,000 bytes.
  ServerOfItsOwn one(holding(size_t{200} << 10));
  ASSERT_GT(one.port(), 0);
  const std::string get = "GET /held HTTP/1.1\r\n\r\n";
  std::vector<int> fds;
  for (int i = 0; i < 2; ++i) {
    fds.push_back(one.send(get));
    ASSERT_TRUE(one.gate.reached(i + 1));
  }
  const std::string body = "{\"a\":\"" + std::string(2000 - 8, 'j') + "\"}";
  const int larger = one.send(announced("POST /held HTTP/1.1\r\n", "application/json", body.size()) + body);
  EXPECT_FALSE(one.gate.reached(3, 1s)) << "the larger one waits";
  fds.push_back(one.send(get));
  EXPECT_TRUE(one.gate.reached(3)) << "the one that fits is taken while the larger one waits";
  EXPECT_FALSE(one.gate.reached(4, 500ms));
  one.gate.open();
  for (const int fd : fds) {
    EXPECT_EQ(answerStatus(fd), 200);
    ::close(fd);
  }
  EXPECT_EQ(answerStatus(larger), 200) << "answered once the room is given back";
  ::close(larger);
}

// What a request still being sent holds is refused as it comes past all that may be held, however much of it comes
// in one read: with 8 KB in all, the first 12 KB of a body announced as 60,000 bytes are refused at once (503),
// not held until the rest comes.
TEST(BoundedServerRoomTest, BytesPastAllThatMayBeHeldAreRefusedAsTheyComeHoweverManyComeAtOnce) {
  const ServerOfItsOwn one(holding(size_t{8} << 10, 60s, 60s));
  ASSERT_GT(one.port(), 0);
  const int fd = one.send(announced("POST /held HTTP/1.1\r\n", "application/json", 60000) + std::string(12 << 10, ' '));
  EXPECT_EQ(answerStatus(fd), 503);
  ::close(fd);
}

// A receive buffer of a few KB: a client with it takes little at a time.
constexpr int kTakingLittle = 4096;

// A client that reads nothing of an answer made in memory holds its room no longer than its connection's deadline:
// while it holds 4 MB (more than the system's buffers take) of a room of 6 MB, another answer of 4 MB is refused
// (503); once its deadline has passed (a silent connection made after it has been ended at its own), the same answer
// goes out.
TEST(BoundedServerRoomTest, AClientReadingNothingHoldsItsAnswersRoomNoLongerThanItsDeadline) {
  const ServerOfItsOwn one(holding(size_t{6} << 20, 2s, 60s));
  ASSERT_GT(one.port(), 0);
  // A reader with a receive buffer of its own size, so the system's buffers cannot take the whole answer however
  // large they grow on this machine.
  const int reader = connectTo(one.port(), kTakingLittle);
  ASSERT_GE(reader, 0);
  ASSERT_TRUE(sendAll(reader, addressedTo(one.port(), "GET /sized/4194304 HTTP/1.1\r\n\r\n")));
  pollfd coming{reader, POLLIN, 0};
  ASSERT_EQ(::poll(&coming, 1, 10000), 1) << "its answer is on its way";
  const std::string another = addressedTo(one.port(), "POST /sized/4194304 HTTP/1.1\r\nContent-Length: 0\r\n\r\n");
  EXPECT_EQ(answerTo(one.port(), another).status, 503) << "the room is the reader's";
  const int clock = connectTo(one.port());
  EXPECT_TRUE(endedWithin(clock, 10s));
  EXPECT_EQ(answerTo(one.port(), another).status, 200) << "the reader's deadline gave its room back";
  ::close(clock);
  ::close(reader);
}

// A request still being sent is given no room ahead of one that has come whole and waits for it: while one waits,
// the next bytes of a request still being sent are refused (503), and the one waiting is answered once the room is
// given back.
TEST(BoundedServerRoomTest, ARequestStillBeingSentGetsNoRoomAheadOfOneThatHasComeAndWaits) {
  ServerOfItsOwn one(holding(size_t{128} << 10));
  ASSERT_GT(one.port(), 0);
  const int held = one.send("GET /held HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(one.gate.reached(1));
  // Its head only, while nothing waits.
  const int sending = one.send(announced("POST /held HTTP/1.1\r\n", "application/json", 4000));
  const std::string body = "{\"a\":\"" + std::string(1000 - 8, 'j') + "\"}";
  const int waiting = one.send(announced("POST /held HTTP/1.1\r\n", "application/json", body.size()) + body);
  ASSERT_FALSE(one.gate.reached(2, 1s)) << "it waits for the room the held one has";
  ASSERT_TRUE(sendAll(sending, std::string(1000, ' ')));
  EXPECT_EQ(answerStatus(sending), 503) << "its next bytes found the room taken by the one waiting";
  one.gate.open();
  EXPECT_EQ(answerStatus(held), 200);
  EXPECT_EQ(answerStatus(waiting), 200);
  for (const int fd : {held, sending, waiting}) ::close(fd);
}

// A request that has come whole is taken when what it weighs fills the room left to its last byte; one byte more
// and it waits for the room to be given back, or, when it would not fit were it alone, is refused at once. Each
// request is a GET whose head is 128 bytes, weighed 32 times that with 64 KB for its answer; before the last, the
// row's others are taken and held by their handler.
TEST(BoundedServerRoomTest, ARequestFillingTheRoomToItsLastByteIsTakenAndOneByteMoreIsNot) {
  constexpr size_t kHead = 128;
  constexpr size_t kWeight = 32 * kHead + (size_t{64} << 10);
  enum class Last { Taken, Waits, Refused };
  struct Row {
    const char* name;
    size_t heldBytes;
    int before;
    Last last;
  };
  const Row rows[] = {
      {"one filling all that may be held", kWeight, 0, Last::Taken},
      {"one a byte past all that may be held", kWeight - 1, 0, Last::Refused},
      {"a third filling what two left", 3 * kWeight, 2, Last::Taken},
      {"a third a byte past what two left", 3 * kWeight - 1, 2, Last::Waits},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ServerOfItsOwn one(holding(row.heldBytes));
    ASSERT_GT(one.port(), 0);
    std::string request = "GET /held HTTP/1.1\r\n" + hostLine(one.port()) + "X-Fill: ";
    request += std::string(kHead - request.size() - 4, 'f') + "\r\n\r\n";
    ASSERT_EQ(request.size(), kHead);
    const auto ask = [&] {
      const int fd = connectTo(one.port());
      EXPECT_TRUE(fd >= 0 && sendAll(fd, request));
      return fd;
    };
    std::vector<int> fds;
    for (int i = 0; i < row.before; ++i) {
      fds.push_back(ask());
      ASSERT_TRUE(one.gate.reached(i + 1)) << i;
    }
    const int last = ask();
    switch (row.last) {
      case Last::Taken:
        EXPECT_TRUE(one.gate.reached(row.before + 1)) << "taken";
        break;
      case Last::Waits:
        EXPECT_FALSE(one.gate.reached(row.before + 1, 1s)) << "it waits";
        break;
      case Last::Refused:
        EXPECT_EQ(answerStatus(last), 503);
        break;
    }
    one.gate.open();
    for (const int fd : fds) {
      EXPECT_EQ(answerStatus(fd), 200);
      ::close(fd);
    }
    if (row.last != Last::Refused) {
      EXPECT_EQ(answerStatus(last), 200);
    }
    ::close(last);
  }
}

// Past the most connections, a connection still sending its request is ended to make room for the newcomer: the
// idlest, which is read first, so that one whose bytes have just come is not taken for idle; and when every one has
// brought bytes, the newest, so that those sending longest get their requests through. The connections here are
// queued before the server serves, so it accepts all in one turn before it has read any: to make room for the last
// it reads the three before it in the order they came.
TEST(BoundedServerConnectionsTest, PastTheMostConnectionsTheIdlestIsEndedOrWhenEveryOneIsSendingTheNewest) {
  struct Case {
    const char* name;
    // What each of the three sends before the server serves, and the one ended.
    const char* sent[3];
    size_t ended;
  };
  const Case cases[] = {
      {"the first brought bytes, the second is the idlest", {"GET /", "", ""}, 1},
      {"every one brought bytes", {"GET /", "GET /", "GET /"}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    devserver::ConnectionBounds bounds = holding(size_t{64} << 20, 120s, 120s);
    bounds.connections = 3;
    ServerOfItsOwn one(bounds, Serving::Later);
    ASSERT_GT(one.port(), 0);
    std::vector<int> fds;
    for (const char* bytes : c.sent) {
      fds.push_back(connectTo(one.port()));
      ASSERT_GE(fds.back(), 0);
      ASSERT_TRUE(sendAll(fds.back(), bytes));
    }
    const int last = one.send("GET /sized/4 HTTP/1.1\r\n\r\n");
    one.serve();
    EXPECT_EQ(answerStatus(last), 200);
    for (size_t i = 0; i < fds.size(); ++i) {
      if (i == c.ended) {
        EXPECT_TRUE(endedWithin(fds[i], 5s)) << i;
      } else {
        EXPECT_FALSE(endedWithin(fds[i], 0ms)) << i;
      }
    }
    for (const int fd : fds) ::close(fd);
    ::close(last);
  }
}

// A client refused while it sends its body (curl sends one without waiting for "100 Continue" when it has no
// "Expect") is read, and what it sends thrown away, for as long as it goes on sending, not only for the moment after
// the refusal: it sends for two seconds after its refusal, every send is taken, and it then reads the refusal and
// the connection's end, not a reset.
TEST(BoundedServerConnectionsTest, ARefusedClientStillSendingIsReadUntilItStopsAndGetsItsAnswer) {
  ServerOfItsOwn one({});
  ASSERT_GT(one.port(), 0);
  const int fd = one.send(announced("POST /held HTTP/1.1\r\n", "application/json", 1 << 20));
  const std::string piece(4096, 'j');
  const auto until = std::chrono::steady_clock::now() + 2s;
  int sends = 0;
  while (std::chrono::steady_clock::now() < until) {
    EXPECT_TRUE(sendAll(fd, piece)) << "send " << sends << " was not taken";
    ++sends;
    // A slow client, as the dripping ones of the server's other tests.
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(wholeAnswer(fd).status, 413) << "its refusal, and then the connection's end";
  ::close(fd);
}

// Once its answer is out a connection is read to its end, what comes thrown away, but no further than an upload's
// worth and more (16 MB): a client that sends on after its answer as fast as it can is ended there, not read until
// its deadline. It offers 256 MB; the system's buffers on both ends take some tens of MB before its sends fail.
TEST(BoundedServerConnectionsTest, AClientSendingOnAfterItsAnswerIsReadNoFurtherThanAnUploadsWorth) {
  const ServerOfItsOwn one(holding(size_t{64} << 20, 120s, 120s));
  ASSERT_GT(one.port(), 0);
  const int fd = one.send("GET /sized/4 HTTP/1.1\r\n\r\n");
  ASSERT_EQ(answerStatus(fd), 200);
  const std::string piece(size_t{64} << 10, 'd');
  size_t sent = 0;
  while (sent < (size_t{256} << 20)) {
    const ssize_t n = ::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  EXPECT_LT(sent, size_t{128} << 20) << "bytes taken after its answer";
  ::close(fd);
}

// A file being sent on a connection holds a descriptor as the connection does, and both count against the most
// connections: with 8, four clients taking a file's answer of 4 MB and reading nothing hold them all, so a request
// that comes then is answered once the first of the four has been ended, its answer cut short; the other three
// get theirs whole.
TEST(BoundedServerConnectionsTest, AFileBeingSentCountsAsAConnectionDoes) {
  // Waits no case comes near however slow the machine: only the most connections end a reader here.
  devserver::ConnectionBounds bounds = holding(size_t{64} << 20, 120s, 120s);
  bounds.connections = 8;
  ServerOfItsOwn one(bounds);
  ASSERT_GT(one.port(), 0);
  constexpr size_t kFile = size_t{4} << 20;
  std::vector<int> readers;
  for (int i = 0; i < 4; ++i) {
    readers.push_back(one.send("GET /file/" + std::to_string(kFile) + " HTTP/1.1\r\n\r\n"));
    // Its answer is on its way before the next comes.
    pollfd coming{readers.back(), POLLIN, 0};
    ASSERT_EQ(::poll(&coming, 1, 10000), 1);
  }
  EXPECT_EQ(answerTo(one.port(), addressedTo(one.port(), "GET /sized/4 HTTP/1.1\r\n\r\n")).status, 200);
  for (size_t i = 0; i < readers.size(); ++i) {
    const Answer answer = wholeAnswer(readers[i]);
    if (i == 0) {
      EXPECT_LT(answer.body.size(), kFile) << "the first was ended";
    } else {
      EXPECT_EQ(answer.body.size(), kFile) << i;
    }
    ::close(readers[i]);
  }
}

// A client that has read its answer and comes again on a connection of its own, when the most connections are
// open, finds its answered connection ended for the newcomer, never another client's: the answering thread sends
// the answer before the loop has heard that it is done, and clients coming again together may find the loop not
// yet having read their last connection's end, so the loop must weigh each newcomer after those connections' ends.
// Four silent clients and clients asking over and over, each anew once it has read each answer, fill the most
// connections; every request is answered and none of the silent clients is ended.
TEST(BoundedServerConnectionsTest, AClientComingAgainAtTheMostConnectionsTakesThePlaceOfItsAnsweredOne) {
  constexpr size_t kSilent = 4;
  const struct {
    size_t asking;
    int rounds;
  } cases[] = {{1, 2000}, {4, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.asking) + " asking");
    devserver::ConnectionBounds bounds;
    bounds.connections = kSilent + c.asking;
    bounds.deadline = 120s;
    bounds.byteWait = 120s;
    const ServerOfItsOwn one(bounds);
    ASSERT_GT(one.port(), 0);
    const std::vector<int> silent = connectMany(one.port(), kSilent);
    ASSERT_EQ(silent.size(), kSilent);
    const std::string request = addressedTo(one.port(), "GET /sized/4 HTTP/1.1\r\n\r\n");
    std::atomic<int> unanswered{0};
    std::vector<std::thread> asking;
    for (size_t i = 0; i < c.asking; ++i) {
      asking.emplace_back([&] {
        for (int round = 0; round < c.rounds; ++round) {
          if (answerTo(one.port(), request).status != 200) ++unanswered;
        }
      });
    }
    for (auto& thread : asking) thread.join();
    EXPECT_EQ(unanswered, 0);
    for (size_t i = 0; i < silent.size(); ++i) {
      EXPECT_FALSE(endedWithin(silent[i], 0ms)) << "silent client " << i << " was ended for a client coming again";
      ::close(silent[i]);
    }
  }
}

// A file cut short while it is sent (the system sends nothing more of it, though the head promised more) ends its
// connection once what there is has gone, whoever meets the end: the thread that made the answer (4 of the 8 bytes
// promised) or the loop (32 of 64 MB, past what the system's buffers take from a client that takes little at a
// time). The system tells the end by sending nothing and leaves errno as the last call that failed left it: here a
// send that found the client full, on the server's one thread and on the loop alike, which taken for the end would
// have kept the client waiting to its byte wait for bytes that never come.
TEST(BoundedServerConnectionsTest, AFileCutShortWhileItIsSentEndsItsConnectionAtOnce) {
  devserver::ConnectionBounds bounds = holding(size_t{64} << 20, 120s, 120s);
  bounds.threads = 1;
  bounds.mostThreads = 1;
  bounds.answerBytes = size_t{128} << 20;
  const ServerOfItsOwn one(bounds);
  ASSERT_GT(one.port(), 0);
  // It takes nothing yet: the thread's send, and then the loop's, find it full.
  const int stalled = connectTo(one.port(), kTakingLittle);
  ASSERT_GE(stalled, 0);
  ASSERT_TRUE(sendAll(stalled, addressedTo(one.port(), "GET /cut/67108864 HTTP/1.1\r\n\r\n")));
  pollfd coming{stalled, POLLIN, 0};
  ASSERT_EQ(::poll(&coming, 1, 10000), 1) << "its answer is on its way";
  const int small = one.send("GET /cut/8 HTTP/1.1\r\n\r\n");
  const struct {
    const char* what;
    int fd;
  } cases[] = {
      {"its thread meets the end", small},
      {"the loop meets the end", stalled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(endedWithin(c.fd, 20s));
    ::close(c.fd);
  }
}

}  // namespace
