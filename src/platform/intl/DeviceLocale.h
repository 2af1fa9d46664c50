// The locale and time zone the device is set to: what formatters use unless told otherwise.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace platform {
class Process;
}

namespace platform::intl {

// One per Process. It starts from ICU's defaults (the host's environment); tests and the program's device
// profile set it. Any thread.
class DeviceLocale {
 public:
  // The running Process's settings.
  static DeviceLocale& current();

  // The running Process's settings, or ICU's defaults when no Process runs, so that formatters also work in
  // code that runs outside one.
  static std::string currentLocaleIdentifier();
  static std::string currentTimeZoneIdentifier();

  std::string localeIdentifier() const;
  std::string timeZoneIdentifier() const;

  // An identifier in ICU's form ("zh_CN", "en_US@hours=h23") or a language tag ("zh-CN"); it is kept in ICU's
  // canonical form. False, leaving the setting as it was, for a text ICU cannot read as a locale.
  bool setLocale(std::string_view identifier);
  // An Olson identifier ("Asia/Shanghai") or a GMT offset ("GMT+08:00"). False, leaving the setting as it
  // was, for a zone ICU does not know.
  bool setTimeZone(std::string_view identifier);

 private:
  friend class platform::Process;
  DeviceLocale();

  mutable std::mutex mutex_;
  std::string locale_;
  std::string timeZone_;
};

}  // namespace platform::intl
