/*
 * Keeps the picker's date within its optional bounds and draws that date as wheels of rows around
 * the chosen value. Every setter passes the date through clamped, and only spinToDate sends
 * value-changed. Drawing splits the date into fields in the device's zone and builds each wheel's
 * rows up to kWheelRowsAround either side of the current value. Rows that would lead outside the
 * bounds are toned down, and the wheels are laid out by fractions of the width in an order set by
 * the locale.
 */
#include "platform/ui/DatePicker.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "platform/intl/DateFormatter.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/intl/GregorianCalendar.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/PickerWheels.h"

namespace ui {

// A frame with no height takes the default height, so a picker made without a frame still has its
// usual size.
DatePicker::DatePicker(Rect frame)
    : Control(frame.size.height > 0 ? frame : Rect(frame.origin, {frame.size.width, kDefaultHeight})),
      date_(platform::currentWallTime()) {}

void DatePicker::setDatePickerMode(DatePickerMode mode) {
  mode_ = mode;
  setNeedsDisplay();
}

platform::WallTime DatePicker::clamped(platform::WallTime date) const {
  // The maximum is applied before the minimum, so when the bounds cross, the minimum wins: with
  // minimum 10 and maximum 5, a date of 7 becomes 5 and then 10.
  if (maximum_ && date > *maximum_) date = *maximum_;
  if (minimum_ && date < *minimum_) date = *minimum_;
  return date;
}

void DatePicker::setDate(platform::WallTime date, bool) {
  date_ = clamped(date);
  setNeedsDisplay();
}

void DatePicker::setMinimumDate(std::optional<platform::WallTime> date) {
  minimum_ = date;
  // Tightening a bound moves the current date without sending value-changed.
  date_ = clamped(date_);
}

void DatePicker::setMaximumDate(std::optional<platform::WallTime> date) {
  maximum_ = date;
  date_ = clamped(date_);
}

bool DatePicker::spinToDate(platform::WallTime date) {
  const platform::WallTime reached = clamped(date);
  // The clamped date is compared, so a turn past a bound the picker already sits at returns false
  // and sends nothing.
  if (reached == date_) return false;
  date_ = reached;
  setNeedsDisplay();
  sendActionsForControlEvents(ControlEvents::ValueChanged);
  return true;
}

std::string DatePicker::visibleText() const {
  const char* pattern = "yyyy-MM-dd HH:mm";
  if (mode_ == DatePickerMode::Date) pattern = "yyyy-MM-dd";
  if (mode_ == DatePickerMode::Time || mode_ == DatePickerMode::CountDownTimer) pattern = "HH:mm";
  return platform::intl::DateFormatter(pattern).stringFromDate(date_);
}

namespace {

// The wheels' fields of a moment in the device's zone.
struct DateFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

DateFields fieldsOf(platform::WallTime date) {
  // The POSIX locale gives ASCII digits separated by spaces, and the device zone makes the fields
  // match what the wheels show; the stream then reads them back as integers: year, month, day,
  // hour, minute.
  const platform::intl::DateFormatter digits("y M d H m", "en_US_POSIX",
                                             platform::intl::DeviceLocale::currentTimeZoneIdentifier());
  DateFields f;
  std::istringstream(digits.stringFromDate(date)) >> f.year >> f.month >> f.day >> f.hour >> f.minute;
  return f;
}

int daysInMonth(const platform::intl::GregorianCalendar& calendar, int year, int month) {
  // Tries 31, 30 and 29 in turn and takes the first day the calendar accepts; February of a common
  // year falls through to 28.
  for (int day = 31; day > 28; --day) {
    if (calendar.date(year, month, day)) return day;
  }
  return 28;
}

// A step through a wheel that turns round (months, days, hours): from `value` by `offset`, within first..last.
int around(int value, long offset, int first, int last) {
  const long count = last - first + 1;
  // count is added before the second modulo because % keeps the sign of a negative operand. For
  // value 1 and offset −2 over 1..12: (−2 % 12 + 12) % 12 = 10, giving month 11.
  return first + static_cast<int>(((value - first + offset) % count + count) % count);
}

// Chinese and Japanese wheels read year, month, day, each with its sign; others month, day, year.
bool yearFirst() {
  const std::string locale = platform::intl::DeviceLocale::currentLocaleIdentifier();
  return locale.starts_with("zh") || locale.starts_with("ja");
}

// Pads single digits, so clock rows read 00 to 59.
std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

void DatePicker::drawRect(GraphicsContext& context, const Rect& rect) {
  const DateFields now = fieldsOf(date_);
  const platform::intl::GregorianCalendar calendar;
  // Every answer of the calendar builds an ICU calendar of its own, so what each row would ask again is asked
  // once per draw.
  const auto earliest = minimum_ ? std::optional(calendar.startOfDay(*minimum_)) : std::nullopt;
  const auto latest = maximum_ ? std::optional(calendar.startOfDay(*maximum_)) : std::nullopt;
  // A day a wheel would turn to, paler when it lies outside the earliest and latest days.
  const auto tone = [&](std::optional<platform::WallTime> day) {
    // A row whose day the calendar could not build is drawn as unreachable.
    if (!day) return WheelRowTone::Unreachable;
    if (latest && *day > *latest) return WheelRowTone::Unreachable;
    if (earliest && *day < *earliest) return WheelRowTone::Unreachable;
    return WheelRowTone::Other;
  };
  // Asks for the rows from −kWheelRowsAround to +kWheelRowsAround. A builder may return none to
  // leave a row out, and the row at offset 0, when given, is marked chosen over its tone.
  const auto rows = [](const auto& rowAt) {
    std::vector<WheelRow> shown;
    for (long offset = -kWheelRowsAround; offset <= kWheelRowsAround; ++offset) {
      if (auto row = rowAt(offset)) {
        if (offset == 0) row->tone = WheelRowTone::Chosen;
        shown.push_back(std::move(*row));
      }
    }
    return shown;
  };
  // Clock wheels wrap: hour 23 with offset 1 shows 00.
  const auto clockRows = [&](int value, int last) {
    return rows([&](long offset) -> std::optional<WheelRow> {
      return WheelRow{offset, twoDigits(around(value, offset, 0, last)), WheelRowTone::Other};
    });
  };
  const bool signs = yearFirst();

  const double w = rect.width();
  std::vector<Wheel> wheels;
  switch (mode_) {
    case DatePickerMode::Date: {
      // Computed once for the current month; other months' lengths are asked for only when a later
      // day needs clamping.
      const int monthDays = daysInMonth(calendar, now.year, now.month);
      // No month is shorter than 28 days, so only a later day asks for the length of its month.
      const auto dayOf = [&](int year, int month, int day) {
        if (day > 28) {
          // A day past the end of the target month is tried as that month's last day, so turning
          // the month or year from the 31st tones the nearest real day; day 31 in a 30-day month
          // is tried as 30.
          day = std::min(day, year == now.year && month == now.month ? monthDays : daysInMonth(calendar, year, month));
        }
        return calendar.date(year, month, day);
      };
      const platform::intl::DateFormatter monthName("MMM");
      auto years = rows([&](long offset) -> std::optional<WheelRow> {
        const int year = now.year + static_cast<int>(offset);
        // Years before 1 give no row, so that wheel shows fewer rows.
        if (year < 1) return std::nullopt;
        return WheelRow{offset, std::to_string(year) + (signs ? "年" : ""), tone(dayOf(year, now.month, now.day))};
      });
      auto months = rows([&](long offset) -> std::optional<WheelRow> {
        const int month = around(now.month, offset, 1, 12);
        const auto first = calendar.date(now.year, month, 1);
        // The number with 月 is used in Chinese and Japanese, or when the calendar has no first day
        // for the month; otherwise the short month name.
        const std::string title = signs || !first ? std::to_string(month) + "月" : monthName.stringFromDate(*first);
        return WheelRow{offset, title, tone(dayOf(now.year, month, now.day))};
      });
      auto days = rows([&](long offset) -> std::optional<WheelRow> {
        // Days wrap within the current month's length, whatever month a neighbouring row shows.
        const int day = around(now.day, offset, 1, monthDays);
        return WheelRow{offset, std::to_string(day) + (signs ? "日" : ""),
                        tone(calendar.date(now.year, now.month, day))};
      });
      // Chinese and Japanese order year, month, day; other locales order month, day, year. In
      // both, the widths are fractions of the rect that add up to the whole.
      if (signs) {
        wheels = {
            {0, w * 0.4, std::move(years)}, {w * 0.4, w * 0.3, std::move(months)}, {w * 0.7, w * 0.3, std::move(days)}};
      } else {
        wheels = {{0, w * 0.4, std::move(months)},
                  {w * 0.4, w * 0.25, std::move(days)},
                  {w * 0.65, w * 0.35, std::move(years)}};
      }
      break;
    }
    case DatePickerMode::DateAndTime: {
      const platform::intl::DateFormatter dayName(signs ? "M月d日 EEE" : "EEE MMM d");
      auto dates = rows([&](long offset) -> std::optional<WheelRow> {
        // Each row is the start of a day offset from the date. Since the bounds were also reduced
        // to the start of their days, the bound days themselves stay reachable.
        const platform::WallTime day = calendar.startOfDayByAddingDays(offset, date_);
        return WheelRow{offset, dayName.stringFromDate(day), tone(day)};
      });
      wheels = {{0, w * 0.56, std::move(dates)},
                {w * 0.56, w * 0.22, clockRows(now.hour, 23)},
                {w * 0.78, w * 0.22, clockRows(now.minute, 59)}};
      break;
    }
    case DatePickerMode::Time:
    case DatePickerMode::CountDownTimer:
      // Time and countdown share the same two clock wheels, spanning the middle 60% of the width.
      wheels = {{w * 0.2, w * 0.3, clockRows(now.hour, 23)}, {w * 0.5, w * 0.3, clockRows(now.minute, 59)}};
      break;
  }
  drawWheels(context, rect, wheels);
}

}  // namespace ui
