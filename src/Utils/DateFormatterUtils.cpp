#include "Utils/DateFormatterUtils.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/intl/DeviceLocale.h"

namespace date_formatter_utils {
namespace {

// A formatter is wholly decided by its pattern, locale and zone, so one kept under those three writes what a new
// one would, whichever Process asked: a Process that changes its device's locale or zone simply finds no match.
// ICU's formatters may not be used by two threads at once, so each thread keeps its own; they end with the
// thread. Few patterns format often; the least recently used one goes when a thread keeps more than that.
struct KeptFormatter {
  std::string pattern;
  std::string locale;
  std::string timeZone;
  std::unique_ptr<platform::intl::DateFormatter> formatter;
};

constexpr size_t kKeptPerThread = 8;

const platform::intl::DateFormatter& keptFormatter(std::string_view pattern) {
  thread_local std::vector<KeptFormatter> kept;  // most recently used first
  std::string locale = platform::intl::DeviceLocale::currentLocaleIdentifier();
  std::string timeZone = platform::intl::DeviceLocale::currentTimeZoneIdentifier();
  auto found = std::find_if(kept.begin(), kept.end(), [&](const KeptFormatter& entry) {
    return entry.pattern == pattern && entry.locale == locale && entry.timeZone == timeZone;
  });
  if (found == kept.end()) {
    if (kept.size() >= kKeptPerThread) kept.pop_back();
    auto formatter = std::make_unique<platform::intl::DateFormatter>(std::string(pattern), locale, timeZone);
    kept.insert(kept.begin(),
                KeptFormatter{std::string(pattern), std::move(locale), std::move(timeZone), std::move(formatter)});
    return *kept.front().formatter;
  }
  std::rotate(kept.begin(), found, found + 1);
  return *kept.front().formatter;
}

}  // namespace

platform::intl::DateFormatter dateFormatter() { return platform::intl::DateFormatter(); }

platform::intl::DateFormatter dateFormatterWithFormat(std::string format) {
  return platform::intl::DateFormatter(std::move(format));
}

platform::intl::DateFormatter defaultDateFormatter() { return dateFormatterWithFormat(std::string(kDefaultPattern)); }

std::string formattedDate(std::string_view pattern, platform::WallTime date) {
  return keptFormatter(pattern).stringFromDate(date);
}

}  // namespace date_formatter_utils
