#pragma once

#include <string>
#include <string_view>

namespace platform::html {

// The text with "&", "<", ">", '"' and "'" written as character references, so it stays text inside an HTML
// element or a quoted attribute. Any thread.
std::string escape(std::string_view text);
// The same for XML, whose own reference for "'" is "&apos;".
std::string escapeXml(std::string_view text);

}  // namespace platform::html
