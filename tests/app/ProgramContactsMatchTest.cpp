// The phone-contacts matching of a real address book in `velmo`: thousands of contacts are sent to its development
// server in the one match the screen makes, and the people among them are filed as they are (李雷, a friend, under
// "已添加"), with no failure shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ProgramFixture.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"

namespace {

class ProgramContactsMatchTest : public velmo_test::ProgramFixture {
 protected:
  ProgramContactsMatchTest() { seenTheGuide(); }

  // The default device with `extra` more contacts in its address book, each with a mobile number of its own
  // written as a phone shows it, after the ones it has (李雷 and 王芳 among them).
  std::filesystem::path deviceWithContacts(int extra) {
    return changedDevice("address-book-device.json", [&](platform::Json& device) {
      auto& people = device["addressBook"]["people"];
      for (int i = 0; i < extra; ++i) {
        const std::string digits = std::to_string(13600000000LL + i);
        people.push_back({{"name", "客户" + std::to_string(i)},
                          {"phones", {digits.substr(0, 3) + " " + digits.substr(3, 4) + " " + digits.substr(7)}}});
      }
    });
  }
};

// 5,000 contacts: about 70 KB of numbers in the match, which a form bound of 8 KB refused (the toast
// "查询注册用户失败" and every contact offered "邀请") from about 580 numbers on.
TEST_F(ProgramContactsMatchTest, ABookOfThousandsOfContactsIsMatchedAndAFriendShownAsOne) {
  auto o = options();
  o.deviceFile = deviceWithContacts(5000);
  start(o);
  logInAsDemo();
  run("open FriendListViewController");
  ASSERT_TRUE(waitForScreen("\"李雷\"")) << program->screen();
  openMatchedContacts();
  // A registered user who is no friend (王芳) files the top section: the match was answered.
  ASSERT_TRUE(waitForScreen("\"未添加\"")) << program->screen();
  EXPECT_FALSE(shows(program->screen(), "查询注册用户失败")) << program->screen();
  run("type #phoneContacts.search 13900000101");
  const std::string screen = program->screen();
  EXPECT_TRUE(shows(screen, "\"李雷\"")) << screen;
  EXPECT_TRUE(shows(screen, "\"已添加\"")) << screen;
  EXPECT_FALSE(shows(screen, "\"邀请\"")) << screen;
}

}  // namespace
