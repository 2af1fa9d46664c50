// A point earned by reading a notice to its end, as the points history lists it: on top, dated the moment it was
// earned by the calendar the app runs on, and worth what the page's button said; in this run and in the next one,
// a day later.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ProgramFixture.h"
#include "app/Program.h"
#include "platform/intl/DateFormatter.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/Process.h"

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
  // The day the app's calendar says it is, as the world's times are written (China's).
  std::string today() {
    platform::Process::Scope in(program->process());
    const platform::intl::DateFormatter day("yyyy-MM-dd", "en_US_POSIX", "Asia/Shanghai");
    return day.stringFromDate(platform::currentWallTime());
  }
  // The history's first row, as the screen prints it.
  std::string newestRecord() {
    run("tap 我的");
    run("tap #me.pointsButton");
    EXPECT_TRUE(waitForScreen("\"每日签到送墨币\"")) << program->screen();
    const std::string screen = program->screen();
    const size_t first = screen.find("IntegraDetailCell");
    const size_t second = first == std::string::npos ? first : screen.find("IntegraDetailCell", first + 1);
    run("back");
    return first == std::string::npos ? std::string() : screen.substr(first, second - first);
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

  // The next run, on the next day of the calendar: the point read for then is dated that day.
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
  readTheNotice();
  newest = newestRecord();
  EXPECT_TRUE(shows(newest, "\"" + today() + " ")) << "dated the day it was earned, " << today() << "\n" << newest;
  EXPECT_TRUE(shows(newest, "\"1\"")) << newest;
}

}  // namespace
