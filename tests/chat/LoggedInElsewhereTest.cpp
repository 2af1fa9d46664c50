// The logged-in-elsewhere notice: only the service's own sender may end a session, only with a token other
// than the one this phone holds; then the alert offers to log in again or to quit.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TwoPhones.h"
#include "Utils/NotificationNames.h"
#include "chat/ImSessionManager.h"
#include "core/chat/ChatConstants.h"
#include "core/chat/MessageDataHelper.h"
#include "core/session/AppDataService.h"
#include "core/session/DeviceUDID.h"
#include "platform/im/ImClient.h"
#include "platform/json/Json.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/ViewQuery.h"
#include "shell/AppDelegate.h"
#include "support/UiTest.h"

namespace im = platform::im;
using platform::Json;
using velmo_test::RecordedRequest;
using velmo_test::Reply;

namespace {

using namespace std::chrono_literals;

// Builds the logout notice as the service would deliver it, addressed to u-alice, with the given
// sender and a fixed message id. With no token the body element is left out altogether. An empty
// token still gives a body, holding an empty CDATA section, so the first test's "no token at all"
// and "an empty token" cases send different messages.
std::string notice(const std::string& from, const std::optional<std::string>& token) {
  std::string xml = "<message><id>20150312101530123000</id><from>" + from +
                    "</from><to>u-alice</to><type>action/logout</type><logo></logo><name></name><time></time>"
                    "<identity></identity><friendstatus></friendstatus>";
  if (token) xml += "<body><![CDATA[" + *token + "]]></body>";
  return xml + "</message>";
}

class LoggedInElsewhereTest : public velmo_test::TwoPhones {
 protected:
  LoggedInElsewhereTest() {
    // From here on the two notifications posted on Alice's phone are kept in alice.posted. Tests
    // compare that list, for example with exactly "kAccountStatusChangedNotification:NO" after
    // quitting, or check that it is empty.
    alice.record({kAccountStatusChangedNotification, kMessageSendNotification});
    // Where the service's own notices reach the user.
    noticeChat = service->createConversation("", {systemSender(), "u-alice"}, Json{{"type", 0}});
    // The login the alert's "重新登录" sends; every other router call fails.
    backend.on("POST", "/forward/api/rest/router", [this](const RecordedRequest& request) {
      // Only the login method succeeds, and only while loginWorks is true. A case clears
      // loginWorks before the alert is answered to get a refused login. The success reply hands
      // back a fresh token and u-alice's profile.
      if (request.formValue("method") == "tarka.velmo.user.login" && loginWorks) {
        return Reply::json(R"({"successCount":"1","errorCount":"0","errInfoList":[],"token":"tok-again",)"
                           R"("userId":"u-alice","dbUserInfo":{"userId":"u-alice","nickName":"Alice"}})");
      }
      // Every other router method, and a login while loginWorks is false, gets a reply with one
      // error and no success.
      return Reply::json(R"({"successCount":"0","errorCount":"1","errInfoList":[{"errorCode":"E",)"
                         R"("errorDes":"手机号或密码错误","pkInfo":""}]})");
    });
  }
  // The backend answers from its own threads with what this fixture holds: it stops before that is gone.
  ~LoggedInElsewhereTest() override { backend.stop(); }

  // The singleton is read inside alice.enter(), so that the client whose status is reported is the
  // one on Alice's phone.
  im::ImClientStatus chatClient() {
    auto in = alice.enter();
    return ImSessionManager::instance().chatClient().status();
  }
  // Null when no logout alert is up. The first test uses this to show that an ignored notice
  // raises nothing.
  std::shared_ptr<ui::AlertView> alert() {
    auto in = alice.enter();
    return ImSessionManager::instance().logoutAlert();
  }
  // The HUDs still showing; one that is hiding may stay a moment for its animation.
  size_t huds() {
    // Only HUDs reporting isShowing are counted. A HUD that has been hidden but is still animating
    // out therefore does not keep the count above zero, and the retry test waits for 0.
    size_t showing = 0;
    for (const auto& hud : ui::ProgressHUD::allHUDsForView(*alice.window)) showing += hud->isShowing() ? 1 : 0;
    return showing;
  }
  void answer(const std::string& button) {
    auto shown = alert();
    // With no alert up, the helper stops here and the tap is never tried.
    ASSERT_TRUE(shown);
    auto in = alice.enter();
    ASSERT_ACTS(ui::tapText(button, shown.get()));
  }

  std::string noticeChat;
  bool loginWorks = true;
};

TEST_F(LoggedInElsewhereTest, NoticesThatAreNotTheServicesOrNotNewChangeNothing) {
  struct Case {
    const char* what;
    std::string from;
    std::optional<std::string> token;
    bool loggedIn;
  };
  const std::vector<Case> cases = {
      {"a user posing as the service", "u-bob", "tok-new", true},
      {"the token this phone holds", "", "tok-alice", true},
      {"no token at all", "", std::nullopt, true},
      {"an empty token", "", "", true},
      {"nobody logged in", "", "tok-new", false},
  };
  // The cases share one fixture and run in order. "nobody logged in" comes last because asGuest is
  // never undone, so any case after it would start logged out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.loggedIn) {
      alice.asGuest();
      // Drops what asGuest itself posted, so the empty check below sees only what the notice
      // caused.
      alice.posted.clear();
    }
    // An empty sender in a case stands for the service's own sender.
    const std::string from = c.from.empty() ? systemSender() : c.from;
    // Bob is made a member of the notice chat before he posts the lookalike notice.
    if (from == "u-bob") service->addMembers(noticeChat, {"u-bob"}, "u-bob");
    deliver(noticeChat, from, notice(from, c.token));
    EXPECT_FALSE(alert());
    EXPECT_TRUE(alice.posted.empty());
    if (c.loggedIn) {
      EXPECT_EQ(chatClient(), im::ImClientStatus::Opened);
    }
    auto in = alice.enter();
    // Whichever way the notice is ignored, no conversation is left in the store.
    EXPECT_TRUE(MessageDataHelper::instance().findAllConversation().empty()) << "a notice is never kept";
  }
}

TEST_F(LoggedInElsewhereTest, ANewLoginElsewhereClosesTheChatAndAsksOnce) {
  deliver(noticeChat, systemSender(), notice(systemSender(), "tok-new"));
  auto shown = alert();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->tag(), 101);
  EXPECT_EQ(shown->title(), "下线通知");
  EXPECT_EQ(shown->message(), "您的维墨账号在其它设备上登录，请尽快修改密码");
  EXPECT_EQ(shown->buttonTitleAtIndex(0), "重新登录");
  EXPECT_EQ(shown->buttonTitleAtIndex(1), "退出");
  // Only the chat client closes; the observe client checked below stays opened.
  EXPECT_EQ(chatClient(), im::ImClientStatus::Closed);
  {
    auto in = alice.enter();
    EXPECT_EQ(ImSessionManager::instance().observeClient().status(), im::ImClientStatus::Opened);
    EXPECT_TRUE(AppDataService::instance().isLogin()) << "until the user answers";
    EXPECT_NE(AppDataService::instance().token(), "tok-new") << "the notice's token is not taken";
  }
  EXPECT_TRUE(alice.posted.empty());
}

TEST_F(LoggedInElsewhereTest, QuittingLogsOut) {
  deliver(noticeChat, systemSender(), notice(systemSender(), "tok-new"));
  answer("退出");
  settle();
  // Quitting posts exactly one notification, the account status turned off; no message send is
  // posted.
  EXPECT_EQ(alice.posted, (std::vector<std::string>{"kAccountStatusChangedNotification:NO"}));
  EXPECT_FALSE(alert());
  auto in = alice.enter();
  EXPECT_FALSE(AppDataService::instance().isLogin());
}

TEST_F(LoggedInElsewhereTest, LoggingInAgainHidesItsHudWhateverComesOfIt) {
  struct Case {
    const char* what;
    bool loginWorks;
    bool loggedOutMeanwhile;
    bool chatOpensAgain;
  };
  const std::vector<Case> cases = {
      {"the login succeeds", true, false, true},
      {"the login is refused", false, false, false},
      {"the user logged out before answering", true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case logs in again, because the case before may have ended logged out or with the chat
    // client closed.
    alice.logIn();
    loginWorks = c.loginWorks;
    deliver(noticeChat, systemSender(), notice(systemSender(), "tok-new"));
    ASSERT_TRUE(alert());
    if (c.loggedOutMeanwhile) {
      auto in = alice.enter();
      // Posts the logged-out status while the alert is still up, as a logout elsewhere in the app
      // would.
      platform::NotificationCenter::defaultCenter().post(kAccountStatusChangedNotification, false);
    }
    answer("重新登录");
    // Right after the tap exactly one HUD is showing, whatever the login's outcome.
    EXPECT_EQ(huds(), 1u);
    EXPECT_TRUE(settleUntil(alice, [&] { return huds() == 0; })) << "the HUD stays up";
    settle();
    // The chat client opens again only in the first case: the login succeeded and the user was
    // still logged in when answering.
    EXPECT_EQ(chatClient() == im::ImClientStatus::Opened, c.chatOpensAgain);
    auto in = alice.enter();
    alice.app.advance(2s);
  }
}

}  // namespace
