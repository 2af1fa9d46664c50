// A point earned by reading a notice to its end, as the points history lists it: on top, dated the moment it was
// earned as the phone's clock showed it (the calendar the app runs on, in the device's zone), and worth what the
// page's button said; in this run and in the next one, a day later; and below it the demo account's check-ins, on
// the days before.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ProgramFixture.h"
#include "app/HomeClock.h"
#include "app/Program.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/json/Json.h"
#include "platform/json/JsonParse.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Process.h"
#include "platform/ui/StatusBar.h"

namespace {

// The first launch, through the guide, makes the pushed notices' tables.
class ProgramPointsEarnedTest : public velmo_test::ProgramFixture {
 protected:
  // The notice read to its end: the button said "墨币+1" and the award came.
  void readTheNotice() {
    run("tap 消息");
    run("tap 通知");
    ASSERT_TRUE(waitForScreen("周末咖啡买一送一")) << program->screen();
    const std::string printed = run("tap 周末咖啡买一送一");
    ASSERT_TRUE(shows(printed, "links: [阅读领墨币]")) << printed;
    run("link 阅读领墨币");
    ASSERT_TRUE(waitForScreen("\"墨币+1\"")) << program->screen();
    ASSERT_TRUE(waitForScreen("[ic_actionbar_share_normal.png]")) << program->screen();
    run("back");
  }
  // The day `days` after the one the phone's calendar says it is, in the device's zone.
  std::string today(int days = 0) {
    platform::Process::Scope in(program->process());
    const platform::intl::DateFormatter day("yyyy-MM-dd", "en_US_POSIX",
                                            platform::intl::DeviceLocale::current().timeZoneIdentifier());
    const auto noon = day.dateFromString(day.stringFromDate(platform::currentWallTime()));
    return day.stringFromDate(noon.value_or(platform::WallTime()) + std::chrono::hours(12 + 24 * days));
  }
  // The history's rows, newest first, as the screen prints them.
  std::vector<std::string> records() {
    run("tap 我的");
    run("tap #me.pointsButton");
    EXPECT_TRUE(waitForScreen("\"每日签到送墨币\"")) << program->screen();
    const std::string screen = program->screen();
    run("back");
    std::vector<std::string> rows;
    for (size_t at = screen.find("IntegraDetailCell"); at != std::string::npos;) {
      const size_t next = screen.find("IntegraDetailCell", at + 1);
      rows.push_back(screen.substr(at, next - at));
      at = next;
    }
    return rows;
  }
  std::string newestRecord() {
    const auto rows = records();
    return rows.empty() ? std::string() : rows.front();
  }
  // The moment a row is dated, as it shows it.
  static std::string dated(const std::string& row) {
    static const std::regex kMoment("\"([0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2})\"");
    std::smatch found;
    return std::regex_search(row, found, kMoment) ? found[1].str() : std::string();
  }
  // The default device set to the time zone, in a file of the home.
  std::filesystem::path deviceInZone(const std::string& zone) {
    return changedDevice("zoned-device.json", [&](platform::Json& device) { device["timeZone"] = zone; });
  }
  // Sets the phone's calendar to the moment `local` reads in `zone`.
  void setClockTo(const std::string& local, const std::string& zone) {
    platform::Process::Scope in(program->process());
    auto* clock = dynamic_cast<platform::ManualClock*>(&program->process().clock());
    ASSERT_NE(clock, nullptr);
    const auto moment = platform::intl::DateFormatter("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", zone).dateFromString(local);
    ASSERT_TRUE(moment.has_value()) << local;
    clock->setWallTime(*moment);
  }
};

TEST_F(ProgramPointsEarnedTest, APointReadForIsOnTopDatedWhenItWasEarnedAndWorthOne) {
  start();
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
  logInAsDemo();
  readTheNotice();
  std::string newest = newestRecord();
  EXPECT_TRUE(shows(newest, "\"" + today() + " ")) << "dated today, " << today() << "\n" << newest;
  EXPECT_TRUE(shows(newest, "\"查看未读消息送墨币\"")) << newest;
  EXPECT_TRUE(shows(newest, "\"1\"")) << "worth the one the button said\n" << newest;
  EXPECT_TRUE(shows(newest, "\"61\"")) << "on the demo account's 60 of its check-ins\n" << newest;

  const std::string shop = run("open IntegralViewController");
  EXPECT_TRUE(waitForScreen("\"当前墨币：61\"")) << shop << program->screen();
  run("back");
  const std::vector<std::string> earned = records();

  // The next run on the same home, on the next day of the calendar: the point earned stands, on top of the same
  // check-ins, and one read for then is dated that day.
  program.reset();
  start();
  const std::string firstDay = today();
  {
    platform::Process::Scope in(program->process());
    auto* clock = dynamic_cast<platform::ManualClock*>(&program->process().clock());
    ASSERT_NE(clock, nullptr);
    clock->setWallTime(platform::currentWallTime() + std::chrono::hours(24));
  }
  ASSERT_NE(today(), firstDay);
  ASSERT_TRUE(waitForScreen("登录成功")) << program->screen();
  run("wait 2");
  const std::string own = run("tap 我的");
  EXPECT_TRUE(shows(own, "\"61\" #me.points")) << own;
  run("open IntegralViewController");
  EXPECT_TRUE(waitForScreen("\"当前墨币：61\"")) << program->screen();
  run("back");
  EXPECT_EQ(records(), earned) << "the point and the check-ins as the first run showed them";
  readTheNotice();
  newest = newestRecord();
  EXPECT_TRUE(shows(newest, "\"" + today() + " ")) << "dated the day it was earned, " << today() << "\n" << newest;
  EXPECT_TRUE(shows(newest, "\"1\"")) << newest;
  EXPECT_TRUE(shows(newest, "\"62\"")) << newest;
}

// On the manual clock's first day the history reads newest first: the point earned today on top, then the demo
// account's dozen check-ins, each a morning of the twelve days before, the latest first.
TEST_F(ProgramPointsEarnedTest, TheHistoryReadsNewestFirstWithTheCheckInsOnTheDaysBeforeToday) {
  start();
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
  logInAsDemo();
  readTheNotice();
  const auto rows = records();
  ASSERT_GE(rows.size(), 8u) << "the rows in view";
  EXPECT_TRUE(dated(rows[0]).starts_with(today() + " ")) << rows[0];
  for (size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    EXPECT_TRUE(shows(rows[i], "\"每日签到送墨币\""));
    EXPECT_EQ(dated(rows[i]), today(-static_cast<int>(i)) + " 09:00:00") << "the check-in of " << i << " days before";
    EXPECT_LT(dated(rows[i]), dated(rows[i - 1])) << "below a newer one";
  }
}

// A points file the server cannot read whole (a total that is no whole number) is set aside whole, as the home's
// other kept files are, with a line in the app's log: the demo account starts from its check-ins, and a point read
// for then is kept beside the file set aside.
TEST_F(ProgramPointsEarnedTest, APointsFileTheServerCannotReadIsSetAsideWholeAndTheCheckInsStartAgain) {
  const std::string damaged =
      R"({"accounts":{"13800000000":{"total":60.5,"records":[]}},"through":0})";
  std::filesystem::create_directories(home / "DevServer");
  std::filesystem::permissions(home, std::filesystem::perms::owner_all);
  std::filesystem::permissions(home / "DevServer", std::filesystem::perms::owner_all);
  std::ofstream(home / "DevServer" / "points.json") << damaged;
  start();
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
  logInAsDemo();
  const std::string own = run("tap 我的");
  EXPECT_TRUE(shows(own, "\"60\" #me.points")) << own;
  readTheNotice();
  EXPECT_TRUE(shows(newestRecord(), "\"61\"")) << newestRecord();
  std::ifstream aside(home / "DevServer" / "points.json.damaged");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), damaged) << "set aside whole";
  std::ifstream log(home / "Library" / "Logs" / "console.log");
  const std::string logged(std::istreambuf_iterator<char>(log), {});
  EXPECT_TRUE(shows(logged, "points.json holds what its writer never writes; kept as points.json.damaged")) << logged;
}

// On a phone whose zone is far from China's, late in its evening (when China's calendar is on the next day already),
// the point read for is dated as the phone's status bar shows the time, not the next day.
TEST_F(ProgramPointsEarnedTest, APointIsDatedAsThePhonesClockShowsItInTheDevicesZone) {
  auto o = options();
  o.deviceFile = deviceInZone("America/Los_Angeles");
  start(o);
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
  setClockTo("2026-12-15 23:01:09", "America/Los_Angeles");
  logInAsDemo();
  readTheNotice();
  std::string statusBar;
  {
    platform::Process::Scope in(program->process());
    statusBar = ui::StatusBar::timeText();
  }
  ASSERT_EQ(statusBar, "23:01") << "the phone's clock";
  const auto rows = records();
  ASSERT_FALSE(rows.empty());
  EXPECT_TRUE(dated(rows[0]).starts_with("2026-12-15 23:01:")) << rows[0];
  EXPECT_TRUE(shows(rows[0], "\"查看未读消息送墨币\"")) << rows[0];
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_LT(dated(rows[i]), dated(rows[i - 1])) << rows[i];
}

// On a phone in Pago Pago the manual clock's first morning (08:00 in London) is still the evening before: the world
// is made on the phone's day, so its check-ins fall on the twelve mornings before that day, and the point read for
// is dated as the phone's status bar shows the time, never by China's calendar or the host's.
TEST_F(ProgramPointsEarnedTest, TheCheckInsAndAPointAreDatedByThePhonesClockInItsZone) {
  auto o = options();
  o.deviceFile = deviceInZone("Pacific/Pago_Pago");
  start(o);
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
  ASSERT_EQ(today(), "2026-01-14") << "the phone's day";
  logInAsDemo();
  readTheNotice();
  std::string statusBar;
  {
    platform::Process::Scope in(program->process());
    statusBar = ui::StatusBar::timeText();
  }
  const auto rows = records();
  ASSERT_GE(rows.size(), 8u) << "the rows in view";
  EXPECT_TRUE(dated(rows[0]).starts_with("2026-01-14 " + statusBar + ":")) << statusBar << "\n" << rows[0];
  for (size_t i = 1; i < rows.size(); ++i) {
    EXPECT_EQ(dated(rows[i]), today(-static_cast<int>(i)) + " 09:00:00") << "the check-in of " << i << " days before";
  }
}

// In New York summer time ends on 1 November 2026, a day of 25 hours. A world made late that evening (the home's clock
// had seen 23:29:59 there) has its check-ins on the mornings of the twelve days before it, from 31 October back,
// however many hours those days had: counted back in steps of 24 hours, the latest would fall on 1 November itself.
TEST_F(ProgramPointsEarnedTest, TheCheckInsCountDaysBackAcrossTheDayOfTwentyFiveHours) {
  const auto lastSeen = platform::intl::DateFormatter("yyyy-MM-dd HH:mm:ss", "en_US_POSIX", "America/New_York")
                            .dateFromString("2026-11-01 23:29:59");
  ASSERT_TRUE(lastSeen.has_value());
  {
    velmo_app::HomeClock clock;
    clock.open(home);
    clock.keep(*lastSeen);
  }
  auto o = options();
  o.deviceFile = deviceInZone("America/New_York");
  start(o);
  for (const char* command : {"swipe left", "swipe left", "tap #guide.start"}) run(command);
  ASSERT_EQ(today(), "2026-11-01") << "the phone's day";
  logInAsDemo();
  const auto rows = records();
  ASSERT_GE(rows.size(), 8u) << "the rows in view";
  for (size_t i = 0; i < rows.size(); ++i) {
    char day[32];
    std::snprintf(day, sizeof day, "2026-10-%02d 09:00:00", static_cast<int>(31 - i));
    EXPECT_EQ(dated(rows[i]), day) << "the check-in of " << i + 1 << " days before\n" << rows[i];
  }
}

}  // namespace
