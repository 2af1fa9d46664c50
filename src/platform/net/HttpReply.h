#pragma once

#include <string>

#include "platform/json/JsonAny.h"
#include "platform/net/HttpHeaders.h"

namespace platform::net {

// What a server answered. For a download the body stays empty: the bytes went to the file.
struct HttpReply {
  int status = 0;
  HttpHeaders headers;
  std::string body;
  // The address that answered, after any redirects.
  std::string url;
  // The value a JSON reply reader parsed; missing for other readers and for an empty JSON reply.
  JsonAny json;

  // The media type of Content-Type in lower case, without parameters ("text/html; charset=utf-8" gives
  // "text/html"); empty when there is none.
  std::string mimeType() const;
};

}  // namespace platform::net
