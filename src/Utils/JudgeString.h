// The input validators of the login, registration and contacts screens. Each answers false for a text it
// cannot read and never fails otherwise; ill-formed UTF-8 is read with U+FFFD in place of the bad bytes.
// Lengths are counted in UTF-16 units. Any thread.
#pragma once

#include <string_view>

namespace judge_string {

// The whole text is an e-mail address: "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4}".
bool isValidateEmail(std::string_view text);

// The whole text is a mainland mobile number of 11 ASCII digits with one of the allowed prefixes.
bool isValidateMobile(std::string_view text);

// The whole text is a car number: "^[A-Za-z]{1}[A-Za-z_0-9]{5}$".
bool isValidateCarNo(std::string_view text);

// Every byte is an ASCII digit; the empty text counts.
bool isValidateQQNumber(std::string_view text);
bool isValidNumber(std::string_view text);

// One integer (sign and ASCII digits), with nothing but white space and line breaks around it.
bool isPureInt(std::string_view text);

// One decimal floating-point number ("-1.5", ".5", "2.", "1e-3"), with nothing but white space and line breaks
// around it. Infinities and NaN are not numbers here.
bool isPureFloat(std::string_view text);

// The text is not empty and begins with `prefix`, compared exactly.
bool isStartWithString(std::string_view text, std::string_view prefix);

// Every UTF-16 unit lies in U+4E00 to U+9FFF; the empty text counts.
bool isAllChinese(std::string_view text);

// The text begins with `part` ignoring letter case: a prefix test, whatever the name says. False for a text
// shorter than the part.
bool doesContainText(std::string_view text, std::string_view part);

// The text begins with an ASCII digit.
bool isHasfixNumber(std::string_view text);

// A 16-digit card number that passes the Luhn check and begins with none of 34, 36, 37, 38, 300 to 305 and
// 3095.
bool isValidCreditNumber(std::string_view text);

}  // namespace judge_string
