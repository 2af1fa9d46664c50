/*
 * Formats dates to text and reads them back with a pattern, locale and time zone. Each call takes
 * the mutex, and engineLocked builds the Engine on first use. For Latin-digit Gregorian locales
 * that Engine compiles a numeric pattern, and ICU's SimpleDateFormat is built only when that path
 * does not answer. Setters and copy assignment drop the Engine so the next call rebuilds it. ICU's
 * output is rewritten to carry microseconds, and numeric reading defers to ICU near changes of
 * offset.
 */
#include "platform/intl/DateFormatter.h"

#include <unicode/basictz.h>
#include <unicode/datefmt.h>
#include <unicode/fpositer.h>
#include <unicode/smpdtfmt.h>
#include <unicode/tztrans.h>
#include <unicode/uchar.h>

#include <chrono>
#include <cstdint>
#include <utility>

#include "platform/intl/DeviceLocale.h"
#include "platform/intl/IcuSupport.h"
#include "platform/intl/NumericDatePattern.h"

namespace platform::intl {

struct DateFormatter::Engine {
  // A pattern of numbers only in a locale of Latin digits is written and read here, in its zone, without ICU's
  // formatter.
  std::optional<numeric_date::Pattern> numeric;
  std::unique_ptr<icu::TimeZone> zone;

  // ICU's formatter, built on first need: for reading, and for writing everything else. Null when there is no
  // pattern or ICU refused it.
  icu::SimpleDateFormat* formatter(const std::string& pattern, const std::string& locale, const std::string& zoneId);

 private:
  // Remembers that building was tried, so a refused pattern is not retried on every call; only a
  // new Engine tries again.
  bool formatBuilt_ = false;
  std::unique_ptr<icu::SimpleDateFormat> format_;
};

icu::SimpleDateFormat* DateFormatter::Engine::formatter(const std::string& pattern, const std::string& locale,
                                                        const std::string& zoneId) {
  // Arguments of later calls are ignored; the setters replace the whole Engine, so the first
  // call's values are the current ones.
  if (formatBuilt_) return format_.get();
  formatBuilt_ = true;
  if (pattern.empty() || !icu_support::fitsIcuLength(pattern.size())) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  auto format =
      std::make_unique<icu::SimpleDateFormat>(icu_support::unicode(pattern), icu_support::makeLocale(locale), status);
  if (U_FAILURE(status)) return nullptr;
  format->adoptTimeZone(icu_support::makeTimeZone(zoneId).release());
  // Strict reading: no rolled-over days or hours, no partial literals.
  format->setLenient(false);
  format_ = std::move(format);
  return format_.get();
}

namespace {

// The microseconds within the second, counted from the second's start also before 1970.
int64_t microsecondsIntoSecond(WallTime date) {
  const auto micros = std::chrono::floor<std::chrono::microseconds>(date.time_since_epoch()).count();
  // C++ % keeps the sign of the dividend, so adding a million makes the result positive: one
  // microsecond before 1970 gives -1, then 999'999.
  return ((micros % 1'000'000) + 1'000'000) % 1'000'000;
}

// ICU writes fractional seconds from milliseconds and pads the rest with zeros; message ids need the
// microseconds, so each digit of those fields is rewritten in the same digits (Latin, Arabic-Indic, ...) as ICU
// chose. Non-decimal digit systems are left as ICU wrote them.
void writeMicroseconds(icu::UnicodeString& text, icu::FieldPositionIterator& fields, int64_t micros) {
  icu::FieldPosition field;
  while (fields.next(field)) {
    if (field.getField() != UDAT_FRACTIONAL_SECOND_FIELD) continue;
    // The first fractional digit stands for 100'000 µs: with micros 123'456 and ICU's "1230" for
    // SSSS, the digits become 1, 2, 3, 4. Past the sixth digit the scale is zero and 0 is written.
    int64_t scale = 100'000;
    for (int32_t i = field.getBeginIndex(); i < field.getEndIndex();) {
      const UChar32 character = text.char32At(i);
      const int32_t width = U16_LENGTH(character);
      const int32_t value = u_charDigitValue(character);
      if (value >= 0) {
        const int32_t digit = scale > 0 ? static_cast<int32_t>((micros / scale) % 10) : 0;
        // Subtracting the old value gives the script's zero, so the new digit stays in ICU's
        // script: Arabic-Indic three with digit 5 becomes Arabic-Indic five.
        text.replace(i, width, static_cast<UChar32>(character - value + digit));
      }
      scale /= 10;
      i += width;
    }
  }
}

// The moment of a local wall time in the zone, when the zone's offset is the same for two days around it: then
// the wall time happens exactly once, as ICU's calendar would find. Near a change of offset (a clock that goes
// forward or back) ICU's own rules decide.
std::optional<WallTime> momentOfSteadyLocalTime(const icu::TimeZone& zone, int64_t localMillis) {
  // Zones that are not a BasicTimeZone cannot list their transitions, so they are left to ICU.
  const auto* basic = dynamic_cast<const icu::BasicTimeZone*>(&zone);
  if (!basic) return std::nullopt;
  int32_t raw = 0;
  int32_t daylight = 0;
  UErrorCode status = U_ZERO_ERROR;
  // With local false, the local time is read as if it were UTC to pick an offset; in a steady
  // +08:00 zone, local noon gives 28'800'000 ms and a moment of 04:00 UTC.
  zone.getOffset(static_cast<UDate>(localMillis), false, raw, daylight, status);
  if (U_FAILURE(status)) return std::nullopt;
  const int64_t moment = localMillis - raw - daylight;
  constexpr int64_t kTwoDays = 2 * 86'400'000;
  icu::TimeZoneTransition change;
  // A transition within two days on either side means the offset may be wrong, so the caller falls
  // back to ICU.
  if (basic->getNextTransition(static_cast<UDate>(moment - kTwoDays), false, change) &&
      change.getTime() <= static_cast<UDate>(moment + kTwoDays)) {
    return std::nullopt;
  }
  return icu_support::fromUDate(static_cast<UDate>(moment));
}

}  // namespace

DateFormatter::DateFormatter()
    : locale_(DeviceLocale::currentLocaleIdentifier()), timeZone_(DeviceLocale::currentTimeZoneIdentifier()) {}

DateFormatter::DateFormatter(std::string pattern)
    : pattern_(std::move(pattern)),
      locale_(DeviceLocale::currentLocaleIdentifier()),
      timeZone_(DeviceLocale::currentTimeZoneIdentifier()) {}

DateFormatter::DateFormatter(std::string pattern, std::string localeIdentifier, std::string timeZoneIdentifier)
    : pattern_(std::move(pattern)), locale_(std::move(localeIdentifier)), timeZone_(std::move(timeZoneIdentifier)) {}

DateFormatter::~DateFormatter() = default;

// The Engine and the mutex are not copied; the copy builds its own Engine on first use.
DateFormatter::DateFormatter(const DateFormatter& other)
    : pattern_(other.pattern_), locale_(other.locale_), timeZone_(other.timeZone_) {}

DateFormatter& DateFormatter::operator=(const DateFormatter& other) {
  if (this != &other) {
    pattern_ = other.pattern_;
    locale_ = other.locale_;
    timeZone_ = other.timeZone_;
    // Dropping the Engine makes the next call rebuild it from the copied settings.
    engine_.reset();
  }
  return *this;
}

// The Engine moves along with the settings it was built from; the moved-from formatter is left
// without one and builds anew.
DateFormatter::DateFormatter(DateFormatter&& other) noexcept
    : pattern_(std::move(other.pattern_)),
      locale_(std::move(other.locale_)),
      timeZone_(std::move(other.timeZone_)),
      engine_(std::move(other.engine_)) {}

DateFormatter& DateFormatter::operator=(DateFormatter&& other) noexcept {
  if (this != &other) {
    pattern_ = std::move(other.pattern_);
    locale_ = std::move(other.locale_);
    timeZone_ = std::move(other.timeZone_);
    engine_ = std::move(other.engine_);
  }
  return *this;
}

void DateFormatter::setDateFormat(std::string pattern) {
  pattern_ = std::move(pattern);
  engine_.reset();
}

void DateFormatter::setLocale(std::string identifier) {
  locale_ = std::move(identifier);
  engine_.reset();
}

void DateFormatter::setTimeZone(std::string identifier) {
  timeZone_ = std::move(identifier);
  engine_.reset();
}

DateFormatter::Engine& DateFormatter::engineLocked() const {
  if (engine_) return *engine_;
  engine_ = std::make_unique<Engine>();
  // The numeric path needs a pattern and a Latin Gregorian locale; a zone is made only if the
  // pattern compiled, and with no zone both directions go to ICU.
  if (!pattern_.empty() && numeric_date::writesLatinGregorian(locale_)) {
    engine_->numeric = numeric_date::compile(pattern_);
    if (engine_->numeric) engine_->zone = icu_support::makeTimeZone(timeZone_);
  }
  return *engine_;
}

std::string DateFormatter::localizedStringFromDate(WallTime date, DateFormatterStyle dateStyle,
                                                   DateFormatterStyle timeStyle) {
  auto icuStyle = [](DateFormatterStyle style) {
    switch (style) {
      case DateFormatterStyle::Short:
        return icu::DateFormat::kShort;
      case DateFormatterStyle::Medium:
        return icu::DateFormat::kMedium;
      case DateFormatterStyle::Long:
        return icu::DateFormat::kLong;
      case DateFormatterStyle::Full:
        return icu::DateFormat::kFull;
      case DateFormatterStyle::None:
        break;
    }
    return icu::DateFormat::kNone;
  };
  // Both parts None gives the empty text without building a formatter.
  if (dateStyle == DateFormatterStyle::None && timeStyle == DateFormatterStyle::None) return {};
  // A new formatter for each call means this static method shares no state, which is why it serves
  // any thread.
  std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
      icuStyle(dateStyle), icuStyle(timeStyle), icu_support::makeLocale(DeviceLocale::currentLocaleIdentifier())));
  if (!format) return {};
  format->adoptTimeZone(icu_support::makeTimeZone(DeviceLocale::currentTimeZoneIdentifier()).release());
  icu::UnicodeString text;
  format->format(icu_support::toUDate(date), text);
  return icu_support::utf8(text);
}

std::string DateFormatter::stringFromDate(WallTime date) const {
  std::lock_guard lock(mutex_);
  Engine& engine = engineLocked();
  // The offset at the date itself, raw plus daylight, goes to the numeric writer; if the lookup or
  // the writer fails, ICU writes instead.
  if (engine.numeric && engine.zone) {
    int32_t raw = 0;
    int32_t daylight = 0;
    UErrorCode status = U_ZERO_ERROR;
    engine.zone->getOffset(icu_support::toUDate(date), false, raw, daylight, status);
    if (U_SUCCESS(status)) {
      if (auto text = numeric_date::write(*engine.numeric, date, int64_t{raw} + daylight)) return *std::move(text);
    }
  }
  icu::SimpleDateFormat* format = engine.formatter(pattern_, locale_, timeZone_);
  if (!format) return {};
  icu::UnicodeString text;
  icu::FieldPositionIterator fields;
  UErrorCode status = U_ZERO_ERROR;
  format->format(icu_support::toUDate(date), text, &fields, status);
  if (U_FAILURE(status)) return {};
  writeMicroseconds(text, fields, microsecondsIntoSecond(date));
  return icu_support::utf8(text);
}

std::optional<WallTime> DateFormatter::dateFromString(std::string_view text) const {
  std::lock_guard lock(mutex_);
  Engine& engine = engineLocked();
  if (engine.numeric && engine.zone) {
    // A local time read from the pattern becomes a moment only away from offset changes;
    // otherwise, or when the numeric read fails, ICU parses the text.
    if (auto local = numeric_date::readLocal(*engine.numeric, text)) {
      if (auto moment = momentOfSteadyLocalTime(*engine.zone, *local)) return moment;
    }
  }
  icu::SimpleDateFormat* format = engine.formatter(pattern_, locale_, timeZone_);
  if (!format || !icu_support::fitsIcuLength(text.size())) return std::nullopt;
  const icu::UnicodeString input = icu_support::unicode(text);
  icu::ParsePosition position(0);
  const UDate date = format->parse(input, position);
  // An error index or text left unread means refusal: "2026-12-13x" against yyyy-MM-dd stops
  // before the x and is refused.
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return icu_support::fromUDate(date);
}

}  // namespace platform::intl
