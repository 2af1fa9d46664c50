// The demo world's dates as a person reads them in `velmo`, on the manual clock of `--fast` (January 2026) and on the
// real clock, whatever its day: each is a fixed span from the moment the world was first made, so the pushed notices
// are a day, two and three old with a notice pushed now above them, the current vouchers run on past today and the
// history's ran out before it, and a room member's card says when the member was last seen, a while ago and never in
// the future. The room's members list tells each member's distance as the member's card does.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "app/Program.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Process.h"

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

  // What the first launch on either clock reads of the demo world.
  void readTheWorld() {
    for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
    logInAsDemo();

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

}  // namespace
