/*
 * Implements the own-profile helpers. save changes the session's profile object in place, hands it
 * back to the session and writes it to the user store. integerValue and doubleValue read a leading
 * number from profile text through numberStart, and genderWord is built on integerValue.
 */
#include "accounts/OwnProfile.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/session/AppDataService.h"
#include "core/session/UserInfoModel.h"
#include "core/storage/UserDataHelper.h"

namespace own_profile {

bool save(const std::function<void(UserInfoModel&)>& change) {
  auto& session = AppDataService::instance();
  auto profile = session.userInfo();
  // With no session profile, the change applies to a new default profile, which then becomes the
  // session's.
  if (!profile) profile = std::make_shared<UserInfoModel>();
  change(*profile);
  session.setUserInfo(profile);
  // The session already holds the change before this write, so a false result only means the user
  // store did not keep it.
  return UserDataHelper::instance().saveUserInfo(*profile);
}

// "0", "" and "abc" all read as 0 and give the first word. "1" and "2" give the second.
std::string genderWord(const std::string& gender) { return integerValue(gender) == 0 ? "女" : "男"; }

namespace {

// Where the number starts: after leading blanks, at a sign or a digit (or a point for decimals); null for none.
const char* numberStart(const std::string& text, bool decimal) {
  // Skips spaces, tabs, newlines and carriage returns only. For " -12x" it returns the pointer at
  // '-', for "+" alone it returns null, and ".5" is accepted only when decimal is true.
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
  const char* q = p;
  if (*q == '+' || *q == '-') ++q;
  if (std::isdigit(static_cast<unsigned char>(*q))) return p;
  if (decimal && *q == '.' && std::isdigit(static_cast<unsigned char>(q[1]))) return p;
  return nullptr;
}

}  // namespace

int integerValue(const std::string& text) {
  const char* start = numberStart(text, false);
  if (!start) return 0;
  // strtoll stops at the first non-digit, so "42kg" gives 42. Values beyond int are clamped, so
  // "99999999999" gives INT_MAX.
  const long long value = std::strtoll(start, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

double doubleValue(const std::string& text) {
  const char* start = numberStart(text, true);
  if (!start) return 0;
  // Only plain decimal notation: strtod would also take hexadecimal and "inf", which no amount is.
  std::string plain;
  // Copies only an optional sign, digits, one point before any exponent, and one exponent that is
  // followed by digits.
  const char* p = start;
  if (*p == '+' || *p == '-') plain += *p++;
  bool point = false;
  bool exponent = false;
  for (; *p; ++p) {
    const char c = *p;
    if (std::isdigit(static_cast<unsigned char>(c))) {
      plain += c;
    } else if (c == '.' && !point && !exponent) {
      point = true;
      plain += c;
    } else if ((c == 'e' || c == 'E') && !exponent && std::isdigit(static_cast<unsigned char>(p[1]))) {
      exponent = true;
      plain += c;
    } else if ((c == 'e' || c == 'E') && !exponent && (p[1] == '+' || p[1] == '-') &&
               std::isdigit(static_cast<unsigned char>(p[2]))) {
      exponent = true;
      plain += c;
      plain += *++p;
    } else {
      // Any other character ends the number: "1.2.3" gives 1.2, and "0x1A" copies only "0".
      break;
    }
  }
  const double value = std::strtod(plain.c_str(), nullptr);
  // An exponent too large to fit, such as "1e999", gives infinity from strtod and is turned into
  // 0.
  return std::isfinite(value) ? value : 0;
}

}  // namespace own_profile
