#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ProgramFixture.h"
#include "app/Program.h"
#include "platform/runtime/Process.h"
#include "platform/ui/ViewQuery.h"

namespace {

// The `velmo` program's friends list for the demo account, against its embedded development server: the
// friends under their letters with the "#" of the nameless one, the collected rooms, the search by nickname
// and the search by phone number for a user found and for nobody; the address book's matching, whose friend
// request the user asked can accept.
class ProgramFriendsTest : public velmo_test::ProgramFixture {
 protected:
  ProgramFriendsTest() { seenTheGuide(); }
};

TEST_F(ProgramFriendsTest, TheDemoAccountsFriendsRoomsAndTheSearchByPhone) {
  start();
  logInAsDemo();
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
  run("wait 1");
  {
    // Said in a toast; whether the keyboard still up hides it is the toast's own placing.
    platform::Process::Scope in(program->process());
    EXPECT_TRUE(ui::findByText("您搜索的好友不存在")) << program->screen();
  }
  run("type #addFriend.phone 13900000107");
  run("tap 查找");
  ASSERT_TRUE(waitForScreen("\"详细资料\"")) << program->screen();
  EXPECT_TRUE(shows(program->screen(), "\"王芳\"")) << program->screen();
}

// An account registered with a photo, with a signature, that has searched from the phone: found by its number, its
// card shows its avatar (fetched from the server), its signature and its distance, and the add button; once a
// friend, the card found by number is a friend's.
TEST_F(ProgramFriendsTest, ARegisteredAccountFoundByNumberShowsItsAvatarSignatureAndFriendship) {
  start();
  registerNumber("13900000001", "新朋友", "secret1", "portrait.png");
  ASSERT_TRUE(waitForScreen("\"账号:13900000001\"")) << program->screen();
  run("tap #me.head");
  run("tap 签名");
  run("type #input.text 周末一起喝咖啡");
  run("tap 确定");
  run("wait 2");
  run("back");
  // Its phone searches once, telling the server where it is.
  run("open AddFriendViewController");
  run("type #addFriend.phone 13900000107");
  run("tap 查找");
  ASSERT_TRUE(waitForScreen("\"详细资料\"")) << program->screen();
  run("back");
  run("back");

  logInAsDemo();
  run("open FriendListViewController");
  ASSERT_TRUE(waitForScreen("\"李雷\"")) << program->screen();
  auto findByNumber = [&] {
    run("tap #friends.add");
    run("type #addFriend.phone 13900000001");
    run("tap 查找");
    EXPECT_TRUE(waitForScreen("\"详细资料\"")) << program->screen();
    // The avatar comes through the image cache: the placeholder gives way to it.
    for (int turn = 0; turn < 50 && shows(program->screen(), "[img_head_mr2]"); ++turn) program->wait(0.2);
    return program->screen();
  };
  std::string card = findByNumber();
  EXPECT_TRUE(shows(card, "\"新朋友\" #friendInfo.name")) << card;
  EXPECT_FALSE(shows(card, "[img_head_mr2]")) << "its avatar, not the placeholder\n" << card;
  EXPECT_TRUE(shows(card, "\"周末一起喝咖啡\"")) << "its signature\n" << card;
  EXPECT_TRUE(shows(card, "\"0.0km\" #friendInfo.distance")) << "the same phone's place\n" << card;
  EXPECT_TRUE(shows(card, "\"10分钟以内\" #friendInfo.lastSeen")) << card;
  EXPECT_TRUE(shows(card, "#friendInfo.add")) << card;

  run("tap 加好友");
  run("type #input.field 我是小维");
  run("tap 发送");
  run("wait 2");
  EXPECT_TRUE(shows(run("peer u-5001 friend -1"), "u-5001 sent in ")) << err.str();
  run("back");
  run("back");
  run("wait 2");
  // The list reloaded from the server files the new friend under X, at its end.
  std::string list = run("swipe up");
  list += run("swipe up");
  EXPECT_TRUE(shows(list, "\"新朋友\"")) << "among the friends\n" << list;
  run("swipe down");
  run("swipe down");
  card = findByNumber();
  EXPECT_TRUE(shows(card, "#friendInfo.send")) << "a friend's card\n" << card;
  EXPECT_FALSE(shows(card, "#friendInfo.add")) << card;
  EXPECT_FALSE(shows(card, "[img_head_mr2]")) << card;
}

// The default device's address book, matched once the person lets the app read it: registered users, friends and
// the others by initial; the own number, landlines and numbers with a country code are not listed.
TEST_F(ProgramFriendsTest, TheAddressBookIsMatchedOnceThePersonAllowsIt) {
  start();
  logInAsDemo();
  run("open FriendListViewController");
  ASSERT_TRUE(waitForScreen("\"李雷\"")) << program->screen();
  run("open AddFriendViewController");
  run("tap 添加手机通讯录好友");
  EXPECT_TRUE(shows(run("screen"), "绑定的手机号：13800000000"));
  run("tap #uploadAddress.upload");
  run("wait 2");
  EXPECT_FALSE(shows(program->screen(), "\"单田\"")) << "nothing is read before the person answers";

  run("contacts maybe", velmo_app::Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "contacts allow or contacts deny")) << err.str();
  EXPECT_TRUE(shows(run("contacts allow"), "the address book is open to the app"));
  ASSERT_TRUE(waitForScreen("\"未添加\"")) << program->screen();
  const std::string screen = program->screen();
  for (const char* text : {"\"王芳\"", "\"添加\"", "\"单田\"", "\"邀请\"", "\"S\"", "\"Tom Smith\"", "\"T\""}) {
    EXPECT_TRUE(shows(screen, text)) << text << "\n" << screen;
  }
  for (const char* text : {"\"前台\"", "\"Anna\"", "\"快递柜\"", "\"我\""}) {
    EXPECT_FALSE(shows(screen, text)) << text << "\n" << screen;
  }

  run("tap 单田");
  EXPECT_TRUE(shows(program->screen(), "找到我，你也来一起玩吧。")) << program->screen();
  EXPECT_TRUE(shows(program->screen(), "\"13712345602\" #sms.recipients")) << "the invitation names its recipient";
  run("tap #sms.cancel");
  ASSERT_TRUE(waitForScreen("已取消发送")) << program->screen();
  run("tap 王芳");
  ASSERT_TRUE(waitForScreen("好友请求已发送")) << program->screen();
  // The server heard of the request as of one sent from her card: she can accept it.
  EXPECT_TRUE(shows(run("peer u-3007 friend -1"), "u-3007 sent in ")) << err.str();
}

}  // namespace
