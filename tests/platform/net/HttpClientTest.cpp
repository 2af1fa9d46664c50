#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <thread>
#include <vector>

#include "HttpTestFixture.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/json/Json.h"
#include "platform/net/FormBody.h"
#include "platform/net/JsonBody.h"

using namespace platform::net;
using namespace std::chrono_literals;
using platform::Json;

namespace net_test {
namespace {

class HttpClientTest : public HttpTest {};

TEST_F(HttpClientTest, CompletesOnTheMainThreadAfterSendHasReturned) {
  server.routes().Get("/hello", server.reply(200, "hi", "text/plain; charset=utf-8"));
  server.start();
  Outcome outcome;
  client.send(HttpRequest(HttpMethod::Get, server.url("/hello?x=1")), outcome.completion());
  EXPECT_FALSE(outcome.done());
  ASSERT_TRUE(app.runUntil([&] { return outcome.done(); }));
  EXPECT_TRUE(outcome.onMainThread());
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome.reply().status, 200);
  EXPECT_EQ(outcome.reply().body, "hi");
  EXPECT_EQ(outcome.reply().headers.get("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(outcome.reply().mimeType(), "text/plain");
  EXPECT_EQ(outcome.reply().url, server.url("/hello?x=1"));
  app.runUntilIdle();
  EXPECT_EQ(outcome.calls(), 1);
}

// A transfer counts as in flight from the hand-over until its completion has run, or been dropped with its
// client, whichever client of the Process sent it.
TEST_F(HttpClientTest, TransfersInFlightCountUntilTheirCompletionHasRunOrBeenDropped) {
  server.routes().Get("/hello", server.reply(200, "hi"));
  server.start();
  Outcome first;
  size_t seenInCompletion = 99;
  client.send(HttpRequest(HttpMethod::Get, server.url("/hello")), [&](HttpResult result) {
    seenInCompletion = HttpClient::transfersInFlight();
    first.completion()(std::move(result));
  });
  auto other = std::make_unique<HttpClient>();
  other->send(HttpRequest(HttpMethod::Get, server.url("/hello")), [](HttpResult) { FAIL() << "client gone"; });
  EXPECT_EQ(HttpClient::transfersInFlight(), 2u);
  other.reset();
  ASSERT_TRUE(app.runUntil([&] { return HttpClient::transfersInFlight() == 0; }));
  EXPECT_TRUE(first.done());
  EXPECT_GE(seenInCompletion, 1u) << "the completion runs while its own transfer still counts";
}

TEST_F(HttpClientTest, InvalidRequestsFailOnTheMainThreadWithoutSending) {
  server.routes().Get("/.*", server.reply(200, "ok"));
  server.start();
  const struct {
    const char* name;
    std::string url;
    HttpHeaders headers;
  } cases[] = {
      {"empty", "", {}},
      {"not a URL", "not a url", {}},
      {"relative", "/path", {}},
      {"other scheme", "ftp://127.0.0.1/file", {}},
      {"file", "file:///etc/passwd", {}},
      {"a space", server.url("/a b"), {}},
      {"a NUL", server.url("/a") + std::string(1, '\0') + "b", {}},
      {"line break in a value", server.url("/a"), {{"X-Token", "t\r\nX-Injected: 1"}}},
      {"colon in a name", server.url("/a"), {{"X-A:B", "v"}}},
      {"empty name", server.url("/a"), {{"", "v"}}},
  };
  for (const auto& c : cases) {
    HttpRequest request(HttpMethod::Get, c.url);
    request.headers = c.headers;
    Outcome outcome;
    client.send(std::move(request), outcome.completion());
    EXPECT_FALSE(outcome.done()) << c.name;
    ASSERT_TRUE(app.runUntil([&] { return outcome.done(); })) << c.name;
    EXPECT_TRUE(outcome.onMainThread()) << c.name;
    EXPECT_EQ(outcome.errorCode(), http_error::kInvalidRequest) << c.name;
  }
  EXPECT_TRUE(server.seen().empty());
}

// The console holds each request that goes out, as its method and its address with the query's values masked:
// a token in the query, a password in the body or a bearer header never reach it. A request refused before it
// is sent is not written as sent.
TEST_F(HttpClientTest, EachRequestGoesToTheConsoleAsItsMethodAndMaskedAddress) {
  server.routes().Post("/login", server.reply(200, "ok"));
  server.routes().Get("/files/a.amr", server.reply(200, "ok"));
  server.start();
  auto& console = app.process().console();
  console.startCapture();
  HttpRequest login(HttpMethod::Post, server.url("/login?t=tok-secret-1&v=2"));
  login.body = FormBody{{"password", "pw-secret-2"}};
  login.headers.set("Authorization", "Bearer tok-secret-3");
  EXPECT_TRUE(fetch(std::move(login)).ok());
  EXPECT_TRUE(fetch(HttpMethod::Get, "/files/a.amr").ok());
  EXPECT_EQ(fetch(HttpRequest(HttpMethod::Get, "not a url")).errorCode(), http_error::kInvalidRequest);
  console.stopCapture();
  EXPECT_EQ(console.captured(), (std::vector<std::string>{"POST " + server.url("/login?t=***&v=***"),
                                                          "GET " + server.url("/files/a.amr")}));
}

TEST_F(HttpClientTest, ConnectionRefusedFailsAsCannotConnect) {
  const Outcome outcome =
      fetch(HttpRequest(HttpMethod::Get, "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/x"));
  ASSERT_EQ(outcome.errorCode(), http_error::kCannotConnectToHost);
  EXPECT_EQ(outcome.error().httpStatus, 0);
  EXPECT_FALSE(outcome.error().reply);
}

TEST_F(HttpClientTest, SilentServerTimesOutAfterTheRequestTimeout) {
  server.routes().Get("/slow", server.held());
  server.start();
  HttpRequest request(HttpMethod::Get, server.url("/slow"));
  request.timeout = 200ms;
  const auto started = std::chrono::steady_clock::now();
  const Outcome outcome = fetch(std::move(request));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(outcome.errorCode(), http_error::kTimedOut);
  EXPECT_GE(took, 200ms);
  EXPECT_LT(took, 5s);
}

TEST_F(HttpClientTest, OnlyGetFollowsRedirects) {
  server.routes().Get("/from",
                      [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/to", 302); });
  server.routes().Post("/from",
                       [](const httplib::Request&, httplib::Response& response) { response.set_redirect("/to", 307); });
  server.routes().Get("/to", server.reply(200, "arrived"));
  server.routes().Post("/to", server.reply(200, "arrived"));
  server.start();

  const Outcome get = fetch(HttpMethod::Get, "/from");
  ASSERT_TRUE(get.ok());
  EXPECT_EQ(get.reply().body, "arrived");
  EXPECT_EQ(get.reply().url, server.url("/to"));
  // The fields are the final reply's alone.
  EXPECT_FALSE(get.reply().headers.contains("Location"));

  const Outcome post = fetch(HttpMethod::Post, "/from");
  ASSERT_EQ(post.errorCode(), http_error::kBadServerResponse);
  EXPECT_EQ(post.error().httpStatus, 307);
  EXPECT_EQ(server.seenCount("/to"), 1u);
}

TEST_F(HttpClientTest, ConsecutiveRequestsReuseTheConnection) {
  server.routes().Get("/a", server.reply(200, "a"));
  server.routes().Post("/b", server.reply(200, "b"));
  server.start();
  ASSERT_TRUE(fetch(HttpMethod::Get, "/a").ok());
  ASSERT_TRUE(fetch(HttpMethod::Post, "/b").ok());
  // Another client of the same Process shares the connections too.
  HttpClient other;
  Outcome third;
  other.send(HttpRequest(HttpMethod::Get, server.url("/a")), third.completion());
  ASSERT_TRUE(app.runUntil([&] { return third.done(); }));
  const auto seen = server.seen();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].remotePort, seen[0].remotePort);
  EXPECT_EQ(seen[2].remotePort, seen[0].remotePort);
}

TEST_F(HttpClientTest, ConnectionRefusedIsDescribedInTheDevicesLanguage) {
  const std::string url = "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/x";
  const struct {
    const char* locale;
    const char* description;
  } cases[] = {
      {"zh_CN", "未能连接到服务器。"},
      {"zh-Hans-CN", "未能连接到服务器。"},
      {"en_US", "Could not connect to the server."},
      {"en_GB", "Could not connect to the server."},
      // What ICU makes of a host with no language set: the default device, which speaks Chinese.
      {"en_US_POSIX", "未能连接到服务器。"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setLocale(c.locale)) << c.locale;
    const Outcome outcome = fetch(HttpRequest(HttpMethod::Get, url));
    ASSERT_EQ(outcome.errorCode(), http_error::kCannotConnectToHost) << c.locale;
    EXPECT_EQ(outcome.error().description, c.description) << c.locale;
  }
}

TEST_F(HttpClientTest, AnnouncedReplyOverTheLimitIsRefusedAtOnce) {
  // The header announces far more than the limit, then the body never comes.
  server.routes().Get("/huge", [this](const httplib::Request& request, httplib::Response& response) {
    server.record(request);
    response.set_content_provider(size_t{1} << 40, "application/octet-stream",
                                  [this](size_t, size_t, httplib::DataSink&) {
                                    server.gate.wait();
                                    return false;
                                  });
  });
  server.start();
  HttpRequest request(HttpMethod::Get, server.url("/huge"));
  request.timeout = 30s;
  request.maxReplyBytes = 10'000;
  Outcome outcome;
  client.send(std::move(request), outcome.completion());
  // Well before the request's timeout, which a refusal only once the body came would wait for.
  ASSERT_TRUE(app.runUntil([&] { return outcome.done(); }, 10s));
  EXPECT_EQ(outcome.errorCode(), http_error::kDataLengthExceedsMaximum);
}

TEST_F(HttpClientTest, ReplyLargerThanTheLimitFails) {
  server.routes().Get("/big", server.reply(200, std::string(100'000, 'x')));
  server.start();
  HttpRequest request(HttpMethod::Get, server.url("/big"));
  request.maxReplyBytes = 10'000;
  EXPECT_EQ(fetch(request).errorCode(), http_error::kDataLengthExceedsMaximum);
  request.maxReplyBytes = 100'000;
  EXPECT_TRUE(fetch(request).ok());
}

TEST_F(HttpClientTest, CallersOnManyThreadsEachGetTheirOwnSettings) {
  // The reply echoes what identifies the request, so a crossed setting shows in the reply it reaches.
  const auto echo = [this](const httplib::Request& request, httplib::Response& response) {
    server.record(request);
    response.set_content(
        request.get_header_value("X-Caller") + "|" + request.get_header_value("Content-Type") + "|" + request.body,
        "text/plain");
  };
  server.routes().Post("/echo", echo);
  server.routes().Put("/echo", echo);
  server.start();

  constexpr int kThreads = 8;
  constexpr int kEach = 6;
  struct Sent {
    std::string expected;
    Outcome outcome;
  };
  std::vector<std::vector<Sent>> sent(kThreads);
  for (auto& list : sent) list.resize(kEach);  // each its own record, not copies of one
  std::latch ready(kThreads);
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ready.arrive_and_wait();
      for (int i = 0; i < kEach; ++i) {
        const std::string caller = std::to_string(t).append("-").append(std::to_string(i));
        HttpRequest request(i % 2 ? HttpMethod::Put : HttpMethod::Post, server.url("/echo"));
        request.headers.set("X-Caller", caller);
        if (i % 3 == 0) {
          request.body = FormBody{{"caller", caller}};
          sent[t][i].expected = caller;
          sent[t][i].expected.append("|application/x-www-form-urlencoded|caller=").append(caller);
        } else {
          request.body = JsonBody(Json{{"caller", caller}});
          sent[t][i].expected = caller;
          sent[t][i].expected.append("|application/json|{\"caller\":\"").append(caller).append("\"}");
        }
        client.send(std::move(request), sent[t][i].outcome.completion());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  ASSERT_TRUE(app.runUntil([&] {
    for (const auto& list : sent) {
      for (const auto& s : list) {
        if (!s.outcome.done()) return false;
      }
    }
    return true;
  }));
  for (const auto& list : sent) {
    for (const auto& s : list) {
      ASSERT_TRUE(s.outcome.ok()) << s.expected;
      EXPECT_EQ(s.outcome.reply().body, s.expected);
      EXPECT_TRUE(s.outcome.onMainThread());
      EXPECT_EQ(s.outcome.calls(), 1);
    }
  }
  EXPECT_EQ(server.seen().size(), static_cast<size_t>(kThreads) * kEach);
}

class HttpCancelTest : public HttpTest {
 protected:
  void SetUp() override {
    server.routes().Get("/quick", server.reply(200, "quick"));
    server.routes().Get("/.*", server.held());
    server.routes().Post("/.*", server.held());
    server.routes().Delete("/.*", server.held());
    server.start();
  }

  Outcome start(HttpClient& by, HttpMethod method, std::string_view path) {
    Outcome outcome;
    by.send(HttpRequest(method, server.url(path)), outcome.completion());
    return outcome;
  }

  void waitUntilHeld(int count) { ASSERT_TRUE(server.gate.awaitHeld(count)); }

  // Transfers are handled in order, so once a later request has completed, every earlier cancellation has
  // been reported, or suppressed, already.
  void settle() {
    Outcome marker = start(client, HttpMethod::Get, "/quick");
    ASSERT_TRUE(app.runUntil([&] { return marker.done(); }));
  }
};

TEST_F(HttpCancelTest, CancelByMethodAndPathStopsRunningTransfers) {
  Outcome getA = start(client, HttpMethod::Get, "/a?page=1");
  Outcome postA = start(client, HttpMethod::Post, "/a");
  Outcome getB = start(client, HttpMethod::Get, "/b");
  Outcome deleteCafe = start(client, HttpMethod::Delete, "/caf%C3%A9");
  waitUntilHeld(4);

  client.cancel(HttpMethod::Get, "/a");
  settle();
  EXPECT_EQ(getA.errorCode(), http_error::kCancelled);
  EXPECT_TRUE(getA.onMainThread());
  EXPECT_FALSE(postA.done());

  client.cancel(std::nullopt, "/a");
  client.cancel(HttpMethod::Delete, "/café");
  ASSERT_TRUE(app.runUntil([&] { return postA.done() && deleteCafe.done(); }));
  EXPECT_EQ(postA.errorCode(), http_error::kCancelled);
  EXPECT_EQ(deleteCafe.errorCode(), http_error::kCancelled);
  EXPECT_FALSE(getB.done());

  server.gate.open();
  ASSERT_TRUE(app.runUntil([&] { return getB.done(); }));
  EXPECT_TRUE(getB.ok());
  EXPECT_EQ(getA.calls() + postA.calls() + deleteCafe.calls(), 3);
}

TEST_F(HttpCancelTest, CancelReachesQueuedTransfersBeforeTheyAreSent) {
  std::vector<Outcome> running;
  running.reserve(HttpClient::kMaxConnectionsPerHost);
  for (int i = 0; i < HttpClient::kMaxConnectionsPerHost; ++i) {
    running.push_back(start(client, HttpMethod::Get, "/held"));
  }
  waitUntilHeld(HttpClient::kMaxConnectionsPerHost);
  Outcome queued = start(client, HttpMethod::Post, "/queued");
  client.cancel(HttpMethod::Post, "/queued");
  ASSERT_TRUE(app.runUntil([&] { return queued.done(); }));
  EXPECT_EQ(queued.errorCode(), http_error::kCancelled);

  // A transfer started after the cancellation is not touched by it.
  Outcome later = start(client, HttpMethod::Post, "/queued");
  server.gate.open();
  ASSERT_TRUE(app.runUntil([&] { return later.done(); }));
  EXPECT_TRUE(later.ok());
  EXPECT_EQ(server.seenCount("/queued"), 1u);
  for (const auto& outcome : running) {
    ASSERT_TRUE(app.runUntil([&] { return outcome.done(); }));
    EXPECT_TRUE(outcome.ok());
  }
}

TEST_F(HttpCancelTest, CancelAllStopsEveryTransferOfThisClientOnly) {
  HttpClient other;
  Outcome first = start(client, HttpMethod::Get, "/one");
  Outcome second = start(client, HttpMethod::Post, "/two");
  Outcome otherClients = start(other, HttpMethod::Get, "/one");
  waitUntilHeld(3);
  client.cancelAll();
  ASSERT_TRUE(app.runUntil([&] { return first.done() && second.done(); }));
  EXPECT_EQ(first.errorCode(), http_error::kCancelled);
  EXPECT_EQ(second.errorCode(), http_error::kCancelled);
  EXPECT_FALSE(otherClients.done());
  server.gate.open();
  ASSERT_TRUE(app.runUntil([&] { return otherClients.done(); }));
  EXPECT_TRUE(otherClients.ok());
}

TEST_F(HttpCancelTest, CancellingOneTransferLeavesTheOthersOfItsPathAndClient) {
  Outcome kept;
  Outcome cancelled;
  client.send(HttpRequest(HttpMethod::Get, server.url("/same")), kept.completion());
  const HttpClient::TransferId id =
      client.download(HttpRequest(HttpMethod::Get, server.url("/same")), scratch() / "file", cancelled.completion());
  ASSERT_NE(id, 0u);
  waitUntilHeld(2);
  client.cancel(id);
  ASSERT_TRUE(app.runUntil([&] { return cancelled.done(); }));
  EXPECT_EQ(cancelled.errorCode(), http_error::kCancelled);
  EXPECT_FALSE(std::filesystem::exists(scratch() / "file"));
  client.cancel(id);  // over already: nothing
  EXPECT_FALSE(kept.done());
  server.gate.open();
  ASSERT_TRUE(app.runUntil([&] { return kept.done(); }));
  EXPECT_TRUE(kept.ok());
  EXPECT_EQ(cancelled.calls(), 1);
}

TEST_F(HttpCancelTest, DestroyedClientNeverCompletes) {
  Outcome outcome;
  {
    HttpClient shortLived;
    outcome = start(shortLived, HttpMethod::Get, "/held");
    waitUntilHeld(1);
  }
  server.gate.open();
  settle();
  EXPECT_EQ(outcome.calls(), 0);
}

TEST_F(HttpCancelTest, EndingTheProcessEndsTransfersPromptlyWithoutCompletions) {
  const auto folder = scratch() / "downloads";
  std::filesystem::create_directories(folder);
  std::vector<Outcome> outcomes;
  {
    HttpClient doomed;
    for (const char* path : {"/one", "/two", "/three"}) outcomes.push_back(start(doomed, HttpMethod::Get, path));
    Outcome download;
    doomed.download(server.url("/file"), folder / "voice.amr", download.completion());
    outcomes.push_back(download);
    waitUntilHeld(4);

    const auto started = std::chrono::steady_clock::now();
    app.relaunch();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
    // `doomed` outlives its Process here; its end must be harmless.
  }
  for (const auto& outcome : outcomes) EXPECT_EQ(outcome.calls(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));

  // The new Process has a working client of its own.
  server.gate.open();
  HttpClient fresh;
  Outcome after = start(fresh, HttpMethod::Get, "/quick");
  ASSERT_TRUE(app.runUntil([&] { return after.done(); }));
  EXPECT_TRUE(after.ok());
}

// Four background transfers hold every connection the host allows them, as refreshes against a server that
// never answers do.
class HttpQueueTest : public HttpCancelTest {
 protected:
  std::vector<Outcome> holdTheHost(platform::Duration timeout = HttpRequest::kDefaultTimeout) {
    std::vector<Outcome> held;
    for (int i = 0; i < HttpClient::kMaxConnectionsPerHost; ++i) {
      HttpRequest request(HttpMethod::Get, server.url("/refresh"));
      request.timeout = timeout;
      held.emplace_back();
      client.send(std::move(request), held.back().completion());
    }
    waitUntilHeld(HttpClient::kMaxConnectionsPerHost);
    return held;
  }
};

TEST_F(HttpQueueTest, UserInitiatedRequestIsNotQueuedBehindBackgroundTransfers) {
  const auto held = holdTheHost();
  Outcome refresh = start(client, HttpMethod::Get, "/quick");
  HttpRequest login(HttpMethod::Get, server.url("/quick"));
  login.priority = HttpPriority::UserInitiated;
  Outcome user;
  client.send(std::move(login), user.completion());
  ASSERT_TRUE(app.runUntil([&] { return user.done(); }));
  EXPECT_TRUE(user.ok()) << user.error().description;
  // A background one still waits for a connection of its own allowance.
  EXPECT_FALSE(refresh.done());
  server.gate.open();
  ASSERT_TRUE(app.runUntil([&] { return refresh.done(); }));
  EXPECT_TRUE(refresh.ok());
  for (const auto& outcome : held) {
    ASSERT_TRUE(app.runUntil([&] { return outcome.done(); }));
    EXPECT_TRUE(outcome.ok());
  }
}

TEST_F(HttpQueueTest, QueuedRequestTimesOutWhileConnectionsStayHeld) {
  const auto held = holdTheHost();
  HttpRequest queued(HttpMethod::Get, server.url("/queued"));
  queued.timeout = 200ms;
  const auto started = std::chrono::steady_clock::now();
  const Outcome outcome = fetch(std::move(queued));
  EXPECT_EQ(outcome.errorCode(), http_error::kTimedOut);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_EQ(server.seenCount("/queued"), 0u);
}

TEST_F(HttpQueueTest, QueuedRequestEndsWithinItsTimeoutCountedFromSubmission) {
  // The connections free up first, as the refreshes time out: the queued request then gets one and is sent,
  // and the wait it has had still counts, where an idle timeout would start afresh on sending and run past
  // its timeout by the refreshes' one. The margin stays below that.
  const auto held = holdTheHost(1s);
  HttpRequest queued(HttpMethod::Get, server.url("/late"));
  queued.timeout = 2s;
  const auto started = std::chrono::steady_clock::now();
  const Outcome outcome = fetch(std::move(queued));
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(outcome.errorCode(), http_error::kTimedOut);
  EXPECT_EQ(server.seenCount("/late"), 1u);
  EXPECT_GE(took, 2s - 100ms);
  EXPECT_LT(took, 2s + 700ms);
  for (const auto& refresh : held) EXPECT_EQ(refresh.errorCode(), http_error::kTimedOut);
}

}  // namespace
}  // namespace net_test
