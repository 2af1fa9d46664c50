/*
 * Lays out a message row in fixed frames reaching x 310, then fills it from a PushInfoModel:
 * title, alert text, a relative age, a distance from the device's last location, and a remote logo
 * with a placeholder. The age first rejects dates plainly a month or more away, then counts
 * calendar days between wall-clock readings so summer-time shifts do not skew the count. Read
 * messages grey the three text labels; unread ones show them black.
 */
#include "views/MessageTableViewCell.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "core/session/BaiduLocationManager.h"
#include "core/storage/PushInfoModel.h"
#include "platform/bundle/Bundle.h"
#include "platform/imaging/WebImage.h"
#include "platform/intl/DateFormatter.h"
#include "platform/intl/DeviceLocale.h"
#include "platform/intl/GregorianCalendar.h"
#include "platform/location/GeoDistance.h"
#include "platform/text/NumberText.h"
#include "platform/ui/Image.h"

namespace {

using platform::WallTime;

// The content view takes the new view as a subview, and the caller keeps the returned pointer as a
// field.
template <class V>
std::shared_ptr<V> placed(ui::View& content, ui::Rect frame) {
  auto view = std::make_shared<V>(frame);
  content.addSubview(view);
  return view;
}

std::shared_ptr<ui::Label> label(ui::View& content, ui::Rect frame, double fontSize) {
  auto made = placed<ui::Label>(content, frame);
  made->setFont(ui::Font::systemFont(fontSize));
  return made;
}

struct CalendarDifference {
  long days = 0;
  long hours = 0;
};

// The time the device's clock shows at `date`, read as if it were UTC: differences of such times count
// calendar days whole, across a change to or from summer time too. Seconds only.
std::optional<WallTime> clockTime(WallTime date) {
  static constexpr const char* kPattern = "yyyy-MM-dd HH:mm:ss";
  const platform::intl::DateFormatter local(kPattern, "en_US_POSIX",
                                            platform::intl::DeviceLocale::currentTimeZoneIdentifier());
  const platform::intl::DateFormatter utc(kPattern, "en_US_POSIX", "GMT");
  // Formats in the device zone and parses that text as GMT, so 09:00 local becomes 09:00 UTC on
  // the same date; null if parsing fails.
  return utc.dateFromString(local.stringFromDate(date));
}

// Whole calendar days from `from` to `to` (negative when `to` is the earlier), the day after a time being the
// same time of day on the next calendar day, and the whole hours left over. For dates a few weeks apart.
CalendarDifference calendarDifference(WallTime from, WallTime to) {
  const auto clockFrom = clockTime(from);
  const auto clockTo = clockTime(to);
  // If either conversion fails, falls back to elapsed time, which may be off by an hour around a
  // summer-time change.
  const auto apart = clockFrom && clockTo ? *clockTo - *clockFrom : to - from;
  // Integer division truncates toward zero: 47 hours give 1 day, −30 hours give −1.
  const long days = static_cast<long>(std::chrono::duration_cast<std::chrono::hours>(apart).count() / 24);
  // Within a day the hours are the time that passed, whatever the clock shows.
  const auto left = days == 0 ? to - from : apart % std::chrono::hours(24);
  return {days, static_cast<long>(std::chrono::duration_cast<std::chrono::hours>(left).count())};
}

std::string cellLocalized(const char* word) { return platform::Bundle::main().localizedString(word); }

}  // namespace

MessageTableViewCell::MessageTableViewCell(std::string reuseIdentifier)
    : TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
  ui::View& content = *contentView();
  messageIcon_ = placed<ui::ImageView>(content, {10, 12, 60, 60});
  messageTitle_ = label(content, {80, 12, 160, 20}, 15);
  messageTime_ = label(content, {240, 12, 70, 16}, 11);
  messageTime_->setTextAlignment(ui::TextAlignment::Right);
  meesageDescription_ = label(content, {80, 34, 230, 32}, 13);
  meesageDescription_->setNumberOfLines(2);
  distanceLabel_ = label(content, {240, 66, 70, 14}, 11);
  distanceLabel_->setTextAlignment(ui::TextAlignment::Right);
}

void MessageTableViewCell::configWithData(const PushInfoModel& data) {
  // Absent fields show as empty text.
  messageTitle_->setText(data.MessageTitle.value_or(""));
  meesageDescription_->setText(data.alert.value_or(""));
  messageTime_->setText(getTimeDiffString(data.date.value_or("")));
  distanceLabel_->setText(distanceString(data.geo).value_or(""));
  // The placeholder shows until the logo loads.
  platform::imaging::setImageWithURL(*messageIcon_, data.LogoUrl.value_or(""), ui::Image::named(kPlaceholderImage));
  setColorWithIsRead(data.isReading);
}

void MessageTableViewCell::setColorWithIsRead(bool isRead) {
  const ui::Color color = isRead ? ui::Color::withWhite(kReadWhite, 1) : ui::Color::blackColor();
  messageTitle_->setTextColor(color);
  meesageDescription_->setTextColor(color);
  messageTime_->setTextColor(color);
}

std::string MessageTableViewCell::getTimeDiffString(std::string_view milliseconds) {
  // Measured from the message date to now, so past messages give positive gaps.
  const WallTime date = changeSpToTime(milliseconds);
  const WallTime now = platform::currentWallTime();
  // Both are within the clock's range in seconds, so their difference in seconds cannot overflow; a month or
  // more apart needs no calendar.
  const int64_t apart = std::chrono::floor<std::chrono::seconds>(now.time_since_epoch()).count() -
                        std::chrono::floor<std::chrono::seconds>(date.time_since_epoch()).count();
  // Thirty-two days in seconds: a gap this long either way is surely past 31 calendar days, so the
  // formatters are skipped.
  constexpr int64_t kSureMonth = int64_t{32} * 24 * 3600;
  if (apart >= kSureMonth || apart <= -kSureMonth) return "1个月前";

  const CalendarDifference difference = calendarDifference(date, now);
  // Also catches future dates 31 or more calendar days ahead.
  if (std::labs(difference.days) >= 31) return "1个月前";
  // Seven to 30 days all read as one week ago.
  if (difference.days >= 7) return "1周前";
  // Three days give "3" followed by the localized suffix.
  if (difference.days >= 1) return std::to_string(difference.days) + cellLocalized("天前");
  // Under a day but an hour or more: the same-day text only on one calendar day, so 23:00
  // yesterday seen at 01:00 reads as a day ago.
  if (difference.hours >= 1) return isSameDay(date, now) ? "今天" : "1天前";
  // Gaps under an hour land here, and so does any future date under 31 calendar days ahead, since
  // its days and hours are zero or negative.
  return cellLocalized("刚刚");
}

WallTime MessageTableViewCell::changeSpToTime(std::string_view milliseconds) {
  // Truncates toward zero: 1500 ms gives 1 s, −1500 gives −1 s.
  const int64_t whole = platform::number_text::longLongValue(milliseconds) / 1000;
  // Clamping to the most whole seconds WallTime holds keeps the conversion back to its duration
  // from overflowing on huge inputs.
  constexpr int64_t kLimit = std::chrono::duration_cast<std::chrono::seconds>(WallTime::duration::max()).count();
  return WallTime(
      std::chrono::duration_cast<WallTime::duration>(std::chrono::seconds(std::clamp(whole, -kLimit, kLimit))));
}

bool MessageTableViewCell::isSameDay(WallTime date1, WallTime date2) {
  const platform::intl::GregorianCalendar calendar;
  // Two times share a day when the calendar gives them the same start of day.
  return calendar.startOfDay(date1) == calendar.startOfDay(date2);
}

std::optional<std::string> MessageTableViewCell::distanceString(const std::optional<std::string>& place) {
  // No distance when the message has no place, the device lacks a full fix, or the place is not
  // two numbers around exactly one comma.
  if (!place) return std::nullopt;
  const auto& located = BaiduLocationManager::instance().locationModel();
  if (!located || !located->longitude || !located->latitude) return std::nullopt;
  const size_t comma = place->find(',');
  // "31.2,121.5" splits into latitude 31.2 and longitude 121.5; "1,2,3" and "12" are rejected.
  if (comma == std::string::npos || place->find(',', comma + 1) != std::string::npos) return std::nullopt;
  const auto latitude = platform::number_text::parseDouble(std::string_view(*place).substr(0, comma));
  const auto longitude = platform::number_text::parseDouble(std::string_view(*place).substr(comma + 1));
  if (!latitude || !longitude) return std::nullopt;
  const double metres =
      platform::location::distanceBetween({*located->latitude, *located->longitude}, {*latitude, *longitude});
  // A non-finite result yields no distance rather than odd text.
  if (!std::isfinite(metres)) return std::nullopt;
  return distanceText(metres);
}

std::string MessageTableViewCell::distanceText(double metres) {
  // NaN yields empty text for direct callers.
  if (std::isnan(metres)) return {};
  // Over 10 km is a fixed text; 1 to 10 km truncates to whole km, so 2999 m reads 2km; below that
  // whole metres, with negatives shown as 0m.
  if (metres > 10000) return "10km以上";
  if (metres >= 1000) return std::to_string(static_cast<int>(metres / 1000)) + "km";
  return std::to_string(static_cast<int>(std::max(metres, 0.0))) + "m";
}
