// Conversions between the app's types and ICU's, for the sources of this folder only: ICU's headers are heavy,
// so no public header includes this one.
#pragma once

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/Clock.h"

namespace platform::intl::icu_support {

// ICU measures texts in 32-bit lengths; longer texts are refused by the callers rather than cut.
bool fitsIcuLength(size_t length);

// Ill-formed UTF-8 becomes U+FFFD, so that text from anywhere can be handed to ICU.
icu::UnicodeString unicode(std::string_view utf8);
icu::UnicodeString unicode(std::u16string_view utf16);
std::string utf8(const icu::UnicodeString& text);

// ICU's dates are milliseconds; the finer part of a WallTime is dropped toward the past.
UDate toUDate(WallTime time);
// None when the moment lies outside what a WallTime can hold.
std::optional<WallTime> fromUDate(UDate date);

// An identifier in ICU's form ("zh_CN") or as a language tag ("zh-CN").
icu::Locale makeLocale(std::string_view identifier);
// An unknown identifier gives ICU's unknown zone, which keeps GMT.
std::unique_ptr<icu::TimeZone> makeTimeZone(std::string_view identifier);

}  // namespace platform::intl::icu_support
