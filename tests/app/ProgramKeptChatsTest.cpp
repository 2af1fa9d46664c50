// A person's chats on the messaging service are kept whatever others cause there: a flood of accounts logging in
// from second phones (each second login a notice) takes no place a chat needs, a chat past what the server keeps is
// refused and said rather than dropped, and the next run on the same home finds the chat a peer started.
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <string>

#include "ProgramFixture.h"
#include "platform/fs/FileManager.h"
#include "platform/json/Json.h"
#include "platform/runtime/Process.h"
#include "platform/settings/Settings.h"
#include "support/FieldPosts.h"

namespace {

using platform::Json;
using velmo_app::Outcome;

class ProgramKeptChatsTest : public velmo_test::ProgramFixture {
 protected:
  ProgramKeptChatsTest() { seenTheGuide(); }

  // A router call to the running program's server as the app signs it; the refusal's words, empty for a success.
  std::string ask(const char* method, Json fields) {
    std::string base;
    {
      platform::Process::Scope in(program->process());
      base = platform::Settings::shared().value("ROUTER_BASE_URL");
      fields = velmo_test::routerFields(method, std::move(fields));
    }
    httplib::Client server(base);
    const auto reply = velmo_test::postFields(server, "/forward/api/rest/router", fields, velmo_test::Body::Form);
    if (!reply) return "(no reply)";
    const Json answer = Json::parse(reply->body, nullptr, false);
    if (answer.value("errorCount", "") == "0") return {};
    return answer.is_object() ? answer.dump() : "(not JSON)";
  }

  // The id of the conversation `peer ... say` printed it sent in.
  static std::string sentIn(const std::string& printed) {
    const std::string marker = " sent in ";
    const auto at = printed.find(marker);
    if (at == std::string::npos) return {};
    const auto from = at + marker.size();
    return printed.substr(from, printed.find('\n', from) - from);
  }
};

// The flood, as small as still shows it: the server keeps a thousand conversations, others' chats and the
// demo rooms take 999, and accounts registered for the purpose log in from two phones each. A peer's chat with the
// person then takes the thousandth place (the notices take none), the next one is refused and said, and in the
// next run the peer's message lands in the same chat: one row for 小林.
TEST_F(ProgramKeptChatsTest, AChatAfterAFloodOfSecondLoginsIsTheSameChatInTheNextRun) {
  Json conversations = Json::array();
  for (int i = 0; i < 996; ++i) {
    conversations.push_back({{"id", "c-" + std::to_string(i)},
                             {"name", ""},
                             {"creator", "u-2001"},
                             {"members", {"u-2001", "u-" + std::to_string(7000 + i)}},
                             {"attributes", {{"type", 0}}},
                             {"mutedBy", Json::array()},
                             {"messages", Json::array()}});
  }
  std::filesystem::create_directories(home / "DevServer");
  ASSERT_TRUE(platform::fs::writeFileAtomically(home / "DevServer" / "messaging.json",
                                                Json{{"conversations", conversations}}.dump()));
  // A script on a trusted machine fixes the run's codes and registers its accounts over HTTP.
  ::setenv("VELMO_DEV_SERVER_CODE", "135790", 1);
  start();
  ::unsetenv("VELMO_DEV_SERVER_CODE");
  logInAsDemo();

  for (int i = 0; i < 3; ++i) {
    const std::string phone = "1391234560" + std::to_string(i);
    ASSERT_EQ(
        ask("tarka.velmo.sms.code.send", {{"userPhone", phone}, {"type", "1"}, {"areaNo", "86"}, {"verifyType", "0"}}),
        "");
    ASSERT_EQ(ask("tarka.velmo.sms.code.validate", {{"userPhone", phone}, {"type", "1"}, {"code", "135790"}}), "");
    ASSERT_EQ(ask("tarka.velmo.user.register",
                  {{"phone", phone}, {"pwd", "flood-2026"}, {"nickName", "刷"}, {"equipmentId", "flood-a"}}),
              "");
    for (const char* device : {"flood-a", "flood-b"}) {
      ASSERT_EQ(ask("tarka.velmo.user.login", {{"phone", phone}, {"password", "flood-2026"}, {"equipmentId", device}}),
                "");
    }
  }

  const std::string chat = sentIn(run("peer u-2003 say me after-the-flood"));
  ASSERT_FALSE(chat.empty());
  run("peer u-2002 say me 再来一个", Outcome::Failed);
  EXPECT_NE(err.str().find("cannot: the single chat is not made: The messaging service keeps at most 1,000 "
                           "conversations."),
            std::string::npos)
      << err.str();

  program.reset();
  start();
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  EXPECT_EQ(sentIn(run("peer u-2003 say me 又见面了")), chat) << "the chat of the last run";
  run("tap 消息");
  const std::string printed = run("tap 私信") + run("wait 1");
  const std::string rows = printed.substr(printed.rfind("Window ("));
  size_t shown = 0;
  for (size_t at = rows.find("\"小林\""); at != std::string::npos; at = rows.find("\"小林\"", at + 1)) ++shown;
  EXPECT_EQ(shown, 1u) << "one row for the one chat\n" << rows;
  EXPECT_NE(rows.find("又见面了"), std::string::npos) << rows;
}

}  // namespace
