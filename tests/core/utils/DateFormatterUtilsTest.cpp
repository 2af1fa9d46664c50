#include <gtest/gtest.h>

#include <chrono>

#include "Utils/DateFormatterUtils.h"
#include "platform/intl/DeviceLocale.h"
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
  const WallTime moment = WallTime(sys_days(2024y / 12 / 31) + 16h + 30min);
  const auto plain = date_formatter_utils::dateFormatter();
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
  first.setDateFormat("HH");
  first.setTimeZone("UTC");
  const auto second = date_formatter_utils::defaultDateFormatter();
  EXPECT_EQ(second.dateFormat(), "yyyy-MM-dd HH:mm:ss");
  EXPECT_EQ(second.timeZoneIdentifier(), "Asia/Shanghai");
}

}  // namespace
