// The development server's own addresses follow it to the port of its next run on the same data directory: the
// avatars and files its messages name are kept without the port and read back at the next run's address, and the
// origins it was served at are kept, so that the app takes what it stored from an earlier run as this server's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/DBMessageModel.h"
#include "devserver/DevServer.h"
#include "devserver/KeptRuns.h"
#include "platform/fs/FileManager.h"
#include "platform/im/InProcessImService.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "support/HeldPort.h"

using platform::Json;

namespace {

class KeptOriginsTest : public velmo_test::KeptRunsTest {
 protected:
  std::string formerOrigins() const {
    for (const auto& [name, value] : server->hostSettings()) {
      if (name == "SERVICE_FORMER_ORIGINS") return value;
    }
    return {};
  }
  std::vector<std::string> keptOrigins() const {
    const auto kept = platform::parseJson(platform::fs::readFile(data / "origins.json").value_or(""));
    std::vector<std::string> origins;
    if (kept && kept->contains("origins")) {
      for (const auto& origin : (*kept)["origins"]) origins.push_back(origin.get<std::string>());
    }
    return origins;
  }
};

std::string envelope(const std::string& id, const char* type, const std::string& logo, const std::string& file,
                     const std::string& text) {
  const DBMessageModel message{.msgId = id,
                               .msgType = type,
                               .senderId = "u-2002",
                               .senderLogo = logo,
                               .msgBody = text,
                               .imageUrl = file,
                               .fileName = id,
                               .convId = "g-7"};
  return ChatMessageEnvelope::getFinalMessage(message);
}

// A room's messages name the server's avatar and an uploaded photo at its address: the file keeps them without the
// port, and the next run, on another port, hands them out at its own. What a peer wrote, the server's address
// included, and an address elsewhere stay as they came, the server's own address with a digit more (another port)
// too.
TEST_F(KeptOriginsTest, TheRoomsOwnAddressesFollowTheServerToItsNextPort) {
  auto messaging = platform::im::InProcessImService::create();
  ASSERT_TRUE(nextRunWith(messaging));
  const std::string was = server->baseUrl();
  const std::string words = "看这里 " + was + "/img/user-2001.png";
  ASSERT_TRUE(messaging->createConversationWithId("g-7", "Room", {"u-2002"}, {{"type", 1}}));
  ASSERT_TRUE(messaging->deliverMessage(
      "g-7", "u-2002", envelope("m-1", "image/*", was + "/avatar/u-2002/1.jpg", was + "/files/chat/u-2002-1.jpg", "")));
  ASSERT_TRUE(messaging->deliverMessage("g-7", "u-2002",
                                        envelope("m-2", "text/plain", "http://127.0.0.1:1/img/a.png", "", words)));
  const std::string anotherPort = was + "1";
  ASSERT_TRUE(messaging->deliverMessage(
      "g-7", "u-2002",
      envelope("m-3", "image/*", anotherPort + "/avatar/u-2002/1.jpg", anotherPort + "/files/chat/u-2002-1.jpg", "")));
  const int port = server->port();
  server.reset();
  velmo_test::HeldPort oldPort(port);
  ASSERT_TRUE(oldPort.held()) << "another program holds the last run's port";
  const std::string kept = platform::fs::readFile(data / "messaging.json").value_or("");
  EXPECT_NE(kept.find("<logo>{base}/avatar/u-2002/1.jpg</logo>"), std::string::npos) << kept;
  EXPECT_NE(kept.find("{base}/files/chat/u-2002-1.jpg"), std::string::npos) << kept;

  auto next = platform::im::InProcessImService::create();
  ASSERT_TRUE(nextRunWith(next));
  const std::string now = server->baseUrl();
  ASSERT_NE(now, was);
  const auto room = next->conversation("g-7");
  ASSERT_TRUE(room);
  ASSERT_EQ(room->messages.size(), 3u);
  const DBMessageModel photo = ChatMessageEnvelope::messageWithEnvelope(room->messages[0].content);
  EXPECT_EQ(photo.senderLogo, now + "/avatar/u-2002/1.jpg");
  EXPECT_EQ(photo.imageUrl, now + "/files/chat/u-2002-1.jpg");
  const DBMessageModel text = ChatMessageEnvelope::messageWithEnvelope(room->messages[1].content);
  EXPECT_EQ(text.senderLogo, "http://127.0.0.1:1/img/a.png");
  EXPECT_EQ(text.msgBody, words);
  const DBMessageModel elsewhere = ChatMessageEnvelope::messageWithEnvelope(room->messages[2].content);
  EXPECT_EQ(elsewhere.senderLogo, anotherPort + "/avatar/u-2002/1.jpg");
  EXPECT_EQ(elsewhere.imageUrl, anotherPort + "/files/chat/u-2002-1.jpg");
  EXPECT_FALSE(oldPort.reached());
}

// The origins the server was served at are kept newest last, each once and only in the form the server writes, at
// most 64 with its own: the next run names the others to the app, and one run more forgets the oldest.
TEST_F(KeptOriginsTest, TheOriginsTheServerWasServedAtAreKeptNewestLastWithinTheirBound) {
  Json written = Json::array();
  for (int port = 20001; port <= 20070; ++port) {
    written.push_back("http://127.0.0.1:" + std::to_string(port));
    if (port % 10 == 0) {
      for (const Json& hostile :
           {Json("https://127.0.0.1:20100"), Json("http://localhost:20101"), Json("http://127.0.0.1:0"),
            Json("http://127.0.0.1:65536"), Json("http://127.0.0.1:020102"), Json("http://127.0.0.1:20103/"),
            Json("http://127.0.0.1:20104 http://127.0.0.1:20105"), Json(20106), Json::array()}) {
        written.push_back(hostile);
      }
    }
  }
  // Met again later: its newest place counts.
  written.push_back("http://127.0.0.1:20001");
  ASSERT_TRUE(platform::fs::writeFileAtomically(data / "origins.json", Json{{"origins", written}}.dump()));

  nextRun();
  std::vector<std::string> expected;
  for (int port = 20009; port <= 20070; ++port) expected.push_back("http://127.0.0.1:" + std::to_string(port));
  expected.push_back("http://127.0.0.1:20001");
  std::string named;
  for (const auto& origin : expected) named += (named.empty() ? "" : " ") + origin;
  EXPECT_EQ(formerOrigins(), named);
  auto file = expected;
  file.push_back(server->baseUrl());
  EXPECT_EQ(keptOrigins(), file);
  EXPECT_EQ(file.size(), 64u);

  const std::string last = server->baseUrl();
  const int lastPort = server->port();
  server.reset();
  velmo_test::HeldPort held(lastPort);
  nextRun();
  ASSERT_NE(server->baseUrl(), last);
  expected.erase(expected.begin());
  expected.push_back(last);
  file = expected;
  file.push_back(server->baseUrl());
  EXPECT_EQ(keptOrigins(), file) << "the oldest forgotten";
  EXPECT_EQ(formerOrigins().substr(formerOrigins().rfind(' ') + 1), last);
}

// Without a data directory nothing is kept and the server names no former origin.
TEST_F(KeptOriginsTest, AServerThatKeepsNothingNamesNoFormerOrigin) {
  devserver::DevServer alone;
  ASSERT_TRUE(alone.start());
  for (const auto& [name, value] : alone.hostSettings()) EXPECT_NE(name, "SERVICE_FORMER_ORIGINS");
}

}  // namespace
