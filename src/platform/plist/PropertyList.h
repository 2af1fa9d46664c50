#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/plist/PlistValue.h"

namespace platform::property_list {

enum class Format { Binary, Xml };

// Nesting beyond this is refused on reading and writing; no file of the app comes near it.
inline constexpr int kMaxDepth = 128;

// Reads a binary or XML property list. None for anything damaged, empty or nested too deeply; in the XML form
// also for a NUL or bytes that are not UTF-8 anywhere, and for texts that would read back as something else.
// The XML form's "CF$UID" dictionaries read as UIDs. Any thread.
std::optional<PlistValue> read(std::string_view bytes);
// Reads the file at `path`; none when it is missing or damaged.
std::optional<PlistValue> readFile(const std::string& path);

// The bytes of `value` in the given format; none when the value cannot be written (a None value, nesting too
// deep, or a NUL or bytes that are not UTF-8 in a text or key of the XML form, which would not read back).
// Any thread.
std::optional<std::string> write(const PlistValue& value, Format format = Format::Binary);

}  // namespace platform::property_list
