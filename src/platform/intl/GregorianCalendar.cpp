#include "platform/intl/GregorianCalendar.h"

#include <unicode/gregocal.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/intl/DeviceLocale.h"
#include "platform/intl/IcuSupport.h"

namespace platform::intl {
namespace {

std::unique_ptr<icu::GregorianCalendar> makeCalendar(const std::string& timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  // The root locale: the day boundaries do not depend on a region's first day of the week.
  auto calendar = std::make_unique<icu::GregorianCalendar>(icu_support::makeTimeZone(timeZone).release(),
                                                           icu::Locale::getRoot(), status);
  if (U_FAILURE(status)) return nullptr;
  return calendar;
}

// Dates beyond what a WallTime can hold stop at its ends.
WallTime clamped(UDate date) {
  if (std::optional<WallTime> time = icu_support::fromUDate(date)) return *time;
  return date < 0 ? WallTime::min() : WallTime::max();
}

// Moves the calendar to the first moment of its current day.
void toStartOfDay(icu::Calendar& calendar, UErrorCode& status) {
  calendar.set(UCAL_HOUR_OF_DAY, 0);
  calendar.set(UCAL_MINUTE, 0);
  calendar.set(UCAL_SECOND, 0);
  calendar.set(UCAL_MILLISECOND, 0);
  // When midnight does not exist (a zone that moves its clocks at 00:00), ICU's lenient resolution lands on
  // the first moment after the gap, which is the day's start.
  calendar.getTime(status);
}

}  // namespace

GregorianCalendar::GregorianCalendar() : timeZone_(DeviceLocale::currentTimeZoneIdentifier()) {}

GregorianCalendar::GregorianCalendar(std::string timeZoneIdentifier) : timeZone_(std::move(timeZoneIdentifier)) {}

WallTime GregorianCalendar::startOfDay(WallTime date) const { return startOfDayByAddingDays(0, date); }

WallTime GregorianCalendar::startOfDayByAddingDays(long days, WallTime date) const {
  std::unique_ptr<icu::GregorianCalendar> calendar = makeCalendar(timeZone_);
  if (!calendar) return date;
  UErrorCode status = U_ZERO_ERROR;
  calendar->setTime(icu_support::toUDate(date), status);
  // Far more days than a WallTime spans in either direction; keeps ICU's 32-bit field arithmetic in range.
  constexpr long kLimit = 1'000'000;
  calendar->add(UCAL_DATE, static_cast<int32_t>(std::clamp(days, -kLimit, kLimit)), status);
  toStartOfDay(*calendar, status);
  const UDate start = calendar->getTime(status);
  if (U_FAILURE(status)) return date;
  return clamped(start);
}

std::optional<WallTime> GregorianCalendar::date(int year, int month, int day) const {
  if (year < 1) return std::nullopt;
  std::unique_ptr<icu::GregorianCalendar> calendar = makeCalendar(timeZone_);
  if (!calendar) return std::nullopt;
  calendar->setLenient(false);
  calendar->clear();
  calendar->set(year, month - 1, day);
  UErrorCode status = U_ZERO_ERROR;
  UDate start = calendar->getTime(status);
  if (U_FAILURE(status)) {
    // Strict resolution also refuses a midnight that the zone skips; the day itself exists, so resolve it
    // leniently to the first moment after the gap.
    status = U_ZERO_ERROR;
    calendar->setLenient(true);
    calendar->clear();
    calendar->set(year, month - 1, day);
    const UDate lenient = calendar->getTime(status);
    if (U_FAILURE(status) || calendar->get(UCAL_YEAR, status) != year ||
        calendar->get(UCAL_MONTH, status) != month - 1 || calendar->get(UCAL_DATE, status) != day) {
      return std::nullopt;
    }
    start = lenient;
  }
  return icu_support::fromUDate(start);
}

}  // namespace platform::intl
