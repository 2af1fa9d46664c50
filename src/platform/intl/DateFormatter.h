// Dates to texts and back with Unicode date patterns ("yyyy-MM-dd HH:mm:ss"), over ICU.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Clock.h"

namespace platform::intl {

// The platform's fixed styles of dates and times; None leaves that part out.
enum class DateFormatterStyle { None, Short, Medium, Long, Full };

// A pattern in a locale (which also brings its calendar and digits) and a time zone. Configure it on one
// thread; once configured, formatting and reading may be done from any thread.
class DateFormatter {
 public:
  // No pattern (formats to the empty text, reads nothing), the device's current locale and time zone.
  DateFormatter();
  // The pattern in the device's current locale and time zone.
  explicit DateFormatter(std::string pattern);
  DateFormatter(std::string pattern, std::string localeIdentifier, std::string timeZoneIdentifier);
  ~DateFormatter();
  DateFormatter(const DateFormatter& other);
  DateFormatter& operator=(const DateFormatter& other);
  DateFormatter(DateFormatter&& other) noexcept;
  DateFormatter& operator=(DateFormatter&& other) noexcept;

  // The date in the device's current locale and time zone, in the locale's own form of the given styles
  // (a medium date without time: "2026年12月13日" in Chinese, "Dec 13, 2026" in English). Any thread.
  static std::string localizedStringFromDate(WallTime date, DateFormatterStyle dateStyle, DateFormatterStyle timeStyle);

  const std::string& dateFormat() const { return pattern_; }
  const std::string& localeIdentifier() const { return locale_; }
  const std::string& timeZoneIdentifier() const { return timeZone_; }

  void setDateFormat(std::string pattern);
  void setLocale(std::string identifier);
  // A zone ICU does not know keeps GMT.
  void setTimeZone(std::string identifier);

  // The date in the pattern. Fractional seconds ("S" to "SSSSSS") are written to the microsecond, cut rather
  // than rounded, so that texts written within one second keep their order. The empty text when there is no
  // pattern or ICU refuses it.
  std::string stringFromDate(WallTime date) const;

  // The date that the whole text gives in the pattern, read strictly (no impossible days such as 30 February,
  // nothing left over); none otherwise. As on the platform, any white space stands for a space of the pattern
  // and digits of any script count. Fractional seconds are read to the millisecond.
  std::optional<WallTime> dateFromString(std::string_view text) const;

 private:
  struct Engine;
  // Precondition: mutex_ held.
  Engine& engineLocked() const;

  std::string pattern_;
  std::string locale_;
  std::string timeZone_;
  // ICU's formatter changes its own calendar while it works, so every use of it is serialised.
  mutable std::mutex mutex_;
  // Built on first use and dropped by every setter.
  mutable std::unique_ptr<Engine> engine_;
};

}  // namespace platform::intl
