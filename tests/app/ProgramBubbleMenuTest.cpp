// The long press, the edit menu's commands and a peer's voice message in `velmo`: a chat row's menu forwards a
// text to a friend, whose single chat then shows it, and a received voice message plays once fetched.
#include <gtest/gtest.h>

#include <string>

#include "ProgramFixture.h"
#include "app/ProgramParts.h"
#include "chat/ChatBaseViewController.h"
#include "chatkit/XHMessageModel.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/session/AppDataService.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/runtime/Process.h"
#include "platform/ui/NavigationController.h"

namespace {

using velmo_app::Outcome;

class ProgramBubbleMenuTest : public velmo_test::ProgramFixture {
 protected:
  void logInAndKnowTheFriends() {
    seenTheGuide();
    start();
    logInAsDemo();
    // The friends list stores the friends the picker offers.
    run("open FriendListViewController");
    run("wait 2");
    run("back");
    platform::Process::Scope in(program->process());
    ASSERT_TRUE(AppDataService::instance().isLogin());
  }
};

TEST_F(ProgramBubbleMenuTest, WhatCannotBePressedOrChosenSaysSo) {
  seenTheGuide();
  start();
  run("longpress", Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "cannot: say what to press"));
  run("longpress 没有这行字", Outcome::Failed);
  run("menu 转发", Outcome::Failed);
  run("menu", Outcome::Failed);
}

TEST_F(ProgramBubbleMenuTest, APeersVoicePlaysOnceFetchedAndAForwardedTextShowsInTheFriendsChat) {
  logInAndKnowTheFriends();
  run("tap 商家");
  run("tap #business.chat");
  run("wait 2");
  run("peer u-2002 voice", Outcome::Failed);
  EXPECT_TRUE(shows(run("peer u-2002 say g-1001 来一杯拿铁"), "u-2002 sent in g-1001"));
  EXPECT_TRUE(shows(run("peer u-2002 voice g-1001"), "u-2002 sent in g-1001"));
  std::string voiceRow;
  {
    platform::Process::Scope in(program->process());
    auto room = std::dynamic_pointer_cast<ChatBaseViewController>(velmo_app::currentStack()->topViewController());
    ASSERT_TRUE(room);
    ASSERT_FALSE(room->messages().empty());
    EXPECT_EQ(room->messages().back()->messageMediaType(), XHMessageMediaKind::Voice);
    voiceRow = "#message." + std::to_string(room->messages().size() - 1);
  }
  run("tap " + voiceRow);
  run("wait 2");
  {
    platform::Process::Scope in(program->process());
    VelmoChatModel::mainContext().saveAndWait();
    bool fetched = false;
    for (const auto& stored : MessageDataHelper::instance().findMessagesByConvId(std::string("g-1001"))) {
      if (stored->get(Message::msgType) != kMessageTypeVoice || stored->get(Message::senderId) != "u-2002") continue;
      EXPECT_TRUE(stored->get(Message::voiceUrl).value_or("").ends_with("/files/chat/hello.amr"));
      fetched = stored->get(Message::voiceStatus) == kVoiceStatusPlayed;
    }
    EXPECT_TRUE(fetched) << "the voice was fetched from the development server and recorded as played";
  }

  const std::string menu = run("longpress 来一杯拿铁");
  EXPECT_TRUE(shows(menu, "menu: 删除 转发 复制")) << menu;
  const std::string picker = run("menu 转发");
  EXPECT_TRUE(shows(picker, "选择联系人")) << picker;
  // The picker's view starts below its navigation bar, its search bar heading the list there.
  EXPECT_TRUE(shows(picker, "    View (0,64,320,504)\n      TableView (0,0,320,504) #selectFriend.table\n")) << picker;
  EXPECT_TRUE(shows(picker, "SearchBar (0,0,320,44)")) << picker;
  const std::string single = run("tap 李雷");
  EXPECT_TRUE(shows(single, "\"李雷\"")) << single;
  EXPECT_TRUE(shows(single, "来一杯拿铁")) << single;
}

// `back` closes what is on top: the forward picker goes as its own back button sends it, handing nothing over,
// and the chat it covered shows again, still on its stack; the next `back` leaves the chat for the tab.
TEST_F(ProgramBubbleMenuTest, BackClosesTheForwardPickerAndTheChatUnderItShowsAgain) {
  logInAndKnowTheFriends();
  run("tap 商家");
  run("tap #business.chat");
  run("wait 2");
  run("peer u-2002 say g-1001 来一杯拿铁");
  run("longpress 来一杯拿铁");
  ASSERT_TRUE(shows(run("menu 转发"), "\"选择联系人\"")) << program->screen();
  std::string printed = run("back");
  EXPECT_FALSE(shows(printed, "\"选择联系人\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"Velmo咖啡(科技园店)(5)\"")) << printed;
  EXPECT_TRUE(shows(printed, "\"来一杯拿铁\"")) << printed;
  EXPECT_FALSE(shows(printed, "\"李雷\"")) << "nothing was forwarded\n" << printed;
  printed = run("back");
  EXPECT_TRUE(shows(printed, "#business.chat")) << printed;
  run("back", Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "cannot: nothing to go back to")) << err.str();
}

}  // namespace
