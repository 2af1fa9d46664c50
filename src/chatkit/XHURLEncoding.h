#pragma once

#include <string>
#include <string_view>

// The text percent-escaped as UTF-8 for a form field: every byte outside ASCII letters, digits and the
// punctuation URLs allow as plain characters becomes %XX, and so do the separators ";/?:@&=$+{}<>," so that a
// value can never start another field or pair. Any thread.
std::string urlEncodedUTF8String(std::string_view text);
