// Logins against passwords the development server keeps as hashes, sent as a local process could send them: many
// at once, over and over. Working a hash out takes tens of milliseconds and the request waits for it on one of the
// server's threads, so such logins must neither hold up requests that need no derivation nor the login of another
// account: derivations wait in a bounded queue of their own (a login past it is refused at once), and a number
// that fails again and again is slowed, refused without a derivation. The phone's own logins (through the app's
// network layer) are counted apart and worked out in a lane of their own: what other clients send neither slows
// nor refuses them.
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/network/CoreReplyModels.h"
#include "core/network/HttpServiceWrapper.h"
#include "core/network/InterfaceManager.h"
#include "core/network/NetworkStatus.h"
#include "core/network/RequestTypes.h"
#include "core/session/AppDataService.h"
#include "devserver/DemoData.h"
#include "devserver/DerivationQueue.h"
#include "devserver/DevServer.h"
#include "devserver/KeptHashes.h"
#include "devserver/RawClient.h"
#include "devserver/RoutesTest.h"
#include "devserver/TestCodes.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/settings/Settings.h"
#include "support/FieldPosts.h"
#include "support/HeldDerivation.h"
#include "support/TestProcess.h"

using namespace std::chrono_literals;
using platform::Json;
using velmo_test::routerRefusal;

namespace {

const std::string kWrong = "手机号或密码错误";
const std::string kBusy = "服务器繁忙，请稍后再试";
const std::string kSlowed = "登录尝试过于频繁，请稍后再试";

// The router login as the app signs it, as the bytes a client of its own sends on a connection the server closes
// once it has answered.
std::string rawLogin(const std::string& phone, const std::string& password) {
  auto configured =
      HttpServiceWrapper::instance().prepareRequest(kRequestTypeLogin, {{"phone", phone}, {"password", password}});
  if (!configured) return {};
  const auto wire = configured->request.prepare();
  const auto* prepared = std::get_if<platform::net::HttpRequest::Prepared>(&wire);
  if (!prepared || !prepared->body) return {};
  // Addressed as libcurl addresses it: the URL's host and port.
  const std::string& url = configured->request.url;
  const size_t authority = url.find("//") + 2;
  const size_t path = url.find('/', authority);
  std::string request = "POST " + url.substr(path) + " HTTP/1.1\r\nHost: " + url.substr(authority, path - authority) +
                        "\r\nConnection: close\r\n";
  for (const auto& [name, value] : prepared->headers.fields()) request += name + ": " + value + "\r\n";
  return request + "Content-Length: " + std::to_string(prepared->body->size()) + "\r\n\r\n" + *prepared->body;
}

// The router reply the server sends on `fd` within `within`, read to the connection's end; null for none.
Json replyOn(int fd, std::chrono::milliseconds within = 30s) {
  const auto until = std::chrono::steady_clock::now() + within;
  std::string answer;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    pollfd watched{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) return Json();
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) return Json();
    if (n == 0) break;
    answer.append(buffer, static_cast<size_t>(n));
  }
  const size_t body = answer.find("\r\n\r\n");
  if (body == std::string::npos) return Json();
  return platform::parseJson(answer.substr(body + 4)).value_or(Json());
}

// Of the connections `waiting` for their logins' answers, the one the server answers while the others wait for their
// derivations: refused as busy, it is closed and taken out.
void takeTheOnePastTheQueue(std::vector<int>& waiting) {
  std::vector<pollfd> watched;
  for (const int fd : waiting) watched.push_back({fd, POLLIN, 0});
  ASSERT_EQ(::poll(watched.data(), watched.size(), 30000), 1) << "the one past the queue";
  for (size_t i = 0; i < watched.size(); ++i) {
    if (!(watched[i].revents & POLLIN)) continue;
    EXPECT_EQ(routerRefusal(replyOn(watched[i].fd)), kBusy);
    ::close(watched[i].fd);
    waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

// Connections to the server, each with its whole request sent at once.
std::vector<int> sendEach(int port, const std::vector<std::string>& requests) {
  std::vector<int> connections;
  for (const auto& request : requests) {
    const int fd = raw_client::connectTo(port);
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(raw_client::sendAll(fd, request));
    connections.push_back(fd);
  }
  return connections;
}

// The router login as another process sends it: the refusal's words, empty for a success.
std::string loginElsewhere(int port, const std::string& phone, const std::string& password) {
  const int fd = sendEach(port, {rawLogin(phone, password)}).front();
  const std::string said = routerRefusal(replyOn(fd));
  ::close(fd);
  return said;
}

// Whether an answer is waiting on `fd` now, or comes within `within`.
bool answerWaiting(int fd, std::chrono::milliseconds within = 0ms) {
  pollfd watched{fd, POLLIN, 0};
  return ::poll(&watched, 1, static_cast<int>(within.count())) == 1;
}

class LoginFloodTest : public velmo_test::ProcessTest {
 protected:
  LoginFloodTest() {
    registerCoreReplyModels();
    NetworkStatus::set(NetworkStatus::kWiFi);
  }
  ~LoginFloodTest() override { AppDataService::instance().setToken(std::nullopt); }

  // The server on a data directory that keeps these accounts (number, kept password hash), the app's hosts
  // pointed at it; its code flows open to every client when `open`, as with a run's fixed code.
  void startWith(const std::vector<std::pair<std::string, Json>>& accounts, bool open = false) {
    Json file = Json::object();
    for (size_t i = 0; i < accounts.size(); ++i) {
      file[accounts[i].first] = {
          {"userId", "u-" + std::to_string(7100 + i)}, {"nickName", "来者"}, {"password", accounts[i].second}};
    }
    ASSERT_TRUE(platform::fs::writeFileAtomically(data / "profiles.json", file.dump()));
    server.setDataDirectory(data);
    velmo_test::drawTestCodes(server);
    server.setCodeFlowsOpen(open);
    ASSERT_TRUE(server.start());
    for (const auto& [name, value] : server.hostSettings()) platform::Settings::shared().override(name, value);
  }

  // Another process's login of that number: the refusal's words, empty for a success.
  std::string loginElsewhere(const std::string& phone, const std::string& password) {
    return ::loginElsewhere(server.port(), phone, password);
  }
  // Another process's router call: the refusal's words, empty for a success.
  std::string askElsewhere(const char* method, const Json& fields) {
    httplib::Client client("127.0.0.1", server.port());
    return routerRefusal(velmo_test::routerReply(client, method, fields));
  }

  // Another process's login of that number at the app server, as the app's own login there is sent: the refusal's
  // words, empty for a success.
  std::string appServerLoginElsewhere(const std::string& phone, const std::string& password) {
    const auto& settings = platform::Settings::shared();
    httplib::Client client("127.0.0.1", server.port());
    const auto answer = client.Post("/tarka.velmo.user.login",
                                    httplib::Params{{"phone", phone},
                                                    {"password", password},
                                                    {"appKey", settings.value("API_APP_KEY")},
                                                    {"secretKey", settings.value("REQUEST_SIGNING_SECRET")}});
    const Json reply = answer ? platform::parseJson(answer->body).value_or(Json()) : Json();
    if (!reply.is_object()) return "(no reply)";
    if (!reply.value("access_token", "").empty()) return "";
    return reply.contains("error") ? reply["error"].value("message", "?") : "?";
  }
  // The app's own login of that number at the app server: whether it opened the account.
  bool appServerLogin(const std::string& phone, const std::string& password) {
    std::optional<bool> opened;
    InterfaceManager::userLoginWith(phone, password, [&](bool ok, const auto&, const auto&) { opened = ok; });
    EXPECT_TRUE(app.runUntil([&] { return opened.has_value(); }));
    return opened.value_or(false);
  }
  // The app's login of that number: the refusal's words, empty for a success.
  std::string login(const std::string& phone, const std::string& password) {
    return routerRefusal(
        velmo_test::configuredReplyJson(app, kRequestTypeLogin, {{"phone", phone}, {"password", password}}));
  }

  std::filesystem::path data = app.container() / "server-data";
  devserver::DevServer server;
};

// 256 wrong passwords for one account at once (which kept every other request waiting 7 s, and the app's login on
// "正在登录"), against a hash that takes the server several times a current one's work: a request that needs no
// derivation, the demo account's login and another account's login are answered while the flood is in; the flood
// costs a few derivations, one at a time, and the rest of it is refused at once.
TEST_F(LoginFloodTest, AFloodOfWrongPasswordsHoldsUpNeitherOtherRequestsNorAnotherAccountsLogin) {
  startWith({{"13900000071", velmo_test::keptArgon2("secret1", 16 * 1024, 8, 1)},
             {"13900000072", velmo_test::keptArgon2("secret2", 7 * 1024, 5, 1)}});
  const std::vector<int> flood =
      sendEach(server.port(), std::vector<std::string>(256, rawLogin("13900000071", "nope")));

  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(raw_client::statusOf(server.port(),
                                 "GET /no-such-page HTTP/1.1\r\n" + raw_client::hostLine(server.port()) + "\r\n"),
            404);
  EXPECT_EQ(login("13800000000", "velmo2026"), "");
  EXPECT_EQ(login("13900000072", "secret2"), "");
  // The three take a few milliseconds and one current derivation; behind the flood they took seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s);

  size_t derived = 0;
  for (const int fd : flood) {
    const std::string said = routerRefusal(replyOn(fd));
    EXPECT_TRUE(said == kWrong || said == kSlowed) << said;
    derived += said == kWrong;
    ::close(fd);
  }
  EXPECT_GE(derived, 1u);
  EXPECT_LE(derived, 5u) << "after five wrong passwords in a row the number is slowed";
}

// Sixteen logins wait for a derivation at once (four worked out, twelve waiting their turn); the seventeenth is
// refused at once, as is another process's registration (the code flows open to it, as with a run's fixed code),
// while a login that needs no derivation goes through; when the derivations go on, the sixteen open their accounts.
TEST_F(LoginFloodTest, PastTheDerivationQueueALoginIsRefusedAtOnceAndFourAreWorkedOutAtOnce) {
  std::vector<std::pair<std::string, Json>> accounts;
  for (int i = 0; i < 17; ++i)
    accounts.emplace_back("139000001" + std::to_string(10 + i), velmo_test::keptHash("secret1", 1));
  startWith(accounts, true);
  std::vector<std::string> logins;
  for (const auto& [phone, hash] : accounts) logins.push_back(rawLogin(phone, "secret1"));
  velmo_test::HeldDerivation held;
  std::vector<int> waiting = sendEach(server.port(), logins);

  // The one past the queue is answered while every other one waits for its derivation.
  takeTheOnePastTheQueue(waiting);
  ASSERT_EQ(waiting.size(), 16u);
  ASSERT_TRUE(held.waitUntilHeld(4));
  EXPECT_FALSE(held.waitUntilHeld(5, 300ms)) << "more than four derivations at once";
  const bool answeredWhileHeld = held.whileHeld([&] {
    EXPECT_EQ(login("13800000000", "velmo2026"), "");
    EXPECT_EQ(
        askElsewhere("tarka.velmo.sms.code.send", {{"userPhone", "13900000199"}, {"type", "1"}, {"areaNo", "86"}}), "");
    EXPECT_EQ(askElsewhere("tarka.velmo.sms.code.validate",
                           {{"userPhone", "13900000199"}, {"type", "1"}, {"code", velmo_test::kTestCode}}),
              "");
    EXPECT_EQ(
        askElsewhere("tarka.velmo.user.register", {{"phone", "13900000199"}, {"pwd", "secret1"}, {"nickName", "晚到"}}),
        kBusy);
  });
  EXPECT_TRUE(answeredWhileHeld);
  for (const int fd : waiting) {
    EXPECT_EQ(routerRefusal(replyOn(fd)), "");
    ::close(fd);
  }
}

// Five wrong passwords in a row for one number, and its logins are refused without a derivation for a while that
// doubles with each further wrong one, up to five minutes; another number's login goes through meanwhile, and the
// right password once let in forgets the failures. Time is the test's clock.
TEST_F(LoginFloodTest, RepeatedFailuresForOneNumberAreSlowedForAGrowingWhile) {
  startWith({{"13900000081", velmo_test::keptHash("secret1", 1)}, {"13900000082", velmo_test::keptHash("secret2", 1)}});
  const std::string phone = "13900000081";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login(phone, "nope"), kWrong) << i;
  {
    // Refused without a derivation: answered while every derivation is held.
    velmo_test::HeldDerivation held;
    EXPECT_TRUE(held.whileHeld([&] { EXPECT_EQ(login(phone, "secret1"), kSlowed); }));
  }
  EXPECT_EQ(login("13900000082", "secret2"), "") << "another number is not slowed";

  struct Step {
    std::chrono::milliseconds after;
    const char* password;
    std::string said;
  };
  const Step steps[] = {
      {999ms, "secret1", kSlowed},                         // the first while is a second
      {1ms, "nope", kWrong},                               // the sixth wrong one: two seconds
      {1999ms, "secret1", kSlowed}, {1ms, "secret1", ""},  // let in: the failures are forgotten
      {0ms, "nope", kWrong},        {0ms, "secret1", ""},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << step.after.count() << " ms, " << step.password);
    app.advance(step.after);
    EXPECT_EQ(login(phone, step.password), step.said);
  }

  // The while grows no longer than five minutes.
  for (int i = 0; i < 20; ++i) {
    app.advance(5min);
    EXPECT_EQ(login(phone, "nope"), kWrong) << i;
  }
  app.advance(5min - 1ms);
  EXPECT_EQ(login(phone, "secret1"), kSlowed);
  app.advance(1ms);
  EXPECT_EQ(login(phone, "secret1"), "");
}

}  // namespace

namespace {

// Another process's wrong passwords sent to the app server's login are elsewhere's, as those sent to the router's:
// five of them slow the number's logins from elsewhere (its right password then refused at once, by either service)
// and never the phone's, whose logins by either service go through. The app server's had counted every client's as
// the phone's.
TEST_F(LoginFloodTest, TheAppServersLoginFailuresFromElsewhereNeverSlowThePhones) {
  const std::string phone = "13900000311";
  startWith({{phone, velmo_test::keptHash("secret1", 1)}});
  for (int i = 0; i < 5; ++i) EXPECT_EQ(appServerLoginElsewhere(phone, "nope"), kWrong) << i;
  EXPECT_EQ(loginElsewhere(phone, "secret1"), kSlowed) << "elsewhere's failures slow elsewhere";
  EXPECT_EQ(appServerLoginElsewhere(phone, "secret1"), kWrong) << "slowed, at the app server too";
  EXPECT_TRUE(appServerLogin(phone, "secret1")) << "the phone's login at the app server";
  EXPECT_EQ(login(phone, "secret1"), "") << "the phone's login at the router";
}

// Wrong passwords spread over seventeen accounts that each failed lately fill the derivation queue (four worked out,
// twelve waiting, the seventeenth refused); a person's right password for an account with no failure then takes the
// place of the newest of them, which is refused, and is worked out before the eleven others: they are answered while
// it is still held. The queue had refused the person "服务器繁忙，请稍后再试" as long as the flood kept it full.
TEST_F(LoginFloodTest, WrongPasswordsSpreadOverAccountsLeaveTheQueueToARightOne) {
  constexpr size_t kFlood = 17;
  std::vector<std::pair<std::string, Json>> accounts;
  for (size_t i = 0; i < kFlood; ++i) {
    accounts.emplace_back("139000002" + std::to_string(10 + i), velmo_test::keptHash("secret1", 1));
  }
  const std::string person = "13900000299";
  accounts.emplace_back(person, velmo_test::keptHash("secret2", 1));
  startWith(accounts);
  std::vector<std::string> wrong;
  for (size_t i = 0; i < kFlood; ++i) {
    EXPECT_EQ(loginElsewhere(accounts[i].first, "nope"), kWrong) << i;
    wrong.push_back(rawLogin(accounts[i].first, "nope"));
  }

  // The first five derivations to start are held. Four take every thread of the queue.
  velmo_test::HeldDerivation held({0, 5});
  std::vector<pollfd> watched;
  // The next flood login answered, refused for want of a place; the person's is not answered meanwhile.
  const auto oneRefused = [&] {
    ASSERT_EQ(::poll(watched.data(), watched.size(), 30000), 1);
    ASSERT_FALSE(watched.back().revents & POLLIN) << routerRefusal(replyOn(watched.back().fd));
    for (auto& watch : watched) {
      if (!(watch.revents & POLLIN)) continue;
      EXPECT_EQ(routerRefusal(replyOn(watch.fd)), kBusy);
      ::close(watch.fd);
      watch.fd = -1;
    }
  };
  for (const auto& request : wrong) {
    watched.push_back({sendEach(server.port(), {request}).front(), POLLIN, 0});
    if (watched.size() == 4) {
      ASSERT_TRUE(held.waitUntilHeld(4));
    }
  }
  watched.push_back({-1, POLLIN, 0});
  oneRefused();
  // The queue is full of the flood; the person's login takes the place of the newest waiting.
  const int mine = sendEach(server.port(), {rawLogin(person, "secret2")}).front();
  watched.back().fd = mine;
  oneRefused();

  // One thread is let go: the next it takes is the person's login, held at the fifth start. Then every flood login
  // left is worked out and answered while it is still held.
  held.release(0, 1);
  ASSERT_TRUE(held.waitUntilHeld(5));
  held.release(1, 4);
  size_t floodAnswered = 2;
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (floodAnswered < kFlood && std::chrono::steady_clock::now() < until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    ::poll(watched.data(), watched.size(), static_cast<int>(std::max<long>(0, left.count())));
    ASSERT_FALSE(watched.back().revents & POLLIN) << "answered before the flood: " << routerRefusal(replyOn(mine));
    for (size_t i = 0; i + 1 < watched.size(); ++i) {
      if (!(watched[i].revents & POLLIN)) continue;
      EXPECT_EQ(routerRefusal(replyOn(watched[i].fd)), kWrong);
      ::close(watched[i].fd);
      watched[i].fd = -1;
      ++floodAnswered;
    }
  }
  EXPECT_EQ(floodAnswered, kFlood);
  held.release(4, 5);
  EXPECT_EQ(routerRefusal(replyOn(mine)), "");
  ::close(mine);
}

// Two logins with the right password for one number at the same moment: the second waits for the first instead of
// being refused, and both open the account; a third at that moment is refused "登录尝试过于频繁". A login waiting
// behind a fifth wrong password is refused so too, without a derivation.
TEST_F(LoginFloodTest, ASecondLoginOfANumberWaitsForItsFirst) {
  const std::string phone = "13900000301";
  startWith({{phone, velmo_test::keptHash("secret1", 1)}});
  {
    velmo_test::HeldDerivation held;
    const int first = sendEach(server.port(), {rawLogin(phone, "secret1")}).front();
    ASSERT_TRUE(held.waitUntilHeld(1));
    const int second = sendEach(server.port(), {rawLogin(phone, "secret1")}).front();
    EXPECT_FALSE(answerWaiting(second, 500ms)) << "the second waits";
    EXPECT_EQ(loginElsewhere(phone, "secret1"), kSlowed) << "a third at the same moment";
    held.release();
    EXPECT_EQ(routerRefusal(replyOn(first)), "");
    EXPECT_EQ(routerRefusal(replyOn(second)), "");
    ::close(first);
    ::close(second);
  }

  for (int i = 0; i < 4; ++i) EXPECT_EQ(loginElsewhere(phone, "nope"), kWrong) << i;
  velmo_test::HeldDerivation held;
  const int fifth = sendEach(server.port(), {rawLogin(phone, "nope")}).front();
  ASSERT_TRUE(held.waitUntilHeld(1));
  const int waiting = sendEach(server.port(), {rawLogin(phone, "secret1")}).front();
  EXPECT_FALSE(answerWaiting(waiting, 500ms));
  held.release();
  EXPECT_EQ(routerRefusal(replyOn(fifth)), kWrong);
  EXPECT_EQ(routerRefusal(replyOn(waiting)), kSlowed);
  EXPECT_FALSE(held.waitUntilHeld(2, 0ms)) << "no derivation for the one refused";
  ::close(fifth);
  ::close(waiting);
}

}  // namespace

namespace {

// Other processes' logins fill the derivation queue, the first four held as they are worked out (twelve waiting, the
// seventeenth refused): the phone's own login of an account with a kept hash, and its registration, are worked out
// beside them and answered while the four are still held. The phone's had stood in the one queue: refused
// "服务器繁忙，请稍后再试" while others kept it full, and behind them when it found a place.
TEST_F(LoginFloodTest, OtherProcessesFillingTheQueueNeitherHoldUpNorRefuseThePhonesDerivations) {
  std::vector<std::pair<std::string, Json>> accounts;
  for (int i = 0; i < 17; ++i) {
    accounts.emplace_back("139000004" + std::to_string(10 + i), velmo_test::keptHash("secret1", 1));
  }
  const std::string person = "13900000499";
  accounts.emplace_back(person, velmo_test::keptHash("secret2", 1));
  startWith(accounts);
  velmo_test::HeldDerivation held({0, devserver::kDerivationsAtOnce});
  std::vector<std::string> logins;
  for (int i = 0; i < 17; ++i) logins.push_back(rawLogin(accounts[static_cast<size_t>(i)].first, "secret1"));
  std::vector<int> waiting = sendEach(server.port(), logins);
  ASSERT_TRUE(held.waitUntilHeld(devserver::kDerivationsAtOnce));
  takeTheOnePastTheQueue(waiting);
  ASSERT_EQ(waiting.size(), 16u);

  const bool answeredWhileHeld = held.whileHeld([&] {
    EXPECT_EQ(login(person, "secret2"), "");
    const std::string newcomer = "13900000498";
    EXPECT_EQ(routerRefusal(velmo_test::configuredReplyJson(
                  app, kRequestTypeGetSMSCode,
                  {{"userPhone", newcomer}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}})),
              "");
    EXPECT_EQ(routerRefusal(velmo_test::configuredReplyJson(
                  app, kRequestTypeValidateSMSCode,
                  {{"userPhone", newcomer}, {"type", "1"}, {"code", velmo_test::kTestCode}})),
              "");
    EXPECT_EQ(routerRefusal(velmo_test::configuredReplyJson(
                  app, kRequestTypeRegister,
                  {{"phone", newcomer}, {"pwd", "secret3"}, {"nickName", "本人"}, {"isLogin", "1"}})),
              "");
  });
  EXPECT_TRUE(answeredWhileHeld);
  for (const int fd : waiting) {
    EXPECT_EQ(routerRefusal(replyOn(fd)), "");
    ::close(fd);
  }
}

}  // namespace
