/*
 * Reads the reply's Content-Type header and reduces it to a bare, lower-case media type, the form
 * the reply readers compare against.
 */
#include "platform/net/HttpReply.h"

#include <algorithm>

#include "platform/text/AsciiCase.h"

namespace platform::net {

std::string HttpReply::mimeType() const {
  const auto value = headers.get("Content-Type");
  if (!value) return {};
  // Without a ';', find gives npos and the whole value is kept. Example: " Text/HTML ;
  // charset=utf-8" keeps " Text/HTML " here, the trims give "Text/HTML" and lowering gives
  // "text/html".
  std::string type = value->substr(0, value->find(';'));
  const auto notSpace = [](char c) { return c != ' ' && c != '\t'; };
  type.erase(type.begin(), std::find_if(type.begin(), type.end(), notSpace));
  // base() of the reverse iterator points just past the last non-blank character, so everything
  // after it is erased.
  type.erase(std::find_if(type.rbegin(), type.rend(), notSpace).base(), type.end());
  return ascii::lower(type);
}

}  // namespace platform::net
