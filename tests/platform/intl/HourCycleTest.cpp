/*
 * Tests usesTwelveHourClock, which answers from a locale's preferred hour pattern. An hours
 * keyword or a -u-hc- extension overrides that pattern, and an identifier it cannot read gives
 * false. With no argument, it uses the device's locale.
 */
#include <gtest/gtest.h>

#include "platform/intl/DeviceLocale.h"
#include "platform/intl/HourCycle.h"
#include "support/TestProcess.h"

namespace {

using platform::intl::usesTwelveHourClock;

TEST(HourCycle, FollowsTheLocalesPreferredHourPattern) {
  const struct {
    const char* locale;
    bool twelveHour;
  } cases[] = {
      {"en_US", true},
      {"zh_TW", true},
      {"ko_KR", true},
      {"zh_CN", false},
      {"en_GB", false},
      {"de_DE", false},
      {"ja_JP", false},
      {"en_US@hours=h23", false},
      {"zh-CN-u-hc-h12", true},
      {"de_DE@hours=h12", true},
      {"\xff\xfe garbage", false},
  };
  for (const auto& c : cases) EXPECT_EQ(usesTwelveHourClock(c.locale), c.twelveHour) << c.locale;
}

TEST(HourCycle, TheDevicesClockComesFromItsLocale) {
  velmo_test::TestProcess app;
  auto& device = platform::intl::DeviceLocale::current();
  ASSERT_TRUE(device.setLocale("zh_CN"));
  EXPECT_FALSE(usesTwelveHourClock());
  // Changing the device's locale changes the answer on the very next call.
  ASSERT_TRUE(device.setLocale("zh_CN@hours=h12"));
  EXPECT_TRUE(usesTwelveHourClock());
}

}  // namespace
