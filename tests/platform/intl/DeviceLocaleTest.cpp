/*
 * Tests DeviceLocale, the per-process locale and time zone setting. With no process, its static
 * accessors report ICU's defaults, and each new process starts from those defaults. setLocale
 * stores identifiers in ICU's underscore-and-keyword form. setTimeZone takes only zones ICU knows
 * and keeps the previous zone when it refuses one.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>
#include <string>

#include "platform/intl/DeviceLocale.h"
#include "support/TestProcess.h"

namespace {

using platform::intl::DeviceLocale;

// createDefault hands back a zone the caller owns, so the unique_ptr frees it. The ID is converted
// to UTF-8 for comparison with std::string.
std::string icuDefaultZone() {
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  icu::UnicodeString id;
  zone->getID(id);
  std::string text;
  id.toUTF8String(text);
  return text;
}

TEST(DeviceLocale, OutsideAProcessIcusDefaultsApply) {
  ASSERT_EQ(platform::Process::currentOrNull(), nullptr);
  EXPECT_EQ(DeviceLocale::currentLocaleIdentifier(), icu::Locale::getDefault().getName());
  EXPECT_EQ(DeviceLocale::currentTimeZoneIdentifier(), icuDefaultZone());
}

class DeviceLocaleTest : public velmo_test::ProcessTest {};

TEST_F(DeviceLocaleTest, StartsFromIcusDefaults) {
  EXPECT_EQ(DeviceLocale::current().localeIdentifier(), icu::Locale::getDefault().getName());
  EXPECT_EQ(DeviceLocale::current().timeZoneIdentifier(), icuDefaultZone());
}

TEST_F(DeviceLocaleTest, LocalesAreKeptInIcusForm) {
  // BCP 47 hyphens become underscores, and the -u-hc- extension becomes the @hours keyword.
  const struct {
    const char* given;
    const char* kept;
  } cases[] = {
      {"zh_CN", "zh_CN"},
      {"zh-CN", "zh_CN"},
      {"en-US-u-hc-h23", "en_US@hours=h23"},
      {"en_US@hours=h12", "en_US@hours=h12"},
  };
  for (const auto& c : cases) {
    // The instance accessor and the static accessor both report the stored form.
    EXPECT_TRUE(DeviceLocale::current().setLocale(c.given)) << c.given;
    EXPECT_EQ(DeviceLocale::current().localeIdentifier(), c.kept);
    EXPECT_EQ(DeviceLocale::currentLocaleIdentifier(), c.kept);
  }
}

TEST_F(DeviceLocaleTest, OnlyKnownZonesAreTaken) {
  DeviceLocale& device = DeviceLocale::current();
  EXPECT_TRUE(device.setTimeZone("Asia/Shanghai"));
  EXPECT_EQ(DeviceLocale::currentTimeZoneIdentifier(), "Asia/Shanghai");
  // An offset written in GMT form is kept exactly as given.
  EXPECT_TRUE(device.setTimeZone("GMT+08:00"));
  EXPECT_EQ(device.timeZoneIdentifier(), "GMT+08:00");
  // An unknown or empty name, or ill-formed bytes, returns false and leaves the zone at GMT+08:00.
  for (const char* unknown : {"Mars/Olympus_Mons", "", "Etc/Unknown", "\xff\xfe"}) {
    EXPECT_FALSE(device.setTimeZone(unknown)) << unknown;
    EXPECT_EQ(device.timeZoneIdentifier(), "GMT+08:00");
  }
}

TEST(DeviceLocale, EachProcessStartsAfresh) {
  {
    // first's settings end with it at the closing brace, so second sees ICU's defaults again.
    velmo_test::TestProcess first;
    ASSERT_TRUE(DeviceLocale::current().setLocale("zh_CN"));
    ASSERT_TRUE(DeviceLocale::current().setTimeZone("Asia/Shanghai"));
  }
  velmo_test::TestProcess second;
  EXPECT_EQ(DeviceLocale::current().localeIdentifier(), icu::Locale::getDefault().getName());
  EXPECT_EQ(DeviceLocale::current().timeZoneIdentifier(), icuDefaultZone());
}

}  // namespace
