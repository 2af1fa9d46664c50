/*
 * Decides between a 12-hour and a 24-hour display by asking ICU's pattern generator for the
 * locale's best hour pattern and looking for the day-period field. Any ICU failure answers false,
 * which is the 24-hour clock.
 */
#include "platform/intl/HourCycle.h"

#include <unicode/dtptngen.h>

#include <memory>

#include "platform/intl/DeviceLocale.h"
#include "platform/intl/IcuSupport.h"

namespace platform::intl {

bool usesTwelveHourClock(std::string_view localeIdentifier) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icu_support::makeLocale(localeIdentifier), status));
  if (U_FAILURE(status) || !generator) return false;
  const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"j"), status);
  if (U_FAILURE(status)) return false;
  // A pattern such as "h a" gives true, while "HH" gives false.
  return pattern.indexOf(u'a') >= 0;
}

bool usesTwelveHourClock() { return usesTwelveHourClock(DeviceLocale::currentLocaleIdentifier()); }

}  // namespace platform::intl
