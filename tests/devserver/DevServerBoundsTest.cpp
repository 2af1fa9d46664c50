// The development server against clients that misbehave. It runs inside `velmo`, so what a client makes it hold
// is the app's: requests past a bound (a request line, a header line, the whole head, a body of its kind, what
// all connections together hold) are refused at the bound with nothing more of them read, a body nested past the
// JSON reader's depth is refused, an answer is made whole once whatever parts of it a request names, bodies
// announced or still being sent take only the room they hold from requests that have come, and clients sending
// slowly, nothing, or connections by the thousand neither stop it answering others nor hold a connection past that
// connection's own deadline.
#include <gtest/gtest.h>
#include <httplib.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "devserver/DevServer.h"
#include "devserver/RawClient.h"
#include "support/FieldPosts.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;
using namespace raw_client;

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t), void (*)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* pointer);
}
#endif

namespace {

// How much more the process held at its most since start(), in KiB. Under AddressSanitizer, which keeps freed
// memory aside for a while, resident memory counts every byte allocated, so the heap's live bytes are followed
// instead; elsewhere the peak of resident memory is read.
class HeldMemory {
 public:
  static void start() {
#if defined(__SANITIZE_ADDRESS__)
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(onAllocate, onFree) != 0;
    ASSERT_TRUE(hooked);
    baseline_ = live_.load();
    peak_ = baseline_;
#else
    ASSERT_TRUE(resetPeak());
    baseline_ = peakKiB() << 10;
#endif
  }
  static long peakGrowthKiB() {
#if defined(__SANITIZE_ADDRESS__)
    return static_cast<long>((peak_.load() - baseline_) >> 10);
#else
    return peakKiB() - (baseline_ >> 10);
#endif
  }

 private:
#if defined(__SANITIZE_ADDRESS__)
  static void onAllocate(const volatile void*, size_t size) {
    const long now = live_ += static_cast<long>(size);
    for (long peak = peak_.load(); now > peak && !peak_.compare_exchange_weak(peak, now);) {
    }
  }
  static void onFree(const volatile void* pointer) {
    live_ -= static_cast<long>(__sanitizer_get_allocated_size(pointer));
  }
  static inline std::atomic<long> live_{0};
  static inline std::atomic<long> peak_{0};
#endif
  static inline long baseline_ = 0;
};

// A chunked body of exactly `raw` bytes on the wire: one chunk, its size in six hex digits, and the last chunk.
std::string chunkedOf(size_t raw) {
  const std::string ending = "\r\n0\r\n\r\n";
  const size_t data = raw - 8 - ending.size();
  char size[16];
  std::snprintf(size, sizeof size, "%06zx\r\n", data);
  return size + std::string(data, 'c') + ending;
}

// A JSON object whose one field nests lists to `depth` in all.
std::string nestedJson(size_t depth) {
  return "{\"phone\":" + std::string(depth - 1, '[') + std::string(depth - 1, ']') + "}";
}

// Bounds whose waits no case here comes near, so that however slow the machine no connection a case keeps open
// is ended while it runs.
devserver::ConnectionBounds patient() {
  devserver::ConnectionBounds bounds;
  bounds.byteWait = 120s;
  bounds.deadline = 120s;
  return bounds;
}

class DevServerBoundsTest : public velmo_test::ProcessTest {
 protected:
  void start(const devserver::ConnectionBounds& bounds) {
    server.setConnectionBounds(bounds);
    ASSERT_TRUE(server.start());
    host = hostLine(server.port());
    routerHead = "POST /forward/api/rest/router HTTP/1.1\r\n" + host;
    loginHead = "POST /tarka.velmo.user.login HTTP/1.1\r\n" + host;
    postHead = routerHead + "Content-Type: application/octet-stream\r\n";
  }
  void TearDown() override { server.stop(); }

  // Whether the server still answers a plain request.
  bool answers() { return statusOf(server.port(), "GET /no-such-page HTTP/1.1\r\n" + host + "\r\n") == 404; }

  std::string jsonPost(const std::string& body) const {
    return announced(loginHead, "application/json", body.size()) + body;
  }
  std::string formPost(const std::string& body) const {
    return announced(routerHead, "application/x-www-form-urlencoded", body.size()) + body;
  }

  devserver::DevServer server;
  // Once the server has started: its "Host" line, and the heads of a router call, a login and a body of no type.
  std::string host;
  std::string routerHead;
  std::string loginHead;
  std::string postHead;
};

TEST_F(DevServerBoundsTest, ARequestPastABoundIsRefusedThereWithoutBeingHeld) {
  // A larger body bound, so that a body held to it shows apart from one held whole.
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
      {"an endless header line", "GET / HTTP/1.1\r\n" + host + "X-Long: ", std::string(64 << 10, 'a'), 431},
      {"endless short header lines", "GET / HTTP/1.1\r\n",
       [] {
         std::string lines;
         while (lines.size() < (64 << 10)) lines += "X-Short: a\r\n";
         return lines;
       }(),
       431},
      {"an endless chunked body", postHead + "Transfer-Encoding: chunked\r\n\r\n", "10000\r\n" + chunk + "\r\n", 413},
      {"an endless chunk size", postHead + "Transfer-Encoding: chunked\r\n\r\n", std::string(64 << 10, 'f'), 413},
      {"a body announced past the bound", postHead + "Content-Length: 268435456\r\n\r\n", chunk, 413},
      {"an endless body without a length", postHead + "\r\n", chunk, 413},
  };
  constexpr size_t kSent = size_t{256} << 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HeldMemory::start();
    const Flood answer = flood(server.port(), c.head, c.filler, kSent);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_LT(answer.sent, kSent) << "the server stops reading at the bound";
    EXPECT_LT(HeldMemory::peakGrowthKiB(), 16 << 10) << "KiB more held after " << answer.sent << " bytes sent";
    EXPECT_TRUE(answers());
  }
}

TEST_F(DevServerBoundsTest, EachBoundTakesARequestAtItAndRefusesOneJustPastIt) {
  start({});
  const auto requestLine = [&](size_t bytes) {
    const std::string start = "GET /", end = " HTTP/1.1\r\n";
    return start + std::string(bytes - start.size() - end.size(), 'a') + end + host + "\r\n";
  };
  const auto headerLine = [&](size_t bytes) {
    const std::string start = "X-Long: ";
    return "GET /no-such-page HTTP/1.1\r\n" + host + start + std::string(bytes - start.size() - 2, 'a') + "\r\n\r\n";
  };
  // Header lines of 8 KB and one shorter, to a head of `bytes` with its blank line.
  const auto head = [&](size_t bytes) {
    std::string head = "GET /no-such-page HTTP/1.1\r\n" + host;
    while (head.size() + 2 < bytes) {
      const size_t line = std::min<size_t>(8192, bytes - 2 - head.size());
      head += "X: " + std::string(line - 5, 'a') + "\r\n";
    }
    return head + "\r\n";
  };
  const auto json = [&](size_t bytes) {
    const std::string start = "{\"phone\":\"", end = "\"}";
    return jsonPost(start + std::string(bytes - start.size() - end.size(), '1') + end);
  };
  const auto form = [&](size_t bytes) { return formPost("phone=" + std::string(bytes - 6, '1')); };
  const auto formOfFields = [&](int count) {
    std::string body = "f0=1";
    for (int i = 1; i < count; ++i) body += "&f" + std::to_string(i) + "=1";
    return formPost(body);
  };
  const std::string formType = "Content-Type: application/x-www-form-urlencoded\r\n";
  const auto chunked = [&](size_t bytes) { return postHead + "Transfer-Encoding: chunked\r\n\r\n" + chunkedOf(bytes); };
  const auto upload = [&](size_t bytes) { return announced(routerHead, kMultipart, bytes) + multipartOf(bytes); };
  constexpr size_t kBody = size_t{64} << 10;
  constexpr size_t kForm = size_t{160} << 10;
  constexpr size_t kUpload = (size_t{4} << 20) + (size_t{64} << 10);
  const std::string between = "phone=" + std::string(100000, '1');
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
      {"a JSON body of 64 KB", json(kBody), 200},
      {"a JSON body past 64 KB", json(kBody + 1), 413},
      {"a form body of 160 KB", form(kForm), 200},
      {"a form body past 160 KB", form(kForm + 1), 413},
      // A form may be larger than any other body but an upload (the app's contacts match); not of more fields.
      {"a form body between the JSON bound and its own", formPost(between), 200},
      {"a JSON body as long", jsonPost("{\"phone\":\"" + between + "\"}"), 413},
      {"a form of 256 fields", formOfFields(256), 200},
      {"a form of 257 fields", formOfFields(257), 413},
      // The server reads a form's fields from its body as it came.
      {"a form sent in chunks", routerHead + formType + "Transfer-Encoding: chunked\r\n\r\n5\r\nphone\r\n0\r\n\r\n",
       411},
      {"a form without a length", routerHead + formType + "\r\nphone=1", 411},
      // httplib reads the first length a request names, and every header's value unescaped; so does the server.
      {"a length within the bound named before one past it",
       postHead + "Content-Length: 4\r\nContent-Length: 70000\r\n\r\nabcd", 200},
      {"a length past the bound named before one within it",
       postHead + "Content-Length: 70000\r\nContent-Length: 4\r\n\r\nabcd", 413},
      {"a length past the bound escaped", postHead + "Content-Length: %37%30%30%30%30\r\n\r\nabcd", 413},
      // httplib takes no line ending in a bare LF for a header, and does not end the head at one; nor does the
      // server.
      {"a length past the bound on a line ending in a bare LF",
       postHead + "Content-Length: 70000\nContent-Length: 4\r\n\r\nabcd", 200},
      {"a length after a line that is a bare LF", postHead + "\nContent-Length: 4\r\n\r\nabcd", 200},
      {"a form's type escaped",
       routerHead + "Content-Type: application%2Fx-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(between.size()) + "\r\n\r\n" + between,
       200},
      {"a chunked body of 64 KB", chunked(kBody), 200},
      {"a chunked body past 64 KB", chunked(kBody + 1), 413},
      {"an upload of 4 MB and 64 KB", upload(kUpload), 200},
      {"an upload past 4 MB and 64 KB", upload(kUpload + 1), 413},
      // Refused as soon as it is announced: none of the body is sent.
      {"a body announced past 64 KB", postHead + "Content-Length: 65537\r\n\r\n", 413},
      {"an upload announced past its bound", announced(routerHead, kMultipart, kUpload + 1), 413},
      {"a negative length", postHead + "Content-Length: -1\r\n\r\n", 413},
      // httplib would inflate it with no bound on what it inflates to.
      {"a gzip body", postHead + "Content-Encoding: gzip\r\nContent-Length: 4\r\n\r\nabcd", 415},
      {"a brotli body", postHead + "Content-Encoding: br\r\nContent-Length: 4\r\n\r\nabcd", 415},
      {"a chunk size that is none", postHead + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statusOf(server.port(), c.request), c.status);
  }
}

// Eight bodies of 15.9 MB of each kind at once (one of them took the app from 30 to 438 MB, eight ended it): each
// is refused where it passes its kind's bound, before the rest of it is read.
TEST_F(DevServerBoundsTest, EightLargeBodiesOfEachKindAtOnceAreRefusedWithoutBeingHeld) {
  start({});
  constexpr size_t kLarge = 16672358;  // 15.9 MiB
  struct Kind {
    const char* name;
    std::string head;
  };
  const Kind kinds[] = {
      {"JSON", loginHead + "Content-Type: application/json\r\nContent-Length: " + std::to_string(kLarge) + "\r\n\r\n"},
      {"form", routerHead + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(kLarge) + "\r\n\r\n"},
      {"chunked", loginHead + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + "fe6666\r\n"},
      {"upload", announced(routerHead, kMultipart, kLarge)},
  };
  const std::string filler(64 << 10, '[');
  HeldMemory::start();
  std::vector<std::future<Flood>> clients;
  for (const auto& kind : kinds) {
    for (int i = 0; i < 8; ++i) {
      clients.push_back(
          std::async(std::launch::async, [&] { return flood(server.port(), kind.head, filler, kLarge); }));
    }
  }
  for (size_t i = 0; i < clients.size(); ++i) {
    const Flood answer = clients[i].get();
    SCOPED_TRACE(kinds[i / 8].name);
    EXPECT_EQ(answer.status, 413);
    EXPECT_LT(answer.sent, kLarge / 2) << "refused before the body came";
  }
  EXPECT_LT(HeldMemory::peakGrowthKiB(), 16 << 10) << "KiB more held";
  EXPECT_TRUE(answers());
}

// Bodies each within its kind's bound, eight of each kind at once, of the shapes that cost the server most to read:
// together they would take more than all connections may hold, so each is answered, or refused (503) when it
// comes to that bound while the room is held by others, and what the server holds stays within that bound's reach.
TEST_F(DevServerBoundsTest, BodiesThatTogetherPassWhatAllMayHoldAreHeldToItAndTheServerGoesOn) {
  start({});
  constexpr size_t kBody = size_t{64} << 10;
  constexpr size_t kForm = size_t{160} << 10;
  constexpr size_t kUpload = (size_t{4} << 20) + (size_t{64} << 10);
  // A form of as many fields as may be, as long as may be, a JSON object of as many names as fit, a JSON list of as
  // many empty objects, and a file.
  std::string form;
  for (int i = 0; i < 256; ++i) {
    const std::string name = (i ? "&k" : "k") + std::to_string(i) + "=";
    form += name + std::string(kForm / 256 - name.size(), 'v');
  }
  std::string object = "{";
  for (int i = 0; object.size() + 16 < kBody; ++i) object += "\"k" + std::to_string(i) + "\":0,";
  object += "\"phone\":\"" + std::string(kBody - object.size() - 11, '1') + "\"}";
  std::string list = "[";
  while (list.size() + 24 < kBody) list += "{},";
  list += "{}]";
  char size[16];
  std::snprintf(size, sizeof size, "%zx\r\n", list.size());
  struct Kind {
    const char* name;
    std::string head;
    std::string body;
  };
  const Kind kinds[] = {
      {"JSON", announced(loginHead, "application/json", object.size()), object},
      {"form", announced(routerHead, "application/x-www-form-urlencoded", form.size()), form},
      {"chunked", loginHead + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
       size + list + "\r\n0\r\n\r\n"},
      {"upload", announced(routerHead, kMultipart, kUpload), multipartOf(kUpload)},
  };
  // Every head is sent before any body, so that no request is done with before all have come.
  std::barrier headsSent(32);
  HeldMemory::start();
  std::vector<std::future<int>> clients;
  for (const auto& kind : kinds) {
    for (int i = 0; i < 8; ++i) {
      clients.push_back(std::async(std::launch::async, [&] {
        const int fd = connectTo(server.port());
        const bool sent = fd >= 0 && sendAll(fd, kind.head);
        headsSent.arrive_and_wait();
        if (!sent) return 0;
        const Flood body = [&] {
          Flood result;
          for (size_t at = 0; at < kind.body.size();) {
            pollfd watched{fd, POLLIN, 0};
            if (::poll(&watched, 1, 0) != 0) break;
            const ssize_t n =
                ::send(fd, kind.body.data() + at, std::min<size_t>(kind.body.size() - at, 64 << 10), MSG_NOSIGNAL);
            if (n <= 0) break;
            at += static_cast<size_t>(n);
          }
          result.status = answerStatus(fd);
          return result;
        }();
        ::close(fd);
        return body.status;
      }));
    }
  }
  for (size_t i = 0; i < clients.size(); ++i) {
    const int status = clients[i].get();
    SCOPED_TRACE(kinds[i / 8].name);
    EXPECT_TRUE(status == 200 || status == 503) << status;
  }
  // What all connections may hold, 64 MB, weighs each request by what reading it costs, so the heap grows by less
  // (40 to 48 MB seen; about 100 MB when nothing is held to it), and so does resident memory in an optimised build
  // under the program's allocator (TheProgramsAllocator.cpp; 47 to 62 MB seen, and 72 to 83 MB under glibc's own
  // settings, which leave what each thread freed in an arena of its own).
  EXPECT_LT(HeldMemory::peakGrowthKiB(), 64 << 10) << "KiB more held";
  EXPECT_TRUE(answers());
}

// A body nested 100,000 deep ended `velmo` (the server's stack overflowed reading it); the server reads every
// JSON body as the app reads its replies, at most 256 deep.
TEST_F(DevServerBoundsTest, ABodyNestedPastTheReadersDepthIsRefused) {
  start({});
  struct Case {
    size_t depth;
    int status;
  };
  for (const auto& c : {Case{256, 200}, Case{257, 400}, Case{32000, 400}, Case{100000, 413}}) {
    SCOPED_TRACE(c.depth);
    EXPECT_EQ(statusOf(server.port(), jsonPost(nestedJson(c.depth))), c.status);
  }
  EXPECT_TRUE(answers());
}

// 40 clients dripping their requests and hundreds connected without a word (which together kept a plain request
// waiting 27 to 30 s) hold no thread: a request that arrives whole is answered while every one of them is still
// connected.
TEST_F(DevServerBoundsTest, SlowAndSilentClientsDoNotDelayARequestThatArrives) {
  // Both ends of every connection are in this process.
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
  ::getrlimit(RLIMIT_NOFILE, &limit);
  const size_t silentCount = std::min<size_t>(500, limit.rlim_cur / 2 - 100);
  start(patient());
  const std::vector<int> silent = connectMany(server.port(), silentCount);
  ASSERT_EQ(silent.size(), silentCount);
  const std::vector<int> drippers = connectMany(server.port(), 40);
  ASSERT_EQ(drippers.size(), 40u);
  std::atomic<bool> done{false};
  std::thread drip([&] {
    const std::string request = routerHead + "X-Slow: ";
    for (size_t at = 0; !done; ++at) {
      for (const int fd : drippers) ::send(fd, request.data() + (at % request.size()), 1, MSG_NOSIGNAL);
      std::this_thread::sleep_for(100ms);
    }
  });

  EXPECT_TRUE(answers());
  // Each slow one is still connected: the answer did not wait for any of them to be cut.
  size_t ended = 0;
  for (const int fd : silent) ended += endedWithin(fd, 0ms);
  for (const int fd : drippers) ended += endedWithin(fd, 0ms);
  EXPECT_EQ(ended, 0u);
  done = true;
  drip.join();
  for (const int fd : silent) ::close(fd);
  for (const int fd : drippers) ::close(fd);
}

// The kernel's queue of connections not yet accepted: httplib's was 5, so eight clients connecting at once
// waited a second for the kernel to try again.
TEST_F(DevServerBoundsTest, TheListeningQueueIsTheSystems) {
  start({});
  std::ifstream sysctl("/proc/sys/net/core/somaxconn");
  unsigned systems = 0;
  ASSERT_TRUE(sysctl >> systems);
  // A listening socket's queue as the kernel reports it (what `ss -lt` shows).
  const int diag = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  ASSERT_GE(diag, 0);
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
  ask.request.sdiag_family = AF_INET;
  ask.request.sdiag_protocol = IPPROTO_TCP;
  ask.request.idiag_states = 1u << TCP_LISTEN;
  ASSERT_EQ(::send(diag, &ask, sizeof ask, 0), static_cast<ssize_t>(sizeof ask));
  std::optional<unsigned> queue;
  alignas(nlmsghdr) char reply[32768];
  for (bool more = true; more;) {
    const ssize_t length = ::recv(diag, reply, sizeof reply, 0);
    ASSERT_GT(length, 0);
    int left = static_cast<int>(length);
    for (auto* header = reinterpret_cast<nlmsghdr*>(reply); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
      if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
        more = false;
        break;
      }
      const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
      if (ntohs(found->id.idiag_sport) == server.port()) queue = found->idiag_wqueue;
    }
  }
  ::close(diag);
  ASSERT_TRUE(queue.has_value());
  EXPECT_EQ(*queue, std::min<unsigned>(systems, SOMAXCONN));
}

// Past the most connections, the one whose client has kept it waiting longest for a byte is ended, once what it
// sent is read: the oldest, which sent more since, is not.
TEST_F(DevServerBoundsTest, PastTheMostConnectionsTheIdlestIsEnded) {
  devserver::ConnectionBounds bounds = patient();
  bounds.connections = 16;
  start(bounds);
  std::vector<int> silent;
  const auto connectOne = [&] {
    const int fd = connectTo(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "GET /"));
    silent.push_back(fd);
  };
  for (int i = 0; i < 15; ++i) connectOne();
  // What they sent is read before a request that came after them is answered.
  ASSERT_TRUE(answers());
  ASSERT_TRUE(sendAll(silent[0], "n"));
  for (int i = 15; i < 20; ++i) connectOne();
  // A request that arrives whole is answered, past the bound too.
  EXPECT_TRUE(answers());
  // The idlest made room for the four past the bound and for that request; the others are still connected.
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(endedWithin(silent[i], 5s)) << i;
  for (int i = 0; i < 20; ++i) {
    if (i < 1 || i >= 6) {
      EXPECT_FALSE(endedWithin(silent[i], 0ms)) << i;
    }
  }
  for (const int fd : silent) ::close(fd);
}

// Four clients keeping 1,100 connections each, made anew as fast as the server ends them, had more than half of
// a person's requests reset: the server accepted a whole batch of connections before reading any, and made room
// by ending the connection sending longest, however much of its request it had sent. A request that has come is
// read and answered, however many connections come after it. The flood starts no connection while the person's
// client connects and sends, so that the request has come however long this machine keeps that client from running
// (one that has sent nothing is rightly ended for a newcomer once it is the idlest; meanwhile only the connection
// each flooder had begun comes after it), and goes on at once after it.
TEST_F(DevServerBoundsTest, AFloodOfConnectionsPastTheMostEndsNoneWhoseRequestHasCome) {
  devserver::ConnectionBounds bounds = patient();
  bounds.connections = 64;
  start(bounds);
  constexpr int kFlooders = 4;
  struct Flood {
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool done = false;
  } flood;
  // Each keeps 100 connections open, one more in place of the oldest, as fast as it can.
  std::vector<std::thread> flooders;
  for (int i = 0; i < kFlooders; ++i) {
    flooders.emplace_back([&] {
      std::deque<int> open;
      for (;;) {
        {
          std::unique_lock lock(flood.mutex);
          flood.changed.wait(lock, [&] { return !flood.held || flood.done; });
          if (flood.done) break;
        }
        if (const int fd = connectTo(server.port()); fd >= 0) open.push_back(fd);
        if (open.size() > 100) {
          ::close(open.front());
          open.pop_front();
        }
      }
      for (const int fd : open) ::close(fd);
    });
  }
  const std::string request = "GET /no-such-page HTTP/1.1\r\n" + host + "\r\n";
  int answered = 0;
  for (int i = 0; i < 100; ++i) {
    {
      std::lock_guard lock(flood.mutex);
      flood.held = true;
    }
    const int fd = connectTo(server.port());
    const bool sent = fd >= 0 && sendAll(fd, request);
    {
      std::lock_guard lock(flood.mutex);
      flood.held = false;
    }
    flood.changed.notify_all();
    answered += sent && answerStatus(fd) == 404;
    if (fd >= 0) ::close(fd);
  }
  {
    std::lock_guard lock(flood.mutex);
    flood.done = true;
  }
  flood.changed.notify_all();
  for (auto& flooder : flooders) flooder.join();
  EXPECT_EQ(answered, 100);
}

// The server keeps at most half the descriptors the process may open, whatever its own bound, so that the app keeps
// the rest: with the process's limit at 256 when it starts, it keeps 128 connections.
TEST_F(DevServerBoundsTest, TheConnectionsKeepToHalfTheDescriptorsTheProcessMayOpen) {
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
  rlimit lowered = before;
  lowered.rlim_cur = 256;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
  start(patient());
  // Its loop, which reads the limit as it begins, is serving once a request is answered.
  const bool serving = answers();
  ::setrlimit(RLIMIT_NOFILE, &before);
  ASSERT_TRUE(serving);
  std::vector<int> open;
  for (int i = 0; i < 160; ++i) {
    const int fd = connectTo(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, "GET /"));
    open.push_back(fd);
  }
  // Every one of them is accepted before a request that comes after them is, and the room for it made.
  EXPECT_TRUE(answers());
  size_t stillOpen = 0;
  for (const int fd : open) stillOpen += !endedWithin(fd, 0ms);
  EXPECT_EQ(stillOpen, 127u) << "128 kept, one of them ended for the request";
  for (const int fd : open) ::close(fd);
}

// A client that sends nothing is ended at its deadline or when it has kept the server waiting for a byte that
// long, whichever comes first; each row's other wait is ten times longer, so the two are told apart.
TEST_F(DevServerBoundsTest, ASilentClientEndsAtItsDeadlineOrItsByteWaitWhicheverIsFirst) {
  struct Case {
    const char* name;
    std::chrono::milliseconds deadline;
    std::chrono::milliseconds byteWait;
  };
  for (const auto& c : {Case{"the deadline first", 1000ms, 10000ms}, Case{"the byte wait first", 10000ms, 1000ms}}) {
    SCOPED_TRACE(c.name);
    devserver::DevServer one;
    devserver::ConnectionBounds bounds;
    bounds.deadline = c.deadline;
    bounds.byteWait = c.byteWait;
    one.setConnectionBounds(bounds);
    ASSERT_TRUE(one.start());
    const auto connected = std::chrono::steady_clock::now();
    const int fd = connectTo(one.port());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(endedWithin(fd, 5s));
    const auto after = std::chrono::steady_clock::now() - connected;
    EXPECT_GE(after, 900ms);
    EXPECT_LT(after, 5s);
    ::close(fd);
  }
}

// curl waits up to a second for "100 Continue" before it sends a large body; it gets it at once, and once only.
TEST_F(DevServerBoundsTest, AClientWaitingToSendItsBodyIsToldToContinueOnce) {
  start({});
  const std::string body = multipartOf(size_t{2} << 20);
  const int fd = connectTo(server.port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(sendAll(fd, routerHead + "Content-Type: " + kMultipart + "\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nExpect: 100-continue\r\n\r\n"));
  // The next answer's head, as it comes.
  const auto nextHead = [fd] {
    std::string head;
    char byte = 0;
    while (head.find("\r\n\r\n") == std::string::npos) {
      pollfd watched{fd, POLLIN, 0};
      if (::poll(&watched, 1, 5000) != 1 || ::recv(fd, &byte, 1, 0) != 1) break;
      head += byte;
    }
    return head;
  };
  EXPECT_EQ(nextHead(), "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(sendAll(fd, body));
  EXPECT_EQ(nextHead().rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
  ::close(fd);
}

TEST_F(DevServerBoundsTest, DrippingClientsNeitherStopItAnsweringNorHoldItPastTheDeadline) {
  devserver::ConnectionBounds bounds;
  bounds.deadline = 1500ms;
  start(bounds);
  // More slow clients than the server has threads, each sending a byte every 200 ms (for 6 s at most).
  const std::vector<int> drippers = connectMany(server.port(), 8);
  ASSERT_EQ(drippers.size(), 8u);
  std::atomic<bool> done{false};
  std::thread drip([&] {
    const std::string request = routerHead + "X-Slow: ";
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

TEST_F(DevServerBoundsTest, AStopEndsConnectionsStillOpen) {
  start(patient());
  const int dripper = connectTo(server.port());
  ASSERT_GE(dripper, 0);
  ASSERT_TRUE(sendAll(dripper, "GET /"));
  EXPECT_TRUE(answers()) << "taken after the dripper";
  auto stopped = std::async(std::launch::async, [this] { server.stop(); });
  EXPECT_EQ(stopped.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(endedWithin(dripper, 5s));
  ::close(dripper);
}

// httplib answers a "Range" itself, building every part it names in memory from the whole answer: 32 GETs of the
// demo voice naming 2,700 parts each (no login needed) took `velmo` to 901 MiB. The server shows httplib no "Range"
// nor "If-Range" (the app asks for no part of anything), so each is answered the whole once, and no
// "Accept-Encoding", so no answer is compressed, another copy httplib would make.
TEST_F(DevServerBoundsTest, AnAnswerIsMadeWholeOnceWhateverPartsOrEncodingItsRequestNames) {
  start({});
  const auto get = [&](const std::string& path, const std::string& headers) {
    return "GET " + path + " HTTP/1.1\r\n" + host + headers + "\r\n";
  };
  const std::string voice = "/files/chat/hello.amr";
  // 2,700 parts, each the whole voice, in a header line of less than 8 KB.
  std::string parts = "Range: bytes=0-";
  for (int i = 1; i < 2700; ++i) parts += ",0-";
  parts += "\r\n";
  struct Case {
    const char* name;
    std::string path;
    std::string headers;
  };
  const Case cases[] = {
      {"2,700 parts", voice, parts},
      {"one part", voice, "Range: bytes=0-0\r\n"},
      {"one part, if it is unchanged", voice, "Range: bytes=0-0\r\nIf-Range: \"v1\"\r\n"},
      {"one part named in other letters", voice, "rANGE: bytes=0-0\r\n"},
      {"a compressed page", "/", "Accept-Encoding: gzip, deflate, br\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer whole = answerTo(server.port(), get(c.path, ""));
    ASSERT_EQ(whole.status, 200);
    ASSERT_FALSE(whole.body.empty());
    const Answer asked = answerTo(server.port(), get(c.path, c.headers));
    EXPECT_EQ(asked.status, 200);
    EXPECT_TRUE(asked.body == whole.body) << asked.body.size() << " bytes for " << whole.body.size();
    EXPECT_EQ(asked.head.find("Content-Encoding"), std::string::npos) << asked.head;
  }
  HeldMemory::start();
  std::vector<std::future<Answer>> clients;
  for (int i = 0; i < 32; ++i) {
    clients.push_back(std::async(std::launch::async, [&] { return answerTo(server.port(), get(voice, parts)); }));
  }
  const size_t voiceBytes = answerTo(server.port(), get(voice, "")).body.size();
  for (auto& client : clients) {
    const Answer answer = client.get();
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body.size(), voiceBytes);
  }
  EXPECT_LT(HeldMemory::peakGrowthKiB(), 16 << 10) << "KiB more held";
  EXPECT_TRUE(answers());
}

// A few dozen clients asking for one account's 4 MB photo and reading nothing kept every other GET waiting 5 to 30 s
// (16 of them: 4.9 s, 60: 20 s): each GET set aside the whole answer bound, 4 MB, before its route ran, and a photo
// was read into memory for each. A kept file is sent from its file, so the answer of a photo holds no room however
// slowly it is read and never passes through the server's memory: with 60 such clients, GETs of a 2 KB photo are
// answered at once.
TEST_F(DevServerBoundsTest, ClientsReadingNothingOfALargePhotoDelayNoOtherGet) {
  start({});
  httplib::Client client("127.0.0.1", server.port());
  const std::string token = velmo_test::demoAccountToken(client);
  ASSERT_FALSE(token.empty());
  const auto upload = [&](size_t bytes) {
    std::string photo = "\xFF\xD8" + std::to_string(bytes);
    photo.resize(bytes, 'p');
    const std::string url = velmo_test::chatUploadAddress(client, token, photo);
    EXPECT_EQ(url.rfind(server.baseUrl(), 0), 0u) << url;
    return std::make_pair(url.substr(std::min(url.size(), server.baseUrl().size())), photo);
  };
  const auto [large, largeBytes] = upload(size_t{4} << 20);
  const auto [small, smallBytes] = upload(2048);
  HeldMemory::start();
  std::vector<int> readers;
  for (int i = 0; i < 60; ++i) {
    readers.push_back(connectTo(server.port()));
    ASSERT_TRUE(sendAll(readers.back(), "GET " + large + " HTTP/1.1\r\n" + host + "\r\n"));
  }
  // Each is being answered.
  for (const int fd : readers) {
    pollfd coming{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&coming, 1, 10000), 1);
  }
  const auto asked = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) {
    const Answer answer = answerTo(server.port(), "GET " + small + " HTTP/1.1\r\n" + host + "\r\n");
    EXPECT_EQ(answer.status, 200);
    EXPECT_TRUE(answer.body == smallBytes);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s) << "while 60 clients read nothing of a 4 MB photo";
  EXPECT_LT(HeldMemory::peakGrowthKiB(), 8 << 10) << "KiB more held";
  // Read whole, those who read get what was kept.
  EXPECT_TRUE(wholeAnswer(readers.front()).body == largeBytes);
  for (const int fd : readers) ::close(fd);
}

// About 50 clients announcing bodies they never sent had the room of what all connections may hold to themselves
// (it counted what was announced, weighed), and 217 of 219 other requests were refused 503, the app's login among
// them. What a connection sending its request holds is counted as the bytes it has sent: requests that come whole
// are answered, however much others announce, and the announcers are not refused either.
TEST_F(DevServerBoundsTest, BodiesAnnouncedAndNeverSentTakeNoRoomFromRequestsThatCome) {
  start(patient());
  constexpr size_t kUpload = (size_t{4} << 20) + (size_t{64} << 10);
  // Uploads announcing more than all may hold, then JSON bodies ever shorter, so that what they announce, however
  // weighed, fills the room to its last few kilobytes.
  std::vector<std::string> heads;
  for (int i = 0; i < 16; ++i)
    heads.push_back(announced(routerHead, kMultipart, kUpload) + multipartOf(kUpload).substr(0, 512));
  for (int i = 0; i < 8; ++i) heads.push_back(announced(loginHead, "application/json", 65536) + "{\"phone\":");
  for (int i = 0; i < 10; ++i) heads.push_back(announced(loginHead, "application/json", 4096) + "{\"phone\":");
  for (int i = 0; i < 30; ++i) heads.push_back(announced(loginHead, "application/json", 2) + "{");
  std::vector<int> announcers;
  for (const auto& head : heads) {
    const int fd = connectTo(server.port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, head));
    announcers.push_back(fd);
  }
  // Eight clients at once, as many as the app opens, 25 requests each of the size of the app's login.
  const std::string request = formPost("phone=13800000000&password=" + std::string(300, 'p'));
  std::vector<std::future<int>> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(std::async(std::launch::async, [&] {
      int answered = 0;
      for (int j = 0; j < 25; ++j) answered += statusOf(server.port(), request) == 200;
      return answered;
    }));
  }
  for (auto& client : clients) EXPECT_EQ(client.get(), 25);
  size_t ended = 0;
  for (const int fd : announcers) ended += endedWithin(fd, 0ms);
  EXPECT_EQ(ended, 0u) << "announcers refused";
  for (const int fd : announcers) ::close(fd);
}

// A request that has come whole is not refused while requests still being sent hold the room: those holding most
// (the longest-sending of equals) are ended (503) until it has its room, and no more of them; not those sending
// longest, which hold less.
TEST_F(DevServerBoundsTest, ARequestThatHasComeEndsRequestsStillBeingSentToHaveItsRoom) {
  devserver::ConnectionBounds bounds = patient();
  bounds.heldBytes = size_t{1} << 20;
  bounds.answerBytes = size_t{128} << 10;
  start(bounds);
  // Four bodies of 32 KB and then thirteen of 64 KB, each sent but for its last byte: together they hold nearly all
  // the room.
  const auto body = [](size_t bytes) { return "{\"phone\":\"" + std::string(bytes - 12, '1') + "\"}"; };
  constexpr int kSmaller = 4;
  std::vector<int> sending;
  for (int i = 0; i < kSmaller + 13; ++i) {
    const int fd = connectTo(server.port());
    ASSERT_GE(fd, 0);
    const std::string post = jsonPost(body(i < kSmaller ? 32768 : 65536));
    ASSERT_TRUE(sendAll(fd, post.substr(0, post.size() - 1)));
    sending.push_back(fd);
  }
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(answers()) << i;
  std::vector<int> refused;
  for (size_t i = 0; i < sending.size(); ++i) {
    pollfd watched{sending[i], POLLIN, 0};
    if (::poll(&watched, 1, 0) == 1) {
      EXPECT_EQ(answerStatus(sending[i]), 503) << i;
      refused.push_back(static_cast<int>(i));
    }
  }
  ASSERT_FALSE(refused.empty()) << "the requests that came had the room of some still being sent";
  EXPECT_EQ(refused.front(), kSmaller) << "of those holding most, the longest-sending first";
  EXPECT_LT(refused.size(), sending.size() / 2) << "no more than made the room";
  for (const int fd : sending) ::close(fd);
}

}  // namespace
