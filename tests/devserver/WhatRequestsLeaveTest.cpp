// What requests leave in the development server, which runs inside `velmo`: thousands of each request a local
// process can send (device registrations, verification codes, logins, points, chat uploads, avatars), ordinary
// and hostile, leave the server holding no more than its bounds; codes expire on the server's clock; uploads live
// in files of the server's own, bounded per account and in all; and a person's own upload still works afterwards.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/network/RequestSignature.h"
#include "devserver/DemoData.h"
#include "devserver/DevServer.h"
#include "devserver/RoutesTest.h"
#include "devserver/ServerClock.h"
#include "devserver/TestCodes.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/settings/Settings.h"
#include "platform/text/Base64.h"
#include "support/FieldPosts.h"
#include "support/HeapBytes.h"
#include "support/TestProcess.h"

using platform::Json;
using velmo_test::routerRefusal;
using namespace std::chrono_literals;

namespace {

using velmo_test::heapBytes;

std::string setting(const char* name) { return platform::Settings::shared().value(name); }

using velmo_test::portalFields;
using velmo_test::routerFields;

// How a request's fields travel: a form, a JSON body, or the text parts of an upload (with the file `upload` as
// its part `part` when there is one).
using velmo_test::Body;

// Posts the fields with the login token, once more when the connection was ended under it (a keep-alive
// connection lives 30 s); the reply as JSON, null for none.
Json post(httplib::Client& client, const std::string& path, const Json& fields, Body body = Body::Form,
          const std::string& token = {}, const std::string& upload = {}, const char* part = "file") {
  auto send = [&] { return velmo_test::postFields(client, path, fields, body, token, upload, part); };
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (auto result = send()) {
      auto reply = platform::parseJson(result->body);
      return reply ? *reply : Json::object();
    }
  }
  return Json::object();
}

// The i-th of many mainland mobile numbers no one has.
std::string phoneNumber(size_t i) {
  char number[16];
  std::snprintf(number, sizeof number, "137%08zu", i);
  return number;
}

// A JPEG as the chat's photo picker makes it, of `bytes` bytes, unlike any other of `seed`.
std::string photo(size_t bytes, size_t seed) {
  std::string jpeg = "\xFF\xD8" + std::to_string(seed) + "-";
  jpeg.resize(std::max(bytes, jpeg.size()), 'p');
  return jpeg;
}

// A client of the server that waits for its answers as long as a busy machine may take to give them: a 4 MB upload
// answered after httplib's five seconds would be sent again, and counted twice against the account's bound.
httplib::Client clientOf(const devserver::DevServer& server) {
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(std::chrono::minutes(2));
  client.set_write_timeout(std::chrono::minutes(2));
  return client;
}

class WhatRequestsLeaveTest : public velmo_test::ProcessTest {
 protected:
  // A new run's server, the last one gone first; keeping what people did in the data directory or not. Its codes are
  // the test's, as a script's are when it fixes a run's codes, and its code flows are open to every client as they
  // then are: the clients here are local processes, floods of codes and registrations among what they send.
  void start(bool keeps = true) {
    server.reset();
    server = std::make_unique<devserver::DevServer>();
    velmo_test::drawTestCodes(*server);
    server->setCodeFlowsOpen(true);
    // What a request may make the server hold is what is weighed here, not how long a busy machine takes to send it.
    devserver::ConnectionBounds bounds;
    bounds.deadline = std::chrono::minutes(5);
    bounds.byteWait = std::chrono::minutes(2);
    server->setConnectionBounds(bounds);
    if (keeps) server->setDataDirectory(data);
    ASSERT_TRUE(server->start());
  }

  // Sends `count` requests, `atOnce` at a time, `send(i, client)` sending the i-th; how many it says went as
  // expected.
  size_t sendMany(size_t count, const std::function<bool(size_t, httplib::Client&)>& send, size_t atOnce = 8) {
    std::atomic<size_t> next{0};
    std::atomic<size_t> good{0};
    std::vector<std::thread> threads;
    for (size_t t = 0; t < atOnce; ++t) {
      threads.emplace_back([&] {
        httplib::Client client = clientOf(*server);
        client.set_keep_alive(true);
        for (size_t i; (i = next++) < count;) good += send(i, client) ? 1 : 0;
      });
    }
    for (auto& thread : threads) thread.join();
    return good;
  }

  Json router(const char* method, Json fields, const std::string& token = {}, Body body = Body::Form,
              const std::string& upload = {}, const char* part = "file") {
    httplib::Client client = clientOf(*server);
    return post(client, "/forward/api/rest/router", routerFields(method, std::move(fields)), body, token, upload, part);
  }
  // The router login's token; empty when it was refused.
  std::string login(const std::string& phone, const std::string& password) {
    return router("tarka.velmo.user.login", {{"phone", phone}, {"password", password}}).value("token", "");
  }
  std::string sendCode(const std::string& phone, const char* type = "1") {
    return routerRefusal(router("tarka.velmo.sms.code.send",
                                {{"userPhone", phone}, {"type", type}, {"areaNo", "86"}, {"verifyType", "0"}}));
  }
  std::string checkCode(const std::string& phone, const char* type = "1") {
    return routerRefusal(router("tarka.velmo.sms.code.validate",
                                {{"userPhone", phone}, {"type", type}, {"code", velmo_test::kTestCode}}));
  }
  std::string registerAs(const std::string& phone) {
    return routerRefusal(
        router("tarka.velmo.user.register", {{"phone", phone}, {"pwd", "secret1"}, {"nickName", "新人"}}));
  }
  // A new account's login token.
  std::string newAccount(const std::string& phone) {
    EXPECT_EQ(sendCode(phone), "");
    EXPECT_EQ(checkCode(phone), "");
    EXPECT_EQ(registerAs(phone), "");
    return login(phone, "secret1");
  }
  // Whether the token opens the account's own profile.
  bool opens(const std::string& token) {
    return routerRefusal(router("tarka.velmo.user.info.get", Json::object(), token)).empty();
  }
  // A chat upload as the chat screen sends it: the address's path, or the refusal's words after "refused: ".
  std::string upload(httplib::Client& client, const std::string& token, const std::string& bytes) {
    const Json reply =
        post(client, "/forward/api/rest/router",
             routerFields("tarka.velmo.chat.file.upload", {{"contentType", "image/*"}}), Body::Multipart, token, bytes);
    const std::string url = reply.value("url", "");
    if (url.rfind(server->baseUrl(), 0) != 0) return "refused: " + routerRefusal(reply);
    return url.substr(server->baseUrl().size());
  }
  std::string upload(const std::string& token, const std::string& bytes) {
    httplib::Client client = clientOf(*server);
    return upload(client, token, bytes);
  }
  // What a GET of the path answers: the body, or "(status)" for anything but 200.
  std::string fetched(const std::string& path) {
    httplib::Client client = clientOf(*server);
    auto got = client.Get(path);
    if (!got) return "(no answer)";
    if (got->status != 200) return "(" + std::to_string(got->status) + ")";
    return got->body;
  }
  // What the heap holds more than it did at `before` once the server has let go of the requests it answered: a
  // worker frees a request just after its answer has gone, so the heap is looked at again, for a few seconds at
  // most, until it holds less than `bound` more.
  static long heldAfter(long before, long bound) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    long more = heapBytes() - before;
    while (more >= bound && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(10ms);
      more = heapBytes() - before;
    }
    return more;
  }
  static constexpr long kBound = 1l << 20;

  // Moves the app's clock, which the servers read, to `seconds` after the test began.
  void clockAt(long seconds) {
    app.advance(std::chrono::seconds(seconds - later));
    later = seconds;
  }

  std::filesystem::path data = app.container() / "server-data";
  std::unique_ptr<devserver::DevServer> server;
  long later = 0;
};

// Each kind of request, thousands of times as a client sends it and a few times with its texts as long as
// the body's bound lets them be, leaves the server holding less than its bound: the count bounds drop the oldest
// entries, texts past their bounds are refused, and uploads go to files. Measured as what the heap holds after each
// flood, beside what it held before it.
TEST_F(WhatRequestsLeaveTest, ThousandsOfEachRequestLeaveTheServerWithinItsBound) {
  start();
  const std::string demo = login("13800000000", "velmo2026");
  ASSERT_FALSE(demo.empty());
  const std::string person = newAccount(phoneNumber(999999));
  const std::string flooder = newAccount(phoneNumber(999998));
  ASSERT_FALSE(person.empty());
  ASSERT_FALSE(flooder.empty());
  // Texts as long as a body lets them be, each unlike the others, as a flood would make them.
  auto longText = [](size_t i) { return std::string(60 << 10, '7') + std::to_string(i); };
  auto fourMegabytes = [](size_t i) { return std::string(4 << 20, '7') + std::to_string(i); };
  auto routerReply = [](httplib::Client& client, const char* method, Json fields, Body body = Body::Form,
                        const std::string& token = {}) {
    return post(client, "/forward/api/rest/router", routerFields(method, std::move(fields)), body, token);
  };

  struct Flood {
    const char* name;
    size_t count;
    std::function<bool(size_t, httplib::Client&)> send;
    // Uploads two at a time: eight would pass what all connections may hold together, and be refused for it.
    size_t atOnce = 8;
  };
  const Flood floods[] = {
      {"device registrations", 2000,
       [&](size_t i, httplib::Client& c) {
         const std::string device = "9c1e04b9-d2a8-463e-b0d9-" + std::to_string(100000000000 + i);
         return post(c, "/app/register", portalFields(device)).value("registrationid", "") == "R-" + device;
       }},
      {"device registrations with 60 KB ids", 50,
       [&](size_t i, httplib::Client& c) {
         return post(c, "/app/register", portalFields(longText(i)), Body::Json).contains("error");
       }},
      {"device bindings with 60 KB ids", 50,
       [&](size_t i, httplib::Client& c) {
         Json fields = portalFields("9c1e04b9-d2a8-463e-b0d9-c47a2e1f8561");
         fields["rmac"] = devserver::DemoData::kRouterBssid;
         fields["cuuid"] = longText(i);
         return post(c, "/app/binding", fields, Body::Json)["error"].value("code", -1) != 0;
       }},
      {"verification codes", 2000,
       [&](size_t i, httplib::Client& c) {
         return routerRefusal(routerReply(c, "tarka.velmo.sms.code.send",
                                          {{"userPhone", phoneNumber(i)}, {"type", "1"}, {"areaNo", "86"}})) == "";
       }},
      {"verification codes for 4 MB numbers", 2,
       [&](size_t i, httplib::Client& c) {
         return !routerRefusal(routerReply(c, "tarka.velmo.sms.code.send",
                                           {{"userPhone", fourMegabytes(i)}, {"type", "1"}, {"areaNo", "86"}},
                                           Body::Multipart))
                     .empty();
       }},
      {"logins", 2000,
       [&](size_t i, httplib::Client& c) {
         return !routerReply(c, "tarka.velmo.user.login",
                             {{"phone", "13800000000"}, {"password", "velmo2026"}, {"equipmentId", phoneNumber(i)}})
                     .value("token", "")
                     .empty();
       }},
      {"logins naming 60 KB phones", 50,
       [&](size_t i, httplib::Client& c) {
         return !routerReply(c, "tarka.velmo.user.login",
                             {{"phone", "13800000000"}, {"password", "velmo2026"}, {"equipmentId", longText(i)}},
                             Body::Multipart)
                     .value("token", "")
                     .empty();
       }},
      {"token logins", 2000,
       [&](size_t, httplib::Client& c) {
         const Json fields = {{"phone", "13800000000"},
                              {"password", "velmo2026"},
                              {"appKey", setting("API_APP_KEY")},
                              {"secretKey", setting("REQUEST_SIGNING_SECRET")}};
         return !post(c, "/tarka.velmo.user.login", fields).value("access_token", "").empty();
       }},
      {"points", 2000,
       [&](size_t i, httplib::Client& c) {
         const Json fields = {{"type", "2"}, {"relatedid", std::to_string(i)}, {"remark", "阅读消息"}};
         return post(c, "/app/integral", fields, Body::Form, flooder).contains("totalValue");
       }},
      {"points with 60 KB remarks", 50,
       [&](size_t i, httplib::Client& c) {
         const Json fields = {{"type", "2"}, {"relatedid", "1"}, {"remark", longText(i)}};
         return post(c, "/app/integral", fields, Body::Json, flooder).contains("error");
       }},
      {"4 MB chat photos", 3,
       [&](size_t i, httplib::Client& c) {
         const std::string sent = upload(c, flooder, photo(size_t{4} << 20, i));
         return sent.rfind("/files/chat/", 0) == 0 || sent == "refused: 文件总量过大";
       },
       2},
  };
  // The first requests of a kind start threads and fill buffers the server keeps whatever comes after.
  sendMany(64, floods[0].send);
  for (const auto& flood : floods) {
    SCOPED_TRACE(flood.name);
    const long before = heapBytes();
    EXPECT_EQ(sendMany(flood.count, flood.send, flood.atOnce), flood.count);
    EXPECT_LT(heldAfter(before, kBound), kBound) << "bytes the server holds more";
  }

  // The bounds ended the oldest sessions of the account that logged in thousands of times, and only those.
  EXPECT_FALSE(opens(demo));
  EXPECT_TRUE(opens(person));
  EXPECT_TRUE(opens(flooder));
  // And the person's photo still goes up and comes back.
  const std::string mine = photo(300 << 10, 1);
  const std::string path = upload(person, mine);
  ASSERT_EQ(path.rfind("/files/chat/", 0), 0u) << path;
  EXPECT_EQ(fetched(path), mine);
}

// A person asks for a code while eight clients flood code requests for other numbers, types it five seconds later
// and registers (or sets a new password) while the flood goes on: the code and its acceptance hold. The server had
// kept the newest 1,000 codes, and such a flood pushed a person's out in less than a second.
TEST_F(WhatRequestsLeaveTest, APersonsCodeHoldsWhileOthersFloodCodeRequests) {
  start(false);
  const std::string registering = phoneNumber(900001);
  const std::string recovering = phoneNumber(900002);
  ASSERT_FALSE(newAccount(recovering).empty());
  EXPECT_EQ(sendCode(registering), "");
  EXPECT_EQ(sendCode(recovering, "2"), "");
  auto flood = [&](size_t from) {
    return sendMany(1000, [&](size_t i, httplib::Client& client) {
      const Json fields = {{"userPhone", phoneNumber(from + i)}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}};
      return routerRefusal(
                 post(client, "/forward/api/rest/router", routerFields("tarka.velmo.sms.code.send", fields))) == "";
    });
  };
  EXPECT_EQ(flood(0), 1000u);
  clockAt(5);
  EXPECT_EQ(checkCode(registering), "");
  EXPECT_EQ(checkCode(recovering, "2"), "");
  EXPECT_EQ(flood(1000), 1000u);
  clockAt(10);
  EXPECT_EQ(registerAs(registering), "");
  EXPECT_EQ(
      routerRefusal(router("tarka.velmo.user.password.reset", {{"userPhone", recovering}, {"newPass", "secret2"}})),
      "");
  EXPECT_FALSE(login(registering, "secret1").empty());
  EXPECT_FALSE(login(recovering, "secret2").empty());
}

// A verification code is good for ten minutes of the server's clock, and so is a code accepted until the
// registration it allows.
TEST_F(WhatRequestsLeaveTest, CodesExpireOnTheServersClock) {
  start(false);
  const std::string checkedLate = phoneNumber(2001), checkedInTime = phoneNumber(2002),
                    registeredLate = phoneNumber(2003), registeredInTime = phoneNumber(2004);
  for (const auto& phone : {checkedLate, checkedInTime, registeredLate, registeredInTime}) {
    EXPECT_EQ(sendCode(phone), "");
  }
  EXPECT_EQ(checkCode(registeredLate), "");
  clockAt(599);
  EXPECT_EQ(checkCode(checkedInTime), "") << "a second before the code's ten minutes";
  EXPECT_EQ(checkCode(registeredInTime), "");
  clockAt(600);
  EXPECT_EQ(checkCode(checkedLate), "验证码错误") << "at its ten minutes";
  EXPECT_EQ(registerAs(registeredLate), "请先验证手机号") << "accepted ten minutes ago";
  EXPECT_EQ(registerAs(registeredInTime), "") << "accepted a second ago";
}

// An account keeps its sixteen newest sessions: a seventeenth login ends its oldest, and no other account's.
TEST_F(WhatRequestsLeaveTest, ALoginPastTheAccountsSessionsEndsItsOldestOnly) {
  start(false);
  const std::string person = newAccount(phoneNumber(1));
  std::vector<std::string> sessions;
  for (int i = 0; i < 16; ++i) sessions.push_back(login("13800000000", "velmo2026"));
  EXPECT_TRUE(opens(sessions.front())) << "sixteen sessions";
  sessions.push_back(login("13800000000", "velmo2026"));
  EXPECT_FALSE(opens(sessions.front())) << "the oldest of seventeen";
  for (size_t i = 1; i < sessions.size(); ++i) EXPECT_TRUE(opens(sessions[i])) << i;
  EXPECT_TRUE(opens(person));
}

// One account's flood of chat uploads is refused past its own bound, of files and of bytes, within the hour, while
// another account's photo goes up and comes back; an hour on, the flooder's oldest files make room for its new ones.
TEST_F(WhatRequestsLeaveTest, AnAccountFloodingUploadsIsRefusedPastItsOwnBoundAndAnothersPhotoGoesUp) {
  start();
  const std::string demo = login("13800000000", "velmo2026");
  struct Case {
    const char* name;
    size_t taken;
    size_t bytes;
    const char* refusal;
    size_t atOnce;
  } cases[] = {{"many small files", 200, 8, "文件过多", 8}, {"large files", 8, size_t{4} << 20, "文件总量过大", 2}};
  std::vector<std::pair<std::string, std::string>> firsts;
  for (size_t c = 0; c < std::size(cases); ++c) {
    const Case& flood = cases[c];
    SCOPED_TRACE(flood.name);
    const std::string flooder = newAccount(phoneNumber(c));
    // The oldest goes up before the others, which then come at once.
    const std::string first = upload(flooder, photo(flood.bytes, 0));
    EXPECT_EQ(first.rfind("/files/chat/", 0), 0u) << first;
    EXPECT_EQ(sendMany(
                  flood.taken - 1,
                  [&](size_t i, httplib::Client& client) {
                    return upload(client, flooder, photo(flood.bytes, i + 1)).rfind("/files/chat/", 0) == 0;
                  },
                  flood.atOnce),
              flood.taken - 1);
    EXPECT_EQ(upload(flooder, photo(flood.bytes, flood.taken)), std::string("refused: ") + flood.refusal);
    firsts.emplace_back(flooder, first);
  }
  const std::string mine = photo(300 << 10, 7);
  const std::string path = upload(demo, mine);
  ASSERT_EQ(path.rfind("/files/chat/", 0), 0u) << path;
  EXPECT_EQ(fetched(path), mine);

  clockAt(3600);
  for (const auto& [flooder, first] : firsts) {
    EXPECT_EQ(fetched(first).substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(upload(flooder, photo(8, 1)).rfind("/files/chat/", 0), 0u);
    EXPECT_EQ(fetched(first), "(404)") << "the flooder's oldest made room";
  }
  EXPECT_EQ(fetched(path), mine);
}

// The chat files live in the data directory's "chat" folder, owner-only, and the next run on it serves them again
// under the same addresses, so the photos and voices of kept chats still open; what stands there under a name the
// server gives and is not what it writes (a link, a FIFO, bytes of another kind, an empty or too large file) is set
// aside and never served, and other names are left alone.
TEST_F(WhatRequestsLeaveTest, ChatFilesOfAnEarlierRunOpenAtTheNextLaunchAndNothingElseThere) {
  start();
  std::string demo = login("13800000000", "velmo2026");
  const std::string jpeg = photo(200 << 10, 1), amr = "#!AMR\n a voice";
  const std::string photoPath = upload(demo, jpeg), voicePath = upload(demo, amr);
  ASSERT_EQ(photoPath.rfind("/files/chat/", 0), 0u) << photoPath;
  ASSERT_EQ(voicePath.rfind("/files/chat/", 0), 0u) << voicePath;
  const auto chat = data / "chat";
  struct stat info {};
  for (const auto& folder : {chat, chat / "u-1001"}) {
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
  }
  ASSERT_EQ(::lstat((chat / "u-1001" / std::filesystem::path(photoPath).filename()).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  const auto outside = app.container() / "outside.jpg";
  ASSERT_TRUE(platform::fs::writeFileAtomically(outside, "\xFF\xD8 outside"));
  std::filesystem::create_symlink(outside, chat / "u-1001-900.jpg");
  ASSERT_EQ(::mkfifo((chat / "u-1001-901.amr").c_str(), 0600), 0);
  ASSERT_TRUE(platform::fs::writeFileAtomically(chat / "u-1001-902.jpg", "\x89PNG a picture of another kind"));
  ASSERT_TRUE(platform::fs::writeFileAtomically(chat / "u-1001-903.jpg", ""));
  ASSERT_TRUE(platform::fs::writeFileAtomically(chat / "u-1001-904.jpg", photo((size_t{4} << 20) + 1, 2)));
  const std::string setAside[] = {"u-1001-900.jpg", "u-1001-901.amr", "u-1001-902.jpg", "u-1001-903.jpg",
                                  "u-1001-904.jpg"};
  const std::string leftAlone[] = {"u-1001-0905.jpg", "notes.jpg"};
  for (const auto& name : leftAlone) ASSERT_TRUE(platform::fs::writeFileAtomically(chat / name, "\xFF\xD8 hand"));

  start();
  EXPECT_EQ(fetched(photoPath), jpeg);
  EXPECT_EQ(fetched(voicePath), amr);
  for (const auto& name : setAside) {
    EXPECT_EQ(fetched("/files/chat/" + name), "(404)") << name;
    EXPECT_EQ(platform::fs::entryKind(chat / name), platform::fs::EntryKind::None) << name;
    EXPECT_TRUE(platform::fs::exists(chat / (name + ".damaged"))) << name;
  }
  for (const auto& name : leftAlone) {
    EXPECT_EQ(fetched("/files/chat/" + name), "(404)") << name;
    EXPECT_EQ(platform::fs::readFile(chat / name), "\xFF\xD8 hand") << name;
  }
  EXPECT_EQ(platform::fs::readFile(outside), "\xFF\xD8 outside");

  // A new upload takes a name of its own, and the earlier ones stay.
  demo = login("13800000000", "velmo2026");
  const std::string next = upload(demo, photo(10, 3));
  ASSERT_EQ(next.rfind("/files/chat/", 0), 0u) << next;
  EXPECT_NE(next, photoPath);
  EXPECT_NE(next, voicePath);
  EXPECT_EQ(fetched(photoPath), jpeg);
  EXPECT_EQ(fetched(next), photo(10, 3));
}

// A "chat" folder that is a link to a folder outside is set aside at the next launch: nothing there is served or
// changed, and the uploads that follow go to a folder of the server's own.
TEST_F(WhatRequestsLeaveTest, AChatFolderThatIsALinkOutsideIsSetAsideAndNothingThereIsServed) {
  const auto outside = app.container() / "outside";
  ASSERT_TRUE(platform::fs::writeFileAtomically(outside / "u-1001-7.jpg", "\xFF\xD8 outside"));
  ASSERT_TRUE(platform::fs::createDirectories(data));
  std::filesystem::create_symlink(outside, data / "chat");
  start();
  EXPECT_EQ(fetched("/files/chat/u-1001-7.jpg"), "(404)");
  EXPECT_EQ(platform::fs::entryKind(data / "chat.damaged"), platform::fs::EntryKind::Other) << "the link, set aside";
  const std::string path = upload(login("13800000000", "velmo2026"), photo(10, 1));
  EXPECT_EQ(fetched(path), photo(10, 1));
  EXPECT_TRUE(platform::fs::isDirectory(data / "chat"));
  EXPECT_FALSE(platform::fs::exists(outside / "u-1001")) << "nothing written outside";
  EXPECT_EQ(platform::fs::readFile(outside / "u-1001-7.jpg"), "\xFF\xD8 outside");
}

// Uploads are named by chance: the names of one account's photos and voices follow no count and nothing of the
// account, another run gives other names to the same uploads, and counting the names of the earlier form finds none
// of them.
TEST_F(WhatRequestsLeaveTest, UploadsAreNamedByChanceAndNotByACountOrTheAccount) {
  std::vector<std::string> names;
  std::vector<std::string> sent;
  for (int run = 0; run < 2; ++run) {
    start(false);
    const std::string tokens[] = {login("13800000000", "velmo2026"), newAccount(phoneNumber(run))};
    for (size_t i = 0; i < 8; ++i) {
      const std::string bytes = i % 2 == 0 ? photo(40, i) : "#!AMR\n voice " + std::to_string(i);
      for (const auto& token : tokens) {
        const std::string path = upload(token, bytes);
        std::smatch named;
        ASSERT_TRUE(std::regex_match(path, named, std::regex(R"(/files/chat/([0-9a-f]{32})\.(jpg|amr))"))) << path;
        EXPECT_EQ(fetched(path), bytes);
        names.push_back(named[1].str());
        if (run == 0) sent.push_back(bytes);
      }
    }
    // Counting the earlier form's names, of every account the run has, finds nothing a person sent.
    for (const char* owner : {"u-1001", "u-5001", "u-5002"}) {
      for (int n = 1; n <= 20; ++n) {
        for (const char* kind : {".jpg", ".amr", ".png"}) {
          const std::string got = fetched("/files/chat/" + std::string(owner) + "-" + std::to_string(n) + kind);
          EXPECT_EQ(std::find(sent.begin(), sent.end(), got), sent.end()) << owner << "-" << n << kind;
        }
      }
    }
  }
  // 64 names, none sharing even its first eight digits with another: no count, no account, no run repeats.
  std::set<std::string> heads;
  for (const auto& name : names) heads.insert(name.substr(0, 8));
  EXPECT_EQ(heads.size(), names.size());
}

// What a launch takes back from the chat folder, by the one rule the server writes names by: a name given by chance
// (32 lower-case hexadecimal digits) in the folder of a user id (at most 64 bytes), or a name of the earlier form
// ("<user id>-<number>", at most 64 bytes before the kind) in the chat folder itself. Each of those opens at the next
// launch under its address; a name of neither form is not served and stays as it was.
TEST_F(WhatRequestsLeaveTest, ALaunchTakesBackOnlyNamesOfTheServersTwoFormsInTheirPlaces) {
  const std::string hex32 = "0123456789abcdef0123456789abcdef";
  const std::string id64 = "u-" + std::string(62, '7'), id65 = "u-" + std::string(63, '7');
  struct Case {
    std::string place;  // below the chat folder
    std::string address;
    bool served;
  } cases[] = {
      {"u-1001-5.jpg", "u-1001-5.jpg", true},
      {"u-1001-6.amr", "u-1001-6.amr", true},
      {"u-" + std::string(60, '1') + "-5.jpg", "u-" + std::string(60, '1') + "-5.jpg", true},  // 64 before ".jpg"
      {"u-" + std::string(61, '1') + "-5.jpg", "u-" + std::string(61, '1') + "-5.jpg", false},
      {"u-1001/" + hex32 + ".jpg", hex32 + ".jpg", true},
      {id64 + "/" + "fedcba9876543210fedcba9876543210.jpg", "fedcba9876543210fedcba9876543210.jpg", true},
      {id65 + "/" + "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.jpg", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.jpg", false},
      {"u-1001/" + hex32.substr(1) + ".jpg", hex32.substr(1) + ".jpg", false},
      {"u-1001/" + hex32 + "0.jpg", hex32 + "0.jpg", false},
      {"u-1001/0123456789ABCDEF0123456789ABCDEF.jpg", "0123456789ABCDEF0123456789ABCDEF.jpg", false},
      {"u-1001/0123456789abcdefghijklmnopqrstuv.jpg", "0123456789abcdefghijklmnopqrstuv.jpg", false},
      {"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.jpg", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb.jpg", false},
      {"u-1001/u-1001-7.jpg", "u-1001-7.jpg", false},
  };
  const auto chat = data / "chat";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const bool voice = cases[i].place.ends_with(".amr");
    const std::string bytes = voice ? "#!AMR\n kept " + std::to_string(i) : photo(30, i);
    ASSERT_TRUE(platform::fs::writeFileAtomically(chat / cases[i].place, bytes)) << cases[i].place;
  }
  start();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.place);
    const bool voice = c.place.ends_with(".amr");
    const std::string bytes = voice ? "#!AMR\n kept " + std::to_string(i) : photo(30, i);
    EXPECT_EQ(fetched("/files/chat/" + c.address), c.served ? bytes : "(404)");
    EXPECT_EQ(platform::fs::readFile(chat / c.place), bytes) << "where it was";
  }
}

// Throwaway accounts filling the bound in all take no one's photos: a person sends three 1 MB photos; then accounts
// registered for the purpose fill the bound in all of 4,000 files with small ones (eighteen of them as an earlier
// run kept them, written here so the test stays quick, two through requests), and what passes the bound is refused,
// as is a newcomer. The person's photos still open and their files stay, and so in the next run on the same home,
// where an account at its own bound still makes room with its own oldest, and with no one else's.
TEST_F(WhatRequestsLeaveTest, ThrowawayAccountsFillingTheBoundInAllTakeNoOnesPhotos) {
  start();
  const std::string person = login("13800000000", "velmo2026");
  std::vector<std::pair<std::string, std::string>> photos;  // address, bytes
  for (size_t i = 0; i < 3; ++i) {
    photos.emplace_back(upload(person, photo(1 << 20, i)), photo(1 << 20, i));
    ASSERT_EQ(photos.back().first.rfind("/files/chat/", 0), 0u) << photos.back().first;
  }
  const auto chat = data / "chat";
  const std::string small = std::string("\xFF\xD8", 2) + std::string(64, 'f');
  server.reset();
  for (int account = 0; account < 18; ++account) {
    for (int n = 1; n <= 200; ++n) {
      std::ofstream(chat / ("u-60" + std::to_string(10 + account) + "-" + std::to_string(n) + ".jpg")) << small;
    }
  }
  auto filesKept = [&] {
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(chat)) files += entry.is_regular_file();
    return files;
  };
  auto photosStay = [&] {
    for (const auto& [path, bytes] : photos) {
      EXPECT_EQ(fetched(path), bytes) << path;
      EXPECT_EQ(platform::fs::readFile(chat / "u-1001" / std::filesystem::path(path).filename()), bytes) << path;
    }
  };

  start();
  const std::string throwaways[] = {newAccount(phoneNumber(0)), newAccount(phoneNumber(1))};
  std::vector<std::string> sent(400);
  std::atomic<size_t> full{0};
  sendMany(sent.size(), [&](size_t i, httplib::Client& client) {
    sent[i] = upload(client, throwaways[i / 200], photo(66, i));
    if (sent[i] == "refused: 服务器存储已满") ++full;
    return true;
  });
  EXPECT_EQ(full, 3u) << "4,000 files in all: the person's 3, the earlier run's 3,600 and 397 of these";
  EXPECT_EQ(std::count_if(sent.begin(), sent.begin() + 200, [](const auto& s) { return s.rfind("/files/", 0) == 0; }),
            200)
      << "the first throwaway's, which came before the bound";
  EXPECT_EQ(upload(newAccount(phoneNumber(2)), photo(66, 1000)), "refused: 服务器存储已满") << "the newcomer";
  photosStay();
  EXPECT_EQ(filesKept(), 4000u);

  start();
  photosStay();
  EXPECT_EQ(upload(login(phoneNumber(2), "secret1"), photo(66, 1001)), "refused: 服务器存储已满");
  // An account that holds its 200 makes room with its own oldest, which is no longer recent.
  const std::string taken = upload(login(phoneNumber(0), "secret1"), photo(66, 1002));
  ASSERT_EQ(taken.rfind("/files/chat/", 0), 0u) << taken;
  EXPECT_EQ(fetched(taken), photo(66, 1002));
  size_t gone = 0;
  for (size_t i = 0; i < 200; ++i) gone += fetched(sent[i]) == "(404)" ? 1 : 0;
  EXPECT_EQ(gone, 1u) << "its own oldest";
  photosStay();
  EXPECT_EQ(filesKept(), 4000u);
}

// A kept file replaced on disk while the server runs is served only when it still is what its address names:
// the chat photo a picture of its kind, the voice a voice, the avatar a picture; anything else is answered 404.
TEST_F(WhatRequestsLeaveTest, AKeptFileReplacedOnDiskWhileRunningIsServedOnlyAsWhatItsAddressNames) {
  start();
  const std::string demo = login("13800000000", "velmo2026");
  const std::string photoPath = upload(demo, photo(50, 1)), voicePath = upload(demo, "#!AMR\n a voice");
  const Json avatar =
      router("tarka.velmo.user.info.update", Json::object(), demo, Body::Multipart, photo(50, 2), "logo");
  const std::string logo = avatar.value("logoUrl", "");
  ASSERT_EQ(logo.rfind(server->baseUrl() + "/avatar/", 0), 0u) << avatar.dump();
  const std::string avatarPath = logo.substr(server->baseUrl().size());
  auto fileOf = [&](const std::string& path) {
    return data / "chat" / "u-1001" / std::filesystem::path(path).filename();
  };
  struct Case {
    const char* what;
    std::string path;
    std::filesystem::path file;
    std::string replacement;
    bool served;
  } cases[] = {
      {"a photo made a voice", photoPath, fileOf(photoPath), "#!AMR\n now a voice", false},
      {"a photo made a PNG", photoPath, fileOf(photoPath), "\x89PNG now a png", false},
      {"a photo made text", photoPath, fileOf(photoPath), "now text", false},
      {"a photo made another photo", photoPath, fileOf(photoPath), photo(60, 3), true},
      {"a voice made a photo", voicePath, fileOf(voicePath), photo(60, 4), false},
      {"an avatar made a voice", avatarPath, data / "avatar-u-1001.jpg", "#!AMR\n now a voice", false},
      {"an avatar made text", avatarPath, data / "avatar-u-1001.jpg", "now text", false},
      {"an avatar made another picture", avatarPath, data / "avatar-u-1001.jpg", "\x89PNG another", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(platform::fs::exists(c.file));
    ASSERT_TRUE(platform::fs::writeFileAtomically(c.file, c.replacement));
    EXPECT_EQ(fetched(c.path), c.served ? c.replacement : "(404)");
  }
}

// Avatars live in files too: without a data directory in a private folder of the server's own, owner-only and
// gone with the server; two accounts' largest avatars leave the heap as it was.
TEST_F(WhatRequestsLeaveTest, AvatarsLiveInFilesOfTheServersOwnAndNotInMemory) {
  start(false);
  const std::string tokens[] = {login("13800000000", "velmo2026"), newAccount(phoneNumber(1))};
  const std::string stamp = "avatar of run " + std::to_string(::getpid()) + "-" + std::to_string(later);
  auto avatarOf = [&](size_t i) {
    std::string avatar = "\xFF\xD8" + stamp + "-" + std::to_string(i);
    avatar.resize(size_t{2} << 20, 'a');
    return avatar;
  };
  const long before = heapBytes();
  std::vector<std::string> paths;
  for (size_t i = 0; i < std::size(tokens); ++i) {
    const Json reply =
        router("tarka.velmo.user.info.update", Json::object(), tokens[i], Body::Multipart, avatarOf(i), "logo");
    const std::string logo = reply.value("logoUrl", "");
    ASSERT_EQ(logo.rfind(server->baseUrl() + "/avatar/", 0), 0u) << reply.dump();
    paths.push_back(logo.substr(server->baseUrl().size()));
  }
  EXPECT_LT(heldAfter(before, 1 << 20), 1 << 20) << "bytes the server holds more";
  for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(fetched(paths[i]), avatarOf(i));

  // The folder holding this run's avatars, among every server's in the system's temporary folder.
  std::filesystem::path folder;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path())) {
    const auto file = entry.path() / "avatar-u-1001.jpg";
    if (entry.path().filename().string().rfind("velmo-devserver-files-", 0) != 0) continue;
    if (platform::fs::readFile(file).value_or("").find(stamp) != std::string::npos) folder = entry.path();
  }
  ASSERT_FALSE(folder.empty());
  struct stat info {};
  ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  ASSERT_EQ(::lstat((folder / "avatar-u-1001.jpg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  server.reset();
  EXPECT_FALSE(platform::fs::exists(folder));
}

}  // namespace
