// The demo world's dates as a person reads them in `velmo`, on the manual clock of `--fast` (January 2026) and on the
// real clock, whatever its day: each is a fixed span from the moment the world was first made, so the pushed notices
// are a day, two and three old with a notice pushed now above them, the current vouchers run on past today and the
// history's ran out before it, and a room member's card says when the member was last seen, a while ago and never in
// the future. The room's members list tells each member's distance as the member's card does. A home used on both
// clocks, or by two runs on the manual one, never has its time run backwards: each run starts after the last moment
// the home saw, so what the person says is the newest line of the room and the chat, and nothing is dated in the
// phone's future.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "app/Program.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Process.h"
#include "platform/ui/StatusBar.h"

namespace {

class ProgramDemoWorldDatesTest : public velmo_test::ProgramFixture {
 protected:
  // The day `days` after the one the phone's calendar said it was when the program started (before, when
  // negative), in the device's zone: the day the world was made, however long the test has run since.
  std::string phoneDay(int days) {
    platform::Process::Scope in(program->process());
    const platform::intl::DateFormatter day("yyyy-MM-dd", "en_US_POSIX",
                                            platform::intl::DeviceLocale::current().timeZoneIdentifier());
    const auto midnight = day.dateFromString(day.stringFromDate(started));
    return day.stringFromDate(midnight.value_or(platform::WallTime()) + std::chrono::hours(12 + 24 * days));
  }
  void startOn(velmo_app::ProgramOptions o) {
    start(std::move(o));
    platform::Process::Scope in(program->process());
    started = platform::currentWallTime();
  }
  // The printed rows of a list, from each `cell` on, top first.
  static std::vector<std::string> rowsOf(const std::string& screen, const std::string& cell) {
    std::vector<std::string> rows;
    for (size_t at = screen.find(cell); at != std::string::npos;) {
      const size_t next = screen.find(cell, at + 1);
      rows.push_back(screen.substr(at, next - at));
      at = next;
    }
    return rows;
  }
  // The row of the list that names `text`.
  static std::string rowWith(const std::vector<std::string>& rows, const std::string& text) {
    for (const auto& row : rows) {
      if (shows(row, text)) return row;
    }
    return "(no row with " + text + ")";
  }

  platform::WallTime started;

  // The texts of the chat's bubbles on screen, top first.
  static std::vector<std::string> bubbleTexts(const std::string& screen) {
    std::vector<std::string> texts;
    for (size_t at = screen.find("XHMessageBubbleView"); at != std::string::npos;
         at = screen.find("XHMessageBubbleView", at + 1)) {
      const size_t open = screen.find('"', screen.find("Label (", at));
      const size_t close = screen.find('"', open + 1);
      if (open == std::string::npos || close == std::string::npos) break;
      texts.push_back(screen.substr(open + 1, close - open - 1));
    }
    return texts;
  }
  // Where the text stands among the chat's bubbles on screen, from the top; -1 where none shows it.
  static long placeOf(const std::vector<std::string>& bubbles, const std::string& text) {
    const auto found = std::find(bubbles.begin(), bubbles.end(), text);
    return found == bubbles.end() ? -1 : found - bubbles.begin();
  }
  // Says the text in the chat on screen with the keyboard's Send key.
  void say(const std::string& text) {
    run("type #inputBar.text " + text);
    run("return #inputBar.text");
    ASSERT_TRUE(waitForScreen("\"" + text + "\"\n")) << "a bubble of its own\n" << program->screen();
  }
  // The shop's room, from the business tab.
  void openTheRoom() {
    run("tap 商家");
    run("tap #business.chat");
    ASSERT_TRUE(waitForScreen("#chatRoom.option")) << program->screen();
  }
  // 李雷's chat from his card among the room's members, as the tour first opens it.
  void openLiLeisChatFromTheRoom() {
    openTheRoom();
    run("tap #chatRoom.option");
    run("tap 最近活跃成员");
    ASSERT_TRUE(waitForScreen("\"李雷\"")) << program->screen();
    run("tap 李雷");
    ASSERT_TRUE(waitForScreen("#friendInfo.send")) << program->screen();
    run("tap #friendInfo.send");
    ASSERT_TRUE(waitForScreen("#inputBar.text")) << program->screen();
  }
  // 李雷's row of the 私信 list.
  std::string liLeisRow() {
    run("tap 消息");
    run("tap 私信");
    EXPECT_TRUE(waitForScreen("\"李雷\"")) << program->screen();
    return rowWith(rowsOf(program->screen(), "PrivateMessageCell"), "\"李雷\"");
  }
  // The row dates its last message by the time alone, as a message of the phone's today: never by a day to come.
  static void expectDatedToday(const std::string& row) {
    static const std::regex kTime("\"[0-9]{2}:[0-9]{2}\"");
    EXPECT_TRUE(std::regex_search(row, kTime)) << row;
  }
  // The chat opened again from the 私信 list: its bubbles, top first.
  std::vector<std::string> liLeisChatOpenedAgain(const std::string& newest) {
    liLeisRow();
    run("tap 李雷");
    EXPECT_TRUE(waitForScreen("\"" + newest + "\"\n")) << program->screen();
    const auto bubbles = bubbleTexts(program->screen());
    run("back");
    return bubbles;
  }
  std::vector<std::string> theRoomOpenedAgain(const std::string& newest) {
    openTheRoom();
    EXPECT_TRUE(waitForScreen("\"" + newest + "\"\n")) << program->screen();
    const auto bubbles = bubbleTexts(program->screen());
    run("back");
    return bubbles;
  }
  // What the person said last is the chat's newest line, at its bottom, below what was said before.
  static void expectNewestLast(const std::vector<std::string>& bubbles, const std::string& before,
                               const std::string& newest) {
    ASSERT_FALSE(bubbles.empty());
    EXPECT_EQ(bubbles.back(), newest) << ::testing::PrintToString(bubbles);
    EXPECT_GE(placeOf(bubbles, before), 0) << ::testing::PrintToString(bubbles);
    EXPECT_LT(placeOf(bubbles, before), placeOf(bubbles, newest)) << ::testing::PrintToString(bubbles);
  }
  // The phone's clock as its status bar shows it.
  std::string statusBarTime() {
    platform::Process::Scope in(program->process());
    return ui::StatusBar::timeText();
  }

  // What the first launch on either clock reads of the demo world.
  void readTheWorld() {
    for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
    logInAsDemo();
    readTheWorldsDates();
  }

  // The demo world's dates as the logged-in account reads them, on the launch's day.
  void readTheWorldsDates() {
    // The notices: a day, two and three old, newest first; one pushed now goes on top.
    run("tap 消息");
    run("tap 通知");
    ASSERT_TRUE(waitForScreen("\"欢迎使用Velmo\"")) << program->screen();
    std::vector<std::string> rows = rowsOf(program->screen(), "NotificationCell");
    ASSERT_EQ(rows.size(), 3u) << program->screen();
    const char* titles[] = {"\"周末咖啡买一送一\"", "\"湘味小馆新品上市\"", "\"欢迎使用Velmo\""};
    const char* ages[] = {"\"1天前", "\"2天前", "\"3天前"};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(shows(rows[i], titles[i])) << rows[i];
      EXPECT_TRUE(shows(rows[i], ages[i])) << ages[i] << "\n" << rows[i];
    }
    run(R"(push {"ID":"9","LogoUrl":"","MessageTitle":"新店开业","aps":{"alert":"到店有礼"},"Coord":"22.5405,113.9432"})");
    ASSERT_TRUE(waitForScreen("\"新店开业\"")) << program->screen();
    rows = rowsOf(program->screen(), "NotificationCell");
    ASSERT_EQ(rows.size(), 4u) << program->screen();
    EXPECT_TRUE(shows(rows[0], "\"新店开业\"")) << "pushed now, above the older ones\n" << rows[0];
    EXPECT_TRUE(shows(rows[0], "\"刚刚")) << rows[0];

    // The vouchers: the current ones run on past today, the history's ran out before it, with the expired stamp.
    run("web /Store/Detail2?bid=1001");
    ASSERT_TRUE(waitForScreen("\"Velmo咖啡(科技园店)\"")) << program->screen();
    run("link 我的礼券");
    ASSERT_TRUE(waitForScreen("\"拿铁第二杯半价\"")) << program->screen();
    rows = rowsOf(program->screen(), "MyTicketCell");
    ASSERT_EQ(rows.size(), 2u) << program->screen();
    for (const auto& row : rows) {
      EXPECT_TRUE(shows(row, "\"有效期至" + phoneDay(15) + "\"")) << row;
      EXPECT_FALSE(shows(row, "[img_lq_ygq]")) << "not expired\n" << row;
    }
    run("tap 历史");
    ASSERT_TRUE(waitForScreen("\"剁椒鱼头立减20元\"")) << program->screen();
    rows = rowsOf(program->screen(), "MyTicketCell");
    ASSERT_EQ(rows.size(), 1u) << program->screen();
    EXPECT_TRUE(shows(rows[0], "\"有效期至" + phoneDay(-16) + "\"")) << rows[0];
    EXPECT_TRUE(shows(rows[0], "[img_lq_ygq]")) << "expired\n" << rows[0];
    // Back to the tab's first screen.
    run("back");

    // A room member's card: seen a while before, and as far as the members list says.
    run("tap 商家");
    run("tap #business.chat");
    ASSERT_TRUE(waitForScreen("#chatRoom.option")) << program->screen();
    run("tap #chatRoom.option");
    run("tap 最近活跃成员");
    ASSERT_TRUE(waitForScreen("\"李雷\"")) << program->screen();
    rows = rowsOf(program->screen(), "ActiveMemberCell");
    const std::string mia = rowWith(rows, "\"Mia\"");
    const std::string liLei = rowWith(rows, "\"李雷\"");
    EXPECT_TRUE(shows(mia, "\"0.1km\"")) << mia;
    EXPECT_TRUE(shows(liLei, "\"0.3km\"")) << liLei;
    run("tap Mia");
    ASSERT_TRUE(waitForScreen("\"详细资料\"")) << program->screen();
    std::string card = program->screen();
    EXPECT_TRUE(shows(card, "\"30分钟以内\"")) << "seen 22 minutes before the world was made\n" << card;
    EXPECT_TRUE(shows(card, "\"0.1km\"")) << card;
    run("back");
    run("tap 李雷");
    ASSERT_TRUE(waitForScreen("\"详细资料\"")) << program->screen();
    card = program->screen();
    EXPECT_TRUE(shows(card, "\"0.3km\"")) << card;
  }
};

TEST_F(ProgramDemoWorldDatesTest, TheWorldReadsTheSameOnTheManualClock) {
  startOn(options());
  readTheWorld();
}

TEST_F(ProgramDemoWorldDatesTest, TheWorldReadsTheSameOnTheRealClock) {
  auto o = options();
  o.fast = false;
  startOn(o);
  readTheWorld();
}

// One home on the real clock, then `--fast`, then the real clock again. The run on the manual clock goes on from the
// last moment the real clock's run left on the home, on its day: the 私信 list dates that run's chat by its time
// alone, the world reads as on a fresh home of the real clock, and what the person says is the newest line of the
// room and of 李雷's chat when each is opened again. That run went two hours on; the real clock's next run starts
// past them, so that what is said then is the newest line again and nothing is dated in the phone's future.
TEST_F(ProgramDemoWorldDatesTest, AHomeUsedOnBothClocksNeverRunsItsTimeBackwards) {
  auto real = options();
  real.fast = false;
  startOn(real);
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
  logInAsDemo(2);
  openTheRoom();
  say("真时钟在群里说的");
  run("back");
  openLiLeisChatFromTheRoom();
  say("真时钟说的");
  run("back");
  program.reset();

  {
    SCOPED_TRACE("on the manual clock, after the real clock");
    startOn(options());
    ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
    expectDatedToday(liLeisRow());
    readTheWorldsDates();
    run("tap #friendInfo.send");
    ASSERT_TRUE(waitForScreen("#inputBar.text")) << program->screen();
    say("手动时钟说的");
    run("back");
    openTheRoom();
    say("手动时钟在群里说的");
    run("back");
    expectNewestLast(theRoomOpenedAgain("手动时钟在群里说的"), "真时钟在群里说的", "手动时钟在群里说的");
    expectNewestLast(liLeisChatOpenedAgain("手动时钟说的"), "真时钟说的", "手动时钟说的");
    expectDatedToday(liLeisRow());
    // Two hours on, past the machine's own clock.
    run("wait 3600");
    run("wait 3600");
    run("tap 李雷");
    ASSERT_TRUE(waitForScreen("#inputBar.text")) << program->screen();
    say("两小时后说的");
    run("back");
  }
  const std::string saidLast = statusBarTime();
  program.reset();

  SCOPED_TRACE("on the real clock, after the manual clock went on past it");
  startOn(real);
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  EXPECT_GE(statusBarTime(), saidLast) << "the phone's clock goes on from the last run's";
  const std::string row = liLeisRow();
  expectDatedToday(row);
  EXPECT_TRUE(shows(row, "\"两小时后说的\"")) << row;
  run("tap 李雷");
  ASSERT_TRUE(waitForScreen("#inputBar.text")) << program->screen();
  say("真时钟又说的");
  run("back");
  expectNewestLast(liLeisChatOpenedAgain("真时钟又说的"), "两小时后说的", "真时钟又说的");
}

// Two runs on the manual clock on one home: the second goes on after the first's last moment, an hour on from the
// morning, rather than at 08:00 again, and what it says is the newest line of 李雷's chat.
TEST_F(ProgramDemoWorldDatesTest, ASecondFastRunOnAHomeGoesOnAfterTheFirst) {
  startOn(options());
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
  logInAsDemo();
  run("wait 3600");
  openLiLeisChatFromTheRoom();
  say("一小时后说的");
  run("back");
  const std::string saidLast = statusBarTime();
  program.reset();

  startOn(options());
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  EXPECT_GE(statusBarTime(), saidLast) << "the phone's clock goes on from the last run's";
  expectDatedToday(liLeisRow());
  run("tap 李雷");
  ASSERT_TRUE(waitForScreen("#inputBar.text")) << program->screen();
  say("第二次说的");
  run("back");
  expectNewestLast(liLeisChatOpenedAgain("第二次说的"), "一小时后说的", "第二次说的");
}

}  // namespace
