// Other users acting in `velmo` through the messaging service, and the service's connection following the
// device's network.
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "ProgramFixture.h"
#include "chat/ImSessionManager.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/Message.h"
#include "core/chat/MessageDataHelper.h"
#include "core/session/AppDataService.h"
#include "core/storage/VelmoChatModel.h"
#include "platform/runtime/Process.h"
#include "support/FieldPosts.h"

namespace {

using velmo_app::Outcome;

class ProgramPeersTest : public velmo_test::ProgramFixture {
 protected:
  void logIn() {
    seenTheGuide();
    start();
    logInAsDemo();
    platform::Process::Scope in(program->process());
    ASSERT_TRUE(AppDataService::instance().isLogin());
  }
};

TEST_F(ProgramPeersTest, PeersNeedAUserToHearThemAndSayWhatTheyMean) {
  seenTheGuide();
  start();
  run("peer u-2002 say me hi", Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: nobody is logged in to hear it\n");
  run("peer", Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "cannot: say peer USER say CONVERSATION|me TEXT"));
}

TEST_F(ProgramPeersTest, AnotherUserWritesAndAsksToBeFriends) {
  logIn();
  for (const char* wrong : {"peer u-2002 say me", "peer u-2002 friend 7", "peer u-2002 wave", "peer system hello",
                            "peer u-1001 say me hi"}) {
    run(wrong, Outcome::Failed);
  }
  run("peer u-2002 say no-such-conversation hi", Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: no conversation no-such-conversation\n");

  EXPECT_TRUE(shows(run("peer u-2002 say me 你好"), "u-2002 sent in "));
  // A text past what a person types is refused with the limit, not the command's usage; one at it is sent.
  run("peer u-2002 say me " + std::string(2001, 'a'), Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: the text is 2001 bytes long; a peer says at most 2000 bytes\n");
  run("peer u-2002 friend 0 " + std::string(2001, 'a'), Outcome::Failed);
  EXPECT_EQ(err.str(), "cannot: the greeting is 2001 bytes long; a peer says at most 2000 bytes\n");
  EXPECT_TRUE(shows(run("peer u-2002 say me " + std::string(2000, 'a')), "u-2002 sent in "));
  run("peer u-2002 friend 0 我是小王");
  platform::Process::Scope in(program->process());
  // The chat store writes on a thread of its own; what it reports back comes on the loop.
  VelmoChatModel::mainContext().saveAndWait();
  program->wait(0);
  auto& store = MessageDataHelper::instance();
  auto chats = store.findAllConversation();
  ASSERT_EQ(chats.size(), 2u) << "the single chat and the new friends' row";
  auto requests = store.findRequestMessageByMsgType(kMessageTypeFriend);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Message::record(*requests.front()).msgBody, "我是小王");
  EXPECT_EQ(Message::record(*requests.front()).senderId, "u-2002");
}

// The demo world names every user it has: a peer's messages carry that name (and picture) as the peer's own client
// would fill them in, so the lists show Mia where the user card does.
TEST_F(ProgramPeersTest, OtherUsersShowByTheNamesTheDemoWorldGivesThem) {
  logIn();
  run("peer u-2002 say me 你好");
  run("peer u-2002 friend 0 我是小王");
  run("tap 消息");
  std::string printed = run("tap 私信");
  printed += run("wait 1");
  EXPECT_TRUE(shows(printed, "\"Mia\"")) << printed;
  EXPECT_FALSE(shows(printed, "\"u-2002\"")) << printed;
  EXPECT_TRUE(shows(printed, "Mia请求添加您为好友")) << printed;
  printed = run("tap 新的朋友");
  EXPECT_TRUE(shows(printed, "\"Mia\"")) << printed;
  EXPECT_FALSE(shows(printed, "u-2002")) << printed;

  platform::Process::Scope in(program->process());
  VelmoChatModel::mainContext().saveAndWait();
  auto requests = MessageDataHelper::instance().findRequestMessageByMsgType(kMessageTypeFriend);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Message::record(*requests.front()).senderName, "Mia");
}

// `peer` takes only the users of the demo world: an unknown id, or a name, is refused with the list `users`
// prints, and nothing reaches the phone.
TEST_F(ProgramPeersTest, UnknownUsersAreRefusedWithTheOnesTheWorldHas) {
  logIn();
  const std::string listed = run("users");
  for (const char* user :
       {"  u-1001  小维  13800000000\n", "  u-2002  Mia  13900000108\n", "  u-3007  王芳  13900000107\n",
        "  u-3005  (no nickname)  13900000105\n", "  u-1002  王店长  13900000201\n"}) {
    EXPECT_TRUE(shows(listed, user)) << user << "\n" << listed;
  }
  EXPECT_LT(listed.find("u-1001"), listed.find("u-2001")) << listed;
  EXPECT_LT(listed.find("u-2004"), listed.find("u-3001")) << listed;
  run("users all", Outcome::Failed);

  for (const char* unknown :
       {"peer 王芳 friend -1", "peer u-9999 say me 在吗", "peer u-9999 voice me", "peer u-9999 friend 0 你好"}) {
    run(unknown, Outcome::Failed);
    EXPECT_TRUE(shows(err.str(), "cannot: the demo world has no user ")) << unknown << "\n" << err.str();
    EXPECT_TRUE(shows(err.str(), listed)) << "with the users it has\n" << err.str();
  }
  platform::Process::Scope in(program->process());
  VelmoChatModel::mainContext().saveAndWait();
  program->wait(0);
  EXPECT_TRUE(MessageDataHelper::instance().findAllConversation().empty()) << "no conversation with nobody";
}

// "清空聊天记录" in a chat's settings: the chat behind them shows the cleared history at once, not on reopening,
// and so does its row on the 私信 page.
TEST_F(ProgramPeersTest, ClearingAChatEmptiesItOnScreenAtOnce) {
  logIn();
  run("peer u-2002 say me 拉花做好了");
  run("tap 消息");
  run("tap 私信");
  run("wait 1");
  std::string printed = run("tap Mia");
  printed += run("wait 2");
  ASSERT_TRUE(shows(printed, "拉花做好了")) << printed;
  run("tap #chatRoom.settings");
  printed = run("tap 清空聊天记录");
  printed += run("wait 1");
  EXPECT_TRUE(shows(printed, "已清空聊天记录")) << printed;
  printed = run("back");
  EXPECT_FALSE(shows(printed, "拉花做好了")) << printed;
  printed = run("back");
  EXPECT_TRUE(shows(printed, "\"Mia\"")) << "the row stays\n" << printed;
  EXPECT_FALSE(shows(printed, "拉花做好了")) << printed;
  run("tap Mia");
  run("wait 2");
  printed = run("peer u-2002 say me 再来一杯");
  EXPECT_TRUE(shows(printed, "再来一杯")) << printed;
  EXPECT_FALSE(shows(printed, "拉花做好了")) << printed;
}

TEST_F(ProgramPeersTest, TheServiceSaysTheAccountLoggedInElsewhere) {
  logIn();
  const std::string shown = run("peer system logout");
  EXPECT_TRUE(shows(shown, "下线通知")) << shown;
  EXPECT_TRUE(shows(shown, "重新登录"));
  run("tap 退出");
  run("wait 1");
  platform::Process::Scope in(program->process());
  EXPECT_FALSE(AppDataService::instance().isLogin());
}

// Another client holding a session of the account (a script's login over HTTP) is no reason to warn the phone of its
// own logins, the first or the next from the login screen; another client's login while the phone is open still
// tells the phone that its account was logged in elsewhere.
TEST_F(ProgramPeersTest, ThePhonesOwnLoginsWarnItOfNothingAndAnotherClientsLoginDoes) {
  seenTheGuide();
  start();
  httplib::Client elsewhere("127.0.0.1", program->serverPort());
  const auto logInElsewhere = [&] {
    platform::Process::Scope in(program->process());
    return velmo_test::demoAccountToken(elsewhere);
  };
  ASSERT_FALSE(logInElsewhere().empty());
  for (int login = 1; login <= 2; ++login) {
    SCOPED_TRACE(login);
    logInAsDemo();
    EXPECT_FALSE(shows(program->screen(), "下线通知")) << program->screen();
    platform::Process::Scope in(program->process());
    ASSERT_TRUE(AppDataService::instance().isLogin());
  }
  ASSERT_FALSE(logInElsewhere().empty());
  EXPECT_TRUE(waitForScreen("下线通知")) << program->screen();
  EXPECT_TRUE(shows(program->screen(), "重新登录")) << program->screen();
}

TEST_F(ProgramPeersTest, TheMessagingConnectionFollowsTheNetwork) {
  logIn();
  auto opened = [&] {
    platform::Process::Scope in(program->process());
    return ImSessionManager::instance().isSessionOpened();
  };
  ASSERT_TRUE(opened());
  run("network none");
  EXPECT_FALSE(opened());
  run("network wifi");
  EXPECT_TRUE(opened());
}

}  // namespace
