#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ProgramFixture.h"
#include "ProgramPicture.h"
#include "Utils/DateUtils.h"
#include "app/Program.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/ChatMessageEnvelope.h"
#include "core/chat/DBMessageModel.h"
#include "core/chat/MessageDataHelper.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/im/ImService.h"
#include "platform/fs/FileManager.h"
#include "platform/im/InProcessImService.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Process.h"

namespace {

// The `velmo` program's hot-chat room for the logged-in demo account: its title and bar buttons, the mute
// bell, the option menu's active members, a member's card and the single chat's settings.
class ProgramRoomTest : public velmo_test::ProgramFixture {
 protected:
  ProgramRoomTest() { seenTheGuide(); }

  // The printed line that shows the view of that accessibility id.
  static std::string roomLine(const std::string& screen, const std::string& id) {
    std::istringstream lines(screen);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("#" + id) != std::string::npos) return line;
    }
    return {};
  }
};

TEST_F(ProgramRoomTest, TheRoomsMenuLeadsToItsMembersAndAMembersChatSettings) {
  start();
  logInAsDemo();
  // The friends list keeps the account's friends on the phone, so a friend's card offers the chat.
  run("open FriendListViewController");
  ASSERT_TRUE(waitForScreen("\"李雷\"")) << program->screen();
  run("back");
  run("tap 商家");

  std::string printed = run("tap #business.chat");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)(5)\"")) << printed << program->screen();
  std::string screen = program->screen();
  EXPECT_TRUE(shows(screen, "[icon_bell]")) << screen;
  EXPECT_TRUE(shows(screen, "[icon_more]")) << screen;

  printed = run("tap #chatRoom.mute");
  EXPECT_TRUE(shows(printed, "仅接收消息但不提醒")) << printed;
  EXPECT_TRUE(shows(printed, "[icon_shut_down]")) << printed;

  // The friends list stored the account's collected rooms, this one among them.
  printed = run("tap #chatRoom.option");
  for (const char* item : {"\"最近活跃成员\"", "\"从通讯录移除\"", "\"退出热聊\""}) {
    EXPECT_TRUE(shows(printed, item)) << item << "\n" << printed;
  }
  run("tap 最近活跃成员");
  ASSERT_TRUE(waitForScreen("\"王店长\"")) << program->screen();
  screen = program->screen();
  for (const char* text : {"\"最近活跃成员\"", "\"0.4km\"", "\"0.3km\"", "[icon_boss]", "[icon_adminstrator]",
                           "[icon_outside]", "[icon_inside]"}) {
    EXPECT_TRUE(shows(screen, text)) << text << "\n" << screen;
  }

  run("tap 李雷");
  ASSERT_TRUE(waitForScreen("\"详细资料\"")) << program->screen();
  run("tap #friendInfo.send");
  ASSERT_TRUE(waitForScreen("#chatRoom.settings")) << program->screen();
  printed = run("tap #chatRoom.settings");
  ASSERT_TRUE(waitForScreen("\"聊天设置\"")) << printed << program->screen();
  screen = program->screen();
  EXPECT_TRUE(shows(roomLine(screen, "chatConfig.pin"), "\"off\"")) << screen;
  EXPECT_TRUE(shows(roomLine(screen, "chatConfig.notify"), "\"on\"")) << screen;
  printed = run("tap #chatConfig.pin");
  EXPECT_TRUE(shows(roomLine(printed, "chatConfig.pin"), "\"on\"")) << printed;
  printed = run("tap #chatConfig.notify");
  EXPECT_TRUE(shows(roomLine(printed, "chatConfig.notify"), "\"off\"")) << printed;

  // Back to the chat, then back past the card and the members to the tab.
  run("back");
  run("back");
  ASSERT_TRUE(waitForScreen("#business.chat")) << program->screen();
}

// The room's member count is the one the service holds, in the room's title and in hot-chat discovery alike.
TEST_F(ProgramRoomTest, TheRoomCountsItsMembersAlikeEverywhere) {
  start();
  logInAsDemo();
  run("tap 商家");
  run("tap #business.chat");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)(5)\"")) << program->screen();
  run("back");
  run("tap 发现");
  run("tap 附近热聊");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)\"")) << program->screen();
  const std::string screen = program->screen();
  EXPECT_TRUE(shows(screen, "\"5\"")) << screen;
  EXPECT_FALSE(shows(screen, "\"36\"")) << screen;
}

// A message that could not go out while the phone was offline shows its failed mark beside its bubble; the ones
// that went out do not.
TEST_F(ProgramRoomTest, AMessageThatCouldNotGoOutShowsItsFailedMark) {
  start();
  logInAsDemo();
  run("tap 商家");
  run("tap #business.chat");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)(5)\"")) << program->screen();
  run("type #inputBar.text 在线的消息");
  std::string printed = run("return #inputBar.text");
  printed += run("wait 1");
  EXPECT_TRUE(shows(printed, "在线的消息")) << printed;
  EXPECT_FALSE(shows(printed, "[icon_send_fail]")) << printed;
  EXPECT_FALSE(shows(printed, " AM\"") || shows(printed, " PM\"")) << "times read as on a Chinese phone\n" << printed;
  // The session banner that going offline brings shows the same picture: only the marks it does not account for
  // are counted.
  const auto marks = [](const std::string& screen) {
    int count = 0;
    for (size_t at = screen.find("[icon_send_fail]"); at != std::string::npos;
         at = screen.find("[icon_send_fail]", at + 1)) {
      ++count;
    }
    return count;
  };
  const int before = marks(run("network none"));
  run("type #inputBar.text 离线的消息");
  run("return #inputBar.text");
  printed = run("wait 2");
  EXPECT_TRUE(shows(printed, "离线的消息")) << printed;
  EXPECT_EQ(marks(printed), before + 1) << printed;
}

// A text past what the messaging service takes of a room message (16 KB; 6,000 characters of three bytes each) is
// refused: the person is told so in words, and its failed mark stands where the list shows the text after the
// send, beside the bubble's last line, not at the middle of a bubble twelve thousand points tall.
TEST_F(ProgramRoomTest, ATextTheServiceRefusesForItsLengthSaysSoWithItsMarkInSight) {
  start();
  logInAsDemo();
  run("tap 商家");
  run("tap #business.chat");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)(5)\"")) << program->screen();
  std::string text;
  for (int i = 0; i < 6000; ++i) text += "长";
  run("type #inputBar.text " + text);
  std::string printed = run("return #inputBar.text");
  printed += run("wait 1");
  EXPECT_TRUE(shows(printed, "\"消息过长，发送失败\"")) << printed;
  const std::string screen = program->screen();
  EXPECT_TRUE(shows(screen, "[icon_send_fail]")) << screen;
  // In the picture: the mark's red, left of the bubble, in the part of the list above the input bar.
  const auto shot = velmo_test::savedScreen(*program, home / "refused.png");
  ASSERT_TRUE(shot);
  const auto isMarkRed = [](const ui::Color& c) { return velmo_test::isColour(c, 230, 60, 50, 12); };
  EXPECT_GT(velmo_test::pixelsIn(*shot, {0, 64, 32, 243}, isMarkRed), 20) << screen;
  program.reset();
  for (const char* kept : {"messaging.json", "messaging.journal"}) {
    const std::string held = platform::fs::readFile(home / "DevServer" / kept).value_or("");
    EXPECT_FALSE(shows(held, text.substr(0, 300))) << "the service holds it (" << kept << ")";
  }
}

// The room sends texts, photos and voices only: a movie filmed there sends nothing, and `velmo` says so rather
// than let it vanish; a picture taken with the same camera is sent as a photo, without that word.
TEST_F(ProgramRoomTest, AMovieFilmedInTheRoomIsSaidToBeNotSent) {
  start();
  logInAsDemo();
  run("tap 商家");
  run("tap #business.chat");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)(5)\"")) << program->screen();
  const auto storedRows = [this] {
    platform::Process::Scope in(program->process());
    VelmoChatModel::mainContext().saveAndWait();
    return MessageDataHelper::instance().findMessagesByConvId(std::string("g-1001")).size();
  };
  const size_t before = storedRows();

  run("tap #inputBar.multiMedia");
  run("tap [icon_chatpanel_camere]");
  std::string printed = run("pick camera demo.mp4");
  printed += run("wait 2");
  EXPECT_TRUE(shows(printed, "the chat sends no video; nothing was sent")) << printed;
  EXPECT_FALSE(shows(printed, "\"相机\"")) << "the camera closed\n" << printed;
  EXPECT_EQ(storedRows(), before);

  run("tap #inputBar.multiMedia");
  run("tap [icon_chatpanel_camere]");
  printed = run("pick camera portrait.png");
  printed += run("wait 2");
  EXPECT_FALSE(shows(printed, "the chat sends no video")) << printed;
  EXPECT_EQ(storedRows(), before + 1) << "the picture was sent as a photo";
}

// Flicks scroll a long chat on the manual clock as in real time: down towards the older messages, past the
// newest page into the older ones, and up again to the newest. The room's 80 messages come from Mia's phone at
// once, so the real clock spends its time on the flicks alone.
class ProgramRoomFlickTest : public ProgramRoomTest, public ::testing::WithParamInterface<bool> {
 protected:
  void fillRoom(int count) {
    platform::Process::Scope in(program->process());
    auto service = std::dynamic_pointer_cast<platform::im::InProcessImService>(platform::im::ImService::current());
    ASSERT_TRUE(service);
    for (int i = 1; i <= count; ++i) {
      // Ids as the peer's phone makes them, its clock's microseconds; sent now, after the room's demo history,
      // which the phone was handed when it joined.
      DBMessageModel message{.msgId = std::to_string(1765700000000000LL + i),
                             .msgType = kMessageTypeText,
                             .senderId = "u-2002",
                             .sendTime = date_utils::stringFromDate(platform::currentWallTime()),
                             .msgBody = "第" + std::to_string(i) + "条",
                             .senderName = "Mia",
                             .convId = "g-1001"};
      ASSERT_TRUE(service->deliverMessage("g-1001", "u-2002", ChatMessageEnvelope::getFinalMessage(message)));
    }
  }
  // Flicks until the screen shows the text, at most that many times; the screen then.
  std::string flickUntil(const char* direction, const std::string& text, int most) {
    std::string printed;
    for (int i = 0; i < most && !shows(printed, text); ++i) printed = run(std::string("swipe ") + direction);
    return printed;
  }
};

TEST_P(ProgramRoomFlickTest, FlicksScrollALongChatBothWays) {
  auto o = options();
  o.fast = GetParam();
  start(o);
  logInAsDemo();
  run("tap 商家");
  run("tap #business.chat");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)(5)\"")) << program->screen();
  fillRoom(80);
  // Opened again, the room shows its newest page of 50.
  run("back");
  run("tap #business.chat");
  run("wait 2");
  ASSERT_TRUE(shows(program->screen(), "\"第80条\"")) << program->screen();
  std::string printed;
  for (int i = 0; i < 3; ++i) printed = run("swipe down");
  EXPECT_FALSE(shows(printed, "\"第80条\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"第70条\"")) << printed;
  printed = flickUntil("down", "\"第1条\"", 30);
  EXPECT_TRUE(shows(printed, "\"第1条\"")) << "the older page came in\n" << printed;
  printed = flickUntil("up", "\"第80条\"", 60);
  EXPECT_TRUE(shows(printed, "\"第80条\"")) << printed;
}

INSTANTIATE_TEST_SUITE_P(ManualAndRealClock, ProgramRoomFlickTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Fast" : "RealClock"; });

// With the keyboard up, the input bar rises over the middle of the table; the finger flicks the rows that show.
TEST_F(ProgramRoomTest, FlicksScrollTheChatWithTheKeyboardUp) {
  start();
  logInAsDemo();
  run("tap 商家");
  run("tap #business.chat");
  ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)(5)\"")) << program->screen();
  for (int i = 1; i <= 30; ++i) run("peer u-2002 say g-1001 第" + std::to_string(i) + "条");
  run("type #inputBar.text 今天有什么推荐？");
  std::string printed = run("return #inputBar.text");
  ASSERT_TRUE(shows(printed, "\"今天有什么推荐？\"")) << printed;
  for (int i = 0; i < 3; ++i) printed = run("swipe down");
  EXPECT_EQ(printed.find("cannot"), std::string::npos) << printed;
  EXPECT_FALSE(shows(printed, "\"今天有什么推荐？\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"第22条\"")) << printed;
  for (int i = 0; i < 10; ++i) printed = run("swipe up");
  EXPECT_TRUE(shows(printed, "\"今天有什么推荐？\"")) << printed;
}

}  // namespace
