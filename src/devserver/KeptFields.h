// What each field the development server keeps across runs may hold. One rule per field, and the same function at
// each of its three places: where a request brings the field (the route refuses it), where the kept file is written
// (the writer refuses a file that would hold anything else, and the last good file stays) and where the file is read
// back (the reader leaves it out). So no request can make the server write what its next run would set aside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace devserver {

// An account's phone number: a mainland mobile number, as the app's own login and registration screens take one
// (11 ASCII digits behind a mobile prefix; judge_string::isValidateMobile).
bool keptPhone(std::string_view phone);

// An account's user id: what the server gives and the demo world has, letters, digits, "-" and "_", at most 64.
bool keptUserId(std::string_view id);

// A text: valid UTF-8 of at most `maxBytes` bytes. JSON writes such a text and reads it back byte for byte; bytes
// that are not UTF-8 would be written as U+FFFD, three bytes each, and read back longer than they were checked.
bool keptText(std::string_view text, size_t maxBytes);

// The profile fields a user edits, kept with the account.
inline constexpr const char* kProfileFields[] = {"nickName", "introduction", "gender", "birth", "area", "logo"};
// Whether `value` may be kept under that profile field, each a kept text: a nickname of 1 to 32 bytes (the 8
// characters the app lets a person type, at four bytes at most each), an introduction of up to 120 (30 characters),
// a gender, birth date or area of up to 64 (what the app's pickers make), the avatar's address the server made of
// up to 512. False for any other field.
bool keptProfileField(std::string_view field, std::string_view value);

// The remark an owner gives a friend: a kept text of up to 40 bytes (the 10 characters the app lets a person type).
bool keptRemark(std::string_view remark);

// An origin the server was served at: "http://127.0.0.1:" and a port from 1 to 65535, in digits without a leading
// zero, as DevServer::baseUrl writes it.
bool keptServedOrigin(std::string_view origin);

// The points an account holds, or a record is worth or brings it to: a whole number from 0 to kMostPoints, which no
// account earning at the server's full rate for centuries comes near.
inline constexpr int64_t kMostPoints = 1'000'000'000'000;
bool keptPoints(int64_t points);
// A points record's type, as the app sends it (2 read, 3 shared, 6 the app shared): a number from 0 to 9999.
bool keptPointsType(int64_t type);
// A points record's number in its account's history: from 1 on.
bool keptPointsNumber(int64_t number);
// A points record's related id and remark, as the app sends them (a message's id and title): a kept text of up to
// 256 bytes.
inline constexpr size_t kKeptPointsTextBytes = 256;
bool keptPointsText(std::string_view text);
// When a points record was made, as the server writes it (WorldTime.h): "2026-12-15 16:00:05", digits where they
// stand, a month from 01 to 12, a day from 01 to 31, an hour below 24, minutes and seconds below 60.
bool keptPointsMoment(std::string_view moment);
// The moment the world was first made, in milliseconds since 1970: from 2000-01-01 to 2200-01-01, the calendars a
// phone's clock is ever set to.
bool keptWorldMade(int64_t milliseconds);

// The words a route refuses a text with: `otherwise` (too long, empty), or, for bytes that are not UTF-8 whatever
// their length, that the text holds what is no character.
const char* textRefusal(std::string_view text, const char* otherwise);

// A text kept whatever bytes it came with (what peers say on the messaging service passes through unchecked): the
// bytes that are not UTF-8 replaced by U+FFFD, each ill-formed sequence by one, as it is then checked and written.
std::string keptForm(std::string_view text);

}  // namespace devserver
