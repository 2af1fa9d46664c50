/*
 * Checks that date_formatter_utils builds formatters from the device's locale and time zone, which
 * SetUp fixes to zh_CN and Asia/Shanghai, and that each maker call returns an independent
 * formatter. It also checks that the formatters formattedDate keeps follow later changes to the
 * device's zone and locale. They must give the same result on another thread entered into the same
 * Process, and they must use the other Process's own settings when that Process is entered.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Utils/DateFormatterUtils.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/runtime/Process.h"
#include "support/TestProcess.h"

namespace {

using namespace std::chrono;
using platform::WallTime;

class DateFormatterUtilsTest : public velmo_test::ProcessTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setLocale("zh_CN"));
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("Asia/Shanghai"));
  }
};

TEST_F(DateFormatterUtilsTest, MakersUseTheDevicesLocaleAndZone) {
  // 16:30 UTC on 31 December is 00:30 on 1 January in Shanghai (UTC+8).
  const WallTime moment = WallTime(sys_days(2024y / 12 / 31) + 16h + 30min);
  const auto plain = date_formatter_utils::dateFormatter();
  // The plain formatter has an empty format, so it writes an empty text.
  EXPECT_EQ(plain.dateFormat(), "");
  EXPECT_EQ(plain.localeIdentifier(), "zh_CN");
  EXPECT_EQ(plain.timeZoneIdentifier(), "Asia/Shanghai");
  EXPECT_EQ(plain.stringFromDate(moment), "");
  EXPECT_EQ(date_formatter_utils::dateFormatterWithFormat("yyyy/MM/dd HH").stringFromDate(moment), "2025/01/01 00");
  EXPECT_EQ(date_formatter_utils::defaultDateFormatter().stringFromDate(moment), "2025-01-01 00:30:00");
  EXPECT_EQ(date_formatter_utils::defaultDateFormatter().dateFromString("2025-01-01 00:30:00"), moment);
}

TEST_F(DateFormatterUtilsTest, EveryCallMakesANewFormatter) {
  auto first = date_formatter_utils::defaultDateFormatter();
  // Changing this copy must not reach the next formatter the maker returns.
  first.setDateFormat("HH");
  first.setTimeZone("UTC");
  const auto second = date_formatter_utils::defaultDateFormatter();
  EXPECT_EQ(second.dateFormat(), "yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(second.timeZoneIdentifier(), "Asia/Shanghai");
}

// The formatters formattedDate keeps must write what a new one would: after the device's zone or locale
// changes, on another thread, and in another Process on the same thread.
TEST_F(DateFormatterUtilsTest, KeptFormattersWriteWhatANewOneWould) {
  const WallTime moment = WallTime(sys_days(2024y / 12 / 31) + 16h + 30min);
  const auto fresh = [&](const char* pattern) {
    return date_formatter_utils::dateFormatterWithFormat(pattern).stringFromDate(moment);
  };
  const auto kept = [&](const char* pattern) { return date_formatter_utils::formattedDate(pattern, moment); };
  EXPECT_EQ(kept("yyyy-MM-dd HH:mm:ss"), "2025-01-01 00:30:00");
  EXPECT_EQ(kept("yyyy/MM/dd HH"), "2025/01/01 00");
  EXPECT_EQ(kept("MMM"), fresh("MMM"));

  ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("UTC"));
  // The same moment in UTC is 16:30 on 31 December.
  EXPECT_EQ(kept("yyyy-MM-dd HH:mm:ss"), "2024-12-31 16:30:00");
  ASSERT_TRUE(platform::intl::DeviceLocale::current().setLocale("en_US"));
  EXPECT_EQ(kept("MMM"), "Dec");
  EXPECT_EQ(kept("MMM"), fresh("MMM"));

  std::string elsewhere;
  std::thread([&] {
    // The scope enters the app's process on the new thread, so it sees that process's en_US and
    // UTC settings.
    const platform::Process::Scope scope(app.process());
    elsewhere = kept("yyyy-MM-dd HH:mm:ss MMM");
  }).join();
  EXPECT_EQ(elsewhere, "2024-12-31 16:30:00 Dec");

  {
    velmo_test::TestProcess other;
    // The other process has its own device settings. Tokyo (UTC+9) puts the moment at 01:30 on 1
    // January.
    const auto entered = other.enter();
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setLocale("zh_CN"));
    ASSERT_TRUE(platform::intl::DeviceLocale::current().setTimeZone("Asia/Tokyo"));
    EXPECT_EQ(kept("yyyy-MM-dd HH:mm:ss"), "2025-01-01 01:30:00");
    EXPECT_EQ(kept("MMM"), fresh("MMM"));
  }
  // Back in the app's process, its UTC and en_US settings apply again.
  EXPECT_EQ(kept("yyyy-MM-dd HH:mm:ss MMM"), "2024-12-31 16:30:00 Dec");
}

}  // namespace
