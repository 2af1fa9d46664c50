// Between the app's UTF-8 texts and the UTF-16 units that the platform's text counts and indexes in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::intl {

// Each ill-formed byte sequence becomes one U+FFFD, so every text, however damaged, has a UTF-16 form.
std::u16string toUtf16(std::string_view utf8);

// An unpaired surrogate becomes U+FFFD.
std::string toUtf8(std::u16string_view utf16);

// The length of toUtf16(utf8), without building it.
size_t utf16Length(std::string_view utf8);

bool isValidUtf8(std::string_view text);

// The code point's bytes, appended; any value up to U+10FFFF, a lone surrogate too (as its three bytes, which a
// reader that checks the text then replaces).
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace platform::intl
