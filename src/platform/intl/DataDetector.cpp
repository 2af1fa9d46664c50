#include "platform/intl/DataDetector.h"

#include <unicode/regex.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>

#include "platform/intl/IcuSupport.h"

namespace platform::intl {
namespace {

// Each search gets about a second's worth of ICU's time steps, so a hostile text cannot hold the caller.
constexpr int32_t kSearchStepLimit = 1'000;

// Characters that end an address written in running text: white space, quotes, angle brackets and the CJK
// punctuation that Chinese text puts right after an address.
#define VELMO_URL_BODY "[^\\s<>\"'\\u3000-\\u303F\\uFF01-\\uFF0F\\uFF1A-\\uFF20]"

// Links: addresses with a scheme, "www." hosts, bare hosts under common top-level domains, and mail addresses.
// A lookbehind stands in for \b, which ICU does not see between a CJK character and a Latin one.
constexpr const char* kLinkPattern =
    "(?i)(?<![a-z0-9@._%+-])(?:"
    "(?:https?|ftp)://" VELMO_URL_BODY
    "+"
    "|[a-z0-9._%+-]+@[a-z0-9-]+(?:\\.[a-z0-9-]+)*\\.[a-z]{2,}(?![a-z0-9-])"
    "|www\\.[a-z0-9-]+(?:\\.[a-z0-9-]+)+(?:[/?#]" VELMO_URL_BODY
    "*)?"
    "|[a-z0-9-]+(?:\\.[a-z0-9-]+)*\\.(?:com|net|org|cn|edu|gov|info|io|me|co|top|xyz)(?![a-z0-9-])"
    "(?:[/?#]" VELMO_URL_BODY
    "*)?"
    ")";

// Mainland mobile numbers (with or without +86, in groups of 3-4-4), landlines with an area code, service
// numbers (400), and the 3-3-4 form.
constexpr const char* kPhonePattern =
    "(?<![0-9+])(?:"
    "(?:\\+?86[- ]?)?1[3-9][0-9](?:[- ]?[0-9]{4}){2}"
    "|0[1-9][0-9]{1,2}-?[0-9]{7,8}"
    "|400-?[0-9]{3}-?[0-9]{4}"
    "|\\(?[0-9]{3}\\)?[- ][0-9]{3}-[0-9]{4}"
    ")(?![0-9])";

#define VELMO_CLOCK "(?:\\s*(?:上午|下午|晚上|中午|早上)?\\s*[0-9]{1,2}(?:[:：][0-9]{2}|点(?:[0-9]{1,2}分?|半)?))?"

// Dates and times as people write them in messages: numeric dates, Chinese month-day dates, relative days and
// weekdays with an optional time of day, English day words and month names, and clock times.
constexpr const char* kDatePattern =
    "(?i)(?:"
    "(?<![0-9])[0-9]{4}[-/.年][0-9]{1,2}[-/.月][0-9]{1,2}[日号]?(?![0-9])(?:\\s*[0-9]{1,2}[:：][0-9]{2})?"
    "|(?<![0-9])[0-9]{1,2}月[0-9]{1,2}[日号]" VELMO_CLOCK
    "|(?:今天|明天|后天|昨天|前天|今晚|明晚|下周[一二三四五六日天]|周[一二三四五六日天]|星期[一二三四五六日天]"
    ")" VELMO_CLOCK
    "|(?<![a-z])(?:today|tomorrow|yesterday|tonight)(?![a-z])"
    "|(?<![a-z])(?:jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*\\.? [0-9]{1,2}(?![0-9])"
    "(?:, ?[0-9]{4})?"
    "|(?<![0-9:.])[0-9]{1,2}:[0-9]{2}(?:\\s?(?:am|pm))?(?![0-9:])"
    ")";

#undef VELMO_URL_BODY
#undef VELMO_CLOCK

// The text as ICU reads it, with the byte offset in the UTF-8 text of every UTF-16 unit (one past the end last).
struct Utf16Text {
  icu::UnicodeString text;
  std::vector<size_t> byteAt;
};

Utf16Text detectorText(std::string_view utf8) {
  Utf16Text result;
  result.byteAt.reserve(utf8.size() + 1);
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  for (int32_t i = 0; i < length;) {
    const size_t start = static_cast<size_t>(i);
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) c = 0xFFFD;
    result.text.append(c);
    result.byteAt.push_back(start);
    if (c > 0xFFFF) result.byteAt.push_back(start);
  }
  result.byteAt.push_back(utf8.size());
  return result;
}

// Strips punctuation that closes the sentence rather than the address.
size_t trimLinkEnd(std::string_view text, size_t begin, size_t end) {
  while (end > begin) {
    const char c = text[end - 1];
    if (c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')' || c == ']') {
      --end;
    } else {
      break;
    }
  }
  return end;
}

std::string linkAddress(std::string_view written) {
  std::string lower(written);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  if (lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("ftp://")) {
    return std::string(written);
  }
  if (written.find('@') != std::string_view::npos) return "mailto:" + std::string(written);
  return "http://" + std::string(written);
}

}  // namespace

struct DataDetector::Patterns {
  struct Entry {
    DataDetectorType type;
    std::unique_ptr<icu::RegexPattern> pattern;
  };
  std::vector<Entry> entries;  // in the order of priority
};

DataDetector::DataDetector(unsigned long types)
    : types_(types & (DataDetectorTypeDate | DataDetectorTypeLink | DataDetectorTypePhoneNumber)),
      patterns_(std::make_unique<Patterns>()) {
  const std::array<std::pair<DataDetectorType, const char*>, 3> all{{
      {DataDetectorTypeLink, kLinkPattern},
      {DataDetectorTypePhoneNumber, kPhonePattern},
      {DataDetectorTypeDate, kDatePattern},
  }};
  for (const auto& [type, source] : all) {
    if ((types_ & type) == 0) continue;
    UErrorCode status = U_ZERO_ERROR;
    UParseError error;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(source), 0, error, status));
    // The patterns are ours; one that failed to compile would be a fault caught by the tests.
    if (U_SUCCESS(status) && compiled) patterns_->entries.push_back({type, std::move(compiled)});
  }
}

DataDetector::~DataDetector() = default;
DataDetector::DataDetector(DataDetector&&) noexcept = default;
DataDetector& DataDetector::operator=(DataDetector&&) noexcept = default;

std::vector<DataDetectorMatch> DataDetector::matchesInString(std::string_view text) const {
  std::vector<DataDetectorMatch> accepted;
  if (!patterns_ || text.empty() || !icu_support::fitsIcuLength(text.size())) return accepted;
  const Utf16Text input = detectorText(text);
  for (const auto& entry : patterns_->entries) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(entry.pattern->matcher(input.text, status));
    if (U_FAILURE(status) || !matcher) continue;
    matcher->setTimeLimit(kSearchStepLimit, status);
    size_t found = 0;
    while (found < kMaxMatches && accepted.size() < kMaxMatches && matcher->find(status) && U_SUCCESS(status)) {
      const int32_t start16 = matcher->start(status);
      const int32_t end16 = matcher->end(status);
      if (U_FAILURE(status) || end16 <= start16) continue;
      const size_t begin = input.byteAt[static_cast<size_t>(start16)];
      size_t end = input.byteAt[static_cast<size_t>(end16)];
      if (entry.type == DataDetectorTypeLink) end = trimLinkEnd(text, begin, end);
      if (end <= begin) continue;
      const bool overlaps = std::any_of(accepted.begin(), accepted.end(), [&](const DataDetectorMatch& m) {
        return begin < m.location + m.length && m.location < end;
      });
      if (overlaps) continue;
      ++found;
      const std::string_view written = text.substr(begin, end - begin);
      accepted.push_back({entry.type, begin, end - begin,
                          entry.type == DataDetectorTypeLink ? linkAddress(written) : std::string(written)});
    }
  }
  std::sort(accepted.begin(), accepted.end(),
            [](const DataDetectorMatch& a, const DataDetectorMatch& b) { return a.location < b.location; });
  return accepted;
}

}  // namespace platform::intl
