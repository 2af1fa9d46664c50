#include "platform/net/HttpError.h"

#include <string_view>

#include "platform/net/HttpReply.h"

namespace platform::net {
namespace {

std::string_view describe(long code) {
  switch (code) {
    case http_error::kCancelled:
      return "cancelled";
    case http_error::kTimedOut:
      return "The request timed out.";
    case http_error::kInvalidRequest:
      return "The request is not valid.";
    case http_error::kCannotFindHost:
      return "A server with the specified hostname could not be found.";
    case http_error::kCannotConnectToHost:
      return "Could not connect to the server.";
    case http_error::kNetworkConnectionLost:
      return "The network connection was lost.";
    case http_error::kTooManyRedirects:
      return "There were too many redirects.";
    case http_error::kBadServerResponse:
      return "The server returned a bad response.";
    case http_error::kUnacceptableContentType:
      return "The reply's content type is not acceptable.";
    case http_error::kCannotParseResponse:
      return "The data couldn't be read because it isn't in the correct format.";
    case http_error::kDataLengthExceedsMaximum:
      return "The reply is too large.";
    case http_error::kFileUnreadable:
      return "The file to send could not be read.";
    case http_error::kSecureConnectionFailed:
      return "A secure connection to the server could not be made.";
    case http_error::kServerCertificateUntrusted:
      return "The certificate for this server is invalid.";
    case http_error::kCannotWriteFile:
      return "The downloaded file could not be saved.";
    default:
      return "An unknown error occurred.";
  }
}

std::string_view reasonPhrase(int status) {
  switch (status) {
    case 300:
      return "multiple choices";
    case 301:
      return "moved permanently";
    case 302:
      return "found";
    case 303:
      return "see other";
    case 304:
      return "not modified";
    case 307:
      return "temporary redirect";
    case 308:
      return "permanent redirect";
    case 400:
      return "bad request";
    case 401:
      return "unauthorized";
    case 403:
      return "forbidden";
    case 404:
      return "not found";
    case 405:
      return "method not allowed";
    case 408:
      return "request timed out";
    case 409:
      return "conflict";
    case 410:
      return "no longer exists";
    case 413:
      return "request too large";
    case 415:
      return "unsupported media type";
    case 429:
      return "too many requests";
    case 500:
      return "internal server error";
    case 501:
      return "unimplemented";
    case 502:
      return "bad gateway";
    case 503:
      return "service unavailable";
    case 504:
      return "gateway timed out";
    default:
      break;
  }
  if (status >= 100 && status < 200) return "informational";
  if (status >= 300 && status < 400) return "redirected";
  if (status >= 400 && status < 500) return "client error";
  if (status >= 500 && status < 600) return "server error";
  return "unknown status";
}

}  // namespace

HttpError HttpError::make(long code) { return make(code, std::string(describe(code))); }

HttpError HttpError::make(long code, std::string description) {
  HttpError error;
  error.code = code;
  error.description = std::move(description);
  return error;
}

HttpError HttpError::unacceptableStatus(int status) {
  HttpError error = make(http_error::kBadServerResponse,
                         "Request failed: " + std::string(reasonPhrase(status)) + " (" + std::to_string(status) + ")");
  error.httpStatus = status;
  return error;
}

}  // namespace platform::net
