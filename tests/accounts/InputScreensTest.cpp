// The text input screens: each type's texts and limit, the right button that follows the length of the text in
// UTF-16 units, and the sends: the nickname and the signature into the session and the user store, the remark
// into the record it was given, the friend request to the server first and then, only on success, to the other
// user through the messaging manager.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "accounts/AccountForms.h"
#include "accounts/AccountScreenTest.h"
#include "accounts/InputFieldViewController.h"
#include "accounts/InputTextViewController.h"
#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "core/storage/UserDataHelper.h"
#include "core/storage/UserInfo.h"
#include "platform/ui/Button.h"
#include "platform/ui/ProgressHUD.h"

namespace {

// The router method under which every profile edit is recorded. The nickname and signature tests
// count and read its calls by this name.
constexpr const char* kUpdateMethod = "tarka.velmo.user.info.update";

// Records each friend-request delivery as one string of user id, content and state, with "(none)"
// when there is no content, so the whole sequence can be compared with one vector equality.
struct InputScreensMessaging : velmo_test::RecordingMessaging {
  void handleFriendRequest(const std::string& userId, const std::optional<std::string>& content,
                           const std::string& state) override {
    calls.push_back("friend " + userId + " " + content.value_or("(none)") + " " + state);
  }
};

class InputScreensTest : public velmo_test::AccountScreenTest {
 protected:
  // Every test starts logged in as u-9 with a nickname and an old signature, so the signature
  // screen has text to show and every send has a session and token. The recording messaging is
  // installed first, so the friend-request test sees each delivery.
  InputScreensTest() {
    MessagingManager::install(&friendMessaging);
    auto profile = std::make_shared<UserInfoModel>();
    profile->userId = "u-9";
    profile->nickName = "小维";
    profile->introduction = "旧签名";
    auto& session = AppDataService::instance();
    session.setUserInfo(profile);
    session.setToken("tk-9");
    session.setIsLogin(true);
  }

  // Builds an input screen of the given type for the other user u-3001, with an optional friend
  // record. Passing std::nullopt as the user id is how the remark test reaches the case with
  // nobody to send to.
  std::shared_ptr<InputFieldViewController> field(long type, std::optional<std::string> userId = "u-3001",
                                                  std::shared_ptr<DBUserInfoModel> friendInfo = nullptr) {
    // Over a screen of its own, so that a pop shows.
    push(std::make_shared<BaseViewController>());
    auto screen = std::make_shared<InputFieldViewController>();
    screen->setType(type);
    screen->setUserId(std::move(userId));
    screen->setFriendInfo(std::move(friendInfo));
    push(screen);
    return screen;
  }

  // Sends with the right button, then waits for the answer.
  void send(BaseViewController& screen) {
    // Taps, then waits for the router's reply, then settles. This way the toast, the store writes
    // and any pop have all happened before the caller checks them.
    ASSERT_ACTS(ui::tap(*screen.rightButton()));
    waitForReply();
    settle();
  }

  // Returns whether the right button is enabled and also checks that its title colour agrees:
  // white when enabled, grey when not. Every caller therefore checks both.
  static bool buttonOn(const BaseViewController& screen) {
    const bool enabled = screen.rightButton()->isEnabled();
    const auto colour = screen.rightButton()->titleColorForState(ui::ControlState::Normal);
    EXPECT_EQ(colour, enabled ? ui::Color::whiteColor() : ui::Color::grayColor());
    return enabled;
  }

  std::vector<velmo_test::RecordedRequest> calls(const char* method) const { return routerCalls(method); }

  InputScreensMessaging friendMessaging;
};

// Type 7 has no texts of its own: it gets empty title and placeholder, no right button and a limit
// of 10. Opening any of these screens sends nothing to the router.
TEST_F(InputScreensTest, EachTypeHasItsTextsAndLimit) {
  struct Case {
    long type;
    const char* title;
    const char* placeholder;
    std::optional<std::string> button;
    long limit;
  };
  const Case cases[] = {
      {0, "备注信息", "请输入备注信息", "确定", 10},
      {1, "添加好友", "向TA说句话打个招呼", "发送", 20},
      {2, "修改昵称", "请输入昵称", "确定", 8},
      {7, "", "", std::nullopt, 10},
  };
  for (const Case& c : cases) {
    auto screen = field(c.type);
    EXPECT_EQ(screen->title(), c.title) << c.type;
    EXPECT_EQ(screen->inputField()->placeholder(), c.placeholder) << c.type;
    EXPECT_EQ(screen->textLengthLimit(), c.limit) << c.type;
    EXPECT_EQ(screen->rightButton() ? screen->rightButton()->titleForState(ui::ControlState::Normal) : std::nullopt,
              c.button)
        << c.type;
    EXPECT_TRUE(screen->inputField()->isFirstResponder()) << "the keyboard is up at once";
    EXPECT_EQ(screen->inputField()->clearButtonMode(), ui::TextFieldViewMode::WhileEditing);
  }
  EXPECT_TRUE(backend.requestsTo("/forward/api/rest/router").empty());
}

// Lengths are counted in UTF-16 units. Each CJK character here is one unit and each emoji is a
// surrogate pair of two, so four emoji make 8 units, exactly the nickname limit, and one more
// letter makes 9. Each over-limit case then deletes one character to show the button comes back
// on.
TEST_F(InputScreensTest, TheButtonFollowsTheLengthInUtf16Units) {
  struct Case {
    long type;
    const char* text;
    bool enabled;
  };
  const Case cases[] = {
      {2, "一二三四五六七八", true},
      {2, "一二三四五六七八九", false},
      {2, "😀😀😀😀", true},
      {2, "😀😀😀😀a", false},
      {0, "0123456789", true},
      {0, "0123456789a", false},
      {1, "01234567890123456789", true},
      {1, "012345678901234567890", false},
  };
  for (const Case& c : cases) {
    auto screen = field(c.type);
    ASSERT_ACTS(ui::type(*screen->inputField(), c.text));
    EXPECT_EQ(buttonOn(*screen), c.enabled) << c.text;
    // Deleting the last character must bring the text back within the limit. For the emoji case
    // that removes the trailing letter, not half of a pair.
    if (!c.enabled) {
      ASSERT_ACTS(ui::deleteBackward(*screen->inputField()));
      EXPECT_TRUE(buttonOn(*screen)) << c.text << " less its last character";
    }
  }
}

TEST_F(InputScreensTest, ANicknameOfEightCharactersIsSentAndKept) {
  // The reply is held back 50 ms so the spinner's label can be read while the request is still
  // out.
  answerRouter(routerSuccess().after(std::chrono::milliseconds(50)));
  push(std::make_shared<BaseViewController>());
  auto screen = std::make_shared<InputFieldViewController>();
  screen->setType(InputFieldViewController::kTypeNickName);
  screen->setShowString("小维");
  push(screen);
  EXPECT_EQ(screen->inputField()->text(), "小维");
  // Deletes both characters of the preset nickname, leaving the field empty.
  ASSERT_ACTS(ui::deleteBackward(*screen->inputField(), 2));
  // An empty nickname sends nothing.
  ASSERT_ACTS(ui::tap(*screen->rightButton()));
  settle();
  EXPECT_TRUE(calls(kUpdateMethod).empty());

  // Nine characters, one over the nickname limit of 8.
  ASSERT_ACTS(ui::type(*screen->inputField(), "一二三四五六七八九"));
  ASSERT_ACTS(ui::pressReturn(*screen->inputField()));
  settle();
  EXPECT_TRUE(calls(kUpdateMethod).empty()) << "nine characters: the return key does nothing";
  ASSERT_ACTS(ui::deleteBackward(*screen->inputField()));
  ASSERT_ACTS(ui::tap(*screen->rightButton()));
  EXPECT_EQ(account_forms::spinner()->labelText(), "请稍候...");
  waitForReply();
  settle();
  ASSERT_EQ(calls(kUpdateMethod).size(), 1u);
  EXPECT_EQ(calls(kUpdateMethod)[0].formValue("nickName"), "一二三四五六七八");
  EXPECT_EQ(toastText(), "修改成功");
  EXPECT_EQ(AppDataService::instance().userInfo()->nickName, "一二三四五六七八");
  // The new nickname lands both in the session profile and in the stored user row with the same
  // id.
  auto stored = UserDataHelper::instance().findUserById("u-9");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->get(UserInfo::nickName), "一二三四五六七八");
  EXPECT_NE(navigation->topViewController(), screen) << "popped";
}

TEST_F(InputScreensTest, ASignatureOfThirtyIsSentAndAFailureKeepsTheScreen) {
  push(std::make_shared<BaseViewController>());
  // The signature screen takes its starting text from the fixture's session profile and allows 30
  // characters.
  auto screen = std::make_shared<InputTextViewController>();
  push(screen);
  EXPECT_EQ(screen->title(), "修改签名");
  EXPECT_EQ(screen->inputView()->text(), "旧签名");
  EXPECT_TRUE(screen->inputView()->isFirstResponder());
  ASSERT_ACTS(ui::deleteBackward(*screen->inputView(), 3));
  const std::string thirty = "一二三四五六七八九十一二三四五六七八九十一二三四五六七八九十";
  ASSERT_ACTS(ui::type(*screen->inputView(), thirty));
  EXPECT_TRUE(buttonOn(*screen));
  ASSERT_ACTS(ui::type(*screen->inputView(), "多"));
  EXPECT_FALSE(buttonOn(*screen)) << "a 31st character";
  // Calling the handler directly goes around the disabled button. The empty call list after it
  // shows that the length check is made in the send itself.
  screen->onTapRightButton();
  settle();
  EXPECT_TRUE(calls(kUpdateMethod).empty()) << "31 characters are not sent";
  ASSERT_ACTS(ui::deleteBackward(*screen->inputView()));
  EXPECT_TRUE(buttonOn(*screen));

  // On the refusal, the server's message becomes the toast while the screen and the session stay
  // as they were. The same text is then sent again and succeeds, so the second recorded call
  // carries it.
  answerRouter(routerFailure("签名含有敏感词"));
  send(*screen);
  EXPECT_EQ(toastText(), "签名含有敏感词");
  EXPECT_EQ(navigation->topViewController(), screen) << "a failure leaves the screen open";
  EXPECT_EQ(AppDataService::instance().userInfo()->introduction, "旧签名");

  answerRouter(routerSuccess());
  send(*screen);
  // Two calls: the refused one and the accepted one.
  ASSERT_EQ(calls(kUpdateMethod).size(), 2u);
  EXPECT_EQ(calls(kUpdateMethod)[1].formValue("introduction"), thirty);
  EXPECT_EQ(AppDataService::instance().userInfo()->introduction, thirty);
  EXPECT_NE(navigation->topViewController(), screen);
}

// Three rounds: a remark of 10 characters (the limit) with a record, an empty remark with a
// record, and a remark with no record. Each is sent with the friend id, and the text is copied
// into the record only when there is one.
TEST_F(InputScreensTest, ARemarkUpdatesTheRecordItWasGivenIfAny) {
  answerRouter(routerSuccess());
  for (const auto& [text, record] : {std::pair{std::string("0123456789"), std::make_shared<DBUserInfoModel>()},
                                     std::pair{std::string(), std::make_shared<DBUserInfoModel>()},
                                     std::pair{std::string("同事"), std::shared_ptr<DBUserInfoModel>()}}) {
    auto screen = field(InputFieldViewController::kTypeRemark, "u-3001", record);
    if (!text.empty()) {
      ASSERT_ACTS(ui::type(*screen->inputField(), text));
    }
    send(*screen);
    const auto sent = calls("tarka.velmo.friend.remark.update");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back().formValue("friendId"), "u-3001");
    EXPECT_EQ(sent.back().formValue("remark"), text);
    if (record) {
      EXPECT_EQ(record->remark, text);
    }
    EXPECT_NE(navigation->topViewController(), screen);
  }
  // Without the other user there is nobody to send to: nothing is sent and no spinner waits.
  auto screen = field(InputFieldViewController::kTypeRemark, std::nullopt);
  ASSERT_ACTS(ui::tap(*screen->rightButton()));
  settle();
  // Still the three from the loop: the tap without a user id added no call.
  EXPECT_EQ(calls("tarka.velmo.friend.remark.update").size(), 3u);
  EXPECT_FALSE(account_forms::spinner()->isShowing());
}

// The first attempt is refused, so the messaging manager must stay silent and the screen open. The
// second attempt, sent with the return key, goes through.
TEST_F(InputScreensTest, AFriendRequestReachesTheOtherUserOnlyAfterTheServerTookIt) {
  const std::string twenty = "01234567890123456789";
  answerRouter(routerFailure("你们已经是好友了"));
  auto screen = field(InputFieldViewController::kTypeFriendRequest);
  ASSERT_ACTS(ui::type(*screen->inputField(), twenty));
  send(*screen);
  EXPECT_EQ(toastText(), "你们已经是好友了");
  EXPECT_TRUE(friendMessaging.calls.empty()) << "a refused request tells the other user nothing";
  EXPECT_EQ(navigation->topViewController(), screen);

  answerRouter(routerSuccess());
  // The return key sends too.
  ASSERT_ACTS(ui::type(*screen->inputField(), "\n"));
  waitForReply();
  settle();
  const auto sent = calls("tarka.velmo.friend.add");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].formValue("friendId"), "u-3001");
  // friendResource goes out as "0", and the same "0" reaches the messaging call as its state.
  EXPECT_EQ(sent[1].formValue("friendResource"), "0");
  EXPECT_EQ(sent[1].formValue("remark"), twenty);
  EXPECT_EQ(friendMessaging.calls, std::vector<std::string>{"friend u-3001 " + twenty + " 0"});
  EXPECT_NE(navigation->topViewController(), screen);
}

}  // namespace
