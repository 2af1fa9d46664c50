/*
 * Holds the rules for each field the server keeps. Texts are capped in bytes and must be valid
 * UTF-8, ids and origins are held to fixed characters, points to ranges, and a moment to a fixed
 * layout. Only keptForm changes a value rather than judging it.
 */
#include "devserver/KeptFields.h"

#include <algorithm>
#include <string>

#include "Utils/JudgeString.h"
#include "platform/intl/Utf.h"

namespace devserver {

namespace {

// Character caps at four bytes a character: 8 characters give 32 bytes, 30 give 120 and 10 give
// 40.
constexpr size_t kKeptNickNameBytes = 8 * 4;
constexpr size_t kKeptIntroductionBytes = 30 * 4;
constexpr size_t kKeptPickedTextBytes = 64;
constexpr size_t kKeptAddressBytes = 512;
constexpr size_t kKeptRemarkBytes = 10 * 4;

}  // namespace

bool keptPhone(std::string_view phone) { return judge_string::isValidateMobile(phone); }

bool keptUserId(std::string_view id) {
  // Unlike the messaging ids, a "." is refused here.
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
  });
}

bool keptText(std::string_view text, size_t maxBytes) {
  return text.size() <= maxBytes && platform::intl::isValidUtf8(text);
}

bool keptProfileField(std::string_view field, std::string_view value) {
  // Only the nickname must be non-empty; the other fields may be cleared.
  if (field == "nickName") return !value.empty() && keptText(value, kKeptNickNameBytes);
  if (field == "introduction") return keptText(value, kKeptIntroductionBytes);
  if (field == "gender" || field == "birth" || field == "area") return keptText(value, kKeptPickedTextBytes);
  if (field == "logo") return keptText(value, kKeptAddressBytes);
  return false;
}

bool keptRemark(std::string_view remark) { return keptText(remark, kKeptRemarkBytes); }

bool keptServedOrigin(std::string_view origin) {
  static constexpr std::string_view kServedAt = "http://127.0.0.1:";
  if (!origin.starts_with(kServedAt)) return false;
  const std::string_view port = origin.substr(kServedAt.size());
  if (port.empty() || port.size() > 5 || port.front() == '0' ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // At most five digits cannot overflow stol; "65536" passes the digit checks and fails here.
  return std::stol(std::string(port)) <= 65535;
}

bool keptPoints(int64_t points) { return points >= 0 && points <= kMostPoints; }

bool keptPointsType(int64_t type) { return type >= 0 && type <= 9999; }

bool keptPointsNumber(int64_t number) { return number >= 1; }

bool keptPointsText(std::string_view text) { return keptText(text, kKeptPointsTextBytes); }

bool keptPointsMoment(std::string_view moment) {
  static constexpr std::string_view kForm = "dddd-dd-dd dd:dd:dd";
  if (moment.size() != kForm.size()) return false;
  for (size_t i = 0; i < kForm.size(); ++i) {
    const bool digit = moment[i] >= '0' && moment[i] <= '9';
    // A 'd' in the form needs a digit at that place; every other place needs exactly the form's
    // character.
    if (kForm[i] == 'd' ? !digit : moment[i] != kForm[i]) return false;
  }
  // Reads the two digits at `at`: in "2026-12-15 16:00:05" the month at 5 is 12, the day at 8 is
  // 15, the hour at 11 is 16. The day is checked only against 1 to 31.
  const auto number = [&](size_t at) { return (moment[at] - '0') * 10 + (moment[at + 1] - '0'); };
  return number(5) >= 1 && number(5) <= 12 && number(8) >= 1 && number(8) <= 31 && number(11) < 24 && number(14) < 60 &&
         number(17) < 60;
}

bool keptWorldMade(int64_t milliseconds) {
  // 2000-01-01 and 2200-01-01, 00:00 UTC.
  return milliseconds >= 946'684'800'000 && milliseconds < 7'258'118'400'000;
}

const char* textRefusal(std::string_view text, const char* otherwise) {
  // Length plays no part: any invalid bytes take the fixed message.
  return platform::intl::isValidUtf8(text) ? otherwise : "内容包含无效字符";
}

std::string keptForm(std::string_view text) {
  if (platform::intl::isValidUtf8(text)) return std::string(text);
  // Valid text comes back unchanged; otherwise the UTF-16 round trip does the replacement.
  return platform::intl::toUtf8(platform::intl::toUtf16(text));
}

}  // namespace devserver
