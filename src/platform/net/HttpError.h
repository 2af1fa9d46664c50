#pragma once

#include <memory>
#include <string>

#include "platform/net/HttpErrorCodes.h"

namespace platform::net {

struct HttpReply;

// A failed transfer: domain, code (http_error::) and a description fit to show a person. Descriptions never
// hold the URL or a header, so that no token can reach a log through them.
struct HttpError {
  std::string domain{kHttpErrorDomain};
  long code = http_error::kUnknown;
  std::string description;
  // The HTTP status when the server answered one that was not accepted; 0 otherwise.
  int httpStatus = 0;
  // The reply as received, when the server did answer (unacceptable status, content type or body).
  std::shared_ptr<const HttpReply> reply;

  // Described in the device's language (Chinese, or English on a device set to English), as the phone words
  // its own transfer failures. Uses the current Process's locale, so call it where that is the requester's.
  static HttpError make(long code);
  static HttpError make(long code, std::string description);
  // kBadServerResponse for a status outside 200-299, described with the status and its reason phrase.
  static HttpError unacceptableStatus(int status);
};

}  // namespace platform::net
