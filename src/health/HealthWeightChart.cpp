/*
 * Builds what the weight chart draws from a history reply. Slot keys, by day or by month, are laid
 * out back from now. Each reading's weight is parsed and bounded, and its date is turned into a
 * checked "yyyyMMdd" key, which finds its slot by exact string match. Each slot is then reduced to
 * one value. The drawn values and a plausible target set the integer Y range, whose labels are
 * thinned so that at most kMaxShownYLabels carry text. window gives the request's date range from
 * the same formatter, so request dates and slot keys use one notation.
 */
#include "health/HealthWeightChart.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

#include "platform/intl/DateFormatter.h"
#include "platform/text/NumberText.h"

namespace {

// A chart day as a fixed count of seconds; days are stepped back from now by multiples of it and
// then named by their local date.
constexpr std::chrono::seconds kChartDay{86400};

// Every slot key, label and window date goes through this formatter, so keys and reading days
// compare as plain strings.
std::string dayKey(platform::WallTime time, const char* pattern) {
  return platform::intl::DateFormatter(pattern).stringFromDate(time);
}

bool isDigits(const std::string& text) {
  // The empty case must be false, so an empty cut never passes as a day; only the ASCII digits '0'
  // to '9' count.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string dayOf(const std::optional<std::string>& text) {
  // A missing text gives the empty day, which readingDay treats as "try the other field".
  if (!text) return {};
  std::string day;
  // Dashed form: at least 10 characters with '-' at positions 4 and 7. Year, month and day digits
  // are joined, and anything after position 9, such as a time, is ignored.
  if (text->size() >= 10 && (*text)[4] == '-' && (*text)[7] == '-') {
    day = text->substr(0, 4) + text->substr(5, 2) + text->substr(8, 2);
  } else {
    // Compact form: the first eight characters. A shorter text gives a shorter day, which the size
    // check below rejects.
    day = text->substr(0, 8);
    // A ninth digit means a longer number, not a date followed by other text, so the text is
    // refused.
    if (text->size() > 8 && std::isdigit(static_cast<unsigned char>((*text)[8]))) return {};
  }
  // This also catches a dashed text whose year, month or day parts hold non-digits.
  if (day.size() != 8 || !isDigits(day)) return {};
  const int month = platform::number_text::intValue(day.substr(4, 2));
  const int date = platform::number_text::intValue(day.substr(6, 2));
  // Only the month and day ranges are checked. A day 31 in a shorter month passes here but can
  // never equal a slot key, because keys come from real dates.
  if (month < 1 || month > 12 || date < 1 || date > 31) return {};
  return day;
}

std::optional<double> weightOf(const UserHealthInfo& reading) {
  // No weight text means no point; the reading is skipped by make.
  if (!reading.weight) return std::nullopt;
  auto value = platform::number_text::parseDouble(*reading.weight);
  // isfinite also rejects NaN. The bounds keep both the drawn values and the Y label count small.
  if (!value || !std::isfinite(*value) || *value < HealthWeightChart::kLowestWeight ||
      *value > HealthWeightChart::kHighestWeight) {
    return std::nullopt;
  }
  return value;
}

std::string oneDecimal(double value) {
  char text[32];
  // One decimal with printf rounding, e.g. 72.46 gives "72.5"; weights within the bounds fit
  // easily in 32 bytes.
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

size_t HealthWeightChart::slots(HealthRange range) {
  switch (range) {
    case HealthRange::Week:
      return 7;
    case HealthRange::Month:
      return 30;
    case HealthRange::Year:
      return 12;
  }
  // Reached only for a value outside the three enumerators, e.g. a cast integer, which is then
  // drawn as a week.
  return 7;
}

std::string HealthWeightChart::readingDay(const UserHealthInfo& reading) {
  std::string day = dayOf(reading.date);
  // date wins; currentDate is read only when date gives no valid day.
  return day.empty() ? dayOf(reading.currentDate) : day;
}

HealthWeightChart::Window HealthWeightChart::window(HealthRange range, platform::WallTime now) {
  // A year asks for 365 days although its chart has 12 month slots. The start is days times 86400
  // seconds before now, and the end is today's date.
  const long days = range == HealthRange::Week ? 7 : range == HealthRange::Month ? 30 : 365;
  return {dayKey(now - days * kChartDay, "yyyyMMdd"), dayKey(now, "yyyyMMdd")};
}

HealthWeightChart HealthWeightChart::make(HealthRange range, const std::vector<UserHealthInfo>& readings,
                                          platform::WallTime now, double target) {
  HealthWeightChart chart;
  const size_t count = slots(range);
  // The slots' keys from the left: days ("yyyyMMdd") or months ("yyyyMM"), with their labels.
  std::vector<std::string> keys(count);
  std::vector<std::string> labels(count);
  // Year slots are the twelve calendar months ending with now's month, filled from the right.
  if (range == HealthRange::Year) {
    const std::string thisMonth = dayKey(now, "yyyyMM");
    int year = platform::number_text::intValue(thisMonth.substr(0, std::min<size_t>(4, thisMonth.size())));
    // The year comes from the first four characters. When the formatter's text is not six
    // characters, or its month is out of range, the month falls back to 1.
    int month = thisMonth.size() == 6 ? platform::number_text::intValue(thisMonth.substr(4, 2)) : 1;
    if (month < 1 || month > 12) month = 1;
    // Walks right to left, stepping the month back and wrapping from 1 to 12 with the year
    // decremented. With now in month 3, the labels read 4 to 12, then 1, 2, 3.
    for (size_t i = count; i-- > 0;) {
      char key[16];
      // "%04d%02d" matches the "yyyyMM" prefix that a reading day is cut to below.
      std::snprintf(key, sizeof key, "%04d%02d", year, month);
      keys[i] = key;
      labels[i] = std::to_string(month);
      if (--month == 0) {
        month = 12;
        --year;
      }
    }
  } else {
    for (size_t i = 0; i < count; ++i) {
      // Slot i lies count-1-i chart days before now, so the rightmost slot is today.
      const platform::WallTime day = now - static_cast<long>(count - 1 - i) * kChartDay;
      keys[i] = dayKey(day, "yyyyMMdd");
      labels[i] = dayKey(day, "dd");
    }
  }
  // A month shows every fifth day's label, counted back from today, or the labels would run into each other.
  const size_t labelEvery = range == HealthRange::Month ? 5 : 1;
  for (size_t i = 0; i < count; ++i) {
    // Counting from the right keeps today's label. With 30 slots, slots 29, 24, 19, 14, 9 and 4
    // get text.
    chart.xTitles.push_back((count - 1 - i) % labelEvery == 0 ? labels[i] : std::string());
  }
  // One more label after the last slot, as the week has always shown: the grid then ends a step after today.
  const std::string last = chart.xTitles.back();
  chart.xTitles.push_back(last);

  std::map<std::string, size_t> slotOfKey;
  // Keys are distinct days or months, so each maps to exactly one slot.
  for (size_t i = 0; i < count; ++i) slotOfKey[keys[i]] = i;
  std::vector<double> sums(count, 0);
  std::vector<int> counts(count, 0);
  std::vector<double> latest(count, 0);
  const size_t keyLength = range == HealthRange::Year ? 6 : 8;
  // Only the first kMaxReadings readings are looked at, even if later ones fall in range.
  for (size_t n = 0; n < readings.size() && n < kMaxReadings; ++n) {
    const auto weight = weightOf(readings[n]);
    const std::string day = readingDay(readings[n]);
    if (!weight || day.empty()) continue;
    // For a year the day is cut to "yyyyMM". Days before the first slot, after today or never
    // valid find no key and are skipped.
    auto slot = slotOfKey.find(day.substr(0, keyLength));
    if (slot == slotOfKey.end()) continue;
    sums[slot->second] += *weight;
    ++counts[slot->second];
    // latest keeps the last matching reading in reply order, whatever its time of day.
    latest[slot->second] = *weight;
  }
  std::optional<double> low;
  std::optional<double> high;
  for (size_t i = 0; i < count; ++i) {
    if (counts[i] == 0) {
      // An empty string marks a slot with no reading; low, high and empty are left as they were.
      chart.values.emplace_back();
      continue;
    }
    // A day shows its last weighing; a month the mean of its weighings.
    const double value = range == HealthRange::Year ? sums[i] / counts[i] : latest[i];
    chart.values.push_back(oneDecimal(value));
    // The extremes use the unrounded value and start from the first drawn one.
    low = std::min(low.value_or(value), value);
    high = std::max(high.value_or(value), value);
    chart.empty = false;
  }
  // The target widens the range only when it is itself within the weight bounds; e.g. a target of
  // 0 is ignored.
  if (target >= kLowestWeight && target <= kHighestWeight) {
    low = std::min(low.value_or(target), target);
    high = std::max(high.value_or(target), target);
  }
  // One unit of weight between Y labels, with a unit of room below and above what is drawn.
  const int bottom = low ? static_cast<int>(std::floor(*low)) - 1 : 53;
  const int top = high ? static_cast<int>(std::ceil(*high)) + 1 : 60;
  chart.markValue = bottom;
  // One label per integer. With the weight bounds, bottom is at least 19 and top at most 301, so
  // there are at most 283 labels.
  const size_t labelCount = static_cast<size_t>(top - bottom) + 1;
  // Ceiling division: 7 labels give every = 1, and 283 give every = 26, which leaves 11 texts.
  const size_t every = (labelCount + kMaxShownYLabels - 1) / kMaxShownYLabels;
  for (int value = top; value >= bottom; --value) {
    // Counting from bottom keeps the bottom label's text, which is the value markValue reports.
    chart.yTitles.push_back(static_cast<size_t>(value - bottom) % every == 0 ? std::to_string(value) : std::string());
  }
  return chart;
}
