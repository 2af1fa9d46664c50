// The keyboard in `velmo`'s pictures and taps, as a person holding the phone meets it: it leaves with the screen of
// the field that had it, so what the next screens show (a sheet, a card's buttons, the tab bar) is drawn and takes
// taps; an alert over a live keyboard dims it and its keys cannot be pressed; and the chat's input bar rides on the
// keyboard in every picture while it rises.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/ProgramFixture.h"
#include "app/ProgramPicture.h"
#include "chatkit/XHMessageInputView.h"
#include "platform/runtime/Process.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/ViewQuery.h"
#include "support/DrawnInk.h"

namespace {

using ui::Rect;
using velmo_test::pixelsIn;

bool isBoard(const ui::Color& c) { return velmo_test::isColour(c, 209, 213, 219, 0); }

class ProgramKeyboardTest : public velmo_test::ProgramFixture {
 protected:
  ProgramKeyboardTest() { seenTheGuide(); }

  ui::ImagePtr picture() {
    auto shot = velmo_test::savedScreen(*program, home / "screen.png");
    EXPECT_TRUE(shot);
    return shot;
  }
  // How much of the keyboard's grey the picture shows where the keyboard stands when up.
  static int boardIn(const ui::Image& shot) { return pixelsIn(shot, {0, 352, 320, 216}, isBoard); }
};

// The nickname's screen takes the keyboard and gives it back as it goes: 个人信息 shows whole, the gender sheet is
// drawn where it stands and a tap where 男 is drawn chooses it, and the own page and the business tab show their tab
// bar.
TEST_F(ProgramKeyboardTest, TheKeyboardLeavesWithTheNicknameScreenSoTheGenderSheetAndTheTabBarShow) {
  start();
  logInAsDemo();
  run("tap #me.head");
  std::string printed = run("tap 昵称");
  ASSERT_TRUE(shows(printed, "KeyboardKey (3,12,26,39) \"q\"")) << printed;

  printed = run("back");
  EXPECT_TRUE(shows(printed, "\"个人信息\"")) << printed;
  EXPECT_FALSE(shows(printed, "KeyboardKey")) << printed;
  auto shot = picture();
  ASSERT_TRUE(shot);
  EXPECT_EQ(boardIn(*shot), 0);

  printed = run("tap 性别");
  ASSERT_TRUE(shows(printed, "ActionSheet (0,0,320,568)")) << printed;
  shot = picture();
  ASSERT_TRUE(shot);
  // 男's button face where it is listed, its blue title on it; the list above dimmed by the sheet's mask.
  EXPECT_GT(
      pixelsIn(*shot, {20, 420, 100, 30}, [](const ui::Color& c) { return velmo_test::isColour(c, 247, 247, 247); }),
      100 * 30 * 4 * 9 / 10);
  EXPECT_GT(
      pixelsIn(*shot, {140, 425, 40, 30}, [](const ui::Color& c) { return c.blue255() > 200 && c.red255() < 100; }),
      40);
  EXPECT_EQ(boardIn(*shot), 0);

  printed = run("tap @160,440");
  EXPECT_TRUE(shows(printed, "修改成功")) << printed;
  EXPECT_FALSE(shows(printed, "ActionSheet")) << printed;

  for (const char* step : {"back", "tap 商家"}) {
    SCOPED_TRACE(step);
    printed = run(step);
    EXPECT_TRUE(shows(printed, "TabBar (0,519,320,49)")) << printed;
    EXPECT_FALSE(shows(printed, "KeyboardKey")) << printed;
    shot = picture();
    ASSERT_TRUE(shot);
    EXPECT_EQ(boardIn(*shot), 0);
    // The tab bar's grey icons and titles stand where the keyboard stood.
    EXPECT_GT(velmo_test::inkPixels(*shot, {0, 519, 320, 49}, velmo_test::darkerThan(0.7)), 200);
  }
}

// As the README's tour finds a neighbour by number: the number pad goes with the add-friend screen, and the card that
// opens shows its 发消息 and 加好友 at its foot, where a tap reaches them.
TEST_F(ProgramKeyboardTest, TheCardFoundByNumberShowsItsButtonsWhereThePadStood) {
  start();
  logInAsDemo();
  run("open FriendListViewController");
  run("wait 2");
  run("tap #friends.add");
  run("type #addFriend.phone 13900000107");
  std::string printed = run("wait 0.5");
  ASSERT_TRUE(shows(printed, "KeyboardKey")) << printed;
  run("tap 查找");
  printed = run("wait 2");
  ASSERT_TRUE(shows(printed, "\"加好友\" #friendInfo.add")) << printed;
  EXPECT_FALSE(shows(printed, "KeyboardKey")) << printed;
  auto shot = picture();
  ASSERT_TRUE(shot);
  EXPECT_EQ(boardIn(*shot), 0);
  // Green under 发消息, orange under 加好友, at the card's foot.
  const auto greenish = [](const ui::Color& c) { return c.green255() > 150 && c.red255() < 150 && c.blue255() < 80; };
  const auto orange = [](const ui::Color& c) { return c.red255() > 230 && c.green255() > 120 && c.blue255() < 60; };
  EXPECT_GT(pixelsIn(*shot, {0, 524, 160, 44}, greenish), 160 * 44 * 2);
  EXPECT_GT(pixelsIn(*shot, {160, 524, 160, 44}, orange), 160 * 44 * 2);

  // 加好友 opens the greeting to send with the request.
  printed = run("tap 加好友");
  EXPECT_TRUE(err.str().empty()) << err.str();
  EXPECT_TRUE(shows(printed, "\"向TA说句话打个招呼\" #input.field")) << printed;
}

// A name the keyboard stands over is not listed and cannot be tapped by its text, as nothing else a cover hides can:
// the refusal names the keyboard and the field that has it. Once the search is cancelled the same tap invites the contact, and the
// text composer's light bar carries dark status marks.
TEST_F(ProgramKeyboardTest, ANameUnderTheKeyboardIsRefusedUntilTheKeyboardGoes) {
  start();
  logInAsDemo();
  openMatchedContacts();
  run("wait 2");
  run("type #phoneContacts.search ");
  run("wait 1");
  std::string printed = program->screen();
  ASSERT_FALSE(shows(printed, "\"单田\"")) << printed;
  ASSERT_TRUE(shows(printed, "PeripheralHostView (0,352,320,216)")) << printed;

  run("tap 单田", velmo_app::Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "\"单田\" is not on screen (under the keyboard (0,352,320,216) of TextField")) << err.str();
  EXPECT_TRUE(shows(err.str(), "#phoneContacts.search")) << err.str();
  EXPECT_FALSE(shows(program->screen(), "#sms.recipients")) << program->screen();

  run("tap 取消");
  run("wait 1");
  printed = run("tap 单田");
  EXPECT_TRUE(shows(printed, "\"13712345602\" #sms.recipients")) << printed;
  run("wait 1");
  auto shot = picture();
  ASSERT_TRUE(shot);
  EXPECT_EQ(boardIn(*shot), 0);
  // The time and the battery, dark on the composer's light bar.
  EXPECT_GT(velmo_test::inkPixels(*shot, {140, 0, 40, 20}, velmo_test::darkerThan(0.3)), 40);
  EXPECT_GT(velmo_test::inkPixels(*shot, {286, 0, 34, 20}, velmo_test::darkerThan(0.3)), 40);
}

// An alert that comes over a live keyboard (the notice of a login elsewhere, while a text is typed in the room)
// stands above it and dims it, and its keys cannot be pressed until it is answered.
TEST_F(ProgramKeyboardTest, AnAlertOverTheKeyboardDimsItAndHoldsItsKeys) {
  start();
  logInAsDemo();
  run("tap 商家");
  run("tap #business.chat");
  run("wait 2");
  run("type #inputBar.text 你好");
  run("wait 1");
  std::string printed = run("peer system logout");
  ASSERT_TRUE(shows(printed, "AlertView (0,0,320,568)")) << printed;
  auto shot = picture();
  ASSERT_TRUE(shot);
  EXPECT_EQ(boardIn(*shot), 0) << "the board is dimmed";
  // The face of the q key, white under the alert's mask.
  EXPECT_NEAR(velmo_test::lightness(shot->colorAtPoint({6, 370})), 0.6, 0.03);

  run("tap q", velmo_app::Outcome::Failed);
  EXPECT_TRUE(shows(err.str(), "is covered by the alert \"下线通知\"")) << err.str();
  printed = run("tap 重新登录");
  EXPECT_FALSE(shows(printed, "AlertView")) << printed;
}

// Typing in the chat kit's bar: the keyboard rises over the 0.25 s it announces, and in every picture on the way the
// bar with the typed text stands right on the keyboard's top edge, and the screen's text lists the keyboard where the
// picture draws it: nothing of it before it has moved, then each row as it comes up.
TEST_F(ProgramKeyboardTest, TheChatBarRidesOnTheRisingKeyboardInEveryPicture) {
  start();
  run("chatkit");
  const std::string printed = run("type #inputBar.text 你好");
  EXPECT_FALSE(shows(printed, "KeyboardKey")) << printed;
  struct Step {
    const char* wait;
    double top;  // where the keyboard's top edge is drawn: 216 points in 0.25 s
  };
  const std::vector<Step> steps = {
      {nullptr, 568}, {"wait 0.1", 481.6}, {"wait 0.1", 395.2}, {"wait 0.05", 352}, {"wait 0.1", 352}};
  for (const Step& step : steps) {
    if (step.wait != nullptr) run(step.wait);
    SCOPED_TRACE(step.top);
    auto shot = picture();
    ASSERT_TRUE(shot);
    const auto board = velmo_test::inkBounds(*shot, {0, 0, 2, 568}, isBoard);
    if (step.top < 568) {
      ASSERT_TRUE(board);
      EXPECT_NEAR(board->minY(), step.top, 0.5);
    } else {
      EXPECT_FALSE(board);
    }
    // The typed text in the bar just above it.
    EXPECT_GT(pixelsIn(*shot, {40, step.top - 45, 220, 45}, velmo_test::isDark), 20);
    double barBottom = 0;
    double keysTop = 0;
    {
      platform::Process::Scope in(program->process());
      auto bar = ui::findFirst<XHMessageInputView>();
      ASSERT_TRUE(bar);
      barBottom = bar->superview()->convertPoint({0, bar->presentationFrame().maxY()}, nullptr).y;
      keysTop = ui::Keyboard::shared().hostView()->presentationFrame().minY();
    }
    EXPECT_NEAR(barBottom, step.top, 0.01);
    EXPECT_NEAR(keysTop, step.top, 0.01);
    const std::string listed = program->screen();
    EXPECT_EQ(shows(listed, "PeripheralHostView " + ui::toScreenText(ui::Rect(0, step.top, 320, 216))), step.top < 568)
        << listed;
    // The top row, 12 points into the board, once it has come up; the bottom row, 174 points in, at rest alone.
    EXPECT_EQ(shows(listed, "KeyboardKey (3,12,26,39) \"q\""), step.top + 12 < 568) << listed;
    EXPECT_EQ(shows(listed, "\"空格\""), step.top + 174 < 568) << listed;
  }
}

// The same on the real clock, as a person sees it: `type`, then pictures as fast as `png` takes them until one shows
// the keys at rest. In every picture the bar, its top hairline 45 points above the keys and the typed text in it,
// rides on the keys: the bar starts its move with the keys, and each picture shows both at the one moment it began.
TEST_F(ProgramKeyboardTest, OnTheRealClockTheChatBarRidesOnTheKeysInEveryPictureOnTheWay) {
  auto realClock = options();
  realClock.fast = false;
  start(realClock);
  ASSERT_TRUE(waitForScreen("TabBar")) << program->screen();
  const auto isHairline = [](const ui::Color& c) { return velmo_test::isColour(c, 210, 210, 210, 0); };
  int onTheWay = 0;
  // A picture of the keys on their way is taken at once on any machine seen so far; another ride is there for a
  // machine so busy that its first picture came after the keys' 0.25 s.
  for (int ride = 0; ride < 5 && onTheWay == 0; ++ride) {
    SCOPED_TRACE(ride);
    run("chatkit");
    run("type #inputBar.text 你好");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (bool resting = false; !resting;) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the keys come to rest";
      auto shot = picture();
      ASSERT_TRUE(shot);
      const auto board = velmo_test::inkBounds(*shot, {0, 64, 2, 504}, isBoard);
      const double keysTop = board ? board->minY() : 568;
      SCOPED_TRACE(keysTop);
      const auto hairline = velmo_test::inkBounds(*shot, {0, 64, 2, 504}, isHairline);
      ASSERT_TRUE(hairline);
      EXPECT_NEAR(hairline->minY(), keysTop - 45, 1);
      EXPECT_GT(pixelsIn(*shot, {40, keysTop - 45, 220, 45}, velmo_test::isDark), 20) << "the typed text shows";
      if (keysTop > 352.5 && keysTop < 567.5) ++onTheWay;
      resting = keysTop <= 352.5;
    }
    run("back");
  }
  EXPECT_GT(onTheWay, 0) << "a picture showed the keys on their way";
}

// A tap begins editing as a finger's does: the login's number field and the chat bar's text raise the keyboard,
// whose keys then type there; the About screen's diagnostics text, whose delegate will not edit, keeps it down and
// its double tap still closes it.
TEST_F(ProgramKeyboardTest, ATapOnAFieldOrTheChatBarsTextBeginsEditingAndTheKeysTypeThere) {
  start();
  run("tap 我的");
  run("open LoginViewController");
  std::string printed = run("tap #login.phone");
  ASSERT_TRUE(shows(printed, "PeripheralHostView (0,352,320,216)")) << printed;
  for (const char* digit : {"1", "3", "8"}) run(std::string("tap ") + digit);
  printed = program->screen();
  EXPECT_TRUE(shows(printed, "\"138\" #login.phone")) << printed;
  run("back");

  run("chatkit");
  printed = run("tap #inputBar.text");
  ASSERT_TRUE(shows(printed, "KeyboardKey (3,12,26,39) \"q\"")) << printed;
  for (const char* letter : {"h", "i"}) run(std::string("tap ") + letter);
  printed = program->screen();
  EXPECT_TRUE(shows(printed, "\"hi\" #inputBar.text")) << printed;
  auto shot = picture();
  ASSERT_TRUE(shot);
  EXPECT_GT(boardIn(*shot), 320 * 216 * 4 / 3) << "the keys are drawn";
  // The typed text in the bar on the keys.
  EXPECT_GT(pixelsIn(*shot, {40, 352 - 45, 220, 45}, velmo_test::isDark), 20);
  run("back");

  run("tap #me.settings");
  run("tap 关于维墨");
  run("tap @160,400 3");
  ASSERT_TRUE(shows(program->screen(), "#about.deviceInfo")) << program->screen();
  printed = run("tap #about.deviceInfo");
  EXPECT_FALSE(shows(printed, "PeripheralHostView")) << printed;
  EXPECT_FALSE(shows(printed, "KeyboardKey")) << printed;
  printed = run("tap #about.deviceInfo 2");
  EXPECT_FALSE(shows(printed, "#about.deviceInfo")) << printed;
}

// A long press on a bubble while the text is typed: the row takes the focus and the keyboard goes down while the
// menu shows, the bar riding down with it; after 复制 it stays down until a tap in the bar brings it back.
TEST_F(ProgramKeyboardTest, ALongPressOnABubbleTakesTheKeyboardDownWhileItsMenuShows) {
  start();
  run("chatkit");
  run("type #inputBar.text 你好");
  ASSERT_TRUE(shows(run("wait 1"), "KeyboardKey")) << program->screen();
  std::string printed = run("longpress 欢迎来到维墨咖啡！");
  ASSERT_TRUE(shows(printed, "menu: 删除 转发 复制")) << printed;
  EXPECT_FALSE(shows(printed, "KeyboardKey")) << printed;
  EXPECT_FALSE(shows(printed, "PeripheralHostView")) << printed;
  auto shot = picture();
  ASSERT_TRUE(shot);
  EXPECT_EQ(boardIn(*shot), 0);
  // The menu's dark bar over the bubble, and the bar with its text at the foot of the screen.
  const auto menuBar = [](const ui::Color& c) { return velmo_test::isColour(c, 30, 30, 30); };
  EXPECT_GT(pixelsIn(*shot, {0, 64, 320, 150}, menuBar), 1000);
  EXPECT_GT(pixelsIn(*shot, {40, 568 - 45, 220, 45}, velmo_test::isDark), 20);

  printed = run("menu 复制");
  EXPECT_FALSE(shows(printed, "KeyboardKey")) << printed;
  {
    platform::Process::Scope in(program->process());
    EXPECT_EQ(ui::Pasteboard::general().string(), "欢迎来到维墨咖啡！");
  }
  shot = picture();
  ASSERT_TRUE(shot);
  EXPECT_EQ(boardIn(*shot), 0);
  printed = run("tap #inputBar.text");
  EXPECT_TRUE(shows(printed, "KeyboardKey")) << printed;
}

}  // namespace
