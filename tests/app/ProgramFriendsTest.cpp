#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ProgramFixture.h"
#include "app/Program.h"

namespace {

// The `velmo` program's friends list for the demo account, against its embedded development server: the
// friends under their letters with the "#" of the nameless one, the collected rooms, the search by nickname
// and the search by phone number for a user found and for nobody.
class ProgramFriendsTest : public velmo_test::ProgramFixture {
 protected:
  ProgramFriendsTest() { seenTheGuide(); }

  void logIn() {
    run("tap 我的");
    run("open LoginViewController");
    run("type #login.phone 13800000000");
    run("type #login.password velmo2026");
    run("tap #login.submit");
    run("wait 5");
  }
};

TEST_F(ProgramFriendsTest, TheDemoAccountsFriendsRoomsAndTheSearchByPhone) {
  start();
  logIn();
  run("open FriendListViewController");
  ASSERT_TRUE(waitForScreen("\"李雷\"")) << program->screen();
  std::string screen = program->screen();
  for (const char* text :
       {"\"#\"", "\"A\"", "\"L\"", "\"M\"", "\"anna\"", "\"梅梅\"", "\"Lucy\"", "[我的好友] | 热聊"}) {
    EXPECT_TRUE(shows(screen, text)) << text << "\n" << screen;
  }
  EXPECT_LT(screen.find("\"#\""), screen.find("\"A\"")) << screen;
  EXPECT_FALSE(shows(screen, "\"韩梅梅\"")) << "the remark is shown\n" << screen;

  run("type #friends.search 梅");
  std::string printed = run("screen");
  EXPECT_TRUE(shows(printed, "#friends.searchResults")) << printed;
  const std::string results = printed.substr(std::min(printed.size(), printed.find("#friends.searchResults")));
  EXPECT_TRUE(shows(results, "\"梅梅\"")) << printed;
  EXPECT_FALSE(shows(results, "\"Lucy\"")) << printed;
  run("tap 取消");

  printed = run("tap 热聊");
  EXPECT_TRUE(shows(printed, "我的好友 | [热聊]")) << printed;
  EXPECT_TRUE(shows(printed, "\"湘味小馆\"")) << printed;
  run("tap 我的好友");

  run("tap #friends.add");
  run("type #addFriend.phone 13912345678");
  run("tap 查找");
  ASSERT_TRUE(waitForScreen("您搜索的好友不存在")) << program->screen();
  run("type #addFriend.phone 13900000107");
  run("tap 查找");
  ASSERT_TRUE(waitForScreen("\"详细资料\"")) << program->screen();
  EXPECT_TRUE(shows(program->screen(), "\"王芳\"")) << program->screen();
}

}  // namespace
