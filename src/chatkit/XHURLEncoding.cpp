#include "chatkit/XHURLEncoding.h"

#include "platform/net/UrlEscape.h"

namespace {
// What a URL may hold unescaped, less the separators a form field must escape: only the marks that never
// delimit anything in a query or a form body stay.
constexpr std::string_view kXHURLEncodingKept = "-._~!*'()";
}  // namespace

std::string urlEncodedUTF8String(std::string_view text) {
  return platform::net::percentEscape(text, kXHURLEncodingKept);
}
