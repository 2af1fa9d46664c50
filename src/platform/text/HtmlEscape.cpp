/*
 * Both escapes share one pass that replaces the five special characters with references and copies
 * every other byte. They differ only in the reference they use for the apostrophe.
 */
#include "platform/text/HtmlEscape.h"

namespace platform::html {

namespace {

std::string escaped(std::string_view text, const char* apostrophe) {
  std::string out;
  // Sized for the case with nothing to escape; each reference grows the text past it.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += apostrophe;
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace

// The numeric reference for the apostrophe is one that HTML parsers read.
std::string escape(std::string_view text) { return escaped(text, "&#39;"); }

std::string escapeXml(std::string_view text) { return escaped(text, "&apos;"); }

}  // namespace platform::html
